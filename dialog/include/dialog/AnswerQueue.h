// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The queue behind each test seam of the dialog layer: the answers a test
// gives in advance, and what was asked while they were given. The program
// itself never queues, so for it every seam stays empty.

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// For a seam that records nothing but the answers it gave.
struct NoRequest
{};

template <typename Answer, typename Request = NoRequest>
class AnswerQueue
{
public:
    void Push(Answer answer) { m_answers.push_back(std::move(answer)); }

    // The next answer, if a test queued one.
    std::optional<Answer> Take()
    {
        if (m_answers.empty())
            return std::nullopt;
        std::optional<Answer> answer(std::move(m_answers.front()));
        m_answers.pop_front();
        return answer;
    }

    void Record(Request request) { m_requests.push_back(std::move(request)); }

    std::vector<Request> TakeRequests()
    {
        std::vector<Request> requests;
        requests.swap(m_requests);
        return requests;
    }

    void Clear()
    {
        m_answers.clear();
        m_requests.clear();
    }

private:
    std::deque<Answer> m_answers;
    std::vector<Request> m_requests;
};

// SPDX-License-Identifier: BSD-3-Clause
#include "platform/LargeStackThreads.h"
#include "NativeThreads.h"

#include <vector>

namespace platform {

void RunLargeStackWorker(LargeStackWorker& worker)
{
    try {
        (*worker.task)(worker.index);
    } catch (...) {
        // An exception that left the thread's entry function would end the whole program, so it is
        // kept here until the thread has been joined.
        worker.failure = std::current_exception();
    }
}

void RunOnLargeStacks(std::size_t count, std::size_t stackBytes, const std::function<void(std::size_t worker)>& task)
{
    // Sized once and never resized, since the started threads work on its elements by reference.
    std::vector<LargeStackWorker> workers(count);
    std::vector<NativeThread> threads;
    threads.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        workers[index].task = &task;
        workers[index].index = index;
        NativeThread thread;
        if (!StartNativeThread(stackBytes, workers[index], thread))
            break;
        threads.push_back(thread);
    }
    if (threads.empty()) {
        task(0);
        return;
    }
    // Every thread is joined before anything is rethrown, because the threads still use `workers`
    // and `task`. If several failed, the lowest index wins.
    for (const NativeThread& thread : threads)
        JoinNativeThread(thread);
    for (std::size_t index = 0; index < threads.size(); ++index)
        if (workers[index].failure)
            std::rethrow_exception(workers[index].failure);
}

} // namespace platform

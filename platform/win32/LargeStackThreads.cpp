// SPDX-License-Identifier: BSD-3-Clause
#include "platform/LargeStackThreads.h"

// _beginthreadex rather than std::thread, which cannot be given a stack size.
// STACK_SIZE_PARAM_IS_A_RESERVATION makes the size address space only: without
// it Windows would commit the whole stack of every thread up front.
#include <windows.h>

#include <process.h>

#include <exception>
#include <vector>

namespace platform {
namespace {

struct Worker
{
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t index = 0;
    std::exception_ptr failure;
};

unsigned __stdcall RunWorker(void* argument)
{
    auto& worker = *static_cast<Worker*>(argument);
    try {
        (*worker.task)(worker.index);
    } catch (...) {
        worker.failure = std::current_exception();
    }
    return 0;
}

} // namespace

void RunOnLargeStacks(std::size_t count, std::size_t stackBytes, const std::function<void(std::size_t worker)>& task)
{
    std::vector<Worker> workers(count);
    std::vector<HANDLE> threads;
    threads.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        workers[index].task = &task;
        workers[index].index = index;
        const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), RunWorker, &workers[index],
                                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == 0)
            break;
        threads.push_back(reinterpret_cast<HANDLE>(thread));
    }
    if (threads.empty()) {
        task(0);
        return;
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    for (std::size_t index = 0; index < threads.size(); ++index)
        if (workers[index].failure)
            std::rethrow_exception(workers[index].failure);
}

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#include "platform/LargeStackThreads.h"

// POSIX threads rather than std::thread, which cannot be given a stack size.
#include <pthread.h>

#include <exception>
#include <vector>

namespace {

// Runs one task on several POSIX threads of a chosen stack size and waits for them. Each thread
// has its own Worker, which carries the task and index in and an exception back out.
struct Worker
{
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t index = 0;
    std::exception_ptr failure;
};

void* RunWorker(void* argument)
{
    auto& worker = *static_cast<Worker*>(argument);
    try {
        (*worker.task)(worker.index);
    } catch (...) {
        // An exception leaving a thread's entry function would end the program; it is kept for the
        // caller to rethrow.
        worker.failure = std::current_exception();
    }
    return nullptr;
}

bool StartThread(pthread_t& thread, std::size_t stackBytes, Worker& worker)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                   pthread_create(&thread, &attributes, RunWorker, &worker) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace

namespace platform {

void RunOnLargeStacks(std::size_t count, std::size_t stackBytes, const std::function<void(std::size_t worker)>& task)
{
    // Sized once and never grown, as the threads hold pointers to its elements.
    std::vector<Worker> workers(count);
    std::vector<pthread_t> threads;
    threads.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        workers[index].task = &task;
        workers[index].index = index;
        pthread_t thread;
        if (!StartThread(thread, stackBytes, workers[index]))
            break;
        threads.push_back(thread);
    }
    // With no thread started, also for a count of 0, the task runs once, on the caller's own
    // stack.
    if (threads.empty()) {
        task(0);
        return;
    }
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    // Only after the joins, as running threads still use `workers`; the lowest index's failure is
    // rethrown, later ones are dropped.
    for (std::size_t index = 0; index < threads.size(); ++index)
        if (workers[index].failure)
            std::rethrow_exception(workers[index].failure);
}

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

// What each system supplies for RunOnLargeStacks: starting a thread with a
// stack of a given size, and waiting for it. The work each thread does, and
// the passing on of its exception, are written once.
namespace platform {

// One thread's part of the work, and what it threw.
struct LargeStackWorker
{
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t index = 0;
    std::exception_ptr failure;
};

// Runs `worker`'s task; the entry of each thread calls it.
void RunLargeStackWorker(LargeStackWorker& worker);

// A thread of the system (a pthread_t or a HANDLE), held as the integer it is.
struct NativeThread
{
    std::uintptr_t handle = 0;
};

// Starts a thread with a stack of `stackBytes` that runs `worker`; false
// when the system cannot.
bool StartNativeThread(std::size_t stackBytes, LargeStackWorker& worker, NativeThread& thread);

// Waits for the thread to end and releases it.
void JoinNativeThread(const NativeThread& thread);

} // namespace platform

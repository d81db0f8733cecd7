// SPDX-License-Identifier: BSD-3-Clause
#include "NativeThreads.h"

// _beginthreadex rather than std::thread, which cannot be given a stack size.
// STACK_SIZE_PARAM_IS_A_RESERVATION makes the size address space only: without
// it Windows would commit the whole stack of every thread up front.
#include <windows.h>

#include <process.h>

namespace platform {
namespace {

unsigned __stdcall ThreadEntry(void* argument)
{
    RunLargeStackWorker(*static_cast<LargeStackWorker*>(argument));
    return 0;
}

} // namespace

bool StartNativeThread(std::size_t stackBytes, LargeStackWorker& worker, NativeThread& thread)
{
    const uintptr_t started = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), ThreadEntry, &worker,
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == 0)
        return false;
    thread.handle = started;
    return true;
}

void JoinNativeThread(const NativeThread& thread)
{
    const auto handle = reinterpret_cast<HANDLE>(thread.handle);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

} // namespace platform

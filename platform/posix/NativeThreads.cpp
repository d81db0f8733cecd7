// SPDX-License-Identifier: BSD-3-Clause
#include "NativeThreads.h"

// POSIX threads rather than std::thread, which cannot be given a stack size.
#include <pthread.h>

namespace platform {
namespace {

// Starts a POSIX thread of a given stack size that runs one LargeStackWorker, and joins it through
// a handle kept as an integer.
void* ThreadEntry(void* argument)
{
    RunLargeStackWorker(*static_cast<LargeStackWorker*>(argument));
    return nullptr;
}

} // namespace

// The thread gets the address of `worker`, which must therefore stay in place until the thread is
// joined.
bool StartNativeThread(std::size_t stackBytes, LargeStackWorker& worker, NativeThread& thread)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t started{};
    const bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                    pthread_create(&started, &attributes, ThreadEntry, &worker) == 0;
    pthread_attr_destroy(&attributes);
    // After a failed start `thread` is left as it was, with nothing to join.
    if (ok)
        thread.handle = static_cast<std::uintptr_t>(started);
    return ok;
}

void JoinNativeThread(const NativeThread& thread)
{
    pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
}

} // namespace platform

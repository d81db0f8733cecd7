// SPDX-License-Identifier: BSD-3-Clause
#include "UserStop.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so that the handler may set it; on Windows the handler runs on
// a thread of its own, so a plain sig_atomic_t would not do.
std::atomic<bool> g_stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

using SignalHandler = void (*)(int);
SignalHandler g_before = SIG_DFL; // what SIGINT did before WatchForUserStop
bool g_watching = false;

} // namespace

extern "C" {
static void NoteUserStop(int /*signal*/)
{
    g_stopAsked.store(true);
    // The second Ctrl+C is for a program that does not reach the next image.
    std::signal(SIGINT, SIG_DFL);
}
}

void WatchForUserStop()
{
    g_stopAsked.store(false);
    const SignalHandler before = std::signal(SIGINT, NoteUserStop);
    if (before == SIG_ERR)
        return;
    // A program started with SIGINT ignored (in the background of a script)
    // is not for Ctrl+C to stop.
    if (before == SIG_IGN) {
        std::signal(SIGINT, SIG_IGN);
        return;
    }
    g_before = before;
    g_watching = true;
}

bool UserAskedToStop()
{
    return g_stopAsked.load();
}

void StopWatchingForUserStop()
{
    if (g_watching)
        std::signal(SIGINT, g_before);
    g_watching = false;
    g_stopAsked.store(false);
}

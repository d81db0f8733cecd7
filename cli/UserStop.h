// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Ctrl+C during a transfer: SIGINT on POSIX; on Windows the console's
// Ctrl+C, which the C runtime delivers as SIGINT. The handler only notes
// it; the run's feedback, between two images, says where the run stopped
// and ends the program, so that no copy is cut off in the middle and the
// message is written outside the handler.

// From now on a Ctrl+C only asks the program to stop. A second one ends it
// at once, as it did before.
void WatchForUserStop();

// Whether a Ctrl+C came since WatchForUserStop.
bool UserAskedToStop();

// A Ctrl+C ends the program at once again; a request not acted on is
// forgotten.
void StopWatchingForUserStop();

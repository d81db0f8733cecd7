// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <functional>

// Runs `task(worker)` on `count` threads at once, each with a stack of
// `stackBytes`, and waits for all of them. The toolkit parses nested
// sequences by recursion, one call level per nesting level: on a thread's
// usual stack of a few MiB a crafted file with a few hundred thousand levels
// would end the program. The stack is reserved address space, taken from
// memory only as deep as a parse really goes.
//
// When fewer threads can be started (no address space left), those that did
// start do the work; when none can, `task(0)` runs on the calling thread.
// An exception thrown by a task is passed on to the caller once every thread
// has ended.
namespace platform {

void RunOnLargeStacks(std::size_t count, std::size_t stackBytes, const std::function<void(std::size_t worker)>& task);

} // namespace platform

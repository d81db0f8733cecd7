// SPDX-License-Identifier: BSD-3-Clause
// Windows' libraries convert text to UTF-16 (the wide forms), which keeps
// every character: nothing to change for a thread.
#include "platform/Utf8TextScope.h"

namespace platform {

Utf8TextScope::Utf8TextScope() = default;

Utf8TextScope::~Utf8TextScope() = default;

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#include "FastReaders.h"

#include <atomic>

namespace engine {

namespace fastreaders {
namespace {

std::atomic<bool> g_enabled{true};

} // namespace

void SetEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool Enabled()
{
    return g_enabled;
}

} // namespace fastreaders

} // namespace engine

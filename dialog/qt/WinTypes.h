// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The numeric vocabulary is the same for every backend.
#include "dialog/WinTypes.h"

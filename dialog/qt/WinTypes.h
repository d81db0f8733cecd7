#pragma once

// The numeric vocabulary is the same for every backend.
#include "dialog/WinTypes.h"

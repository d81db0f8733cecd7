// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// The string table: the text of string `id`, or empty when there is none.
std::string LoadResourceString(int id);

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// Program texts are UTF-8; Win32 takes and gives UTF-16. A byte sequence
// that is not UTF-8 becomes U+FFFD rather than ending the text.
std::wstring ToWide(const std::string& utf8);
std::string ToUtf8(const std::wstring& utf16);

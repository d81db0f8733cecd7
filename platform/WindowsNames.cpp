// SPDX-License-Identifier: BSD-3-Clause
#include "platform/WindowsNames.h"

#include <cstring>

namespace platform {
namespace {

bool IsForbidden(unsigned char c)
{
    // Bytes of 0x80 and above pass, so UTF-8 letters outside ASCII are kept.
    return c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsReservedStem(const std::string& stem)
{
    std::string upper;
    for (char c : stem)
        upper += AsciiUpper(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" || upper == "CONOUT$")
        return true;
    if (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)
        return false;
    // The prefix matched, so `upper` has at least three characters and substr cannot throw; for a
    // bare "COM" the number is empty and the name is not reserved.
    const std::string number = upper.substr(3);
    // A digit, or a superscript one, two or three (UTF-8).
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The part before the first dot, without the spaces that end it: what
// Windows compares with the device names.
std::string Stem(const std::string& name, std::size_t& end)
{
    // For "CON .txt" the dot is at 4 and the space before it is dropped, so `end` is 3 and the
    // stem "CON".
    end = name.find('.');
    if (end == std::string::npos)
        end = name.size();
    while (end > 0 && name[end - 1] == ' ')
        --end;
    return name.substr(0, end);
}

} // namespace

bool IsPlainWindowsName(const std::string& component)
{
    // Also refuses an empty component, in which nothing is found either.
    if (component.find_first_not_of(". ") == std::string::npos)
        return false;
    std::size_t stemEnd = 0;
    return !IsReservedStem(Stem(component, stemEnd));
}

std::string WindowsSafeName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (IsForbidden(static_cast<unsigned char>(c)))
            c = '_';

    std::size_t stemEnd = 0;
    // The underscore goes right after the stem, so "con.txt" becomes "con_.txt" and keeps its
    // extension.
    if (IsReservedStem(Stem(safe, stemEnd)))
        safe.insert(stemEnd, 1, '_');

    // Each dot or space at the end is replaced, not removed, so "a. " becomes "a__" and ".."
    // becomes "__", never an empty name.
    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    return safe;
}

} // namespace platform

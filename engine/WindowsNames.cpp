/*
 * Turns any text into a file name that Windows accepts. Forbidden characters are replaced first,
 * then a reserved device name is broken up, and last the dots and spaces at the end are replaced.
 */
#include "WindowsNames.h"

#include <cstring>

namespace {

bool IsForbidden(unsigned char c)
{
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
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    if (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)
        return false;
    // Both prefixes have three characters, so this cannot run past the end. A bare COM leaves an
    // empty number and is not reserved.
    const std::string number = upper.substr(3);
    // A digit, or a superscript one, two or three (UTF-8).
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

} // namespace

std::string WindowsSafeName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (IsForbidden(static_cast<unsigned char>(c)))
            c = '_';

    std::size_t stemEnd = safe.find('.');
    if (stemEnd == std::string::npos)
        stemEnd = safe.size();
    // Spaces before the dot do not hide a device name: "con .txt" has the stem "con" and becomes
    // "con_ .txt".
    while (stemEnd > 0 && safe[stemEnd - 1] == ' ')
        --stemEnd;
    if (IsReservedStem(safe.substr(0, stemEnd)))
        safe.insert(stemEnd, 1, '_');

    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    return safe;
}

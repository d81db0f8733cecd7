// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// DICOM bytes written by hand, for files no toolkit would write: elements
// out of tag order, unknown lengths, odd encodings.

#include <cstdint>
#include <string>

namespace enginetest {

inline std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// One explicit-VR little-endian element, its value padded to even length
// unless `oddAsIs`; `longForm` VRs (OB, SQ, UN, ...) take a four-byte length.
inline std::string RawElement(std::uint16_t group, std::uint16_t number, const char* vr, std::string value,
                              bool longForm = false, bool oddAsIs = false)
{
    if (value.size() % 2 != 0 && !oddAsIs)
        value += ' ';
    const std::string header = LittleEndian(group, 2) + LittleEndian(number, 2) + vr;
    if (longForm)
        return header + std::string(2, '\0') + LittleEndian(static_cast<std::uint32_t>(value.size()), 4) + value;
    return header + LittleEndian(static_cast<std::uint32_t>(value.size()), 2) + value;
}

// An item or delimiter tag (FFFE,xxxx) with its four-byte length.
inline std::string RawItemTag(std::uint16_t number, std::uint32_t length)
{
    return LittleEndian(0xFFFE, 2) + LittleEndian(number, 2) + LittleEndian(length, 4);
}

// A sequence header of unknown length.
inline std::string RawOpenSequence(std::uint16_t group, std::uint16_t number)
{
    return LittleEndian(group, 2) + LittleEndian(number, 2) + "SQ" + std::string(2, '\0') +
           LittleEndian(0xFFFFFFFFu, 4);
}

// A sequence header of known length, whatever its items add up to.
inline std::string RawSequenceHeader(std::uint16_t group, std::uint16_t number, std::uint32_t length)
{
    return LittleEndian(group, 2) + LittleEndian(number, 2) + "SQ" + std::string(2, '\0') + LittleEndian(length, 4);
}

// Preamble, "DICM" and a file meta group naming `transferSyntax`.
inline std::string RawFileStart(const std::string& transferSyntax = "1.2.840.10008.1.2.1")
{
    std::string uid = transferSyntax;
    if (uid.size() % 2 != 0)
        uid += '\0';
    const std::string meta = RawElement(0x0002, 0x0010, "UI", uid);
    return std::string(128, '\0') + "DICM" +
           RawElement(0x0002, 0x0000, "UL", LittleEndian(static_cast<std::uint32_t>(meta.size()), 4)) + meta;
}

} // namespace enginetest

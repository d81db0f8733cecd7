// SPDX-License-Identifier: BSD-3-Clause
#include "ByteSize.h"

#include <iterator>

std::string ByteSizeText(std::uint64_t bytes, Rounding rounding)
{
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // Exabytes are the last unit a 64-bit count reaches.
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    std::uint64_t tenthBytes = 100; // a tenth of the unit
    for (std::size_t unit = 0;; ++unit, tenthBytes *= 1000) {
        std::uint64_t tenths = bytes / tenthBytes;
        if (rounding == Rounding::Up && bytes % tenthBytes != 0)
            ++tenths;
        // 1000.0 of a unit, also when rounded up to it, is 1.0 of the next.
        if (tenths < 10000 || unit + 1 == std::size(kUnits))
            return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
    }
}

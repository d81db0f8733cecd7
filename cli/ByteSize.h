// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>
#include <string>

// Which way a byte count is rounded to one decimal of its unit. A space
// that is needed is rounded up, a space that is free down: rounded to the
// nearest, a need slightly above what is free would read as equal to it.
enum class Rounding
{
    Down,
    Up,
};

// `bytes` in decimal units, as file managers show sizes: below 1000 the
// bytes themselves ("512 bytes"), else one decimal of the largest unit
// that keeps the number at least 1 ("4.1 kB", "350.0 MB", "1.2 GB").
std::string ByteSizeText(std::uint64_t bytes, Rounding rounding);

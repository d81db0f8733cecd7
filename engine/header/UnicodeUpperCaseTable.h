// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// The simple (one-to-one) uppercase mappings of the Unicode Character
// Database, generated into UnicodeUpperCaseTable.cpp by
// scripts/make-uppercase-table.py.
namespace unicodecase {

// Maps first, first + stride, ... up to last, each to itself plus delta.
// Sorted by first; runs do not overlap.
struct UpperCaseRun
{
    char32_t first;
    char32_t last;
    std::uint8_t stride;
    std::int32_t delta;
};

extern const UpperCaseRun kUpperCaseRuns[];
extern const std::size_t kUpperCaseRunCount;

} // namespace unicodecase

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#include "UnicodeUpperCase.h"

#include "UnicodeUpperCaseTable.h"

#include <algorithm>

namespace engine {

namespace unicodecase {

char32_t SimpleUpperCase(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - 'a' + 'A' : codePoint;
    const UpperCaseRun* end = kUpperCaseRuns + kUpperCaseRunCount;
    // The first run that ends at or after the code point is the only one that can hold it.
    const UpperCaseRun* run =
        std::lower_bound(kUpperCaseRuns, end, codePoint, [](const UpperCaseRun& r, char32_t c) { return r.last < c; });
    if (run == end || codePoint < run->first || (codePoint - run->first) % run->stride != 0)
        return codePoint;
    return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run->delta);
}

} // namespace unicodecase

} // namespace engine

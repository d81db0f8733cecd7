// SPDX-License-Identifier: BSD-3-Clause
#include "TopLevelElements.h"
#include "ExplicitVr.h"

#include <algorithm>

namespace engine {

using namespace explicitvr;

// Walks the data set one top-level element at a time, copying the kept ones, header included, and
// jumping over the rest. A failed step discards what was gathered, so the caller never gets a
// partial result.
std::optional<std::string> KeepTopLevelElements(std::string_view fileStart, bool wholeFile,
                                                const std::vector<std::uint32_t>& kept, std::uint32_t stopTag)
{
    const Reader in(fileStart);
    std::size_t at = DataSetStart(in);
    if (at == 0)
        return std::nullopt;
    std::string result;
    while (in.Left(at) > 0) {
        Element element;
        if (!ReadElement(in, at, element))
            return std::nullopt;
        // Tested before the skip, so the stopping element's value may lie beyond the bytes given.
        if (element.tag >= stopTag)
            return result;
        const std::size_t next = SkipElement(in, at, element);
        if (next == kNoPosition)
            return std::nullopt;
        if (std::find(kept.begin(), kept.end(), element.tag) != kept.end())
            result.append(fileStart.substr(at, next - at));
        at = next;
    }
    // The bytes ended before the stop: the answer only where they were all.
    if (wholeFile)
        return result;
    return std::nullopt;
}

} // namespace engine

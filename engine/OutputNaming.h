// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"

#include "engine/RunSettings.h"

#include "platform/FileSystemInfo.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// The naming of a run: the survey of series and instance numbers over the
// job's records, kept in the job's series list and largest series number,
// and each record's output name from it. It owns the index over the series
// list and the name limit of the destination.
class OutputNaming
{
public:
    OutputNaming(const RunSettings& settings, SeriesMaxList& seriesMax, std::int32_t& maxSeries);
    OutputNaming(const OutputNaming&) = delete;
    OutputNaming& operator=(const OutputNaming&) = delete;

    // Sets the largest series number and fills the series list from `images`.
    void CollectSeriesMax(const ImageList& images);

    // Asks the destination folder of the settings for the longest name it takes.
    void MeasureDestination();
    const platform::NameLimit& NameLimit() const { return m_nameLimit; }

    // Gives `record` its padded numbers and its destination path.
    void BuildDestination(CImageRecord& record) const;

    // Forgets the index over the series list (which the job empties).
    void Clear() { m_seriesIndex.clear(); }

    // Decimal text of `value`, with zeros in front while it is shorter than `reference`'s.
    static std::string PadNumber(std::int32_t value, std::int32_t reference);

private:
    void UpdateSeriesMax(std::int32_t seriesNumber, std::int32_t instanceNumber);
    std::int32_t LookupMaxInstance(std::int32_t seriesNumber) const;

    const RunSettings& m_settings;
    SeriesMaxList& m_seriesMax;
    std::int32_t& m_maxSeries;

    // Index over m_seriesMax, so that a run with many series does not search
    // the list per image.
    std::unordered_map<std::int32_t, std::size_t> m_seriesIndex;
    platform::NameLimit m_nameLimit;
};

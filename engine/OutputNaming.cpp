// SPDX-License-Identifier: BSD-3-Clause
// The output name of each image and the survey of numbers it depends on.
#include "OutputNaming.h"
#include "OutputNameForm.h"

#include "platform/PathJoin.h"

#include <cstdio>

// Builds destination paths in two passes, because the zero-fill depends on the largest numbers of
// the whole run. CollectSeriesMax surveys the records; BuildDestination then pads one record's
// numbers to the widths found. MeasureDestination must run before it too, since names are made
// with the limit it stores. The series list and largest number are held by reference, so their
// owner must outlive this object.
OutputNaming::OutputNaming(const RunSettings& settings, SeriesMaxList& seriesMax, std::int32_t& maxSeries)
    : m_settings(settings), m_seriesMax(seriesMax), m_maxSeries(maxSeries)
{
}

void OutputNaming::MeasureDestination()
{
    m_nameLimit = platform::GetNameLimit(m_settings.m_destFolder);
}

std::string OutputNaming::PadNumber(std::int32_t value, std::int32_t reference)
{
    char valueText[16];
    char referenceText[16];
    const int valueLength = std::snprintf(valueText, sizeof valueText, "%d", value);
    const int referenceLength = std::snprintf(referenceText, sizeof referenceText, "%d", reference);
    std::string padded;
    // 7 against 120 becomes 007; 1200 against 120 stays whole.
    if (referenceLength > valueLength)
        padded.assign(static_cast<std::size_t>(referenceLength - valueLength), '0');
    padded += valueText;
    return padded;
}

void OutputNaming::CollectSeriesMax(const ImageList& images)
{
    for (const auto& image : images) {
        // The maximum is only ever raised, so a fresh survey needs it reset by its owner.
        if (image->m_seriesNumber > m_maxSeries)
            m_maxSeries = image->m_seriesNumber;
        UpdateSeriesMax(image->m_seriesNumber, image->m_instanceNumber);
    }
}

void OutputNaming::UpdateSeriesMax(std::int32_t seriesNumber, std::int32_t instanceNumber)
{
    // The index finds the one entry a front-to-back scan of m_seriesMax would find.
    const auto found = m_seriesIndex.find(seriesNumber);
    if (found != m_seriesIndex.end()) {
        SeriesMax& entry = *m_seriesMax[found->second];
        if (instanceNumber > entry.maxInstance)
            entry.maxInstance = instanceNumber;
        return;
    }
    // The size before the push is the new entry's position. The list must not be reordered or
    // shortened while the index holds such positions.
    m_seriesIndex.emplace(seriesNumber, m_seriesMax.size());
    m_seriesMax.push_back(std::make_unique<SeriesMax>(SeriesMax{seriesNumber, instanceNumber}));
}

std::int32_t OutputNaming::LookupMaxInstance(std::int32_t seriesNumber) const
{
    const auto found = m_seriesIndex.find(seriesNumber);
    // A series not surveyed gives 1, a one-digit width that adds no zeros.
    return found == m_seriesIndex.end() ? 1 : m_seriesMax[found->second]->maxInstance;
}

void OutputNaming::BuildDestination(CImageRecord& record) const
{
    const std::int32_t width = LookupMaxInstance(record.m_seriesNumber);
    record.m_instanceText = PadNumber(record.m_instanceNumber, width);
    record.m_seriesText = PadNumber(record.m_seriesNumber, m_maxSeries);

    // Series 3 with maximum 12 and instance 7 with maximum 120 give 03.007.
    std::string numbers = record.m_seriesText + '.' + record.m_instanceText;
    if (m_settings.m_useDate)
        numbers += '.' + record.m_seriesDate;
    const std::string name = MakeOutputName(
        OutputNameParts{record.m_patientName, record.m_modality, record.m_studyDescription, std::move(numbers)},
        m_nameLimit);
    record.m_destPath = platform::JoinPath(m_settings.m_destFolder, name);
}

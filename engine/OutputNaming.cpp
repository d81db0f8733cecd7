// SPDX-License-Identifier: BSD-3-Clause
// The output name of each image and the survey of numbers it depends on.
#include "OutputNameForm.h"
#include "RenameJob.h"

#include "platform/PathJoin.h"

#include <cstdio>

std::string CRenameJob::PadNumber(std::int32_t value, std::int32_t reference)
{
    char valueText[16];
    char referenceText[16];
    const int valueLength = std::snprintf(valueText, sizeof valueText, "%d", value);
    const int referenceLength = std::snprintf(referenceText, sizeof referenceText, "%d", reference);
    std::string padded;
    if (referenceLength > valueLength)
        padded.assign(static_cast<std::size_t>(referenceLength - valueLength), '0');
    padded += valueText;
    return padded;
}

void CRenameJob::CollectSeriesMax()
{
    for (const auto& image : m_images) {
        if (image->m_seriesNumber > m_maxSeries)
            m_maxSeries = image->m_seriesNumber;
        UpdateSeriesMax(image->m_seriesNumber, image->m_instanceNumber);
    }
}

void CRenameJob::UpdateSeriesMax(std::int32_t seriesNumber, std::int32_t instanceNumber)
{
    // The index finds the one entry a front-to-back scan of m_seriesMax would find.
    const auto found = m_seriesIndex.find(seriesNumber);
    if (found != m_seriesIndex.end()) {
        SeriesMax& entry = *m_seriesMax[found->second];
        if (instanceNumber > entry.maxInstance)
            entry.maxInstance = instanceNumber;
        return;
    }
    m_seriesIndex.emplace(seriesNumber, m_seriesMax.size());
    m_seriesMax.push_back(std::make_unique<SeriesMax>(SeriesMax{seriesNumber, instanceNumber}));
}

std::int32_t CRenameJob::LookupMaxInstance(std::int32_t seriesNumber) const
{
    const auto found = m_seriesIndex.find(seriesNumber);
    return found == m_seriesIndex.end() ? 1 : m_seriesMax[found->second]->maxInstance;
}

void CRenameJob::BuildDestination(CImageRecord& record)
{
    const std::int32_t width = LookupMaxInstance(record.m_seriesNumber);
    record.m_instanceText = PadNumber(record.m_instanceNumber, width);
    record.m_seriesText = PadNumber(record.m_seriesNumber, m_maxSeries);

    std::string numbers = record.m_seriesText + '.' + record.m_instanceText;
    if (m_settings.m_useDate)
        numbers += '.' + record.m_seriesDate;
    const std::string name = MakeOutputName(
        OutputNameParts{record.m_patientName, record.m_modality, record.m_studyDescription, std::move(numbers)},
        m_nameLimit);
    record.m_destPath = platform::JoinPath(m_settings.m_destFolder, name);
}

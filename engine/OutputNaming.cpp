// SPDX-License-Identifier: BSD-3-Clause
// The output name of each image and the survey of numbers it depends on.
#include "LocaleText.h"
#include "RenameJob.h"
#include "WindowsNames.h"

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

    std::string name;
    name.reserve(record.m_patientName.size() + record.m_modality.size() + record.m_studyDescription.size() +
                 record.m_seriesText.size() + record.m_instanceText.size() + record.m_seriesDate.size() + 10);
    name += record.m_patientName;
    name += '.';
    name += record.m_modality;
    name += '.';
    name += record.m_studyDescription;
    name += '.';
    name += record.m_seriesText;
    name += '.';
    name += record.m_instanceText;
    if (m_settings.m_useDate) {
        name += '.';
        name += record.m_seriesDate;
    }
    name += ".IMA";
    name = LocaleText::UpperCase(name);
    // The name must stay one entry of the destination folder whatever the
    // file holds: the series date is not cleaned, and a NUL byte would cut
    // the path short. The kernel looks at bytes, so this does too.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
#ifdef _WIN32
    name = WindowsSafeName(name);
#endif

    record.m_destPath = platform::JoinPath(m_settings.m_destFolder, name);
}

// SPDX-License-Identifier: BSD-3-Clause
// The output name of each image and the survey of numbers it depends on.
#include "OutputNaming.h"
#include "OutputNameForm.h"

#include <cstdio>
#include <unordered_map>

namespace engine {

std::string PadNumber(std::int32_t value, std::int32_t reference)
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

SeriesSurvey CollectSeriesMax(const ImageList& images)
{
    SeriesSurvey survey;
    // Where each series stands in the list, so that a run with many series
    // does not search the list per image.
    std::unordered_map<std::int32_t, std::size_t> where;
    for (const CImageRecord& image : images) {
        if (image.m_seriesNumber > survey.maxSeries)
            survey.maxSeries = image.m_seriesNumber;
        const auto [found, isNew] = where.emplace(image.m_seriesNumber, survey.seriesMax.size());
        if (isNew) {
            survey.seriesMax.push_back(SeriesMax{image.m_seriesNumber, image.m_instanceNumber});
            continue;
        }
        SeriesMax& entry = survey.seriesMax[found->second];
        if (image.m_instanceNumber > entry.maxInstance)
            entry.maxInstance = image.m_instanceNumber;
    }
    return survey;
}

std::vector<std::string> SeriesNamingRule::Name(const ImageList& images, const platform::NameLimit& limit) const
{
    const SeriesSurvey survey = CollectSeriesMax(images);
    std::unordered_map<std::int32_t, std::int32_t> maxInstance;
    for (const SeriesMax& entry : survey.seriesMax)
        maxInstance.emplace(entry.seriesNumber, entry.maxInstance);

    std::vector<std::string> names;
    names.reserve(images.size());
    for (const CImageRecord& image : images) {
        // The series number zero-filled to the run's width, the instance
        // number to its series' width.
        std::string numbers = PadNumber(image.m_seriesNumber, survey.maxSeries);
        numbers += '.';
        numbers += PadNumber(image.m_instanceNumber, maxInstance.at(image.m_seriesNumber));
        if (m_useDate)
            numbers += '.' + image.m_seriesDate;
        names.push_back(MakeOutputName(
            OutputNameParts{image.m_patientName, image.m_modality, image.m_studyDescription, std::move(numbers)},
            limit));
    }
    return names;
}

} // namespace engine

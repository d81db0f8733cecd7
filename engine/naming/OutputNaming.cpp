// SPDX-License-Identifier: BSD-3-Clause
// The output name of each image and the survey of numbers it depends on.
#include "OutputNaming.h"
#include "platform/Sha256.h"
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

std::string Base32Prefix(const platform::Sha256::Digest& digest, std::size_t characters)
{
    // Each character takes the next five bits, from the first byte's highest.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string text;
    for (std::size_t bit = 0; text.size() < characters && bit + 5 <= digest.size() * 8; bit += 5) {
        const unsigned pair = unsigned(digest[bit / 8]) << 8 | (bit / 8 + 1 < digest.size() ? digest[bit / 8 + 1] : 0);
        text += kAlphabet[(pair >> (11 - bit % 8)) & 0x1f];
    }
    return text;
}

std::string CollisionSuffix(const std::string& instanceUid)
{
    platform::Sha256 hash;
    hash.Update(instanceUid.data(), instanceUid.size());
    return "_" + Base32Prefix(hash.Finish(), 6);
}

std::vector<std::string> SeriesNamingRule::Name(const ImageList& images, const platform::NameLimit& limit,
                                                const NameSuffixes& suffixes) const
{
    const SeriesSurvey survey = CollectSeriesMax(images);
    std::unordered_map<std::int32_t, std::int32_t> maxInstance;
    for (const SeriesMax& entry : survey.seriesMax)
        maxInstance.emplace(entry.seriesNumber, entry.maxInstance);

    std::vector<std::string> names;
    names.reserve(images.size());
    for (std::size_t index = 0; index < images.size(); ++index) {
        const CImageRecord& image = images[index];
        // The series number zero-filled to the run's width, the instance
        // number to its series' width.
        std::string numbers = PadNumber(image.m_seriesNumber, survey.maxSeries);
        numbers += '.';
        numbers += PadNumber(image.m_instanceNumber, maxInstance.at(image.m_seriesNumber));
        if (m_useDate)
            numbers += '.' + image.m_seriesDate;
        // A suffix follows the numbers, which stay whole as it does.
        if (const auto suffix = suffixes.find(index); suffix != suffixes.end())
            numbers += suffix->second;
        names.push_back(MakeOutputName(
            OutputNameParts{image.m_patientName, image.m_modality, image.m_studyDescription, std::move(numbers)},
            limit));
    }
    return names;
}

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"

#include "platform/FileSystemInfo.h"
#include "platform/Sha256.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// The numbers a run's names are zero-filled to: the largest series number,
// and one entry per series number, in the order in which the series first
// occurs, with its largest instance number.
struct SeriesSurvey
{
    std::int32_t maxSeries = 0;
    SeriesMaxList seriesMax;
};

// The survey of `images`.
SeriesSurvey CollectSeriesMax(const ImageList& images);

// Decimal text of `value`, with zeros in front while it is shorter than `reference`'s.
std::string PadNumber(std::int32_t value, std::int32_t reference);

// Texts that some images' names carry before their extension, by index
// into the run's images: what tells apart images that would share a name.
using NameSuffixes = std::unordered_map<std::size_t, std::string>;

// The first `characters` characters of the base32 form (RFC 4648, upper
// case, no padding) of `digest`.
std::string Base32Prefix(const platform::Sha256::Digest& digest, std::size_t characters);

// The suffix that tells an image apart where its name is taken: "_" and the
// first 6 characters of the base32 form (RFC 4648) of the SHA-256 of its SOP
// Instance UID. The same image always gets the same suffix.
std::string CollisionSuffix(const std::string& instanceUid);

// How the images of a run are named. A run names its images by one rule,
// whichever it is, and transfers them alike.
class NamingRule
{
public:
    virtual ~NamingRule() = default;

    // The output file name of each of `images`, in their order, as it goes
    // to disk into a folder that takes names up to `limit`.
    std::vector<std::string> Name(const ImageList& images, const platform::NameLimit& limit) const
    {
        return Name(images, limit, NameSuffixes());
    }
    // The same, each image of `suffixes` with its suffix before the
    // extension; the suffix stays whole where a name is shortened to fit.
    virtual std::vector<std::string> Name(const ImageList& images, const platform::NameLimit& limit,
                                          const NameSuffixes& suffixes) const = 0;
};

// PATIENT.MODALITY.STUDYDESCRIPTION.SERIES.INSTANCE[.DATE].IMA: the series
// number zero-filled to the run's largest, the instance number to the
// largest of its series, the series date (YYYY-MM-DD) with the date option;
// upper-cased and fitted as MakeOutputName says.
class SeriesNamingRule final : public NamingRule
{
public:
    explicit SeriesNamingRule(bool useDate) : m_useDate(useDate) {}

    using NamingRule::Name;
    std::vector<std::string> Name(const ImageList& images, const platform::NameLimit& limit,
                                  const NameSuffixes& suffixes) const override;

private:
    bool m_useDate;
};

} // namespace engine

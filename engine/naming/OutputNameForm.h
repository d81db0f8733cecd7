// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "platform/FileSystemInfo.h"

#include <string>

namespace engine {

// The parts of an output name as a record holds them: cleaned, not yet
// upper-cased.
struct OutputNameParts
{
    std::string patientName;
    std::string modality;
    std::string studyDescription;
    std::string numbers; // "SERIES.INSTANCE", or "SERIES.INSTANCE.DATE" with the date option
};

// The output name PATIENT.MODALITY.STUDYDESCRIPTION.NUMBERS.IMA as it goes
// to disk:
// - upper-cased by Unicode's one-to-one mappings;
// - one entry of its folder: "/" and NUL bytes become "_";
// - on POSIX never hidden: a leading "." (an empty patient name) becomes "_";
//   on Windows, a name Windows would refuse is made safe (platform::ShownFileName);
// - no longer than `limit`: when it is, characters are cut from the end of
//   the study description and then, if that is not enough, of the patient
//   name, whole UTF-8 characters at a time, until it fits. The modality, the
//   numbers, the date and ".IMA" stay whole; a name that cannot fit even
//   without both texts comes back whole, too long.
// The same parts and limit always give the same name.
std::string MakeOutputName(const OutputNameParts& parts, const platform::NameLimit& limit);

// The length of the UTF-8 text `name` as `unit` counts it: bytes, or UTF-16
// units (two for a character beyond U+FFFF). A byte that starts no valid
// character counts as one.
std::size_t OutputNameLength(const std::string& name, platform::NameUnit unit);

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#include "OutputNameForm.h"

#include "NameText.h"
#include "Utf8.h"

#include "platform/FileNames.h"

#include <vector>

namespace engine {

namespace {

std::string Join(const OutputNameParts& parts)
{
    std::string name;
    name.reserve(parts.patientName.size() + parts.modality.size() + parts.studyDescription.size() +
                 parts.numbers.size() + 7);
    name += parts.patientName;
    name += '.';
    name += parts.modality;
    name += '.';
    name += parts.studyDescription;
    name += '.';
    name += parts.numbers;
    name += ".IMA";
    return name;
}

// The joined, upper-cased name as it goes to disk.
std::string Finish(std::string name)
{
    // The name must stay one entry of the destination folder whatever the
    // file holds: the series date is not cleaned, and a NUL byte would cut
    // the path short. The kernel looks at bytes, so this does too.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return platform::ShownFileName(name);
}

// The length in bytes of the character that starts at `offset`: a byte
// that starts no valid character stands alone, as U+FFFD would.
std::size_t CharacterBytes(const std::string& text, std::size_t offset, char32_t& codePoint)
{
    const std::size_t length = utf8::Decode(text, offset, codePoint);
    if (length == 0)
        codePoint = 0xFFFD;
    return length == 0 ? 1 : length;
}

// Cuts whole characters off the end of `text` until at least `excess` units
// are gone, or nothing is left.
void CutFromEnd(std::string& text, std::size_t excess, platform::NameUnit unit)
{
    std::vector<std::size_t> starts;
    char32_t codePoint = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        starts.push_back(offset);
        offset += CharacterBytes(text, offset, codePoint);
    }
    std::size_t removed = 0;
    while (!starts.empty() && removed < excess) {
        removed += OutputNameLength(text.substr(starts.back()), unit);
        text.resize(starts.back());
        starts.pop_back();
    }
}

} // namespace

std::size_t OutputNameLength(const std::string& name, platform::NameUnit unit)
{
    if (unit == platform::NameUnit::Bytes)
        return name.size();
    std::size_t units = 0;
    char32_t codePoint = 0;
    for (std::size_t offset = 0; offset < name.size();) {
        offset += CharacterBytes(name, offset, codePoint);
        units += codePoint > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::string MakeOutputName(const OutputNameParts& parts, const platform::NameLimit& limit)
{
    std::string name = Finish(nametext::UpperCase(Join(parts)));
    if (OutputNameLength(name, limit.unit) <= limit.maxLength)
        return name;

    // Upper-cased part by part, which gives the whole name's upper case (the
    // dots between them have none), so that cutting works on what goes to disk.
    OutputNameParts upper{nametext::UpperCase(parts.patientName), nametext::UpperCase(parts.modality),
                          nametext::UpperCase(parts.studyDescription), nametext::UpperCase(parts.numbers)};
    // When even without both texts the name cannot fit, cutting them would
    // only lose what they say.
    if (OutputNameLength(Finish(Join(OutputNameParts{"", upper.modality, "", upper.numbers})), limit.unit) >
        limit.maxLength)
        return name;
    // The description says least about whose image it is: it goes first.
    for (std::size_t length = OutputNameLength(name, limit.unit);
         length > limit.maxLength && !(upper.studyDescription.empty() && upper.patientName.empty());
         length = OutputNameLength(name, limit.unit)) {
        std::string& text = upper.studyDescription.empty() ? upper.patientName : upper.studyDescription;
        CutFromEnd(text, length - limit.maxLength, limit.unit);
        name = Finish(Join(upper));
    }
    return name;
}

} // namespace engine

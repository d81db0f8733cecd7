// SPDX-License-Identifier: BSD-3-Clause
#include "ImageValues.h"
#include "AttributeValues.h"
#include "naming/NameText.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <algorithm>

namespace engine {

namespace {

// Characters that cannot, or should not, stand in a file name.
constexpr const char kCleaningSet[] = ".^\\/:*?\"<>|,~`'&+%#@!$";

// Inserts "-" at `position`, or appends it when the text is shorter.
void InsertHyphen(std::string& text, std::size_t position)
{
    text.insert(std::min(position, text.size()), 1, '-');
}

} // namespace

void CleanNameComponent(std::string& text)
{
    nametext::ReplaceCharacters(text, kCleaningSet, '_');
}

void ReadImageAttributes(DcmItem& dataset, const HeaderFields& fields, CImageRecord& image,
                         CharacterSetConverter& characterSets)
{
    const bool withDate = fields.seriesDate;
    using attributevalues::Unpadded;

    OFString value;
    std::string characterSet;
    if (dataset.findAndGetOFStringArray(DCM_SpecificCharacterSet, value, OFFalse).good())
        characterSet = Unpadded(value);

    // Text values arrive in the file's character set; names are made in
    // UTF-8, whatever the locale, then cleaned.
    auto readText = [&](const DcmTagKey& tag, std::string& field, const char* delimiters) {
        if (dataset.findAndGetOFString(tag, value, 0, OFFalse).good()) {
            field = characterSets.ToUtf8(Unpadded(value), characterSet, delimiters);
            CleanNameComponent(field);
        }
    };
    readText(DCM_PatientName, image.m_patientName, "\\^=");
    readText(DCM_Modality, image.m_modality, "\\");
    readText(DCM_StudyDescription, image.m_studyDescription, "\\");

    // An Integer String is read here, within its range; a number stored in
    // another representation as the toolkit reads it.
    auto readNumber = [&](const DcmTagKey& tag, std::int32_t& field) {
        DcmElement* element = nullptr;
        if (dataset.findAndGetElement(tag, element, OFFalse).bad() || !element)
            return;
        Sint32 number = 0;
        if (element->ident() == EVR_IS) {
            if (element->getOFString(value, 0, OFTrue).good() &&
                attributevalues::ParseIntegerString(Unpadded(value), number))
                field = number;
        } else if (element->getSint32(number, 0).good()) {
            field = number;
        }
    };
    readNumber(DCM_SeriesNumber, image.m_seriesNumber);
    readNumber(DCM_InstanceNumber, image.m_instanceNumber);

    // DCMTK reports an empty element as found, with an empty value: that is
    // no date, and gets no hyphens. So is one of padding alone.
    if (withDate && dataset.findAndGetOFString(DCM_SeriesDate, value, 0, OFFalse).good()) {
        std::string date = Unpadded(value);
        if (!date.empty()) {
            image.m_seriesDate = std::move(date);
            InsertHyphen(image.m_seriesDate, 4);
            InsertHyphen(image.m_seriesDate, 7);
        }
    }

    if (fields.extra.empty())
        return;
    image.m_attributeValues.assign(fields.extra.size(), std::string());
    for (std::size_t index = 0; index < fields.extra.size(); ++index) {
        const DcmTagKey tag(static_cast<Uint16>(fields.extra[index] >> 16),
                            static_cast<Uint16>(fields.extra[index] & 0xffff));
        DcmElement* element = nullptr;
        if (dataset.findAndGetElement(tag, element, OFFalse).bad() || !element ||
            element->getOFString(value, 0, OFFalse).bad())
            continue;
        // A person's name may switch character sets between its groups.
        const char* delimiters = element->ident() == EVR_PN ? "\\^=" : "\\";
        image.m_attributeValues[index] = characterSets.ToUtf8(Unpadded(value), characterSet, delimiters);
    }
}

std::string ReadInstanceUid(DcmItem& dataset)
{
    OFString value;
    if (dataset.findAndGetOFString(DCM_SOPInstanceUID, value, 0, OFFalse).bad())
        return std::string();
    return attributevalues::Unpadded(value);
}

} // namespace engine

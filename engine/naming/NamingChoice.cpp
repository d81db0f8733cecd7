// SPDX-License-Identifier: BSD-3-Clause
#include "NamingChoice.h"
#include "NamePattern.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

namespace engine {

namespace {

// Group in the high half, element in the low: (0010,0020) becomes 0x00100020.
std::uint32_t TagNumber(const DcmTagKey& tag)
{
    return std::uint32_t(tag.getGroup()) << 16 | tag.getElement();
}

} // namespace

RunNaming NamingOf(const RunSettings& settings)
{
    RunNaming naming;
    std::vector<std::uint32_t> extra;
    std::optional<NamePattern> pattern;
    if (!settings.m_namePattern.empty()) {
        std::string error;
        pattern = NamePattern::Parse(settings.m_namePattern, error);
    }
    // The default pattern, spelt out, is the default name, fitted as it is.
    const bool isDefault = !pattern || pattern->DefaultForm().has_value();
    if (!isDefault) {
        // The pattern's tags come first because its valueIndex counts from the start of the list.
        extra = pattern->Tags();
        naming.folders = pattern->Parts().size() > 1;
    }
    if (settings.m_patientToken != PatientToken::None) {
        // Taken before the three tags are appended: after a pattern with 4 tags it is 4, so ID,
        // birth date and name stand at 4, 5 and 6.
        naming.patientValues = extra.size();
        extra.push_back(TagNumber(DCM_PatientID));
        extra.push_back(TagNumber(DCM_PatientBirthDate));
        extra.push_back(TagNumber(DCM_PatientName));
    }
    // A default pattern decides about the date itself, whatever m_useDate says; the setting counts
    // only when there is no pattern.
    const bool withDate = isDefault ? (pattern ? *pattern->DefaultForm() : settings.m_useDate) : false;
    naming.fields = HeaderFields::Complete(withDate, std::move(extra));
    if (isDefault)
        naming.rule = std::make_unique<SeriesNamingRule>(withDate);
    else
        naming.rule = std::make_unique<PatternNamingRule>(std::move(*pattern));
    return naming;
}

} // namespace engine

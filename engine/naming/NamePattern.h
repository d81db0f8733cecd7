// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "OutputNaming.h"

#include "platform/FileSystemInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The default names written as patterns, for the help text and the manual.
inline constexpr char kDefaultNamePattern[] =
    "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}.{InstanceNumber:auto}.IMA";
inline constexpr char kDefaultNamePatternWithDate[] =
    "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}.{InstanceNumber:auto}."
    "{SeriesDate:date}.IMA";

// One step a field applies to its value, in the order written.
enum class PatternModifierKind
{
    Fill,  // {Key:N}: an integer zero-filled to N digits
    Auto,  // {SeriesNumber:auto}: zero-filled as the default name fills it
    Keep,  // {Key:.N}: the first N characters
    Upper, // {Key:upper}
    Date,  // {Key:date}: YYYYMMDD as YYYY-MM-DD, not cleaned
};

struct PatternModifier
{
    PatternModifierKind kind = PatternModifierKind::Upper;
    std::size_t count = 0; // N of Fill and Keep
};

enum class PatternSourceKind
{
    Attribute,    // an attribute of the image's header
    PatientToken, // the token that stands for the patient
    Text,         // a quoted text
};

// One alternative of a field.
struct PatternSource
{
    PatternSourceKind kind = PatternSourceKind::Text;
    std::uint32_t tag = 0;      // group << 16 | element, of an attribute
    bool number = false;        // the attribute holds an integer (IS, US, SS, UL, SL, SV, UV)
    std::size_t valueIndex = 0; // where NamePattern::Tags() lists it; unused with :auto
    std::string text;           // of a quoted text
};

// {A|B|"text":modifier...}: the first alternative with a value, modified.
struct PatternField
{
    std::vector<PatternSource> sources;
    std::vector<PatternModifier> modifiers;
    std::string written; // as the pattern writes it, for messages
};

// A piece of a path part: literal text, or a field when `field` has sources.
struct PatternSegment
{
    std::string literal;
    PatternField field;
};

// One entry of the output path: a folder, or the file's name for the last.
using PatternPart = std::vector<PatternSegment>;

// A naming pattern as the user writes it for --name-pattern: literal text,
// fields in braces, "/" between folders (on Windows "\" too).
class NamePattern
{
public:
    // The pattern of `text`; nullopt with a one-line message in `error`,
    // naming the piece at fault, when the text is not a pattern. Keywords are
    // looked up in the toolkit's loaded data dictionary.
    static std::optional<NamePattern> Parse(const std::string& text, std::string& error);

    // The attributes the pattern needs from each header (group << 16 |
    // element), each once, in the order they first appear: the order of
    // CImageRecord::m_attributeValues. The patient token and the numbers
    // filled with :auto need none, the record holds them; SeriesNumber and
    // InstanceNumber written otherwise are listed as any attribute.
    const std::vector<std::uint32_t>& Tags() const { return m_tags; }
    // Whether the pattern names an attribute of the patient (group 0010),
    // which a patient token is meant to hide.
    bool NamesPatientAttribute() const;
    bool UsesPatientToken() const;
    // Whether the pattern is one of the default names: false without the
    // date, true with it, nullopt when it is another pattern.
    std::optional<bool> DefaultForm() const;

    // The entries of the output path, folders first.
    const std::vector<PatternPart>& Parts() const { return m_parts; }

private:
    std::vector<PatternPart> m_parts;
    std::vector<std::uint32_t> m_tags;
};

// Names each image by a pattern: its path relative to the destination,
// entries joined by "/". Values come from CImageRecord::m_attributeValues
// (an integer attribute's text read as a number, "" where unreadable), the
// patient token from m_patientName, the :auto numbers from m_seriesNumber
// and m_instanceNumber. Values are cleaned as the default name's are (a
// value written with :date excepted) and never make a folder; each entry stays
// a plain one of its folder on every system (no ".", "..", empty or hidden
// entry, no trailing dot or space, no device name). An entry longer than
// `limit` is shortened by cutting its longest text values; numbers, dates,
// the patient token, the pattern's own text and the suffix stay whole, and an
// entry that cannot fit even so comes back whole, too long (FitsLimit).
class PatternNamingRule final : public NamingRule
{
public:
    explicit PatternNamingRule(NamePattern pattern) : m_pattern(std::move(pattern)) {}

    using NamingRule::Name;
    std::vector<std::string> Name(const ImageList& images, const platform::NameLimit& limit,
                                  const NameSuffixes& suffixes) const override;

    // Whether every entry of `relativePath` ("/" between them) fits `limit`.
    static bool FitsLimit(const std::string& relativePath, const platform::NameLimit& limit);

private:
    NamePattern m_pattern;
};

} // namespace engine

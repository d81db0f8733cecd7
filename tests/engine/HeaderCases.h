// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Image files written byte by byte in shapes that real writers produce:
// sequences whose lengths do or do not add up, padding, odd lengths, naming
// attributes stored as UN, elements that cross the end of the block a header
// is first read in. Each comes with the name the toolkit gives it when it
// parses the whole file, where that name is worth stating.

#include "RawDicom.h"

#include <ostream>
#include <string>
#include <vector>

namespace enginetest {

struct HeaderCase
{
    const char* label;
    std::string bytes;
    std::string name; // without the date; empty: only the same with the fast reader on and off
};

inline void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

namespace headercase {

inline std::string Item(const std::string& content)
{
    return RawItemTag(0xE000, static_cast<std::uint32_t>(content.size())) + content;
}

// An item of unknown length, closed by its delimiter.
inline std::string OpenItem(const std::string& content)
{
    return RawItemTag(0xE000, 0xFFFFFFFFu) + content + RawItemTag(0xE00D, 0);
}

inline std::string Sequence(std::uint16_t group, std::uint16_t number, const std::string& items)
{
    return RawSequenceHeader(group, number, static_cast<std::uint32_t>(items.size())) + items;
}

// A sequence of unknown length, closed by its delimiter.
inline std::string OpenSequence(std::uint16_t group, std::uint16_t number, const std::string& items)
{
    return RawOpenSequence(group, number) + items + RawItemTag(0xE0DD, 0);
}

// One Implicit VR Little Endian element, its value padded to even length.
inline std::string ImplicitElement(std::uint16_t group, std::uint16_t number, std::string value)
{
    if (value.size() % 2 != 0)
        value += '\0';
    return LittleEndian(group, 2) + LittleEndian(number, 2) +
           LittleEndian(static_cast<std::uint32_t>(value.size()), 4) + value;
}

// A referenced image: what an item of (0008,1140) and its like hold.
inline std::string Reference()
{
    return RawElement(0x0008, 0x1150, "UI", "1.2.840.10008.5.1.4.1.1.2") +
           RawElement(0x0008, 0x1155, "UI", "1.2.3.4.5.6.7.8.9");
}

// The parts of a header, in tag order, each replaceable.
struct Parts
{
    std::string characterSet;
    std::string date = RawElement(0x0008, 0x0021, "DA", "20010203");
    std::string modality = RawElement(0x0008, 0x0060, "CS", "CT");
    std::string beforeStudy; // (0008,0061) to (0008,102F)
    std::string study = RawElement(0x0008, 0x1030, "LO", "HEAD");
    std::string sequences; // (0008,1031) to (0010,000F)
    std::string name = RawElement(0x0010, 0x0010, "PN", "DOE^JOHN");
    std::string series = RawElement(0x0020, 0x0011, "IS", "1");
    std::string instance = RawElement(0x0020, 0x0013, "IS", "2");
    std::string after = RawElement(0x0020, 0x0032, "DS", "0\\0\\0") + RawElement(0x7FE0, 0x0010, "OW", "PIXELS", true);
    std::string transferSyntax = "1.2.840.10008.1.2.1";

    std::string Bytes() const
    {
        return RawFileStart(transferSyntax) + characterSet + date + modality + beforeStudy + study + sequences + name +
               series + instance + after;
    }
};

// A text element longer than the first block of a header, starting inside it.
inline std::string AcrossTheBlock()
{
    return RawElement(0x0008, 0x0081, "ST", std::string(17 * 1024, 'A'));
}

// A sequence that declares fewer bytes than its item holds: the toolkit reads
// the item whole, so its name and number are not the image's.
inline std::string SequenceShorterThanItsItem()
{
    const std::string before = Reference().substr(0, 34); // (0008,1150), 34 bytes
    const std::string item =
        Item(before + RawElement(0x0010, 0x0010, "PN", "INNER^NAME") + RawElement(0x0020, 0x0013, "IS", "7"));
    return RawSequenceHeader(0x0008, 0x1110, static_cast<std::uint32_t>(8 + before.size())) + item;
}

inline Parts With(std::string Parts::*part, std::string value)
{
    Parts parts;
    parts.*part = std::move(value);
    return parts;
}

inline Parts WithSequences(std::string sequences, std::string beforeStudy = std::string())
{
    Parts parts;
    parts.sequences = std::move(sequences);
    parts.beforeStudy = std::move(beforeStudy);
    return parts;
}

// The naming attributes stored as UN, as a converter that did not know them
// writes them.
inline Parts AsUnknown(std::string beforeStudy = std::string())
{
    Parts parts;
    parts.characterSet = RawElement(0x0008, 0x0005, "UN", "ISO_IR 144", true);
    parts.date = RawElement(0x0008, 0x0021, "UN", "20010203", true);
    parts.modality = RawElement(0x0008, 0x0060, "UN", "CT", true);
    parts.beforeStudy = std::move(beforeStudy);
    parts.study = RawElement(0x0008, 0x1030, "UN", "HEAD ", true);
    // Ivanov in ISO 8859-5: read as Latin-1 it would be other letters.
    parts.name = RawElement(0x0010, 0x0010, "UN", "\xB8\xD2\xD0\xDD\xDE\xD2^\xB8\xD2\xD0\xDD", true);
    parts.series = RawElement(0x0020, 0x0011, "UN", "1 ", true);
    parts.instance = RawElement(0x0020, 0x0013, "UN", "", true);
    return parts;
}

} // namespace headercase

inline std::vector<HeaderCase> HeaderCases()
{
    using namespace headercase;
    const std::string ivanov = "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D\xD0\x9E\xD0\x92_\xD0\x98\xD0\x92\xD0\x90\xD0\x9D";
    const std::string ref = Reference();
    return {
        {"plain", Parts().Bytes(), "DOE_JOHN.CT.HEAD.1.2.IMA"},

        // Sequences: lengths that add up, in every form.
        {"sequences_of_every_form",
         WithSequences(Sequence(0x0008, 0x1110, Item(ref) + OpenItem(ref) + Item("")) +
                       OpenSequence(0x0008, 0x1111, Item(ref) + OpenItem(Sequence(0x0008, 0x1155, Item(ref)))) +
                       Sequence(0x0008, 0x1115, Item(OpenSequence(0x0008, 0x1140, OpenItem(ref)))) +
                       Sequence(0x0008, 0x1120, "") + OpenSequence(0x0008, 0x1125, ""))
             .Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        // Lengths that do not add up: the toolkit's reading decides.
        {"sequence_shorter_than_its_item", WithSequences(SequenceShorterThanItsItem()).Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"sequence_shorter_than_its_item_after_17_kib",
         WithSequences(SequenceShorterThanItsItem(), AcrossTheBlock()).Bytes(), "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"sequence_shorter_than_its_undefined_item",
         WithSequences(RawSequenceHeader(0x0008, 0x1110, 16) + OpenItem(ref + RawElement(0x0010, 0x0010, "PN", "IN")))
             .Bytes(),
         ""},
        {"sequence_longer_than_its_items",
         WithSequences(RawSequenceHeader(0x0008, 0x1110, static_cast<std::uint32_t>(Item(ref).size() + 18)) + Item(ref))
             .Bytes(),
         ""},
        {"item_longer_than_its_elements",
         WithSequences(
             OpenSequence(0x0008, 0x1110, RawItemTag(0xE000, static_cast<std::uint32_t>(ref.size() + 18)) + ref))
             .Bytes(),
         ""},
        {"item_shorter_than_its_elements",
         WithSequences(
             OpenSequence(0x0008, 0x1110, RawItemTag(0xE000, static_cast<std::uint32_t>(ref.size() - 8)) + ref))
             .Bytes(),
         ""},
        {"nested_lengths_that_do_not_add_up",
         WithSequences(Sequence(0x0008, 0x1110,
                                Item(RawSequenceHeader(0x0008, 0x1140, 20) + Item(ref) +
                                     RawElement(0x0010, 0x0010, "PN", "NESTED"))))
             .Bytes(),
         ""},
        {"undefined_item_without_its_delimiter",
         WithSequences(Sequence(0x0008, 0x1110, RawItemTag(0xE000, 0xFFFFFFFFu) + ref)).Bytes(), ""},
        {"sequence_delimiter_inside_a_defined_sequence",
         WithSequences(Sequence(0x0008, 0x1110, Item(ref) + RawItemTag(0xE0DD, 0))).Bytes(), ""},
        {"item_delimiter_of_nonzero_length",
         WithSequences(OpenSequence(0x0008, 0x1110, RawItemTag(0xE000, 0xFFFFFFFFu) + ref + RawItemTag(0xE00D, 4)))
             .Bytes(),
         ""},
        {"element_other_than_an_item_in_a_sequence", WithSequences(Sequence(0x0008, 0x1110, ref)).Bytes(), ""},
        // UN of unknown length holds a sequence in Implicit VR Little Endian.
        {"unknown_length_un_holding_implicit_items",
         WithSequences(RawElement(0x0009, 0x0010, "LO", "VENDOR") +
                       RawOpenSequence(0x0009, 0x1010).replace(4, 2, "UN") +
                       OpenItem(ImplicitElement(0x0008, 0x1150, "1.2.840.10008.5.1.4.1.1.2")) + RawItemTag(0xE0DD, 0))
             .Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"unknown_length_un_holding_explicit_items",
         WithSequences(RawOpenSequence(0x0009, 0x1010).replace(4, 2, "UN") + OpenItem(ref) + RawItemTag(0xE0DD, 0))
             .Bytes(),
         ""},

        // Padding: cut at the first NUL, then the value's own padding.
        {"spaces_then_nul_padding",
         [] {
             Parts parts;
             parts.modality = RawElement(0x0008, 0x0060, "CS", std::string("CT \0", 4));
             parts.study = RawElement(0x0008, 0x1030, "LO", std::string("HEAD \0", 6));
             parts.name = RawElement(0x0010, 0x0010, "PN", std::string("DOE^JOHN \0\0\0", 12));
             parts.series = RawElement(0x0020, 0x0011, "IS", std::string(" 1 \0", 4));
             return parts.Bytes();
         }(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"odd_lengths",
         [] {
             Parts parts;
             parts.name = RawElement(0x0010, 0x0010, "PN", "DOE^JOHN ", false, true);
             parts.study = RawElement(0x0008, 0x1030, "LO", "HEAD ", false, true);
             return parts.Bytes();
         }(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},

        // Naming attributes stored as UN, decoded with their own value representations.
        {"naming_attributes_as_un", AsUnknown().Bytes(), ivanov + ".CT.HEAD.1.0.IMA"},
        {"naming_attributes_as_un_after_17_kib", AsUnknown(AcrossTheBlock()).Bytes(), ivanov + ".CT.HEAD.1.0.IMA"},
        {"un_name_padded_with_a_nul",
         With(&Parts::name, RawElement(0x0010, 0x0010, "UN", std::string("DOE^JOHN \0", 10), true)).Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},

        // The first block of the file ends inside an element.
        {"element_across_the_first_block", With(&Parts::beforeStudy, AcrossTheBlock()).Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"private_block_across_the_first_block",
         WithSequences(RawElement(0x0009, 0x0010, "LO", "VENDOR") +
                       RawElement(0x0009, 0x1001, "OB", std::string(17 * 1024, '\x01'), true))
             .Bytes(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        // A Specific Character Set written after the other attributes, out of tag order.
        {"character_set_out_of_tag_order",
         [] {
             Parts parts;
             parts.name = RawElement(0x0010, 0x0010, "PN", "\xB8\xD2\xD0\xDD\xDE\xD2^\xB8\xD2\xD0\xDD");
             parts.after += RawElement(0x0008, 0x0005, "CS", "ISO_IR 144");
             return parts.Bytes();
         }(),
         ivanov + ".CT.HEAD.1.2.IMA"},
        {"group_lengths",
         [] {
             Parts parts;
             parts.date = RawElement(0x0008, 0x0000, "UL", LittleEndian(0, 4)) + parts.date;
             parts.name = RawElement(0x0010, 0x0000, "UL", LittleEndian(18, 4)) + parts.name;
             return parts.Bytes();
         }(),
         "DOE_JOHN.CT.HEAD.1.2.IMA"},
        {"truncated_inside_the_naming_attributes", Parts().Bytes().substr(0, RawFileStart().size() + 40), ""},
    };
}

} // namespace enginetest

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofstring.h>

#include <cstdint>
#include <string>

class DcmItem;
class DcmTagKey;

namespace engine {

// The values a name is made of, as the toolkit gives them and as a reader of
// the standard takes them.
namespace attributevalues {

// A text value without its padding: up to its first NUL byte (values padded
// with NUL instead of spaces are common in the wild), then without the
// spaces at its end that the NUL hid from the toolkit's own trimming.
std::string Unpadded(const OFString& value);

// The number an Integer String's text holds, read as the toolkit reads it
// (leading white space and a sign allowed, anything after the digits
// ignored); false when the text holds no number, or one outside the signed
// 32-bit range that an Integer String is limited to.
bool ParseIntegerString(const std::string& text, std::int32_t& number);

// Replaces the element `tag` of `item`, when it is stored with the value
// representation UN, by one with the representation the data dictionary
// gives the tag, holding the same bytes: a file converted by a system that
// did not know the attribute is read as if it had. Other elements are left
// as they are.
void DecodeUnknownRepresentation(DcmItem& item, const DcmTagKey& tag);

} // namespace attributevalues

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "CharacterSet.h"
#include "ImageRecord.h"
#include "NamingHeader.h"

#include <string>

class DcmItem;

namespace engine {

// The values an image's name is made of, taken from its header.

// Replaces, in place, each character that cannot stand in a file name by "_".
void CleanNameComponent(std::string& text);

// Fills the naming values of `image` from `dataset`, an image's header as
// NamingHeaderReader gives it: the texts in UTF-8 and cleaned, the numbers
// within their range, with the date option the series date as YYYY-MM-DD,
// and the values of `fields.extra` decoded and unpadded, not cleaned (the
// first of several; a missing one empty). What the header lacks otherwise
// stays as it was.
void ReadImageAttributes(DcmItem& dataset, const HeaderFields& fields, CImageRecord& image,
                         CharacterSetConverter& characterSets);

// The SOP Instance UID of the header, unpadded; empty when it has none.
std::string ReadInstanceUid(DcmItem& dataset);

} // namespace engine

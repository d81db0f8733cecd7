// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "CharacterSet.h"
#include "ImageRecord.h"

#include <string>

class DcmItem;

namespace engine {

// The values an image's name is made of, taken from its header.

// Replaces, in place, each character that cannot stand in a file name by "_".
void CleanNameComponent(std::string& text);

// Fills the naming values of `image` from `dataset`, an image's header as
// NamingHeaderReader gives it: the texts in UTF-8 and cleaned, the numbers
// within their range, and with `withDate` the series date as YYYY-MM-DD.
// What the header lacks stays as it was.
void ReadImageAttributes(DcmItem& dataset, bool withDate, CImageRecord& image, CharacterSetConverter& characterSets);

// The SOP Instance UID of the header, unpadded; empty when it has none.
std::string ReadInstanceUid(DcmItem& dataset);

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// A run reads a plain DICOMDIR straight from its bytes, and an image header
// from the first block of its file, instead of having the toolkit parse the
// whole file: the same names, in a fraction of the time. The tests turn these
// fast readers off to check that the names are the same without them; no
// front end offers this.
namespace fastreaders {

void SetEnabled(bool enabled);
bool Enabled();

} // namespace fastreaders

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "OutputNaming.h"
#include "header/NamingHeader.h"

#include "engine/RunSettings.h"

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// How the images of a run are named, and what that asks of each header.
struct RunNaming
{
    std::unique_ptr<NamingRule> rule;
    HeaderFields fields;
    // With a patient token: where the patient's values stand in
    // CImageRecord::m_attributeValues (its ID, birth date and name follow
    // one another from here).
    std::size_t patientValues = 0;
    // Whether names may lie in folders inside the destination.
    bool folders = false;
};

// The naming of a run of `settings`, whose name pattern has been checked.
RunNaming NamingOf(const RunSettings& settings);

// What each header is read for in a run of `settings`.
inline HeaderFields HeaderFieldsFor(const RunSettings& settings)
{
    return NamingOf(settings).fields;
}

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"

#include "engine/RunSettings.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engine {

// What stands for each patient in the names of a run with a patient token.
//
// A hash token is the first 10 characters of the base32 form of the
// HMAC-SHA-256, under the user's key, of the UTF-8 bytes of the decoded and
// trimmed Patient ID; where that is empty, of the Patient's Name, a line
// feed and the Patient's Birth Date. Without the key nobody can tell which
// Patient ID gives a token. A sequence token is P001, P002, ... in the order
// the run meets the patients, kept in a mapping file that later runs read
// and extend.
class PatientTokens
{
public:
    // Gets ready for a run of `settings`: reads the key (making the user's
    // own on first use; the key is a setting, not an output) or the mapping.
    // False, with `error` for the user, when it cannot.
    bool Load(const RunSettings& settings, std::string& error);

    // Gives each of `images` its patient's token in place of the patient's
    // name. The patient's ID, birth date and name stand in
    // m_attributeValues from `first` on; they are cleared.
    void Assign(ImageList& images, std::size_t first);

    // Appends the sequence tokens Assign made anew to the mapping file,
    // durably, before any name carries them. False, with `error`, when it
    // cannot.
    bool SaveNew(std::string& error);

    // The file the user's own hash key is kept in.
    static std::string UserKeyFile();

private:
    std::string TokenOf(const std::string& identity);

    PatientToken m_kind = PatientToken::None;
    std::string m_key;
    std::string m_mapFile;
    std::map<std::string, std::string> m_tokens;            // by identity
    std::vector<std::pair<std::string, std::string>> m_new; // identity, token
    std::size_t m_lastNumber = 0;
    bool m_cutShort = false; // the mapping ends in a line cut short
};

} // namespace engine

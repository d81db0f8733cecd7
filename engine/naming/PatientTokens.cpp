// SPDX-License-Identifier: BSD-3-Clause
#include "PatientTokens.h"
#include "OutputNaming.h"

#include "platform/FileServices.h"
#include "platform/PathJoin.h"
#include "platform/Hmac.h"
#include "platform/PrivateFiles.h"
#include "platform/RandomBytes.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// TokenOf feeds this key to HMAC-SHA-256. Load refuses a key file of any other length, so changing
// the number makes existing key files unusable.
constexpr std::size_t kKeyBytes = 32;
// Each base32 character carries 5 bits, so 10 of them keep 50 bits of the HMAC. Another length
// would give known patients different tokens in later runs.
constexpr std::size_t kHashCharacters = 10;
// Load skips lines that start with '#', so this heading is never read back as a mapping.
constexpr const char kMapHeader[] = "# Patient tokens: the token, a TAB, the patient's identity\n";

bool Exists(const std::string& path)
{
    // Whatever stands at the path counts as existing, even if it is not a regular file. Load and
    // SaveNew then go on to read or append to it rather than create it.
    return platform::GetFileKind(path) != platform::FileKind::Missing;
}

std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed; TABs and line ends stay part of the identity. Text made of spaces
    // alone comes back empty, which is what sends Assign to the name and birth date.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A mapping's line holds one identity: its backslashes, TABs and line ends
// are written as escapes.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    // One pass over the input means a backslash added here is never escaped again. An identity of
    // a name, a line feed and a birth date thus becomes a single line holding the two characters
    // \n.
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

std::string Unescaped(const std::string& text)
{
    std::string plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[index] != '\\' || index + 1 == text.size()) {
            plain += text[index];
            continue;
        }
        // Stepping over the escaped character keeps it from starting an escape itself: two
        // backslashes and a 't' give one backslash and a 't', not a TAB. A character without a
        // meaning of its own loses only its backslash.
        const char next = text[++index];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

// The number of a sequence token "P001"; 0 when it is none.
std::size_t SequenceNumber(const std::string& token)
{
    // Everything after the P must be a digit, so "P012" gives 12 while "P" and "P1A" give 0. Such
    // other tokens in a mapping still serve their patient, but do not move the numbering on.
    if (token.size() < 2 || token[0] != 'P' || token.find_first_not_of("0123456789", 1) != std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::strtoull(token.c_str() + 1, nullptr, 10));
}

std::string SequenceToken(std::size_t number)
{
    char text[32];
    // Three digits is a minimum width, not a limit: 7 gives "P007" and 1000 gives "P1000".
    std::snprintf(text, sizeof text, "P%03zu", number);
    return text;
}

} // namespace

// Returns an empty string when the platform reports no configuration folder; Load turns that into
// an error.
std::string PatientTokens::UserKeyFile()
{
    const std::string folder = platform::UserConfigFolder();
    return folder.empty() ? std::string() : platform::JoinPath(folder, "patient-token.key");
}

bool PatientTokens::Load(const RunSettings& settings, std::string& error)
{
    // The state of a previous run is dropped first, so that its tokens and unsaved mappings do not
    // leak into this one.
    m_kind = settings.m_patientToken;
    m_tokens.clear();
    m_new.clear();
    m_lastNumber = 0;
    m_cutShort = false;
    if (m_kind == PatientToken::Hash) {
        // A key file named in the settings is only read. Just the user's own key, used when none
        // is named, is created on demand.
        std::string path = settings.m_patientKeyFile;
        if (path.empty()) {
            path = UserKeyFile();
            if (path.empty()) {
                error = "No configuration folder was found for the key of patient tokens; give one with "
                        "--patient-key.";
                return false;
            }
            // Made once, by whichever run comes first; a run that loses the
            // race reads the winner's.
            std::string key(kKeyBytes, '\0');
            // The second Exists decides what a failed creation means. If another run made the file
            // between the first check and CreatePrivateFile, the file is there now and is read
            // below; if it is still absent, the failure is real.
            if (!Exists(path) &&
                (!platform::RandomBytes(key.data(), key.size()) || !platform::CreatePrivateFile(path, key)) &&
                !Exists(path)) {
                error = "The key of patient tokens could not be made at " + path + ".";
                return false;
            }
        }
        std::string problem;
        bool missing = false;
        // The key is read back from the file even when this run has just made it, so runs that
        // start together end up with the same key.
        if (!platform::ReadPrivateFile(path, m_key, problem, missing)) {
            error = "The key of patient tokens cannot be used: " + problem;
            return false;
        }
        if (m_key.size() != kKeyBytes) {
            error = "The key of patient tokens cannot be used: " + path + " does not hold 32 bytes.";
            return false;
        }
        return true;
    }
    if (m_kind == PatientToken::Sequence) {
        m_mapFile = settings.m_patientMapFile;
        if (m_mapFile.empty()) {
            error = "Sequence tokens need a mapping file, which keeps each patient's number.";
            return false;
        }
        // A mapping that does not exist yet is an empty one: numbering starts at P001, and SaveNew
        // creates the file.
        if (!Exists(m_mapFile))
            return true;
        std::string bytes;
        std::string problem;
        bool missing = false;
        if (!platform::ReadPrivateFile(m_mapFile, bytes, problem, missing)) {
            error = "The patient mapping cannot be used: " + problem;
            return false;
        }
        // A line cut short by a run that was stopped while it appended is
        // not a mapping yet, and the next one starts on a line of its own.
        m_cutShort = !bytes.empty() && bytes.back() != '\n';
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                break;
            const std::string line = bytes.substr(start, end - start);
            start = end + 1;
            const std::size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            const std::string token = line.substr(0, tab);
            // The first TAB ends the token; TABs within the identity are escaped. If an identity
            // occurs twice, emplace keeps the earlier token, while the number of the later one
            // still counts as used.
            m_tokens.emplace(Unescaped(line.substr(tab + 1)), token);
            // Numbering goes on from the highest number found, not from the count of lines. With
            // P001 and P007 on file the next patient gets P008, and gaps are not filled.
            m_lastNumber = std::max(m_lastNumber, SequenceNumber(token));
        }
    }
    return true;
}

std::string PatientTokens::TokenOf(const std::string& identity)
{
    // For sequence tokens this lookup is what keeps a patient's number the same within and across
    // runs. For hash tokens it only saves computing the HMAC again.
    const auto known = m_tokens.find(identity);
    if (known != m_tokens.end())
        return known->second;
    std::string token;
    if (m_kind == PatientToken::Hash) {
        token = Base32Prefix(platform::HmacSha256(m_key.data(), m_key.size(), identity.data(), identity.size()),
                             kHashCharacters);
    } else {
        token = SequenceToken(++m_lastNumber);
        // Only sequence tokens need saving, since a hash token can be recomputed from the key. The
        // pair waits here until SaveNew writes it.
        m_new.emplace_back(identity, token);
    }
    m_tokens.emplace(identity, token);
    return token;
}

void PatientTokens::Assign(ImageList& images, std::size_t first)
{
    for (CImageRecord& image : images) {
        std::vector<std::string>& values = image.m_attributeValues;
        // A record with fewer values is filled up with empty strings, so the three reads below
        // stay in range.
        if (values.size() < first + 3)
            values.resize(first + 3);
        std::string identity = Trimmed(values[first]);
        // Without an ID the key is the name, a line feed and the birth date. Images lacking all
        // three share the identity "\n", and so one token.
        if (identity.empty())
            identity = Trimmed(values[first + 2]) + '\n' + Trimmed(values[first + 1]);
        image.m_patientName = TokenOf(identity);
        // The identity leaves the record with the token made from it.
        values.resize(first);
    }
}

bool PatientTokens::SaveNew(std::string& error)
{
    if (m_kind != PatientToken::Sequence || m_new.empty())
        return true;
    // After a line that was cut short, the leading line end keeps the first new mapping from being
    // glued to its remains.
    std::string lines = m_cutShort ? "\n" : "";
    for (const auto& [identity, token] : m_new)
        lines += token + '\t' + Escaped(identity) + '\n';
    std::string problem;
    const bool saved = Exists(m_mapFile) ? platform::AppendPrivateFile(m_mapFile, lines, problem)
                                         : platform::CreatePrivateFile(m_mapFile, kMapHeader + lines);
    if (!saved) {
        // CreatePrivateFile is not handed `problem`, so after a failed creation the message ends
        // in a plain full stop.
        error = "The patient mapping " + m_mapFile + " could not be written" +
                (problem.empty() ? std::string(".") : ": " + problem);
        return false;
    }
    // Cleared only after a successful write, so that a failed call keeps its mappings pending and
    // a repeated call does not write them twice.
    m_new.clear();
    m_cutShort = false;
    return true;
}

} // namespace engine

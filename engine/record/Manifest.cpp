// SPDX-License-Identifier: BSD-3-Clause
// A run's record as JSON Lines: writing each kind of line, and reading them
// back. Only what a manifest holds is understood: objects, arrays, strings,
// whole numbers, true, false and null.
#include "Manifest.h"
#include "naming/Utf8.h"

#include "platform/FileServices.h"
#include "platform/PathJoin.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>

namespace engine {

namespace {

// -- writing ---------------------------------------------------------------

bool IsUtf8(const std::string& text)
{
    char32_t codePoint = 0;
    // The loop condition keeps the offset inside the text, as Decode requires. Empty text counts
    // as UTF-8.
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = utf8::Decode(text, offset, codePoint);
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            // The cast matters where char is signed: bytes of multi-byte characters would be
            // negative there and be taken for control characters.
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The high half of each byte comes first, in lower case: byte 0xE9 gives "e9". Path reads the
    // pairs back in that order.
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xf];
    }
    return hex;
}

// "name":"path", or "name_hex":"..." for a path that is not UTF-8.
std::string PathField(const char* name, const std::string& path)
{
    if (IsUtf8(path))
        return Quoted(name) + ':' + Quoted(path);
    return Quoted(std::string(name) + "_hex") + ':' + Quoted(Hex(path));
}

std::string List(const std::vector<std::string>& items)
{
    std::string list = "[";
    // A list longer than its opening bracket already holds an item, so a comma is due. Even an
    // empty item adds its two quotes.
    for (const std::string& item : items)
        list += (list.size() > 1 ? "," : "") + Quoted(item);
    return list + ']';
}

// -- reading ---------------------------------------------------------------

struct Json
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    // Tells which of the members below holds the value. ReadValue leaves the default in place for
    // null.
    Kind kind = Kind::Null;
    bool flag = false;
    std::uint64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Returns null for a missing name, and also for a value that is no object, since its `fields`
    // is empty. Text, Number and Texts can therefore be called on any value without checking its
    // kind first.
    const Json* Field(const std::string& name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? nullptr : &found->second;
    }
};

// A recursive descent parser over one text, with `m_at` as its only position. A failed read does
// not restore the position, so a reader is used for one ReadAll and then dropped. It keeps a
// reference to the text, which must outlive it.
class JsonReader
{
public:
    explicit JsonReader(const std::string& text) : m_text(text) {}

    // The one value the text holds; false when it holds anything else.
    bool ReadAll(Json& value)
    {
        if (!ReadValue(value, 0))
            return false;
        // Trailing white space is accepted, including the carriage return of a CRLF line end;
        // anything else after the value makes the text invalid.
        SkipSpace();
        return m_at == m_text.size();
    }

private:
    // Bounds the recursion of ReadValue, so that a line of many opening brackets fails instead of
    // exhausting the stack. The outermost value has depth 0, so 17 levels are accepted.
    static constexpr int kMaxDepth = 16;

    void SkipSpace()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            ++m_at;
    }

    bool Take(char c)
    {
        // White space before the character is skipped even when the character then does not match.
        // That is harmless between the parts of a value.
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool TakeWord(const char* word)
    {
        const std::string_view wanted(word);
        // Unlike Take this skips no white space, because ReadString also uses it inside a string,
        // where a space is content. Near the end of the text compare sees fewer characters and
        // simply reports a difference.
        if (m_text.compare(m_at, wanted.size(), wanted) != 0)
            return false;
        m_at += wanted.size();
        return true;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Appends to `out`, so callers pass an empty string. Bytes that are not escapes are copied
    // without a check for valid UTF-8.
    bool ReadString(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // JSON allows control characters in a string only as escapes, which is how Quoted
            // writes them.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char escape = m_text[m_at++];
            switch (escape) {
            case '"':
            case '\\':
            case '/': out += escape; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!ReadUnit(unit))
                    return false;
                // A pair of surrogates stands for one character beyond U+FFFF.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    if (!TakeWord("\\u") || !ReadUnit(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // A low surrogate without a high one before it is no character, and
                    // utf8::Append would encode it unchecked.
                    return false;
                }
                utf8::Append(out, unit);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool ReadUnit(char32_t& unit)
    {
        // Checked once for all four digits, so the loop can read without testing the end again.
        if (m_at + 4 > m_text.size())
            return false;
        unit = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const int value = HexDigit(m_text[m_at++]);
            if (value < 0)
                return false;
            unit = unit << 4 | static_cast<char32_t>(value);
        }
        return true;
    }

    // The first character decides the kind. `value` must be freshly made, because strings, numbers
    // and items are added to what it already holds; after a failure it may be partly filled.
    bool ReadValue(Json& value, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        SkipSpace();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '"') {
            value.kind = Json::Kind::String;
            return ReadString(value.text);
        }
        if (c == '{') {
            ++m_at;
            value.kind = Json::Kind::Object;
            if (Take('}'))
                return true;
            // The empty object is dealt with above, so a field must follow here and after every
            // comma. A trailing comma therefore fails.
            do {
                std::string name;
                Json field;
                if (!ReadString(name) || !Take(':') || !ReadValue(field, depth + 1))
                    return false;
                // When a name is repeated, the last value wins.
                value.fields[name] = std::move(field);
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            ++m_at;
            value.kind = Json::Kind::Array;
            if (Take(']'))
                return true;
            do {
                value.items.emplace_back();
                if (!ReadValue(value.items.back(), depth + 1))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (c >= '0' && c <= '9') {
            value.kind = Json::Kind::Number;
            // Reading stops at the first character that is not a digit. In "1.5" the point is left
            // over, and whoever reads on rejects it; a minus sign never gets here and fails as an
            // unknown word.
            for (; m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; ++m_at) {
                const std::uint64_t digit = static_cast<std::uint64_t>(m_text[m_at] - '0');
                // Tests before multiplying whether number * 10 + digit still fits. At
                // 1844674407370955161 a further 5 gives exactly UINT64_MAX and passes, while a 6
                // is refused.
                if (value.number > (UINT64_MAX - digit) / 10)
                    return false;
                value.number = value.number * 10 + digit;
            }
            return true;
        }
        if (TakeWord("true") || TakeWord("false")) {
            value.kind = Json::Kind::Bool;
            // The word has already been consumed, so its last two letters tell which it was: "ue"
            // for true, "se" for false.
            value.flag = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
            return true;
        }
        return TakeWord("null");
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

bool Text(const Json& object, const char* name, std::string& out)
{
    // `out` is changed only on success. Path and ReadLine build on this when they try one field
    // name and then another.
    const Json* field = object.Field(name);
    if (!field || field->kind != Json::Kind::String)
        return false;
    out = field->text;
    return true;
}

bool Number(const Json& object, const char* name, std::uint64_t& out)
{
    const Json* field = object.Field(name);
    if (!field || field->kind != Json::Kind::Number)
        return false;
    out = field->number;
    return true;
}

bool Texts(const Json& object, const char* name, std::vector<std::string>& out)
{
    const Json* field = object.Field(name);
    if (!field || field->kind != Json::Kind::Array)
        return false;
    // Items are appended as they are checked, so after a failure `out` may hold some of them.
    // ParseManifest drops the whole manifest in that case.
    for (const Json& item : field->items) {
        if (item.kind != Json::Kind::String)
            return false;
        out.push_back(item.text);
    }
    return true;
}

// A path written as "name", or as "name_hex" for bytes that are not UTF-8.
bool Path(const Json& object, const char* name, std::string& out)
{
    // The plain field wins if both are present; the hex form is looked at only when the plain one
    // is missing or no string.
    if (Text(object, name, out))
        return true;
    std::string hex;
    // Two digits make a byte, so an odd length cannot be a whole path. Checking it here also keeps
    // the access to `at + 1` below in range.
    if (!Text(object, (std::string(name) + "_hex").c_str(), hex) || hex.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = hex[at] >= 'a' ? hex[at] - 'a' + 10 : hex[at] - '0';
        const int low = hex[at + 1] >= 'a' ? hex[at + 1] - 'a' + 10 : hex[at + 1] - '0';
        if (high < 0 || high > 15 || low < 0 || low > 15)
            return false;
        out += static_cast<char>(high << 4 | low);
    }
    return true;
}

bool SourceIndex(const Json& object, std::uint32_t& source)
{
    // Read at full width and compared first, so that a number beyond 32 bits is refused rather
    // than narrowed to some other source.
    std::uint64_t number = 0;
    if (!Number(object, "source", number) || number > UINT32_MAX)
        return false;
    source = static_cast<std::uint32_t>(number);
    return true;
}

bool ReadHeader(const Json& line, ManifestHeader& header)
{
    std::string kind;
    std::uint64_t format = 0;
    // A different format number is refused outright, whereas ReadLine tolerates unknown kinds of
    // lines. A change that readers of format 1 would misunderstand therefore needs a new number.
    if (!Text(line, "manifest", kind) || kind != "vantrel" || !Number(line, "format", format) || format != 1)
        return false;
    header.format = static_cast<int>(format);
    return Text(line, "version", header.version) && Text(line, "time", header.time) &&
           Texts(line, "sources", header.sources) && Text(line, "destination", header.destination) &&
           Texts(line, "options", header.options) && Text(line, "naming", header.naming) &&
           Text(line, "action", header.action);
}

// Reads one line after the header into `manifest`; false when it is JSON of
// no kind a manifest holds, or of a known kind with its fields wrong.
bool ReadLine(const Json& line, Manifest& manifest)
{
    if (line.kind != Json::Kind::Object)
        return false;
    // The kind of a line is the name of its one outer field, and these are tried in turn. Entries
    // are added to the manifest only once all their fields have been read.
    if (const Json* image = line.Field("image")) {
        ManifestImage entry;
        std::string done;
        if (!SourceIndex(*image, entry.source) || !Path(*image, "from", entry.from) || !Path(*image, "to", entry.to) ||
            !Number(*image, "size", entry.size) || !Text(*image, "sha256", entry.sha256) ||
            !Text(*image, "uid", entry.uid) || !Text(*image, "done", done))
            return false;
        const std::optional<ManifestDone> how = ManifestDoneOf(done);
        // The index must point into the header's list: with two sources only 0 and 1 are accepted.
        // This works because ParseManifest reads the header before any other line.
        if (!how || entry.source >= manifest.header.sources.size())
            return false;
        entry.done = *how;
        manifest.images.push_back(std::move(entry));
        return true;
    }
    if (const Json* folder = line.Field("folder")) {
        ManifestFolder entry;
        // A folder that was made has no source, and one that was removed names the source it
        // belonged to. ManifestFolderLine writes the two forms by the same distinction.
        if (Path(*folder, "made", entry.path)) {
            manifest.folders.push_back(std::move(entry));
            return true;
        }
        std::uint32_t source = 0;
        if (!SourceIndex(*folder, source) || !Path(*folder, "removed", entry.path))
            return false;
        entry.source = source;
        manifest.folders.push_back(std::move(entry));
        return true;
    }
    if (const Json* dicomDir = line.Field("dicomdir")) {
        ManifestDicomDir entry;
        if (!SourceIndex(*dicomDir, entry.source) || !Path(*dicomDir, "removed", entry.removed) ||
            !Path(*dicomDir, "kept", entry.kept))
            return false;
        manifest.dicomDirs.push_back(std::move(entry));
        return true;
    }
    // Only the presence of the field counts; the text that ManifestEndLine puts there is not kept.
    // A manifest without this line still parses, with `ended` not set here.
    if (line.Field("end")) {
        manifest.ended = true;
        return true;
    }
    return true; // a kind a later version writes
}

} // namespace

// These words are stored in manifests and read back through ManifestDoneOf, so changing one makes
// existing manifests unreadable.
const char* ManifestDoneText(ManifestDone done)
{
    switch (done) {
    case ManifestDone::Copied: return "copied";
    case ManifestDone::Moved: return "moved";
    case ManifestDone::Renamed: return "renamed";
    case ManifestDone::Duplicate: return "duplicate";
    case ManifestDone::Earlier: return "earlier";
    }
    return "copied";
}

std::optional<ManifestDone> ManifestDoneOf(const std::string& text)
{
    // Compares with the very words that are written, so the two directions cannot drift apart. A
    // new value must also be added to this list, or its lines would be written and then refused on
    // reading.
    for (const ManifestDone done : {ManifestDone::Copied, ManifestDone::Moved, ManifestDone::Renamed,
                                    ManifestDone::Duplicate, ManifestDone::Earlier})
        if (text == ManifestDoneText(done))
            return done;
    return std::nullopt;
}

// The field names must match those in ReadHeader, which requires each of them; their order is
// free. Like the other line functions this adds no line end, and ParseManifest ignores a last line
// that lacks one.
std::string ManifestHeaderLine(const ManifestHeader& header)
{
    return "{\"manifest\":\"vantrel\",\"format\":" + std::to_string(header.format) +
           ",\"version\":" + Quoted(header.version) + ",\"time\":" + Quoted(header.time) +
           ",\"sources\":" + List(header.sources) + ",\"destination\":" + Quoted(header.destination) +
           ",\"options\":" + List(header.options) + ",\"naming\":" + Quoted(header.naming) +
           ",\"action\":" + Quoted(header.action) + '}';
}

std::string ManifestImageLine(const ManifestImage& image)
{
    return "{\"image\":{\"source\":" + std::to_string(image.source) + ',' + PathField("from", image.from) + ',' +
           PathField("to", image.to) + ",\"size\":" + std::to_string(image.size) +
           ",\"sha256\":" + Quoted(image.sha256) + ",\"uid\":" + Quoted(image.uid) +
           ",\"done\":" + Quoted(ManifestDoneText(image.done)) + "}}";
}

std::string ManifestFolderLine(const ManifestFolder& folder)
{
    // The reader recognises a folder that was made by the field "made", so no source is written
    // for it.
    if (!folder.source)
        return "{\"folder\":{" + PathField("made", folder.path) + "}}";
    return "{\"folder\":{\"source\":" + std::to_string(*folder.source) + ',' + PathField("removed", folder.path) + "}}";
}

std::string ManifestDicomDirLine(const ManifestDicomDir& dicomDir)
{
    return "{\"dicomdir\":{\"source\":" + std::to_string(dicomDir.source) + ',' +
           PathField("removed", dicomDir.removed) + ',' + PathField("kept", dicomDir.kept) + "}}";
}

std::string ManifestEndLine(const std::string& how)
{
    return "{\"end\":" + Quoted(how) + '}';
}

std::string Sha256SumLine(const std::string& sha256, const std::string& path)
{
    // sha256sum marks a name holding a backslash or a line end with a
    // leading backslash, and escapes them.
    if (path.find_first_of("\\\n\r") == std::string::npos)
        return sha256 + " *" + path;
    std::string escaped;
    for (const char c : path)
        escaped += c == '\\'   ? std::string("\\\\")
                   : c == '\n' ? std::string("\\n")
                   : c == '\r' ? "\\r"
                               : std::string(1, c);
    // The leading backslash tells sha256sum to undo the escapes: a name of 'a', a line feed and
    // 'b' is written as a\nb on a line that starts with a backslash.
    return '\\' + sha256 + " *" + escaped;
}

std::optional<Manifest> ParseManifest(const std::string& text, std::string& error)
{
    Manifest manifest;
    bool first = true;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // The last line without its line end was cut short: it never was.
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted too, so that the number in an error message is the line's place
        // in the file.
        ++number;
        if (line.empty() || line == "\r")
            continue;
        Json value;
        if (!JsonReader(line).ReadAll(value)) {
            error = "line " + std::to_string(number) + " is not JSON";
            return std::nullopt;
        }
        // The first line that is not blank must be the header, since the lines after it are
        // checked against its sources.
        if (first) {
            if (value.kind != Json::Kind::Object || !ReadHeader(value, manifest.header)) {
                error = "it is not a manifest of Vantrel's";
                return std::nullopt;
            }
            first = false;
            continue;
        }
        if (!ReadLine(value, manifest)) {
            error = "line " + std::to_string(number) + " is not a manifest's line";
            return std::nullopt;
        }
    }
    // Still set when the text is empty, blank, or holds nothing but a header cut short.
    if (first) {
        error = "it is not a manifest of Vantrel's";
        return std::nullopt;
    }
    return manifest;
}

std::optional<Manifest> ReadManifest(const std::string& path, std::string& error)
{
    std::string text;
    // Caps what is read into memory at 2 GiB.
    constexpr std::size_t kMaxManifestBytes = std::size_t(1) << 31;
    if (!platform::ReadWholeFile(path, kMaxManifestBytes, text)) {
        error = "it cannot be read: " + platform::LastErrorText();
        return std::nullopt;
    }
    return ParseManifest(text, error);
}

// Joins a path from a manifest to `folder` one part at a time, refusing whatever could name a
// place outside it. It works on the text alone and does not ask whether the file exists.
std::optional<std::string> ResolveManifestPath(const std::string& folder, const std::string& relative)
{
    // Rooted paths and drive letters such as "C:x" are refused on every platform, so a manifest
    // written elsewhere is judged alike here.
    if (relative.empty() || relative.front() == '/' || relative.front() == '\\' ||
        (relative.size() >= 2 && relative[1] == ':'))
        return std::nullopt;
    std::string path = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find('/', start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A part may not climb, stand for its folder, or hide a second path
        // (where a backslash separates, and a colon names a drive or a
        // stream, neither may stand in it).
        const bool windowsPaths = platform::kPathSeparator == '\\';
        // An empty part comes from "a//b" or from a slash at the end, so both are refused. A NUL
        // would end the path early for system calls that take C strings.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos ||
            part.find_first_of(platform::kPathSeparators) != std::string::npos ||
            (windowsPaths && part.find(':') != std::string::npos))
            return std::nullopt;
        path = platform::JoinPath(path, part);
        // No further slash means that the part just joined was the last. For "a/b" the loop runs
        // twice, joining "a" and then "b".
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

} // namespace engine

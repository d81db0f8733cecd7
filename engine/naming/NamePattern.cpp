// SPDX-License-Identifier: BSD-3-Clause
// Naming patterns: what --name-pattern accepts, and the names it gives.
#include "NamePattern.h"

#include "NameText.h"
#include "OutputNameForm.h"
#include "Utf8.h"
#include "header/ImageValues.h"

#include "platform/PathJoin.h"
#include "platform/FileNames.h"
#include "platform/WindowsNames.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcdicent.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// Turns the text of a naming pattern into a checked structure and uses that structure to name the
// images of a run. NamePattern::Parse hands the text to PatternReader, which splits it into path
// parts, literal texts and fields, looks attributes up in DCMTK's dictionary and gathers the tags
// whose values are needed. PatternNamingRule::Name then walks the parts for each image: FieldPiece
// gives each field's text, InsertSuffix adds a suffix to the last part, and FitEntry makes each
// entry valid and short enough. A field's valueIndex ties the two halves together, as the image's
// attribute values must stand in the order of the gathered tags.
constexpr char kPatientTokenKey[] = "PatientToken";
constexpr std::uint32_t kSeriesNumberTag = 0x00200011;
constexpr std::uint32_t kInstanceNumberTag = 0x00200013;
// No entry of a folder is longer, so a larger count only hides a typing error.
constexpr std::size_t kLargestCount = 255;

// On Windows both slashes end a part of the pattern. Elsewhere a backslash inside the pattern is
// ordinary text, though Read refuses one at the very start on every system.
bool IsSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Changes only A to Z, whatever the locale, and leaves the bytes of multi-byte characters alone.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Decides how a value is treated later: a number goes through NumberText and is never shortened,
// while other values are cleaned as text and may be cut. Decimal strings (DS) are not in the list,
// so they count as text.
bool IsNumberRepresentation(DcmEVR vr)
{
    switch (vr) {
    case EVR_IS:
    case EVR_US:
    case EVR_SS:
    case EVR_UL:
    case EVR_SL:
    case EVR_SV:
    case EVR_UV:
    case EVR_xs: // US or SS
        return true;
    default: return false;
    }
}

// The edit distance of two keywords, letter case aside.
std::size_t KeywordDistance(const std::string& a, const std::string& b)
{
    // One row of the edit distance table is enough: before round i it holds the distances from the
    // first i - 1 letters of `a` to every prefix of `b`. It starts with 0, 1, 2 and so on, the
    // cost of inserting each prefix into an empty text.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The cell up and to the left is overwritten before it is needed, so its old value is
        // carried along in `diagonal`.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replace = diagonal + (AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]) ? 0 : 1);
            // The cheapest of dropping a letter of `a`, inserting one of `b`, or replacing (free
            // when the letters match). "Modalty" against "Modality" ends at 1, for the one
            // inserted letter.
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The toolkit's dictionary, for as long as the object lives. Its iterators
// are only offered on the writable dictionary.
class LockedDictionary
{
public:
    // Takes the write lock, so no other LockedDictionary may be alive in the same thread, and a
    // `visit` callback must not lock the dictionary again.
    LockedDictionary() : m_dictionary(dcmDataDict.wrlock()) {}
    ~LockedDictionary() { dcmDataDict.wrunlock(); }
    // A copy would release the same lock a second time when it is destroyed.
    LockedDictionary(const LockedDictionary&) = delete;
    LockedDictionary& operator=(const LockedDictionary&) = delete;

    // Calls `visit` with each public entry that has a keyword; private
    // entries need their creator, which a pattern cannot name.
    template <typename Visit>
    void ForEachKeyword(Visit visit)
    {
        auto offer = [&](const DcmDictEntry* entry) {
            if (entry && !entry->getPrivateCreator() && entry->getTagName() && *entry->getTagName())
                visit(*entry);
        };
        // The dictionary keeps entries for single tags apart from those for repeating groups, so
        // both lists must be walked to see every keyword.
        for (auto it = m_dictionary.normalBegin(); it != m_dictionary.normalEnd(); ++it)
            offer(*it);
        for (auto it = m_dictionary.repeatingBegin(); it != m_dictionary.repeatingEnd(); ++it)
            offer(*it);
    }

    const DcmDictEntry* Find(std::uint32_t tag) const
    {
        // The upper 16 bits are the group and the lower 16 the element: 0x00200013 is looked up as
        // (0020,0013). The entry returned belongs to the dictionary and must be used while the
        // lock is held.
        return m_dictionary.findEntry(DcmTagKey(static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xffff)),
                                      nullptr);
    }

private:
    DcmDataDictionary& m_dictionary;
};

// What a pattern keeps of a dictionary entry, copied out so that it outlives the lock.
struct KeywordEntry
{
    std::uint32_t tag = 0;
    bool number = false;
};

// The match is exact, letter case included; a keyword in the wrong case fails here and is left to
// NearestKeyword. `found` is changed only when the result is true.
bool FindKeyword(const std::string& keyword, KeywordEntry& found)
{
    bool known = false;
    LockedDictionary dictionary;
    dictionary.ForEachKeyword([&](const DcmDictEntry& entry) {
        // ForEachKeyword cannot be stopped early, so `known` makes the first match stay and the
        // later entries pass unused.
        if (!known && keyword == entry.getTagName()) {
            known = true;
            found.tag = std::uint32_t(entry.getGroup()) << 16 | entry.getElement();
            found.number = IsNumberRepresentation(entry.getEVR());
        }
    });
    return known;
}

// The keyword nearest to `keyword`, or "" when none is near enough to be
// what was meant. Ties go to the first in alphabetical order, so that the
// same typing error always gets the same answer.
std::string NearestKeyword(const std::string& keyword)
{
    // Longer keywords may hold more errors: up to 8 letters allow a distance of 2, and 12 letters
    // allow 4.
    const std::size_t farthest = std::max<std::size_t>(2, keyword.size() / 3);
    std::string nearest;
    // Starting one past the farthest allowed distance shuts out anything farther. At exactly that
    // distance the tie rule cannot help either, because no name sorts before the empty `nearest`.
    std::size_t nearestDistance = farthest + 1;
    auto consider = [&](const std::string& name) {
        const std::size_t distance = KeywordDistance(keyword, name);
        if (distance < nearestDistance || (distance == nearestDistance && name < nearest)) {
            nearest = name;
            nearestDistance = distance;
        }
    };
    // The token key is not a dictionary keyword, so it is offered by hand; otherwise a misspelt
    // "PatientToken" could only be answered with an attribute.
    consider(kPatientTokenKey);
    LockedDictionary dictionary;
    dictionary.ForEachKeyword([&](const DcmDictEntry& entry) { consider(entry.getTagName()); });
    return nearest;
}

// "gggg,eeee" in hexadecimal digits.
bool ParseTag(const std::string& key, std::uint32_t& tag)
{
    // Four digits, a comma and four digits make exactly nine characters, which also keeps the
    // eight digits within 32 bits.
    if (key.size() != 9 || key[4] != ',')
        return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i == 4)
            continue;
        const char c = key[i];
        if (!IsHexDigit(c))
            return false;
        const char lower = AsciiLower(c);
        // Each digit shifts the value by four bits, so "0020,0013" becomes 0x00200013. The comma
        // at index 4 was skipped above.
        value = value << 4 | std::uint32_t(IsDigit(lower) ? lower - '0' : lower - 'a' + 10);
    }
    // Written only after every digit has passed, so a key that is no tag leaves the caller's value
    // untouched and can still be tried as a keyword.
    tag = value;
    return true;
}

// One alternative or modifier of a field, between "|" and ":".
struct FieldToken
{
    std::string text;
    bool quoted = false;
};

// Reads a whole pattern into its parts; the first fault found ends it.
class PatternReader
{
public:
    // Both strings are held by reference, so they must outlive the reader. Read moves its results
    // out, so a reader serves for one pattern.
    PatternReader(const std::string& text, std::string& error) : m_text(text), m_error(error) {}

    bool Read(std::vector<PatternPart>& parts, std::vector<std::uint32_t>& tags);

private:
    // Returns false so that a check can store its message and leave in one statement; each caller
    // passes the false on up to Parse.
    bool Fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }
    // The number of the character at byte `at`, counted from 1, as a message names it.
    std::string Position(std::size_t at) const
    {
        // UTF-8 continuation bytes have the form 10xxxxxx. They are subtracted from the byte
        // position, so a "{" after a two-byte letter, at byte index 2, is reported as character 2
        // and not 3.
        const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
        const auto bytes = m_text.begin() + std::ptrdiff_t(at);
        return std::to_string(at + 1 - std::size_t(std::count_if(m_text.begin(), bytes, continuation)));
    }
    bool ReadField(std::size_t open, std::size_t& next);
    bool SplitField(const std::string& body, const std::string& written, std::vector<FieldToken>& tokens,
                    std::vector<char>& separators);
    bool ReadSource(const FieldToken& token, const std::string& written, PatternSource& source);
    bool ReadModifier(const FieldToken& token, const std::string& written, PatternModifier& modifier);
    void EndLiteral();
    bool EndPart(std::size_t at);

    const std::string& m_text;
    std::string& m_error;
    std::vector<PatternPart> m_parts;
    // The part being built, up to the next separator. Literal text waits in m_literal and enters
    // it as one segment when a field or the part's end is reached.
    PatternPart m_part;
    std::string m_literal;
    // The distinct tags of the fields without :auto, in order of first use;
    // PatternSource::valueIndex is an index into this list.
    std::vector<std::uint32_t> m_tags;
};

bool PatternReader::Read(std::vector<PatternPart>& parts, std::vector<std::uint32_t>& tags)
{
    if (m_text.empty())
        return Fail("the naming pattern is empty: it gives no name");
    if (m_text[0] == '/' || m_text[0] == '\\')
        return Fail(std::string("the naming pattern starts with \"") + m_text[0] +
                    "\": names go inside the destination folder");
    // A drive prefix is refused on every system, so a pattern is accepted or refused alike
    // wherever it is written. The cost is that no name can start with one letter and a colon.
    if (m_text.size() >= 2 && m_text[1] == ':' && AsciiLower(m_text[0]) >= 'a' && AsciiLower(m_text[0]) <= 'z')
        return Fail("the naming pattern starts with the drive \"" + m_text.substr(0, 2) +
                    "\": names go inside the destination folder");

    for (std::size_t at = 0; at < m_text.size();) {
        const char c = m_text[at];
        // Doubled braces are tested before fields, reading left to right. "{{{Modality}}}" is
        // therefore a literal "{", the field and a literal "}".
        const bool doubled = at + 1 < m_text.size() && m_text[at + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            m_literal += c;
            at += 2;
        } else if (c == '{') {
            EndLiteral();
            // `at` serves as both arguments: ReadField takes the start by value and sets the
            // second, by reference, to the byte after the closing brace.
            if (!ReadField(at, at))
                return false;
        } else if (c == '}') {
            return Fail("\"}\" at character " + Position(at) + " closes no \"{\" (write \"}}\" for the character)");
        } else if (IsSeparator(c)) {
            if (!EndPart(at))
                return false;
            ++at;
        } else {
            m_literal += c;
            ++at;
        }
    }
    if (!EndPart(m_text.size()))
        return false;
    // The outputs are filled only here, so a pattern with a fault leaves them as they were.
    parts = std::move(m_parts);
    tags = std::move(m_tags);
    return true;
}

void PatternReader::EndLiteral()
{
    if (m_literal.empty())
        return;
    PatternSegment segment;
    segment.literal = std::move(m_literal);
    m_part.push_back(std::move(segment));
    // A moved-from string has no guaranteed content, so it is cleared before the next literal
    // gathers in it.
    m_literal.clear();
}

// Ends the part before the separator at `at` (or the pattern's end).
bool PatternReader::EndPart(std::size_t at)
{
    EndLiteral();
    // An empty part has two causes: the pattern ends with a separator, as in "a/", or two stand
    // together, as in "a//b". Read has refused an empty pattern and a leading separator, so `at`
    // is at least 1 here and the message can reach one byte back.
    const bool last = at == m_text.size();
    if (m_part.empty())
        return Fail(last ? "the naming pattern ends with \"" + m_text.substr(at - 1, 1) +
                               "\": the last part must name the file"
                         : "empty folder name in \"" + m_text.substr(at - 1, 2) + "\" at character " + Position(at) +
                               " of the naming pattern");
    // Only the pattern's own text is judged here; values that would make
    // such a part are made safe as each image is named.
    if (m_part.size() == 1 && m_part[0].field.sources.empty() &&
        (m_part[0].literal == "." || m_part[0].literal == ".."))
        return Fail("\"" + m_part[0].literal +
                    "\" cannot be a part of the naming pattern: names stay inside the destination folder");
    m_parts.push_back(std::move(m_part));
    m_part.clear();
    return true;
}

bool PatternReader::ReadField(std::size_t open, std::size_t& next)
{
    // The field's end first, so that every message can show the whole field.
    char quote = 0;
    // Braces inside quotes are plain text, so only an unquoted "}" closes the field. SplitField
    // must follow the same quote rules, or the two would disagree on where the field ends.
    std::size_t close = open + 1;
    for (; close < m_text.size(); ++close) {
        const char c = m_text[close];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '}') {
            break;
        } else if (c == '{') {
            return Fail("\"{\" at character " + Position(open) + " is not closed before the next \"{\" (in \"" +
                        m_text.substr(open, close - open + 1) + "\")");
        }
    }
    if (close >= m_text.size())
        return Fail(quote ? "a quoted text is not closed in \"" + m_text.substr(open) + "\""
                          : "\"{\" at character " + Position(open) + " is not closed (in \"" + m_text.substr(open) +
                                "\")");

    PatternSegment segment;
    PatternField& field = segment.field;
    field.written = m_text.substr(open, close - open + 1);
    std::vector<FieldToken> tokens;
    std::vector<char> separators; // separators[i] comes before tokens[i + 1]
    if (!SplitField(m_text.substr(open + 1, close - open - 1), field.written, tokens, separators))
        return false;

    std::size_t token = 0;
    // Reads alternatives until the first ":" or the last token. For {PatientID|"none":8} the
    // separators are "|" and ":", so tokens 0 and 1 become sources and the loop stops with `token`
    // at 1.
    for (;; ++token) {
        PatternSource source;
        if (!ReadSource(tokens[token], field.written, source))
            return false;
        field.sources.push_back(std::move(source));
        if (token == separators.size() || separators[token] == ':')
            break;
    }
    // From here on each token must follow a ":"; a "|" means that an alternative comes after a
    // modifier, as in {PatientID:8|"none"}.
    for (++token; token < tokens.size(); ++token) {
        if (separators[token - 1] == '|')
            return Fail("the alternatives come before the modifiers in " + field.written);
        PatternModifier modifier;
        if (!ReadModifier(tokens[token], field.written, modifier))
            return false;
        field.modifiers.push_back(modifier);
    }

    // :auto takes its width from the largest series or instance number of the run, and only those
    // two are surveyed. An alternative beside it would have no such reference.
    const bool automatic = std::any_of(field.modifiers.begin(), field.modifiers.end(),
                                       [](const PatternModifier& m) { return m.kind == PatternModifierKind::Auto; });
    if (automatic && (field.sources.size() != 1 || field.sources[0].kind != PatternSourceKind::Attribute ||
                      (field.sources[0].tag != kSeriesNumberTag && field.sources[0].tag != kInstanceNumberTag)))
        return Fail("\":auto\" fills SeriesNumber or InstanceNumber alone, not " + field.written);
    // The record holds the numbers that :auto fills; the header reader needs
    // to find only the others.
    if (!automatic) {
        for (PatternSource& source : field.sources) {
            if (source.kind != PatternSourceKind::Attribute)
                continue;
            // A tag used twice in a pattern gets one place in the list: two Modality fields share
            // an index, so the value is asked for only once. When the tag is new, `known` is the
            // end, which is the index that push_back then fills.
            const auto known = std::find(m_tags.begin(), m_tags.end(), source.tag);
            source.valueIndex = static_cast<std::size_t>(known - m_tags.begin());
            if (known == m_tags.end())
                m_tags.push_back(source.tag);
        }
    }
    m_part.push_back(std::move(segment));
    next = close + 1;
    return true;
}

bool PatternReader::SplitField(const std::string& body, const std::string& written, std::vector<FieldToken>& tokens,
                               std::vector<char>& separators)
{
    // One token exists from the start and each separator adds another, so there is always one
    // token more than separators. An empty body or a doubled separator gives an empty token, which
    // the readers of sources and modifiers report.
    tokens.emplace_back();
    for (std::size_t at = 0; at < body.size(); ++at) {
        const char c = body[at];
        if (c == '|' || c == ':') {
            separators.push_back(c);
            tokens.emplace_back();
        } else if (c == '"' || c == '\'') {
            // Quotes are read here as ReadField read them, so this one closes.
            const std::size_t end = body.find(c, at + 1);
            if (!tokens.back().text.empty() || tokens.back().quoted || end == std::string::npos)
                return Fail("a quoted text must stand alone between \"|\" and \":\" in " + written);
            tokens.back().text = body.substr(at + 1, end - at - 1);
            tokens.back().quoted = true;
            at = end;
            if (at + 1 < body.size() && body[at + 1] != '|' && body[at + 1] != ':')
                return Fail("text follows the closing quote in " + written + " (write it inside the quotes)");
        } else {
            tokens.back().text += c;
        }
    }
    return true;
}

bool PatternReader::ReadSource(const FieldToken& token, const std::string& written, PatternSource& source)
{
    // Quoted text is never looked up, so {"PatientToken"} gives that word and not the token. It
    // may also be empty, in which case it never supplies a value.
    if (token.quoted) {
        source.kind = PatternSourceKind::Text;
        source.text = token.text;
        return true;
    }
    const std::string& key = token.text;
    if (key.empty())
        return Fail("empty key in " + written);
    if (key == kPatientTokenKey) {
        source.kind = PatternSourceKind::PatientToken;
        return true;
    }
    source.kind = PatternSourceKind::Attribute;
    // The tag form is tried first; any key that is not exactly nine characters with a comma in the
    // middle falls through to the keywords.
    if (ParseTag(key, source.tag)) {
        LockedDictionary dictionary;
        const DcmDictEntry* entry = dictionary.Find(source.tag);
        // A tag that the dictionary does not know is still accepted, and its value is treated as
        // text.
        source.number = entry && IsNumberRepresentation(entry->getEVR());
        return true;
    }
    // FindKeyword releases the dictionary's lock before it returns, so NearestKeyword can take it
    // again further down.
    KeywordEntry entry;
    if (FindKeyword(key, entry)) {
        source.tag = entry.tag;
        source.number = entry.number;
        return true;
    }
    std::string message = "unknown attribute \"" + key + "\" in " + written;
    if (key.find(',') != std::string::npos)
        message += " (a tag is written gggg,eeee, in hexadecimal digits)";
    const std::string nearest = NearestKeyword(key);
    if (!nearest.empty())
        message += ": did you mean " + nearest + "?";
    return Fail(message);
}

bool PatternReader::ReadModifier(const FieldToken& token, const std::string& written, PatternModifier& modifier)
{
    const std::string& text = token.text;
    // Modifier words are matched exactly and without quotes: "Upper" or a quoted "upper" is
    // refused as unknown.
    if (!token.quoted && (text == "upper" || text == "date" || text == "auto")) {
        modifier.kind = text == "upper"  ? PatternModifierKind::Upper
                        : text == "date" ? PatternModifierKind::Date
                                         : PatternModifierKind::Auto;
        return true;
    }
    const bool keep = !text.empty() && text[0] == '.';
    if (!token.quoted && (keep || (!text.empty() && IsDigit(text[0])))) {
        const std::string digits = text.substr(keep ? 1 : 0);
        // At most three digits, checked beforehand, so std::stoul can neither throw nor overflow.
        // Leading zeros are decimal: "08" is 8, while "0", "256" and a lone "." are refused.
        const bool good = !digits.empty() && digits.size() <= 3 && std::all_of(digits.begin(), digits.end(), IsDigit);
        const std::size_t count = good ? std::stoul(digits) : 0;
        if (count == 0 || count > kLargestCount)
            return Fail("bad number \"" + text + "\" in " + written + ": write a count from 1 to " +
                        std::to_string(kLargestCount));
        modifier.kind = keep ? PatternModifierKind::Keep : PatternModifierKind::Fill;
        modifier.count = count;
        return true;
    }
    const std::string shown = token.quoted ? "\"" + token.text + "\"" : text;
    return Fail((shown.empty() ? std::string("missing modifier") : "unknown modifier \"" + shown + "\"") + " in " +
                written + ": use N, .N, upper, date or auto");
}

// The same structure, however the pattern writes it (quotes of either kind).
bool SameParts(const std::vector<PatternPart>& a, const std::vector<PatternPart>& b)
{
    const auto sameModifier = [](const PatternModifier& x, const PatternModifier& y) {
        return x.kind == y.kind && x.count == y.count;
    };
    // `number` and valueIndex are left out because they follow from the tags and their order;
    // `written` is left out because it differs with the kind of quotes.
    const auto sameSource = [](const PatternSource& x, const PatternSource& y) {
        return x.kind == y.kind && x.tag == y.tag && x.text == y.text;
    };
    const auto sameSegment = [&](const PatternSegment& x, const PatternSegment& y) {
        const PatternField& f = x.field;
        const PatternField& g = y.field;
        return x.literal == y.literal &&
               std::equal(f.sources.begin(), f.sources.end(), g.sources.begin(), g.sources.end(), sameSource) &&
               std::equal(f.modifiers.begin(), f.modifiers.end(), g.modifiers.begin(), g.modifiers.end(), sameModifier);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const PatternPart& x, const PatternPart& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameSegment);
    });
}

const std::optional<NamePattern>& DefaultPattern(bool withDate)
{
    // Each default is parsed once, on first use, and kept for the life of the program. The
    // optional stays empty if its text does not parse, which DefaultForm checks before comparing.
    static const std::optional<NamePattern> kPlain = [] {
        std::string error;
        return NamePattern::Parse(kDefaultNamePattern, error);
    }();
    static const std::optional<NamePattern> kDated = [] {
        std::string error;
        return NamePattern::Parse(kDefaultNamePatternWithDate, error);
    }();
    return withDate ? kDated : kPlain;
}

} // namespace

// On failure `error` holds the first fault found and no pattern is returned; on success any older
// message is cleared.
std::optional<NamePattern> NamePattern::Parse(const std::string& text, std::string& error)
{
    NamePattern pattern;
    if (!PatternReader(text, error).Read(pattern.m_parts, pattern.m_tags))
        return std::nullopt;
    error.clear();
    return pattern;
}

// Looks for tags of group 0010, whether written as a keyword or as gggg,eeee. Every alternative
// counts, even one that would seldom be reached.
bool NamePattern::NamesPatientAttribute() const
{
    for (const PatternPart& part : m_parts)
        for (const PatternSegment& segment : part)
            for (const PatternSource& source : segment.field.sources)
                if (source.kind == PatternSourceKind::Attribute && source.tag >> 16 == 0x0010)
                    return true;
    return false;
}

bool NamePattern::UsesPatientToken() const
{
    for (const PatternPart& part : m_parts)
        for (const PatternSegment& segment : part)
            for (const PatternSource& source : segment.field.sources)
                if (source.kind == PatternSourceKind::PatientToken)
                    return true;
    return false;
}

// Gives false when the pattern equals the plain default, true when it equals the one with the
// date, and nothing for any other pattern. Callers must therefore tell an empty result from false.
std::optional<bool> NamePattern::DefaultForm() const
{
    for (const bool withDate : {false, true}) {
        const std::optional<NamePattern>& pattern = DefaultPattern(withDate);
        if (pattern && SameParts(pattern->m_parts, m_parts))
            return withDate;
    }
    return std::nullopt;
}

namespace {

// The decimal text of the integer at the start of `text`, read as the
// toolkit reads an Integer String (white space before it and a sign allowed,
// anything after it ignored), within 64 bits; "" when there is none.
std::string NumberText(const std::string& text)
{
    std::size_t at = text.find_first_not_of(" \t\r\n\f\v");
    if (at == std::string::npos)
        return std::string();
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
        const auto digit = std::uint64_t(text[at] - '0');
        // Tests before multiplying whether magnitude * 10 + digit would pass the largest 64-bit
        // value, since unsigned arithmetic would wrap without notice.
        if (magnitude > (kLargest - digit) / 10)
            return std::string();
        magnitude = magnitude * 10 + digit;
    }
    // A negative number may reach 2^63, the size of the smallest signed 64-bit value, while a
    // positive one may use all 64 bits.
    if (digits == 0 || (negative && magnitude > std::uint64_t(1) << 63))
        return std::string();
    // Rebuilding the text from the value drops a plus sign, leading zeros and the sign of zero: "
    // +007" gives "7" and "-0" gives "0".
    return (negative && magnitude != 0 ? "-" : "") + std::to_string(magnitude);
}

// True for an optional sign followed by digits only; an empty text or a lone sign is no integer.
bool IsIntegerText(const std::string& text)
{
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.size() > start && std::all_of(text.begin() + std::ptrdiff_t(start), text.end(), IsDigit);
}

// The length in bytes of the character at `offset`; a byte that starts no
// valid character stands alone.
std::size_t CharacterBytes(const std::string& text, std::size_t offset)
{
    char32_t codePoint = 0;
    const std::size_t length = utf8::Decode(text, offset, codePoint);
    // Never 0, so the loops that step by this length always move on, even through bytes that are
    // not valid UTF-8.
    return length == 0 ? 1 : length;
}

// Counts whole characters, not bytes, so a multi-byte character is kept or dropped as one. A text
// shorter than `count` stays as it is.
void KeepCharacters(std::string& text, std::size_t count)
{
    std::size_t offset = 0;
    for (std::size_t kept = 0; kept < count && offset < text.size(); ++kept)
        offset += CharacterBytes(text, offset);
    text.resize(offset);
}

// Cuts whole characters off the end of `text` until at least `units` are
// gone, or nothing is left.
void CutFromEnd(std::string& text, std::size_t units, platform::NameUnit unit)
{
    // UTF-8 is decoded forwards, so the start of each character is noted first and the cut then
    // works back through the list.
    std::vector<std::size_t> starts;
    for (std::size_t offset = 0; offset < text.size(); offset += CharacterBytes(text, offset))
        starts.push_back(offset);
    for (std::size_t removed = 0; !starts.empty() && removed < units; starts.pop_back()) {
        // Measured in the limit's unit, so a wide character can take away more than was asked:
        // cutting 2 bytes from "añb" removes "b" and then the two bytes of "ñ", leaving "a".
        removed += OutputNameLength(text.substr(starts.back()), unit);
        text.resize(starts.back());
    }
}

// A piece of one entry of an image's path, as it goes to disk.
struct NamePiece
{
    std::string text;
    bool literal = false;  // the pattern's own text
    bool cuttable = false; // a text value, which may be shortened to fit
};

using PieceList = std::vector<NamePiece>;

std::string Join(const PieceList& pieces)
{
    std::string joined;
    for (const NamePiece& piece : pieces)
        joined += piece.text;
    return joined;
}

// `entry` as a plain entry of its folder on every system: the files may be
// carried to Windows, where a trailing dot or space is dropped and a device
// name opens the device, whatever the folder.
std::string FinishEntry(std::string entry)
{
    // A field without a value adds nothing, so a part made only of such fields ends up empty here.
    // The placeholder keeps it from vanishing from the path, and keeps "." and ".." from leading
    // elsewhere.
    if (entry.empty() || entry == "." || entry == "..")
        return "_";
    if (entry.find_first_not_of(". ") != std::string::npos && !platform::IsPlainWindowsName(entry)) {
        // The underscore goes to the end of the stem, before the first dot and the spaces in front
        // of it, so the extension stays: a refused "CON.dcm" becomes "CON_.dcm".
        std::size_t stemEnd = std::min(entry.find('.'), entry.size());
        while (stemEnd > 0 && entry[stemEnd - 1] == ' ')
            --stemEnd;
        entry.insert(stemEnd, 1, '_');
    }
    // Replaces the whole run of dots and spaces at the end, so "a. " becomes "a__" and the length
    // stays the same. An entry of dots alone turns into underscores.
    for (auto it = entry.rbegin(); it != entry.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    return platform::ShownFileName(entry);
}

// The entry of `pieces`, shortened to fit `limit` where it can be.
std::string FitEntry(PieceList pieces, const platform::NameLimit& limit)
{
    // The finished entry is measured, not the raw pieces, since finishing can add characters.
    std::string entry = FinishEntry(Join(pieces));
    if (OutputNameLength(entry, limit.unit) <= limit.maxLength)
        return entry;
    // When even without its text values the entry cannot fit, cutting them
    // would only lose what they say.
    PieceList bare = pieces;
    for (NamePiece& piece : bare)
        if (piece.cuttable)
            piece.text.clear();
    // The entry is returned whole and still too long; FitsLimit is the check that detects such a
    // name.
    if (OutputNameLength(FinishEntry(Join(bare)), limit.unit) > limit.maxLength)
        return entry;

    for (std::size_t length = OutputNameLength(entry, limit.unit); length > limit.maxLength;
         length = OutputNameLength(entry, limit.unit)) {
        // The longest value gives, down to the next longest; the later one of
        // two alike, as a later value tends to say less.
        NamePiece* longest = nullptr;
        std::size_t longestLength = 0;
        std::size_t nextLength = 0;
        for (NamePiece& piece : pieces) {
            if (!piece.cuttable || piece.text.empty())
                continue;
            const std::size_t pieceLength = OutputNameLength(piece.text, limit.unit);
            // With >= the later of two equal values is chosen, and the earlier one's length moves
            // to `nextLength`.
            if (pieceLength >= longestLength) {
                nextLength = longestLength;
                longestLength = pieceLength;
                longest = &piece;
            } else {
                nextLength = std::max(nextLength, pieceLength);
            }
        }
        if (!longest)
            break;
        const std::size_t excess = length - limit.maxLength;
        // With values of 50 and 40 and an excess of 20, the first pass takes 10 from the longer.
        // They then give one character in turn until both hold 35, if each character is one unit.
        // The minimum of 1 keeps the loop moving when two values are equally long.
        CutFromEnd(longest->text, std::max<std::size_t>(1, std::min(excess, longestLength - nextLength)), limit.unit);
        // Finished anew after every cut, as the cut may expose a trailing dot or space or leave a
        // device name.
        entry = FinishEntry(Join(pieces));
    }
    return entry;
}

// What an image's numbers are zero-filled to with :auto.
struct AutoWidths
{
    std::int32_t maxSeries = 0;
    // The largest instance number of each series, by series number, so each series has its own
    // width.
    std::unordered_map<std::int32_t, std::int32_t> maxInstance;
};

// The piece a field gives for `image`.
NamePiece FieldPiece(const PatternField& field, const CImageRecord& image, const AutoWidths& widths)
{
    const auto has = [&](PatternModifierKind kind) {
        return std::any_of(field.modifiers.begin(), field.modifiers.end(),
                           [kind](const PatternModifier& m) { return m.kind == kind; });
    };
    const bool automatic = has(PatternModifierKind::Auto);
    const bool date = has(PatternModifierKind::Date);

    NamePiece piece;
    const PatternSource* taken = nullptr;
    // The first alternative that gives a value wins. For a number the test comes after NumberText,
    // so an attribute holding no readable integer also passes on to the next alternative.
    for (const PatternSource& source : field.sources) {
        std::string value;
        if (source.kind == PatternSourceKind::Text) {
            value = source.text;
        } else if (source.kind == PatternSourceKind::PatientToken) {
            value = image.m_patientName;
        } else if (automatic) {
            value = std::to_string(source.tag == kSeriesNumberTag ? image.m_seriesNumber : image.m_instanceNumber);
        } else {
            // An image with fewer values than the pattern has tags counts as having none for the
            // rest, instead of reading past the end of its list.
            if (source.valueIndex < image.m_attributeValues.size())
                value = image.m_attributeValues[source.valueIndex];
            if (source.number)
                value = NumberText(value);
            else if (!date)
                CleanNameComponent(value);
        }
        if (!value.empty()) {
            piece.text = std::move(value);
            taken = &source;
            break;
        }
    }
    // No alternative had a value: the piece stays empty and the rest of the entry closes up around
    // it.
    if (!taken)
        return piece;

    const bool text = taken->kind == PatternSourceKind::Text;
    // Modifiers act in the order written. On "12345", {X:.2:4} keeps "12" and fills it to "0012",
    // while {X:4:.2} has nothing to fill and gives "12".
    for (const PatternModifier& modifier : field.modifiers) {
        switch (modifier.kind) {
        case PatternModifierKind::Fill:
            // A text attribute made only of digits is filled too, but quoted text never is. The
            // sign is not counted and the zeros go behind it: with a count of 4, "7" becomes
            // "0007" and "-7" becomes "-0007".
            if (!text && IsIntegerText(piece.text)) {
                const std::size_t sign = piece.text[0] == '-' || piece.text[0] == '+' ? 1 : 0;
                if (piece.text.size() - sign < modifier.count)
                    piece.text.insert(sign, modifier.count - (piece.text.size() - sign), '0');
            }
            break;
        case PatternModifierKind::Auto: {
            // As PadNumber fills: zeros in front while shorter than the reference.
            const std::int32_t reference =
                taken->tag == kSeriesNumberTag ? widths.maxSeries : widths.maxInstance.at(image.m_seriesNumber);
            // Only the length of the padded zero is used: with 120 as the largest number the width
            // is 3, and 7 becomes "007". The at() above throws for a series missing from the map,
            // so the widths must come from the same image list.
            const std::size_t width = PadNumber(0, reference).size();
            if (IsIntegerText(piece.text) && piece.text.size() < width)
                piece.text.insert(0, width - piece.text.size(), '0');
            break;
        }
        case PatternModifierKind::Keep: KeepCharacters(piece.text, modifier.count); break;
        case PatternModifierKind::Upper: piece.text = nametext::UpperCase(piece.text); break;
        case PatternModifierKind::Date:
            // As the default name's date: hyphens after the year and the month.
            if (!text && !piece.text.empty()) {
                // "20240131" becomes "2024-0131" and then "2024-01-31"; the second position, 7,
                // already counts the first hyphen. The minimum keeps a value shorter than a full
                // date from making insert throw.
                piece.text.insert(std::min<std::size_t>(4, piece.text.size()), 1, '-');
                piece.text.insert(std::min<std::size_t>(7, piece.text.size()), 1, '-');
            }
            break;
        }
    }
    // A value never makes a folder, nor cuts the path short.
    for (char& c : piece.text)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    // A shortened number or date would read as a different one, and a cut token could stop telling
    // patients apart, so only plain text attributes give way.
    piece.cuttable = taken->kind == PatternSourceKind::Attribute && !taken->number && !automatic && !date;
    return piece;
}

// Puts `suffix` before the extension of the last entry, the text from its
// last "." when the pattern itself writes that dot, or else at its end.
void InsertSuffix(PieceList& pieces, const std::string& suffix)
{
    NamePiece suffixPiece{suffix, false, false};
    // Searches from the end for the piece with the entry's last dot. If a value holds that dot the
    // search stops and the suffix goes at the very end, because a dot in a value, quoted text
    // included, marks no extension.
    for (std::size_t index = pieces.size(); index-- > 0;) {
        const std::size_t dot = pieces[index].text.rfind('.');
        if (dot == std::string::npos)
            continue;
        if (!pieces[index].literal)
            break;
        // The extension is copied out before the piece is cut at the dot, so a literal "_v1.dcm"
        // is split into "_v1" and ".dcm".
        NamePiece extension{pieces[index].text.substr(dot), true, false};
        pieces[index].text.resize(dot);
        const auto at = pieces.begin() + std::ptrdiff_t(index + 1);
        // The inner insert returns the place of the extension, and the outer one puts the suffix
        // in front of it. Neither piece can be cut, so FitEntry shortens other text and keeps the
        // suffix whole.
        pieces.insert(pieces.insert(at, std::move(extension)), std::move(suffixPiece));
        return;
    }
    pieces.push_back(std::move(suffixPiece));
}

} // namespace

// Gives one relative path per image, in the order of `images`; `suffixes` is keyed by the same
// index. The names are not compared with each other here, so two images may get the same one.
std::vector<std::string> PatternNamingRule::Name(const ImageList& images, const platform::NameLimit& limit,
                                                 const NameSuffixes& suffixes) const
{
    // The widths need the largest numbers of the whole list, so the survey runs before any name is
    // made. Naming only some of a run's images could give other widths.
    const SeriesSurvey survey = CollectSeriesMax(images);
    AutoWidths widths;
    widths.maxSeries = survey.maxSeries;
    for (const SeriesMax& entry : survey.seriesMax)
        widths.maxInstance.emplace(entry.seriesNumber, entry.maxInstance);

    const std::vector<PatternPart>& parts = m_pattern.Parts();
    std::vector<std::string> names;
    names.reserve(images.size());
    for (std::size_t index = 0; index < images.size(); ++index) {
        std::string name;
        for (std::size_t part = 0; part < parts.size(); ++part) {
            PieceList pieces;
            for (const PatternSegment& segment : parts[part]) {
                if (segment.field.sources.empty())
                    pieces.push_back(NamePiece{segment.literal, true, false});
                else
                    pieces.push_back(FieldPiece(segment.field, images[index], widths));
            }
            // Only the last part names the file, so a suffix never changes a folder.
            if (part + 1 == parts.size())
                if (const auto suffix = suffixes.find(index); suffix != suffixes.end())
                    InsertSuffix(pieces, suffix->second);
            if (part > 0)
                name += '/';
            // The limit applies to each folder and file name separately, not to the whole path.
            name += FitEntry(std::move(pieces), limit);
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Measures each entry between separators on its own and fails at the first that is too long: with
// a limit of 255, two entries of 200 fit although the path is longer.
bool PatternNamingRule::FitsLimit(const std::string& relativePath, const platform::NameLimit& limit)
{
    for (std::size_t start = 0;;) {
        // find_first_of gives npos when no separator is left; the minimum turns that into the end
        // of the path, so the last entry is measured before the loop returns.
        const std::size_t end =
            std::min(relativePath.find_first_of(platform::kPathSeparators, start), relativePath.size());
        if (OutputNameLength(relativePath.substr(start, end - start), limit.unit) > limit.maxLength)
            return false;
        if (end == relativePath.size())
            return true;
        start = end + 1;
    }
}

} // namespace engine

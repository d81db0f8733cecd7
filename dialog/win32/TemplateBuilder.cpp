// SPDX-License-Identifier: BSD-3-Clause
#include "TemplateBuilder.h"

#include "TextConvert.h"
#include "Win32.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Collects the template as 16-bit words, the unit its fields are made of. Finish moves them into
// 32-bit storage, which gives the start its four-byte alignment.
class TemplateWriter
{
public:
    void Word(std::uint16_t value) { m_words.push_back(value); }
    void Dword(std::uint32_t value)
    {
        // Low word first, as little-endian memory holds it: 0x00010002 is written as 0x0002,
        // 0x0001.
        Word(static_cast<std::uint16_t>(value & 0xFFFFu));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    // Negative coordinates keep their two's complement form: -1 becomes 0xFFFF.
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void Text(const std::string& text)
    {
        for (wchar_t c : ToWide(text))
            Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    void Ordinal(std::uint16_t value)
    {
        // 0xFFFF in place of a string's first character tells the reader that a number follows
        // instead of text.
        Word(0xFFFF);
        Word(value);
    }
    void AlignToDword()
    {
        // Two words make a DWORD, so an odd count means the next field would start off a four-byte
        // boundary.
        if (m_words.size() % 2)
            Word(0);
    }
    std::vector<std::uint32_t> Finish()
    {
        // Padding comes first: with an odd count the halved size would be one word short of what
        // memcpy copies.
        AlignToDword();
        std::vector<std::uint32_t> data(m_words.size() / 2);
        std::memcpy(data.data(), m_words.data(), m_words.size() * sizeof(std::uint16_t));
        return data;
    }

private:
    std::vector<std::uint16_t> m_words;
};

// "#128" names resource 128, as in a resource script.
bool ResourceOrdinal(const char* text, std::uint16_t& ordinal)
{
    if (!text || text[0] != '#' || text[1] == '\0')
        return false;
    char* end = nullptr;
    const long value = std::strtol(text + 1, &end, 10);
    // Text left after the digits, as in "#12a", and numbers outside 1 to 65535 are refused. The
    // caller then writes the text as an ordinary caption.
    if (*end != '\0' || value <= 0 || value > 0xFFFF)
        return false;
    ordinal = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

std::uint16_t ControlClassOrdinal(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox: return 0x0080; // Button
    case ControlKind::Edit: return 0x0081;     // Edit
    case ControlKind::Static: break;
    }
    return 0x0082; // Static
}

std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate& dialogTemplate)
{
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: extended template
    out.Dword(0);     // helpID
    out.Dword(dialogTemplate.exStyle);
    out.Dword(dialogTemplate.style);
    out.Word(static_cast<std::uint16_t>(dialogTemplate.controls.size()));
    out.Short(dialogTemplate.x);
    out.Short(dialogTemplate.y);
    out.Short(dialogTemplate.cx);
    out.Short(dialogTemplate.cy);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(dialogTemplate.caption ? dialogTemplate.caption : "");
    // When the style has DS_SETFONT the dialog manager reads these fields straight after the
    // caption; leaving them out would make it take control data for a font.
    if (dialogTemplate.style & (DS_SETFONT | DS_SHELLFONT)) {
        out.Word(static_cast<std::uint16_t>(dialogTemplate.fontPointSize));
        out.Word(FW_NORMAL);
        // Two byte fields share this word. DEFAULT_CHARSET is 1, so the word is 0x0100, stored as
        // the bytes 0 and 1.
        out.Word(DEFAULT_CHARSET << 8); // italic 0, then the character set
        out.Text(dialogTemplate.fontName ? dialogTemplate.fontName : "MS Shell Dlg");
    }

    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Every item must start on a DWORD boundary, and the strings before it can have any
        // length.
        out.AlignToDword();
        out.Dword(0); // helpID
        out.Dword(0); // extended style
        out.Dword(control.style | WS_CHILD);
        out.Short(control.x);
        out.Short(control.y);
        out.Short(control.cx);
        out.Short(control.cy);
        out.Dword(static_cast<std::uint32_t>(control.id));
        out.Ordinal(ControlClassOrdinal(control.kind));
        std::uint16_t icon = 0;
        // The static types are numbers within the mask, not separate flags, so the masked value is
        // compared whole; testing single bits would also match other types.
        const bool isIcon = control.kind == ControlKind::Static && (control.style & SS_TYPEMASK) == SS_ICON;
        if (isIcon && ResourceOrdinal(control.text, icon))
            out.Ordinal(icon);
        else
            out.Text(control.text ? control.text : "");
        out.Word(0); // no creation data
    }
    return out.Finish();
}

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Reading DICOM bytes in their plainest form, Explicit VR Little Endian,
// without the toolkit: for the few values a run needs from files whose
// parsing by the toolkit would cost far more than reading them. Every
// function refuses (returns false, 0 or kNoPosition) what it does not fully
// understand, so that the caller can leave such bytes to the toolkit.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

namespace explicitvr {

inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
inline constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;
inline constexpr std::uint16_t kItemGroup = 0xFFFE;
inline constexpr std::uint16_t kItem = 0xE000;
inline constexpr std::uint16_t kItemEnd = 0xE00D;
inline constexpr std::uint16_t kSequenceEnd = 0xE0DD;

// A tag as one number, group in the high half: ordered as tags are ordered.
constexpr std::uint32_t TagNumber(std::uint16_t group, std::uint16_t element)
{
    return (std::uint32_t(group) << 16) | element;
}

class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t Size() const { return m_bytes.size(); }
    std::size_t Left(std::size_t at) const { return at <= m_bytes.size() ? m_bytes.size() - at : 0; }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | (std::uint32_t(U16(at + 2)) << 16); }
    std::string_view Text(std::size_t at, std::size_t count) const { return m_bytes.substr(at, count); }

private:
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    std::string_view m_bytes;
};

// One data element's header.
struct Element
{
    std::uint32_t tag = 0;
    std::string_view vr;
    std::uint32_t length = 0;
    std::size_t headerSize = 0;
};

// Reads the element header at `at`: false for an item tag, a value
// representation not every toolkit version reads alike, or too few bytes.
bool ReadElement(const Reader& in, std::size_t at, Element& element);

// Where the data set starts, after a preamble, "DICM" and a file meta group
// with its group length and an explicit little-endian transfer syntax; 0 for
// any other start.
std::size_t DataSetStart(const Reader& in);

// From `at`, just after the header of a sequence of `length` bytes (or of
// undefined length), the position after the sequence, stepping over what it
// holds without recursion. Every length is checked, as the toolkit would
// read it: each item lies inside its sequence, the elements of an item add
// up to its length, every item and sequence of undefined length ends at its
// own delimiter within what holds it, and nothing but items stands in a
// sequence. kNoPosition when any of this fails, or the bytes end first.
std::size_t SkipSequence(const Reader& in, std::size_t at, std::uint32_t length);

// The position after the element whose header is at `at`: after its value,
// or after the whole of a sequence, checked as SkipSequence checks it.
// kNoPosition when the value does not fit in the bytes, has an odd length,
// or is of undefined length but not a sequence.
std::size_t SkipElement(const Reader& in, std::size_t at, const Element& element);

} // namespace explicitvr

} // namespace engine

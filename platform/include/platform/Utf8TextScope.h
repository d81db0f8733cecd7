// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace platform {

// While an object of this class lives, a library that converts text "to the
// current locale" gives UTF-8 on this thread, whatever locale the process
// has chosen (on POSIX, the thread takes a UTF-8 locale for character
// types). On Windows such libraries convert to UTF-16, which loses nothing:
// there nothing changes.
class Utf8TextScope
{
public:
    Utf8TextScope();
    ~Utf8TextScope();
    Utf8TextScope(const Utf8TextScope&) = delete;
    Utf8TextScope& operator=(const Utf8TextScope&) = delete;

private:
    void* m_previous = nullptr;
};

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Utf8TextScope.h"

#include <clocale>
#include <initializer_list>

#include <locale.h>

namespace platform {
namespace {

// Character types by UTF-8, everything else as in the C locale; made once
// and kept for the life of the process. glibc has C.UTF-8 built in; other
// systems may only know one of the other names.
locale_t Utf8Locale()
{
    static const locale_t kLocale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            const locale_t made = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (made != static_cast<locale_t>(nullptr))
                return made;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return kLocale;
}

} // namespace

Utf8TextScope::Utf8TextScope()
{
    const locale_t utf8 = Utf8Locale();
    if (utf8 != static_cast<locale_t>(nullptr))
        m_previous = ::uselocale(utf8);
}

Utf8TextScope::~Utf8TextScope()
{
    if (m_previous != nullptr)
        ::uselocale(static_cast<locale_t>(m_previous));
}

} // namespace platform

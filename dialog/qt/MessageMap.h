// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "WinTypes.h"

#include <QIcon>

class CDialog;

// One message as it travels to a handler, with room for a handler's result.
struct MessageArgs
{
    unsigned message = 0;
    unsigned wParam = 0; // WM_COMMAND: control id in the low 16 bits, notification in the high 16
    long lParam = 0;
    QIcon iconResult; // WM_QUERYDRAGICON
};

using MessageHandler = void (*)(CDialog& target, MessageArgs& args);

// A message map is a static table of entries, each binding a message (or,
// for WM_COMMAND, one notification of one control) to a member handler,
// chained to the base class's table.
struct MessageMapEntry
{
    unsigned message;
    unsigned code; // WM_COMMAND only: the notification
    int id;        // WM_COMMAND only: the control
    MessageHandler handler;
};

struct MessageMap
{
    const MessageMap* base;
    const MessageMapEntry* entries; // ends with an entry whose handler is null
};

inline constexpr unsigned MakeCommandParam(int id, unsigned code)
{
    return (static_cast<unsigned>(id) & 0xFFFFu) | (code << 16);
}

// Adapters from a table entry to a member handler of the right signature.
namespace message_thunks {

template <class T, void (T::*Handler)()>
void Plain(CDialog& target, MessageArgs&)
{
    (static_cast<T&>(target).*Handler)();
}

template <class T, void (T::*Handler)(unsigned, long)>
void SysCommand(CDialog& target, MessageArgs& args)
{
    (static_cast<T&>(target).*Handler)(args.wParam, args.lParam);
}

template <class T, QIcon (T::*Handler)()>
void QueryIcon(CDialog& target, MessageArgs& args)
{
    args.iconResult = (static_cast<T&>(target).*Handler)();
}

} // namespace message_thunks

#include "dialog/MessageMapMacros.h"

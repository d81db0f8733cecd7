// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"
#include "dialog/WinTypes.h"

class CDialog;

// One message as it travels to a handler, with room for a handler's result.
struct MessageArgs
{
    unsigned message = 0;
    MessageWParam wParam = 0; // WM_COMMAND: control id in the low 16 bits, notification in the high 16
    MessageLParam lParam = 0;
    MessageResult result = 0;
    HICON icon{};           // WM_QUERYDRAGICON: the handler's icon
    bool defaulted = false; // the handler has had the default handling done (Default)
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

inline constexpr MessageWParam MakeCommandParam(int id, unsigned code)
{
    return (static_cast<MessageWParam>(id) & 0xFFFFu) | (static_cast<MessageWParam>(code) << 16);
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
    (static_cast<T&>(target).*Handler)(static_cast<unsigned>(args.wParam), static_cast<long>(args.lParam));
}

template <class T, HICON (T::*Handler)()>
void QueryIcon(CDialog& target, MessageArgs& args)
{
    args.icon = (static_cast<T&>(target).*Handler)();
}

} // namespace message_thunks

#include "dialog/MessageMapMacros.h"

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

// In the class: DECLARE_MESSAGE_MAP(). In its source file:
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_BN_CLICKED(IDC_GO, &CMyDialog::OnGo)
//   END_MESSAGE_MAP()
#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    const MessageMap* GetMessageMap() const override;                                                                  \
    static const MessageMap* GetThisMessageMap();

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const MessageMap* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const MessageMap* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const MessageMap map = {TheBaseClass::GetThisMessageMap(), entries};                                        \
    return &map;                                                                                                       \
    }

#define ON_WM_SYSCOMMAND() {win::WM_SYSCOMMAND, 0, 0, &message_thunks::SysCommand<ThisClass, &ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {win::WM_PAINT, 0, 0, &message_thunks::Plain<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON()                                                                                          \
    {win::WM_QUERYDRAGICON, 0, 0, &message_thunks::QueryIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
#define ON_BN_CLICKED(id, handler) {win::WM_COMMAND, win::BN_CLICKED, id, &message_thunks::Plain<ThisClass, handler>},

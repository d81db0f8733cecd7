// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The message-map macros. Included at the end of MessageMap.h, after
// MessageMap, MessageMapEntry and the message_thunks they expand to.

// In the class: DECLARE_MESSAGE_MAP(). In its source file:
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_BN_CLICKED(IDC_GO, &CMyDialog::OnGo)
//   END_MESSAGE_MAP()
#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    const MessageMap* GetMessageMap() const override;                                                                  \
    static const MessageMap* GetThisMessageMap();

// Defines both map functions and leaves the entries array open, so the ON_ macros must follow
// directly and END_MESSAGE_MAP must close it. The virtual GetMessageMap finds the map of the
// object's real class; the static one lets a derived class name its base's map without an object.
// ThisClass is what the entry macros refer to, and a map without entries leaves it unused.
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
// Adds the null-handler row that stops the search, then links to the base class's map. The base
// therefore needs a GetThisMessageMap of its own or an inherited one. Both tables are static, so
// the returned pointer stays valid after the call.
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const MessageMap map = {TheBaseClass::GetThisMessageMap(), entries};                                        \
    return &map;                                                                                                       \
    }

// Carries its own trailing comma, as the other entry macros do, so entries are written one after
// another without separators. The class must have an OnSysCommand taking (unsigned, long).
#define ON_WM_SYSCOMMAND() {win::WM_SYSCOMMAND, 0, 0, &message_thunks::SysCommand<ThisClass, &ThisClass::OnSysCommand>},
// Plain passes no arguments on; OnPaint takes none and returns nothing.
#define ON_WM_PAINT() {win::WM_PAINT, 0, 0, &message_thunks::Plain<ThisClass, &ThisClass::OnPaint>},
// The icon OnQueryDragIcon returns goes into MessageArgs::icon, not into result.
#define ON_WM_QUERYDRAGICON()                                                                                          \
    {win::WM_QUERYDRAGICON, 0, 0, &message_thunks::QueryIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
// The handler is given as a full member pointer, such as &CMyDialog::OnGo, because it becomes a
// template argument. The entry matches the wParam that MakeCommandParam(id, win::BN_CLICKED)
// builds.
#define ON_BN_CLICKED(id, handler) {win::WM_COMMAND, win::BN_CLICKED, id, &message_thunks::Plain<ThisClass, handler>},

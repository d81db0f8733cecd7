// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/DiscardInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>

namespace {

bool IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close: // the window manager's close box
        return true;
    default: return false;
    }
}

// Sees every event of the application before its receiver does.
class InputFilter : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!IsUserInput(*event))
            return false;
        event->ignore(); // a close request is refused, not granted
        return true;
    }
};

} // namespace

void DiscardPendingInput()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    InputFilter filter;
    application->installEventFilter(&filter);
    // A round trip to the window system first, so that input it has queued
    // for the program but not yet sent is read and delivered now, to the
    // filter, rather than after it is gone.
    if (qobject_cast<QGuiApplication*>(application))
        QGuiApplication::sync();
    QCoreApplication::processEvents();
    application->removeEventFilter(&filter);
}

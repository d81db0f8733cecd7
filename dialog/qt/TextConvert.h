// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QString>

#include <string>

// Program texts and paths are UTF-8 whatever the locale (file names as the
// engine makes them, and as Qt 6 reads paths on Linux); Qt's texts are UTF-16.
inline QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}

#pragma once

#include <QString>

#include <string>

// Program texts are bytes in the locale's encoding; Qt's are UTF-16.
inline QString ToQString(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/qt/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    // The average width over the 52 letters, rounded, as the dialog manager
    // measures it; the height is the font's line height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits base;
    base.x = (letters / 26 + 1) / 2;
    base.y = metrics.height();
    return base;
}

int DialogUnitsToPixels(int units, int base, int divisor)
{
    // Rounds half away from zero, so negative positions mirror positive ones.
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

QRect MapDialogRect(const QRect& dialogUnits, const DialogBaseUnits& base)
{
    return QRect(DialogUnitsToPixels(dialogUnits.x(), base.x, 4), DialogUnitsToPixels(dialogUnits.y(), base.y, 8),
                 DialogUnitsToPixels(dialogUnits.width(), base.x, 4),
                 DialogUnitsToPixels(dialogUnits.height(), base.y, 8));
}

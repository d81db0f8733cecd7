// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QRect>

class QFont;

// Dialog base units of a font: its average character width and its height in
// pixels. One horizontal dialog unit is a quarter of the width, one vertical
// unit an eighth of the height, so a template keeps its proportions in any font.
struct DialogBaseUnits
{
    int x = 0;
    int y = 0;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// Pixels for `units` dialog units at `base` pixels per four (or eight) units,
// rounded to the nearest pixel.
int DialogUnitsToPixels(int units, int base, int divisor);

// A rectangle in dialog units as pixels: x*w/4, y*h/8.
QRect MapDialogRect(const QRect& dialogUnits, const DialogBaseUnits& base);

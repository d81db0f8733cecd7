// SPDX-License-Identifier: BSD-3-Clause
#include "res/StringTable.h"

#include "res/Resource.h"

// Finds a string's text in a fixed switch, one case per number.
std::string LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUT_MENU: return "&About Vantrel...";
    default: return std::string();
    }
}

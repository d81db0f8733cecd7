// SPDX-License-Identifier: BSD-3-Clause
#include "StringTable.h"

#include "Resource.h"

std::string LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUT_MENU: return "&About Vantrel...";
    default: return std::string();
    }
}

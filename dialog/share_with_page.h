#pragma once

// The share-with page's fixed controls and its edited copy of the record
// editor's selection, with the line map of each list.

#include "dialog/organizer_pages_logic.h"
#include "dialog/share_with.h"

namespace plat {
class TLabel;
class TListBox;
} // namespace plat

struct TNShareWithPage {
    plat::TLabel* label5Skupiny = nullptr;
    plat::TLabel* label5Kontakty = nullptr;
    plat::TListBox* list5Skupiny = nullptr;
    plat::TListBox* list5Kontakty = nullptr;
    // The edited copy, from Show to OK or Cancel.
    TNShareList groups;
    TNShareList contacts;
    TNShareLines groupLines;
    TNShareLines contactLines;
};

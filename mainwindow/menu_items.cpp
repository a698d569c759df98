/*
 * Builds named menu items under a parent menu, optionally wiring a click callback. It also tells
 * whether a control class name exactly matches one of a fixed set of edit classes.
 */
#include "mainwindow/menu_items.h"

#include <cstring>
#include <utility>

plat::TMenuItem* AddMenuItem(plat::TComponent* owner, plat::TMenuItem* parent, const char* name,
                             const std::string& caption, std::function<void()> click)
{
    auto* item = new plat::TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    // An empty function leaves OnClick unset, and the wrapper drops the sender argument.
    if (click)
        item->OnClick = [click = std::move(click)](plat::TComponent*) { click(); };
    parent->Add(item);
    return item;
}

bool IsTextMenuControl(const char* className)
{
    for (const char* name : {"TEdit", "TFlatEdit", "TFlatComboBox", "TFlatMemo", "TRichEdit", "TMemo",
                             "TFlatSpinEditInteger", "TDateTimePicker"}) {
        if (std::strcmp(name, className) == 0)
            return true;
    }
    return false;
}

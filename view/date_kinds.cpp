/*
 * Builds and updates two kinds of view item: a date and time setter, and an alert editor that sets
 * how long before a start to warn and how. CreateDate and CreateAlert only make the controls and
 * store them in the item's slots. UpdateDateTimeSetter and UpdateAlertEditor read the item's flags
 * and selections, then set captions, visibility and stored values. They then call ResizeDate or
 * ResizeAlert, which lay the shown controls out left to right after the caption. Each click,
 * picker or combo handler finds its item through GetComponentByHandle, changes the item's fields
 * and runs the matching update again.
 */
#include "foundation/guard.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/date_picker.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "view/field_parts.h"
#include "view/hooks.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>

using field_parts::Notify;

namespace {

// The date setter's buttons in the item's date-button slots.
enum DateButton { dbSet, dbAddTime, dbHour, dbMinute, dbDelete };

// A value nobody set: no timestamp, or still a new value's 1.1.1980.
bool DateNeverSet(const TNTime& time)
{
    // Checked field by field: a 1980-01-02 value with a positive timestamp counts as set, while
    // 1980-01-01 at any hour, any earlier year, or a timestamp of zero or below does not.
    return time.Timestamp <= 0 || time.Rok < 1980 || (time.Rok == 1980 && time.Mesic == 1 && time.Den == 1);
}
// Its labels: "Čas:" is label 5, ":" label 6.
constexpr int kTimeLabel = 5;
constexpr int kColonLabel = 6;
// The alert editor's labels: the leading one and "před začátkem".
constexpr int kLeadingLabel = 5;
// Shares the value 5 with kTimeLabel; the two numbers are used by different Create functions, each
// filling the label slots of the item it builds.
constexpr int kBeforeStartLabel = 9;
// The alert editor's delivery list is the second combo box.
constexpr int kDeliveryCombo = 1;

// The height of every button, picker and combo row, and the panel height that ResizeDate and
// ResizeAlert fall back to.
constexpr int kRowHeight = 25;
constexpr int kPickerWidth = 170;
constexpr int kAddTimeWidth = 70;
constexpr int kTimeButtonWidth = 28;
constexpr int kDeleteWidth = 26;
// Added to the selected entry's text width whenever UpdateAlertEditor sizes a combo, so a combo
// with no selection is still 25 pixels wide.
constexpr int kComboExtraWidth = 25;

// One combo's entries are the numbers 0 to Count - 1, each with the unit word AlertEntry picks.
// DropDownCount rows show when the list opens, and Selected is the index set at creation. Since
// entry n sits at index n, the index is also the count.
struct AlertUnits {
    int Count;
    const char* One;
    const char* TwoToFour;
    const char* Many;
    int DropDownCount;
    int Selected;
};
// Days, hours and minutes before the start.
constexpr AlertUnits kAlertUnits[3] = {
    {63, " den", " dny", " dní", 25, 0},
    {24, " hodinu", " hodiny", " hodin", 25, 0},
    {60, " minutu", " minuty", " minut", 35, 10},
};
// The delivery combo's entries in index order; UpdateAlertEditor treats index 0 as no alert and
// hides the unit combos for it.
constexpr const char* kDeliveries[] = {"Žádné upozornění", "Na obrazovku se zvukem", "E-mailem",
                                       "Na obrazovku + E-mail"};

// Zero-pads to at least two digits for the hour and minute captions: 7 gives "07" and 23 stays
// "23"; the 16-byte buffer fits any int.
std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string AlertEntry(const AlertUnits& units, int n)
{
    // Picks the unit word by count: 1 takes One, 2 to 4 take TwoToFour, and everything else, 0
    // included, takes Many; with the day units, 1, 3 and 0 give "1 den", "3 dny" and "0 dní".
    const char* unit = n == 1 ? units.One : (n >= 2 && n <= 4 ? units.TwoToFour : units.Many);
    return std::to_string(n) + unit;
}

// Skips empty slots, so the updates still run on items whose controls were never made.
void SetShown(plat::TControl* control, bool shown)
{
    if (control != nullptr)
        control->SetVisible(shown);
}

bool IsShownControl(const plat::TControl* control)
{
    return control != nullptr && control->Visible();
}

// Places a control at x and moves x past it and the gap.
void PlaceAt(plat::TControl* control, int32_t& x, int32_t top, int32_t width, int32_t gap)
{
    // x moves by the control's Width() read back after SetBounds, not by the width asked for.
    control->SetBounds(x, top, width, kRowHeight);
    x += control->Width() + gap;
}

// Every alert combo, the delivery one included, reports changes to AlertComboChange, so any
// selection reruns UpdateAlertEditor. The owner form's colour is copied only when the item has an
// owner form.
plat::TFlatComboBox* MakeAlertCombo(TNView& view, TNViewItem* item, plat::TWinControl* parent)
{
    plat::TFlatComboBox* combo = field_parts::MakeComboBox(item, parent);
    if (plat::TForm* owner = item->OwnerForm.Get()) {
        combo->SetColor(owner->Color());
        combo->SetColorFlat(owner->Color());
    }
    combo->Font().SetName(view.FontName);
    combo->Font().SetSize(8);
    combo->OnChange = Notify(view, &TNView::AlertComboChange);
    return combo;
}

int32_t SelectedTextWidth(const plat::TFlatComboBox* combo)
{
    // No selection (index -1) or an index past the list gives 0, which leaves the caller's width
    // at kComboExtraWidth.
    const int index = combo->ItemIndex();
    if (index < 0 || index >= static_cast<int>(combo->Items().size()))
        return 0;
    return field_parts::TextWidthIn(combo, combo->Items()[static_cast<size_t>(index)]);
}

// Vertically centred in the frame, as the alert editor's labels stand.
int32_t CentredTop(const plat::TControl* frame, const plat::TControl* label)
{
    // Uses integer halves: a 25-pixel frame and a 13-pixel label give 12 - 6 - 1 = 5.
    return frame->Height() / 2 - label->Height() / 2 - 1;
}

} // namespace

void TNView::CreateDate(TNView& view, TNViewItem* item)
{
    // Makes the controls only. Their visibility, captions and places come later from
    // UpdateDateTimeSetter and ResizeDate, so creation order does not decide where they stand.
    plat::TPanel* panel = field_parts::MakeFramePanel(view, item, 300, kRowHeight, false);
    field_parts::MakeCaptionLabel(view, item, false);
    // Each button goes into its DateButtons slot, which the update and resize code read back by
    // the same DateButton value.
    auto button = [&](DateButton slot, const char* caption, int size, void (TNView::*handler)(plat::TComponent*)) {
        plat::TFlatButton* made = field_parts::MakeFlatButton(view, item, panel, caption, size);
        made->OnClick = Notify(view, handler);
        item->DateButtons[slot] = made;
        return made;
    };
    button(dbSet, "Nastavit datum a čas", 8, &TNView::DateSetClick);
    auto* picker = new plat::TDateTimePicker(item->OwnerForm.Get());
    picker->OnChange = Notify(view, &TNView::DatePickerChange);
    picker->SetParent(panel);
    item->DatePicker = picker;
    button(dbAddTime, "Přidat čas", 8, &TNView::DateAddTimeClick);
    // Labels are written at the label number minus two and read back elsewhere through item->Label
    // with the label number itself.
    item->Labels[kTimeLabel - 2] = field_parts::MakeLabel(view, item, panel, "Čas:", view.FontSize);
    // The "24" here and the "00" below stand until UpdateDateTimeSetter writes the value's hour
    // and minute.
    plat::TFlatButton* hour = button(dbHour, "24", view.FontSize, &TNView::DateHourClick);
    hour->SetColor(plat::clWhite);
    hour->SetShowHint(true);
    hour->SetHint("Hodina");
    item->Labels[kColonLabel - 2] = field_parts::MakeLabel(view, item, panel, ":", view.FontSize);
    plat::TFlatButton* minute = button(dbMinute, "00", view.FontSize, &TNView::DateMinuteClick);
    minute->SetColor(plat::clWhite);
    minute->SetShowHint(true);
    minute->SetHint("Minuta");
    plat::TFlatButton* remove = button(dbDelete, "X", 8, &TNView::DateDeleteClick);
    remove->SetShowHint(true);
    remove->SetHint("Smazat");
}

void TNView::UpdateDateTimeSetter(TNView& view, TNViewItem* item)
{
    Guarded("[TNView::UpdateDateTimeSetter]", [&] {
        plat::TDateTimePicker* picker = item != nullptr ? item->DatePicker.Get() : nullptr;
        if (picker == nullptr)
            return;
        TNTime& time = item->DateValue;
        const bool dateOn = item->HasDate == 1;
        const bool timeOn = item->HasTime == 1;
        // A date switched on over a value never set is replaced by the current moment, hour and
        // minute included, so the picker never opens on 1980.
        if (dateOn && DateNeverSet(time))
            time.SetNow();
        // The picker only gets a date whose year, month and day are all positive.
        if (time.Rok > 0 && time.Mesic > 0 && time.Den > 0)
            picker->SetDate(time.Rok, time.Mesic, time.Den);
        if (plat::TFlatButton* hour = item->DateButtons[dbHour].Get())
            hour->SetCaption(TwoDigits(time.Hodina));
        if (plat::TFlatButton* minute = item->DateButtons[dbMinute].Get())
            minute->SetCaption(TwoDigits(time.Minuta));

        // With neither part on, only the Set button shows, and HasDate shows the picker. Add time
        // needs the date on, the time off, and both TimeMayBeAdded and TimeMayBeDeleted at 1.
        // HasTime shows the time label, hour, colon and minute. Delete shows when a part that is
        // on may be deleted. For HasDate 1, HasTime 0, DateMayBeDeleted 0 and TimeMayBeAdded 0,
        // only the picker remains.
        SetShown(item->DateButtons[dbSet].Get(), !dateOn && !timeOn);
        SetShown(picker, dateOn);
        SetShown(item->DateButtons[dbAddTime].Get(),
                 dateOn && !timeOn && item->TimeMayBeAdded == 1 && item->TimeMayBeDeleted == 1);
        for (plat::TControl* part : {static_cast<plat::TControl*>(item->Label(kTimeLabel)),
                                     static_cast<plat::TControl*>(item->DateButtons[dbHour].Get()),
                                     static_cast<plat::TControl*>(item->Label(kColonLabel)),
                                     static_cast<plat::TControl*>(item->DateButtons[dbMinute].Get())})
            SetShown(part, timeOn);
        SetShown(item->DateButtons[dbDelete].Get(),
                 (dateOn && item->DateMayBeDeleted == 1) || (timeOn && item->TimeMayBeDeleted == 1));

        // Left -1 keeps the panel's bounds and only lays the controls out again; the item's
        // OnChange then hears of every update, clicks included.
        ResizeDate(view, item, -1, 0, 0, 0);
        if (item->OnChange != nullptr)
            item->OnChange(item);
    });
}

void TNView::ResizeDate(TNView& view, TNViewItem* item, int32_t left, int32_t top, int32_t width, int32_t height)
{
    plat::TPanel* panel = item->Panel.Get();
    if (panel == nullptr)
        return;
    // dy is the top of the control row inside the panel; a given height of 0 or less becomes the
    // row height plus dy.
    const int32_t dy = ControlsTop(item);
    if (left != -1)
        panel->SetBounds(left, top, width, height > 0 ? height : kRowHeight + dy);
    // x starts where PlaceCaption leaves it, to the right of the caption.
    int32_t x = view.PlaceCaption(item);
    plat::TFlatButton* set = item->DateButtons[dbSet].Get();
    // The Set button shows only when nothing else does, so it is placed alone at the picker's
    // width.
    if (IsShownControl(set)) {
        set->SetBounds(x, dy, kPickerWidth, kRowHeight);
    } else {
        // The picker is placed by the HasDate flag, the other parts only when shown. Gaps are 4
        // pixels, except 2 around the colon, and the labels sit 4 pixels lower than the buttons.
        if (item->HasDate == 1 && item->DatePicker.Get() != nullptr) {
            PlaceAt(item->DatePicker.Get(), x, dy, kPickerWidth, 4);
            if (IsShownControl(item->DateButtons[dbAddTime].Get()))
                PlaceAt(item->DateButtons[dbAddTime].Get(), x, dy, kAddTimeWidth, 4);
        }
        if (item->HasTime == 1) {
            if (plat::TLabel* label = item->Label(kTimeLabel); IsShownControl(label))
                PlaceAt(label, x, dy + 4, label->Width(), 4);
            if (IsShownControl(item->DateButtons[dbHour].Get()))
                PlaceAt(item->DateButtons[dbHour].Get(), x, dy, kTimeButtonWidth, 2);
            if (plat::TLabel* label = item->Label(kColonLabel); IsShownControl(label))
                PlaceAt(label, x, dy + 4, label->Width(), 2);
            if (IsShownControl(item->DateButtons[dbMinute].Get()))
                PlaceAt(item->DateButtons[dbMinute].Get(), x, dy, kTimeButtonWidth, 4);
        }
        // Delete goes last, at whatever x the shown parts left.
        if (IsShownControl(item->DateButtons[dbDelete].Get()))
            item->DateButtons[dbDelete].Get()->SetBounds(x, dy, kDeleteWidth, kRowHeight);
    }
    // The panel's own visibility is reapplied from item->Shown on each layout.
    panel->SetVisible(item->Shown == 1);
}

void TNView::DateSetClick(plat::TComponent* sender)
{
    Guarded("[TNView::DateSetClick]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        if (item == nullptr)
            return;
        // SetsDate chooses which part the Set button switches on; the other part is left as it
        // was.
        if (item->SetsDate == 1)
            item->HasDate = 1;
        else
            item->HasTime = 1;
        UpdateDateTimeSetter(*this, item);
    });
}

void TNView::DateAddTimeClick(plat::TComponent* sender)
{
    Guarded("[TNView::DateAddTimeClick]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        if (item == nullptr)
            return;
        item->HasTime = 1;
        // A date kept without a time holds the no-time marker: the offered
        // time takes its place, never the marker shown as an hour.
        TNTime& time = item->DateValue;
        // A valid time is kept. A stored hour of 99 with OfferedHour 25 and OfferedMinute -5
        // becomes 23:00 after clamping.
        if (time.Hodina > 23 || time.Minuta > 59) {
            time.NastavCas(static_cast<uint16_t>(std::clamp(item->OfferedHour, 0, 23)),
                           static_cast<uint16_t>(std::clamp(item->OfferedMinute, 0, 59)));
            time.GetTimestamp();
        }
        UpdateDateTimeSetter(*this, item);
    });
}

void TNView::DateDeleteClick(plat::TComponent* sender)
{
    Guarded("[TNView::DateDeleteClick]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        if (item == nullptr)
            return;
        // Time goes before date, so an item with both needs two clicks to clear. With neither on,
        // the click changes nothing but still reruns the update.
        if (item->HasTime == 1)
            item->HasTime = 0;
        else if (item->HasDate == 1)
            item->HasDate = 0;
        UpdateDateTimeSetter(*this, item);
    });
}

// Hour and minute stay; the timestamp follows the new date.
void TNView::DatePickerChange(plat::TComponent* sender)
{
    Guarded("[TNView::DatePickerChange]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        plat::TDateTimePicker* picker = item != nullptr ? item->DatePicker.Get() : nullptr;
        if (picker == nullptr)
            return;
        int year = 0;
        int month = 0;
        int day = 0;
        // The picker hands back year, month, day, while SetDate takes day, month, year. No
        // UpdateDateTimeSetter follows; only OnChange is told.
        picker->Date(year, month, day);
        item->DateValue.SetDate(day, month, year);
        item->DateValue.GetTimestamp();
        if (item->OnChange != nullptr)
            item->OnChange(item);
    });
}

void TNView::DateHourClick(plat::TComponent* sender)
{
    Guarded("[TNView::DateHourClick]", [&] {
        // The hour and minute clicks differ only in the first argument, 1 or 2, and in the value
        // passed; both hand over the clicked button as sender.
        if (TNViewItem* item = GetComponentByHandle(sender))
            ViewDialog::ShowTimePicker(1, item->OwnerForm.Get(), item, item->ComponentId, sender,
                                       item->DateValue.Hodina);
    });
}

void TNView::DateMinuteClick(plat::TComponent* sender)
{
    Guarded("[TNView::DateMinuteClick]", [&] {
        if (TNViewItem* item = GetComponentByHandle(sender))
            ViewDialog::ShowTimePicker(2, item->OwnerForm.Get(), item, item->ComponentId, sender,
                                       item->DateValue.Minuta);
    });
}

void TNView::CreateAlert(TNView& view, TNViewItem* item)
{
    // The framed panel holds the caption and a grey frame. The leading label, the three unit
    // combos, the "před začátkem" label and the delivery combo all go into the frame's inner
    // panel.
    plat::TPanel* panel = field_parts::MakeFramePanel(view, item, 300, kRowHeight, true);
    field_parts::MakeCaptionLabel(view, item, false);
    plat::TJvPanel* inner = field_parts::MakeGreyFrame(item);
    item->Labels[kLeadingLabel - 2] = field_parts::MakeLabel(view, item, inner, "", 8);
    // Combo i takes the units of kAlertUnits[i]: slot 0 days, 1 hours, 2 minutes.
    // UpdateAlertEditor copies them to AlertDays, AlertHours and AlertMinutes in the same order.
    for (int i = 0; i < 3; ++i) {
        plat::TFlatComboBox* combo = MakeAlertCombo(view, item, inner);
        for (int n = 0; n < kAlertUnits[i].Count; ++n)
            combo->AddItem(AlertEntry(kAlertUnits[i], n));
        combo->SetDropDownCount(kAlertUnits[i].DropDownCount);
        combo->SetItemIndex(kAlertUnits[i].Selected);
        item->AlertCombos[i] = combo;
    }
    item->Labels[kBeforeStartLabel - 2] = field_parts::MakeLabel(view, item, inner, "před začátkem", 8);
    plat::TFlatComboBox* delivery = MakeAlertCombo(view, item, inner);
    for (const char* entry : kDeliveries)
        delivery->AddItem(entry);
    // Index 0 means no alert, so the update below hides the unit combos and their label until a
    // delivery is picked.
    delivery->SetItemIndex(0);
    // Only the delivery combo widens when it opens; its OnChange already comes from
    // MakeAlertCombo.
    delivery->OnDropDown = Notify(view, &TNView::AlertDeliveryDropDown);
    item->Combos[kDeliveryCombo] = delivery;
    UpdateAlertEditor(view, item);
    // The panel is made visible here without looking at item->Shown.
    panel->SetVisible(true);
}

void TNView::UpdateAlertEditor(TNView& view, TNViewItem* item)
{
    Guarded("[TNView::UpdateAlertEditor]", [&] {
        plat::TFlatComboBox* delivery = item != nullptr ? item->Combos[kDeliveryCombo].Get() : nullptr;
        if (delivery == nullptr)
            return;
        const int deliveryIndex = delivery->ItemIndex();
        // Any delivery other than index 0 counts as alerting.
        const bool alerting = deliveryIndex != 0;
        for (const auto& slot : item->AlertCombos) {
            if (plat::TFlatComboBox* combo = slot.Get()) {
                combo->SetEnabled(alerting);
                combo->SetVisible(alerting);
                if (alerting)
                    combo->SetWidth(SelectedTextWidth(combo) + kComboExtraWidth);
            }
        }
        if (plat::TLabel* beforeStart = item->Label(kBeforeStartLabel)) {
            beforeStart->SetEnabled(alerting);
            beforeStart->SetVisible(alerting);
        }
        if (alerting) {
            // Stores the delivery and the three unit indices, each index being the count of days,
            // hours or minutes. With no alert, only AlertDelivery drops to 0, and the unit fields
            // keep their last values.
            item->AlertDelivery = deliveryIndex;
            int32_t* values[3] = {&item->AlertDays, &item->AlertHours, &item->AlertMinutes};
            for (int i = 0; i < 3; ++i) {
                if (plat::TFlatComboBox* combo = item->AlertCombos[i].Get())
                    *values[i] = combo->ItemIndex();
            }
        } else {
            item->AlertDelivery = 0;
        }
        // Runs in both cases, which also narrows the delivery combo back after
        // AlertDeliveryDropDown widened it.
        delivery->SetWidth(SelectedTextWidth(delivery) + kComboExtraWidth);
        ResizeAlert(view, item, -1, 0, 0, 0);
    });
}

void TNView::ResizeAlert(TNView& view, TNViewItem* item, int32_t left, int32_t top, int32_t width, int32_t height)
{
    plat::TPanel* panel = item->Panel.Get();
    plat::TJvPanel* frame = item->FramePanel1.Get();
    plat::TJvPanel* inner = item->FramePanel2.Get();
    plat::TLabel* leading = item->Label(kLeadingLabel);
    plat::TFlatComboBox* delivery = item->Combos[kDeliveryCombo].Get();
    // Needs all five parts; if any is missing, nothing moves.
    if (panel == nullptr || frame == nullptr || inner == nullptr || leading == nullptr || delivery == nullptr)
        return;
    // Unlike ResizeDate, only a height of exactly 0 falls back to the row height here, and no
    // control offset is added.
    if (left != -1)
        panel->SetBounds(left, top, width, height != 0 ? height : kRowHeight);
    const int32_t x0 = view.PlaceCaption(item);
    // The frame fills the panel from the caption's end to the right edge, and the inner panel sits
    // 1 pixel inside it on each side.
    frame->SetBounds(x0, 0, panel->Width() - x0, panel->Height());
    inner->SetBounds(1, 1, frame->Width() - 2, frame->Height() - 2);
    leading->SetLeft(5);
    leading->SetTop(CentredTop(frame, leading));
    // x starts at the leading label's width alone, so the first combo begins that many pixels from
    // the inner panel's left.
    int32_t x = leading->Width();
    plat::TFlatComboBox* days = item->AlertCombos[0].Get();
    // The unit combos are placed only while the days combo shows, which UpdateAlertEditor ties to
    // alerting. Otherwise the delivery combo follows the leading label's width directly.
    if (IsShownControl(days)) {
        for (const auto& slot : item->AlertCombos) {
            if (plat::TFlatComboBox* combo = slot.Get()) {
                combo->SetLeft(x);
                combo->SetTop(0);
                x += combo->Width();
            }
        }
        x += 4;
        if (plat::TLabel* beforeStart = item->Label(kBeforeStartLabel)) {
            beforeStart->SetLeft(x);
            beforeStart->SetTop(CentredTop(frame, beforeStart));
            x += beforeStart->Width();
        }
    }
    delivery->SetLeft(x);
    delivery->SetTop(0);
}

void TNView::AlertComboChange(plat::TComponent* sender)
{
    Guarded("[TNView::AlertComboChange]", [&] {
        if (TNViewItem* item = GetComponentByHandle(sender))
            UpdateAlertEditor(*this, item);
    });
}

// Wide enough to read the long entries while the list is open; the next
// update narrows it again.
void TNView::AlertDeliveryDropDown(plat::TComponent* sender)
{
    Guarded("[TNView::AlertDeliveryDropDown]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        plat::TFlatComboBox* delivery = item != nullptr ? item->Combos[kDeliveryCombo].Get() : nullptr;
        plat::TJvPanel* inner = item != nullptr ? item->FramePanel2.Get() : nullptr;
        // Stretches from the combo's current left to the inner panel's right edge.
        if (delivery != nullptr && inner != nullptr)
            delivery->SetWidth(inner->Width() - delivery->Left());
    });
}

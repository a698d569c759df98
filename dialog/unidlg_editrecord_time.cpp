// The record editor's coupling of begin, end, length and task box, and the
// heading that names what the record is becoming.

#include "dialog/unidlg.h"

#include "dialog/record_editor_logic.h"
#include "foundation/log.h"
#include "model/record.h"
#include "platform/gui/edit.h"
#include "view/view.h"

namespace {

constexpr plat::TColor kAlertRed = 0x0000FF;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr int32_t kProgramValueTag = 99;

// Values the handlers write fire the fields' change events again.
class TimeLogicGuard {
public:
    // Only the outermost guard on a flag owns it. entered_ is true only when the flag was clear on
    // entry. The flag is set either way, and the destructor clears it only when this guard set it.
    // So a handler fired by a nested write sees Entered() false and can leave at once.
    explicit TimeLogicGuard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
    ~TimeLogicGuard()
    {
        if (entered_)
            flag_ = false;
    }
    bool Entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

// The length field's edits carry tag 99 while the program writes them.
bool ProgramValue(TNViewItem* item)
{
    // True as soon as any non-null edit carries the program tag. An item with no edits, or only
    // null ones, gives false.
    for (auto& edit : item->Edits) {
        if (edit.Get() != nullptr && edit->Tag() == kProgramValueTag)
            return true;
    }
    return false;
}

void MarkProgramValue(TNViewItem* item, bool marked)
{
    // Every non-null edit gets the tag 99 or 0, so any other tag an edit held is overwritten.
    for (auto& edit : item->Edits) {
        if (edit.Get() != nullptr)
            edit->SetTag(marked ? kProgramValueTag : 0);
    }
}

void SetLengthEnabled(TNViewItem* item, bool enabled)
{
    // The item's own Enabled is stored as 1 or 0 and kept in step with each edit's enabled state.
    item->Enabled = enabled ? 1 : 0;
    for (auto& edit : item->Edits) {
        if (edit.Get() != nullptr)
            edit->SetEnabled(enabled);
    }
}

void SetLengthColor(TNViewItem* item, plat::TColor color)
{
    for (auto& edit : item->Edits) {
        if (edit.Get() != nullptr)
            edit->SetColor(color);
    }
}

} // namespace

void TfrmUnidlgDLMR1::ApplyLengthField(const TNTimeLogicResult& result)
{
    // Returns without touching anything when the component is missing or the result did not ask
    // for a length refresh.
    TNViewItem* length = View.GetComponent("edit3EventLength");
    if (length == nullptr || !result.LengthRefreshed)
        return;
    // The tag is set before SetText, so the length field's change event that the write fires finds
    // ProgramValue true and returns. The tag is cleared again right after the write.
    MarkProgramValue(length, true);
    // Straight into the edit: the view's number setter writes "0" for "".
    if (plat::TFlatEdit* edit = length->Edits[1].Get())
        edit->SetText(result.LengthText);
    MarkProgramValue(length, false);
    SetLengthEnabled(length, result.LengthField.Enabled);
    // A disabled field takes the dialog colour. An enabled one is red when the logic flags an
    // alert, white otherwise.
    SetLengthColor(length, !result.LengthField.Enabled ? View.DialogColor
                           : result.LengthField.Alert  ? kAlertRed
                                                       : kWhite);
}

void TfrmUnidlgDLMR1::ApplyEnd(const TNTimeLogicResult& result)
{
    // Only a changed end is written. endHasValue and endHasTime follow the new value so the next
    // time change compares against what is shown.
    if (!result.EndChanged)
        return;
    SetDateItemValue("date3End", result.End);
    endHasValue = result.End.HasDate;
    endHasTime = result.End.HasTime;
}

TNTimeLogicState TfrmUnidlgDLMR1::TimeLogicState() const
{
    // A snapshot of the fields plus the remembered begin and length. Members not set here keep
    // their defaults.
    TNTimeLogicState state;
    state.Begin = DateItemValue("date3Begin");
    state.End = DateItemValue("date3End");
    state.OldBegin = shownBegin;
    state.LengthText = View.GetText("edit3EventLength");
    state.LastLength = lastEventLengthInMinutes;
    return state;
}

void TfrmUnidlgDLMR1::RefreshLengthField()
{
    // The guard is taken without checking Entered(), so this refresh runs even from inside another
    // handler. Only the handlers fired by its own write are held off.
    TimeLogicGuard guard(inTimeLogic);
    const TNTimeLogicState state = TimeLogicState();
    TNTimeLogicResult shown;
    const int32_t length = EditorEventLength(state.Begin, state.End);
    shown.LengthRefreshed = true;
    shown.LengthField = EditorLengthFieldState(state.End, length);
    // A disabled field shows empty text. An enabled field with a length of 90 shows "90".
    shown.LengthText = shown.LengthField.Enabled ? std::to_string(length) : "";
    ApplyLengthField(shown);
    // -1 means no length has been remembered yet, so the first refresh seeds it with the computed
    // value.
    if (lastEventLengthInMinutes == -1)
        lastEventLengthInMinutes = length;
}

void TfrmUnidlgDLMR1::RecordLengthChange(TNViewItem* item)
{
    // The program filling the page fires the fields' events: nothing to couple.
    if (fillingPage)
        return;
    TimeLogicGuard guard(inTimeLogic);
    // Leaves on a nested call, a null item, or a value the program itself is writing.
    if (!guard.Entered() || item == nullptr || ProgramValue(item))
        return;
    TNTimeLogicResult result = EditorLengthTyped(TimeLogicState());
    // Rewriting an unchanged text would move the caret while the user types.
    if (result.LengthText == View.GetText("edit3EventLength") && result.LengthField.Enabled) {
        // With the text unchanged, only the colour is updated. Clearing LengthRefreshed then makes
        // ApplyLengthField leave the text and the enabled state alone.
        SetLengthColor(item, result.LengthField.Alert ? kAlertRed : kWhite);
        result.LengthRefreshed = false;
    }
    // Order of application: the length field, then the end, then the remembered length taken from
    // the logic's result.
    ApplyLengthField(result);
    ApplyEnd(result);
    lastEventLengthInMinutes = result.LastLength;
}

void TfrmUnidlgDLMR1::RecordTypeOrTimeChange(TNViewItem* item)
{
    if (fillingPage)
        return;
    TimeLogicGuard guard(inTimeLogic);
    if (!guard.Entered() || item == nullptr)
        return;
    LogText("[RecordTypeOrTimeChange][BEGIN]");
    // Any item that is not a number edit, a checkbox or the item named date3Begin is treated as
    // the end field.
    TNTimeChange change = TNTimeChange::End;
    if (item->Type == cmpNumberEdit) {
        if (ProgramValue(item))
            return;
        change = TNTimeChange::Length;
    } else if (item->Type == cmpCheckbox) {
        // The task flag is read before the heading is built, so the heading already reflects the
        // box.
        taskFlag = View.GetCheckboxValue("check3Task");
        change = TNTimeChange::Task;
    } else if (std::string_view(item->Name.Text != nullptr ? item->Name.Text : "") == "date3Begin") {
        change = TNTimeChange::Begin;
    }
    const TNTimeLogicState state = TimeLogicState();
    // An end that shows a time now, but had none according to the cached endHasTime, becomes
    // EndTimeAdded. The caches are refreshed right below, so this happens once per addition.
    if (change == TNTimeChange::End && state.End.HasTime && !endHasTime)
        change = TNTimeChange::EndTimeAdded;
    endHasValue = state.End.HasDate;
    endHasTime = state.End.HasTime;
    // The heading is built from the fields as they are before the logic's own end change is
    // applied.
    UpdateEditRecordHeading(state.Begin, state.End);
    const TNTimeLogicResult result = EditorTimeChange(change, state);
    ApplyEnd(result);
    ApplyLengthField(result);
    lastEventLengthInMinutes = result.LastLength;
    // The begin seen in this pass becomes OldBegin for the next one.
    shownBegin = state.Begin;
    LogText("[RecordTypeOrTimeChange][END]");
}

void TfrmUnidlgDLMR1::UpdateEditRecordHeading(const TNEditorDate& begin, const TNEditorDate& end)
{
    TNHeadingInput input;
    // IsNew is set when i1() returns zero. IsSubRecord is set when i3() is non-zero. A missing
    // workingRecord gives type 0.
    input.IsNew = i1() == 0;
    input.IsSubRecord = i3() != 0;
    input.Task = taskFlag;
    input.Type = workingRecord != nullptr ? workingRecord->Type : 0;
    input.Begin = begin;
    input.End = end;
    const std::string heading = EditorHeading(input);
    NastavNadpis(heading, "", true);
    // The caption is set only when it differs from the heading.
    if (Caption() != heading)
        SetCaption(heading);
}

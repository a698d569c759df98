/*
 * Checks how mouse input is dispatched to controls on a form under the offscreen harness.
 * MouseDispatch fills a 300x200 form with a panel and lays 50x20 labels over each other in pairs,
 * where the lower label of each pair is covered by one that is hidden, disabled or transparent.
 * Every handler call is recorded as "<name>.<event> ..." in events, and Buttons drops the hover
 * and move entries from that record. Tests send synthetic presses, releases, moves and wheel
 * turns, then compare the recorded order and the client coordinates each control received. They
 * also probe colours for stacking order and cover a control or a whole subtree freed from inside
 * its own event.
 */
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/gui/mouse.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {
namespace {

using testing::MouseClick;
using testing::MouseDoubleClick;
using testing::MouseMove;
using testing::MousePress;
using testing::MouseRelease;

// Gives the one letter used in event lines; any button other than left or right is written as M.
const char* ButtonName(TMouseButton button)
{
    return button == TMouseButton::mbLeft ? "L" : button == TMouseButton::mbRight ? "R" : "M";
}

// A form with one panel and overlapping labels; every event is recorded as
// "<name>.<event>".
class MouseDispatch : public testing::OffscreenGuiTest {
protected:
    void SetUp() override
    {
        OffscreenGuiTest::SetUp();
        form.reset(new TForm);
        form->SetBounds(0, 0, 300, 200);
        panel = new TPanel(form.get());
        // With no bevel, the panel's client point 150,150 is the point a click at 150,150 reports.
        panel->SetBevelOuter(TBevelCut::bvNone);
        panel->SetBounds(0, 0, 300, 200);
        panel->SetParent(form.get());
        Record(panel, "P");
        // A spans x 10..60 and B spans 30..80, so they overlap in 30..60, where the later-added B
        // lies on top. D lies under a hidden C, F under a disabled E and G under a transparent T,
        // each pair sharing the same bounds.
        a = AddLabel("A", 10, 10, clRed);
        b = AddLabel("B", 30, 10, clBlue);
        d = AddLabel("D", 100, 10, clLime);
        AddLabel("C", 100, 10, clBlue)->Hide();
        f = AddLabel("F", 160, 10, clLime);
        AddLabel("E", 160, 10, clBlue)->SetEnabled(false);
        AddLabel("G", 220, 10, clLime);
        TLabel* overlay = AddLabel("T", 220, 10, clBlue);
        overlay->SetTransparent(true);
        form->Show();
        // Showing the form can record enter and move events; clearing after the flush gives each
        // test an empty record.
        testing::Flush();
        events.clear();
    }

    // Frees the form, with the controls whose handlers capture this fixture, before the base
    // teardown runs.
    void TearDown() override
    {
        form.reset();
        OffscreenGuiTest::TearDown();
    }

    TLabel* AddLabel(const std::string& name, int left, int top, TColor color)
    {
        auto* label = new TLabel(form.get());
        // AutoSize off keeps the 50x20 bounds whatever the caption. The colour lets Probe tell
        // which label is drawn at a point.
        label->SetAutoSize(false);
        label->SetBounds(left, top, 50, 20);
        label->SetColor(color);
        label->SetParent(panel);
        Record(label, name);
        return label;
    }

    // Installs all seven handlers with the name captured by value. A down line adds " double "
    // when ssDouble is in the shift state, for example "A.down L double 5,6".
    void Record(TControl* control, const std::string& name)
    {
        control->OnMouseDown = [this, name](TComponent*, TMouseButton button, TShiftState shift, int x, int y) {
            events.push_back(name + ".down " + ButtonName(button) + (shift & ssDouble ? " double " : " ") +
                             std::to_string(x) + "," + std::to_string(y));
        };
        control->OnMouseUp = [this, name](TComponent*, TMouseButton button, TShiftState, int x, int y) {
            events.push_back(name + ".up " + ButtonName(button) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        control->OnMouseMove = [this, name](TComponent*, TShiftState, int x, int y) {
            events.push_back(name + ".move " + std::to_string(x) + "," + std::to_string(y));
        };
        control->OnClick = [this, name](TComponent*) { events.push_back(name + ".click"); };
        control->OnDblClick = [this, name](TComponent*) { events.push_back(name + ".dblclick"); };
        control->OnMouseEnter = [this, name](TComponent*) { events.push_back(name + ".enter"); };
        control->OnMouseLeave = [this, name](TComponent*) { events.push_back(name + ".leave"); };
    }

    // The recorded events without hover and moves.
    std::vector<std::string> Buttons() const
    {
        std::vector<std::string> result;
        for (const std::string& event : events)
            if (event.find(".move") == std::string::npos && event.find(".enter") == std::string::npos &&
                event.find(".leave") == std::string::npos)
                result.push_back(event);
        return result;
    }

    // Labels the tests reach directly; C, E, G and T are reached only through clicks and the
    // events they record.
    TOwned<TForm> form;
    TPanel* panel = nullptr;
    TLabel* a = nullptr;
    TLabel* b = nullptr;
    TLabel* d = nullptr;
    TLabel* f = nullptr;
    std::vector<std::string> events;
};

TEST_F(MouseDispatch, ButtonsGiveTheirEventOrderAndClientCoordinates)
{
    struct Case {
        const char* name;
        std::function<void(TPanel&)> act;
        std::vector<std::string> expected;
    };
    // Coordinates are the receiving label's client coordinates: panel point 15,15 lands in A at
    // 10,10, so A sees 5,5. A right click gets no click event. In a double click, click comes
    // before up, dblclick follows the first release, and the second press carries ssDouble.
    const Case cases[] = {
        {"click", [](TPanel& p) { MouseClick(p, 15, 15); }, {"A.down L 5,5", "A.click", "A.up L 5,5"}},
        {"double click",
         [](TPanel& p) { MouseDoubleClick(p, 15, 16); },
         {"A.down L 5,6", "A.click", "A.up L 5,6", "A.dblclick", "A.down L double 5,6", "A.up L 5,6"}},
        {"right click",
         [](TPanel& p) { MouseClick(p, 15, 15, TMouseButton::mbRight); },
         {"A.down R 5,5", "A.up R 5,5"}},
        {"release outside",
         [](TPanel& p) {
             MousePress(p, 15, 15);
             // The release goes to A, which took the press, at 140,140 relative to A even though
             // that point is outside its bounds.
             MouseRelease(p, 150, 150);
         },
         {"A.down L 5,5", "A.up L 140,140"}},
        {"hidden label over another",
         [](TPanel& p) { MouseClick(p, 110, 15); },
         {"D.down L 10,5", "D.click", "D.up L 10,5"}},
        {"disabled label over another",
         [](TPanel& p) { MouseClick(p, 170, 15); },
         {"F.down L 10,5", "F.click", "F.up L 10,5"}},
        {"transparent overlay", [](TPanel& p) { MouseClick(p, 230, 15); }, {"T.down L 10,5", "T.click", "T.up L 10,5"}},
        {"overlap goes to the top one",
         [](TPanel& p) { MouseClick(p, 40, 15); },
         {"B.down L 10,5", "B.click", "B.up L 10,5"}},
        {"the panel itself",
         [](TPanel& p) { MouseClick(p, 150, 150); },
         {"P.down L 150,150", "P.click", "P.up L 150,150"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the mouse parked at the panel's far corner, inside no label, so
        // hover state is the same for every case.
        MouseMove(*panel, 299, 199);
        events.clear();
        c.act(*panel);
        EXPECT_EQ(Buttons(), c.expected);
    }
}

// A double click that opens a modal form, whose release the form's loop
// takes: the first click on the modal form's control is a click.
TEST_F(MouseDispatch, TheFirstClickAfterADoubleClickThatOpenedAModalFormCounts)
{
    TOwned<TForm> opener(new TForm);
    opener->SetBounds(0, 0, 200, 100);
    auto* slot = new TPanel(opener.get());
    slot->SetBounds(0, 0, 200, 100);
    slot->SetParent(opener.get());
    TOwned<TForm> dialog(new TForm);
    dialog->SetBounds(0, 0, 200, 100);
    auto* button = new TPanel(dialog.get());
    button->SetBounds(0, 0, 100, 50);
    button->SetParent(dialog.get());
    int clicks = 0;
    button->OnClick = [&](TComponent*) { ++clicks; };
    slot->OnDblClick = [&](TComponent*) { dialog->ShowModal(); };
    opener->Show();
    testing::Flush();
    // Runs once the modal form shows: it clicks the button, then sets the modal result that ends
    // ShowModal.
    testing::ScopedModalScript script([&](TForm& shown) {
        MouseClick(*button, 10, 10);
        shown.SetModalResult(mrOk);
    });
    MouseDoubleClick(*slot, 50, 50);
    // The release taken by the modal loop must not cost the button its first click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(MouseDispatch, PressedControlKeepsTheMouseWhenMovedOutside)
{
    // Hover starts on A, so the press records no enter line.
    MouseMove(*panel, 15, 15);
    events.clear();
    MousePress(*panel, 15, 15);
    MouseMove(*panel, 250, 150);
    MouseRelease(*panel, 250, 150);
    // Hover moves on only after the release.
    const std::vector<std::string> expected{"A.down L 5,5", "A.move 240,140", "A.up L 240,140", "A.leave", "P.enter"};
    EXPECT_EQ(events, expected);
}

TEST_F(MouseDispatch, OneControlUnderTheMouseLeavesBeforeTheNextEnters)
{
    // Parking on the panel first means the next move records P leaving before A enters.
    MouseMove(*panel, 150, 150);
    events.clear();
    MouseMove(*panel, 15, 15);
    MouseMove(*panel, 40, 15);
    MouseMove(*panel, 40, 150);
    MouseMove(*panel, 15, 15);
    const std::vector<std::string> expected{"P.leave", "A.enter", "A.move 5,5",    "A.leave", "B.enter", "B.move 10,5",
                                            "B.leave", "P.enter", "P.move 40,150", "P.leave", "A.enter", "A.move 5,5"};
    EXPECT_EQ(events, expected);
}

TEST_F(MouseDispatch, BringToFrontChangesWhatShowsAndWhatIsClicked)
{
    // At 40,15 A and B overlap, and B, added later, is both drawn there and clicked.
    EXPECT_EQ(testing::Probe(*panel, 40, 15), clBlue);
    MouseClick(*panel, 40, 15);
    // Bringing A to front makes the same point draw red and click A, at 30,5 in A's coordinates.
    a->BringToFront();
    testing::Flush();
    EXPECT_EQ(testing::Probe(*panel, 40, 15), clRed);
    MouseClick(*panel, 40, 15);
    const std::vector<std::string> expected{"B.down L 10,5", "B.click", "B.up L 10,5",
                                            "A.down L 30,5", "A.click", "A.up L 30,5"};
    EXPECT_EQ(Buttons(), expected);
}

TEST_F(MouseDispatch, PanelIsDrawnAboveItsGraphicSiblings)
{
    // The windowed child covers 20,100 to 60,140 and overlaps L, which covers 10,90 to 60,110.
    // Even after L is brought to front, the panel is drawn at 30,110, while at 12,92, outside the
    // panel, L shows.
    auto* child = new TPanel(form.get());
    child->SetBevelOuter(TBevelCut::bvNone);
    child->SetColor(clYellow);
    child->SetBounds(20, 100, 40, 40);
    child->SetParent(panel);
    auto* later = AddLabel("L", 10, 90, clRed);
    later->BringToFront();
    testing::Flush();
    EXPECT_EQ(testing::Probe(*panel, 30, 110), clYellow);
    EXPECT_EQ(testing::Probe(*panel, 12, 92), clRed);
}

TEST_F(MouseDispatch, LabelFreedInItsOwnClickGetsNoMoreEvents)
{
    TWeakRef<TLabel> ref(a);
    // Replacing OnClick drops A's click line. Freeing A there must stop its dispatch, so no up
    // event follows.
    a->OnClick = [](TComponent* sender) { static_cast<TControl*>(sender)->Free(); };
    MouseClick(*panel, 15, 15);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"A.down L 5,5"}));
    events.clear();
    // With A gone, the same point falls through to the panel.
    MouseClick(*panel, 15, 15);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"P.down L 15,15", "P.click", "P.up L 15,15"}));
}

TEST_F(MouseDispatch, PanelFreedFromAChildsMouseDownEndsTheDispatch)
{
    auto* inner = new TPanel(form.get());
    inner->SetBounds(0, 100, 100, 100);
    inner->SetParent(panel);
    auto* child = new TLabel(form.get());
    child->SetAutoSize(false);
    child->SetBounds(5, 5, 20, 20);
    child->SetParent(inner);
    Record(child, "K");
    TWeakRef<TPanel> innerRef(inner);
    TWeakRef<TLabel> childRef(child);
    // Replacing K's down handler drops its recording, so freeing inner, and K with it, leaves
    // nothing recorded.
    child->OnMouseDown = [inner](TComponent*, TMouseButton, TShiftState, int, int) { inner->Free(); };
    events.clear();
    MouseClick(*panel, 10, 110);
    EXPECT_FALSE(innerRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(Buttons().empty());
    testing::Flush();
    // The area inner covered now belongs to the panel itself.
    MouseClick(*panel, 10, 110);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"P.down L 10,110", "P.click", "P.up L 10,110"}));
}

TEST_F(MouseDispatch, WindowedTreeFreedFromADeepChildsEventLeavesThePanelBeneath)
{
    const int panelControls = panel->ControlCount();
    auto* inner = new TPanel(form.get());
    inner->SetBevelOuter(TBevelCut::bvNone);
    inner->SetColor(clYellow);
    inner->SetBounds(0, 100, 200, 100);
    inner->SetParent(panel);
    auto* cell = new TPanel(form.get());
    cell->SetBounds(0, 0, 100, 100);
    cell->SetParent(inner);
    auto* edit = new TEdit(form.get());
    edit->SetBounds(120, 10, 60, 20);
    edit->SetParent(inner);
    testing::Flush();
    edit->SetFocus();
    TWeakRef<TPanel> cellRef(cell);
    TWeakRef<TEdit> editRef(edit);
    // Freeing inner from cell's mouse down must also take cell and the focused edit.
    cell->OnMouseDown = [inner](TComponent*, TMouseButton, TShiftState, int, int) { inner->Free(); };
    events.clear();
    MouseClick(*panel, 10, 110);
    EXPECT_FALSE(cellRef);
    EXPECT_FALSE(editRef);
    // The panel's control count is back to what it was before inner was added.
    EXPECT_EQ(panel->ControlCount(), panelControls);
    // The focused edit is gone, and the form's active control is reset to none.
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_TRUE(Buttons().empty());
    MouseClick(*panel, 150, 120);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"P.down L 150,120", "P.click", "P.up L 150,120"}));
    // The yellow inner is no longer drawn at a point it used to cover.
    EXPECT_NE(testing::Probe(*panel, 150, 120), clYellow);
}

TEST_F(MouseDispatch, FormSeesTheWheelBeforeItsControls)
{
    std::vector<std::string> wheel;
    // The form's handler marks the turn handled. The position it receives is in screen
    // coordinates, not the panel's.
    form->OnMouseWheelDown = [&](TComponent*, TShiftState, TPoint pos, bool& handled) {
        wheel.push_back("down " + std::to_string(pos.x) + "," + std::to_string(pos.y));
        handled = true;
    };
    form->OnMouseWheelUp = [&](TComponent*, TShiftState, TPoint, bool&) { wheel.push_back("up"); };
    // A delta of -120 is a turn down and 120 is a turn up.
    testing::MouseWheel(*panel, 40, 50, -120);
    testing::MouseWheel(*panel, 40, 50, 120);
    const TPoint screen = panel->ClientToScreen(TPoint{40, 50});
    EXPECT_EQ(wheel,
              (std::vector<std::string>{"down " + std::to_string(screen.x) + "," + std::to_string(screen.y), "up"}));
}

TEST_F(MouseDispatch, AHandCursorLabelShowsItWhenHovered)
{
    a->SetCursor(crHandPoint);
    // Panel point 5,100 is below every label, so the panel's own cursor shows.
    MouseMove(*panel, 5, 100);
    EXPECT_TRUE(testing::ShowsCursor(*a, crDefault));
    MouseMove(*a, 5, 5);
    EXPECT_TRUE(testing::ShowsCursor(*a, crHandPoint));
    MouseMove(*panel, 5, 100);
    EXPECT_TRUE(testing::ShowsCursor(*a, crDefault)) << "the panel's own cursor again";
}

TEST_F(MouseDispatch, CursorPositionCanBeSet)
{
    const TPoint before = plat::Mouse::CursorPos();
    plat::Mouse::SetCursorPos(TPoint{37, 41});
    EXPECT_EQ(plat::Mouse::CursorPos(), (TPoint{37, 41}));
    // Later tests of the process move the mouse from where it was.
    plat::Mouse::SetCursorPos(before);
}

} // namespace
} // namespace plat

// The record card (kind 17): one record, organizer or loading placeholder
// painted off screen and shown as a picture, with a transparent label on top
// that catches the mouse. Hovering repaints with the element under the mouse
// highlighted; a click acts on that element.

#include "view/record_card.h"
#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/core/clock.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/form.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/panel.h"
#include "platform/gui/text_metrics.h"
#include "view/daybox_metrics.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Colours given to the controls built in CreateRecord and to the painted tag chip and task-row
// links.
constexpr plat::TColor kCardPanelColor = 0xFDD8EC;
constexpr plat::TColor kTimeTagColor = 0x77CA90;
constexpr plat::TColor kTitleLabelColor = 0xDF8058;
constexpr plat::TColor kTagChipColor = 0xEBEBEB;
constexpr plat::TColor kLinkColor = 0x6A6764;
constexpr plat::TColor kLinkHoverColor = 0xC80000;
// Upper bound on the length of a tag title or time caption that is painted; longer ones are left
// out, as are empty ones.
constexpr int32_t kMaxPaintedTextLength = 1024;
constexpr int32_t kDefaultMaxLines = 16;
// Lines of height an auto-height card's bitmap gets before it is cut to what was drawn: with a
// line height of 15 that is 22 * 15 = 330 pixels.
constexpr int32_t kAutoHeightLines = 16 + 6;
constexpr int32_t kSideLineWidth = 3;
constexpr int32_t kLinkGap = 14;
// Passed to IsDayboxMode to tell whether the card sits in the month layout.
constexpr int32_t kMonthGroup = 4;
// Side of the organizer icon in pixels; the text of an organizer card starts after it.
constexpr int32_t kOrganizerIconSize = 48;

// The bitmap cards are painted on, one a thread, kept from one paint to the
// next. A card is painted as tall as it may grow and then cut to its height,
// so a bitmap of its own for every paint allocated and filled about a
// megabyte each time: no dearer than the text in a Release build, but under
// AddressSanitizer fresh mapped memory each time, half of what the window
// tests spent. A paint inside a paint gets a bitmap of its own.
class CardPaintBitmap {
public:
    // The first paint on a thread takes the thread's kept bitmap and marks it in use. A paint
    // started while that one runs, such as one reached from inside another paint, finds the flag
    // set and gets a bitmap of its own, so the outer paint's pixels are not overwritten.
    CardPaintBitmap()
    {
        if (!inUse_) {
            inUse_ = true;
            bitmap_ = &Kept();
            bitmap_->ResetCanvas();
        } else {
            bitmap_ = &own_.emplace();
        }
    }
    // Only the paint that took the kept bitmap releases it; a nested paint's own bitmap goes with
    // the object and leaves the flag alone.
    ~CardPaintBitmap()
    {
        if (!own_)
            inUse_ = false;
    }
    CardPaintBitmap(const CardPaintBitmap&) = delete;
    CardPaintBitmap& operator=(const CardPaintBitmap&) = delete;

    plat::TBitmap& Bitmap() { return *bitmap_; }

private:
    static plat::TBitmap& Kept()
    {
        // One per thread and never freed, so its allocation is reused by every non-nested paint on
        // that thread.
        thread_local plat::TBitmap kept;
        return kept;
    }

    // Set while some paint on this thread holds the kept bitmap.
    static thread_local bool inUse_;
    std::optional<plat::TBitmap> own_;
    plat::TBitmap* bitmap_;
};
thread_local bool CardPaintBitmap::inUse_ = false;

// Values stored in the item's HoveredElement during a hover paint and read by RecordMouseClick;
// elNone means a click does nothing.
enum CardElement : uint8_t {
    elNone = 0,
    elCheckbox = 1,
    elCheckmark = 2,
    elDetail = 3,
    elEdit = 4,
    elSubtask = 5,
    elDelete = 6,
    elImportance = 7,
};

// Raised each time the shown data is replaced; a card's cached record pointer is trusted only
// while its stamp equals this value.
std::atomic<uint32_t> shownDataGeneration{0};

// Every display type except these five gets the accent stripe down the left edge.
bool HasSideLine(int32_t displayType)
{
    return displayType != kCardTaskRow && displayType != kCardNote && displayType != kCardPlaceholder &&
           displayType != kCardPlain127 && displayType != kCardOrganizer;
}

// A named picture of the table, or none when it has no graphic.
const plat::TGraphic* TablePicture(const char* name)
{
    plat::TImage* image = ImageTable.GetImage(name);
    return image != nullptr ? image->Picture().Graphic() : nullptr;
}

int32_t PictureWidth(const plat::TGraphic* graphic)
{
    return graphic != nullptr ? graphic->Width() : 0;
}

// Only 10, 99 and -10 have images of their own; any other importance shows the picture for 0.
const char* ImportanceImageName(int32_t importance)
{
    switch (importance) {
    case 10:
        return "imgImportance10";
    case 99:
        return "imgImportance99";
    case -10:
        return "imgImportanceMinus10";
    default:
        return "imgImportance0";
    }
}

// Half-open on the right and bottom: a point on Right or Bottom is outside.
bool Contains(const plat::TRect& rect, const plat::TPoint& point)
{
    return point.x >= rect.Left && point.x < rect.Right && point.y >= rect.Top && point.y < rect.Bottom;
}

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The state of one paint: where text goes next, the content's extent and
// the hover point.
struct CardPainter {
    // Painter fields: cw and lh are the width and height of a one-character probe in the base
    // font, the units for gaps and line steps. textLeft and textTop are where text starts. indent
    // is the width already taken on the first line by the time tag and the finished mark.
    // rightLimit is where wrapping and placing stop. cursor becomes the hand when any element is
    // hit.
    plat::TCanvas& canvas;
    TNViewItem& item;
    bool hasHover = false;
    plat::TPoint hover{};
    int32_t cw = 0;
    int32_t lh = 0;
    int32_t iconGap = 0;
    int32_t textLeft = 7;
    int32_t rightLimit = 0;
    int32_t textTop = 2;
    int32_t indent = 0;
    plat::TCursor cursor = plat::crDefault;

    // ExtentLeft only shrinks and ExtentBottom only grows, so after a paint they hold the leftmost
    // and lowest drawn pixel that the auto-height formula uses.
    void Extend(int32_t left, int32_t bottom)
    {
        item.ExtentLeft = std::min(item.ExtentLeft, left);
        item.ExtentBottom = std::max(item.ExtentBottom, bottom);
    }

    // A hit marks the element hovered and asks for the hand cursor.
    bool HitTest(const plat::TRect& rect, uint8_t element)
    {
        // Hit tests only set the element, never clear it. PaintRecordImage resets HoveredElement
        // before painting, so an element left untested stays unhovered. If two areas contained the
        // point, the later test would win.
        if (!hasHover || !Contains(rect, hover))
            return false;
        item.HoveredElement = element;
        cursor = plat::crHandPoint;
        return true;
    }

    void DrawPicture(const plat::TGraphic* graphic, int32_t x, int32_t y)
    {
        // A missing picture draws nothing and does not extend the content.
        if (graphic == nullptr)
            return;
        canvas.Draw(x, y, *graphic);
        Extend(x, y + graphic->Height());
    }

    // Text on a filled cell.
    int32_t DrawCell(int32_t x, int32_t y, const std::string& text, plat::TColor background)
    {
        // A solid brush makes TextOut fill the text's cell with the background, which gives the
        // chip and time tag their coloured box.
        canvas.Brush.Style = plat::TBrushStyle::bsSolid;
        canvas.Brush.Color = background;
        canvas.TextOut(x, y, text);
        const int32_t width = canvas.TextWidth(text);
        Extend(x, y + canvas.TextHeight(text));
        return width;
    }

    // Writes wrapped lines from `top`; returns the top of the last line
    // and leaves `lineEnd` at its right end.
    int32_t DrawLines(const std::vector<std::string>& lines, int32_t top, int32_t firstIndent, int32_t* lineEnd)
    {
        canvas.Brush.Style = plat::TBrushStyle::bsClear;
        int32_t y = top;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each line is lh below the previous one. Only the first is shifted right by
            // `firstIndent`, matching the narrower first line that WrapRecordText was told about.
            y = top + static_cast<int32_t>(i) * lh;
            const int32_t x = textLeft + (i == 0 ? firstIndent : 0);
            canvas.TextOut(x, y, lines[i]);
            *lineEnd = x + canvas.TextWidth(lines[i]);
            Extend(x, y + lh);
        }
        return y;
    }
};

// The organizer a card of display type 222 shows, from the card's data set
// or else from the public organizers; `list` gets the list it came from.
TNPIMOrganizer* CardOrganizer(const TNViewItem& item, const TNPIMRecord& record, TNPIMOrganizers** list)
{
    // A card whose data-set position is not listed falls back to data set 0.
    TNPIM* pim = PIM[PIM.Has(item.pimSrvPos) ? item.pimSrvPos : 0];
    if (pim != nullptr) {
        if (TNPIMOrganizer* own = pim->Organizers.GetOrganizerByID(record.OrganizerID)) {
            *list = &pim->Organizers;
            return own;
        }
    }
    if (g.AvailableOrganizers != nullptr) {
        if (TNPIMOrganizer* available = g.AvailableOrganizers->GetOrganizerByID(record.OrganizerID)) {
            *list = g.AvailableOrganizers.get();
            return available;
        }
    }
    return nullptr;
}

// Something placed after the last line: on it when it fits before the
// right limit, else at the text left of a new line.
void PlaceAfterLine(CardPainter& paint, int32_t width, int32_t gap, int32_t& lineTop, int32_t& lineEnd)
{
    // Example: lineEnd 150, gap 6, width 12, rightLimit 160 gives 168 > 160, so the item moves to
    // the next line at textLeft with no gap. With rightLimit 170 it stays, and lineEnd becomes 156
    // for the caller to draw at.
    if (lineEnd + gap + width > paint.rightLimit) {
        lineTop += paint.lh;
        lineEnd = paint.textLeft;
        return;
    }
    lineEnd += gap;
}

void PaintTagChip(CardPainter& paint, const TNPIMRecord& record, const std::string& fontName, int32_t fontSize,
                  int32_t& lineTop, int32_t& lineEnd)
{
    // TagDisplay -1 turns the chip off; a record without a parent data set has no tag list to look
    // in.
    if (paint.item.TagDisplay == -1 || record.ParentPIM == nullptr)
        return;
    const TNPIMTag* tag = record.ParentPIM->TagsAssign.GetTag(record.ID);
    if (tag == nullptr || tag->Title.Text == nullptr || tag->Title.Length < 1 ||
        tag->Title.Length > kMaxPaintedTextLength)
        return;
    paint.canvas.Font.SetName(fontName);
    // The chip's text is two points smaller than the base font size passed in, and the spaces on
    // both sides pad its coloured box.
    paint.canvas.Font.SetSize(fontSize - 2);
    const std::string chip = " " + std::string(tag->Title.Text, static_cast<size_t>(tag->Title.Length)) + " ";
    PlaceAfterLine(paint, paint.canvas.TextWidth(chip), paint.cw, lineTop, lineEnd);
    lineEnd += paint.DrawCell(lineEnd, lineTop, chip, kTagChipColor);
}

void PaintIcons(CardPainter& paint, const TNPIMRecord& record, int32_t& lineTop, int32_t& lineEnd,
                plat::TColor textColor)
{
    // Five flags in the same order as the image names below: shared or with a sharing request,
    // recurring, with a place, with a note (not on note cards), with an alert.
    const bool shown[] = {
        record.Shared || (record.Extras().SharingRequest.Text != nullptr && record.Extras().SharingRequest.Length > 0),
        record.RecurrenceMasterID != 0 || record.RecurrenceFrequency != 0,
        record.Place.Length > 0,
        record.Note.Length > 0 && paint.item.DisplayType != kCardNote,
        record.AlertType0 > 0,
    };
    const char* names[] = {"imgSharedSilver12", "imgRecurringSilver12", "imgPlaceSilver12", "imgNoteSilver12",
                           "imgAlertSilver12"};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (!shown[i])
            continue;
        const plat::TGraphic* icon = TablePicture(names[i]);
        // A missing picture has width 0 but still takes the icon gap when it stays on the line.
        const int32_t width = PictureWidth(icon);
        PlaceAfterLine(paint, width, paint.iconGap, lineTop, lineEnd);
        paint.DrawPicture(icon, lineEnd, lineTop + 2);
        lineEnd += width;
    }
    const int32_t type = paint.item.DisplayType;
    // On a development server the record's ID is appended as text after the icons, except on the
    // plain, placeholder and organizer kinds.
    if (App.IsDevServer == 1 && type != kCardPlain111 && type != kCardPlaceholder && type != kCardPlain127 &&
        type != kCardOrganizer) {
        char id[24];
        std::snprintf(id, sizeof id, " ID:%u", record.ID);
        paint.canvas.Font.SetColor(textColor);
        paint.canvas.Brush.Style = plat::TBrushStyle::bsClear;
        const int32_t width = paint.canvas.TextWidth(id);
        PlaceAfterLine(paint, width, 0, lineTop, lineEnd);
        paint.canvas.TextOut(lineEnd, lineTop, id);
        paint.Extend(lineEnd, lineTop + paint.lh);
        lineEnd += width;
    }
}

// The task row's links under the text; returns the row's top.
int32_t PaintLinkRow(CardPainter& paint, const TNPIMRecord& record, const std::string& fontName, int32_t panelFontSize,
                     int32_t lineTop)
{
    plat::TCanvas& canvas = paint.canvas;
    // The link row starts five pixels below the bottom of the last text line.
    const int32_t top = lineTop + paint.lh + 5;
    canvas.Font.SetName(fontName);
    canvas.Font.SetSize(panelFontSize - 1);
    canvas.Font.SetStyle(plat::fsUnderline);
    canvas.Brush.Style = plat::TBrushStyle::bsClear;
    struct Link {
        const char* text;
        uint8_t element;
    };
    // Each caption is paired with the element that RecordMouseClick acts on when it is hovered at
    // click time.
    const Link links[] = {{"Detail", elDetail}, {"Upravit", elEdit}, {"Podúkol", elSubtask}, {"Smazat", elDelete}};
    int32_t x = paint.textLeft;
    for (const Link& link : links) {
        const int32_t width = canvas.TextWidth(link.text);
        const int32_t height = canvas.TextHeight(link.text);
        // A hovered link is painted in the hover colour; the hit test also switches the overlay to
        // the hand cursor.
        const bool hot = paint.HitTest(plat::Bounds(x, top, width, height), link.element);
        canvas.Font.SetColor(hot ? kLinkHoverColor : kLinkColor);
        canvas.TextOut(x, top, link.text);
        paint.Extend(x, top + height);
        x += width + kLinkGap;
    }
    // Underline is turned off again before later text is drawn with this canvas font.
    canvas.Font.SetStyle(0);
    // The quick-finish mark is offered only on unfinished records, after the last link. Hovering
    // swaps its silver picture for the blue one.
    if (record.Finished <= 0) {
        const plat::TGraphic* mark = TablePicture("imgCheckmarkSilver");
        if (paint.HitTest(plat::Bounds(x, top, PictureWidth(mark), mark != nullptr ? mark->Height() : 0), elCheckmark))
            mark = TablePicture("imgCheckmarkBlue");
        paint.DrawPicture(mark, x, top);
    }
    return top;
}
} // namespace

int32_t WrapRecordText(const plat::TFont& font, std::string_view text, int32_t indent, int32_t width, int32_t maxLines,
                       std::vector<std::string>* lines)
{
    // Guarded is given 0 as its fallback result; the lambda counts the lines it pushed.
    return Guarded("[WrapRecordText]", 0, [&] {
        if (lines == nullptr)
            return 0;
        lines->clear();
        if (maxLines < 1)
            return 0;
        size_t at = 0;
        // Leading blanks and line breaks are skipped, so text starting with "\n  " wraps as if
        // they were absent.
        while (at < text.size() && (IsBlank(text[at]) || IsBreak(text[at])))
            ++at;

        std::string line;
        int32_t lineWidth = 0;
        bool lineBroken = false;
        // closeLine ends the current line and tells whether another may start. With maxLines 2,
        // the first close leaves 1 line and returns true; the second leaves 2 and returns false,
        // and the rest of the text is dropped.
        auto closeLine = [&] {
            lines->push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            return static_cast<int32_t>(lines->size()) < maxLines;
        };
        while (at < text.size()) {
            const size_t separatorStart = at;
            while (at < text.size() && IsBlank(text[at]))
                ++at;
            // The blanks between two words are kept as they are and reused as the separator if the
            // next word joins the same line.
            const std::string_view separator = text.substr(separatorStart, at - separatorStart);
            if (at < text.size() && IsBreak(text[at])) {
                while (at < text.size() && (IsBreak(text[at]) || IsBlank(text[at])))
                    ++at;
                // A run of breaks and blanks counts as one break. A break before any word on the
                // line, such as two breaks in a row, is ignored, so "a\n\n\nb" gives two lines,
                // not four.
                if (!line.empty())
                    lineBroken = true;
                continue;
            }
            const size_t wordStart = at;
            while (at < text.size() && !IsBlank(text[at]) && !IsBreak(text[at]))
                ++at;
            const std::string_view word = text.substr(wordStart, at - wordStart);
            // Only trailing blanks leave an empty word, so they are never appended.
            if (word.empty())
                break;
            // The line ended by a break is closed only once a following word exists. Breaks at the
            // end therefore add no empty line, and a break that reaches maxLines drops this word.
            if (lineBroken) {
                lineBroken = false;
                if (!closeLine())
                    return static_cast<int32_t>(lines->size());
            }
            const int32_t wordWidth = plat::TextMetrics::TextWidth(font, word);
            // A word that starts a line is taken whole even if it is wider than the line; words
            // are never split.
            if (line.empty()) {
                line.assign(word);
                lineWidth = wordWidth;
                continue;
            }
            const int32_t separatorWidth = plat::TextMetrics::TextWidth(font, separator);
            // Only the first line loses the indent. Example: width 200 and indent 60 allow 140
            // pixels on line one and 200 after.
            const int32_t available = width - (lines->empty() ? indent : 0);
            if (lineWidth + separatorWidth + wordWidth <= available) {
                line.append(separator);
                line.append(word);
                lineWidth += separatorWidth + wordWidth;
                continue;
            }
            // The word moves to a new line; when maxLines is already reached the count is returned
            // and the word is dropped.
            if (!closeLine())
                return static_cast<int32_t>(lines->size());
            line.assign(word);
            lineWidth = wordWidth;
        }
        // The unfinished last line is kept. It may make the count equal maxLines but never exceed
        // it, since closeLine stops at maxLines.
        if (!line.empty())
            lines->push_back(std::move(line));
        return static_cast<int32_t>(lines->size());
    });
}

namespace {

// A task row: the check box and the importance, each a hit area.
void PaintTaskRowMarks(CardPainter& paint, const TNPIMRecord& record)
{
    // Task-row marks sit at fixed pixel offsets from the card's top-left, and the text moves down
    // to 8 to line up with them.
    const int32_t elementTop = 9;
    paint.textTop = 8;
    const plat::TGraphic* checkbox =
        TablePicture(record.Finished > 0 ? "imgCheckboxCheckedWhiteBG" : "imgCheckboxUncheckedWhiteBG");
    int32_t x = 10;
    paint.HitTest(plat::Bounds(x, elementTop, PictureWidth(checkbox), checkbox ? checkbox->Height() : 0), elCheckbox);
    paint.DrawPicture(checkbox, x, elementTop);
    x += PictureWidth(checkbox) + paint.cw;
    const plat::TGraphic* importance = TablePicture(ImportanceImageName(record.Importance));
    // A hovered importance shows the blank picture in place of the current level, while the hit
    // area stays that of the current level's picture.
    if (paint.HitTest(plat::Bounds(x, elementTop, PictureWidth(importance), importance ? importance->Height() : 0),
                      elImportance))
        importance = TablePicture("imgImportanceBlank");
    paint.DrawPicture(importance, x, elementTop);
    // The text starts one probe width after the importance picture, so the wrap width shrinks by
    // everything drawn before it.
    paint.textLeft = x + PictureWidth(importance) + paint.cw;
}

void PaintTimeAndFinished(CardPainter& paint, const TNPIMRecord& record, bool month, plat::TColor background,
                          plat::TColor textColor)
{
    plat::TCanvas& canvas = paint.canvas;
    // The time label is never shown itself (CreateRecord parks it off the panel); its caption,
    // font and colour only feed this painted tag.
    plat::TLabel* timeLabel = paint.item.Labels[1].Get();
    if (timeLabel != nullptr && !timeLabel->Caption().empty() &&
        static_cast<int32_t>(timeLabel->Caption().size()) <= kMaxPaintedTextLength) {
        canvas.Font.Assign(timeLabel->Font());
        canvas.Font.SetSize(timeLabel->Font().Size() - 1);
        // In the month layout the tag takes the card's own text and background colours; elsewhere
        // it keeps the label's.
        canvas.Font.SetColor(month ? textColor : timeLabel->Font().Color());
        const int32_t tagWidth = paint.DrawCell(paint.textLeft + paint.indent, paint.textTop, timeLabel->Caption(),
                                                month ? background : timeLabel->Color());
        // The tag and the finished mark add their widths to indent, so the first wrapped line
        // starts after them and is that much narrower.
        paint.indent += tagWidth + paint.cw;
    }
    if (record.Finished > 0) {
        const plat::TGraphic* mark = TablePicture("imgFinishedGreen12");
        paint.DrawPicture(mark, paint.textLeft + paint.indent, paint.textTop + (month ? 0 : 2));
        paint.indent += PictureWidth(mark) + paint.iconGap;
    }
}

// A note's text fills the card; a placeholder waits beside an hourglass; an
// organizer shows its icon, its name a size larger and its relation below.
void SetUpCardKind(CardPainter& paint, TNPIMRecord& record, int32_t type, int32_t width, int32_t* maxLines,
                   int32_t* fontSize, std::string* secondary)
{
    // A note's text uses fixed margins: 10 on the left, 8 from the top and 11 from the right edge,
    // with no indent on its first line.
    if (type == kCardNote) {
        paint.textLeft = 10;
        paint.textTop = 8;
        paint.rightLimit = width - 11;
        paint.indent = 0;
    } else if (type == kCardPlaceholder) {
        paint.textTop = 10;
        *maxLines = 2;
        const plat::TGraphic* clock = TablePicture("imgSandClock24");
        paint.DrawPicture(clock, 7, 7);
        // Text starts after the hourglass: 7 for its left, its width, 2 pixels and one probe
        // width.
        paint.textLeft = 7 + PictureWidth(clock) + 2 + paint.cw;
    } else if (type == kCardOrganizer) {
        TNPIMOrganizers* organizers = nullptr;
        // With no organizer found in either list the card keeps the default text layout and has no
        // secondary text.
        if (TNPIMOrganizer* organizer = CardOrganizer(paint.item, record, &organizers)) {
            *fontSize += 1;
            *maxLines = 2;
            paint.textTop = 3;
            plat::TImage* icon = ImageTable.GetOrganizerIconImage(organizers, organizer, kOrganizerIconSize);
            paint.DrawPicture(icon != nullptr ? icon->Picture().Graphic() : nullptr, 1, 1);
            // The name is placed after the 48-pixel icon: 1 + 48 + 2 + cw.
            paint.textLeft = 1 + kOrganizerIconSize + 2 + paint.cw;
            TNString relation;
            g.GetOrganizerRelationText(true, organizer, &relation, nullptr);
            // When the relation has no text, `secondary` stays empty and no second block is
            // painted.
            if (relation.Text != nullptr)
                secondary->assign(relation.Text, static_cast<size_t>(relation.Length));
        }
    }
}

void PaintSecondaryText(CardPainter& paint, const std::string& secondary, const std::string& fontName, int32_t fontSize,
                        plat::TColor textColor, int32_t lineTop)
{
    plat::TCanvas& canvas = paint.canvas;
    canvas.Font.SetName(fontName);
    // The relation uses the base FontSize, one point smaller than the organizer's enlarged name.
    canvas.Font.SetSize(fontSize);
    canvas.Font.SetColor(textColor);
    std::vector<std::string> secondaryLines;
    WrapRecordText(canvas.Font, secondary, 0, paint.rightLimit - paint.textLeft, kDefaultMaxLines, &secondaryLines);
    int32_t secondaryEnd = 0;
    // The relation starts one line below the top of the name's last line.
    paint.DrawLines(secondaryLines, lineTop + paint.lh, 0, &secondaryEnd);
}

} // namespace

uint32_t TNView::ShownDataGeneration()
{
    // Acquire pairs with the increment so a reader that sees the new value also sees the data
    // replaced before it.
    return shownDataGeneration.load(std::memory_order_acquire);
}

void TNView::NoteShownDataReplaced()
{
    // Every card stamped before this call now fails the generation check in RecordOfCard and looks
    // its record up again by ID.
    shownDataGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void TNView::CreateRecord(TNViewItem* item)
{
    Guarded("[TNView::CreateRecord]", [&] {
        if (item == nullptr)
            return;
        plat::TForm* owner = item->OwnerForm.Get();
        auto* panel = new plat::TPanel(owner);
        panel->SetBevelInner(plat::TBevelCut::bvNone);
        panel->SetBevelOuter(plat::TBevelCut::bvNone);
        // The panel starts off screen and tiny; ResizeRecord gives it its real bounds before it is
        // seen.
        panel->SetBounds(-100, -100, 16, 16);
        panel->SetColor(kCardPanelColor);
        panel->SetCaption("");
        panel->Font().SetName(FontName);
        const int32_t parentFontSize = item->ParentItem != nullptr ? item->ParentItem->RecordFontSize : 0;
        // A parent that sets a positive record font size overrides the view's FontSize for its
        // cards.
        panel->Font().SetSize(parentFontSize > 0 ? parentFontSize : FontSize);
        item->Panel = panel;

        auto* timeLabel = new plat::TLabel(owner);
        timeLabel->SetParent(panel);
        timeLabel->SetAutoSize(false);
        // Parked to the left with no size: the label only carries the time caption and colours
        // that PaintTimeAndFinished paints into the bitmap.
        timeLabel->SetBounds(-999, timeLabel->Top(), 0, 0);
        timeLabel->SetTransparent(false);
        timeLabel->SetColor(kTimeTagColor);
        timeLabel->Font().SetName(FontName);
        timeLabel->Font().SetColor(plat::clWhite);
        timeLabel->Font().SetSize(9);
        timeLabel->SetAlignment(plat::TAlignment::taCenter);
        timeLabel->SetShowAccelChar(false);
        item->Labels[1] = timeLabel;

        auto* titleLabel = new plat::TLabel(owner);
        titleLabel->SetParent(panel);
        titleLabel->Font().Assign(panel->Font());
        titleLabel->Font().SetColor(plat::clWhite);
        titleLabel->SetColor(kTitleLabelColor);
        // The title label's caption is the text PaintRecordImage wraps, as passed by ResizeRecord
        // and RepaintCardHover.
        titleLabel->SetTransparent(true);
        titleLabel->SetWordWrap(true);
        titleLabel->SetShowAccelChar(false);
        item->TitleLabel = titleLabel;

        auto* picture = new plat::TImage(owner);
        picture->SetParent(panel);
        picture->SetVisible(true);
        item->Images[1] = picture;

        // A transparent label on top of the picture: it receives the mouse, and its cursor is set
        // by each paint.
        auto* overlay = new plat::TLabel(owner);
        overlay->SetParent(panel);
        overlay->SetTransparent(true);
        overlay->SetAutoSize(false);
        // The handlers go through the global View, which finds the card from the sender with
        // GetComponentByHandle.
        overlay->OnMouseEnter = [](plat::TComponent* sender) { View.RecordMouseEnter(sender); };
        overlay->OnMouseLeave = [](plat::TComponent* sender) { View.RecordMouseLeave(sender); };
        overlay->OnMouseMove = [](plat::TComponent* sender, plat::TShiftState, int, int) {
            View.RecordMouseMove(sender);
        };
        item->CaptionLabel = overlay;

        // The panel is attached to the item's parent control only after all its children exist.
        panel->SetParent(item->ParentControl.Get());
    });
}

int32_t TNView::PaintRecordImage(TNViewItem* item, TNPIMRecord* record, const char* caller, const char* text,
                                 bool hover, int32_t height, int32_t width)
{
    // The result is the card's height in pixels: the given height, or the drawn content's height
    // for auto-height cards; 0 when there is nothing to paint.
    return Guarded("[TNView::PaintRecordImage]", 0, [&]() -> int32_t {
        // 1. Nothing to paint on or with.
        if (width < 1 || height < 1)
            return 0;
        if (item == nullptr) {
            LogText("[TNView::PaintRecordImage][ERROR][NULL][A] item = NULL");
            return 0;
        }
        plat::TPanel* panel = item->Panel.Get();
        plat::TImage* picture = item->Images[1].Get();
        if (panel == nullptr) {
            LogText("[TNView::PaintRecordImage][ERROR][NULL][B]");
            return 0;
        }
        if (picture == nullptr) {
            LogText("[TNView::PaintRecordImage][ERROR][NULL][C]");
            return 0;
        }
        if (text == nullptr) {
            LogText("[TNView::PaintRecordImage][ERROR][NULL][E] original_record_text = NULL");
            return 0;
        }
        if (record == nullptr) {
            LogWrite("[TNView::PaintRecordImage][ERROR][NULL][F] record = NULL; caller = ",
                     caller != nullptr ? caller : "", false);
            return 0;
        }
        TNModelReadGuard readGuard;
        // The read guard is held for the rest of the paint, while record fields are read.
        ++item->PaintCount;

        // 2. The kind shown, the font and its measures.
        if (record->Type == kCardPlain111 || record->Type == kCardPlaceholder || record->Type == kCardPlain127)
            item->DisplayType = record->Type;
        // Cleared before painting so only elements hit in this paint count as hovered.
        item->HoveredElement = elNone;
        const int32_t type = item->DisplayType;
        const bool month = item->IsDayboxMode(kMonthGroup);

        CardPaintBitmap paintBitmap;
        plat::TBitmap& bitmap = paintBitmap.Bitmap();
        plat::TCanvas& canvas = bitmap.Canvas();
        canvas.Font.SetName(FontName);
        canvas.Font.SetSize(FontSize);
        const std::string probe(1, '\x1a');
        CardPainter paint{canvas, *item};
        // Probe sizes in the base font. The icon gap is two thirds of cw, rounded down: cw 9 gives
        // 900/3*2/100 = 6, cw 7 gives 4.
        paint.cw = canvas.TextWidth(probe);
        paint.lh = canvas.TextHeight(probe);
        paint.iconGap = (paint.cw * 100 / 3 * 2) / 100;
        // Text and icons stop 8 pixels short of the right edge.
        paint.rightLimit = width - 8;
        int32_t maxLines = kDefaultMaxLines;
        int32_t bitmapHeight = height;
        if (item->AutoHeight != 0) {
            bitmapHeight = kAutoHeightLines * paint.lh;
            // Starting the left extent at 99 means any drawing further left lowers it; the bottom
            // starts at 0 so the content sets it.
            item->ExtentLeft = 99;
            item->ExtentBottom = 0;
        }

        // 3. The background in the card's colours.
        bool shifted = hover;
        // The row's accent is the side line; its frame mostly equals the
        // panel and would not show.
        plat::TColor background = 0, frame = 0, sideLine = 0, textColor = 0;
        // `shifted` goes in as the hover state; the call may change it as well as fill in the four
        // colours.
        item->GetRecordColors(static_cast<int8_t>(item->ColorCombination), &shifted, &background, &frame, &sideLine,
                              &textColor);
        // The whole bitmap is filled: nothing of the last card shows.
        bitmap.SetSize(width, bitmapHeight);
        canvas.Brush.Style = plat::TBrushStyle::bsSolid;
        canvas.Brush.Color = background;
        canvas.FillRect(plat::Rect(0, 0, width, bitmapHeight));

        // 4. Where the mouse is, for the hover of an element.
        if (hover) {
            // The hover point is used only when the mouse is inside the panel; outside, no element
            // is hit and the cursor stays default.
            const plat::TPoint at = panel->ScreenToClient(plat::Mouse::CursorPos());
            if (at.x >= 0 && at.y >= 0 && at.x < panel->Width() && at.y < panel->Height()) {
                paint.hasHover = true;
                paint.hover = at;
            }
        }

        // 5. A task row begins with its check box and importance.
        if (type == kCardTaskRow) {
            // A task row wraps its text to at most two lines.
            maxLines = 2;
            PaintTaskRowMarks(paint, *record);
        }

        // 6-7. The time tag and the finished mark before the text.
        PaintTimeAndFinished(paint, *record, month, background, textColor);

        // 8-10. What a note, a placeholder or an organizer puts first.
        std::string secondary;
        int32_t fontSize = FontSize;
        SetUpCardKind(paint, *record, type, width, &maxLines, &fontSize, &secondary);

        // 11. The text, struck out when finished.
        if (month)
            paint.textTop = 0;
        canvas.Font.SetName(FontName);
        canvas.Font.SetSize(fontSize);
        canvas.Font.SetColor(textColor);
        // A nonzero Finished strikes the text through; it is reset right after the lines are
        // drawn.
        canvas.Font.SetStyle(record->Finished != 0 ? plat::fsStrikeOut : 0);
        std::vector<std::string> lines;
        WrapRecordText(canvas.Font, text, paint.indent, paint.rightLimit - paint.textLeft, maxLines, &lines);
        int32_t lineEnd = paint.textLeft + paint.indent;
        // The first line starts at textLeft + indent, after the time tag and mark, and
        // lineTop/lineEnd mark where the chip and icons may follow.
        int32_t lineTop = paint.DrawLines(lines, paint.textTop, paint.indent, &lineEnd);
        canvas.Font.SetStyle(0);

        // 12. The tag chip after the text.
        PaintTagChip(paint, *record, FontName, FontSize, lineTop, lineEnd);

        // 13-14. The icons of its properties.
        PaintIcons(paint, *record, lineTop, lineEnd, textColor);

        // 15. A task row's links.
        if (type == kCardTaskRow && item->LinksShown != 0)
            lineTop = PaintLinkRow(paint, *record, FontName, panel->Font().Size(), lineTop);

        // 16. An organizer's relation under its name.
        if (!secondary.empty())
            PaintSecondaryText(paint, secondary, FontName, FontSize, textColor, lineTop);

        // 18 (auto height first: the side line runs the whole card).
        int32_t result = height;
        // Example: leftmost drawing at 7 and lowest at 40 give 2 * 7 + 40 = 54 pixels, a bottom
        // margin twice the left one.
        if (item->AutoHeight != 0)
            result = 2 * item->ExtentLeft + item->ExtentBottom;
        // The card's own pixels; the painting bitmap stays whole for the next.
        plat::TBitmap card(bitmap);
        card.SetHeight(result);

        // 17. The side line in the card's accent.
        if (HasSideLine(type)) {
            plat::TCanvas& cardCanvas = card.Canvas();
            cardCanvas.Brush.Style = plat::TBrushStyle::bsSolid;
            cardCanvas.Brush.Color = sideLine;
            // Drawn after the cut so the stripe runs exactly the card's final height.
            cardCanvas.FillRect(plat::Rect(0, 0, kSideLineWidth, card.Height()));
        }

        // The picture keeps its position and takes the painted size.
        picture->SetBounds(picture->Left(), picture->Top(), width, result);
        picture->Picture().Assign(card);
        if (plat::TLabel* overlay = item->CaptionLabel.Get())
            overlay->SetCursor(paint.cursor);
        return result;
    });
}

bool TNView::ResizeRecord(TNViewItem* item, int32_t left, int32_t top, int32_t width, int32_t height, bool force)
{
    return Guarded("[TNView::ResizeRecord]", false, [&] {
        // 1. No card, nothing to lay out.
        if (item == nullptr) {
            LogWrite("[TNView::ResizeRecord] item = ", "NULL", false);
            return false;
        }
        plat::TPanel* panel = item->Panel.Get();
        if (panel == nullptr)
            return false;
        // With nothing changed since the last layout and no force, the card keeps its bounds and
        // picture and only reports whether it is shown.
        if (item->LayoutNeeded == 0 && !force && width == item->LastWidth && height == item->LastHeight &&
            item->LinksShown == item->LastLinksShown)
            return item->Shown == 1;

        // 2. What this layout was made for.
        item->LastLeft = left;
        item->LastTop = top;
        item->LastWidth = width;
        item->LastHeight = height;
        item->LastLinksShown = item->LinksShown;
        item->LayoutNeeded = 0;
        // Layout goes on even without a record; the error and the card's record ID are logged.
        TNPIMRecord* record = RecordOfCard(item);
        if (record == nullptr) {
            LogWrite("[TNView::ResizeRecord][ERROR][NULL] item->recordPointer = ", "NULL", false);
            LogTextUInt("[TNView::ResizeRecord][ERROR][NULL] record_id = ", item->record_id);
        }

        // 3. The bounds; -1 keeps the panel's own.
        int32_t L = left >= 0 ? left : panel->Left();
        int32_t T = top >= 0 ? top : panel->Top();
        int32_t W = width;
        int32_t H = height >= 0 ? height : panel->Height();
        if (width < 0 && !CardWidthFromParent(item, &L, &T, &W, &H))
            return false;

        // 4. The panel, then the card painted at its size.
        panel->SetBounds(L, T, W, H);
        const plat::TLabel* title = item->TitleLabel.Get();
        // The card is painted at the new size from the title label's caption; when no title label
        // exists the text is empty.
        const int32_t painted = PaintRecordImage(item, record, "TNView::ResizeRecord",
                                                 title != nullptr ? title->Caption().c_str() : "", false, H, W);
        // An auto-height paint can return a height other than the one laid out; the panel follows
        // it.
        if (painted >= 0 && painted != panel->Height())
            panel->SetHeight(painted);
        plat::TImage* picture = item->Images[1].Get();
        plat::TLabel* overlay = item->CaptionLabel.Get();
        // The overlay covers the whole panel so mouse events anywhere on the card reach it.
        if (overlay != nullptr)
            overlay->SetBounds(0, 0, panel->Width(), panel->Height());
        // The picture, then the overlay, are raised so the overlay ends above the picture.
        if (picture != nullptr)
            picture->BringToFront();
        if (overlay != nullptr)
            overlay->BringToFront();
        return item->Shown == 1;
    });
}

bool TNView::CardWidthFromParent(TNViewItem* item, int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    TNViewItem* parent = item->ParentItem;
    if (parent == nullptr) {
        LogWrite("[TNView::ResizeRecord][ERROR] item->ParentItem == ", "NULL", false);
        return false;
    }
    plat::TPanel* parentPanel = parent->Panel.Get();
    if (parentPanel == nullptr) {
        LogWrite("[TNView::ResizeRecord][ERROR] item->ParentItem->Desk == ", "NULL", false);
        return false;
    }
    // Cards inside other kinds of parent keep the bounds they were given.
    if (parent->Type != cmpDaybox)
        return true;
    if (parent->IsDayboxMode(kMonthGroup)) {
        GetMonthViewRecordBounds(item->MonthPos, item->dayPos, parent, left, top, width, height);
        return true;
    }
    const TNDayboxMetrics metrics = DayboxMetrics();
    TNViewItem* daybox = parent;
    // The card's parent's parent may own a separate day box; when it has a panel, its width is the
    // one that is split.
    if (parent->ParentItem != nullptr && parent->ParentItem->DayboxItem != nullptr &&
        parent->ParentItem->DayboxItem->Panel.Get() != nullptr)
        daybox = parent->ParentItem->DayboxItem;
    const int32_t days = std::max(1, item->shownDaysCount);
    // Example: with a panel 800 wide, TimeColumnWidth 50 and 7 days shown, dayWidth is (800 - 50 +
    // 1) / 7 = 107.
    const int32_t dayWidth = (daybox->Panel.Get()->Width() - metrics.TimeColumnWidth + 1) / days;
    const int32_t columns = std::max(1, item->ColumnsCount);
    *width = dayWidth - metrics.RecordMargin;
    // A single column fills the day's width less RecordMargin. In this daybox path only the width
    // and left are changed; top and height keep what the caller passed.
    if (columns == 1) {
        *left = metrics.TimeColumnWidth + item->dayPos * dayWidth;
        return true;
    }
    *width = (*width - (3 * columns - 3)) / columns;
    *left = metrics.TimeColumnWidth + item->ColumnPos * 3 + item->ColumnPos * *width + item->dayPos * dayWidth;
    return true;
}

void TNView::RepaintCardHover(TNViewItem* item, bool hover)
{
    plat::TPanel* panel = item->Panel.Get();
    if (panel == nullptr)
        return;
    const plat::TLabel* title = item->TitleLabel.Get();
    // Repainted at the panel's current size, so hover never changes the layout.
    PaintRecordImage(item, RecordOfCard(item), "TNView::RecordMouseMove",
                     title != nullptr ? title->Caption().c_str() : "", hover, panel->Height(), panel->Width());
}

void TNView::RecordMouseEnter(plat::TComponent* sender)
{
    // Entering paints the hover state just as a move does.
    RecordMouseMove(sender);
}

void TNView::RecordMouseMove(plat::TComponent* sender)
{
    Guarded("[TNView::RecordMouseMove]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        // Disabled cards are not repainted on hover, so no element of theirs becomes hovered.
        if (item != nullptr && item->Enabled == 1)
            RepaintCardHover(item, true);
    });
}

void TNView::RecordMouseLeave(plat::TComponent* sender)
{
    Guarded("[TNView::RecordMouseLeave]", [&] {
        TNViewItem* item = GetComponentByHandle(sender);
        if (item == nullptr)
            return;
        // Cleared before the repaint: a click after the mouse has left acts on nothing.
        item->HoveredElement = elNone;
        RepaintCardHover(item, false);
    });
}

bool TNView::RecordMouseClick(TNViewItem* item, TNPIMRecord* record, plat::TComponent* sender)
{
    (void)sender;
    return Guarded("[TNView::RecordMouseClick]", false, [&] {
        if (item == nullptr || record == nullptr || item->Enabled != 1)
            return false;
        // The ID is captured before any action, since the item may be freed during it.
        const uint32_t componentId = item->ComponentId;
        const int32_t pimPos = PIM.Has(item->pimSrvPos) ? item->pimSrvPos : 0;
        const uint32_t recordId = record->ID;
        // The element comes from the last hover paint, so a click acts on what was highlighted.
        switch (item->HoveredElement) {
        case elCheckbox:
        case elCheckmark:
            ToggleFinished(record, pimPos);
            break;
        case elDetail:
            ViewMain::OpenSideboard(recordId, 0);
            break;
        case elEdit:
            ViewMain::EditRecord(record, record->ParentID, nullptr);
            break;
        case elSubtask:
            ViewMain::EditRecord(nullptr, recordId, nullptr);
            break;
        case elDelete:
            if (ViewMain::DeleteRecordById(recordId, pimPos))
                AskForQuickSync();
            break;
        case elImportance:
            ViewMain::SetRecordImportancePimPos(pimPos);
            // The importance menu's tag carries the record ID; the data set position is handed
            // over just before.
            if (auto* menu = dynamic_cast<plat::TPopupMenu*>(ViewMain::popupRecordImportance())) {
                menu->SetTag(recordId);
                const plat::TPoint at = plat::Mouse::CursorPos();
                menu->Popup(at.x, at.y);
            }
            break;
        default:
            // No element hovered: the click is not handled and nothing is repainted.
            return false;
        }
        // The calls above may run nested loops in which a refill frees the
        // card: only a card that is still registered is repainted.
        if (TNViewItem* still = GetComponentById(componentId))
            RepaintCardHover(still, true);
        return true;
    });
}

void TNView::ToggleFinished(TNPIMRecord* record, int32_t pimPos)
{
    {
        // Released, with the UI-update flag cleared, on every way out.
        TNUiJobLock jobLock = g.WaitUntilSyncJobIsDone("RecordMouseClick", 1);
        // Any positive Finished becomes 0; zero or negative becomes 1, and the time is stamped
        // either way.
        record->Finished = record->Finished > 0 ? 0 : 1;
        record->FinishedTime = static_cast<uint32_t>(plat::UnixSeconds());
        ViewMain::ChangedRecordSaveSequence(pimPos, record, "RecordMouseClick");
    }
    // The sync is requested after the block ends, once the job lock has been released.
    AskForQuickSync();
}

void TNView::AskForQuickSync()
{
    g.FastSync("RecordMouseClick");
    // Flags the shown data for a UI update after asking for the fast sync.
    g.SetUpdateUiTag(__uiUpdateShownData, 0);
}

TNPIMRecord* TNView::RecordOfCard(TNViewItem* item)
{
    if (item == nullptr)
        return nullptr;
    // The cached pointer is used only when stamped in the current shown-data generation; otherwise
    // the record is looked up again by ID.
    if (item->recordPointer != nullptr && item->RecordPointerGeneration == ShownDataGeneration())
        return item->recordPointer;
    item->recordPointer = nullptr;
    // Same data-set fallback as elsewhere: an unlisted position means data set 0.
    TNPIM* pim = PIM[PIM.Has(item->pimSrvPos) ? item->pimSrvPos : 0];
    if (pim == nullptr || pim->Records == nullptr)
        return nullptr;
    TNModelReadGuard readGuard;
    return pim->Records->GetRecordByID(item->record_id);
}

void TNView::SetCardRecord(TNViewItem* item, TNPIMRecord* record)
{
    if (item == nullptr)
        return;
    item->recordPointer = record;
    // Keeping the ID lets the record be found again once a data replacement makes the pointer
    // stale; a null record leaves ID 0.
    item->record_id = record != nullptr ? record->ID : 0;
    item->RecordPointerGeneration = ShownDataGeneration();
}

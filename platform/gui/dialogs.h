#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

class TFont;

// Message box flags and answers, by the numbers the program uses.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// "Ne" is the default button, which Return answers: for a question whose
// "Ano" loses the user's work.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
// For a message that may open while the user types: keys answer the box only
// once the user could have read it, when it has been open a moment and the
// keyboard rested a moment before the key. Keys meant for the text do not
// close it unread; a click answers it at once.
constexpr uint32_t MB_NOTYPEAHEAD = 0x8000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box with the plain text, the buttons "OK" or "Ano" and "Ne" ("Ano"
// the default unless MB_DEFBUTTON2), and an icon by the flags. Main thread only: a worker posts it with
// RunOnMainThread and never waits for the answer. With nobody to ask (the
// offscreen platform) it returns the safe answer at once (IDOK, or IDNO for
// Yes/No) and logs one line.
// The box is modal to the form it blocks (the active modal form, else the
// main form) and stays in front of it, with the keyboard, also when the
// program shows, raises or activates that form again; alert windows beside it
// stay usable.
int MessageBox(const std::string& text, const std::string& caption, uint32_t flags);

// How many message boxes wait for their answer now, counting a nested one:
// work kept for after the open dialogs counts these too.
int OpenMessageBoxes();
// Closes every open message box, as its own escape would: each answers as
// one nobody answered (IDOK, or IDNO for Yes/No), whatever is clicked after.
void CloseMessageBoxes();
// Nobody is left to answer, for the rest of the run (the session ends): every
// open box closes as CloseMessageBoxes closes it, and every later one answers
// at once as unanswered, with one log line.
void EndQuestions();
// Runs on the main thread each time the last open message box has been
// answered; nullptr for none.
void SetMessageBoxesClosedHandler(std::function<void()> handler);

// The font chooser, starting from `font`; true and the font changed when the
// user confirmed. With nobody to ask it returns false and logs one line.
class FontDialog {
public:
    static bool Execute(TFont& font);
};

} // namespace plat

/*
 * Installs test hooks into the shared Seams() object for as long as each helper object lives. Each
 * constructor stores a callback or flag there, and each destructor clears it, so destroying either
 * of two live helpers of one kind clears the hook for both. The recorders and responders answer at
 * once from their public fields when the GUI code calls the hook. RealDialogDriver instead polls
 * every 5 ms for the active modal dialog, records it once, and answers it through Qt once `ready`
 * allows. ManualTimers forwards to the TimerScheduler singleton's manual clock.
 */
#include "platform/testing/gui_seams.h"

#include "platform/gui/font.h"
#include "platform/gui/internal/timer_scheduler.h"
#include "platform/testing/hang_bound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace plat::testing {

ScopedModalScript::ScopedModalScript(std::function<void(TForm& form)> script)
{
    Seams().modalScript = std::move(script);
}

ScopedModalScript::~ScopedModalScript()
{
    Seams().modalScript = nullptr;
}

MenuRecorder::MenuRecorder()
{
    // The lambda captures this, so the recorder must outlive every popup the hook sees; `choose`
    // is read after `during` runs, so `during` may still change the choice.
    Seams().popupScript = [this](const PopupRecord& popup) {
        popups.push_back(popup);
        if (during)
            during();
        return choose;
    };
}

MenuRecorder::~MenuRecorder()
{
    Seams().popupScript = nullptr;
}

MessageBoxResponder::MessageBoxResponder()
{
    Seams().messageBoxResponder = [this](const MessageBoxRecord& box) {
        boxes.push_back(box);
        if (during)
            during();
        // Queued answers are used first, in order: answers {2, 3} with otherwise 1 answer three
        // boxes 2, 3 and then 1.
        if (answers.empty())
            return otherwise;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
}

MessageBoxResponder::~MessageBoxResponder()
{
    Seams().messageBoxResponder = nullptr;
}

FontDialogResponder::FontDialogResponder()
{
    // Leaves `font` untouched and returns false unless `confirm` is set; `calls` counts cancelled
    // calls too.
    Seams().fontDialogResponder = [this](TFont& font) {
        ++calls;
        if (!confirm)
            return false;
        font.SetName(name);
        font.SetSize(size);
        return true;
    };
}

FontDialogResponder::~FontDialogResponder()
{
    Seams().fontDialogResponder = nullptr;
}

struct RealDialogDriver::Impl {
    QTimer poll;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceOpened;
    QPointer<QDialog> seen;
};

namespace {

// Snapshots a dialog when first seen: a message box's texts, buttons, width and whether its label
// shows the whole text, or a font dialog's current font; any other dialog gives only its title.
RealDialogDriver::Shown Describe(QDialog& dialog)
{
    RealDialogDriver::Shown shown;
    shown.title = dialog.windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        shown.text = box->text().toStdString();
        shown.plainText = box->textFormat() == Qt::PlainText;
        for (QAbstractButton* button : box->buttons())
            shown.buttons.push_back(button->text().toStdString());
        shown.width = box->width();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            // A wrapping label needs the height for its current width, while a non-wrapping one
            // needs its size hint's height and also its width.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            shown.textShowsWhole =
                label->height() >= needed && (label->wordWrap() || label->width() >= label->sizeHint().width());
        }
    } else if (auto* fonts = qobject_cast<QFontDialog*>(&dialog)) {
        shown.fontFamily = fonts->currentFont().family().toStdString();
        shown.fontPointSize = fonts->currentFont().pointSize();
    }
    return shown;
}

} // namespace

RealDialogDriver::RealDialogDriver() : impl_(std::make_unique<Impl>())
{
    Seams().realDialogsOffscreen = true;
    impl_->sinceStart.start();
    impl_->poll.setInterval(5);
    // Timer events are delivered inside a dialog's nested modal loop too, which is how an open
    // dialog gets answered while its caller is blocked.
    QObject::connect(&impl_->poll, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // With no dialog for more than kHangMs since construction, the poll stops for good,
            // and a dialog opened later is never answered.
            if (impl_->sinceStart.elapsed() > kHangMs)
                impl_->poll.stop();
            return;
        }
        // QPointer turns null once the last dialog is deleted, so a new dialog is recorded even if
        // it reuses the old address.
        if (dialog != impl_->seen) {
            impl_->seen = dialog;
            impl_->sinceOpened.start();
            shown.push_back(Describe(*dialog));
        }
        // This bound counts from when this dialog was first seen, not from construction.
        if (impl_->sinceOpened.elapsed() > kHangMs) {
            timedOut = true;
            dialog->reject();
        } else if (!ready || ready()) {
            Answer(*dialog);
        }
    });
    impl_->poll.start();
}

void RealDialogDriver::Answer(QDialog& dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        if (returnKey) {
            QWidget* focused = box->focusWidget();
            QTest::keyClick(focused != nullptr ? focused : box, Qt::Key_Return);
            return;
        }
        // A button is clicked only when its caption equals `press` exactly; with an empty `press`
        // or no match, Escape is sent.
        for (QAbstractButton* button : box->buttons())
            if (!press.empty() && button->text().toStdString() == press) {
                button->click();
                return;
            }
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (auto* fonts = qobject_cast<QFontDialog*>(&dialog); fonts != nullptr && accept) {
        QFont font(QString::fromStdString(family));
        font.setPointSize(pointSize);
        fonts->setCurrentFont(font);
        fonts->accept();
    } else {
        dialog.reject();
    }
}

RealDialogDriver::~RealDialogDriver()
{
    Seams().realDialogsOffscreen = false;
}

ManualTimers::ManualTimers()
{
    // The switch is not counted: with two instances, the first one destroyed turns the manual
    // clock off.
    TimerScheduler::Instance().UseManualClock(true);
}

ManualTimers::~ManualTimers()
{
    TimerScheduler::Instance().UseManualClock(false);
}

void ManualTimers::Advance(int64_t ms)
{
    TimerScheduler::Instance().AdvanceManualClock(ms);
}

int ManualTimers::ArmedCount() const
{
    return TimerScheduler::Instance().ArmedCount();
}

int ManualTimers::HandlersRunning() const
{
    return TimerScheduler::Instance().HandlersRunning();
}

} // namespace plat::testing

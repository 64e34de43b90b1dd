// The find and replace dialogs on Qt, and the message box.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <algorithm>

#include "platform/controls/FindDialogs.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// Being a local static, the hook is built on first use, so it can be set during static
// initialisation too.
std::function<void(const String&)>& MessageHook() {
    static std::function<void(const String&)> H;
    return H;
}

}  // namespace

// The dialog's window, made on the first Execute and kept until the component goes. The widgets
// are children of Dialog and are deleted with it. Replace stays null in a plain find dialog, and
// the other methods test it to tell the two kinds apart.
struct TFindDialog::TWindow {
    QDialog Dialog;
    QLineEdit* Find = nullptr;
    QLineEdit* Replace = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QRadioButton* Down = nullptr;
    QRadioButton* Up = nullptr;
    bool Placed = false;

    // The two buttons exclude each other: unchecking one alone leaves it checked.
    void SetDown(bool Value) { (Value ? Down : Up)->setChecked(true); }

    // Lays the widgets out in a grid: labels and checks in column 0, edits and direction buttons
    // in column 1, push buttons in column 2. The click handlers keep the bare Owner pointer, which
    // holds because the owner owns this window.
    explicit TWindow(TFindDialog* Owner) {
        auto* G = new QGridLayout(&Dialog);
        Dialog.setObjectName(Owner->HasReplace() ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
        Find = new QLineEdit(&Dialog);
        Find->setObjectName(QStringLiteral("FindText"));
        G->addWidget(new QLabel(QStringLiteral("Find what:"), &Dialog), 0, 0);
        G->addWidget(Find, 0, 1);
        // The rows below move down by one when there is a replace line. Cancel lands in row 3 of
        // the find dialog and in row 4 of the replace dialog, below Replace All in row 2.
        int Row = 1;
        if (Owner->HasReplace()) {
            Replace = new QLineEdit(&Dialog);
            G->addWidget(new QLabel(QStringLiteral("Replace with:"), &Dialog), Row, 0);
            G->addWidget(Replace, Row++, 1);
        }
        MatchCase = new QCheckBox(QStringLiteral("Match &case"), &Dialog);
        WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), &Dialog);
        Down = new QRadioButton(QStringLiteral("&Down"), &Dialog);
        Up = new QRadioButton(QStringLiteral("&Up"), &Dialog);
        MatchCase->setObjectName(QStringLiteral("MatchCase"));
        WholeWord->setObjectName(QStringLiteral("WholeWord"));
        Down->setObjectName(QStringLiteral("Down"));
        Up->setObjectName(QStringLiteral("Up"));
        G->addWidget(MatchCase, Row, 0);
        G->addWidget(Up, Row++, 1);
        G->addWidget(WholeWord, Row, 0);
        G->addWidget(Down, Row++, 1);
        auto* Next = new QPushButton(QStringLiteral("&Find Next"), &Dialog);
        Next->setDefault(true);
        Next->setObjectName(QStringLiteral("FindNext"));
        G->addWidget(Next, 0, 2);
        QObject::connect(Next, &QPushButton::clicked, [Owner] { Owner->ClickFindNext(); });
        // The cast finds the full type because the window is built from Execute, after the owner's
        // constructors have finished.
        if (auto* R = dynamic_cast<TReplaceDialog*>(Owner)) {
            auto* One = new QPushButton(QStringLiteral("&Replace"), &Dialog);
            auto* All = new QPushButton(QStringLiteral("Replace &All"), &Dialog);
            G->addWidget(One, 1, 2);
            G->addWidget(All, 2, 2);
            QObject::connect(One, &QPushButton::clicked, [R] { R->ClickReplace(false); });
            QObject::connect(All, &QPushButton::clicked, [R] { R->ClickReplace(true); });
        }
        auto* Cancel = new QPushButton(QStringLiteral("Cancel"), &Dialog);
        Cancel->setObjectName(QStringLiteral("Cancel"));
        G->addWidget(Cancel, Row, 2);
        // Hiding reads nothing back. Text typed but not used by a click is dropped, since the next
        // Show fills the fields from the owner again.
        QObject::connect(Cancel, &QPushButton::clicked, [this] { Dialog.hide(); });
        Dialog.setWindowTitle(Owner->HasReplace() ? QStringLiteral("Replace") : QStringLiteral("Find"));
    }

    // Loads the owner's texts and options into the widgets, then brings the dialog to the front.
    // The hide and disable options are applied here and not in SetOptions, so changing them on an
    // open dialog takes effect at the next Execute.
    void Show(TFindDialog* Owner) {
        Find->setText(ToQString(Owner->fFindText));
        if (Replace) Replace->setText(ToQString(static_cast<TReplaceDialog*>(Owner)->fReplaceText));
        MatchCase->setChecked(Owner->fOptions.Contains(frMatchCase));
        WholeWord->setChecked(Owner->fOptions.Contains(frWholeWord));
        SetDown(Owner->fOptions.Contains(frDown));
        const TFindOptions O = Owner->fOptions;
        MatchCase->setVisible(!O.Contains(frHideMatchCase));
        WholeWord->setVisible(!O.Contains(frHideWholeWord));
        Up->setVisible(!O.Contains(frHideUpDown));
        Down->setVisible(!O.Contains(frHideUpDown));
        MatchCase->setEnabled(!O.Contains(frDisableMatchCase));
        WholeWord->setEnabled(!O.Contains(frDisableWholeWord));
        Up->setEnabled(!O.Contains(frDisableUpDown));
        Down->setEnabled(!O.Contains(frDisableUpDown));
        // Set before the show, so that the window appears already tied to the modal window and in
        // its place.
        BesideModalWindow();
        Dialog.show();
        Dialog.raise();
    }

    // A modal window blocks every window that is not its own: opened from inside one (an
    // editor window shown modally), the dialog becomes its transient child and stays usable
    // beside it. Not owned by it, so either may go first.
    void BesideModalWindow() {
        QWidget* Modal = QApplication::activeModalWidget();
        QWindow* Parent = Modal && Modal != &Dialog ? Modal->windowHandle() : nullptr;
        // Forces the native window into being; before that windowHandle() returns null and no
        // transient parent could be set.
        Dialog.winId();
        // Without a modal window Parent is null, which also undoes the tie left by an earlier
        // show.
        if (QWindow* W = Dialog.windowHandle()) W->setTransientParent(Parent);
        if (!Modal || Placed) return;
        // First shown: in the window's lower right corner, leaving its menu, its tools and the
        // text's start in view.
        Placed = true;
        Dialog.adjustSize();
        const QRect R = Modal->frameGeometry();
        // With a frame from 100 to 899 and a dialog 300 wide, the left edge goes to 899 - 300 - 8
        // = 591. The maximum keeps the dialog's top left corner inside a window smaller than the
        // dialog.
        Dialog.move(std::max(R.left(), R.right() - Dialog.width() - 8),
                    std::max(R.top(), R.bottom() - Dialog.height() - 48));
    }
};

TFindDialog::TFindDialog(TComponent* AOwner) : TComponent(AOwner) {}
// Defined here because deleting fWindow needs the complete TWindow.
TFindDialog::~TFindDialog() = default;

void TFindDialog::SetFindText(const String& Value) {
    fFindText = Value;
    if (fWindow) fWindow->Find->setText(ToQString(Value));
}

void TFindDialog::SetOptions(TFindOptions Value) {
    fOptions = Value;
    if (!fWindow) return;
    fWindow->MatchCase->setChecked(Value.Contains(frMatchCase));
    fWindow->WholeWord->setChecked(Value.Contains(frWholeWord));
    fWindow->SetDown(Value.Contains(frDown));
}

// Returns at once with true: the dialog is not modal, and what the user does arrives later through
// OnFind or OnReplace.
bool TFindDialog::Execute() {
    qt::EnsureApplication();
    if (!fWindow) fWindow = std::make_unique<TWindow>(this);
    fWindow->Show(this);
    return true;
}

void TFindDialog::CloseDialog() {
    if (fWindow) fWindow->Dialog.hide();
}

bool TFindDialog::Showing() const { return fWindow && fWindow->Dialog.isVisible(); }

// Takes the user's input over into the fields. The click methods call it first so that their
// handlers see current values; before the first Execute there is no window, and the fields stay as
// set.
void TFindDialog::ReadWindow() {
    if (!fWindow) return;
    fFindText = FromQString(fWindow->Find->text());
    const auto Flag = [this](TFindOption O, bool On) { On ? fOptions.Include(O) : fOptions.Exclude(O); };
    Flag(frMatchCase, fWindow->MatchCase->isChecked());
    Flag(frWholeWord, fWindow->WholeWord->isChecked());
    Flag(frDown, fWindow->Down->isChecked());
    if (fWindow->Replace) static_cast<TReplaceDialog*>(this)->SetReplaceText(FromQString(fWindow->Replace->text()));
}

// Exactly one of the three action flags is left set, so a handler can tell which button was
// pressed. ClickReplace keeps the same rule.
void TFindDialog::ClickFindNext() {
    ReadWindow();
    fOptions.Include(frFindNext);
    fOptions.Exclude(frReplace);
    fOptions.Exclude(frReplaceAll);
    if (OnFind) OnFind(this);
}

void TReplaceDialog::SetReplaceText(const String& Value) {
    fReplaceText = Value;
    if (fWindow && fWindow->Replace) fWindow->Replace->setText(ToQString(Value));
}

// With All true, frReplaceAll is set and frReplace and frFindNext are cleared; with All false,
// frReplace is the one that stays.
void TReplaceDialog::ClickReplace(bool All) {
    ReadWindow();
    fOptions.Exclude(frFindNext);
    fOptions.Exclude(All ? frReplace : frReplaceAll);
    fOptions.Include(All ? frReplaceAll : frReplace);
    if (OnReplace) OnReplace(this);
}

void ShowMessage(const String& Text) {
    // A hook takes the text in place of the box, and then no application object is needed and
    // nothing blocks.
    if (MessageHook()) {
        MessageHook()(Text);
        return;
    }
    qt::EnsureApplication();
    // The text is shown as it is: nothing in it is read as formatting.
    QMessageBox Box(QMessageBox::Information, QApplication::applicationDisplayName(), ToQString(Text), QMessageBox::Ok);
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

// An empty function brings the message box back.
void SetShowMessageHook(std::function<void(const String&)> Hook) { MessageHook() = std::move(Hook); }

}  // namespace kesto

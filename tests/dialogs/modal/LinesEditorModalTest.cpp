// The lines editor shown modally and driven by clicks and keys inside its exec(): the find
// dialog beside it, Find Next and the not-found box, style buttons, Apply, OK, Cancel and
// the close box, checked on the edited control once the window has closed.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialogs/KestoLns.h"
#include "tests/dialogs/modal/ModalScript.h"

namespace kesto {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr const char* Lines = "FrmKestoLines";
constexpr const char* Find = "FindDialog";

QWidget* W() { return TopLevel(Lines); }
// Null when the find dialog is closed or hidden, so it also serves to check that the dialog has
// gone.
QWidget* F() { return TopLevel(Find); }

// The window and the find dialog beside it in one picture: the screen where there is one,
// else the two windows drawn where they stand.
bool SaveWindowsPicture(const char* Name) {
    // The variable chooses where pictures go; without it they land in the system's temporary
    // directory.
    const char* dir = std::getenv("KESTO_TEST_OUTPUT_DIR");
    fs::path p = dir ? fs::path(dir) : fs::temp_directory_path();
    fs::create_directories(p);
    const QString File = QString::fromStdString((p / Name).string());
    // Window 0 stands for the whole screen, so this picture also has the window frames and
    // whatever else is on show.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return QGuiApplication::primaryScreen()->grabWindow(0).save(File, "PNG");
    const QRect All = W()->frameGeometry().united(F()->frameGeometry());
    QImage Img(All.size(), QImage::Format_RGB32);
    Img.fill(Qt::darkGray);
    QPainter P(&Img);
    // geometry() leaves out the frame that All includes. With All starting at (100, 50) and a
    // window's contents at (104, 74), they are drawn at (4, 24) and the frame's place stays grey.
    // The find dialog is drawn last and so lies on top where the two overlap.
    for (QWidget* Top : {W(), F()}) P.drawPixmap(Top->geometry().topLeft() - All.topLeft(), Top->grab());
    P.end();
    return Img.save(File, "PNG");
}

// Two controls are in play: fOwn is the one handed to the window, and Edited() is the window's
// own, which receives the clicks and keys. Most steps look at the second, and the checks after Run
// at the first.
struct LinesEditorModal : ::testing::Test {
    void SetUp() override {
        fOwn.SetStaticFormat(true);
        fOwn.SetText(Original);
        // Setting the text must not count as an edit, or the later checks that fOwn has nothing to
        // undo would mean nothing.
        fOwn.ClearUndo();
        // Has to be set before ShowModal, as this is how the window learns which control it edits.
        fForm.MyMemo = &fOwn;
    }
    // Runs the window modally with the script inside it; true when closed with OK.
    bool Run() {
        fScript.Start();
        const bool OK = fForm.ShowModal();
        // The result alone does not tell a cancelled window from one the script closed after
        // giving up, so both are checked.
        EXPECT_TRUE(fScript.Done());
        return OK;
    }
    TKestoMemo* Edited() { return fForm.KestoMemo1(); }
    // Makes a condition to be tried on each turn of the loop. The offset is copied into it because
    // the condition outlives this call.
    TModalScript::TReady CaretAt(int32_t Offset) {
        return [this, Offset] { return Edited()->SelStart() == Offset; };
    }
    static bool EndsWith(const String& S, StringView End) {
        // The size is compared first, since the subtraction is unsigned and would wrap for a text
        // shorter than End.
        return S.size() >= End.size() && StringView(S).substr(S.size() - End.size()) == End;
    }
    String Selected() { return Edited()->SelText(); }

    // Offsets count from 0 and the line break takes two: "cat" is at 4 to 7, "Cat" at 13 to 16 and
    // the last "cat" at 27 to 30, which is also the end of the text. The tests wait for the caret
    // at these places.
    static constexpr const char16_t* Original = u"one cat, two Cats\r\nno more cat";
    // Declared before the form, which holds a pointer to it, so that it is destroyed after the
    // form.
    TKestoMemo fOwn{nullptr};
    TFrmKestoLines fForm;
    TModalScript fScript;
};

TEST_F(LinesEditorModal, FindDialogBesideTheWindowThenFindNextAndTheNotFoundBox) {
    fScript
        .Step("the window shows", TModalScript::Showing(Lines),
              [&] {
                  EXPECT_EQ(Child<QLabel>(W(), "LblOffset")->text(), u"0"_qs);
                  EXPECT_EQ(Child<QLabel>(W(), "LblPar")->text(), u"1"_qs);
                  // There is nothing to repeat until a first search has been made.
                  EXPECT_FALSE(Child<QAction>(W(), "FindNext1")->isEnabled());
                  EXPECT_FALSE(Child<QToolButton>(W(), "BtnUndo")->isEnabled());
                  Click(Child<QToolButton>(W(), "SpeedBtnSearch"));
              })
        .Step("the find dialog shows", TModalScript::Showing(Find),
              [&] {
                  EXPECT_TRUE(Child<QCheckBox>(F(), "WholeWord")->isHidden());
                  EXPECT_FALSE(Child<QCheckBox>(F(), "MatchCase")->isHidden());
                  EXPECT_TRUE(Child<QRadioButton>(F(), "Down")->isChecked());
                  TypeInto(Child<QLineEdit>(F(), "FindText"), u"cat"_qs);
                  // A click that the modal window would swallow if the dialog were not its own.
                  Click(Child<QPushButton>(F(), "FindNext"));
              })
        // The search hands the keyboard back to the window.
        .Step(
            "the first match is selected", [&] { return CaretAt(7)() && QApplication::activeWindow() == W(); },
            [&] {
                // A search downwards leaves the caret behind the match: it starts at 4 and has 3
                // characters, hence 7.
                EXPECT_EQ(Selected(), u"cat");
                EXPECT_EQ(Child<QLabel>(W(), "LblOffset")->text(), u"7"_qs);
                EXPECT_TRUE(Child<QAction>(W(), "FindNext1")->isEnabled());
                EXPECT_TRUE(F()->isVisible());  // it stays open beside the window
                EXPECT_TRUE(SaveWindowsPicture("lines-editor-find.png"));
                // F3 goes to the window and not to the find dialog, which is why the step also
                // waited for the window to be active again.
                Key(W(), Qt::Key_F3);
            })
        .Step("F3 finds the next one, in any case", CaretAt(16),
              [&] {
                  // Match case was left off, so "cat" also finds the capitalised word at 13.
                  EXPECT_EQ(Selected(), u"Cat");
                  // Triggers the action itself this time, so the repeat is tried without the
                  // shortcut too.
                  Child<QAction>(W(), "FindNext1")->trigger();
              })
        .Step("and the one in the next paragraph", CaretAt(30),
              [&] {
                  EXPECT_EQ(Selected(), u"cat");
                  EXPECT_EQ(Child<QLabel>(W(), "LblPar")->text(), u"2"_qs);
                  // The caret is at 30, the end of the text. The search does not start again from
                  // the top, where it would find the first "cat", but reports that nothing was
                  // found.
                  Key(W(), Qt::Key_F3);
              })
        .Step("nothing more is found", TModalScript::ModalIs<QMessageBox>(),
              [&] {
                  EXPECT_EQ(ModalOf<QMessageBox>()->text(), u"Search string not found"_qs);
                  Click(ModalOf<QMessageBox>()->button(QMessageBox::Ok));
              })
        .Step("the selection stayed; an edit", TModalScript::ModalIs(Lines),
              [&] {
                  EXPECT_EQ(Selected(), u"cat");
                  // Moving to the end also drops the selection; otherwise the typed text would
                  // replace the "cat" that is still selected.
                  Click(Child<QToolButton>(W(), "BtnEnd"));
                  Type(W(), " dog");
              })
        .Step(
            "and OK", [&] { return EndsWith(Edited()->Text(), u" dog"); },
            [&] {
                EXPECT_TRUE(Child<QPushButton>(W(), "BtnApply")->isEnabled());
                Click(Child<QPushButton>(W(), "BtnOk"));
            });
    EXPECT_TRUE(Run());
    // The window's text reaches the caller's control with OK, without Apply having been clicked.
    EXPECT_EQ(fOwn.Text(), String(Original) + u" dog");
    EXPECT_FALSE(fForm.FindDialog1()->Showing());  // it went with the window
}

TEST_F(LinesEditorModal, UpwardsAndMatchCaseFromTheDialog) {
    fScript
        .Step("the window shows", TModalScript::Showing(Lines),
              [&] {
                  // The search upwards starts at the caret, so the caret must first be behind the
                  // matches.
                  Click(Child<QToolButton>(W(), "BtnEnd"));
                  Child<QAction>(W(), "Find1")->trigger();
              })
        .Step("the find dialog shows", TModalScript::Showing(Find),
              [&] {
                  TypeInto(Child<QLineEdit>(F(), "FindText"), u"Cat"_qs);
                  Click(Child<QCheckBox>(F(), "MatchCase"));
                  Click(Child<QRadioButton>(F(), "Up"));
                  Click(Child<QPushButton>(F(), "FindNext"));
              })
        .Step(
            "the last match in that case, caret at its start",
            [&] { return CaretAt(13)() && QApplication::activeWindow() == W(); },
            [&] {
                // With match case on, the "cat" at 27 is passed over. Going upwards the caret ends
                // in front of the match, at 13 and not at 16.
                EXPECT_EQ(Selected(), u"Cat");
                // Repeats with the same direction and case. Above 13 there is only the lower-case
                // "cat" at 4, so the not-found box must come.
                Key(W(), Qt::Key_F3);
            })
        .Step("no other one", TModalScript::ModalIs<QMessageBox>(),
              [&] { Click(ModalOf<QMessageBox>()->button(QMessageBox::Ok)); })
        .Step("Cancel", TModalScript::ModalIs(Lines), [&] { Click(Child<QPushButton>(W(), "BtnCancel")); });
    EXPECT_FALSE(Run());
    EXPECT_EQ(fOwn.Text(), Original);
}

TEST_F(LinesEditorModal, FindNextWithNothingSearchedForOpensTheDialog) {
    fScript
        .Step("the window shows", TModalScript::Showing(Lines),
              [&] { Click(Child<QToolButton>(W(), "SpeedBtnSearch")); })
        .Step("an empty search", TModalScript::Showing(Find), [&] { Click(Child<QPushButton>(F(), "FindNext")); })
        .Step("finds nothing", TModalScript::ModalIs<QMessageBox>(),
              [&] { Click(ModalOf<QMessageBox>()->button(QMessageBox::Ok)); })
        .Step(
            "the search is over",
            [&] { return Child<QAction>(W(), "FindNext1")->isEnabled() && QApplication::activeWindow() == W(); },
            [&] {
                Click(Child<QPushButton>(F(), "Cancel"));
                // Must be gone before F3 is pressed, or the next step would be ready at once with
                // the old dialog.
                EXPECT_EQ(F(), nullptr);
                // The action is enabled by now but there is still no text to look for, so F3 has
                // to ask for one.
                Key(W(), Qt::Key_F3);
            })
        .Step("F3 brings it back", TModalScript::Showing(Find), [&] {
            // The dialog came instead of another not-found box, not along with one.
            EXPECT_EQ(ModalOf<QMessageBox>(), nullptr);
            Click(Child<QPushButton>(W(), "BtnCancel"));
        });
    EXPECT_FALSE(Run());
}

// The window's close box cancels like the Cancel button. (Escape stays with the text: the
// editing control takes every key.)
TEST_F(LinesEditorModal, ClosingTheWindowAfterApplyTakesTheTextBack) {
    // The caret starts at 0, so the typed text lands in front of the original.
    fScript.Step("the window shows", TModalScript::Showing(Lines), [&] { Type(W(), "New "); })
        .Step(
            "typed; Apply", [&] { return Edited()->Text().starts_with(u"New "); },
            [&] {
                Click(Child<QPushButton>(W(), "BtnApply"));
                // Apply writes to the caller's control while the window is still open, which gives
                // the close below something to take back.
                EXPECT_EQ(fOwn.Text(), u"New " + String(Original));
                // With the change handed over, there is nothing left to apply until the next edit.
                EXPECT_FALSE(Child<QPushButton>(W(), "BtnApply")->isEnabled());
                W()->close();
            });
    EXPECT_FALSE(Run());
    EXPECT_EQ(fOwn.Text(), Original);
}

TEST_F(LinesEditorModal, StyleButtonsShowTheStyleAndCancelLeavesTheControl) {
    // Set on the caller's control before the window opens, so the last check can show that Cancel
    // left its caret alone.
    fOwn.SetSelStart(4);
    fScript
        .Step("the window shows", TModalScript::Showing(Lines),
              [&] {
                  EXPECT_FALSE(Child<QToolButton>(W(), "SpeedBtnBold")->isChecked());
                  Key(W(), Qt::Key_A, Qt::ControlModifier);  // Select All from the menu
              })
        .Step(
            "all selected; Bold", [&] { return Edited()->SelLength() != 0; },
            [&] {
                Click(Child<QToolButton>(W(), "SpeedBtnBold"));
                // The style is kept in the text itself as a code character, so the bold command
                // can be seen there directly.
                EXPECT_NE(Edited()->Text().find(u'\x02'), String::npos);
                EXPECT_TRUE(Child<QPushButton>(W(), "BtnApply")->isEnabled());
                // Takes the caret out of the selection, so that the button next shows the style at
                // the caret and not that of the selected text.
                Click(Child<QToolButton>(W(), "BtnStart"));
                EXPECT_EQ(Child<QLabel>(W(), "LblOffset")->text(), u"0"_qs);
                Key(W(), Qt::Key_End);  // the end of the first line is inside the bold text
            })
        .Step(
            "the caret in the bold text shows Bold down",
            [&] { return Child<QToolButton>(W(), "SpeedBtnBold")->isChecked(); },
            [&] {
                EXPECT_FALSE(Child<QToolButton>(W(), "SpeedBtnItalic")->isChecked());
                // The toolbar goes from the Setup menu.
                Child<QAction>(W(), "Toolbar1")->trigger();
                EXPECT_TRUE(Child<QWidget>(W(), "PanToolbar")->isHidden());
                EXPECT_FALSE(Child<QAction>(W(), "Toolbar1")->isChecked());
                Click(Child<QPushButton>(W(), "BtnCancel"));
            });
    EXPECT_FALSE(Run());
    EXPECT_EQ(fOwn.Text(), Original);
    // The text being equal is not enough: an edit written and taken back could still leave an undo
    // step behind.
    EXPECT_FALSE(fOwn.CanUndo());
    EXPECT_EQ(fOwn.SelStart(), 4);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

// A menu shortcut that is also one of the control's own keys runs once: the style goes on.
TEST_F(LinesEditorModal, CtrlBFromTheMenuTogglesBoldOnce) {
    const auto Codes = [&] {
        // Kept in a variable so that both iterators come from the same string.
        const String T = Edited()->Text();
        return std::count(T.begin(), T.end(), u'\x02');
    };
    fScript
        .Step("the window shows", TModalScript::Showing(Lines),
              [&] {
                  Edited()->SetSelStart(4);
                  Edited()->SetSelLength(3);  // "cat"
                  Key(W(), Qt::Key_B, Qt::ControlModifier);
              })
        .Step(
            "the word is bold", [&] { return Codes() > 0; },
            [&] {
                // One code goes before the word and one after it. If the key ran the command
                // twice, the second run would take the style off again and the step would never
                // become ready.
                EXPECT_EQ(Codes(), 2);
                Click(Child<QPushButton>(W(), "BtnOk"));
            });
    EXPECT_TRUE(Run());
    // The literal is split because a hex escape takes every hex digit after it: in one piece, the
    // "c" and "a" of "cat" would become part of the code.
    EXPECT_EQ(fOwn.Text(),
              u"one \x02"
              u"cat\x02, two Cats\r\nno more cat");
}

TEST_F(LinesEditorModal, FontDialogThenApplyGivesTheControlTheFont) {
    fScript.Step("the window shows", TModalScript::Showing(Lines), [&] { Child<QAction>(W(), "MnuFont")->trigger(); })
        .Step("the font dialog", TModalScript::ModalIs<QFontDialog>(),
              [&] {
                  QFont Chosen(u"DejaVu Sans"_qs);
                  // The next step waits for this size in the edited control, which shows that the
                  // dialog's answer was taken.
                  Chosen.setPointSize(17);
                  ModalOf<QFontDialog>()->setCurrentFont(Chosen);
                  Click(ModalOf<QFontDialog>()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
              })
        .Step(
            "the font is taken; Apply", [&] { return Edited()->Font()->Size() == 17; },
            [&] {
                EXPECT_TRUE(fForm.FontChanged());
                EXPECT_TRUE(Child<QPushButton>(W(), "BtnApply")->isEnabled());
                Click(Child<QPushButton>(W(), "BtnApply"));
                // Comes after Apply, to show that Cancel treats an applied font differently from
                // applied text, which it takes back.
                Click(Child<QPushButton>(W(), "BtnCancel"));
            });
    EXPECT_FALSE(Run());
    EXPECT_EQ(fOwn.Font()->Size(), 17);  // a font applied stays after Cancel
    EXPECT_EQ(fOwn.Font()->Name(), u"DejaVu Sans");
    EXPECT_EQ(fOwn.Text(), Original);
    EXPECT_FALSE(fOwn.CanUndo());
}

// The toolkit's file dialogs: Open reads the file; Save As adds ".TXT" before it asks
// whether to replace a file, so "notes" never silently replaces notes.TXT.
TEST_F(LinesEditorModal, OpenAndSaveAsThroughTheFileDialogs) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path Dir = fs::temp_directory_path() / ("kesto-lines-modal-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    { std::ofstream(Dir / "input.txt") << "read from a file"; }
    { std::ofstream(Dir / "notes.TXT") << "keep me"; }
    const auto Read = [](const fs::path& P) {
        // A file that cannot be opened reads as an empty string, so a missing file fails the
        // comparisons below.
        std::ifstream F(P);
        return std::string((std::istreambuf_iterator<char>(F)), {});
    };
    const auto FileName = [](const fs::path& P) { return QString::fromStdString(P.string()); };
    // Puts a name into the running file dialog and confirms it. (Set, not typed: typing opens
    // the name completer's popup, which would take the click.)
    const auto Answer = [](const QString& Name) {
        // The object names used here are those of the toolkit's own file dialog, so the lookups
        // need that one and not the platform's. Call this only from a step that waited for it.
        auto* D = ModalOf<QFileDialog>();
        D->findChild<QLineEdit*>(u"fileNameEdit"_qs)->setText(Name);
        // The button is found by its role, so the same helper confirms both the open and the save
        // dialog.
        for (QAbstractButton* B : D->findChild<QDialogButtonBox*>(u"buttonBox"_qs)->buttons())
            if (D->findChild<QDialogButtonBox*>(u"buttonBox"_qs)->buttonRole(B) == QDialogButtonBox::AcceptRole)
                return Click(B);
        ADD_FAILURE() << "the file dialog has no accept button";
    };
    fScript
        .Step("the window shows", TModalScript::Showing(Lines), [&] { Click(Child<QToolButton>(W(), "SpeedBtnOpen")); })
        .Step("the open dialog", TModalScript::ModalIs<QFileDialog>(), [&] { Answer(FileName(Dir / "input.txt")); })
        .Step(
            "the file is read; Save As", [&] { return Edited()->Text() == u"read from a file"; },
            [&] { Child<QAction>(W(), "SaveAs1")->trigger(); })
        .Step("the save dialog", TModalScript::ModalIs<QFileDialog>(), [&] { Answer(FileName(Dir / "notes")); })
        .Step("asked about notes.TXT", TModalScript::ModalIs<QMessageBox>(),
              [&] {
                  // Only "notes" was entered, so the full name in the question shows that the
                  // ending was added before the file was looked for.
                  EXPECT_TRUE(ModalOf<QMessageBox>()->text().contains(u"notes.TXT"_qs));
                  Click(ModalOf<QMessageBox>()->button(QMessageBox::No));
              })
        .Step("back in the save dialog: cancelled", TModalScript::ModalIs<QFileDialog>(),
              [&] { ModalOf<QFileDialog>()->reject(); })
        .Step("nothing written; Save As again", TModalScript::ModalIs(Lines),
              [&] {
                  EXPECT_EQ(Read(Dir / "notes.TXT"), "keep me");
                  // Neither the refused name nor the cancelled dialog has replaced the name of the
                  // file that was opened.
                  EXPECT_EQ(fForm.EditFile(), Utf8ToString((Dir / "input.txt").string()));
                  Child<QAction>(W(), "SaveAs1")->trigger();
              })
        .Step("the save dialog again", TModalScript::ModalIs<QFileDialog>(), [&] { Answer(FileName(Dir / "notes")); })
        .Step("this time replace it", TModalScript::ModalIs<QMessageBox>(),
              [&] { Click(ModalOf<QMessageBox>()->button(QMessageBox::Yes)); })
        .Step(
            "written under the name asked about; OK",
            [&] { return fForm.EditFile() == Utf8ToString((Dir / "notes.TXT").string()); },
            [&] {
                EXPECT_NE(Read(Dir / "notes.TXT").find("read from a file"), std::string::npos);
                // The text went only to the name with the ending; no second file was made under
                // the name as entered.
                EXPECT_FALSE(fs::exists(Dir / "notes"));
                Click(Child<QPushButton>(W(), "BtnOk"));
            });
    EXPECT_TRUE(Run());
    EXPECT_EQ(fOwn.Text(), u"read from a file");
    fs::remove_all(Dir);
}

}  // namespace
}  // namespace kesto

// The lines editor's working side: showing twice, Apply, OK and Cancel and what they do
// to the edited control, and the file commands' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "dialogs/KestoLns.h"

namespace kesto {
namespace {

namespace fs = std::filesystem;

// Counts the font notifications a control sends, which come from its own font handler.
class TFontCounter : public IkssNotify {
public:
    // Counts calls, not changes, so a handler called twice for one change shows as an increase of
    // two.
    void Notify(TComponent*, TksEvents Events) override {
        if (Events.Contains(kseFontChanged)) ++Count;
    }
    int Count = 0;
};

struct LinesEditor : ::testing::Test {
    void SetUp() override {
        fOwn.SetText(u"first line\r\nsecond line");
        // Setting the text must not count as an undo step: the tests read CanUndo as the sign that
        // the form has written to this control.
        fOwn.ClearUndo();
        fForm.MyMemo = &fOwn;
    }
    // Declared before the form and so destroyed after it: the form's MyMemo pointer stays valid
    // for the form's whole life.
    TKestoMemo fOwn{nullptr};
    TFrmKestoLines fForm;
};

TEST_F(LinesEditor, ShowingTwiceKeepsTheControlsOwnFontHandler) {
    TFontCounter counter;
    // Registered before the first showing, so it stands for a handler the control already had when
    // the form opened.
    fForm.KestoMemo1()->NotifyList()->Register(&counter);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fForm.FormShow();
        EXPECT_FALSE(fForm.ApplyEnabled());
        EXPECT_EQ(fForm.LblOffset(), u"0");
        EXPECT_EQ(fForm.LblPar(), u"1");
        // Read after FormShow, so that notifications from setting up the control are not counted.
        const int before = counter.Count;
        // Relative to the current size, so that it is a real change in each round.
        fForm.KestoMemo1()->Font()->SetSize(fForm.KestoMemo1()->Font()->Size() + 2);
        EXPECT_TRUE(fForm.FontChanged());
        EXPECT_TRUE(fForm.ApplyEnabled());
        // Exactly one more: the form notices the change itself without silencing this handler or
        // making it run twice.
        EXPECT_EQ(counter.Count, before + 1);
        fForm.BtnCancelClick();
    }
    // Closed: the control's own handler alone answers.
    const int before = counter.Count;
    fForm.KestoMemo1()->Font()->SetSize(30);
    EXPECT_EQ(counter.Count, before + 1);
    // The control is a fixture member and outlives the local counter, so the registration must end
    // here.
    fForm.KestoMemo1()->NotifyList()->Unregister(&counter);
}

TEST_F(LinesEditor, CancelWithoutApplyLeavesTheControlAndItsUndo) {
    fOwn.SetSelStart(5);
    fForm.FormShow();
    fForm.KestoMemo1()->SetText(u"changed");
    EXPECT_TRUE(fForm.ApplyEnabled());
    fForm.BtnCancelClick();
    EXPECT_EQ(fOwn.Text(), u"first line\r\nsecond line");
    // The text alone would also match if it had been written back unchanged; an empty undo shows
    // that it was never written.
    EXPECT_FALSE(fOwn.CanUndo());
    EXPECT_EQ(fOwn.SelStart(), 5);

    // OK without a change does nothing either.
    fForm.FormShow();
    fForm.BtnOkClick();
    EXPECT_FALSE(fOwn.CanUndo());
}

TEST_F(LinesEditor, ApplyThenCancelRestoresTheTextButKeepsTheFont) {
    fForm.FormShow();
    fForm.KestoMemo1()->SetText(u"new text");
    fForm.KestoMemo1()->Font()->SetSize(21);
    fForm.BtnApplyClick();
    // Apply takes the present state as applied, so the button goes off until the next change.
    EXPECT_FALSE(fForm.ApplyEnabled());
    EXPECT_EQ(fOwn.Text(), u"new text");
    EXPECT_EQ(fOwn.Font()->Size(), 21);
    // Cancel still goes back to the text from when the form was shown, not to the last applied
    // one. The size 21 stays.
    fForm.BtnCancelClick();
    EXPECT_EQ(fOwn.Text(), u"first line\r\nsecond line");
    EXPECT_EQ(fOwn.Font()->Size(), 21);

    // A font alone is applied without rewriting the text.
    fOwn.ClearUndo();
    fForm.FormShow();
    fForm.KestoMemo1()->AltFont()->SetSize(9);
    EXPECT_TRUE(fForm.ApplyEnabled());
    fForm.BtnOkClick();
    EXPECT_EQ(fOwn.AltFont()->Size(), 9);
    // Undo was cleared before this showing, so a rewrite of the text would be visible here.
    EXPECT_FALSE(fOwn.CanUndo());
}

TEST_F(LinesEditor, StyleButtonsFollowStaticFormat) {
    fOwn.SetStaticFormat(false);
    fForm.FormShow();
    EXPECT_FALSE(fForm.StyleButtonsEnabled());
    fOwn.SetStaticFormat(true);
    // The form takes over the static format when shown, so the change on the control needs a new
    // showing to reach the buttons.
    fForm.FormShow();
    EXPECT_TRUE(fForm.StyleButtonsEnabled());
    fForm.KestoMemo1()->SelectAll();
    fForm.StyleClick(kfsBold);
    fForm.KestoMemo1()->SetSelStart(3);
    fForm.KestoMemo1()->SetSelLength(0);
    // Here there is no selection, only a caret: the command has to cope with both.
    fForm.StyleClick(kfsItalic);
    EXPECT_TRUE(fForm.ApplyEnabled());
}

TEST_F(LinesEditor, AFailedLoadKeepsTheNameAndSaveGoesToIt) {
    const fs::path dir = fs::temp_directory_path() / ("kesto-lines-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const String good = Utf8ToString((dir / "notes.txt").string());
    { std::ofstream(dir / "notes.txt") << "saved text\n"; }
    fForm.FormShow();
    fForm.LoadFile(good);
    EXPECT_EQ(fForm.EditFile(), good);
    EXPECT_THROW(fForm.LoadFile(Utf8ToString((dir / "missing.txt").string())), EStreamError);
    EXPECT_EQ(fForm.EditFile(), good);
    fForm.KestoMemo1()->SetText(u"edited");
    // Saves without asking, to the name from the last load that succeeded. Had the failed load
    // replaced it, the text would go to "missing.txt".
    fForm.Save1Click();
    std::ifstream f(dir / "notes.txt");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    // Only the start is compared, which leaves open whether a line end follows.
    EXPECT_EQ(s.substr(0, 6), "edited");

    // Save As: the suffix goes on before the name is used.
    fForm.SaveAsHook = [&]() -> std::optional<String> { return Utf8ToString((dir / "plain").string()); };
    fForm.SaveAs1Click();
    EXPECT_EQ(fForm.EditFile(), Utf8ToString((dir / "plain.TXT").string()));
    EXPECT_TRUE(fs::exists(dir / "plain.TXT"));
    fs::remove_all(dir);
}

// Searches with the dialog's settings; a miss is reported and leaves the selection.
TEST_F(LinesEditor, FindNextRepeatsTheSearchAndReportsAMiss) {
    std::vector<String> messages;
    // The hook holds a reference to the local vector, so it is taken out again at the end of the
    // test.
    SetShowMessageHook([&](const String& m) { messages.push_back(m); });
    fForm.FormShow();
    EXPECT_FALSE(fForm.FindNextEnabled());
    // Nothing searched for yet: Find Next asks for the text.
    fForm.FindNext1Click();
    EXPECT_TRUE(fForm.FindDialog1()->Showing());
    EXPECT_TRUE(messages.empty());
    fForm.FindDialog1()->CloseDialog();

    fForm.FindDialog1()->SetFindText(u"LINE");
    // SelStart gives the end of the match: "line" covers 6 to 9, so the caret is at 10; the second
    // covers 19 to 22, after the two line-end characters, giving 23. The third search misses and
    // stays there.
    const struct {
        bool Found;
        int32_t Caret;
    } steps[] = {{true, 10}, {true, 23}, {false, 23}};
    for (const auto& step : steps) {
        fForm.FindNext1Click();
        EXPECT_EQ(fForm.KestoMemo1()->SelStart(), step.Caret);
        // The count is cumulative, so both hits must have been silent.
        EXPECT_EQ(messages.size(), step.Found ? 0u : 1u);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"Search string not found");
    EXPECT_EQ(fForm.KestoMemo1()->SelText(), u"line");
    EXPECT_TRUE(fForm.FindNextEnabled());
    // Match case finds nothing in lower-case text; the window's text is not touched.
    fForm.FindDialog1()->SetOptions({frMatchCase, frHideWholeWord});
    fForm.FindNext1Click();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(fForm.ApplyEnabled());
    SetShowMessageHook(nullptr);
}

TEST(LinesEditorNames, ShowingWithoutAControlIsRefused) {
    TFrmKestoLines form;
    EXPECT_THROW(form.FormShow(), EInvalidOperation);
}

// A dot at the end of the name already counts as a suffix, while one in a directory name, as in
// "/a.b/notes", does not. An existing suffix is kept as written.
TEST(LinesEditorNames, DefaultSuffix) {
    struct Row {
        const char16_t* In;
        const char16_t* Out;
    } rows[] = {{u"notes", u"notes.TXT"},
                {u"notes.txt", u"notes.txt"},
                {u"notes.", u"notes."},
                {u"/a.b/notes", u"/a.b/notes.TXT"},
                {u"/x/n.md", u"/x/n.md"}};
    for (const Row& r : rows) EXPECT_EQ(TFrmKestoLines::WithDefaultSuffix(r.In), r.Out) << StringToUtf8(r.In);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

// The environment variable picks the directory for the image, with the temp directory as fallback.
// Creating a directory that exists is no error.
String LinesShotPath(const char* Name) {
    const char* dir = std::getenv("KESTO_TEST_OUTPUT_DIR");
    fs::path p = dir ? fs::path(dir) : fs::temp_directory_path();
    fs::create_directories(p);
    return Utf8ToString((p / Name).string());
}

TEST_F(LinesEditor, WindowShowsStylesStatusAndApply) {
    fOwn.SetStaticFormat(true);
    fOwn.SetText(u"Styled words: bold, italic and highlighted.\r\nA second paragraph in the alternate font.");
    TLinesEditorWindow& w = fForm.Window();
    fForm.FormShow();
    EXPECT_FALSE(w.IsEnabled(lcApply));
    EXPECT_TRUE(w.IsEnabled(lcBtnBold));
    TKestoMemo* m = fForm.KestoMemo1();
    // Each word is looked up afresh: the style codes put in before it move it.
    const struct {
        const char16_t* Word;
        TLinesCommand Button;
    } runs[] = {{u"bold", lcBtnBold},
                {u"italic", lcBtnItalic},
                {u"highlighted", lcBtnHighlight},
                {u"alternate font", lcBtnAltFont},
                {u"Styled", lcBtnUnderline}};
    // "Styled" stands first in the text but is done last, so its codes go in ahead of all the
    // other runs.
    for (const auto& r : runs) {
        const size_t at = m->Text().find(r.Word);
        // Stops the test before "not found" could be cast to a caret position.
        ASSERT_NE(at, String::npos);
        m->SetSelStart(int32_t(at));
        m->SetSelLength(int32_t(StringView(r.Word).size()));
        fForm.Command(r.Button);
    }
    EXPECT_TRUE(w.IsEnabled(lcApply));
    m->SetSelLength(0);
    // Finds the tail of "bold", which puts the caret one character inside the bold run and not at
    // its edge, where the style would be ambiguous.
    const int32_t inBold = int32_t(m->Text().find(u"old"));
    m->SetSelStart(inBold);
    fForm.Command(lcEditMenu);
    EXPECT_TRUE(w.IsDown(lcBtnBold));
    EXPECT_FALSE(w.IsDown(lcBtnItalic));
    EXPECT_EQ(fForm.LblOffset(), IntToStr(inBold));
    ASSERT_TRUE(w.SaveImage(LinesShotPath("lines-editor.png")));
    fForm.Command(lcToolbar);
    EXPECT_FALSE(w.ToolbarVisible());
    fForm.Command(lcApply);
    EXPECT_EQ(fOwn.Text(), m->Text());
    // Rules out that the two texts are equal only because both are empty, and shows that the codes
    // went around the word and not into it.
    EXPECT_NE(fOwn.Text().find(u"bold"), String::npos);
}

}  // namespace
}  // namespace kesto

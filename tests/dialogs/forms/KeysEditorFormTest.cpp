// The keywords editor dialog driven through its own operations under the offscreen
// platform: what the window shows, what OK and Cancel do to the edited list, and files
// refused with a message while the items stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialogs/KestoKeys.h"
#include "highlighters/CPPHilit.h"
#include "highlighters/ExtHilit.h"

namespace kesto {
namespace {

namespace fs = std::filesystem;

// Screenshots go to KESTO_TEST_OUTPUT_DIR when set (to be looked at), else to a scratch folder.
String ShotPath(const char* Name) {
    const char* dir = std::getenv("KESTO_TEST_OUTPUT_DIR");
    fs::path p = dir ? fs::path(dir) : fs::temp_directory_path();
    fs::create_directories(p);
    return Utf8ToString((p / Name).string());
}

// A list using every option, style, colour kind and a range of pointers.
void FillRichList(TExtKeywordList& L) {
    // The tests address these items by index, so their order matters: 0 is bold, 1 is not, 2 is
    // black on black and 3 carries the special priority. New items belong at the end, and the
    // counts in the tests would change with them.
    L.AddExtKeyWord(u"begin", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 1, 0, 0, crDefault, clNone, 0xFF0000);
    L.AddExtKeyWord(u"end", {woFirstParWord}, {kfsItalic, kfsUnderline}, 2, 3, 4, crHandPoint, 0x00FFFF, clNone);
    L.AddExtKeyWord(u"Black", {woFirstNonBlank}, {kfsStrikeOut}, 3, 0, 0, crIBeam, 0, 0);
    L.AddExtKeyWord(u"mark", {woStartPar}, {kfsHighlight, kfsAltFont}, 4, 1, ksPriorityEverywhere, crCross, clNone,
                    clNone);
    L.AddExtKeyWord(u"\u00fcber", {}, {}, 5, 0, 0, crHourGlass, 0x808080, 0x00FF00);
}

class KeysEditorForm : public ::testing::Test {
protected:
    void Hook(TDlgExtKeysEditor& D) {
        // Messages are collected for the test to check. The hook captures the fixture, which
        // outlives the dialogs created inside the test bodies.
        D.Window().MessageHook = [this](const String& M) { fMessages.push_back(M); };
    }
    std::vector<String> fMessages;
};

TEST_F(KeysEditorForm, ExtendedKeywordsShowTheSelectionAndOkRewritesTheList) {
    TExtKeywordList list;
    FillRichList(list);
    TDlgExtKeysEditor d(&list, true, true);
    Hook(d);
    d.FormShow();
    auto& w = d.Window();
    // Showing the form selects the first item, so the boxes checked next reflect "begin", which is
    // bold and matches case.
    EXPECT_EQ(w.Text(kwSelCount), u"1 of 5 selected");
    EXPECT_EQ(w.Check(kwBold), kcsChecked);
    EXPECT_EQ(w.Check(kwMatchCase), kcsChecked);
    EXPECT_TRUE(w.IsEnabled(kwDelete));
    EXPECT_TRUE(w.IsVisible(kwLoadKbn));

    // "begin" (bold) and "end" (not bold) together: Bold is grey; a click makes both bold.
    d.SelectItems({true, true, false, false, false}, 1);
    EXPECT_EQ(w.Text(kwSelCount), u"2 of 5 selected");
    EXPECT_EQ(w.Check(kwBold), kcsGrey);
    EXPECT_EQ(w.Check(kwUnderline), kcsGrey);
    EXPECT_EQ(w.Text(kwContext), u"2");  // the focused item is the reference
    ASSERT_TRUE(w.SaveImage(ShotPath("keys-editor-extended.png")));
    d.ChkBxClick(kwBold, true);
    EXPECT_EQ(w.Check(kwBold), kcsChecked);
    // Scope and cursor are applied to the whole selection, like the click on Bold. Item 1 is
    // checked for all three after OK.
    d.EdContextExit(kwScope, u"7");
    d.CbCursorsChange(u"crHandPoint");

    // Black on black stays visible as a colour.
    d.SelectItems({false, false, true, false, false}, 2);
    EXPECT_TRUE(w.IsVisible(kwForeSwatch));
    EXPECT_TRUE(w.IsVisible(kwBackSwatch));
    EXPECT_TRUE(w.IsVisible(kwClearFore));
    // Only the foreground is reset here. After OK item 2 must have clNone in front while its
    // background stays 0, which is black and not the absence of a colour.
    d.BtnResetColorsClick(true);
    EXPECT_FALSE(w.IsVisible(kwForeSwatch));

    // A non-numeric context is reported; the dialog goes on.
    d.Window().OnEditExit(kwContext, u"twelve");
    ASSERT_EQ(fMessages.size(), 1u);

    d.BtnInsertClick(true);
    // The inserted item is the sixth, index 5, and gets its text through the same call that ends
    // an edit in the list.
    d.ItemEdited(5, u"new");
    ASSERT_TRUE(d.Finish(true));
    ASSERT_EQ(list.GetCount(), 6);
    EXPECT_TRUE(list.getKeyInfo(1).Style.Contains(kfsBold));
    EXPECT_EQ(list.getScope(1), 7);
    EXPECT_EQ(list.getKeyInfo(1).Cursor, crHandPoint);
    EXPECT_EQ(list.getKeyInfo(2).Foregnd, clNone);
    EXPECT_EQ(list.getKeyInfo(2).Backgnd, 0);
    EXPECT_EQ(list.getKeywords(5), u"new");
    // Item 3 was never selected, so its special priority must come through the rewriting
    // unchanged.
    EXPECT_EQ(list.getPriority(3), ksPriorityEverywhere);
}

TEST_F(KeysEditorForm, CancelOrOkWithoutChangeLeaveTheList) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TExtKeywordList list;
        FillRichList(list);
        TExtKeywordList before;
        before.Assign(&list);
        // The generation is compared as well as the items: an equal number shows that the list was
        // not touched at all, not merely rewritten with the same content.
        const uint64_t gen = list.Generation();
        {
            TDlgExtKeysEditor d(&list, true, true);
            d.FormShow();
            if (!ok) d.ChkBxClick(kwItalic, true);  // changed, then cancelled
            // Finish returns whether the list was changed. It is false both for a cancelled edit
            // and for OK with nothing edited.
            EXPECT_FALSE(d.Finish(ok));
        }
        EXPECT_EQ(list.Generation(), gen);
        ASSERT_EQ(list.GetCount(), before.GetCount());
        for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(*list.KeyInfoLen(i), *before.KeyInfoLen(i));
    }
}

TEST_F(KeysEditorForm, WithoutWordEditingOnlyAttributesChange) {
    TKeywordList list;
    list.AddKeyWord(u"if", {}, {}, 1, 0, clNone, clNone);
    TDlgExtKeysEditor d(&list, false, false);
    d.FormShow();
    auto& w = d.Window();
    // Controls that would change the words or how they match stay disabled, while those in the
    // next group are hidden altogether. Style boxes stay enabled.
    for (TKeysControl c : {kwInsert, kwAdd, kwDelete, kwMoveUp, kwMoveDown, kwMatchCase, kwWholeWords, kwContext})
        EXPECT_FALSE(w.IsEnabled(c)) << int(c);
    for (TKeysControl c : {kwLoadText, kwLoadIni, kwLoadKbn, kwHint, kwExtended})
        EXPECT_FALSE(w.IsVisible(c)) << int(c);
    EXPECT_TRUE(w.IsVisible(kwSaveIni));
    EXPECT_TRUE(w.IsEnabled(kwBold));
    ASSERT_TRUE(w.SaveImage(ShotPath("keys-editor-plain.png")));
    d.ChkBxClick(kwBold, true);
    EXPECT_TRUE(d.Finish(true));
    EXPECT_TRUE(list.getKeyInfo(0).Style.Contains(kfsBold));
    EXPECT_EQ(list.getKeywords(0), u"if");
}

TEST_F(KeysEditorForm, RefusedFilesAreReportedAndTheItemsStay) {
    // The process id in the folder name keeps test runs at the same time from sharing, or
    // deleting, each other's files.
    const fs::path dir = fs::temp_directory_path() / ("kesto-keysform-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const String bad = Utf8ToString((dir / "bad.kbn").string());
    {
        std::ofstream f(dir / "bad.kbn", std::ios::binary);
        // The file names start-stop keys, while the dialog edits a keyword list. The zero byte is
        // written as a single character because a string literal would end before it, and binary
        // mode keeps the bytes as they are.
        f << '\x06' << '\x18' << "Extended start-stop keys" << '\x01' << '\x00';
    }
    TKeywordList list;
    list.AddKeyWord(u"kept", {}, {}, 1, 0, clNone, clNone);
    TDlgExtKeysEditor d(&list, true, true);
    Hook(d);
    d.FormShow();
    d.LoadFile(kwLoadKbn, bad);
    ASSERT_EQ(fMessages.size(), 1u);
    EXPECT_EQ(fMessages[0], keyseditmsg::NotKeywordFile);
    EXPECT_EQ(d.Data().Count(), 1);
    // A refused load does not count as a change, so even OK leaves the list unwritten.
    EXPECT_FALSE(d.Finish(true));
    EXPECT_EQ(list.getKeywords(0), u"kept");
    fs::remove_all(dir);
}

TEST_F(KeysEditorForm, StartStopPairsAreAskedForAndWrittenBack) {
    TExtStartStopList list;
    list.AddExStartStopKey(u"/*", u"*/", {}, {kfsItalic}, 2, 1, 1, crDefault, clNone, 0x008000, {ssoCollapsible});
    list.AddExStartStopKey(u"//", u"", {}, {}, 3, 0, 0, crDefault, clNone, 0x808080, {ssoParStop});
    TDlgExtKeysEditor d(&list, true);
    Hook(d);
    std::vector<String> prompts;
    const String answers[] = {u"\"", u"\"", u"", u""};
    d.Window().QueryHook = [&](const String& Title, const String& Prompt, const String&) -> std::optional<String> {
        EXPECT_EQ(Title, u"Start-Stop key Editor");
        prompts.push_back(Prompt);
        // Each insertion asks twice, first for the start key and then for the stop key. Prompts 1
        // and 2 are answered with a quote, prompts 3 and 4 with empty text.
        return answers[(prompts.size() - 1) % 4];
    };
    d.FormShow();
    auto& w = d.Window();
    EXPECT_TRUE(w.IsVisible(kwCrossPar));
    EXPECT_TRUE(w.IsVisible(kwCollapsible));
    // The box shows the opposite of ssoParStop: the first pair lacks that option, so it is
    // checked. With the second pair selected too, the two differ and it turns grey.
    EXPECT_EQ(w.Check(kwCrossPar), kcsChecked);
    EXPECT_EQ(w.Check(kwCollapsible), kcsChecked);
    EXPECT_EQ(w.Text(kwTitle), u"");
    d.BtnInsertClick(true);  // asks for "\"" and "\""
    d.BtnInsertClick(true);  // answered empty: dropped on writing back
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_EQ(prompts[0], u"Enter the new start key");
    EXPECT_EQ(prompts[1], u"Enter the new stop key");
    // There are four items by now, the two original pairs and the two inserted ones, so four flags
    // are needed.
    d.SelectItems({true, true, false, false}, 1);
    EXPECT_EQ(w.Check(kwCrossPar), kcsGrey);
    ASSERT_TRUE(w.SaveImage(ShotPath("keys-editor-startstop.png")));
    d.ChkBxClick(kwEndAtDel, true);
    ASSERT_TRUE(d.Finish(true));
    // Two pairs plus the quoted one make three; the pair with empty keys is not written back.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(2)->StartKeyStr, u"\"");
    EXPECT_TRUE(list.Items(0)->ssOptions.Contains(ssoDelStop));
    EXPECT_TRUE(list.Items(1)->ssOptions.Contains(ssoDelStop));
    // The grey box was not clicked, so the second pair must keep its own ssoParStop while both
    // selected pairs gain ssoDelStop.
    EXPECT_TRUE(list.Items(1)->ssOptions.Contains(ssoParStop));
    EXPECT_EQ(list.getScope(0), 1);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

// What kestoedit's Tools menu does: the ready-made highlighter's own lists, edited and kept.
TEST(KeysEditorOnHighlighter, EditsTheCppListsInPlace) {
    TCPPHighlighter h(nullptr);
    // This is the highlighter's own list, not a copy made by the test, so the dialog's changes are
    // checked through the same pointer once the dialog is gone.
    TExtKeywordList* keys = h.Keywords();
    const int n = keys->GetCount();
    ASSERT_GT(n, 0);
    const String first = keys->getKeywords(0);
    {
        TDlgExtKeysEditor d(keys, true, true);
        d.FormShow();
        d.ChkBxClick(kwStrikeOut, true);
        ASSERT_TRUE(d.Finish(true));
    }
    ASSERT_EQ(keys->GetCount(), n);
    EXPECT_EQ(keys->getKeywords(0), first);
    EXPECT_TRUE(keys->getKeyInfo(0).Style.Contains(kfsStrikeOut));
    // Only the first item is selected when the form is shown, so the click must not reach its
    // neighbour.
    EXPECT_FALSE(keys->getKeyInfo(1).Style.Contains(kfsStrikeOut));

    TExtStartStopList* pairs = h.StartStopKeys();
    const int m = pairs->Count();
    TDlgExtKeysEditor d(pairs, true);
    d.FormShow();
    // Opening the highlighter's pairs and pressing OK without an edit must report no change,
    // whatever options those pairs use.
    EXPECT_FALSE(d.Finish(true));
    EXPECT_EQ(pairs->Count(), m);
}

}  // namespace
}  // namespace kesto

// The property set of a new control: every default, the published defaults that forms
// rely on to leave values out, and the shape of an empty text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/TypInfo.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// Checks the state of a memo straight after construction, before it has a window. One table reads
// the properties through their getters; another test walks the published property list and asks
// whether the new control's values would be stored, which ties the constructor to the declared
// defaults. The rest cover the shape of an empty text and setters that adjust or ignore what they
// are given. A table row pairs a label for the failure message with a reader and the expected
// value, all widened to int64_t so that flags, enumerations, colours and counts fit one type.
struct DefaultCase {
    const char* Name;
    std::function<int64_t(TKestoMemo&)> Read;
    int64_t Expected;
};

// Lets flags share the table's integer column, as 1 or 0.
int64_t B(bool v) {
    return v ? 1 : 0;
}

TEST(MemoDefaults, EveryPropertyHasItsDefaultOnANewControl) {
    // The sets are compared by their bits further down, so an option too many fails just as one
    // too few does.
    const TKestoMemoOptions DefaultOptions{ksoPutExtraSpaces, ksoWrapCaret, ksoInsertKeyActive,
                                           ksoWideOverwriteCaret, ksoAutoScrollBars};
    // Properties that are objects are tested through something they hold, such as a bitmap's
    // width, a list's count or a pen's colour, and handlers by whether they are set. The space
    // width and the one-shot limit have just a lower bound, so the table does not fix their exact
    // values. To cover a new property, add a row with its getter and default.
    const DefaultCase Cases[] = {
        {"Alignment", [](TKestoMemo& m) { return int64_t(m.Alignment()); }, taLeftJustify},
        {"BorderStyle", [](TKestoMemo& m) { return int64_t(m.BorderStyle()); }, bsSingle},
        {"HideSelection", [](TKestoMemo& m) { return B(m.HideSelection()); }, 1},
        {"ScrollBars", [](TKestoMemo& m) { return int64_t(m.ScrollBars()); }, ssVertical},
        {"WantTabs", [](TKestoMemo& m) { return B(m.WantTabs()); }, 1},
        {"WordWrap", [](TKestoMemo& m) { return B(m.WordWrap()); }, 1},
        {"ApplyKeyWords", [](TKestoMemo& m) { return B(m.ApplyKeyWords()); }, 1},
        {"ApplyStartStopKeys", [](TKestoMemo& m) { return B(m.ApplyStartStopKeys()); }, 1},
        {"BackgroundBmp empty", [](TKestoMemo& m) { return int64_t(m.BackgroundBmp()->Width()); },
         0},
        {"CaretWidth", [](TKestoMemo& m) { return int64_t(m.CaretWidth()); }, 1},
        {"CollapseHandler", [](TKestoMemo& m) { return B(m.CollapseHandler() != nullptr); }, 0},
        {"ColumnWrap", [](TKestoMemo& m) { return int64_t(m.ColumnWrap()); }, 0},
        {"DisplayOnly", [](TKestoMemo& m) { return B(m.DisplayOnly()); }, 0},
        {"EnableHotKeys", [](TKestoMemo& m) { return B(m.EnableHotKeys()); }, 1},
        {"EndOfTextMark colour", [](TKestoMemo& m) { return int64_t(m.EndOfTextMark()->Color()); },
         clRed},
        {"HighlightBackgnd", [](TKestoMemo& m) { return int64_t(m.HighlightBackgnd()); }, clWindow},
        {"HighlightColor", [](TKestoMemo& m) { return int64_t(m.HighlightColor()); }, clRed},
        {"Highlighter", [](TKestoMemo& m) { return B(m.Highlighter() != nullptr); }, 0},
        {"Justified", [](TKestoMemo& m) { return B(m.Justified()); }, 0},
        {"Keywords empty", [](TKestoMemo& m) { return int64_t(m.Keywords()->Count()); }, 0},
        {"LeftMargin", [](TKestoMemo& m) { return int64_t(m.LeftMargin()); }, 8},
        {"LineBreak", [](TKestoMemo& m) { return int64_t(m.LineBreak()); }, kbCRLF},
        {"AutoLineHeight", [](TKestoMemo& m) { return B(m.AutoLineHeight()); }, 1},
        {"MouseWheelFactor", [](TKestoMemo& m) { return int64_t(m.MouseWheelFactor()); }, -1},
        {"NullReplacement", [](TKestoMemo& m) { return int64_t(m.NullReplacement()); }, 0},
        {"Options", [](TKestoMemo& m) { return int64_t(m.Options().Bits()); },
         int64_t(DefaultOptions.Bits())},
        {"Overwrite", [](TKestoMemo& m) { return B(m.Overwrite()); }, 0},
        {"PassOverCodes", [](TKestoMemo& m) { return B(m.PassOverCodes()); }, 1},
        {"ProgressInterval", [](TKestoMemo& m) { return int64_t(m.ProgressInterval()); }, 300},
        {"ReadOnly", [](TKestoMemo& m) { return B(m.ReadOnly()); }, 0},
        {"RightLinePen colour", [](TKestoMemo& m) { return int64_t(m.RightLinePen()->Color()); },
         clGray},
        {"RightLinePos", [](TKestoMemo& m) { return int64_t(m.RightLinePos()); }, 0},
        {"RightMargin", [](TKestoMemo& m) { return int64_t(m.RightMargin()); }, 8},
        {"ScrollTime", [](TKestoMemo& m) { return int64_t(m.ScrollTime()); }, 300},
        {"SelBackColor", [](TKestoMemo& m) { return int64_t(m.SelBackColor()); }, clHighlight},
        {"SelTextColor", [](TKestoMemo& m) { return int64_t(m.SelTextColor()); }, clHighlightText},
        {"ShowEndParSelected", [](TKestoMemo& m) { return B(m.ShowEndParSelected()); }, 1},
        {"ShowNonPrintChars", [](TKestoMemo& m) { return int64_t(m.ShowNonPrintChars().Bits()); },
         0},
        {"SpecUnderline colour", [](TKestoMemo& m) { return int64_t(m.SpecUnderline()->Color()); },
         clRed},
        {"StartStopKeys empty", [](TKestoMemo& m) { return int64_t(m.StartStopKeys()->Count()); },
         0},
        {"StaticFormat", [](TKestoMemo& m) { return B(m.StaticFormat()); }, 0},
        {"StripStrayCtrlCodes", [](TKestoMemo& m) { return B(m.StripStrayCtrlCodes()); }, 1},
        {"TabStops", [](TKestoMemo& m) { return int64_t(m.TabStops()); }, 8},
        {"UndoMaxSpace", [](TKestoMemo& m) { return int64_t(m.UndoMaxSpace()); }, 4194304},
        {"UndoMaxLevel", [](TKestoMemo& m) { return int64_t(m.UndoMaxLevel()); }, 65536},
        {"UpperCaseType", [](TKestoMemo& m) { return int64_t(m.UpperCaseType()); }, ksuAscii},
        {"UpdateMode", [](TKestoMemo& m) { return int64_t(m.UpdateMode()); }, umBackground},
        {"WordWrapChars empty", [](TKestoMemo& m) { return int64_t(m.WordWrapChars().size()); }, 0},
        {"KeywordsUpperCase", [](TKestoMemo& m) { return B(m.KeywordsUpperCase()); }, 0},
        {"Modified", [](TKestoMemo& m) { return B(m.Modified()); }, 0},
        {"SpaceWidth at least 1", [](TKestoMemo& m) { return B(m.SpaceWidth() >= 1); }, 1},
        {"UndoCount", [](TKestoMemo& m) { return int64_t(m.UndoCount()); }, 0},
        {"UndoLevel", [](TKestoMemo& m) { return int64_t(m.UndoLevel()); }, 0},
        {"LeftOrigin", [](TKestoMemo& m) { return int64_t(m.LeftOrigin()); }, 0},
        {"TopOrigin", [](TKestoMemo& m) { return int64_t(m.TopOrigin()); }, 0},
        {"MaxOneShotChars positive", [](TKestoMemo& m) { return B(m.MaxOneShotChars() > 0); }, 1},
        {"caret is the selection start",
         [](TKestoMemo& m) { return B(m.CurrentPosNav() == m.SelStartNav()); }, 1},
        {"no column block", [](TKestoMemo& m) { return B(m.ColumnBlockSelection()); }, 0},
        // Inherited properties the constructor sets.
        {"Cursor", [](TKestoMemo& m) { return int64_t(m.Cursor()); }, crIBeam},
        {"ParentColor", [](TKestoMemo& m) { return B(m.ParentColor()); }, 0},
        {"ParentFont", [](TKestoMemo& m) { return B(m.ParentFont()); }, 0},
        {"Color", [](TKestoMemo& m) { return int64_t(m.Color()); }, clWindow},
        {"Width", [](TKestoMemo& m) { return int64_t(m.Width()); }, 100},
        {"Height", [](TKestoMemo& m) { return int64_t(m.Height()); }, 60},
        {"TabStop", [](TKestoMemo& m) { return B(m.TabStop()); }, 1},
        {"no window", [](TKestoMemo& m) { return B(m.HandleAllocated() || m.WindowReady()); }, 0},
    };
    // All rows read the same control, so a reader must not change it, or later rows would no
    // longer see a new control.
    auto m = NewMemo();
    for (const DefaultCase& c : Cases) EXPECT_EQ(c.Read(*m), c.Expected) << c.Name;
    // String and set values do not fit the integer column and are compared here instead.
    EXPECT_EQ(m->Font()->Name(), u"Arial");
    EXPECT_EQ(m->Version(), String(ksMemoVersion));
    EXPECT_EQ(m->Delimiters(), ksCharSet(u"\t\n\r $%&,./:;<=>"));
    // The same characters as in the set above, but as a string, so their order counts too: it is
    // ascending by character code, from tab (9) to the greater-than sign (62).
    EXPECT_EQ(m->Separators(), String(u"\t\n\r $%&,./:;<=>"));
}

TEST(MemoDefaults, TheFirstControlRegistersTheMarginCursor) {
    // The control is created for its side effect: the cursor is looked up through free functions,
    // not through the control.
    auto m = NewMemo();
    EXPECT_TRUE(CursorExists(crKsRightArrow));
    EXPECT_FALSE(RegisteredCursorImage(crKsRightArrow).Empty());
}

TEST(MemoDefaults, ANewControlHoldsOneEmptyParagraph) {
    auto m = NewMemo();
    EXPECT_EQ(m->CharCount(), 0);
    // An empty text still has one paragraph and one line, so paragraph index 0 exists even when
    // the character count is 0.
    EXPECT_EQ(m->ParagraphCount(), 1);
    EXPECT_EQ(m->LineCount(), 1);
    EXPECT_EQ(m->Text(), u"");
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_EQ(m->SelLength(), 0);
    // The counts above could agree while the internal structure does not, so the memo's own
    // consistency check runs as well.
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// A form stores only what differs from the published default, so a new control writes
// nothing but the properties that have none.
TEST(MemoDefaults, PublishedDefaultsMatchTheNewControl) {
    auto m = NewMemo();
    const TPropList Props = GetPropList(m.get());
    for (int i = 0; i < Props.Count(); ++i) {
        const TPropInfo& p = Props[i];
        // Events, objects, read-only properties and those without a declared default are passed
        // over, because there is no simple default value to compare with.
        if (p.Kind == tkMethod || p.Kind == tkClass || p.IsReadOnly() || !p.HasDefault) continue;
        // If the constructor and the declared default drifted apart, a form that left the value
        // out would load with something other than what was saved. For example, a TabStops default
        // published as 4 against the constructor's 8 would make this line fail.
        EXPECT_FALSE(p.IsStoredValue(m.get())) << StringToUtf8(p.Name);
    }
    // Options and the selection colours have no default: they are always stored.
    for (const char16_t* Always : {u"Options", u"SelBackColor", u"SelTextColor"}) {
        const TPropInfo* p = Props.Find(Always);
        // The pointer is used on the next line, so a property missing from the list has to end the
        // test here.
        ASSERT_NE(p, nullptr) << StringToUtf8(Always);
        EXPECT_TRUE(p->IsStoredValue(m.get())) << StringToUtf8(Always);
    }
    // Most of these are objects or events that the first loop passes over, so here their presence
    // in the published list is checked by name. Nothing is read through the result, and one
    // missing name does not hide the others.
    for (const char16_t* Name :
         {u"Lines", u"Keywords", u"StartStopKeys", u"AltFont", u"Font", u"EndOfTextMark",
          u"RightLinePen", u"SpecUnderline", u"BackgroundBmp", u"OnChange", u"OnBeforeChange"})
        EXPECT_NE(Props.Find(Name), nullptr) << StringToUtf8(Name);
}

TEST(MemoDefaults, LineHeightIsCappedAndReadsZeroForAutomaticAtDesignTime) {
    auto m = NewMemo();
    // 70000 is above the limit and is cut to 65535 instead of being refused. Setting a height also
    // switches the automatic height off.
    m->SetLineHeight(70000);
    EXPECT_EQ(m->LineHeight(), 65535);
    EXPECT_FALSE(m->AutoLineHeight());
    // 0 is not taken as a height but as the request to go back to automatic. Outside design mode
    // the getter then gives the height actually in use, which is why more than 1 is expected.
    m->SetLineHeight(0);
    EXPECT_TRUE(m->AutoLineHeight());
    EXPECT_GT(m->LineHeight(), 1);
    // The same automatic state now reads as 0, so the getter's result depends on the mode and not
    // on the stored setting alone. A height set explicitly, such as 17, reads back unchanged in
    // design mode too.
    m->SetDesigning(true);
    EXPECT_EQ(m->LineHeight(), 0);
    m->SetLineHeight(17);
    EXPECT_EQ(m->LineHeight(), 17);
}

TEST(MemoDefaults, SettersKeepTheirValuesAndPassCaseFoldingToBothLists) {
    auto m = NewMemo();
    m->SetUpperCaseType(ksuAnsi);
    // The memo hands the setting on to its keyword list and its start-stop list. If one of them
    // missed it, the two would fold case differently in the same text.
    EXPECT_EQ(m->Keywords()->UpperCaseType(), ksuAnsi);
    EXPECT_EQ(m->StartStopKeys()->UpperCaseType(), ksuAnsi);
    // The new string replaces the old separators instead of adding to them: tab is gone from the
    // result, while LF and CR are put back and sorted in front of the space.
    m->SetSeparators(u" ,");
    // CR and LF always belong to the delimiters.
    EXPECT_EQ(m->Separators(), String(u"\n\r ,"));
    m->SetScrollBars(ssBoth);
    EXPECT_EQ(m->ScrollBars(), ssBoth);
    // The setter accepts any text and drops it, so the version read back is still the built-in
    // constant.
    m->SetVersion(u"anything");
    EXPECT_EQ(m->Version(), String(ksMemoVersion));
}

}  // namespace
}  // namespace kesto::memotest

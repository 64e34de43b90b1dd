/*
 * Drives a keyword list through its entry calls, its text form and its streamed form, and compares
 * what comes out with what went in. Fill loads one table of awkward rows, which serves the copies
 * and round trips, and ExpectSameEntries compares two lists field by field, with a switch for what
 * the text form does not read back. Streams for reading are put together value by value and go
 * through ReadFrom, so layouts the writer does not produce are covered too. The upper-casing tests
 * share a global routine that their fixture clears after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/rtl/Filer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "support/highlight/KeywordList.h"
#include "tests/support/keywords/ValueBytes.h"

using namespace kesto;
using kesto::testing::ValueBytes;

namespace {

// The first seven fields follow the parameter order of AddKeyWord; the last three are not among
// its parameters and are written into the entry afterwards.
struct Row {
    const char16_t* Key;
    uint8_t Options;
    uint8_t Style;
    int32_t Context;
    int16_t Cursor;
    // Background comes before foreground here and in AddKeyWord. Both have the same type, so
    // swapping them would compile without a warning.
    TColor Back;
    TColor Fore;
    int32_t Scope;
    int32_t Priority;
    int32_t Extra;
};

// Every option and style bit, each kind of colour, cursors at both ends of their range,
// context numbers at both ends of theirs, and keys the text form finds awkward.
const Row kRows[] = {
    {u"begin", 0x02, 0x01, 1, 0, clNone, 255, 0, 0, 0},
    {u"End", 0x01, 0x02, 2, crIBeam, clWindow, clWindowText, 3, 2, -1},
    {u"first", 0x04, 0x04, -7, crHandPoint, 0x00336699, clNone, 0, 32767, 5},
    {u"nonblank", 0x08, 0x08, INT32_MAX, 32767, clBtnFace, 0x00FFFFFF, -4, 1, INT32_MIN},
    {u"start", 0x10, 0x10, INT32_MIN, -32768, clHighlight, clHighlightText, 70000, -70000, INT32_MAX},
    {u"alt", 0x1F, 0x20, 9, 5, 0, clInfoBk, 0, 0, 0},
    {u"=", 0x01, 0x3F, 10, crArrow, clDefault, clNone, 0, 0, 0},
    {u"a=b", 0x00, 0x00, 11, 0, clNone, clNone, 0, 0, 0},
    {u"Stra\u00dfe \u00e9clair", 0x02, 0x13, 12, 0, clNone, clRed, 0, 0, 0},
    {u"", 0x00, 0x00, 13, 0, clNone, clNone, 0, 0, 0},
};

void Fill(TKeywordList& List) {
    // The bracket puts off the derived data until EndUpdate, so it is worked out once for the
    // whole table.
    List.BeginUpdate();
    for (const Row& r : kRows) {
        int i = List.AddKeyWord(r.Key, TWordOptions::FromBits(r.Options), TKestoFontStyles::FromBits(r.Style),
                                r.Context, r.Cursor, r.Back, r.Fore);
        // KeyInfoLen gives access to the stored entry itself, so the three assignments below
        // change the list. The index is the one AddKeyWord returned for this row.
        TKeyInfoLen* e = List.KeyInfoLen(i);
        e->Scope = r.Scope;
        e->Priority = r.Priority;
        e->Extra = r.Extra;
    }
    List.EndUpdate();
}

enum class Fields { All, TextForm };

// Text form: Scope, Priority and Extra are not read back by this class.
void ExpectSameEntries(const TKeywordList& A, const TKeywordList& B, Fields Which) {
    // A failed ASSERT leaves this function, so the loop cannot index past the end of the shorter
    // list.
    ASSERT_EQ(A.GetCount(), B.GetCount());
    for (int i = 0; i < A.GetCount(); ++i) {
        const TKeyInfoLen& a = *A.KeyInfoLen(i);
        const TKeyInfoLen& b = *B.KeyInfoLen(i);
        SCOPED_TRACE(StringToUtf8(a.KeywordOrg));
        EXPECT_EQ(a.KeywordOrg, b.KeywordOrg);
        // KeywordTrans and KeyLen are derived from the key, so comparing them shows that loading
        // or copying also rebuilt or carried over the derived data.
        EXPECT_EQ(a.KeywordTrans, b.KeywordTrans);
        EXPECT_EQ(a.KeyLen, b.KeyLen);
        EXPECT_EQ(a.BasicPart.Options.Bits(), b.BasicPart.Options.Bits());
        EXPECT_EQ(a.BasicPart.Style.Bits(), b.BasicPart.Style.Bits());
        EXPECT_EQ(a.BasicPart.ContextNumber, b.BasicPart.ContextNumber);
        EXPECT_EQ(a.BasicPart.Cursor, b.BasicPart.Cursor);
        EXPECT_EQ(a.BasicPart.Backgnd, b.BasicPart.Backgnd);
        EXPECT_EQ(a.BasicPart.Foregnd, b.BasicPart.Foregnd);
        if (Which == Fields::All) {
            EXPECT_EQ(a.Scope, b.Scope);
            EXPECT_EQ(a.Priority, b.Priority);
            EXPECT_EQ(a.Extra, b.Extra);
        } else {
            // Only the loaded list B is checked here; A may hold other values, which is the
            // difference the text form makes.
            EXPECT_EQ(b.Scope, 0);
            EXPECT_EQ(b.Priority, 0);
            EXPECT_EQ(b.Extra, 0);
        }
    }
    EXPECT_EQ(A.GlobalWordOptions().Bits(), B.GlobalWordOptions().Bits());
    EXPECT_EQ(A.LongestKeyword(), B.LongestKeyword());
}

// Exceptions from ReadData pass through to the caller, where EXPECT_THROW catches them. The list
// belongs to the caller, so its state after a failure can still be examined.
void ReadFrom(TKeywordList& List, const ValueBytes& Bytes) {
    TMemoryStream Stream;
    Bytes.Into(Stream);
    TReader Reader(&Stream);
    List.ReadData(&Reader);
}

String Repeat(Char C, size_t n) { return String(n, C); }

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(KeywordList, NewEntriesAndEmptyList) {
    TKeywordList List;
    EXPECT_EQ(List.GetCount(), 0);
    // woMatchCase is in the summary when no entry lacks it, which holds for a list without
    // entries.
    EXPECT_EQ(List.GlobalWordOptions(), TWordOptions{woMatchCase});
    EXPECT_EQ(List.LongestKeyword(), 0);
    EXPECT_FALSE(List.ResetKeywords());

    List.Add(u"while");
    List.Insert(0, u"do");
    ASSERT_EQ(List.GetCount(), 2);
    EXPECT_EQ(List.Strings(0), u"do");
    EXPECT_EQ(List.getKeywords(1), u"while");
    const TKeyInfoLen& e = *List.KeyInfoLen(0);
    EXPECT_TRUE(e.BasicPart.Options.Empty());
    EXPECT_TRUE(e.BasicPart.Style.Empty());
    EXPECT_EQ(e.BasicPart.ContextNumber, 0);
    EXPECT_EQ(e.BasicPart.Cursor, 0);
    // This is the value of clNone written out, so a change of the constant itself would be noticed
    // here.
    EXPECT_EQ(e.BasicPart.Backgnd, 536870911);
    EXPECT_EQ(e.BasicPart.Foregnd, clNone);
    EXPECT_EQ(e.Scope, 0);
    EXPECT_EQ(e.Priority, 0);
    EXPECT_EQ(e.Extra, 0);
    // Without woMatchCase: the upper-cased comparison form.
    EXPECT_EQ(e.KeywordTrans, u"DO");
    EXPECT_EQ(List.LongestKeyword(), 5);
    // Both new entries lack woMatchCase, so the summary of the empty list does not survive the
    // first entry.
    EXPECT_TRUE(List.GlobalWordOptions().Empty());
    EXPECT_EQ(List.getKeyList()->Count(), 2);

    List.Clear();
    EXPECT_EQ(List.GetCount(), 0);
    EXPECT_EQ(List.GlobalWordOptions(), TWordOptions{woMatchCase});
    EXPECT_EQ(List.LongestKeyword(), 0);
    TStringList Lines;
    // Saving replaces the content of the target, even when there is no entry to write: the
    // left-over line must go.
    Lines.Add(u"left over");
    List.SaveToIniStrings(&Lines);
    EXPECT_EQ(Lines.Count(), 0);
    // A null target has to be accepted without an exception.
    List.SaveToIniStrings(nullptr);
}

TEST(KeywordList, IndexErrors) {
    TKeywordList List;
    List.Add(u"a");
    EXPECT_THROW(List.Get(1), EListError);
    EXPECT_THROW(List.Get(-1), EListError);
    EXPECT_THROW(List.Delete(1), EListError);
    // With one entry, index 1 would still be valid for Insert, as it appends; 2 is the first index
    // out of range. For the other calls 1 is already too high.
    EXPECT_THROW(List.Insert(2, u"x"), EListError);
    EXPECT_THROW(List.getKeyInfo(1), EListError);
    EXPECT_THROW(List.setKeyInfo(-1, TKeywordInfo{}), EListError);
    EXPECT_THROW(List.setKeywords(1, u"x"), EListError);
    try {
        List.Get(7);
        // Reached only if Get did not throw; without it a missing exception would go unnoticed.
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (7)");
    }
}

TEST(KeywordList, SummariesFollowEveryChangeOutsideBrackets) {
    TKeywordList List;
    List.AddKeyWord(u"Alpha", {woMatchCase}, {}, 1, 0, clNone, clNone);
    List.AddKeyWord(u"be", {woMatchCase, woFirstParWord}, {}, 1, 0, clNone, clNone);
    // The two options are summed up differently: woMatchCase stays because both entries have it,
    // woFirstParWord is there because one of them has it.
    EXPECT_EQ(List.GlobalWordOptions(), (TWordOptions{woMatchCase, woFirstParWord}));
    // This entry lacks woMatchCase, which takes that option out of the summary, and it brings in
    // woFirstNonBlank.
    int i = List.AddKeyWord(u"gamma", {woWholeWordsOnly, woStartPar, woFirstNonBlank}, {}, 1, 0, clNone, clNone);
    // Whole words and start of paragraph never enter the summary.
    EXPECT_EQ(List.GlobalWordOptions(), (TWordOptions{woFirstParWord, woFirstNonBlank}));
    EXPECT_EQ(List.KeyInfoLen(i)->KeywordTrans, u"GAMMA");
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"Alpha");
    List.Delete(i);
    // The summary is worked out anew from the remaining entries, so removing one can both give
    // back woMatchCase and take away woFirstNonBlank.
    EXPECT_EQ(List.GlobalWordOptions(), (TWordOptions{woMatchCase, woFirstParWord}));

    List.setKeywords(1, u"longer one");
    EXPECT_EQ(List.LongestKeyword(), 10);
    EXPECT_EQ(List.KeyInfoLen(1)->KeyLen, 10);
    EXPECT_EQ(List.KeyInfoLen(1)->BasicPart.Options, (TWordOptions{woMatchCase, woFirstParWord}));
    List.SetStrings(1, u"b");  // the string interface keeps the attributes too
    // "Alpha" with 5 characters is now the longest: the maximum has to go down again when the
    // longest key shrinks.
    EXPECT_EQ(List.LongestKeyword(), 5);
    EXPECT_EQ(List.KeyInfoLen(1)->BasicPart.Options, (TWordOptions{woMatchCase, woFirstParWord}));

    // Entries changed through the entry list: the bracket refreshes.
    auto* e = static_cast<TKeyInfoLen*>(List.getKeyList()->Items(0));
    // Writing through the entry pointer does not tell the list about the change. KeyLen,
    // KeywordTrans and the summaries are brought up to date when the bracket closes.
    List.BeginUpdate();
    e->KeywordOrg = u"delta-epsilon";
    e->BasicPart.Options = {};
    // Brackets nest: the inner EndUpdate leaves the list updating, and only the outermost one ends
    // it.
    List.BeginUpdate();
    List.EndUpdate();
    EXPECT_TRUE(List.Updating());
    List.EndUpdate();
    EXPECT_FALSE(List.Updating());
    EXPECT_EQ(e->KeyLen, 13);
    EXPECT_EQ(e->KeywordTrans, u"DELTA-EPSILON");
    EXPECT_EQ(List.LongestKeyword(), 13);
    // Entry 0 now has no options, so woMatchCase is no longer shared by both; woFirstParWord still
    // comes from entry 1.
    EXPECT_EQ(List.GlobalWordOptions(), TWordOptions{woFirstParWord});
}

TEST(KeywordList, SetKeyInfoClearsScopePriorityExtra) {
    TKeywordList List;
    // Reading a stream with eight integers gives the entry a Scope and a Priority, which
    // setKeyInfo then has to clear.
    ReadFrom(List, ValueBytes()
                       .ListBegin()
                       .Str("if")
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .Int32(clNone)
                       .Int32(clNone)
                       .Int(3)
                       .Int(2)
                       .ListEnd());
    ASSERT_EQ(List.GetCount(), 1);
    EXPECT_EQ(List.KeyInfoLen(0)->Scope, 3);
    EXPECT_EQ(List.KeyInfoLen(0)->Priority, 2);
    // The values are options, style, context, cursor, background and foreground. Scope and
    // Priority are not among them and fall back to 0.
    TKeywordInfo wi{{woMatchCase}, {kfsBold}, 4, crIBeam, clWindow, 0x123456};
    List.setKeyInfo(0, wi);
    EXPECT_EQ(List.getKeyInfo(0), wi);
    EXPECT_EQ(List.KeyInfoLen(0)->Scope, 0);
    EXPECT_EQ(List.KeyInfoLen(0)->Priority, 0);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"if");  // now match-case
}

TEST(KeywordList, EntriesMoveWholeAndAssignCopiesWhole) {
    TKeywordList List;
    Fill(List);
    TKeywordList Copy;
    // Assign must drop this entry; if it stayed, the counts would differ in the comparison below.
    Copy.Add(u"old");
    Copy.Assign(&List);
    ExpectSameEntries(List, Copy, Fields::All);

    // The order goes from begin, End, first to End, begin, first, and Move(0, 2) then makes it
    // begin, first, End. Cursor and Extra are checked at the new place to show that attributes
    // travel with their key.
    Copy.Exchange(0, 1);
    EXPECT_EQ(Copy.Strings(0), u"End");
    EXPECT_EQ(Copy.getKeyInfo(0).ContextNumber, 2);
    Copy.Move(0, 2);
    EXPECT_EQ(Copy.Strings(2), u"End");
    EXPECT_EQ(Copy.getKeyInfo(2).Cursor, crIBeam);
    EXPECT_EQ(Copy.KeyInfoLen(2)->Extra, -1);

    // From a plain string list the entries get the defaults of Insert.
    TStringList Plain;
    Plain.Add(u"x");
    Plain.Add(u"yy");
    // A plain string list has no attributes to give, so those left over from the earlier entries
    // must not show through.
    Copy.Assign(&Plain);
    ASSERT_EQ(Copy.GetCount(), 2);
    EXPECT_EQ(Copy.Strings(1), u"yy");
    EXPECT_EQ(Copy.getKeyInfo(1).ContextNumber, 0);
    EXPECT_EQ(Copy.getKeyInfo(1).Backgnd, clNone);
    EXPECT_EQ(Copy.LongestKeyword(), 2);
    // And a plain list takes the strings.
    Plain.Assign(&List);
    EXPECT_EQ(Plain.Count(), List.GetCount());
    EXPECT_EQ(Plain.Strings(2), u"first");
}

// ---------------------------------------------------------------------------------------
// Upper-casing

namespace {

// Folds e-acute to a plain E, and a..z, as an application's own routine might.
void FoldAccents(PChar P) {
    // One character is written for each one read, up to the terminator, so the folded text keeps
    // its length.
    for (; *P; ++P) {
        if (*P == u'\u00e9' || *P == u'\u00c9') *P = u'E';
        else if (*P >= u'a' && *P <= u'z') *P = static_cast<Char>(*P - 32);
    }
}

// UserUpperCaseProc is global. Clearing it in TearDown, which also runs after a failed assertion,
// keeps one test's routine from changing how later tests fold.
class UpperCasing : public ::testing::Test {
protected:
    void TearDown() override { UserUpperCaseProc = nullptr; }
};

}  // namespace

TEST_F(UpperCasing, KeywordsAndTextFoldAlikeInEveryMode) {
    struct Case {
        TksUpperCase Mode;
        TksUpperCaseProc User;
        const char16_t* Expected;
    };
    const String Word = u"stra\u00dfe \u00e9clair \u00fcber";
    // The ASCII mode changes a..z only, while the ANSI mode folds the accented letters too. The
    // sharp s stays as it is in each mode, so the folded form is as long as the word.
    const Case cases[] = {
        {ksuAscii, nullptr, u"STRA\u00dfE \u00e9CLAIR \u00fcBER"},
        {ksuAnsi, nullptr, u"STRA\u00dfE \u00c9CLAIR \u00dcBER"},
        {ksuUserDefined, FoldAccents, u"STRA\u00dfE ECLAIR \u00fcBER"},
        // No routine assigned: the ASCII routine.
        {ksuUserDefined, nullptr, u"STRA\u00dfE \u00e9CLAIR \u00fcBER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // The routine has to be in place before setUpperCaseType, since that call folds the stored
        // entries again.
        UserUpperCaseProc = c.User;
        TKeywordList List;
        List.AddKeyWord(Word, {}, {}, 1, 0, clNone, clNone);
        List.AddKeyWord(Word, {woMatchCase}, {}, 1, 0, clNone, clNone);
        List.setUpperCaseType(c.Mode);
        EXPECT_EQ(List.UpperCaseType(), c.Mode);
        EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, c.Expected);
        // An entry with woMatchCase compares in its original spelling, whatever the mode.
        EXPECT_EQ(List.KeyInfoLen(1)->KeywordTrans, Word);

        // The text side folds a zero-terminated buffer in place with the mode's routine.
        String Text = u"x " + Word + u" y";
        ksUpperCaseProc(c.Mode)(Text.data());
        // Skips the two characters of "x ". Keyword and text must fold to the same characters, or
        // a keyword without woMatchCase would not be found in the text.
        EXPECT_EQ(Text.substr(2, Word.size()), List.KeyInfoLen(0)->KeywordTrans);
        EXPECT_EQ(ksUpperCaseCopy(Word, c.Mode), c.Expected);
    }
}

TEST_F(UpperCasing, ChangingTheModeRecomputesOnlyFoldedEntries) {
    TKeywordList List;
    List.AddKeyWord(u"\u00e9t\u00e9", {}, {}, 1, 0, clNone, clNone);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"\u00e9T\u00e9");  // ASCII keeps non-ASCII letters
    List.setUpperCaseType(ksuAnsi);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"\u00c9T\u00c9");
    // Going back to ASCII restores the small accented letters, which works only if the form is
    // computed from KeywordOrg and not from the form folded before.
    List.setUpperCaseType(ksuAscii);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"\u00e9T\u00e9");

    // A routine that writes past the terminator cannot lengthen the comparison form.
    UserUpperCaseProc = [](PChar P) {
        while (*P) *P++ = u'#';
    };
    List.setUpperCaseType(ksuUserDefined);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"###");
    // Folding works on the comparison form only; the key as entered stays untouched.
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordOrg, u"\u00e9t\u00e9");
    // Both routines must accept a null pointer and do nothing harmful with it.
    ksAsciiUpperCase(nullptr);
    ksCharUpper(nullptr);
}

// ---------------------------------------------------------------------------------------
// Limits of the 16-bit fields

TEST(KeywordList, OverlongKeysAndTooManyEntriesAreRefused) {
    TKeywordList List;
    // 32767 is the largest value of a signed 16-bit field, so this key just fits and the next one
    // is too long by a single character.
    const String Longest = Repeat(u'k', 32767);
    const String TooLong = Repeat(u'k', 32768);
    EXPECT_EQ(List.AddKeyWord(Longest, {}, {}, 1, 0, clNone, clNone), 0);
    EXPECT_EQ(List.LongestKeyword(), 32767);
    EXPECT_THROW(List.AddKeyWord(TooLong, {}, {}, 1, 0, clNone, clNone), EKeyListError);
    EXPECT_THROW(List.Add(TooLong), EKeyListError);
    EXPECT_THROW(List.Insert(0, TooLong), EKeyListError);
    EXPECT_THROW(List.setKeywords(0, TooLong), EKeyListError);
    // A refused key leaves nothing behind: no added entry from Add, Insert or AddKeyWord, and no
    // changed text from setKeywords.
    EXPECT_EQ(List.GetCount(), 1);
    EXPECT_EQ(List.Strings(0), Longest);
    try {
        List.Add(TooLong);
        FAIL();
    } catch (const EKeyListError& e) {
        EXPECT_EQ(e.Message(), u"Key too long: 32768 characters (at most 32767)");
    }

    TStringList Lines;
    Lines.Add(u"ok=0,0,1,0,0,0,");
    Lines.Add(TooLong + u"=0,0,1,0,0,0,");
    // Loading empties the list first, adds "ok" and then fails on the second line, so one entry is
    // left and the update bracket is closed in spite of the exception.
    EXPECT_THROW(List.LoadFromIniStrings(&Lines), EKeyListError);
    EXPECT_EQ(List.GetCount(), 1);
    EXPECT_EQ(List.UpdateCount(), 0);

    List.Clear();
    // Inside a bracket the derived data is not worked out anew for each of the many additions.
    List.BeginUpdate();
    for (int i = 0; i < ksMaxListEntries; ++i) List.Add(u"k");
    // The limit also holds while a bracket is open, and the refused calls leave that bracket
    // intact for the EndUpdate below.
    EXPECT_THROW(List.Add(u"k"), EKeyListError);
    EXPECT_THROW(List.AddKeyWord(u"k", {}, {}, 1, 0, clNone, clNone), EKeyListError);
    List.EndUpdate();
    EXPECT_EQ(List.GetCount(), ksMaxListEntries);
}

// ---------------------------------------------------------------------------------------
// Text form

TEST(KeywordListText, LineLayout) {
    TKeywordList List;
    List.AddKeyWord(u"begin", {woWholeWordsOnly}, {kfsBold}, 1, 0, clNone, 255);
    List.AddKeyWord(u"sys", TWordOptions::FromBits(0x1F), TKestoFontStyles::FromBits(0x3F), -3, crIBeam, clWindow,
                    clBtnText);
    List.KeyInfoLen(1)->Scope = 3;
    List.KeyInfoLen(1)->Priority = -2;
    List.KeyInfoLen(1)->Extra = 99;  // not in the text form
    TStringList Lines;
    List.SaveToIniStrings(&Lines);
    ASSERT_EQ(Lines.Count(), 2);
    // The order is options, style, context, cursor, background, foreground, Scope, Priority, with
    // a comma behind the last value too. Here woWholeWordsOnly is 2, kfsBold is 1 and clNone is
    // 536870911.
    EXPECT_EQ(Lines.Strings(0), u"begin=2,1,1,0,536870911,255,0,0,");
    // Cursor and system colour constants are written as signed numbers, so crIBeam becomes -4 and
    // clWindow -16777211. The 99 in Extra does not appear.
    EXPECT_EQ(Lines.Strings(1), u"sys=31,63,-3,-4,-16777211,-16777198,3,-2,");
}

TEST(KeywordListText, LoadingLines) {
    struct Case {
        const char16_t* Line;
        // False for a line that gives no entry. Such a line is skipped without an exception.
        bool Loads;
        const char16_t* Key;
        uint8_t Options;
        uint8_t Style;
        int32_t Context;
        int16_t Cursor;
        TColor Back;
        TColor Fore;
    };
    // In the "cut" row, 257 is 0x101 and keeps 1, 511 is 0x1FF and keeps 255, and 65535 read as a
    // signed 16-bit number is -1. A dollar sign starts a hexadecimal number, so $FF is 255. The
    // last row shows that an empty key is a valid entry, unlike a line without "=".
    const Case cases[] = {
        {u"begin=2,1,1,0,536870911,255,0,0,", true, u"begin", 2, 1, 1, 0, clNone, 255},
        // The keyword "=" is written with two of them.
        {u"==1,0,5,0,0,0,", true, u"=", 1, 0, 5, 0, 0, 0},
        // A keyword holding "=" loads again: the key runs to the last "=".
        {u"a=b==0,0,6,0,0,0,0,0,", true, u"a=b=", 0, 0, 6, 0, 0, 0},
        {u"x=y=1,2,3,4,5,6,", true, u"x=y", 1, 2, 3, 4, 5, 6},
        // Six values without the last comma; more values than six are ignored here.
        {u"w=1,2,3,4,5,6", true, u"w", 1, 2, 3, 4, 5, 6},
        {u"v=0,0,1,0,0,0,7,8,9,10,", true, u"v", 0, 0, 1, 0, 0, 0},
        // Options and Style keep their low 8 bits, Cursor its low 16 bits.
        {u"cut=257,511,1,65535,-1,$FF,", true, u"cut", 1, 255, 1, -1, -1, 255},
        {u"no separator here", false, u"", 0, 0, 0, 0, 0, 0},
        {u"", false, u"", 0, 0, 0, 0, 0, 0},
        {u"=0,0,2,0,0,0,", true, u"", 0, 0, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Line));
        TKeywordList List;
        // Loading must remove this entry, even when the line itself gives none.
        List.Add(u"replaced");
        TStringList Lines;
        Lines.Add(c.Line);
        List.LoadFromIniStrings(&Lines);
        ASSERT_EQ(List.GetCount(), c.Loads ? 1 : 0);
        if (!c.Loads) continue;
        const TKeyInfoLen& e = *List.KeyInfoLen(0);
        EXPECT_EQ(e.KeywordOrg, c.Key);
        EXPECT_EQ(e.BasicPart.Options.Bits(), c.Options);
        EXPECT_EQ(e.BasicPart.Style.Bits(), c.Style);
        EXPECT_EQ(e.BasicPart.ContextNumber, c.Context);
        EXPECT_EQ(e.BasicPart.Cursor, c.Cursor);
        EXPECT_EQ(e.BasicPart.Backgnd, c.Back);
        EXPECT_EQ(e.BasicPart.Foregnd, c.Fore);
        // Also true for the "v" row, whose seventh and eighth values are 7 and 8: this class does
        // not store them.
        EXPECT_EQ(e.Scope, 0);
        EXPECT_EQ(e.Priority, 0);
    }
}

TEST(KeywordListText, BadNumbersKeepEarlierLinesAndCloseTheBracket) {
    // In order: the sixth value is missing, a field is empty, a field is no number, and a number
    // is too large for 32 bits.
    const char16_t* bad[] = {u"b=1,2,3,4,5,", u"b=1,2,,4,5,6,", u"b=1,2,x,4,5,6,", u"b=1,2,3,4,5,99999999999,"};
    for (const char16_t* Line : bad) {
        SCOPED_TRACE(StringToUtf8(Line));
        TKeywordList List;
        TStringList Lines;
        Lines.Add(u"a=0,0,1,0,0,0,");
        Lines.Add(Line);
        Lines.Add(u"c=0,0,1,0,0,0,");
        EXPECT_THROW(List.LoadFromIniStrings(&Lines), EConvertError);
        // Line a is complete before the bad line raises, nothing of b is added, and c is not
        // reached.
        ASSERT_EQ(List.GetCount(), 1);
        EXPECT_EQ(List.Strings(0), u"a");
        EXPECT_EQ(List.UpdateCount(), 0);
        EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"A");  // derived data restored
    }
}

TEST(KeywordListText, RoundTripKeepsAllButScopePriorityExtra) {
    TKeywordList List;
    Fill(List);
    TStringList Lines;
    List.SaveToIniStrings(&Lines);
    TKeywordList Back;
    Back.LoadFromIniStrings(&Lines);
    // The table has keys that are empty or contain "=", so this also shows that splitting at the
    // last "=" undoes what saving wrote.
    ExpectSameEntries(List, Back, Fields::TextForm);
}

TEST(KeywordListText, SavingRefusesKeysWithLineBreaks) {
    // Each entry takes exactly one line, so a key with a line feed or a carriage return could not
    // be read back as one entry.
    for (const char16_t* Key : {u"two\nlines", u"cr\rhere"}) {
        TKeywordList List;
        List.AddKeyWord(u"fine", {}, {}, 1, 0, clNone, clNone);
        List.AddKeyWord(Key, {}, {}, 1, 0, clNone, clNone);
        TStringList Lines;
        Lines.Add(u"untouched");
        try {
            List.SaveToIniStrings(&Lines);
            FAIL();
        } catch (const EKeyListError& e) {
            // The message must name the index of the bad entry and its key, so that it can be
            // found in a long list.
            EXPECT_NE(e.Message().find(u"Entry 1"), String::npos) << e.what();
            EXPECT_NE(e.Message().find(Key), String::npos) << e.what();
        }
        // The keys are checked before the target is changed. Entry 0 is fine, and yet it has not
        // been written.
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines.Strings(0), u"untouched");
    }
}

TEST(KeywordListText, ThroughAnIniFile) {
    const std::filesystem::path Dir = std::filesystem::path(KESTO_TEST_OUTPUT_DIR) / "keywords";
    std::filesystem::create_directories(Dir);
    const String File = Utf8ToString((Dir / "keywords.ini").string());
    // Removes what an earlier run may have left, so that the lines read below can only come from
    // this one.
    std::filesystem::remove(Dir / "keywords.ini");

    TKeywordList List;
    Fill(List);
    for (int i = 0; i < List.GetCount(); ++i) {
        TKeyInfoLen* e = List.KeyInfoLen(i);
        e->Scope = e->Priority = e->Extra = 0;  // the text form does not carry them
    }
    {
        TMemIniFile Ini(File);
        Ini.WriteString(u"Other", u"kept", u"yes");
        TStringList Lines;
        List.SaveToIniStrings(&Lines);
        // The section is erased first, because writing values alone would leave old keys of the
        // section in place.
        Ini.EraseSection(u"Keywords");
        Ini.WriteSectionValues(u"Keywords", &Lines);
        // TMemIniFile works in memory; the changes reach the disk with this call.
        Ini.UpdateFile();
    }
    // A second object reads the file anew, so the comparison covers the written file and not the
    // first object's memory.
    TMemIniFile Ini(File);
    TStringList Lines;
    Ini.ReadSectionValues(u"Keywords", &Lines);
    TKeywordList Back;
    Back.LoadFromIniStrings(&Lines);
    ExpectSameEntries(List, Back, Fields::All);
    // Replacing the keyword section must leave the other sections of the file alone.
    EXPECT_EQ(Ini.ReadString(u"Other", u"kept", u""), u"yes");
}

// ---------------------------------------------------------------------------------------
// Streamed form

TEST(KeywordListStream, RoundTripKeepsEveryField) {
    TKeywordList List;
    Fill(List);
    TMemoryStream Stream;
    {
        // The writer is destroyed at the end of this block, so anything it still buffers is in the
        // stream before the position is set back.
        TWriter Writer(&Stream);
        List.WriteData(&Writer);
    }
    Stream.SetPosition(0);
    TKeywordList Back;
    Back.Add(u"replaced");
    TReader Reader(&Stream);
    Back.ReadData(&Reader);
    ExpectSameEntries(List, Back, Fields::All);
    // The reader must stop exactly behind the list: values that follow it in a larger stream would
    // otherwise be lost.
    EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(KeywordListStream, WrittenValueSequence) {
    TKeywordList List;
    List.AddKeyWord(u"begin", {woWholeWordsOnly}, {kfsBold}, 1, 0, clNone, 255);
    // The three values need different sizes: 300 takes 16 bits, -1 fits into 8 and 70000 takes 32.
    List.KeyInfoLen(0)->Scope = 300;
    List.KeyInfoLen(0)->Priority = -1;
    List.KeyInfoLen(0)->Extra = 70000;
    TMemoryStream Stream;
    {
        TWriter Writer(&Stream);
        List.WriteData(&Writer);
    }
    // Integers go out in the smallest signed kind that holds them. Options are 2 + 128 = 130,
    // which is above 127 and so takes 16 bits, as does the colour 255. The 128 tells a reader that
    // Scope, Priority and Extra follow.
    const ValueBytes Expected = ValueBytes()
                                    .ListBegin()
                                    .Str("begin")
                                    .Int16(130)  // options + 128 in the smallest kind
                                    .Int8(1)
                                    .Int8(1)
                                    .Int8(0)
                                    .Int32(clNone)
                                    .Int16(255)
                                    .Int16(300)
                                    .Int8(-1)
                                    .Int32(70000)
                                    .ListEnd();
    EXPECT_EQ(Stream.Bytes(), Expected.Bytes());
}

TEST(KeywordListStream, OlderLayoutsBuiltByHand) {
    TKeywordList List;
    // The layouts are mixed within one list, so each entry has to be recognised by its own values.
    // With 128 in the options, nine integers follow the key. Without it, integers after the sixth
    // are Scope and Priority, while a string or the end of the list closes the entry.
    ReadFrom(List, ValueBytes()
                       .ListBegin()
                       // The oldest layout: six integers only.
                       .Str("begin")
                       .Int(2)
                       .Int(1)
                       .Int(1)
                       .Int(0)
                       .Int32(clNone)
                       .Int16(255)
                       // The middle layout: Scope and Priority follow, no 128 flag.
                       .WStr(u"\u00e9nd")
                       .Int(1)
                       .Int(2)
                       .Int(-5)
                       .Int(crIBeam)
                       .Int32(clWindow)
                       .Int(0)
                       .Int(3)
                       .Int(2)
                       // The current layout, with another string kind.
                       .UTF8Str("\xc3\xbc")
                       .Int(128 + 4)
                       .Int(0x141)  // Style keeps its low byte
                       .Int32(INT32_MIN)
                       .Int32(65535)  // Cursor keeps its low 16 bits
                       .Int(0)
                       .Int(0)
                       .Int(7)
                       .Int(8)
                       .Int(-9)
                       // Oldest again, with a long 8-bit string.
                       .LStr("last")
                       .Int(0)
                       .Int(0)
                       .Int(4)
                       .Int(0)
                       .Int(0)
                       .Int(0)
                       .ListEnd());
    ASSERT_EQ(List.GetCount(), 4);
    struct Expect {
        const char16_t* Key;
        uint8_t Options, Style;
        int32_t Context;
        int16_t Cursor;
        TColor Back, Fore;
        int32_t Scope, Priority, Extra;
    };
    // In the third row the flag is gone from the options (132 - 128 = 4), 0x141 is cut to 0x41,
    // and 65535 becomes cursor -1. Fields that an older layout lacks are 0.
    const Expect want[] = {
        {u"begin", 2, 1, 1, 0, clNone, 255, 0, 0, 0},
        {u"\u00e9nd", 1, 2, -5, crIBeam, clWindow, 0, 3, 2, 0},
        {u"\u00fc", 4, 0x41, INT32_MIN, -1, 0, 0, 7, 8, -9},
        {u"last", 0, 0, 4, 0, 0, 0, 0, 0, 0},
    };
    for (int i = 0; i < 4; ++i) {
        const TKeyInfoLen& e = *List.KeyInfoLen(i);
        const Expect& w = want[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.KeywordOrg, w.Key);
        EXPECT_EQ(e.BasicPart.Options.Bits(), w.Options);
        EXPECT_EQ(e.BasicPart.Style.Bits(), w.Style);
        EXPECT_EQ(e.BasicPart.ContextNumber, w.Context);
        EXPECT_EQ(e.BasicPart.Cursor, w.Cursor);
        EXPECT_EQ(e.BasicPart.Backgnd, w.Back);
        EXPECT_EQ(e.BasicPart.Foregnd, w.Fore);
        EXPECT_EQ(e.Scope, w.Scope);
        EXPECT_EQ(e.Priority, w.Priority);
        EXPECT_EQ(e.Extra, w.Extra);
    }
    EXPECT_EQ(List.KeyInfoLen(1)->KeywordTrans, u"\u00e9nd");  // match-case
    EXPECT_EQ(List.KeyInfoLen(3)->KeywordTrans, u"LAST");
    // The longest is "begin". The UTF-8 key takes two bytes in the stream but counts as one
    // character.
    EXPECT_EQ(List.LongestKeyword(), 5);
}

TEST(KeywordListStream, UnexpectedValuesRaiseAndKeepWhatWasRead) {
    // A Boolean where Style belongs, in the second entry.
    const ValueBytes Bad = ValueBytes()
                               .ListBegin()
                               .Str("one")
                               .Int(0)
                               .Int(0)
                               .Int(1)
                               .Int(0)
                               .Int(0)
                               .Int(0)
                               .Str("two")
                               .Int(0)
                               .Bool(true);
    TKeywordList List;
    EXPECT_THROW(ReadFrom(List, Bad), EReadError);
    // An entry is kept only once its values have been read, so the half-read "two" leaves no trace
    // while "one" stays.
    ASSERT_EQ(List.GetCount(), 1);
    EXPECT_EQ(List.Strings(0), u"one");
    // The bracket is closed in spite of the exception, and the derived data of the entry that was
    // kept is up to date, as the next check shows.
    EXPECT_EQ(List.UpdateCount(), 0);
    EXPECT_EQ(List.KeyInfoLen(0)->KeywordTrans, u"ONE");

    // Cut off in the middle of the first entry; no list at all.
    EXPECT_THROW(ReadFrom(List, ValueBytes().ListBegin().Str("x").Int(0)), EReadError);
    // "one" from the read before is gone too: the list is emptied before the first entry is read.
    EXPECT_EQ(List.GetCount(), 0);
    // A string where the start of a list is expected raises as well.
    EXPECT_THROW(ReadFrom(List, ValueBytes().Str("x")), EReadError);

    // A key the engine cannot hold.
    EXPECT_THROW(ReadFrom(List, ValueBytes()
                                    .ListBegin()
                                    .WStr(Repeat(u'z', 40000))
                                    .Int(0)
                                    .Int(0)
                                    .Int(1)
                                    .Int(0)
                                    .Int(0)
                                    .Int(0)
                                    .ListEnd()),
                 EKeyListError);
    // The stream itself is well formed; 40000 characters are simply more than the 32767 a key may
    // have, so the list raises its own error and not a read error.
    EXPECT_EQ(List.GetCount(), 0);
}

TEST(KeywordListStream, StringsPropertyIsStoredOnlyWithEntries) {
    TKeywordList Empty;
    TMemoryStream Stream;
    {
        TWriter Writer(&Stream);
        Writer.WriteProperties(&Empty);
    }
    // An empty list writes no property at all, not even an empty one, which also lets the same
    // stream be used for the next part.
    EXPECT_EQ(Stream.Size(), 0);

    TKeywordList List;
    Fill(List);
    {
        TWriter Writer(&Stream);
        Writer.WriteProperties(&List);
    }
    ASSERT_GT(Stream.Size(), 8);
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    TKeywordList Back;
    // Reads back one property, name and value, and so goes through the same path as loading a
    // stored component.
    Reader.ReadProperty(&Back);
    ExpectSameEntries(List, Back, Fields::All);
}

// ---------------------------------------------------------------------------------------
// The hooks a derived list uses to read further values of a text-form line

namespace {

// Reads Scope and Priority from a text line, which the base class leaves unread. Loading calls
// AddIniEntry once for each line it accepts, with the key already split off.
class ScopedKeywords : public TKeywordList {
protected:
    int AddIniEntry(const String& Key, TksIniValues& Values) override {
        // The base call must come first: it takes the six leading values and creates the entry
        // whose index is used below.
        int i = TKeywordList::AddIniEntry(Key, Values);
        // A line with six values has nothing left here, and calling Next would raise; Scope and
        // Priority then keep their 0.
        if (!Values.Rest().empty()) {
            KeyInfoLen(i)->Scope = Values.Next();
            KeyInfoLen(i)->Priority = Values.Next();
        }
        return i;
    }
};

}  // namespace

TEST(KeywordListText, ValuesReaderAndDerivedLoader) {
    TksIniValues Values(u"1,-2,$10,,x");
    EXPECT_EQ(Values.Next(), 1);
    EXPECT_EQ(Values.Next(), -2);
    // Rest only looks at what is left, so the following Next still gets $10, which is 16.
    EXPECT_EQ(Values.Rest(), u"$10,,x");
    EXPECT_EQ(Values.Next(), 16);
    EXPECT_THROW(Values.Next(), EConvertError);  // empty field
    // The empty field is used up although it raised, so a further call goes on with the next field
    // and does not fail on the same one again.
    EXPECT_EQ(Values.Rest(), u"x");
    EXPECT_THROW(Values.Next(), EConvertError);
    EXPECT_EQ(Values.Rest(), u"");
    EXPECT_THROW(Values.Next(), EConvertError);  // nothing left

    ScopedKeywords List;
    TStringList Lines;
    Lines.Add(u"six=0,0,1,0,0,0,");
    Lines.Add(u"eight=0,0,1,0,0,0,3,-4,");
    List.LoadFromIniStrings(&Lines);
    ASSERT_EQ(List.GetCount(), 2);
    // The short line shows that the derived class still loads lines without Scope and Priority.
    EXPECT_EQ(List.KeyInfoLen(0)->Scope, 0);
    EXPECT_EQ(List.KeyInfoLen(1)->Scope, 3);
    EXPECT_EQ(List.KeyInfoLen(1)->Priority, -4);
    // The inherited saver writes Scope and Priority, so the derived list keeps them.
    TStringList Saved;
    List.SaveToIniStrings(&Saved);
    EXPECT_EQ(Saved.Strings(1), u"eight=0,0,1,0,0,0,3,-4,");
    ScopedKeywords Back;
    Back.LoadFromIniStrings(&Saved);
    // The full comparison can hold here because the derived class reads Scope and Priority back,
    // and Extra, which the text form lacks, is 0 on both sides.
    ExpectSameEntries(List, Back, Fields::All);
}

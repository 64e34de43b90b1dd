/*
 * Checks a list of start and stop key pairs: how adding a pair derives its comparison keys, check
 * length, links and list-wide summary, and how the list survives copying and its text and streamed
 * forms. Most tests build a list through AddPair or Fill, act on it, and read the entries back by
 * index. Round trips end in ExpectSamePairs or a field-by-field comparison, depending on how much
 * the form under test carries. Hand-written lines and value sequences pin the exact formats,
 * including older streamed layouts. A small derived list at the end exercises the hook that the
 * text loader calls for a line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/rtl/Filer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "support/highlight/StartStopKeyList.h"
#include "tests/support/keywords/ValueBytes.h"

using namespace kesto;
using kesto::testing::ValueBytes;

namespace {

// Everything but keys, options and the paragraph flag is fixed, so tests using this helper differ
// only in what they examine. The result is the index of the new pair.
int AddPair(TStartStopKeyList& L, const String& Start, const String& Stop, TWordOptions Options = {},
            bool EndAtPar = false) {
    return L.AddStartStopKey(Start, Stop, Options, {}, 1, 0, clNone, clNone, EndAtPar);
}

// A null pointer becomes visible text, so a missing key cannot pass for an empty one and a failed
// comparison can still be printed.
String Key(const Char* P) { return P ? String(P) : String(u"<null>"); }

// Options, Style and ss hold raw set bits, which Fill turns into sets with FromBits. Raw bytes let
// a row name bit combinations such as 0x1F directly.
struct Row {
    const char16_t* Start;
    const char16_t* Stop;
    uint8_t Options;
    uint8_t Style;
    int32_t Context;
    int16_t Cursor;
    TColor Back;
    TColor Fore;
    uint8_t ss;
    int32_t Scope;
    int32_t Priority;
    int32_t Extra;
};

// Every option, style and section option bit, each kind of colour, the ends of the
// cursor, context and Extra ranges, and keys the text form finds awkward.
const Row kRows[] = {
    {u"/*", u"*/", 0x00, 0x01, 1, 0, clNone, 0x008000, 0x04, 0, 0, 0},
    {u"//", u"", 0x01, 0x02, 2, crIBeam, clWindow, clWindowText, 0x01, 3, 2, -1},
    {u"\"", u"\"", 0x02, 0x04, -7, crHandPoint, 0x00336699, clNone, 0x03, -4, 32767, 5},
    {u"{", u"}", 0x04, 0x08, INT32_MAX, 32767, clBtnFace, 0x00FFFFFF, 0x06, 70000, -70000,
     TStartStopKeyList::MaxStreamedExtra},
    {u"(*", u"*)", 0x08, 0x10, INT32_MIN, -32768, clHighlight, clHighlightText, 0x07, 1, 1,
     TStartStopKeyList::MinStreamedExtra},
    {u"begin", u"end", 0x10, 0x20, 9, 5, 0, clInfoBk, 0x02, 0, 0, -123456},
    {u"a=", u"=b", 0x1F, 0x3F, 10, crArrow, clDefault, clNone, 0x00, 0, 0, 0},
    {u"<", u"a|b", 0x03, 0x00, 11, 0, clNone, clRed, 0x01, 0, 0, 0},
    {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0x00, 0x13, 12, 0, clNone, clNone, 0x00, 0, 0, 0},
    {u"/*", u"*/", 0x00, 0x00, 13, 0, clNone, clNone, 0x01, 0, 0, 0},
};

// With TextFormOnly the entry keeps just what the add call stored, so Scope, Priority and Extra
// stay at their defaults and ssOptions holds at most ssoParStop. Otherwise the remaining columns
// are written straight into the entry afterwards.
void Fill(TStartStopKeyList& L, bool TextFormOnly = false) {
    for (const Row& r : kRows) {
        // Bit 0 of ss is passed as the paragraph flag, so ssoParStop is right in both modes. For
        // ss 0x03 the text-only list gets ssoParStop alone, while the full list gets both bits.
        int i = L.AddStartStopKey(r.Start, r.Stop, TWordOptions::FromBits(r.Options),
                                  TKestoFontStyles::FromBits(r.Style), r.Context, r.Cursor, r.Back, r.Fore,
                                  (r.ss & 1) != 0);
        StartStopInfo& e = *L.Items(i);
        if (TextFormOnly) continue;
        e.ssOptions = TssOptions::FromBits(r.ss);
        e.Scope = r.Scope;
        e.Priority = r.Priority;
        e.Extra = r.Extra;
    }
}

// Previous is an index, so both lists must hold their pairs in the same order. The longest lengths
// are compared too, which means a target that earlier held a longer key fails here even when its
// pairs match. The count assertion leaves only this helper, not the calling test.
void ExpectSamePairs(const TStartStopKeyList& A, const TStartStopKeyList& B) {
    ASSERT_EQ(A.Count(), B.Count());
    for (int i = 0; i < A.Count(); ++i) {
        const StartStopInfo& a = *A.Items(i);
        const StartStopInfo& b = *B.Items(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Attributes, b.Attributes);
        EXPECT_EQ(a.StartKeyStr, b.StartKeyStr);
        EXPECT_EQ(a.StopKeyStr, b.StopKeyStr);
        // Keys are compared as text because each list has its own buffers; equal pointers are not
        // expected.
        EXPECT_EQ(Key(a.StartKey.get()), Key(b.StartKey.get()));
        EXPECT_EQ(Key(a.StopKey.get()), Key(b.StopKey.get()));
        EXPECT_EQ(a.StartLen, b.StartLen);
        EXPECT_EQ(a.StopLen, b.StopLen);
        EXPECT_EQ(a.StartCheckLen, b.StartCheckLen);
        EXPECT_EQ(a.Previous, b.Previous);
        EXPECT_EQ(a.ssOptions.Bits(), b.ssOptions.Bits());
        EXPECT_EQ(a.Scope, b.Scope);
        EXPECT_EQ(a.Priority, b.Priority);
        EXPECT_EQ(a.Extra, b.Extra);
    }
    EXPECT_EQ(A.GlobalWordOptions().Bits(), B.GlobalWordOptions().Bits());
    EXPECT_EQ(A.LongestStartKey(), B.LongestStartKey());
    EXPECT_EQ(A.LongestStopKey(), B.LongestStopKey());
}

// An exception from ReadData passes through to the caller, so a test can wrap this whole call in
// EXPECT_THROW and then inspect what the list kept.
void ReadFrom(TStartStopKeyList& L, const ValueBytes& Bytes) {
    TMemoryStream Stream;
    Bytes.Into(Stream);
    TReader Reader(&Stream);
    L.ReadData(&Reader);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(StartStopKeyList, AddingAPair) {
    TStartStopKeyList L;
    EXPECT_EQ(L.Count(), 0);
    EXPECT_TRUE(L.GlobalWordOptions().Empty());  // a new list starts empty
    // Raised beforehand so that the check after the add proves adding a pair clears it.
    L.SetDelChecked(true);
    int i = L.AddStartStopKey(u"Rem", u"", {woWholeWordsOnly, woFirstNonBlank}, {kfsItalic}, 5, crIBeam, clWindow,
                              0x112233, true);
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(L.DelChecked());
    const StartStopInfo& e = *L.Items(0);
    EXPECT_EQ(e.Attributes, (TKeywordInfo{{woWholeWordsOnly, woFirstNonBlank}, {kfsItalic}, 5, crIBeam, clWindow,
                                          0x112233}));
    EXPECT_EQ(e.StartKeyStr, u"Rem");
    // Without woMatchCase the comparison key is folded, while StartKeyStr above keeps the spelling
    // as entered.
    EXPECT_EQ(Key(e.StartKey.get()), u"REM");
    EXPECT_EQ(Key(e.StopKey.get()), u"");
    EXPECT_EQ(e.StartLen, 3);
    EXPECT_EQ(e.StopLen, 0);
    EXPECT_EQ(e.StartCheckLen, 3);
    EXPECT_EQ(e.Previous, -1);
    EXPECT_EQ(e.ssOptions, TssOptions{ssoParStop});
    EXPECT_EQ(e.Scope, 0);
    EXPECT_EQ(e.Extra, 0);
    EXPECT_FALSE(e.StartLeftCheck || e.StartRightCheck || e.StopLeftCheck || e.StopRightCheck);
    // woWholeWordsOnly belongs to the pair but does not enter the list-wide summary;
    // woFirstNonBlank does.
    EXPECT_EQ(L.GlobalWordOptions(), TWordOptions{woFirstNonBlank});
    EXPECT_EQ(L.LongestStartKey(), 3);
    // A paragraph end counts as a two-character stop.
    EXPECT_EQ(L.LongestStopKey(), 2);

    AddPair(L, u"<!--", u"-->", {woMatchCase, woFirstParWord});
    EXPECT_EQ(Key(L.Items(1)->StartKey.get()), u"<!--");
    // The first-word options gather from any pair, whereas woMatchCase needs all pairs to have it:
    // the first pair lacks it, so the second cannot bring it in.
    EXPECT_EQ(L.GlobalWordOptions(), (TWordOptions{woFirstNonBlank, woFirstParWord}));
    EXPECT_EQ(L.LongestStartKey(), 4);
    EXPECT_EQ(L.LongestStopKey(), 3);

    L.Clear();
    EXPECT_EQ(L.Count(), 0);
    // Clear leaves woMatchCase set as the starting value of a summary that only a case-folding
    // pair can take away. A match-case pair added next therefore keeps it.
    EXPECT_EQ(L.GlobalWordOptions(), TWordOptions{woMatchCase});
    EXPECT_EQ(L.LongestStartKey(), 4);  // not reset
    EXPECT_EQ(L.LongestStopKey(), 3);
    EXPECT_THROW(L.Items(0), ERangeError);
    AddPair(L, u"x", u"y", {woMatchCase});
    EXPECT_EQ(L.GlobalWordOptions(), TWordOptions{woMatchCase});
    EXPECT_THROW(L.Items(1), ERangeError);
    EXPECT_THROW(L.Items(-1), ERangeError);
}

TEST(StartStopKeyList, CheckLengthDependsOnTheOrderOfAdding) {
    TStartStopKeyList A;
    AddPair(A, u"/*", u"*/");
    AddPair(A, u"/", u"");
    EXPECT_EQ(A.Items(1)->StartCheckLen, 2);
    EXPECT_EQ(A.Items(0)->StartCheckLen, 2);

    TStartStopKeyList B;
    AddPair(B, u"/", u"");
    AddPair(B, u"/*", u"*/");
    EXPECT_EQ(B.Items(0)->StartCheckLen, 1);
    EXPECT_EQ(B.Items(1)->StartCheckLen, 2);

    // Compared on the comparison forms.
    TStartStopKeyList C;
    AddPair(C, u"REMARK", u"", {}, true);
    AddPair(C, u"rem", u"", {}, true);
    AddPair(C, u"rem", u"", {woMatchCase}, true);
    // The folded "REM" begins "REMARK", so its check length is 6. The match-case "rem" below stays
    // lower case, does not begin "REMARK", and keeps its own length of 3.
    EXPECT_EQ(C.Items(1)->StartCheckLen, 6);
    EXPECT_EQ(C.Items(2)->StartCheckLen, 3);
}

// Previous needs an equal comparison key and equal options; the stop key plays no part. It is -1
// when no earlier pair qualifies.
TEST(StartStopKeyList, PreviousLinksSameStartAndOptions) {
    TStartStopKeyList L;
    AddPair(L, u"'", u"'");                 // 0
    AddPair(L, u"'", u"'", {woMatchCase});  // 1: other options, no link
    AddPair(L, u"'", u"\"");                // 2
    AddPair(L, u"'", u"`");                 // 3
    AddPair(L, u"A", u"");                  // 4
    AddPair(L, u"a", u"");                  // 5: same comparison form
    AddPair(L, u"a", u"", {woMatchCase});   // 6
    AddPair(L, u"A", u"", {woMatchCase});   // 7: match-case keys differ
    EXPECT_EQ(L.Items(0)->Previous, -1);
    EXPECT_EQ(L.Items(1)->Previous, -1);
    EXPECT_EQ(L.Items(2)->Previous, 0);
    // The link goes to the first matching pair, not the nearest: pair 2 matches as well, yet pair
    // 3 points to 0.
    EXPECT_EQ(L.Items(3)->Previous, 0);
    EXPECT_EQ(L.Items(4)->Previous, -1);
    EXPECT_EQ(L.Items(5)->Previous, 4);
    EXPECT_EQ(L.Items(6)->Previous, -1);
    EXPECT_EQ(L.Items(7)->Previous, -1);
}

TEST(StartStopKeyList, UpperCaseModeRebuildsKeysAndLinks) {
    TStartStopKeyList L;
    AddPair(L, u"\u00e9a", u"\u00e9z");           // 0
    AddPair(L, u"\u00c9", u"");                   // 1
    AddPair(L, u"\u00e9", u"");                   // 2
    AddPair(L, u"\u00e9a", u"", {woMatchCase});   // 3
    // In the mode a new list starts with, only ASCII letters fold: the accented letter stays and
    // "a" becomes "A".
    EXPECT_EQ(Key(L.Items(0)->StartKey.get()), u"\u00e9A");
    EXPECT_EQ(Key(L.Items(0)->StopKey.get()), u"\u00e9Z");
    // The capital accented letter does not begin the folded first key, so the length is its own 1.
    // The small one in pair 2 does begin it and gets 2.
    EXPECT_EQ(L.Items(1)->StartCheckLen, 1);
    EXPECT_EQ(L.Items(2)->Previous, -1);
    EXPECT_EQ(L.Items(2)->StartCheckLen, 2);

    L.SetDelChecked(true);
    // Changing the mode rebuilds the comparison keys, links and check lengths of pairs already in
    // the list, and clears the DelChecked flag.
    L.setUpperCaseType(ksuAnsi);
    EXPECT_EQ(L.UpperCaseType(), ksuAnsi);
    EXPECT_FALSE(L.DelChecked());
    EXPECT_EQ(Key(L.Items(0)->StartKey.get()), u"\u00c9A");
    EXPECT_EQ(Key(L.Items(0)->StopKey.get()), u"\u00c9Z");
    EXPECT_EQ(Key(L.Items(3)->StartKey.get()), u"\u00e9a");  // match-case: as entered
    EXPECT_EQ(L.Items(1)->StartCheckLen, 2);  // "ÉA" now begins with "É"
    EXPECT_EQ(L.Items(2)->Previous, 1);       // "é" now folds like "É"
    EXPECT_EQ(L.Items(2)->StartCheckLen, 2);
    EXPECT_EQ(L.Items(0)->StartKeyStr, u"\u00e9a");

    // Going back restores the first results, which works because keys are folded anew from the
    // entered text. Refolding the already capitalised keys would leave pair 1 with a check length
    // of 2.
    L.setUpperCaseType(ksuAscii);
    EXPECT_EQ(L.Items(1)->StartCheckLen, 1);
    EXPECT_EQ(L.Items(2)->Previous, -1);

    // A user routine when set, the ASCII routine when not.
    UserUpperCaseProc = [](PChar P) {
        // The routine works in place up to the terminating zero and must keep the length. Turning
        // each character into "#" makes pairs 1 and 2 equal, so they link.
        for (; *P; ++P) *P = u'#';
    };
    // The existing keys are refolded here, so the user routine has to be assigned before the mode
    // is set.
    L.setUpperCaseType(ksuUserDefined);
    EXPECT_EQ(Key(L.Items(0)->StartKey.get()), u"##");
    EXPECT_EQ(L.Items(2)->Previous, 1);
    // The routine is global, not part of the list, so it is reset before the fallback check and
    // before other tests in the process run. The checks above use EXPECT, which does not return
    // early and skip this.
    UserUpperCaseProc = nullptr;
    TStartStopKeyList M;
    M.setUpperCaseType(ksuUserDefined);
    AddPair(M, u"\u00e9a", u"");
    EXPECT_EQ(Key(M.Items(0)->StartKey.get()), u"\u00e9A");
}

// Enough pairs are added to fill three blocks and start a fourth, so indexing has to cross block
// borders. Each name carries its index, as in "s12" and "e12", which exposes an entry fetched from
// the wrong place.
TEST(StartStopKeyList, EntriesBeyondTheFirstBlockAreReachedByIndex) {
    TStartStopKeyList L;
    const int n = 3 * L.ElementsPerBuffer() + 7;
    const auto Name = [](char16_t Letter, int i) { return String(1, Letter).append(IntToStr(i)); };
    for (int i = 0; i < n; ++i) AddPair(L, Name(u's', i), Name(u'e', i));
    ASSERT_EQ(L.Count(), n);
    for (int i = 0; i < n; ++i) {
        const StartStopInfo& e = *L.Items(i);
        ASSERT_EQ(e.StartKeyStr, Name(u's', i));
        // The stop key is looked at in its folded form, hence the capital letter.
        ASSERT_EQ(Key(e.StopKey.get()), Name(u'E', i));
    }
    // Records of different blocks do not follow one another in memory.
    auto* last0 = reinterpret_cast<uint8_t*>(L.Items(L.ElementsPerBuffer() - 1));
    auto* first1 = reinterpret_cast<uint8_t*>(L.Items(L.ElementsPerBuffer()));
    // Stepping by ElementSpace from the last record of a block does not lead to the next entry, so
    // code must go through Items instead of walking a pointer over the whole list.
    EXPECT_NE(last0 + L.ElementSpace(), first1);
    L.SetCount(5);  // pairs beyond are released
    EXPECT_EQ(L.Count(), 5);
    // Entry 5 held "s5" before the list was cut. Growing it again must give an empty, unlinked
    // entry and bring nothing of the old pair back.
    L.SetCount(6);  // and new ones are empty
    EXPECT_EQ(Key(L.Items(5)->StartKey.get()), u"");
    EXPECT_EQ(L.Items(5)->Previous, -1);
}

// The limit is 32767 characters for either key. A refused pair leaves the count and the longest
// lengths as they were.
TEST(StartStopKeyList, OverlongKeysAndTooManyPairsAreRefused) {
    TStartStopKeyList L;
    const String Longest(32767, u'k');
    const String TooLong(32768, u'k');
    AddPair(L, Longest, Longest);
    EXPECT_EQ(L.LongestStartKey(), 32767);
    EXPECT_EQ(L.LongestStopKey(), 32767);
    EXPECT_EQ(L.Items(0)->StartCheckLen, 32767);
    EXPECT_THROW(AddPair(L, TooLong, u""), EKeyListError);
    EXPECT_THROW(AddPair(L, u"s", TooLong), EKeyListError);
    EXPECT_EQ(L.Count(), 1);
    EXPECT_EQ(L.LongestStartKey(), 32767);

    TStringList Lines;
    Lines.Add(u"a|b=0,0,1,0,0,0,0,");
    Lines.Add(u"a|" + TooLong + u"=0,0,1,0,0,0,0,");
    EXPECT_THROW(L.LoadFromIniStrings(&Lines), EKeyListError);
    // Loading replaces the long pair, and the line before the overlong one has already been added,
    // so the single remaining pair is "a|b".
    EXPECT_EQ(L.Count(), 1);

    // Growing the list directly reaches the limit without adding thousands of pairs one by one.
    L.SetCount(ksMaxListEntries);
    try {
        AddPair(L, u"one", u"more");
        FAIL();
    } catch (const EKeyListError& e) {
        EXPECT_EQ(e.Message(), u"Too many entries (at most 32768)");
    }
    EXPECT_EQ(L.Count(), ksMaxListEntries);
    // The limit holds for SetCount as well as for adding.
    EXPECT_THROW(L.SetCount(ksMaxListEntries + 1), EKeyListError);
}

TEST(StartStopKeyList, AssignCopiesEveryField) {
    TStartStopKeyList L;
    Fill(L);
    L.setUpperCaseType(ksuAnsi);
    TStartStopKeyList Copy;
    // Both lists need the same mode, because Assign keeps the target's own and the rows contain
    // accented keys: in ASCII mode their comparison forms would differ from the source's.
    Copy.setUpperCaseType(ksuAnsi);
    // This pair must vanish in the assignment. Its key has 3 characters, less than the 5 of
    // "begin", so it does not disturb the comparison of the longest lengths, which are not
    // lowered.
    AddPair(Copy, u"old", u"");
    Copy.Assign(&L);
    ExpectSamePairs(L, Copy);
    // Each list has its own key buffer, so changing or freeing one list leaves the other's keys
    // alone.
    EXPECT_NE(L.Items(0)->StartKey.get(), Copy.Items(0)->StartKey.get());
}

// The text a list is matched against is folded in the list's own mode, so assigning keeps
// that mode and folds the copied keys in it.
TEST(StartStopKeyList, AssignKeepsTheTargetsUpperCasingMode) {
    struct Case {
        TksUpperCase Source, Target;
        const char16_t* FoldedStart;
    };
    const Case cases[] = {
        {ksuAnsi, ksuAscii, u"\u00e4B"},
        {ksuAscii, ksuAnsi, u"\u00c4B"},
        {ksuAnsi, ksuAnsi, u"\u00c4B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Source) * 10 + int(c.Target));
        TStartStopKeyList Src;
        Src.setUpperCaseType(c.Source);
        AddPair(Src, u"\u00e4b", u"x");
        AddPair(Src, u"\u00e4b", u"y", {woMatchCase});
        AddPair(Src, u"\u00c4B", u"z");
        TStartStopKeyList Dst;
        Dst.setUpperCaseType(c.Target);
        // Links have to be worked out again, not copied. In the first case the ANSI source folds
        // pairs 0 and 2 alike and links them, but in the ASCII target their forms differ, so the
        // link must become -1.
        Dst.Assign(&Src);
        EXPECT_EQ(Dst.UpperCaseType(), c.Target);
        EXPECT_EQ(Key(Dst.Items(0)->StartKey.get()), c.FoldedStart);
        EXPECT_EQ(Key(Dst.Items(1)->StartKey.get()), u"\u00e4b");  // matched as written
        // The third pair folds like the first in either mode.
        EXPECT_EQ(Dst.Items(2)->Previous, c.Target == ksuAnsi ? 0 : -1);
    }
}

// ---------------------------------------------------------------------------------------
// Text form

TEST(StartStopKeyListText, LineLayout) {
    TStartStopKeyList L;
    int i = L.AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 1, 0, clNone, clWindowText, true);
    L.Items(i)->ssOptions = TssOptions{ssoParStop, ssoCollapsible};
    L.Items(i)->Scope = 7;
    L.Items(i)->Priority = -1;
    L.Items(i)->Extra = 42;  // not in the text form
    TStringList Lines;
    L.SaveToIniStrings(&Lines);
    ASSERT_EQ(Lines.Count(), 1);
    // After the keys come options, style, context, cursor, background, foreground, the ssOptions
    // bits, Scope and Priority, each followed by a comma. The 5 is ssoParStop (1) plus
    // ssoCollapsible (4), and 536870911 is clNone in decimal.
    EXPECT_EQ(Lines.Strings(0), u"/*|*/=1,2,1,0,536870911,-16777208,5,7,-1,");
}

TEST(StartStopKeyListText, LoadingLines) {
    struct Case {
        const char16_t* Line;
        bool Loads;
        const char16_t* Start;
        const char16_t* Stop;
        uint8_t Options;
        uint8_t Style;
        int32_t Context;
        bool ParStop;
    };
    // The last "=" ends the keys, since the values contain none: "a=|=b=0,..." gives "a=" and
    // "=b". Options are cut to a byte, so 258 becomes 2. Of the seventh value only bit 0 counts
    // here: 3 sets ssoParStop, 6 does not. The comma after the last value may be missing.
    const Case cases[] = {
        {u"/*|*/=0,1,2,0,0,0,0,", true, u"/*", u"*/", 0, 1, 2, false},
        {u"//=1,0,3,0,0,0,1,", true, u"//", u"", 1, 0, 3, true},  // no "|": empty stop key
        {u"<|a|b=0,0,4,0,0,0,3,0,0,", true, u"<", u"a|b", 0, 0, 4, true},  // only the first "|" splits
        {u"a=|=b=0,0,5,0,0,0,6,", true, u"a=", u"=b", 0, 0, 5, false},   // keys holding "=" load again
        {u"=|==0,0,6,0,0,0,0,", true, u"=", u"=", 0, 0, 6, false},
        {u"|x=0,0,7,0,0,0,0,", true, u"", u"x", 0, 0, 7, false},
        {u"rem|=258,0,8,0,0,0,1", true, u"rem", u"", 2, 0, 8, true},
        {u"nothing", false, u"", u"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Line));
        TStartStopKeyList L;
        // A pair is present beforehand so that a line which does not load still has to leave the
        // list empty, not unchanged.
        AddPair(L, u"replaced", u"");
        TStringList Lines;
        Lines.Add(c.Line);
        L.LoadFromIniStrings(&Lines);
        ASSERT_EQ(L.Count(), c.Loads ? 1 : 0);
        if (!c.Loads) continue;
        const StartStopInfo& e = *L.Items(0);
        EXPECT_EQ(e.StartKeyStr, c.Start);
        EXPECT_EQ(e.StopKeyStr, c.Stop);
        EXPECT_EQ(e.Attributes.Options.Bits(), c.Options);
        EXPECT_EQ(e.Attributes.Style.Bits(), c.Style);
        EXPECT_EQ(e.Attributes.ContextNumber, c.Context);
        EXPECT_EQ(e.ssOptions, c.ParStop ? TssOptions{ssoParStop} : TssOptions{});
        EXPECT_EQ(e.Scope, 0);
        EXPECT_EQ(e.Priority, 0);
    }
}

TEST(StartStopKeyListText, LoadingEmptiesTheListWithClear) {
    TStartStopKeyList L;
    AddPair(L, u"a", u"b");  // not match-case: the summary loses woMatchCase
    EXPECT_FALSE(L.GlobalWordOptions().Contains(woMatchCase));
    TStringList Lines;
    Lines.Add(u"x|y=1,0,1,0,0,0,0,");
    L.LoadFromIniStrings(&Lines);
    ASSERT_EQ(L.Count(), 1);
    // Had loading only dropped the pairs, woMatchCase would still be missing because of the old
    // pair. Clear puts it back, and the match-case line then keeps it.
    EXPECT_EQ(L.GlobalWordOptions(), TWordOptions{woMatchCase});
    // A null list of lines counts as no lines: the old pairs go and nothing is raised.
    L.LoadFromIniStrings(nullptr);
    EXPECT_EQ(L.Count(), 0);

    Lines.Add(u"bad|y=1,0,1,0,0,0,");  // six values only
    Lines.Add(u"z|y=1,0,1,0,0,0,0,");
    EXPECT_THROW(L.LoadFromIniStrings(&Lines), EConvertError);
    // Loading is not all or nothing. The pair before the bad line stays, and the good line after
    // it is never reached.
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.Items(0)->StartKeyStr, u"x");
}

TEST(StartStopKeyListText, RoundTripKeepsKeysAttributesAndParStop) {
    TStartStopKeyList L;
    Fill(L);
    TStringList Lines;
    L.SaveToIniStrings(&Lines);
    TStartStopKeyList Back;
    Back.LoadFromIniStrings(&Lines);
    ASSERT_EQ(Back.Count(), L.Count());
    // Fill sets fields the base loader does not bring back, so ExpectSamePairs would fail here.
    // The fields are compared one by one instead.
    for (int i = 0; i < L.Count(); ++i) {
        const StartStopInfo& a = *L.Items(i);
        const StartStopInfo& b = *Back.Items(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Attributes, b.Attributes);
        EXPECT_EQ(a.StartKeyStr, b.StartKeyStr);
        EXPECT_EQ(a.StopKeyStr, b.StopKeyStr);
        EXPECT_EQ(Key(a.StartKey.get()), Key(b.StartKey.get()));
        EXPECT_EQ(a.Previous, b.Previous);
        EXPECT_EQ(a.StartCheckLen, b.StartCheckLen);
        // Only ssoParStop is read back by this class.
        EXPECT_EQ(b.ssOptions, a.ssOptions * TssOptions{ssoParStop});
        // Scope and Priority are in the saved lines, yet the base loader leaves them at zero: row
        // 1 is saved with 3 and 2 and comes back with 0 and 0.
        EXPECT_EQ(b.Scope, 0);
        EXPECT_EQ(b.Priority, 0);
        EXPECT_EQ(b.Extra, 0);
    }
    EXPECT_EQ(Back.Items(9)->Previous, 0);  // the second "/*" pair links to the first
}

TEST(StartStopKeyListText, SavingRefusesWhatTheFormCannotHold) {
    struct Case {
        const char16_t* Start;
        const char16_t* Stop;
    };
    // A "|" in the start key would move the split: "a|b" with "c" would load as "a" and "b|c". A
    // line break in either key would tear the line apart. A "|" in the stop key is allowed, as the
    // round trip above shows.
    const Case cases[] = {{u"a|b", u"c"}, {u"|", u""}, {u"a\nb", u""}, {u"a", u"b\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Start));
        TStartStopKeyList L;
        // A good pair comes first, so the message must name index 1 and the saver meets something
        // it could write before the bad pair.
        AddPair(L, u"ok", u"ok");
        AddPair(L, c.Start, c.Stop);
        TStringList Lines;
        Lines.Add(u"untouched");
        try {
            L.SaveToIniStrings(&Lines);
            FAIL();
        } catch (const EKeyListError& e) {
            EXPECT_NE(e.Message().find(u"Entry 1"), String::npos) << e.what();
            EXPECT_NE(e.Message().find(String(c.Start) + u"|" + c.Stop), String::npos) << e.what();
        }
        // The bad pair is found before the target changes: the old line is still there and the
        // good pair was not added.
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines.Strings(0), u"untouched");
    }
}

TEST(StartStopKeyListText, ThroughAnIniFile) {
    const std::filesystem::path Dir = std::filesystem::path(KESTO_TEST_OUTPUT_DIR) / "keywords";
    std::filesystem::create_directories(Dir);
    const String File = Utf8ToString((Dir / "sections.ini").string());
    // A file left by an earlier run is removed so that its sections cannot mix with the new ones.
    std::filesystem::remove(Dir / "sections.ini");

    TStartStopKeyList L;
    Fill(L, true);  // what the text form carries: keys, attributes, ssoParStop
    {
        TMemIniFile Ini(File);
        TStringList Lines;
        L.SaveToIniStrings(&Lines);
        Ini.WriteSectionValues(u"Sections", &Lines);
        // A second section shows that reading "Sections" does not pick up lines from elsewhere in
        // the file.
        Ini.WriteString(u"Keywords", u"if", u"0,0,1,0,0,0,0,0,");
        // A TMemIniFile keeps its changes in memory until this call, and the second object below
        // reads from disk.
        Ini.UpdateFile();
    }
    TMemIniFile Ini(File);
    TStringList Lines;
    Ini.ReadSectionValues(u"Sections", &Lines);
    TStartStopKeyList Back;
    Back.LoadFromIniStrings(&Lines);
    ExpectSamePairs(L, Back);
}

// ---------------------------------------------------------------------------------------
// Streamed form

TEST(StartStopKeyListStream, RoundTripKeepsEveryField) {
    TStartStopKeyList L;
    Fill(L);
    TMemoryStream Stream;
    {
        // The writer's life ends with this block, before the stream is rewound, because a writer
        // may hold back output until it is destroyed.
        TWriter Writer(&Stream);
        L.WriteData(&Writer);
    }
    Stream.SetPosition(0);
    TStartStopKeyList Back;
    AddPair(Back, u"x", u"");  // replaced; the longest lengths are never lowered
    Back.SetDelChecked(true);
    TReader Reader(&Stream);
    Back.ReadData(&Reader);
    EXPECT_FALSE(Back.DelChecked());
    ExpectSamePairs(L, Back);
    // Extra shares one integer with the option bits, so a negative value and the lowest permitted
    // one are checked against fixed numbers too.
    EXPECT_EQ(Back.Items(1)->Extra, -1);
    EXPECT_EQ(Back.Items(4)->Extra, TStartStopKeyList::MinStreamedExtra);
}

TEST(StartStopKeyListStream, WrittenValueSequence) {
    TStartStopKeyList L;
    int i = L.AddStartStopKey(u"{", u"}", {woWholeWordsOnly}, {kfsBold}, 300, crIBeam, clNone, 255, true);
    L.Items(i)->ssOptions = TssOptions{ssoParStop, ssoCollapsible};
    L.Items(i)->Scope = 2;
    L.Items(i)->Priority = 1;
    L.Items(i)->Extra = -3;
    TMemoryStream Stream;
    {
        TWriter Writer(&Stream);
        L.WriteData(&Writer);
    }
    // Each integer takes the smallest signed size that holds it: 130 and 255 need 16 bits, 1 needs
    // 8. The options value is 2 plus 128, the mark of the current layout. The last value packs
    // Extra above four option bits: -3 * 16 + 5 = -43.
    const ValueBytes Expected = ValueBytes()
                                    .ListBegin()
                                    .Str("{")
                                    .Str("}")
                                    .Int16(130)
                                    .Int8(1)
                                    .Int16(300)
                                    .Int8(-4)
                                    .Int32(clNone)
                                    .Int16(255)
                                    .Bool(true)
                                    .Int8(2)
                                    .Int8(1)
                                    .Int8(-3 * 16 + 5)
                                    .ListEnd();
    EXPECT_EQ(Stream.Bytes(), Expected.Bytes());
}

TEST(StartStopKeyListStream, ExtraOutsideThePackingIsRefusedBeforeWriting) {
    // One step beyond each bound is tried along with the extremes of the integer type, where
    // multiplying by 16 without a prior check would overflow.
    for (int32_t Extra : {TStartStopKeyList::MaxStreamedExtra + 1, TStartStopKeyList::MinStreamedExtra - 1,
                          INT32_MAX, INT32_MIN}) {
        TStartStopKeyList L;
        AddPair(L, u"a", u"b");
        AddPair(L, u"c", u"d");
        L.Items(1)->Extra = Extra;
        TMemoryStream Stream;
        TWriter Writer(&Stream);
        try {
            L.WriteData(&Writer);
            FAIL();
        } catch (const EKeyListError& e) {
            EXPECT_NE(e.Message().find(u"Entry 1"), String::npos) << e.what();
            EXPECT_NE(e.Message().find(IntToStr(Extra)), String::npos) << e.what();
        }
        EXPECT_EQ(Stream.Size(), 0);
    }
}

// The layout is decided for each pair, so one list may mix all three. An options value containing
// 128 means the current one. Without it, a Boolean straight after the six integers means the
// oldest, and an integer there means Scope and Priority follow first. Keys are accepted in several
// string encodings.
TEST(StartStopKeyListStream, OlderLayoutsBuiltByHand) {
    TStartStopKeyList L;
    ReadFrom(L, ValueBytes()
                    .ListBegin()
                    // The oldest layout: keys, six integers, the Boolean.
                    .Str("/*")
                    .Str("*/")
                    .Int(0)
                    .Int(1)
                    .Int(2)
                    .Int(0)
                    .Int32(clNone)
                    .Int(0)
                    .Bool(false)
                    // The older layout: Scope and Priority before the Boolean.
                    .WStr(u"\u00e9")
                    .Str("")
                    .Int(1)
                    .Int(0)
                    .Int(3)
                    .Int(crIBeam)
                    .Int32(clWindow)
                    .Int(0)
                    .Int(4)
                    .Int(-5)
                    .Bool(true)
                    // The current layout; the Boolean and bit 0 of the packed value disagree.
                    .UTF8Str("\xc3\xbc")
                    .LStr("end")
                    .Int(128 + 2)
                    .Int(0x1FF)
                    .Int(INT32_MIN)
                    .Int32(65535)
                    .Int(0)
                    .Int(0)
                    .Bool(false)
                    .Int(6)
                    .Int(7)
                    .Int32(-2 * 16 + 0x7)
                    .ListEnd());
    ASSERT_EQ(L.Count(), 3);
    const StartStopInfo& a = *L.Items(0);
    EXPECT_EQ(a.StartKeyStr, u"/*");
    EXPECT_EQ(a.StopKeyStr, u"*/");
    EXPECT_EQ(a.Attributes, (TKeywordInfo{{}, {kfsBold}, 2, 0, clNone, 0}));
    EXPECT_TRUE(a.ssOptions.Empty());
    EXPECT_EQ(a.Scope, 0);
    EXPECT_EQ(a.Priority, 0);
    EXPECT_EQ(a.Extra, 0);

    const StartStopInfo& b = *L.Items(1);
    EXPECT_EQ(b.StartKeyStr, u"\u00e9");
    EXPECT_EQ(b.StopKeyStr, u"");
    EXPECT_EQ(b.Attributes, (TKeywordInfo{{woMatchCase}, {}, 3, crIBeam, clWindow, 0}));
    EXPECT_EQ(b.ssOptions, TssOptions{ssoParStop});
    EXPECT_EQ(b.Scope, 4);
    EXPECT_EQ(b.Priority, -5);
    EXPECT_EQ(b.Extra, 0);

    const StartStopInfo& c = *L.Items(2);
    EXPECT_EQ(c.StartKeyStr, u"\u00fc");
    EXPECT_EQ(c.StopKeyStr, u"end");
    EXPECT_EQ(c.Attributes.Options, TWordOptions{woWholeWordsOnly});
    // The style is cut to its low byte, so 0x1FF becomes 0xFF.
    EXPECT_EQ(c.Attributes.Style.Bits(), 0xFF);
    EXPECT_EQ(c.Attributes.ContextNumber, INT32_MIN);
    // The cursor is kept as a signed 16-bit number, in which 65535 is -1.
    EXPECT_EQ(c.Attributes.Cursor, -1);
    EXPECT_EQ(c.Scope, 6);
    EXPECT_EQ(c.Priority, 7);
    // The packed value is -2 * 16 + 7 = -25. Its low four bits give 7 and the rest gives -2; a
    // division rounding toward zero would wrongly yield -1.
    EXPECT_EQ(c.Extra, -2);
    // The Boolean was false, but bit 0 of the packed value was set, so in the current layout the
    // packed bits win.
    EXPECT_EQ(c.ssOptions, (TssOptions{ssoParStop, ssoDelStop, ssoCollapsible}));
    EXPECT_EQ(L.LongestStopKey(), 3);
    EXPECT_FALSE(L.DelChecked());
}

// In the second pair the lone integer is taken as Scope, and the Boolean then stands where
// Priority is due. The first pair is complete by then and stays.
TEST(StartStopKeyListStream, UnexpectedValuesRaiseAndKeepWhatWasRead) {
    TStartStopKeyList L;
    L.SetDelChecked(true);
    EXPECT_THROW(ReadFrom(L, ValueBytes()
                                 .ListBegin()
                                 .Str("a")
                                 .Str("b")
                                 .Int(0)
                                 .Int(0)
                                 .Int(1)
                                 .Int(0)
                                 .Int(0)
                                 .Int(0)
                                 .Bool(false)
                                 .Str("c")
                                 .Str("d")
                                 .Int(0)
                                 .Int(0)
                                 .Int(1)
                                 .Int(0)
                                 .Int(0)
                                 .Int(0)
                                 .Int(1)  // the older layout needs two integers here
                                 .Bool(false)),
                 EReadError);
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.Items(0)->StartKeyStr, u"a");
    EXPECT_FALSE(L.DelChecked());
    EXPECT_THROW(ReadFrom(L, ValueBytes().ListBegin().Str("a")), EReadError);
    // The list is emptied before reading starts, so the earlier pair is gone, and a pair whose
    // data ends after its start key is not added.
    EXPECT_EQ(L.Count(), 0);
}

TEST(StartStopKeyListStream, KeysPropertyIsStoredOnlyWithPairs) {
    TStartStopKeyList Empty;
    TMemoryStream Stream;
    {
        TWriter Writer(&Stream);
        Writer.WriteProperties(&Empty);
    }
    // An empty list writes nothing at all, not even a property name, which also lets the same
    // stream serve the second half of the test.
    EXPECT_EQ(Stream.Size(), 0);

    TStartStopKeyList L;
    Fill(L);
    {
        TWriter Writer(&Stream);
        Writer.WriteProperties(&L);
    }
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    TStartStopKeyList Back;
    Reader.ReadProperty(&Back);
    ExpectSamePairs(L, Back);
}

// ---------------------------------------------------------------------------------------
// The hook a derived list uses to read further values of a text-form line

namespace {

// Extends the hook that the loader calls with the keys and values of a line. Lines with more than
// seven values also supply Scope, Priority and the full option byte; shorter ones behave as in the
// base class.
class ScopedPairs : public TStartStopKeyList {
protected:
    int AddIniEntry(const String& StartKey, const String& StopKey, TksIniValues& Values) override {
        // Looking ahead happens on a copy, because the base method must still find Values at the
        // first number.
        TksIniValues Ahead = Values;  // with more values, the seventh is the whole ssOptions byte
        for (int k = 0; k < 6; ++k) Ahead.Next();
        int32_t c = Ahead.Next();
        // A comma after the seventh value leaves nothing behind it, so "...,1," counts as a short
        // line while "...,6,5,6," has more to read.
        bool Whole = !Ahead.Rest().empty();
        // The base call adds the pair and uses up seven values, so it must come before the Next
        // calls below, which then yield the eighth and ninth.
        int i = TStartStopKeyList::AddIniEntry(StartKey, StopKey, Values);
        if (Whole) {
            StartStopInfo& e = *Items(i);
            e.Scope = Values.Next();
            e.Priority = Values.Next();
            // This replaces the base result, which took only bit 0. For 6 the base sets nothing,
            // and the whole byte gives ssoDelStop and ssoCollapsible.
            e.ssOptions = TssOptions::FromBits(static_cast<uint8_t>(c));
        }
        return i;
    }
};

}  // namespace

// One line of each length is loaded into the same list, showing that the choice is made per line:
// the short one keeps Scope 0, the long one fills all three fields.
TEST(StartStopKeyListText, DerivedLoaderReadsFurtherValues) {
    ScopedPairs L;
    TStringList Lines;
    Lines.Add(u"a|b=0,0,1,0,0,0,1,");
    Lines.Add(u"c|d=0,0,1,0,0,0,6,5,6,");
    L.LoadFromIniStrings(&Lines);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.Items(0)->Scope, 0);
    EXPECT_EQ(L.Items(0)->ssOptions, TssOptions{ssoParStop});
    EXPECT_EQ(L.Items(1)->Scope, 5);
    EXPECT_EQ(L.Items(1)->Priority, 6);
    EXPECT_EQ(L.Items(1)->ssOptions, (TssOptions{ssoDelStop, ssoCollapsible}));
    // The inherited saver writes every field but Extra.
    TStringList Saved;
    L.SaveToIniStrings(&Saved);
    EXPECT_EQ(Saved.Strings(1), u"c|d=0,0,1,0,0,0,6,5,6,");
}

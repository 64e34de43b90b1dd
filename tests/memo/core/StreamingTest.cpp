// Component streaming of the control: a configured control written with WriteComponent
// and read back into a new one gives an equal control.
#include <gtest/gtest.h>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// Every published ordinal and string property of A and B, compared by value; nested
// objects are compared by their own published properties.
void ExpectSameProperties(TPersistent* A, TPersistent* B, const std::string& Path) {
    // The list comes from A alone and its getters are applied to both objects, so B must be of A's
    // class.
    const TPropList Props = GetPropList(A);
    for (int i = 0; i < Props.Count(); ++i) {
        const TPropInfo& p = Props[i];
        const std::string Name = Path + StringToUtf8(p.Name);
        switch (p.Kind) {
            // Event handlers and component references are passed over; a difference in them is not
            // reported.
            case tkMethod:
            case tkComponent:
                break;
            case tkString:
                EXPECT_EQ(p.GetStr(A), p.GetStr(B)) << Name;
                break;
            case tkClass: {
                TPersistent* a = p.GetObject(A);
                TPersistent* b = p.GetObject(B);
                // Both must be null or both set. A mismatch leaves this call at once, so the
                // recursion below gets two real objects; the caller one level up still goes on
                // with its next property.
                ASSERT_EQ(a == nullptr, b == nullptr) << Name;
                if (a) ExpectSameProperties(a, b, Name + ".");
                break;
            }
            default:
                EXPECT_EQ(p.GetOrd(A), p.GetOrd(B)) << Name;
        }
    }
}

std::unique_ptr<TKestoMemo> Configured() {
    auto m = NewMemo();
    m->SetOptions({ksoAutoIndent, ksoSmartTabs, ksoBlockSelection, ksoKeepColumnPos});
    m->SetSelBackColor(0x123456);
    m->SetSelTextColor(0x654321);
    m->SetHighlightColor(0x00AA00);
    m->SetHighlightBackgnd(0x0000AA);
    m->SetColor(0xEEEEEE);
    m->Font()->SetName(u"Courier New");
    m->Font()->SetSize(13);
    m->Font()->SetStyle({fsItalic});
    m->AltFont()->SetName(u"Times New Roman");
    m->AltFont()->SetColor(0x0000FF);
    m->EndOfTextMark()->SetColor(0x777777);
    m->RightLinePen()->SetWidth(3);
    m->SetRightLinePos(80);
    m->SetLeftMargin(12);
    m->SetTabStops(4);
    m->SetWordWrap(false);
    m->SetStaticFormat(true);
    m->SetScrollBars(ssBoth);
    m->SetLineHeight(21);
    m->SetLineBreak(kbLF);
    m->SetUndoMaxLevel(100);
    m->SetUpdateMode(umOnNeed);
    m->SetShowNonPrintChars({ksNPTab, ksNPReturn});
    m->SetWordWrapChars(u"-/");
    m->SetSeparators(u" ,.;");
    m->SetReadOnly(true);
    m->SetWidth(320);
    m->SetHeight(200);
    // The two entries differ in options, styles and context, and each has clNone where the other
    // has a colour, so swapped entries or swapped colours show up when the lists are compared.
    m->Keywords()->AddKeyWord(u"begin", {woWholeWordsOnly}, {kfsBold}, 3, 0, clNone, 0x800000);
    m->Keywords()->AddKeyWord(u"End", {woMatchCase}, {kfsItalic, kfsUnderline}, 4, -4, 0x00FF00,
                              clNone);
    m->StartStopKeys()->AddStartStopKey(u"{", u"}", {}, {kfsItalic}, 5, 0, -1, 0x008000, false);
    m->StartStopKeys()->AddStartStopKey(u"//", u"", {woMatchCase}, {}, 6, 0, 0xFFFFFF, 0x808080,
                                        true);
    // The Char(2) marks are joined on as separate strings because in a literal such as u"\x02bold"
    // the b would be read as another hex digit.
    m->SetText(u"first line\r\n\tsecond\r\n" + String(1, Char(2)) + u"bold" + String(1, Char(2)));
    return m;
}

TEST(MemoStreaming, AWrittenControlReadsBackEqual) {
    auto A = Configured();
    TMemoryStream S;
    S.WriteComponent(A.get());
    S.SetPosition(0);
    auto B = NewMemo();
    S.ReadComponent(B.get());

    ExpectSameProperties(A.get(), B.get(), "");
    EXPECT_EQ(B->Text(), A->Text());
    EXPECT_EQ(B->Options(), A->Options());
    // Fixed values from Configured catch a setter that did nothing to A, which comparing A with B
    // would let pass.
    EXPECT_EQ(B->Font()->Name(), u"Courier New");
    EXPECT_EQ(B->AltFont()->Color(), 0x0000FF);
    EXPECT_EQ(B->LineHeight(), 21);
    EXPECT_EQ(B->Delimiters(), A->Delimiters());

    // Stops the test before the loop indexes a missing entry. The loop then also demands the same
    // order in both lists.
    ASSERT_EQ(B->Keywords()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(B->Keywords()->getKeywords(i), A->Keywords()->getKeywords(i));
        EXPECT_EQ(B->Keywords()->getKeyInfo(i), A->Keywords()->getKeyInfo(i));
    }
    // The pairs are compared through their exported text; the count of 2 below rules out two empty
    // lists, which would match as well.
    TStringList IniA, IniB;
    A->StartStopKeys()->SaveToIniStrings(&IniA);
    B->StartStopKeys()->SaveToIniStrings(&IniB);
    EXPECT_EQ(IniB.Text(), IniA.Text());
    EXPECT_EQ(B->StartStopKeys()->Count(), 2);
    // Reading finished with Loaded: a fresh history and the lists applied.
    EXPECT_EQ(B->UndoCount(), 0);
    EXPECT_NO_THROW(B->CheckIntegrity());
    // Reading is over: changes are recorded again.
    EXPECT_FALSE(B->ComponentState().Contains(csLoading));
    EXPECT_FALSE(B->ComponentState().Contains(csReading));
    // Configured made the control read-only, yet this insertion is expected to go through and be
    // recorded: ReadOnly does not stop changes made by code.
    B->SetSelStart(0);
    B->SetSelText(u"x");
    EXPECT_EQ(B->UndoCount(), 1);
}

TEST(MemoStreaming, ADefaultControlWritesOnlyWhatHasNoDefault) {
    auto A = NewMemo();
    TMemoryStream S;
    S.WriteComponent(A.get());
    S.SetPosition(0);
    auto B = NewMemo();
    // B starts with values unlike those of a fresh control; otherwise a property left out of the
    // stream could not be told from one that was written.
    B->SetTabStops(3);
    B->SetOptions({});
    S.ReadComponent(B.get());
    // Options are always stored; TabStops at its default is not, so B keeps its own.
    EXPECT_EQ(B->Options(), A->Options());
    EXPECT_EQ(B->TabStops(), 3);
    EXPECT_EQ(B->Text(), u"");
}

}  // namespace
}  // namespace kesto::memotest

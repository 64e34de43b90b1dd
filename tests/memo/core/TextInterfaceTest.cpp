// The whole-text, part-text and selection interface of the control, loading and saving
// through streams, the indexed properties, and the in-place store changes of Options and
// StaticFormat.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/rtl/Streams.h"
#include "support/highlight/DynStyles.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// Checks that one stored text looks the same through the control's different views: the whole
// string, paragraphs, single characters, the caret and selection, caller buffers and streams.
// Positions are zero-based offsets into the joined text, where a paragraph break takes two places,
// so most expected numbers are paragraph lengths plus two per break. Each test builds its own
// memo, writes through one part of the interface and reads back through others. CheckIntegrity
// follows the operations that rework the store, and the option tests also look at paragraph
// records directly.
TEST(MemoText, TextReadsParagraphsJoinedByCrLf) {
    auto m = NewMemo();
    m->SetText(u"ab\r\nc");
    EXPECT_EQ(m->CharCount(), 5);
    EXPECT_EQ(m->ParagraphCount(), 2);
    EXPECT_EQ(m->PargrphOffset(1), 4);
    EXPECT_EQ(m->Text(), u"ab\r\nc");
    EXPECT_EQ(m->GetTextLen(), 5);
    EXPECT_EQ(m->ParsArray(0), u"ab");
    EXPECT_EQ(m->PargrphNumber(4), 1);
    EXPECT_EQ(m->Chars(1), u'b');
    EXPECT_EQ(m->Chars(2), u'\r');
    EXPECT_EQ(m->Chars(3), u'\n');
    EXPECT_TRUE(m->Modified());
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoText, OtherBreaksBecomeParagraphBreaks) {
    auto m = NewMemo();
    // A lone line feed and a lone carriage return each end a paragraph, and reading back writes
    // both as a full break, so the five characters set here come back as seven.
    m->SetText(u"a\nb\rc");
    EXPECT_EQ(m->ParagraphCount(), 3);
    EXPECT_EQ(m->Text(), u"a\r\nb\r\nc");
}

TEST(MemoSelection, SignedLengthKeepsTheCaretAtTheAnchor) {
    auto m = NewMemo();
    m->SetText(u"hello");
    m->SetSelStart(3);
    // The caret stays at 3 and the negative length reaches back to 1. The two navigators are in
    // text order whatever the sign, so start is 1 and stop is 3, while SelStart still reports the
    // caret.
    m->SetSelLength(-2);
    EXPECT_EQ(m->SelStart(), 3);
    EXPECT_EQ(m->SelLength(), -2);
    EXPECT_EQ(m->SelText(), u"el");
    EXPECT_EQ(m->SelStartNav()->Pos(), 1);
    EXPECT_EQ(m->SelStopNav()->Pos(), 3);

    m->SetSelStart(2);
    // Lengths are cut at the text's ends as seen from the caret: from 2 in a five-character text,
    // 100 becomes 5 - 2 = 3 and -100 becomes 0 - 2 = -2.
    m->SetSelLength(100);
    EXPECT_EQ(m->SelLength(), 3);
    m->SetSelLength(-100);
    EXPECT_EQ(m->SelLength(), -2);
    EXPECT_EQ(m->SelStart(), 2);

    m->SetSelStart(-5);
    EXPECT_EQ(m->SelStart(), 0);
    // Besides being clamped to the text length 5, a SelStart write drops the selection, so the -2
    // set earlier is gone.
    m->SetSelStart(99);
    EXPECT_EQ(m->SelStart(), 5);
    EXPECT_EQ(m->SelLength(), 0);
}

TEST(MemoSelection, SelectAllPutsTheCaretAtTheEndAndReportsOnce) {
    auto m = NewMemo();
    m->SetText(u"ab\r\ncd");
    int Moves = 0;
    // The handler is attached after SetText, so the count holds just what SelectAll reports.
    m->OnSelMove = [&](TObject*) { ++Moves; };
    m->SelectAll();
    EXPECT_EQ(m->SelStart(), 6);
    EXPECT_EQ(m->SelLength(), -6);
    EXPECT_EQ(m->SelText(), u"ab\r\ncd");
    EXPECT_EQ(Moves, 1);
}

TEST(MemoSelection, ParagraphAndLineWritesAreClampedToTheText) {
    auto m = NewMemo();
    m->SetText(u"one\r\ntwo\r\nthree");
    m->SetWordWrap(false);
    m->SetSelPar(1);
    EXPECT_EQ(m->SelStart(), 5);
    EXPECT_EQ(m->SelPar(), 1);
    m->SetSelPar(50);
    EXPECT_EQ(m->SelStart(), 10);
    m->SetSelPar(-3);
    EXPECT_EQ(m->SelStart(), 0);
    m->SetSelLine(2);
    EXPECT_EQ(m->SelLine(), 2);
    EXPECT_EQ(m->SelStart(), 10);
    m->SetSelLine(99);
    EXPECT_EQ(m->SelPar(), 2);
}

TEST(MemoSelection, MoveCpMovesTheCaretAlone) {
    auto m = NewMemo();
    m->SetText(u"abcdef");
    m->SetSelStart(1);
    m->SetSelLength(2);
    // The selection keeps its ends 1 and 3 while the caret goes to 5. SelStart follows the caret,
    // so from here it no longer names an end of the selection.
    m->MoveCp(5);
    EXPECT_EQ(m->SelStart(), 5);
    EXPECT_NE(m->CurrentPosNav(), m->SelStartNav());
    EXPECT_EQ(m->SelStartNav()->Pos(), 1);
    EXPECT_EQ(m->SelStopNav()->Pos(), 3);
    // The next SelStart write makes the selection start the caret again.
    m->SetSelStart(2);
    EXPECT_EQ(m->CurrentPosNav(), m->SelStartNav());
}

TEST(MemoSelection, SelColCountsExtraColumnsWithKeepColumnPos) {
    auto m = NewMemo();
    m->SetWordWrap(false);
    m->SetText(u"ab\r\nlonger");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoKeepColumnPos});
    m->SetSelStart(0);
    // "ab" ends at column 2, so the caret stops at offset 2 and the remaining 5 - 2 = 3 columns
    // are held as blanks outside the text.
    m->SetSelCol(5);
    EXPECT_EQ(m->SelStart(), 2);
    EXPECT_EQ(m->ExtraCols(), u"   ");
    EXPECT_EQ(m->SelCol(), 5);
    // With ksoPutExtraSpaces the extra columns become real blanks in front of new text.
    m->SetSelText(u"x");
    EXPECT_EQ(m->ParsArray(0), u"ab   x");
    EXPECT_TRUE(m->ExtraCols().empty());
}

// A null buffer or a size below 1 copies nothing, writes nothing and returns 0.
TEST(MemoTextBuffers, BadBufferArgumentsWriteNothing) {
    auto m = NewMemo();
    m->SetText(u"hello");
    // Something has to be selected, or a 0 from GetSelTextBuf would say nothing about its argument
    // checks.
    m->SelectAll();
    struct Case {
        bool NullBuffer;
        int32_t Size;
    };
    for (const Case c :
         {Case{true, 10}, Case{false, 0}, Case{false, -1}, Case{false, INT32_MIN}, Case{true, 0}}) {
        std::array<Char, 8> Guard;
        Guard.fill(u'#');
        // The buffer starts in the middle of the guard array, so a stray write up to four
        // characters before it, or within the four from its start, shows up as a changed '#'.
        PChar Buf = c.NullBuffer ? nullptr : Guard.data() + 4;
        EXPECT_EQ(m->GetTextBuf(Buf, c.Size), 0) << c.Size;
        EXPECT_EQ(m->GetSelTextBuf(Buf, c.Size), 0) << c.Size;
        for (Char g : Guard) EXPECT_EQ(g, u'#');
    }
}

TEST(MemoTextBuffers, CopiesAreCutToTheBufferAndTerminated) {
    auto m = NewMemo();
    m->SetText(u"ab\r\ncd");
    Char Buf[16];
    std::fill(std::begin(Buf), std::end(Buf), u'#');
    // The size includes the terminator while the result does not: size 1 leaves room for the zero
    // alone and returns 0, size 4 returns 3. The cut may fall inside a paragraph break, as "ab\r"
    // shows.
    EXPECT_EQ(m->GetTextBuf(Buf, 1), 0);
    EXPECT_EQ(Buf[0], 0);
    EXPECT_EQ(m->GetTextBuf(Buf, 4), 3);
    EXPECT_EQ(String(Buf), u"ab\r");
    EXPECT_EQ(m->GetTextBuf(Buf, 16), 6);
    EXPECT_EQ(String(Buf), u"ab\r\ncd");
    m->SetSelStart(5);
    m->SetSelLength(-3);
    EXPECT_EQ(m->GetSelTextBuf(Buf, 16), 3);
    EXPECT_EQ(String(Buf), u"\r\nc");
    EXPECT_EQ(m->GetSelTextBuf(Buf, 2), 1);
    EXPECT_EQ(String(Buf), u"\r");
}

TEST(MemoTextBuffers, PartsAreClampedToTheText) {
    auto m = NewMemo();
    m->SetText(u"ab\r\ncd");
    // The arguments are a start and an end offset, not a length. They are clamped to 0 and 6 here,
    // and a start behind the end gives an empty string.
    EXPECT_EQ(m->GetTextPart(-4, 2), u"ab");
    EXPECT_EQ(m->GetTextPart(1, 99), u"b\r\ncd");
    EXPECT_EQ(m->GetTextPart(4, 3), u"");
    EXPECT_EQ(m->GetTextPart(3, 3), u"");
    // The buffer form tells two empty results apart: equal offsets give an allocated empty string
    // that the caller must release with ksStrFree, reversed offsets give null.
    PChar Same = m->GetTextPartBuf(3, 3);
    ASSERT_NE(Same, nullptr);
    EXPECT_EQ(Same[0], 0);
    ksStrFree(Same);
    EXPECT_EQ(m->GetTextPartBuf(4, 3), nullptr);
    PChar Part = m->GetTextPartBuf(1, 5);
    EXPECT_EQ(String(Part), u"b\r\nc");
    ksStrFree(Part);
    PChar Par = m->getParsBuf(1);
    EXPECT_EQ(String(Par), u"cd");
    ksStrFree(Par);
    EXPECT_EQ(m->getLinesBuf(7), nullptr);
    EXPECT_EQ(m->LinesArray(7), u"");
}

TEST(MemoIndexed, WritingAParagraphKeepsTheCaretWhereItWas) {
    auto m = NewMemo();
    m->SetText(u"one\r\ntwo\r\nthree");
    m->SetSelStart(11);  // inside "three"
    m->SetParsArray(0, u"first");
    // Paragraph 2 began at 10 and the caret stood one character into it. "first" is two characters
    // longer than "one", so the caret goes from 11 to 13 and stays behind the same letter.
    EXPECT_EQ(m->Text(), u"first\r\ntwo\r\nthree");
    EXPECT_EQ(m->SelStart(), 13);  // moved with its text
    // Offsets 5 to 7 cover the break after "first". The paragraph rewritten next starts at 12,
    // behind the selection, so neither end may move.
    m->SetSelStart(5);
    m->SetSelLength(2);
    m->SetParsArray(2, u"3");
    EXPECT_EQ(m->ParsArray(2), u"3");
    EXPECT_EQ(m->SelStart(), 5);
    EXPECT_EQ(m->SelLength(), 2);
    // One paragraph can be appended; further out is an index error.
    m->SetParsArray(3, u"four");
    EXPECT_EQ(m->ParagraphCount(), 4);
    EXPECT_EQ(m->ParsArray(3), u"four");
    EXPECT_THROW(m->SetParsArray(9, u"x"), ERangeError);
    EXPECT_THROW(m->SetParsArray(-1, u"x"), ERangeError);
    EXPECT_EQ(m->ParagraphCount(), 4);
}

TEST(MemoIndexed, ParagraphColoursAndWrapping) {
    auto m = NewMemo();
    m->SetText(u"a\r\nb");
    m->setParBackgnd(1, 0x112233);
    m->setParForegnd(1, 0x445566);
    EXPECT_EQ(m->getParBackgnd(1), 0x112233);
    EXPECT_EQ(m->getParForegnd(1), 0x445566);
    EXPECT_TRUE(m->getParWrapable(0));
    m->setParWrapable(0, false);
    EXPECT_FALSE(m->getParWrapable(0));
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoStreams, LoadReplacesTheTextAndReportsNewContent) {
    auto m = NewMemo();
    m->SetText(u"old");
    std::vector<std::string> Log;
    TRecorder R(&Log, "n");
    m->NotifyList()->Register(&R);
    int Changes = 0, Parses = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->OnParse = [&](TObject*, int32_t a, int32_t b) {
        ++Parses;
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 8);
    };
    // Cleared so that the flag found after the load can come from nothing but the load. The
    // expected OnParse range of 0 to 8 is 3 + 2 + 3 characters.
    m->SetModified(false);
    const String Src = u"abc\r\ndef";
    TMemoryStream S;
    S.WriteBuffer(Src.data(), int64_t(Src.size() * sizeof(Char)));
    S.SetPosition(0);
    // False reads the stream as Char units, matching the bytes written above. The save further
    // down passes true and gets one byte per character.
    m->LoadFromStream(&S, false);
    EXPECT_EQ(m->Text(), Src);
    EXPECT_TRUE(m->Modified());
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Parses, 1);
    // Just the last two notifications are fixed: the change must be reported before the new
    // content. Earlier entries may vary.
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[Log.size() - 2], "n:change");
    EXPECT_EQ(Log.back(), "n:newcontent");
    EXPECT_NO_THROW(m->CheckIntegrity());
    // The recorder is declared after the memo and so is destroyed before it; it leaves the list
    // while both are alive.
    m->NotifyList()->Unregister(&R);

    TMemoryStream Out;
    m->SetLineBreak(kbLF);
    m->SaveToStream(&Out, true);
    // The stream holds bare bytes with no terminator, so the length must come from Size.
    const std::string Saved(static_cast<const char*>(Out.Memory()), size_t(Out.Size()));
    EXPECT_EQ(Saved, "abc\ndef");
}

TEST(MemoStreams, AutoLineBreakTakesTheBreakOfTheLastLoad) {
    auto m = NewMemo();
    const std::string Src = "one\ntwo  \nthree";
    for (bool Auto : {false, true}) {
        m->SetOptions(Auto ? TKestoMemoOptions{ksoAutoLineBreak, ksoDiscardTrailingSpaces}
                           : TKestoMemoOptions{});
        // Reset in each round, so a line feed setting found after the load was taken from the
        // loaded text and not left over.
        m->SetLineBreak(kbCRLF);
        TMemoryStream S;
        S.WriteBuffer(Src.data(), int64_t(Src.size()));
        S.SetPosition(0);
        m->LoadFromStream(&S, true);
        EXPECT_EQ(m->LineBreak(), Auto ? kbLF : kbCRLF);
        EXPECT_EQ(m->ParsArray(1), Auto ? u"two" : u"two  ");
        EXPECT_EQ(m->ParagraphCount(), 3);
    }
}

TEST(MemoStreams, ClearEmptiesTextAndHistoryAndSetsModified) {
    auto m = NewMemo();
    m->SetText(u"some text");
    m->SetSelStart(4);
    m->SetSelText(u"more ");
    // Makes sure there is history to lose; otherwise the zero after Clear would prove nothing. An
    // emptied control still has one empty paragraph.
    ASSERT_GT(m->UndoCount(), 0);
    m->SetModified(false);
    m->Clear();
    EXPECT_EQ(m->Text(), u"");
    EXPECT_EQ(m->ParagraphCount(), 1);
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_TRUE(m->Modified());
}

// A stream that fails part-way: the control stays consistent and unlocked, the error
// reaches the caller and no OnChange fires.
class TFailingStream : public TMemoryStream {
  public:
    int64_t Read(void* Buffer, int64_t Count) override {
        if (Position() >= 8) throw EReadError(u"read failed");
        // The first read is cut so that the position stops at 8 bytes, which is four Chars of the
        // sixteen; the next read throws. The load thus fails after it has received some text.
        return TMemoryStream::Read(Buffer, std::min<int64_t>(Count, 8 - Position()));
    }
};

TEST(MemoStreams, AFailedLoadLeavesAConsistentUnlockedControl) {
    auto m = NewMemo();
    m->SetText(u"before");
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    TFailingStream S;
    const String Src = u"abcdefghijklmnop";
    S.WriteBuffer(Src.data(), int64_t(Src.size() * sizeof(Char)));
    S.SetPosition(0);
    EXPECT_THROW(m->LoadFromStream(&S, false), EReadError);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_GE(m->ParagraphCount(), 1);
    EXPECT_NO_THROW(m->CheckIntegrity());
    // What text remains after the failure is left open. The control must merely still take an edit
    // at offset 0.
    m->SetSelStart(0);
    m->SetSelText(u"x");
    EXPECT_EQ(m->Chars(0), u'x');
}

// Switching ksoDiscardTrailingSpaces on trims the store in place: application attributes,
// paragraph colours and objects, the selection and Modified survive.
TEST(MemoOptions, DiscardingTrailingSpacesTrimsInPlace) {
    auto m = NewMemo();
    m->SetText(u"ab  \r\ncd\t \r\nef");
    TObject Obj;
    SetParObject(*m->IParList()->getParPointers(2), &Obj);
    m->setParBackgnd(1, 0x00FF00);
    // An application attribute over "ef".
    DynInfoRec D;
    D.DynStyle = ksDynActive | 0x01;
    D.Level = -1;
    D.Context = 42;
    TKestoNavigator A(m.get()), Bn(m.get());
    A.SetPos(m->PargrphOffset(2));
    Bn.SetPos(m->PargrphOffset(2) + 2);
    SetDynStyleP(m->IParList(), &A, &Bn, D, true, false);
    // Paragraph 2 starts at 12, so the caret is at 13 and the other end at 10, behind the blanks
    // of "cd\t ". After trimming, paragraph 2 starts at 8: the caret becomes 9, the other end
    // falls back to 6, and the selection is the break plus "e".
    m->SetSelStart(m->PargrphOffset(2) + 1);
    m->SetSelLength(-3);  // from inside "cd\t " to inside "ef"
    m->SetModified(false);

    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces});

    EXPECT_EQ(m->Text(), u"ab\r\ncd\r\nef");
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(GetParObject(*m->IParList()->getParPointers(2)), &Obj);
    EXPECT_EQ(m->getParBackgnd(1), 0x00FF00);
    TKestoNavigator Q(m.get());
    Q.SetPos(m->PargrphOffset(2) + 1);
    EXPECT_EQ(Q.Context(), 42);
    // The selection end in the trimmed blanks is clamped to the paragraph end.
    EXPECT_EQ(m->SelStart(), m->PargrphOffset(2) + 1);
    EXPECT_EQ(m->SelText(), u"\r\ne");
    EXPECT_NO_THROW(m->CheckIntegrity());
    // Obj is a local declared after the memo and dies first, so the paragraph must let go of its
    // address here.
    SetParObject(*m->IParList()->getParPointers(2), nullptr);
}

TEST(MemoOptions, StaticFormatRereadsStartStylesInPlace) {
    auto m = NewMemo();
    // Bold opens in the first paragraph and runs on into the second.
    m->SetText(String(u"a") + Char(2) + u"b\r\ncd");
    m->setParBackgnd(1, 0x0000FF);
    // Offset 5 is the start of the second paragraph: three characters, the control character
    // included, plus the break.
    m->SetSelStart(5);
    m->SetModified(false);
    m->SetStaticFormat(true);
    EXPECT_TRUE(GetStartAttrib(*m->IParList()->getParPointers(1)).Contains(kfsBold));
    EXPECT_EQ(m->getParBackgnd(1), 0x0000FF);
    EXPECT_EQ(m->SelStart(), 5);
    EXPECT_FALSE(m->Modified());
    m->SetStaticFormat(false);
    EXPECT_TRUE(GetStartAttrib(*m->IParList()->getParPointers(1)).Empty());
    // Switching the format on and off leaves the control character in the text: 3 + 2 + 2 = 7.
    EXPECT_EQ(m->Text().size(), 7u);
}

// A tab width of 0: tabs add nothing to a line, and nothing divides by zero.
TEST(MemoOptions, ZeroTabStopsMakeTabsAddNothing) {
    auto m = NewMemo();
    m->SetWordWrap(false);
    m->SetTabStops(0);
    m->SetText(u"a\tb\t\t\r\nab");
    // Formats both paragraphs now, so that the line widths read next belong to the current tab
    // setting. The same call is needed again after the tab width changes.
    m->FormatNow(0, m->ParagraphCount() - 1, true, false);
    const int32_t WithTabs = GetFirstLine(*m->IParList()->getParPointers(0)).LineWidth;
    const int32_t Plain = GetFirstLine(*m->IParList()->getParPointers(1)).LineWidth;
    EXPECT_GT(Plain, 0);
    EXPECT_EQ(WithTabs, Plain);
    EXPECT_GE(m->SpaceWidth(), 1);
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->SetTabStops(4);
    m->FormatNow(0, m->ParagraphCount() - 1, true, false);
    EXPECT_GT(GetFirstLine(*m->IParList()->getParPointers(0)).LineWidth, Plain);
}

}  // namespace
}  // namespace kesto::memotest

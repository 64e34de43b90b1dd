// The gutter: numbers in the band of each display line, its width, and bookmarks that
// follow their text, set and cleared through the methods, the events and the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "companions/KestoGutter.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Encoding.h"
#include "platform/qt/QtInterop.h"

namespace kesto::guttertest {
namespace {

// Joins N paragraphs with a line break between them and none after the last, so the text has
// exactly N lines. Numbered(3) gives line0, line1 and line2, where the digit equals the zero-based
// line index the tests use.
String Numbered(int N, const String& Word = u"line") {
    String T;
    for (int i = 0; i < N; ++i) {
        if (i) T += u"\r\n";
        T += Word + IntToStr(i);
    }
    return T;
}

// A window holding a gutter at its left and a control filling the rest.
class GutterWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Application->Initialize();
        Frame = std::make_unique<TCustomControl>(nullptr);
        Frame->SetTopLevel(true);
        Frame->SetBounds(0, 0, 420, 240);
        Frame->SetColor(clWhite);
        // Frame owns both the memo and the gutter, so these are plain pointers and resetting Frame
        // in TearDown frees them. Neither may be used after that.
        Memo = new TKestoMemo(Frame.get());
        Memo->SetParent(Frame.get());
        Memo->SetBorderStyle(bsNone);
        Memo->SetUpdateMode(umImmediate);
        Memo->SetScrollTime(0);
        Memo->Font()->SetName(u"DejaVu Sans");
        Memo->Font()->SetSize(12);
        Memo->SetColor(clWhite);
        Memo->SetAlign(alClient);
        Gutter = new TKestoGutter(Frame.get());
        Gutter->SetParent(Frame.get());
        Gutter->SetAlign(alLeft);
        Gutter->Font()->SetName(u"DejaVu Sans Mono");
        Gutter->Font()->SetSize(9);
        Gutter->SetWidth(40);
        Gutter->SetKestoMemo(Memo);
        Frame->HandleNeeded();
        Memo->SetText(Numbered(200));
        // H is read last because it depends on the font and the text set above. The tests multiply
        // it by a line index to find a band, so a test that changes the font would have to read it
        // again.
        H = Memo->LineHeightRT();
    }
    void TearDown() override { Frame.reset(); }

    std::unique_ptr<TBitmap> RenderGutter() {
        auto B = std::make_unique<TBitmap>();
        B->SetPixelFormat(pf24bit);
        B->SetSize(Frame->ClientWidth(), Frame->ClientHeight());
        // The frame is asked to paint into the bitmap's canvas instead of the screen, so pixel
        // coordinates are those of the frame's client area. The gutter is aligned to the left
        // edge, so its own pixels start at x = 0.
        Frame->Perform(WM_PAINT, reinterpret_cast<WPARAM>(B->Canvas()), 0);
        B->Canvas()->Flush();
        return B;
    }
    // Keeps the window as a person sees it: the gutter and, beside it, the control.
    void Keep(const std::string& Name) {
        // The memo is painted into a bitmap of its own and then drawn at its Left and Top in the
        // frame's picture, which puts it beside the gutter. This needs a live Memo, so it can't
        // follow a test step that deletes it.
        auto B = RenderGutter();
        TBitmap M;
        M.SetPixelFormat(pf24bit);
        M.SetSize(Memo->ClientWidth(), Memo->ClientHeight());
        Memo->Perform(WM_PAINT, reinterpret_cast<WPARAM>(M.Canvas()), 0);
        M.Canvas()->Flush();
        B->Canvas()->Draw(Memo->Left(), Memo->Top(), &M);
        B->Canvas()->Flush();
        std::filesystem::create_directories(KESTO_TEST_OUTPUT_DIR);
        B->SaveToFile(Utf8ToString(std::string(KESTO_TEST_OUTPUT_DIR) + "/gutter-" + Name + ".png"));
    }
    // Whether band Top..Top+H-1 of the gutter (left of its border) holds ink.
    bool Inked(TBitmap* B, int Top) {
        // The first and last rows of the band are skipped, and the range is cut to the bitmap.
        // With H = 20 and Top = 40 the rows looked at are 41 to 58. A band wholly below the bitmap
        // has no rows and counts as blank.
        for (int y = std::max(0, Top + 1); y < std::min(Top + H - 1, B->Height()); ++y)
            for (int x = 0; x < Gutter->Width() - 3; ++x)
                if ((B->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    }
    // The gutter's ink rows, each within one band of the control's lines.
    void ExpectInkInsideBands(TBitmap* B) {
        // Adding the scroll origin turns a row of the picture into a row of the text, so the
        // remainder by H is the place inside a line's band. With H = 20 and no scrolling, row 45
        // is row 5 of its band; rows 0 and 19 of a band must stay blank.
        const int Shift = Memo->TopOrigin();
        for (int y = 0; y < B->Height(); ++y)
            for (int x = 0; x < Gutter->Width() - 3; ++x) {
                if ((B->Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
                const int Band = (y + Shift) % H;
                EXPECT_TRUE(Band > 0 && Band < H - 1) << "ink at row " << y << " crosses a line's band";
                // One inked pixel settles the row, so a misplaced number reports at most one
                // failure for each row.
                break;
            }
    }
    void Key(int QtKey, Qt::KeyboardModifiers Mods) {
        // sendEvent delivers the event before it returns, so a test can check the bookmark or the
        // caret straight after calling Key.
        QKeyEvent Press(QEvent::KeyPress, QtKey, Mods);
        QApplication::sendEvent(qt::ClientWidget(Memo), &Press);
        QKeyEvent Release(QEvent::KeyRelease, QtKey, Mods);
        QApplication::sendEvent(qt::ClientWidget(Memo), &Release);
    }

    std::unique_ptr<TCustomControl> Frame;
    TKestoMemo* Memo = nullptr;
    TKestoGutter* Gutter = nullptr;
    // Height of one display line in pixels. It is used as a divisor, so it must not be zero.
    int H = 1;
};

TEST_F(GutterWindow, NumbersSitInTheBandOfTheirLinesAtTheTopMiddleAndEnd) {
    // Inked leaves out two rows of each band, so a line height of 2 or less would leave it nothing
    // to look at.
    ASSERT_GT(H, 4);
    for (int Line : {0, 97, 190}) {
        // The top is given in pixels, so Line * H puts that line's band exactly at row 0 and band
        // j then belongs to line Line + j. Starting at 97 brings the step from two to three digits
        // into view.
        Memo->SetTopLeft(Line * H, 0, 0);
        auto B = RenderGutter();
        ExpectInkInsideBands(B.get());
        const int Visible = Memo->ClientHeight() / H;
        const int Last = 200 - Line;  // lines left to number
        for (int j = 0; j < Visible; ++j) EXPECT_EQ(Inked(B.get(), j * H), j < Last) << "line " << Line + j;
        Keep("top-" + std::to_string(Line));
    }
}

// A window placed below others inside a larger one (as under a menu bar): the area to paint
// is the gutter's own, so its first line is painted too.
TEST_F(GutterWindow, ParagraphNumbersMarkOnlyAParagraphsFirstLine) {
    Memo->SetWordWrap(true);
    Memo->SetText(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                  u"sixteen seventeen eighteen nineteen twenty\r\nshort\r\nagain one two three four five six "
                  u"seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen");
    Gutter->SetParagraphNumbers(true);
    auto B = RenderGutter();
    TKestoNavigator N(Memo);
    // The memo is not scrolled, so display line j is band j. All wrapped lines must fit in the
    // window: a paragraph starting below the bitmap would read as blank and fail the check.
    for (int j = 0; j < Memo->LineCount(); ++j) {
        N.SetVisibleLineNumber(j);
        // ParLine is 0 on the first display line of a paragraph, so the wrapped continuation lines
        // are expected to have no ink.
        EXPECT_EQ(Inked(B.get(), j * H), N.ParLine() == 0) << "line " << j;
    }
    ExpectInkInsideBands(B.get());
    Keep("paragraphs-wrapped");
}

TEST_F(GutterWindow, AnEmptyLastLineCanGoUnnumbered) {
    Memo->SetText(u"a\r\nb\r\n");
    // Counts the inked bands among the first five by adding each result as 0 or 1. The text ends
    // with a line break and so has three lines, the last one empty: three numbers by default, two
    // once the empty line is ignored.
    auto Count = [&] {
        auto B = RenderGutter();
        int N = 0;
        for (int j = 0; j < 5; ++j) N += Inked(B.get(), j * H);
        return N;
    };
    EXPECT_EQ(Count(), 3);
    Gutter->SetIgnoreLastLineIfEmpty(true);
    EXPECT_EQ(Count(), 2);
}

TEST_F(GutterWindow, AutoWidthGrowsByDigitsJustBeforeEachPowerOfTen) {
    const struct {
        int Lines, Cells;
    } Cases[] = {{97, 3}, {98, 4}, {989, 4}, {990, 5}};
    Gutter->SetAutoWidth(true);
    for (const auto& c : Cases) {
        Memo->SetText(Numbered(c.Lines));
        RenderGutter();  // the first paint measures the font
        // The canvas must hold the gutter's font before measuring, or the width of "0" could be
        // that of another font.
        Gutter->Canvas()->SetFont(Gutter->Font());
        const int Zero = Gutter->Canvas()->TextWidth(u"0");
        EXPECT_EQ(Gutter->Width(), c.Cells * Zero + 3) << c.Lines;
    }
}

TEST_F(GutterWindow, BookmarksShowTheirIconAndFollowEdits) {
    ASSERT_TRUE(Gutter->BookmarkLine(5, 3));
    EXPECT_EQ(Gutter->GetBookmarkFromLine(5), 3);
    Keep("bookmark");
    // Lines inserted above move it; its own line's text stays under it.
    Memo->SetSelStart(0);
    Memo->SetSelText(u"new\r\nnew\r\n");
    EXPECT_EQ(Gutter->getBookmarks(3), 7);
    EXPECT_EQ(Gutter->getBookmarkList(3)->Word(), u"line5");
    // The line's text deleted: with KeepBookmarks the bookmark moves to the deletion point.
    TKestoNavigator L(Memo);
    L.SetTrueLineNumber(7);
    // Kept as a plain number from before the deletion, because the expected bookmark position is
    // counted from where the line used to start.
    const int32_t LineStart = L.Pos();
    Memo->SetSelStart(LineStart - 2);
    // Seven characters are the two of the line break before the line plus the five of "line5". The
    // whole line goes, line6 moves up to index 7, and the bookmark falls back to the start of the
    // deleted range.
    Memo->SetSelLength(7);
    Memo->SetSelText(u"");
    EXPECT_EQ(Memo->getParString(7), u"line6");
    ASSERT_NE(Gutter->getBookmarkList(3), nullptr);
    EXPECT_EQ(Gutter->getBookmarkList(3)->Pos(), LineStart - 2);
}

TEST_F(GutterWindow, WithoutKeepBookmarksDeletingTheLineRemovesIt) {
    Gutter->SetKeepBookmarks(false);
    ASSERT_TRUE(Gutter->BookmarkLine(5, 2));
    TKestoNavigator From(Memo), To(Memo);
    From.SetTrueLineNumber(4);
    To.SetTrueLineNumber(6);
    Memo->SetSelStart(From.Pos());
    Memo->SetSelLength(To.Pos() - From.Pos());
    Memo->SetSelText(u"");
    EXPECT_EQ(Gutter->getBookmarkList(2), nullptr);
    EXPECT_EQ(Gutter->getBookmarks(2), -1);
}

TEST_F(GutterWindow, TheEventsCanRefuseAndARefusalKeepsWhatWasThere) {
    ASSERT_TRUE(Gutter->BookmarkLine(2, 4));
    bool Accept = false;
    int Asked = 0;
    // The handler reads Accept by reference, so the test can change its answer later without
    // installing it again. Asked shows that the event was raised for each of the three attempts,
    // those through BookmarkLine and the one through BookmarkPos.
    Gutter->OnSetBookmark = [&](TObject*, TBookmarkRange, TKestoNavigator*, bool& A) {
        ++Asked;
        A = Accept;
    };
    // Moving bookmark 4 to another line is refused: it stays on line 2.
    EXPECT_FALSE(Gutter->BookmarkLine(9, 4));
    EXPECT_EQ(Gutter->getBookmarks(4), 2);
    EXPECT_FALSE(Gutter->BookmarkLine(9, 6));
    EXPECT_EQ(Gutter->getBookmarkList(6), nullptr);
    Gutter->BookmarkPos(50, 7);
    EXPECT_EQ(Gutter->getBookmarkList(7), nullptr);
    EXPECT_EQ(Asked, 3);
    // Another bookmark on the line blocks BookmarkLine.
    Accept = true;
    EXPECT_FALSE(Gutter->BookmarkLine(2, 1));
    Gutter->OnClearBookmark = [](TObject*, TBookmarkRange n, TKestoNavigator*, bool& A) { A = n != 4; };
    ASSERT_TRUE(Gutter->BookmarkLine(8, 5));
    Gutter->ClearBookmarks();
    EXPECT_EQ(Gutter->getBookmarks(4), 2) << "kept by the handler";
    EXPECT_EQ(Gutter->getBookmarkList(5), nullptr);
    EXPECT_FALSE(Gutter->BookmarkLine(2, 4)) << "clearing refused";
}

TEST_F(GutterWindow, NewContentClearsAndAFreedControlLeavesEmptySlots) {
    Gutter->BookmarkPos(10, 0);
    Gutter->BookmarkPos(30, 9);
    TStringStream Fresh(u"fresh");
    Memo->Lines()->LoadFromStream(&Fresh);
    EXPECT_EQ(Gutter->getBookmarkList(0), nullptr);
    EXPECT_EQ(Gutter->getBookmarkList(9), nullptr);
    Gutter->BookmarkPos(2, 1);
    delete Memo;
    // The fixture's pointer is reset because the control was deleted directly. The render below
    // goes through Frame and the gutter only, so it still works.
    Memo = nullptr;
    EXPECT_EQ(Gutter->KestoMemo(), nullptr);
    EXPECT_EQ(Gutter->getBookmarkList(1), nullptr);
    RenderGutter();  // paints only its background and border
}

TEST_F(GutterWindow, TheBookmarkKeysSetClearAndJump) {
    TKestoNavigator L(Memo);
    L.SetTrueLineNumber(12);
    // The caret is put two characters into the line to show that the key stores the exact caret
    // position and not the start of the line.
    Memo->SetSelStart(L.Pos() + 2);
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(Gutter->getBookmarkList(3), nullptr);
    EXPECT_EQ(Gutter->getBookmarkList(3)->Pos(), L.Pos() + 2);
    EXPECT_EQ(Gutter->GetBookmarkFromLine(12), 3);
    // The caret is moved away first, so that a jump, or the lack of one, can be seen in SelStart.
    Memo->SetSelStart(0);
    Key(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Memo->SelStart(), 0) << "Alt makes it another key";
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(Memo->SelStart(), L.Pos() + 2);
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(Memo->SelStart(), L.Pos() + 2) << "bookmark 5 is not set";
    // The caret is still on the bookmark's line after the jump, and that is what makes these keys
    // clear bookmark 3 instead of moving it.
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Gutter->getBookmarkList(3), nullptr) << "the same keys on its line clear it";
}

TEST_F(GutterWindow, AnOwnerDrawnGraphicCarriesOverToTheFollowingLines) {
    TBitmap Dot;
    Dot.SetPixelFormat(pf24bit);
    Dot.SetSize(4, 4);
    Dot.Canvas()->Brush()->SetColor(clRed);
    Dot.Canvas()->FillRect(TRect{0, 0, 4, 4});
    Gutter->SetOnDrawItem([&](TObject*, int32_t Line, String& Text, TGraphic*& Graphic) {
        if (Line == 2) Graphic = &Dot;
        if (Line == 4) Graphic = nullptr;
        Text.clear();
    });
    auto B = RenderGutter();
    // The pixel one in from the band's top left corner lies inside the 4 by 4 square. Red is
    // 0x0000FF because the low byte of a colour is its red part.
    for (int j = 0; j < 6; ++j) EXPECT_EQ((B->Pixel(1, j * H + 1) & 0xFFFFFF) == 0x0000FF, j == 2 || j == 3) << j;
}

}  // namespace
}  // namespace kesto::guttertest

// The control keeps the pictures of the lines it painted and copies them again while nothing
// they were drawn from changed. After each kind of change, a control that had painted before
// must show exactly the picture of a fresh control in the same state, which draws every
// line anew.
#include <functional>

#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

// Puts a control into the common starting state. Old and Fresh both go through it, so any later
// difference between their pictures comes from painting and not from setup. HideSelection is off
// because neither control is given the focus here, and the selection cases need their selection
// drawn.
void Prepare(TKestoMemo* m) {
    m->SetHideSelection(false);
    m->Keywords()->AddKeyWord(u"word", {woWholeWordsOnly}, {kfsBold}, 3, 0, clBlue, clNone);
    // Each paragraph serves some case: "word" stands alone in paragraphs 0 and 3 and so matches
    // the whole-word rule, paragraph 1 is plain text to edit, and paragraph 2 starts with the tab
    // that the tab stop and mark cases need.
    m->SetText(u"a word here\r\nsecond line of text\r\n\tthird, after a tab\r\nfourth word\r\nlast");
    m->ReApplyKeywords();
}

// The first pixel where the two pictures differ, or -1, -1.
TPoint FirstDifference(TBitmap* A, TBitmap* B) {
    // Pictures of unequal size count as differing at 0, 0, which also keeps the loops below from
    // reading outside B.
    if (A->Width() != B->Width() || A->Height() != B->Height()) return TPoint{0, 0};
    // Rows are scanned from the top, so the result is the leftmost difference in the topmost
    // differing row.
    for (int y = 0; y < A->Height(); ++y)
        for (int x = 0; x < A->Width(); ++x)
            if ((A->Pixel(x, y) & 0xFFFFFF) != (B->Pixel(x, y) & 0xFFFFFF)) return TPoint{x, y};
    return TPoint{-1, -1};
}

// Apply runs on two controls, one that has painted and one that has not, so it must reach the same
// state from either.
struct TChange {
    const char* Name;
    std::function<void(TKestoMemo*)> Apply;
    bool Visible;  // the change alters the painted text area
};

const TChange kChanges[] = {
    {"nothing", [](TKestoMemo*) {}, false},
    {"text typed in a line",
     [](TKestoMemo* m) {
         m->SetSelStart(m->PargrphOffset(1) + 3);
         m->SetSelText(u"x");
     },
     true},
    {"text made a keyword",
     [](TKestoMemo* m) {
         m->SetSelStart(m->PargrphOffset(1) + 6);
         m->SetSelLength(5);
         m->SetSelText(u"word");
     },
     true},
    {"paragraph text colour", [](TKestoMemo* m) { m->setParForegnd(3, clRed); }, true},
    {"paragraph background", [](TKestoMemo* m) { m->setParBackgnd(2, TColor(0xC0C0C0)); }, true},
    {"font colour", [](TKestoMemo* m) { m->Font()->SetColor(clGreen); }, true},
    {"font style", [](TKestoMemo* m) { m->Font()->SetStyle({fsItalic}); }, true},
    {"font size", [](TKestoMemo* m) { m->Font()->SetSize(14); }, true},
    {"window colour", [](TKestoMemo* m) { m->SetColor(clYellow); }, true},
    {"selection",
     [](TKestoMemo* m) {
         // Offsets 2 to 22 cross a paragraph end: the first paragraph takes 11 characters and its
         // line break 2, so the selection ends 9 characters into the second.
         m->SetSelStart(2);
         m->SetSelLength(20);
     },
     true},
    {"selection colours",
     [](TKestoMemo* m) {
         TKestoMemoOptions O = m->Options();
         // Without this option the selection is drawn by inverting, and the colour set below would
         // not show.
         O.Include(ksoWindowsSelColors);
         m->SetOptions(O);
         m->SetSelStart(2);
         m->SetSelLength(20);
         m->SetSelBackColor(clGreen);
     },
     true},
    {"marks of blanks, tabs and ends",
     [](TKestoMemo* m) {
         m->SetShowNonPrintChars({ksNPSpace, ksNPTab, ksNPReturn});
     },
     true},
    {"left margin", [](TKestoMemo* m) { m->SetLeftMargin(30); }, true},
    {"right alignment", [](TKestoMemo* m) { m->SetAlignment(taRightJustify); }, true},
    {"tab stops", [](TKestoMemo* m) { m->SetTabStops(2); }, true},
    {"keywords in upper case", [](TKestoMemo* m) { m->SetKeywordsUpperCase(true); }, true},
    {"scrolled sideways",
     [](TKestoMemo* m) {
         m->SetSelStart(m->PargrphOffset(1));
         m->SetSelText(u"a line long enough to pass the right edge of the window by some way, and then more ");
         m->SetSelStart(0);
         for (int i = 0; i < 3; ++i) m->Perform(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
         // Guards the case itself: if the view had not moved, both controls would match without
         // testing sideways scrolling.
         EXPECT_GT(m->LeftOrigin(), 0);
     },
     true},
    {"caret moved", [](TKestoMemo* m) { m->SetSelStart(m->PargrphOffset(3) + 2); }, false},
};

TEST(PaintKeptLines, AfterEachChangeTheWindowShowsWhatAFreshControlDraws) {
    // Every change gets its own pair of controls, so changes do not add up.
    for (const TChange& C : kChanges) {
        SCOPED_TRACE(C.Name);
        auto Old = WindowedMemo(400, 200, false);
        Prepare(Old.get());
        auto Before = Render(Old.get());
        // Once more: this time from the kept pictures, which must be the same.
        auto Again = Render(Old.get());
        EXPECT_EQ(FirstDifference(Before.get(), Again.get()), (TPoint{-1, -1}));
        C.Apply(Old.get());
        auto After = Render(Old.get());

        // The change is applied before this control's first paint, so it has no earlier pictures
        // to copy.
        auto Fresh = WindowedMemo(400, 200, false);
        Prepare(Fresh.get());
        C.Apply(Fresh.get());
        auto Expected = Render(Fresh.get());

        const TPoint D = FirstDifference(After.get(), Expected.get());
        EXPECT_EQ(D, (TPoint{-1, -1})) << "differs at " << D.X << ", " << D.Y;
        // EXPECT_EQ does not end the test, so both pictures can still be saved for comparison.
        if (D.X >= 0) {
            Keep(After.get(), std::string("kept-lines-after-") + C.Name);
            Keep(Expected.get(), std::string("kept-lines-fresh-") + C.Name);
        }
        // When Visible is false nothing is asserted here; the pictures are not required to be
        // equal.
        if (C.Visible) {
            EXPECT_NE(FirstDifference(Before.get(), After.get()), (TPoint{-1, -1})) << "the change shows";
        }
    }
}

// Lines scrolled into view land in slots that held other lines; what they show is theirs.
TEST(PaintKeptLines, ScrollingShowsEachLineItsOwnPicture) {
    String Text;
    for (int i = 0; i < 60; ++i) Text += U(("line " + std::to_string(i) + " with some text").c_str()) + u"\r\n";
    auto Old = WindowedMemo(300, 120, false);
    Old->SetText(Text);
    // The picture is discarded; this paint only gives the control lines to keep before the first
    // scroll.
    Render(Old.get());
    // Old lives through the whole list, so each step starts from what the earlier ones left, going
    // forward, back, far down, up by one and back to the top.
    for (int Line : {1, 7, 3, 40, 39, 0}) {
        SCOPED_TRACE(Line);
        Old->SetSelStart(Old->PargrphOffset(Line));
        Old->SetFirstVisibleLine(Line);
        auto After = Render(Old.get());

        auto Fresh = WindowedMemo(300, 120, false);
        Fresh->SetText(Text);
        // The same calls in the same order as on Old, so that caret and view agree and only the
        // painting history differs.
        Fresh->SetSelStart(Fresh->PargrphOffset(Line));
        Fresh->SetFirstVisibleLine(Line);
        auto Expected = Render(Fresh.get());
        EXPECT_EQ(FirstDifference(After.get(), Expected.get()), (TPoint{-1, -1}));
    }
}

}  // namespace
}  // namespace kesto::painttest

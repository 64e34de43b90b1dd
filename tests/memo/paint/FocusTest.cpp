// The keyboard focus and the system caret: the caret exists only in the focused control
// that is not DisplayOnly, follows the focus from control to control, takes its width from
// CaretWidth and the overwrite mode, and the selection hidden while unfocused is repainted
// when the focus changes.
#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

class Focus : public ::testing::Test {
  protected:
    void SetUp() override {
        a = WindowedMemo(300, 120);
        b = WindowedMemo(300, 120);
        a->SetText(U("first control\r\nwith two lines"));
        b->SetText(U("second control"));
        Application->ProcessMessages();
    }
    // The focus messages arrive while SetFocus runs; nothing is painted before the check.
    void Give(TKestoMemo* m) {
        m->SetFocus();
        ASSERT_EQ(GetFocus(), m->Handle());
    }
    static TPoint CaretSize() {
        TPoint S{-1, -1};
        GetCaretSize(S);
        return S;
    }
    // Whether part of the control's client area waits to be painted.
    static bool SomethingInvalid(TKestoMemo* m) {
        TRect R;
        return GetUpdateRect(m->Handle(), R) && R.Right > R.Left && R.Bottom > R.Top;
    }
    std::unique_ptr<TKestoMemo> a, b;
};

TEST_F(Focus, TheCaretFollowsTheFocus) {
    Give(a.get());
    EXPECT_EQ(GetCaretWindow(), a->Handle()) << "the focused control shows a caret at once";
    EXPECT_TRUE(IsCaretShown());
    EXPECT_EQ(CaretSize().Y, a->LineHeightRT());
    TPoint P;
    ASSERT_TRUE(GetCaretPos(P));
    EXPECT_EQ(P.X, a->CaretX());
    EXPECT_EQ(P.Y, a->CaretY());

    Give(b.get());
    EXPECT_EQ(GetCaretWindow(), b->Handle()) << "the control that lost the focus gave its caret up";
    EXPECT_TRUE(IsCaretShown());

    // Moving the caret in the unfocused control leaves the focused control's caret alone.
    a->SetSelStart(5);
    EXPECT_EQ(GetCaretWindow(), b->Handle());
}

TEST_F(Focus, DisplayOnlyHasNoCaret) {
    Give(a.get());
    ASSERT_EQ(GetCaretWindow(), a->Handle());
    a->SetDisplayOnly(true);
    EXPECT_EQ(GetCaretWindow(), nullptr) << "switching DisplayOnly on destroys the caret";
    a->SetSelStart(3);
    EXPECT_EQ(GetCaretWindow(), nullptr);
    a->SetDisplayOnly(false);
    EXPECT_EQ(GetCaretWindow(), a->Handle()) << "and switching it off while focused makes one";
    EXPECT_TRUE(IsCaretShown());

    // A DisplayOnly control that takes the focus makes none.
    b->SetDisplayOnly(true);
    Give(b.get());
    EXPECT_EQ(GetCaretWindow(), nullptr);
}

TEST_F(Focus, CaretWidthAndOverwriteShapeTheCaretOfTheFocusedControl) {
    Give(a.get());
    a->SetCaretWidth(4);
    EXPECT_EQ(CaretSize().X, 4);
    EXPECT_EQ(CaretSize().Y, a->LineHeightRT() - 1)
        << "a new width re-creates the caret one pixel shorter";
    a->SetCaretWidth(0);
    EXPECT_EQ(CaretSize().X, a->LineHeightRT() / 14 + 1) << "0 is the automatic width";

    // Wide overwrite caret: as wide as the character under it.
    a->SetCaretWidth(1);
    a->SetSelStart(0);  // before "f"
    const int fWidth = a->CurrentPosNav()->DisplayWidth();
    ASSERT_GT(fWidth, 1);
    a->SetOverwrite(true);
    EXPECT_EQ(CaretSize().X, fWidth);
    a->SetOverwrite(false);
    EXPECT_EQ(CaretSize().X, 1);

    // The unfocused control's settings do not touch the focused control's caret.
    b->SetCaretWidth(7);
    EXPECT_EQ(GetCaretWindow(), a->Handle());
    EXPECT_EQ(CaretSize().X, 1);
}

TEST_F(Focus, AHiddenSelectionIsRepaintedWhenTheFocusComesAndGoes) {
    ASSERT_TRUE(a->HideSelection());
    a->SetSelStart(0);
    a->SetSelLength(5);
    Application->ProcessMessages();
    ASSERT_FALSE(SomethingInvalid(a.get()));
    Give(a.get());
    EXPECT_TRUE(SomethingInvalid(a.get())) << "the selection appears with the focus";
    Application->ProcessMessages();
    ASSERT_FALSE(SomethingInvalid(a.get()));
    Give(b.get());
    EXPECT_TRUE(SomethingInvalid(a.get())) << "and disappears without it";
    Application->ProcessMessages();

    // HideSelection changes matter only while unfocused.
    Give(a.get());
    Application->ProcessMessages();
    ASSERT_FALSE(SomethingInvalid(a.get()));
    a->SetHideSelection(false);
    EXPECT_FALSE(SomethingInvalid(a.get())) << "a focused control shows its selection either way";
    Give(b.get());
    Application->ProcessMessages();
    a->SetHideSelection(true);
    EXPECT_TRUE(SomethingInvalid(a.get()));
}

TEST_F(Focus, TheWindowsPaintShowsTheSelectionOnlyWhileFocused) {
    a->SetSelBackColor(TColor(0x00C08000));
    a->SetSelStart(0);
    a->SetSelLength(5);
    const TColor Sel = a->SelBackColor();
    TKestoMemoOptions O = a->Options();
    O.Include(ksoWindowsSelColors);
    a->SetOptions(O);
    auto Unfocused = Render(a.get());
    Give(a.get());
    auto Focused = Render(a.get());
    Keep(Focused.get(), "focus-selection");
    const int LH = a->LineHeightRT();
    EXPECT_EQ(CountColor(Unfocused.get(), Sel, 0, LH), 0);
    EXPECT_GT(CountColor(Focused.get(), Sel, 0, LH), 0);
}

}  // namespace
}  // namespace kesto::painttest

// What happens on screen while the control is locked is made good when the lock goes: a
// selection changed inside BeginUpdate/EndUpdate is repainted, and an area that had to be
// painted while locked is painted again.
#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

String Lines(int N) {
    String T;
    for (int i = 0; i < N; ++i) {
        if (i) T += u"\r\n";
        T += U("line ") + IntToStr(i);
    }
    return T;
}

class LockRepaint : public ::testing::Test {
  protected:
    void SetUp() override {
        m = WindowedMemo(300, 200);
        m->SetHideSelection(false);
        m->SetText(Lines(20));
        LH = m->LineHeightRT();
        Settle();
        ASSERT_FALSE(Invalid(R));
    }
    void Settle() {
        Application->ProcessMessages();
        UpdateWindow(m->Handle());
    }
    bool Invalid(TRect& Out) {
        return GetUpdateRect(m->Handle(), Out) && Out.Right > Out.Left && Out.Bottom > Out.Top;
    }
    // Whether visible line Line lies within the area waiting to be painted.
    bool LineInvalid(int Line) {
        TRect U;
        if (!Invalid(U)) return false;
        const int Top = Line * LH - m->TopOrigin();
        return U.Top <= Top && U.Bottom >= Top + LH;
    }
    std::unique_ptr<TKestoMemo> m;
    int LH = 1;
    TRect R;
};

TEST_F(LockRepaint, ASelectionMadeInsideALockIsRepaintedWhenItEnds) {
    const int Line3 = m->getParsOffset(3), Line5 = m->getParsOffset(5);
    m->BeginUpdate();
    m->SetSelStart(Line3);
    m->SetSelLength(Line5 - Line3 + 2);
    EXPECT_FALSE(Invalid(R)) << "nothing is painted while locked";
    m->EndUpdate();
    EXPECT_TRUE(LineInvalid(3));
    EXPECT_TRUE(LineInvalid(5));
    Settle();

    // Moving the selection inside a lock repaints both the old and the new lines.
    const int Line8 = m->getParsOffset(8);
    m->BeginUpdate();
    m->SetSelStart(Line8);
    m->SetSelLength(3);
    m->EndUpdate();
    EXPECT_TRUE(LineInvalid(3)) << "the old selection goes";
    EXPECT_TRUE(LineInvalid(8)) << "the new one comes";
}

TEST_F(LockRepaint, TheRepaintFollowsTextChangedInTheSameLock) {
    // The selection is made, then lines are inserted above it: the lines repainted are
    // those where the selection ends up.
    m->BeginUpdate();
    m->SetSelStart(m->getParsOffset(6));
    m->SetSelLength(4);
    m->SetSelStart(0);
    m->SetSelText(u"new\r\nnew\r\n");
    const int Sel = m->getParsOffset(8);
    m->SetSelStart(Sel);
    m->SetSelLength(4);
    m->EndUpdate();
    EXPECT_TRUE(LineInvalid(8));
    EXPECT_EQ(m->SelStart(), Sel);
}

TEST_F(LockRepaint, AnAreaPaintedWhileLockedIsPaintedAgainAfterwards) {
    m->BeginUpdate();
    // The window is uncovered while locked: the paint message can draw nothing.
    InvalidateRect(m->Handle(), nullptr, false);
    UpdateWindow(m->Handle());
    EXPECT_FALSE(Invalid(R)) << "the paint message validated the area";
    m->EndUpdate();
    EXPECT_TRUE(Invalid(R)) << "and it is asked for again when the lock goes";
    EXPECT_EQ(R.Top, 0);
    EXPECT_EQ(R.Bottom, m->ClientHeight());
    const int64_t Before = m->PaintedLineCount();
    UpdateWindow(m->Handle());
    EXPECT_GT(m->PaintedLineCount(), Before);
}

}  // namespace
}  // namespace kesto::painttest

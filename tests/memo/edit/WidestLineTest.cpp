// The widest line after edits that touch it: it grows, keeps its width (a character typed
// before a tab), shrinks, or is split; the record of the widest line always agrees with the
// first lines of all paragraphs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "memo/KestoMemo.h"
#include "platform/controls/Messages.h"

namespace kesto {
namespace {

std::unique_ptr<TKestoMemo> ShownMemo() {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetUpdateMode(umImmediate);
    m->SetWordWrap(false);
    m->SetOptions(m->Options() -
                  TKestoMemoOptions{ksoAutoIndent, ksoDiscardTrailingSpaces, ksoBackIndent});
    m->Font()->SetName(u"DejaVu Sans");
    m->Font()->SetSize(10);
    m->SetBounds(0, 0, 300, 200);
    m->SetScrollTime(0);
    m->HandleNeeded();
    return m;
}

// The widest first line over all paragraphs, and the first paragraph that has it.
void ExpectWidestRecorded(TKestoMemo& m, const std::string& Where) {
    TParagraphsList* L = m.IParList();
    int32_t Widest = -1;
    for (int32_t i = 0; i < L->Count(); ++i)
        Widest = std::max(Widest, GetFirstLine(*L->ParAt(i)).LineWidth);
    EXPECT_EQ(m.fMaxLineWidth, Widest) << Where;
    ASSERT_GE(m.fMaxLineNumber, 0) << Where;
    ASSERT_LT(m.fMaxLineNumber, L->Count()) << Where;
    EXPECT_EQ(GetFirstLine(*L->ParAt(m.fMaxLineNumber)).LineWidth, Widest) << Where;
}

struct TWidestCase {
    const char* Name;
    int32_t Par, Offset;    // where the caret goes (offset -1: the end of the paragraph)
    int32_t Length;         // then selected from there (negative: backwards)
    const char16_t* Typed;  // typed over the selection; null: the Backspace key
    int WidthChange;        // sign of the change of the widest width
};

TEST(WidestLine, EditsOfTheWidestLineKeepItsRecordExact) {
    const TWidestCase Cases[] = {
        {"wider", 2, -1, 0, u"wwww", +1},
        {"as wide (before a tab)", 2, 1, 0, u"i", 0},
        {"narrower by a Backspace", 2, -1, 0, nullptr, -1},
        {"ten characters narrower", 2, -1, -10, u"", -1},
        {"split by Return", 2, 4, 0, u"\r\n", -1},
        {"another line", 0, -1, 0, u"x", 0},
    };
    for (const TWidestCase& C : Cases) {
        auto m = ShownMemo();
        m->SetText(
            u"short\r\nmiddle line here\r\nab\tcd wide line of the text wwwwwwwwww\r\nmiddle line "
            u"here\r\nend");
        m->Repaint();
        ExpectWidestRecorded(*m, std::string(C.Name) + ", before");
        const int32_t Before = m->fMaxLineWidth;
        pParInfo P = m->IParList()->getParPointers(C.Par);
        m->SetSelStart(P->StartOffset + (C.Offset < 0 ? GetParLength(*P) : C.Offset));
        if (C.Length != 0) m->SetSelLength(C.Length);
        if (C.Typed)
            m->SetSelTextBuf(C.Typed);
        else
            m->Perform(WM_KEYDOWN, VK_BACK, 0);
        ExpectWidestRecorded(*m, C.Name);
        const int32_t Change = m->fMaxLineWidth - Before;
        EXPECT_EQ((Change > 0) - (Change < 0), C.WidthChange) << C.Name;
    }
}

// Two lines of the same widest width: shrinking the one recorded leaves the other.
TEST(WidestLine, ATieSurvivesTheRecordedLineShrinking) {
    auto m = ShownMemo();
    m->SetText(u"same width line\r\nx\r\nsame width line");
    m->Repaint();
    ExpectWidestRecorded(*m, "before");
    const int32_t Before = m->fMaxLineWidth;
    pParInfo P = m->IParList()->getParPointers(m->fMaxLineNumber);
    m->SetSelStart(P->StartOffset + GetParLength(*P));
    m->Perform(WM_KEYDOWN, VK_BACK, 0);
    ExpectWidestRecorded(*m, "after");
    EXPECT_EQ(m->fMaxLineWidth, Before);
}

}  // namespace
}  // namespace kesto

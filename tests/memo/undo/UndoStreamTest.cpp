// The saved form of the history: the layout, a round trip, and the checks that keep a
// damaged or foreign stream from replacing a good history.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/rtl/Streams.h"

namespace kesto {
namespace {

// Builds a history with one record on each side of the level. The comma gives "hello, world", the
// replacement gives "Jello, world", and the undo returns to "hello, world", leaving two records at
// level 1.
std::unique_ptr<TKestoMemo> MemoWithHistory() {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetText(u"hello world");
    m->ClearUndo();
    m->SetSelStart(5);
    m->SetSelText(u",");
    m->SetSelStart(0);
    m->SetSelLength(1);
    m->SetSelText(u"J");
    m->Undo();
    return m;
}

std::vector<uint8_t> Saved(TKestoMemo& m) {
    TMemoryStream S;
    m.SaveUndo(&S);
    return S.Bytes();
}

// Overwrites four bytes in place, lowest first; they must lie inside the buffer. The unsigned cast
// makes -1 come out as four FF bytes.
void PutInt(std::vector<uint8_t>& B, size_t At, int32_t V) {
    for (int k = 0; k < 4; ++k) B[At + size_t(k)] = uint8_t(uint32_t(V) >> (8 * k));
}

TEST(UndoStream, LayoutIsLevelCountThenSizedBuffers) {
    auto m = MemoWithHistory();
    const std::vector<uint8_t> B = Saved(*m);
    // level 1, two records: "" (13 units) and "h" (14 units)
    ASSERT_EQ(B.size(), 8u + (4 + 26) + (4 + 28));
    // Offsets used here and by the damage cases: level at 0, count at 4, size of record 0 at 8 and
    // its data from 12. The size counts 16-bit units, so 13 units take 26 bytes and the size of
    // record 1 stands at 38.
    EXPECT_EQ(B[0], 1);
    EXPECT_EQ(B[4], 2);
    EXPECT_EQ(B[8], 13);
    // record 0: start 5, stop 6, lock 0, reserved zeros, terminator
    EXPECT_EQ(B[12], 5);
    EXPECT_EQ(B[16], 6);
    EXPECT_EQ(B[20], 0);
    for (size_t i = 24; i < 36; ++i) EXPECT_EQ(B[i], 0) << i;
    EXPECT_EQ(B[36], 0);
    EXPECT_EQ(B[38], 14);
    // record 1 is the inverse made by undo: it puts "J" back over 0..1
    EXPECT_EQ(B[42], 0);
    EXPECT_EQ(B[46], 1);
    EXPECT_EQ(B[66], u'J');
}

TEST(UndoStream, RoundTripIntoAFreshControl) {
    auto m = MemoWithHistory();
    TMemoryStream S;
    m->SaveUndo(&S);
    TKestoMemo Fresh(nullptr);
    // The text must be the one the history was saved with, and must be set before loading, since
    // setting it adds a record of its own. A count of 2 afterwards shows that loading replaces the
    // history and does not append to it.
    Fresh.SetText(m->Text());
    S.SetPosition(0);
    Fresh.LoadUndo(&S);
    EXPECT_EQ(Fresh.UndoCount(), 2);
    EXPECT_EQ(Fresh.UndoLevel(), 1);
    Fresh.Redo();
    EXPECT_EQ(Fresh.Text(), u"Jello, world");
    Fresh.Undo();
    Fresh.Undo();
    EXPECT_EQ(Fresh.Text(), u"hello world");
}

// Each damage keeps the history that was there and raises a clear error.
TEST(UndoStream, DamagedStreamsAreRejectedWhole) {
    struct TCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
    };
    const std::vector<TCase> Cases = {
        {"level above count", [](auto& B) { PutInt(B, 0, 3); }},
        {"negative level", [](auto& B) { PutInt(B, 0, -1); }},
        {"negative count", [](auto& B) { PutInt(B, 4, -2); }},
        {"count beyond the data", [](auto& B) { PutInt(B, 4, 1000000); }},
        {"record shorter than a header", [](auto& B) { PutInt(B, 8, 5); }},
        {"record longer than the stream", [](auto& B) { PutInt(B, 8, 0x7FFFFFFF); }},
        {"missing terminator", [](auto& B) { B[36] = 'x'; }},
        {"zero inside the text", [](auto& B) { B[66] = 0; }},
        {"stop before start", [](auto& B) { PutInt(B, 12, 7); }},
        {"negative lock depth", [](auto& B) { PutInt(B, 20, -1); }},
        {"range past the text", [](auto& B) { PutInt(B, 16, 40); }},
        {"redo range past the text", [](auto& B) { PutInt(B, 46, 30); }},
        {"truncated", [](auto& B) { B.resize(B.size() - 3); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Source = MemoWithHistory();
        std::vector<uint8_t> B = Saved(*Source);
        C.Damage(B);

        TKestoMemo Target(nullptr);
        // This is the text the source had when saved, so every undamaged range would fit and only
        // the damage can cause the rejection.
        Target.SetText(u"hello, world");
        Target.SetSelStart(0);
        Target.SetSelText(u">");
        TMemoryStream S;
        S.WriteBuffer(B.data(), int64_t(B.size()));
        S.SetPosition(0);
        EXPECT_THROW(Target.LoadUndo(&S), EReadError);
        // A refused load puts the stream back where it began.
        EXPECT_EQ(S.Position(), 0);
        // The two records are the target's own: one from SetText, one from inserting ">".
        EXPECT_EQ(Target.UndoCount(), 2);
        EXPECT_EQ(Target.UndoLevel(), 2);
        Target.Undo();
        EXPECT_EQ(Target.Text(), u"hello, world");
    }
}

// The stream itself is undamaged here. Record 0 covers 5 to 6, but "hi" is only two units long.
// The history is cleared first, so a count of 0 proves that nothing was taken over.
TEST(UndoStream, RejectsARecordThatNeedsTheLengthOfAnotherText) {
    auto m = MemoWithHistory();
    TMemoryStream S;
    m->SaveUndo(&S);
    TKestoMemo Short(nullptr);
    Short.SetText(u"hi");
    Short.ClearUndo();
    S.SetPosition(0);
    EXPECT_THROW(Short.LoadUndo(&S), EReadError);
    EXPECT_EQ(Short.UndoCount(), 0);
}

}  // namespace
}  // namespace kesto

// A model test of the history: random edits of every kind, under each combination of the
// options that transform inserted text, with and without update locks. After every step
// undoing everything must give back the first text exactly and redoing everything the
// last, with the caret where the applied record ends; a saved history loaded into a fresh
// control holding the same text must replay the same texts.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "memo/Clipboard.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Messages.h"
#include "platform/rtl/Streams.h"
#include "support/format/Formatter.h"

namespace kesto {
namespace {

// Brings members that the base class does not offer to callers within reach of the test:
// SelectRange through a using declaration, and the column block fields through SelectColumnBlock,
// so that selections need no mouse or key events.
class TModelMemo : public TKestoMemo {
  public:
    TModelMemo() : TKestoMemo(nullptr) {}
    // Turns each column into an offset inside its own paragraph, so the range runs from StartCol
    // in the first paragraph to StopCol in the last. The start must be set before the length,
    // because the length is measured from SelStart(). An empty range leaves fBlockSelection false.
    void SelectColumnBlock(int32_t StartPar, int32_t StartCol, int32_t StopPar, int32_t StopCol) {
        pParInfo a = IParList()->getParPointers(StartPar);
        pParInfo b = IParList()->getParPointers(StopPar);
        SetSelStart(a->StartOffset + ColToOffset(a, StartCol, TabStops(), PassCodes()));
        SetSelLength(b->StartOffset + ColToOffset(b, StopCol, TabStops(), PassCodes()) -
                     SelStart());
        fBlockStartCol = StartCol;
        fBlockStopCol = StopCol;
        fBlockSelection = SelLength() != 0;
    }
    using TKestoMemo::SelectRange;
};

struct TConfig {
    bool Discard;
    bool Static;
    bool Strip;
    bool Locks;
};

std::string Describe(const TConfig& c) {
    return std::string("discard=") + (c.Discard ? "on" : "off") +
           " static=" + (c.Static ? "on" : "off") + " strip=" + (c.Strip ? "on" : "off") +
           " locks=" + (c.Locks ? "on" : "off");
}

// One run of random edits. The seed fixes the whole sequence, so a failure can be replayed from
// the configuration and seed named in its message. fFirst holds the text that undoing everything
// must reach.
class TModel {
  public:
    // The options are set before the text, so the starting text is handled under them. The history
    // is then cleared, which makes this text the bottom of the history, and fFirst is read back
    // from the control instead of repeating the literal.
    TModel(const TConfig& C, uint32_t Seed) : fCfg(C), fRnd(Seed), fMemo(new TModelMemo) {
        Configure(*fMemo, C.Discard, C.Strip);
        fMemo->SetStaticFormat(C.Static);
        // The literal is split after \x02 because a hex escape takes every hex digit that follows:
        // joined to "delta" it would read as \x02de. The text mixes double and trailing spaces, a
        // tab, control codes, an empty paragraph and a last line without a break.
        fMemo->SetText(
            u"alpha  beta\r\n\tgamma \x02"
            u"delta\x02\r\n\r\nepsilon zeta  \r\neta");
        fMemo->ClearUndo();
        fMemo->SetSelStart(0);
        fFirst = fMemo->Text();
    }

    // Shared by the model's control and the fresh one. Discard can only switch the option on;
    // false leaves whatever the control already had.
    static void Configure(TKestoMemo& m, bool Discard, bool Strip) {
        TKestoMemoOptions O = m.Options();
        O.Include(ksoBlockSelection);
        if (Discard) O.Include(ksoDiscardTrailingSpaces);
        m.SetOptions(O);
        m.SetStripStrayCtrlCodes(Strip);
    }

    // Both bounds are inclusive, and Lo must not exceed Hi.
    int32_t Pick(int32_t Lo, int32_t Hi) {
        return std::uniform_int_distribution<int32_t>(Lo, Hi)(fRnd);
    }

    // May return an empty string. A drawn CR is written as a CR LF pair, so the result can hold up
    // to twice MaxLen units.
    String RandomText(int32_t MaxLen) {
        static const char16_t Alphabet[] = u"abcxyz  \t\x02\x01\x15\r";
        String S;
        const int32_t n = Pick(0, MaxLen);
        for (int32_t i = 0; i < n; ++i) {
            // The array has 14 elements with its terminating zero, and Pick includes its upper
            // bound, so subtracting 2 gives indexes 0 to 12 and keeps the zero out. Space stands
            // twice and is drawn twice as often.
            const Char c = Alphabet[Pick(0, int32_t(std::size(Alphabet)) - 2)];
            if (c == u'\r')
                S += u"\r\n";
            else
                S += c;
        }
        return S;
    }

    // Selects at most 8 characters, cut off at the end of the text. The length can be 0, so a
    // replacement may be a plain insertion. Half of the time the ends are passed in reverse.
    void SelectRandomRange() {
        const int32_t n = fMemo->CharCount();
        const int32_t a = Pick(0, n);
        const int32_t b = std::min(n, a + Pick(0, 8));
        if (Pick(0, 1))
            fMemo->SelectRange(a, b);
        else
            fMemo->SelectRange(b, a);
    }

    // One edit of a random kind; returns its name for the failure message.
    const char* Edit() {
        TModelMemo& m = *fMemo;
        // Nine kinds with equal chances; the value 8 falls to default.
        switch (Pick(0, 8)) {
            case 0:
                // Typing, sometimes on at the caret so that the record grows.
                if (Pick(0, 2)) m.SetSelStart(Pick(0, m.CharCount()));
                // RandomText gives breaks as CR LF, but the Enter key sends a CR alone, so the LF
                // is skipped.
                for (Char c : RandomText(5))
                    if (c != u'\n') m.Perform(WM_CHAR, WPARAM(c), 0);
                return "type";
            case 1:
                SelectRandomRange();
                m.SetSelText(String());
                return "delete";
            case 2:
                SelectRandomRange();
                m.SetSelText(RandomText(8));
                return "replace";
            case 3:
                SelectRandomRange();
                Clipboard()->SetAsText(RandomText(10));
                m.PasteFromClipboard();
                return "paste";
            case 4: {
                m.SetSelStart(Pick(0, m.CharCount()));
                TClipboard* C = Clipboard();
                // Open and Close bracket both writes, so that the text and the column block marker
                // belong to the same clipboard contents. The lines differ in length and one starts
                // with a control code.
                C->Open();
                C->SetAsText(u"[1]\r\n[22]\r\n\x02[3]\r\n");
                C->SetBuffer(ksBlockTypeFormat(), ksColumnBlockMarkerData());
                C->Close();
                m.PasteFromClipboard();
                return "block paste";
            }
            case 5: {
                SelectRandomRange();
                const int Which = Pick(0, 2);
                if (Which == 0) m.SetBold();
                if (Which == 1) m.SetItalic();
                if (Which == 2) m.SetUnderline();
                return "style";
            }
            case 6: {
                const int32_t Pars = m.ParagraphCount();
                // The block spans one to three paragraphs, held inside the text by the clamp.
                const int32_t p0 = Pick(0, Pars - 1), p1 = std::min(Pars - 1, p0 + Pick(0, 2));
                // The start column is 0 to 4 and the stop column 2 to 8, so a block can have no
                // width or have its columns in reverse order.
                m.SelectColumnBlock(p0, Pick(0, 4), p1, Pick(2, 8));
                m.SetSelText(Pick(0, 1) ? String() : u"#");
                return "column block edit";
            }
            case 7:
                m.SetSelStart(Pick(0, m.CharCount()));
                m.InsertBlock(u"ab\r\ncd\r\n");
                return "block insert";
            default:
                SelectRandomRange();
                m.CutToClipboard();
                return "cut";
        }
    }

    // A step: one edit, or with locks a few inside BeginUpdate / EndUpdate.
    std::string Step() {
        // Even with locks on, one step in three stays a single unlocked edit, so the history mixes
        // both sorts of record.
        if (!fCfg.Locks || Pick(0, 2) == 0) return Edit();
        std::string Names = "locked:";
        fMemo->BeginUpdate();
        const int n = Pick(1, 3);
        for (int i = 0; i < n; ++i) Names += std::string(" ") + Edit();
        fMemo->EndUpdate();
        return Names;
    }

    // Undoes everything and redoes everything; returns the texts after each undo step.
    std::vector<String> UndoRedoAll(TKestoMemo& m, const String& Last, const std::string& Where) {
        std::vector<String> Texts;
        while (m.CanUndo()) {
            m.Undo();
            Texts.push_back(m.Text());
            // Undo has already lowered the level, so the record at the new level is the one just
            // applied, now turned into its inverse. Going from level 2 to 1, the check reads
            // record 1.
            const TUndoRecord Q = m.getUndoList(m.UndoLevel());
            EXPECT_EQ(m.SelStart(), Q.UndoStop) << Where;
            EXPECT_EQ(m.SelLength(), 0) << Where;
        }
        EXPECT_EQ(m.Text(), fFirst) << Where;
        while (m.CanRedo()) {
            m.Redo();
            // Redo has raised the level past the record it applied, hence the minus one.
            const TUndoRecord Q = m.getUndoList(m.UndoLevel() - 1);
            EXPECT_EQ(m.SelStart(), Q.UndoStop) << Where;
        }
        EXPECT_EQ(m.Text(), Last) << Where;
        return Texts;
    }

    // UndoRedoAll ends with nothing left to redo, so the next edit adds to the full history. The
    // run stops at the first failure, since later steps would only build on a wrong state.
    void Run(int Steps) {
        std::string Log;
        for (int i = 0; i < Steps; ++i) {
            Log += Step() + "; ";
            const String Last = fMemo->Text();
            UndoRedoAll(*fMemo, Last, Describe(fCfg) + " after " + Log);
            if (::testing::Test::HasFailure()) return;
        }
        CheckSavedHistory(Log);
    }

    void CheckSavedHistory(const std::string& Log) {
        const String Last = fMemo->Text();
        TMemoryStream S;
        fMemo->SaveUndo(&S);
        // Taken after saving, on the original control. This pass ends at the last text and level
        // again, which the comparisons below rely on, and its texts are what the loaded history
        // must reproduce.
        const std::vector<String> Expected = UndoRedoAll(*fMemo, Last, "original");

        // The text is loaded first (loading transforms nothing and clears the history), then
        // the history. Trimming would change the loaded text, so the fresh control does not
        // trim; replays insert exactly what is recorded either way.
        TModelMemo Fresh;
        Fresh.SetStaticFormat(fCfg.Static);
        Configure(Fresh, false, fCfg.Strip);
        TMemoryStream T;
        for (Char c : Last) {
            // Low byte first, two bytes per unit: 0x0015 is written as 15 00.
            const uint8_t u[2] = {uint8_t(c & 0xFF), uint8_t(c >> 8)};
            T.WriteBuffer(u, 2);
        }
        T.SetPosition(0);
        Fresh.LoadFromStream(&T, false);
        // Records hold offsets into the text, so going on with a different text would make the
        // later checks meaningless.
        ASSERT_EQ(Fresh.Text(), Last);
        S.SetPosition(0);
        Fresh.LoadUndo(&S);
        ASSERT_EQ(Fresh.UndoCount(), fMemo->UndoCount());
        ASSERT_EQ(Fresh.UndoLevel(), fMemo->UndoLevel());
        for (int32_t i = 0; i < Fresh.UndoCount(); ++i) {
            // The original's records have been through one more full undo and redo since they were
            // saved, so equality also shows that such a pass restores them.
            const TUndoRecord a = Fresh.getUndoList(i), b = fMemo->getUndoList(i);
            EXPECT_EQ(a.UndoStart, b.UndoStart);
            EXPECT_EQ(a.UndoStop, b.UndoStop);
            EXPECT_EQ(a.LockCount, b.LockCount);
            EXPECT_EQ(String(a.UndoText), String(b.UndoText));
        }
        const std::vector<String> Got =
            UndoRedoAll(Fresh, Last, Describe(fCfg) + " loaded, after " + Log);
        EXPECT_EQ(Got, Expected);
    }

  private:
    TConfig fCfg;
    std::mt19937 fRnd;
    std::unique_ptr<TModelMemo> fMemo;
    String fFirst;
};

class UndoModel : public ::testing::TestWithParam<TConfig> {};

TEST_P(UndoModel, UndoAllAndRedoAllAfterEveryStep) {
    // Six seeds of 30 steps for each of the 16 configurations.
    for (uint32_t Seed = 1; Seed <= 6; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        TModel M(GetParam(), Seed);
        M.Run(30);
        if (HasFailure()) return;
    }
}

std::vector<TConfig> AllConfigs() {
    std::vector<TConfig> R;
    // Each bit is one option: 5 sets bits 0 and 2, so Discard and Strip are on, and the test is
    // named DiscardPlainStripUnlocked.
    for (int bits = 0; bits < 16; ++bits)
        R.push_back({bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)});
    return R;
}

INSTANTIATE_TEST_SUITE_P(Options, UndoModel, ::testing::ValuesIn(AllConfigs()),
                         [](const ::testing::TestParamInfo<TConfig>& I) {
                             const TConfig& c = I.param;
                             return std::string(c.Discard ? "Discard" : "Keep") +
                                    (c.Static ? "Static" : "Plain") +
                                    (c.Strip ? "Strip" : "NoStrip") +
                                    (c.Locks ? "Locked" : "Unlocked");
                         });

}  // namespace
}  // namespace kesto

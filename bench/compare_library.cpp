// The library's side of the side-by-side comparison (bench/harness/compare.py runs it
// next to the peer programs in bench/peers/ and prints the table). One case per process,
// so that peak memory belongs to one case:
//   bench_compare_library B1|B2|B3|B4 INPUT-FILE
// B1 loads through the control (a window of the comparison's size) and lays out its first
// screen; B2 runs the highlighting engine over the store; B4 lays the long paragraph out with
// the formatter and re-lays it after each keystroke (early stop). Once the control paints,
// B1, B3 and B4 go through its window with a synchronous repaint, as the peers do.
#include <memory>
#include <string>
#include <type_traits>

#include "bench/harness/Figures.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "support/FormatControl.h"
#include "support/Formatter.h"
#include "support/Navigator.h"
#include "support/ParagraphsList.h"

using namespace kesto;
using namespace kbench;

namespace {

// True once the control draws its own text (it handles WM_PAINT or overrides Paint).
struct TPaintProbe : TKestoMemo {
    template <class P = TPaintProbe>
    static constexpr bool Paints() {
        bool Own = false;
        if constexpr (requires { &P::WMPaint; })
            Own = Own || std::is_same_v<decltype(&P::WMPaint), void (TKestoMemo::*)(TMessage&)>;
        if constexpr (requires { &P::Paint; })
            Own = Own || std::is_same_v<decltype(&P::Paint), void (TKestoMemo::*)()>;
        return Own;
    }
};
constexpr bool kControlPaints = TPaintProbe::Paints();
const char* const kNoPainting = "(painting not built yet)";

String Path16(const std::string& Path) { return Utf8ToString(Path); }

void SetBenchFont(TFont* F) {
    F->SetName(Utf8ToString(kFontFamily));
    F->SetHeight(-kFontPixels);
}

// The control in a shown window whose text area is kTextAreaWidth pixels wide.
std::unique_ptr<TKestoMemo> ShownMemo(bool Wrap) {
    auto M = std::make_unique<TKestoMemo>(nullptr);
    SetBenchFont(M->Font());
    M->SetUpdateMode(umOnNeed);
    M->SetWordWrap(Wrap);
    M->SetTopLevel(true);
    M->SetBounds(0, 0, kTextAreaWidth + 40, kWindowHeight);
    M->HandleNeeded();
    M->SetBounds(0, 0, kTextAreaWidth + 40 + (kTextAreaWidth - M->TextClientWidth()), kWindowHeight);
    M->Show();
    Application->ProcessMessages();
    return M;
}

void LoadFile(TKestoMemoBase& M, const std::string& Path) {
    TFileStream In(Path16(Path), fmOpenRead);
    M.LoadFromStream(&In, true);
}

// Paragraphs that fill the first screen, formatted as painting would format them.
void FormatFirstScreen(TKestoMemo& M) {
    const int32_t Lines = M.ClientHeight() / std::max(1, M.LineHeightRT()) + 1;
    M.FormatNow(0, std::min(M.ParagraphCount() - 1, Lines), false, false);
}

// ---- B1 -----------------------------------------------------------------------------------------
void LoadToFirstPaint(const std::string& Path) {
    auto M = ShownMemo(false);
    const int64_t Base = CurrentRss();
    ResetPeak();
    Stopwatch T;
    LoadFile(*M, Path);
    if (kControlPaints)
        M->Repaint();
    else
        FormatFirstScreen(*M);
    const double Ms = T.Ms();
    const int64_t Peak = PeakRss();
    Figure("time_ms", Ms, "ms");
    Figure("peak_mb", double(Peak - Base) / 1e6, "MB");
    Figure("peak_per_file_byte", double(Peak - Base) / double(FileBytes(Path)), "x");
    Figure("lines", double(M->ParagraphCount()), "lines");
    Note(kControlPaints ? "library: painting through the control's window"
                        : "library: load and layout of the first screen, no painting yet");
}

// ---- B2 -----------------------------------------------------------------------------------------
void SetCppRules(TKestoMemo& M) {
    M.SetDelimiters(ksCharSet(u" \t!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~"));
    TKeywordList* K = M.Keywords();
    K->BeginUpdate();
    for (const std::string& W : CppKeywords())
        K->AddKeyWord(Utf8ToString(W), {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, -1, 0x800000);
    for (const std::string& W : CppDirectives())
        K->AddKeyWord(Utf8ToString(W), {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, -1, 0x800000);
    K->EndUpdate();
    TStartStopKeyList* S = M.StartStopKeys();
    S->AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, -1, 0x008000, true);
    S->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, -1, 0x008000, false);
    S->AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, -1, 0x000080, true);
    S->AddStartStopKey(u"'", u"'", {woMatchCase}, {}, 4, 0, -1, 0x000080, true);
}

void HighlightThroughput(const std::string& Path) {
    TKestoMemo M(nullptr);
    SetCppRules(M);
    LoadFile(M, Path);
    const int32_t Last = M.ParagraphCount() - 1;
    Stopwatch T;
    M.DoDynParse(0, Last, false);
    const double Ms = T.Ms();
    Figure("time_ms", Ms, "ms");
    Figure("mb_per_s", double(FileBytes(Path)) / 1e6 / (Ms / 1000), "MB/s");
    const TParStates Done = M.IParList()->getParPointers(Last)->ParState;
    if (!Done.Contains(kspSSDone) || !Done.Contains(kspKeywDone)) Note("library: the last paragraph was not parsed");
}

// ---- B3 -----------------------------------------------------------------------------------------
void KeystrokeRepaint(const std::string& Path) {
    if (!kControlPaints) {
        for (int Pct : kPositions)
            for (const char* K : {"median_ms", "p99_ms"}) NotAvailable(std::to_string(Pct) + "." + K, kNoPainting);
        return;
    }
    auto M = ShownMemo(false);
    LoadFile(*M, Path);
    M->Repaint();
    Application->ProcessMessages();
    for (int Pct : kPositions) {
        M->SetSelStart(int32_t(int64_t(M->CharCount()) * Pct / 100));
        M->ScrollInView();
        M->Repaint();
        Application->ProcessMessages();
        KeystrokeSeries(std::to_string(Pct) + ".", [&] {
            Stopwatch T;
            M->SetSelTextBuf(u"x");
            M->Repaint();
            const double Ms = T.Ms();
            Application->ProcessMessages();
            return Ms;
        });
    }
}

// ---- B4 -----------------------------------------------------------------------------------------
// The formatter on the control's measuring canvas, without a window.
class TLayoutMemo : public TksFormatMemo {
public:
    TLayoutMemo() : TksFormatMemo(nullptr), fNav1(new TKestoNavigator(this)), fNav2(new TKestoNavigator(this)) {
        SetBenchFont(fCanvas.Font());
        fFont.Assign(fCanvas.Font());
        fMeasure = std::make_unique<TksCanvasMeasure>(&fCanvas, &fFont, &fFont);
        TTextMetric Tm;
        fCanvas.GetTextMetrics(Tm);
        TSize Space;
        fCanvas.GetTextExtentPoint32(u" ", 1, Space);
        SetFontMetrics(Tm.tmHeight + 1, Tm.tmAscent, Space.cx, ksMaxOneShotChars(Tm.tmMaxCharWidth));
        SetTextClientWidth(kTextAreaWidth);
    }
    IksTextMeasure* MeasureCanvas() override { return fMeasure.get(); }
    void Insert(int32_t Pos, const String& T) {
        fNav1->SetPos(Pos);
        fNav2->SetPos(Pos);
        int32_t Lc = 0, Lines = 0;
        bool Removed = false;
        IParList()->InsertBuf(T.c_str(), fNav1, fNav2, false, false, Lc, Lines, Removed);
    }

private:
    TCanvas fCanvas;
    TFont fFont;
    std::unique_ptr<TksCanvasMeasure> fMeasure;
    TKestoNavigator* fNav1;
    TKestoNavigator* fNav2;
};

void WrappedParagraphLayout(const std::string& Path) {
    TLayoutMemo M;
    int32_t Sl = 0, Ll = 0, Chg = 0, Cnt = 0, Ws = 1, K = 0;
    Stopwatch T;
    LoadFile(M, Path);
    pParInfo P = M.IParList()->getParPointers(0);
    ReformatParP(&M, M.MeasureCanvas(), true, kTextAreaWidth, P, 0, Sl, Ll, true, Ws, K, Chg, Cnt);
    Figure("first_ms", T.Ms(), "ms");
    KeystrokeSeries("type_", [&] {
        Stopwatch S;
        M.IParList()->ResetMods();
        M.Insert(P->StartOffset + GetParLength(*P), u"x");
        Sl = M.IParList()->fModStartLine - P->StartLine;
        ReformatParP(&M, M.MeasureCanvas(), true, kTextAreaWidth, P, 0, Sl, Ll, false, Ws, K, Chg, Cnt);
        return S.Ms();
    });
    Figure("lines", double(Cnt), "lines");
    Note("library: B4 is the formatter's layout and re-layout, no painting yet");
}

void WrappedParagraphPainted(const std::string& Path) {
    auto M = ShownMemo(true);
    Stopwatch T;
    LoadFile(*M, Path);
    M->Repaint();
    Figure("first_ms", T.Ms(), "ms");
    Application->ProcessMessages();
    M->SetSelStart(M->CharCount());
    M->ScrollInView();
    M->Repaint();
    Application->ProcessMessages();
    KeystrokeSeries("type_", [&] {
        Stopwatch S;
        M->SetSelTextBuf(u"x");
        M->Repaint();
        const double Ms = S.Ms();
        Application->ProcessMessages();
        return Ms;
    });
    Figure("lines", double(M->LineCount()), "lines");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage(argv[0]);
    const std::string Case = argv[1], Path = argv[2];
    if (FileBytes(Path) <= 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], Path.c_str());
        return 1;
    }
    try {
        if (Case == "B1")
            LoadToFirstPaint(Path);
        else if (Case == "B2")
            HighlightThroughput(Path);
        else if (Case == "B3")
            KeystrokeRepaint(Path);
        else if (Case == "B4" && kControlPaints)
            WrappedParagraphPainted(Path);
        else if (Case == "B4")
            WrappedParagraphLayout(Path);
        else
            return Usage(argv[0]);
    } catch (const Exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[0], E.what());
        return 1;
    }
    return 0;
}

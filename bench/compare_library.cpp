// The library's side of the side-by-side comparison (bench/harness/compare.py runs it
// next to the peer programs in bench/peers/ and prints the table). One case per process,
// so that peak memory belongs to one case:
//   bench_compare_library B1|B2|B2C|B2L|B3|B4|B5|B6|B7|B8|B9|B10 INPUT-FILE
// (B2C: the through-component B2 row alone, for profiling)
// B1, B3 and B4 go through the control in a shown window with a synchronous repaint, as the
// peers do; B2 runs the highlighting engine over the store with the control's own lists,
// then through the C++ highlighter component, and times an edit that opens a comment at
// the top of the text in a shown window with the C++ highlighter; B5 replaces every
// 'const' by 'constexpr' as one step, then undoes and redoes it; B6 finds every 'const'
// and B7 replaces them all; B8 runs the regular-expression highlighter with ten patterns
// over the whole text; B9 is B1 and B3 on the 1 GB text; B10 folds the 100 MB text.
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/kestoedit/FoldingFiles.h"
#include "bench/harness/Figures.h"
#include "companions/SearchReplace.h"
#include "highlighters/CPPHilit.h"
#include "highlighters/HtmlHighlight.h"
#include "highlighters/OOPHilit.h"
#include "highlighters/SQLHilit.h"
#include "highlighters/RegExHilit.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/rtl/Streams.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;
using namespace kbench;

namespace {

// Runs one measured case per process. main checks the arguments and the file, then picks a
// function by case name; that function prepares a control, times the step with a Stopwatch and
// reports through Figure or KeystrokeSeries. The windowed cases share ShownMemo, LoadFile and
// Repaint. Each time is read before pending messages are processed, so that work stays out of the
// figures.
String Path16(const std::string& Path) { return Utf8ToString(Path); }

void SetBenchFont(TFont* F) {
    F->SetName(Utf8ToString(kFontFamily));
    // By the font convention in use on Windows, a negative height means the character height
    // without internal leading, while a positive one means the whole cell.
    F->SetHeight(-kFontPixels);
}

// The control in a shown window whose text area is kTextAreaWidth pixels wide.
std::unique_ptr<TKestoMemo> ShownMemo(bool Wrap) {
    auto M = std::make_unique<TKestoMemo>(nullptr);
    SetBenchFont(M->Font());
    M->SetUpdateMode(umOnNeed);
    // The peers jump to a new place; an animated scroll would time its own 300 ms wait.
    M->SetScrollTime(0);
    M->SetWordWrap(Wrap);
    M->SetTopLevel(true);
    M->SetBounds(0, 0, kTextAreaWidth + 40, kWindowHeight);
    M->HandleNeeded();
    M->SetBounds(0, 0, kTextAreaWidth + 40 + (kTextAreaWidth - M->TextClientWidth()), kWindowHeight);
    M->Show();
    Application->ProcessMessages();
    if (M->TextClientWidth() != kTextAreaWidth)
        Note("library: text area " + std::to_string(M->TextClientWidth()) + " pixels wide");
    return M;
}

// A synchronous repaint; one that copied no line to the window is noted.
void Repaint(TKestoMemo& M) {
    // Static, so the note appears once per process however many keystrokes repaint.
    static bool Missed = false;
    const int64_t Before = M.PaintedLineCount();
    M.Repaint();
    if (M.PaintedLineCount() == Before && !Missed) {
        Missed = true;
        Note("library: a repaint of the window painted no line");
    }
}

void LoadFile(TKestoMemoBase& M, const std::string& Path) {
    TFileStream In(Path16(Path), fmOpenRead);
    M.LoadFromStream(&In, true);
}

// ---- B1 -----------------------------------------------------------------------------------------
std::unique_ptr<TKestoMemo> LoadToFirstPaint(const std::string& Path) {
    auto M = ShownMemo(false);
    const int64_t Base = CurrentRss();
    ResetPeak();
    Stopwatch T;
    LoadFile(*M, Path);
    Repaint(*M);
    const double Ms = T.Ms();
    const int64_t Peak = PeakRss();
    Figure("time_ms", Ms, "ms");
    Figure("peak_mb", double(Peak - Base) / 1e6, "MB");
    Figure("peak_per_file_byte", double(Peak - Base) / double(FileBytes(Path)), "x");
    Figure("lines", double(M->ParagraphCount()), "lines");
    return M;
}

// ---- B2 -----------------------------------------------------------------------------------------
void SetCppRules(TKestoMemo& M) {
    // The underscore is left out, so an identifier such as max_size stays one word.
    M.SetDelimiters(ksCharSet(u" \t!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~"));
    TKeywordList* K = M.Keywords();
    K->BeginUpdate();
    for (const std::string& W : CppKeywords())
        K->AddKeyWord(Utf8ToString(W), {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, -1, 0x800000);
    for (const std::string& W : CppDirectives())
        K->AddKeyWord(Utf8ToString(W), {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, -1, 0x800000);
    K->EndUpdate();
    TStartStopKeyList* S = M.StartStopKeys();
    // The last argument is true for the rules whose C++ constructs end with their line, and false
    // for the block comment, which may span many.
    S->AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, -1, 0x008000, true);
    S->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, -1, 0x008000, false);
    S->AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, -1, 0x000080, true);
    S->AddStartStopKey(u"'", u"'", {woMatchCase}, {}, 4, 0, -1, 0x000080, true);
}

// Parses the whole loaded text, reports the time and the rate under the keys PrefixTime_ms
// and Prefixmb_per_s, and notes when the last paragraph was left unparsed (Through names
// what parsed it in the note).
double ParseWhole(TKestoMemo& M, const std::string& Path, const std::string& Prefix, const std::string& Through) {
    const int32_t Last = M.ParagraphCount() - 1;
    Stopwatch T;
    M.DoDynParse(0, Last, false);
    const double Ms = T.Ms();
    Figure(Prefix + "time_ms", Ms, "ms");
    Figure(Prefix + "mb_per_s", double(FileBytes(Path)) / 1e6 / (Ms / 1000), "MB/s");
    const TParStates Done = M.IParList()->getParPointers(Last)->ParState;
    if (!Done.Contains(kspSSDone) || !Done.Contains(kspKeywDone))
        Note("library: the last paragraph was not parsed" + Through);
    return Ms;
}

void HighlightThroughput(const std::string& Path) {
    TKestoMemo M(nullptr);
    SetCppRules(M);
    LoadFile(M, Path);
    ParseWhole(M, Path, "", "");
}

// The same through the C++ highlighter, the control's own lists empty.
void HighlightThroughComponent(const std::string& Path) {
    TCPPHighlighter H(nullptr);
    TKestoMemo M(nullptr);
    M.SetHighlighter(&H);
    LoadFile(M, Path);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    ParseWhole(M, Path, "cpp_", " through the C++ highlighter");
    getrusage(RUSAGE_SELF, &after);
    // Pages first touched while parsing: the records the parse lays.
    Figure("cpp_minor_faults", double(after.ru_minflt - before.ru_minflt), "faults");
    M.SetHighlighter(nullptr);
}

// B2L: a text of another language through its highlighter (by the file's extension), the
// control's own lists empty.
void HighlightLanguage(const std::string& Path) {
    const size_t Dot = Path.find_last_of('.');
    const std::string Ext = Dot == std::string::npos ? std::string() : Path.substr(Dot);
    std::unique_ptr<TKestoHighlighter> H;
    if (Ext == ".pas")
        H = std::make_unique<TOOPHighlighter>(nullptr);
    else if (Ext == ".sql")
        H = std::make_unique<TSQLHighlighter>(nullptr);
    else if (Ext == ".html")
        H = std::make_unique<THtmlHighlighter>(nullptr);
    if (!H) {
        NotAvailable("mb_per_s", "no highlighter for " + Ext);
        return;
    }
    TKestoMemo M(nullptr);
    M.SetHighlighter(H.get());
    LoadFile(M, Path);
    ParseWhole(M, Path, "", " through the " + Ext + " highlighter");
    M.SetHighlighter(nullptr);
}

// Typing "/*" at the very top turns the whole text into a comment: the edit and its
// repaint, with the C++ highlighter, in a shown window.
void CommentAtTheTop(const std::string& Path) {
    TCPPHighlighter H(nullptr);
    auto M = ShownMemo(false);
    M->SetHighlighter(&H);
    LoadFile(*M, Path);
    Repaint(*M);
    Application->ProcessMessages();
    M->SetSelStart(0);
    Stopwatch T;
    M->SetSelTextBuf(u"/*");
    Repaint(*M);
    Figure("cpp_comment_ms", T.Ms(), "ms");
    Application->ProcessMessages();
    M->SetHighlighter(nullptr);
}

// ---- B3 -----------------------------------------------------------------------------------------
// One timed edit with its synchronous repaint; what it queued runs afterwards, untimed.
template <class TEdit>
double TimedEdit(TKestoMemo& M, TEdit Edit) {
    Stopwatch T;
    Edit();
    Repaint(M);
    const double Ms = T.Ms();
    Application->ProcessMessages();
    return Ms;
}

// At each position: a character, then Return (a paragraph more), then Backspace at the start
// of a line (two paragraphs joined), which takes back the breaks the Returns made.
void TypeCharReturnBackspace(TKestoMemo& M, const std::string& Prefix) {
    KeystrokeSeries(Prefix, [&] { return TimedEdit(M, [&] { M.SetSelTextBuf(u"x"); }); });
    const int32_t Pars = M.ParagraphCount();
    KeystrokeSeries(Prefix + "return.", [&] { return TimedEdit(M, [&] { M.SetSelTextBuf(u"\r\n"); }); });
    const int32_t Made = M.ParagraphCount() - Pars;
    int32_t Joined = 0;
    KeystrokeSeries(Prefix + "backspace.", [&] {
        const int32_t Before = M.ParagraphCount();
        const double Ms = TimedEdit(M, [&] { M.Perform(WM_KEYDOWN, VK_BACK, 0); });
        Joined += Before - M.ParagraphCount();
        return Ms;
    });
    if (Made <= 0 || Joined <= 0) Note("library: Return or Backspace at " + Prefix + " changed no paragraph count");
}

void TypeAtEachPosition(TKestoMemo& M) {
    for (int Pct : kPositions) {
        M.SetSelStart(int32_t(int64_t(M.CharCount()) * Pct / 100));
        M.ScrollInView();
        Repaint(M);
        Application->ProcessMessages();
        TypeCharReturnBackspace(M, std::to_string(Pct) + ".");
    }
}

void KeystrokeRepaint(const std::string& Path) {
    auto M = ShownMemo(false);
    LoadFile(*M, Path);
    Repaint(*M);
    Application->ProcessMessages();
    TypeAtEachPosition(*M);
}

// ---- B9 -----------------------------------------------------------------------------------------
// The 1 GB text: B1's load to first paint, then B3's keystrokes.
void LargeText(const std::string& Path) {
    auto M = LoadToFirstPaint(Path);
    Application->ProcessMessages();
    TypeAtEachPosition(*M);
}

// ---- B4 -----------------------------------------------------------------------------------------
void WrappedParagraph(const std::string& Path) {
    auto M = ShownMemo(true);
    Stopwatch T;
    LoadFile(*M, Path);
    Repaint(*M);
    Figure("first_ms", T.Ms(), "ms");
    Application->ProcessMessages();
    // Typing happens at the very end of the text, so each keystroke extends the last wrapped line.
    M->SetSelStart(M->CharCount());
    M->ScrollInView();
    Repaint(*M);
    Application->ProcessMessages();
    KeystrokeSeries("type_", [&] {
        Stopwatch S;
        M->SetSelTextBuf(u"x");
        Repaint(*M);
        const double Ms = S.Ms();
        Application->ProcessMessages();
        return Ms;
    });
    // Counts lines after wrapping and after the typing, whereas B1 reports paragraphs under the
    // same name.
    Figure("lines", double(M->LineCount()), "lines");
}

// ---- B5 -----------------------------------------------------------------------------------------
// Every whole word "const" becomes "constexpr" inside one update lock, which makes one undo
// step; then one Undo and one Redo of it.
std::vector<int32_t> WordOffsets(TKestoMemo& M, const char* Word) {
    std::vector<int32_t> R;
    for (int32_t p = 0; p < M.ParagraphCount(); ++p) {
        const String S = M.getParString(p);
        const int32_t Base = M.getParsOffset(p);
        for (int64_t i : WholeWordPositions(S.data(), int64_t(S.size()), Word)) R.push_back(Base + int32_t(i));
    }
    return R;
}

void ReplaceUndoRedo(const std::string& Path) {
    auto M = ShownMemo(false);
    LoadFile(*M, Path);
    Repaint(*M);
    Application->ProcessMessages();
    // The whole group must stay undoable, however many words it takes.
    M->SetUndoMaxLevel(-1);
    M->SetUndoMaxSpace(0);
    const std::vector<int32_t> At = WordOffsets(*M, kReplaceFrom);
    const int32_t FromLen = int32_t(std::strlen(kReplaceFrom));
    const String To = Utf8ToString(kReplaceTo);
    Figure("count", double(At.size()), "words");
    const int32_t Before = M->CharCount();
    TimedStep("replace", [&] {
        M->BeginUpdate();
        for (auto It = At.rbegin(); It != At.rend(); ++It) {
            M->SetSelStart(*It);
            M->SetSelLength(FromLen);
            M->SetSelTextBuf(To.c_str());
        }
        M->EndUpdate();
        Repaint(*M);
    });
    Application->ProcessMessages();
    const int32_t After = M->CharCount();
    // What the history holds: the buffers and one list entry per record.
    const double HistoryBytes = double(M->UndoHistory()->TotalSize()) * 2 + double(M->UndoCount()) * sizeof(void*);
    const double ReplacedBytes = double(At.size()) * FromLen * 2;
    Figure("history_mb", HistoryBytes / 1e6, "MB");
    Figure("replaced_text_mb", ReplacedBytes / 1e6, "MB");
    Figure("history_bytes_per_record_beyond_text",
           At.empty() ? 0.0 : (HistoryBytes - ReplacedBytes) / double(At.size()), "bytes");
    TimedStep("undo", [&] {
        M->Undo();
        Repaint(*M);
    });
    Application->ProcessMessages();
    if (M->CharCount() != Before || M->UndoLevel() != 0) Note("library: B5 undo did not take back the whole step");
    TimedStep("redo", [&] {
        M->Redo();
        Repaint(*M);
    });
    Application->ProcessMessages();
    if (M->CharCount() != After || M->UndoLevel() != M->UndoCount())
        Note("library: B5 redo did not make the whole step again");
}

// ---- B6, B7 -------------------------------------------------------------------------------------
// The searches run on the control without a window, as the peers' search calls do not scroll.
constexpr const char16_t* kFindWord = u"const";
constexpr const char16_t* kReplaceBy = u"CONSTANT";
constexpr const char16_t* kAbsentWord = u"kestoabsent";

int64_t FindAll(TKestoMemo& M, bool MatchCase, bool WholeWords) {
    M.SetSelStart(0);
    int64_t N = 0;
    while (M.FindTxt(kFindWord, true, MatchCase, WholeWords, false)) ++N;
    return N;
}

void FindThroughput(const std::string& Path) {
    TKestoMemo M(nullptr);
    LoadFile(M, Path);
    const double MB = double(FileBytes(Path)) / 1e6;
    Stopwatch T;
    const int64_t N = FindAll(M, false, true);
    Figure("find_ci_mb_per_s", MB / (T.Ms() / 1000), "MB/s");
    Figure("find_ci_count", double(N), "matches");
    Stopwatch C;
    const int64_t NC = FindAll(M, true, false);
    Figure("find_cs_mb_per_s", MB / (C.Ms() / 1000), "MB/s");
    Figure("find_cs_count", double(NC), "matches");
    // One search for a word the text does not hold: the pure scanning rate.
    M.SetSelStart(0);
    Stopwatch S;
    const bool Found = M.FindTxt(kAbsentWord, true, true, false, false);
    Figure("scan_cs_mb_per_s", MB / (S.Ms() / 1000), "MB/s");
    if (Found) Note("library: the absent word was found");
}

void ReplaceThroughput(const std::string& Path) {
    TKestoMemo M(nullptr);
    LoadFile(M, Path);
    Stopwatch T;
    const TksReplaceResult R = ksReplaceText(&M, kFindWord, kReplaceBy, {frDown, frReplaceAll, frWholeWord}, true);
    Figure("replace_mb_per_s", double(FileBytes(Path)) / 1e6 / (T.Ms() / 1000), "MB/s");
    Figure("replace_count", double(R.Replaced), "replacements");
}

// ---- B8 -----------------------------------------------------------------------------------------
void RegexThroughput(const std::string& Path) {
    TRegExHighlighter H(nullptr);
    for (const std::string& P : RegexPatterns())
        H.Keywords()->AddExtKeyWord(Utf8ToString(P), {woMatchCase}, TKestoFontStyles{kfsBold}, 5, 0, 0, 0, -1, 0x80);
    TKestoMemo M(nullptr);
    M.SetHighlighter(&H);
    LoadFile(M, Path);
    const int32_t Last = M.ParagraphCount() - 1;
    Stopwatch T;
    M.DoDynParse(0, Last, false);
    const double Ms = T.Ms();
    Figure("time_ms", Ms, "ms");
    Figure("mb_per_s", double(FileBytes(Path)) / 1e6 / (Ms / 1000), "MB/s");
    if (!H.PatternErrors().empty()) Note("library: B8 pattern left out: " + StringToUtf8(H.PatternErrors().front()));
    const TParStates Done = M.IParList()->getParPointers(Last)->ParState;
    if (!Done.Contains(kspKeywDone)) Note("library: the last paragraph was not parsed through the patterns");
    M.SetHighlighter(nullptr);
}

// ---- B10 ----------------------------------------------------------------------------------------
// Every { } block and block comment foldable, the way kestoedit folds C-like sources (the C++
// highlighter with its brace sub-highlighter, apps/kestoedit/FoldingFiles.cpp); the whole text
// is parsed before the timed steps, as the peers lex theirs. Fold all and unfold all, each with
// a synchronous repaint (the outermost blocks, then every level), then keystrokes in the first
// line of a folded block near 0 %, 50 % and 100 % of the text, the outermost blocks folded. The keystrokes go inside the line's
// first word: an edit that makes the parser lay the block's opening code anew unfolds the
// block (the parser unfolds a folded code it takes away).
//
// The caret's place in a paragraph that heads a folded block and begins with a word of two
// characters or more (-1: none).
int32_t InFirstWord(TParagraphsList* L, int32_t p) {
    if (p + 1 >= L->Count() || L->ParAt(p)->ParState.Contains(kspHidden) ||
        !L->ParAt(p + 1)->ParState.Contains(kspHidden))
        return -1;
    const ParInfo& P = *L->ParAt(p);
    const int32_t n = GetParLength(P);
    const auto Letter = [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    int32_t i = 0;
    while (i < n && (P.ParText[i] == u' ' || P.ParText[i] == u'\t')) ++i;
    return i + 1 < n && Letter(P.ParText[i]) && Letter(P.ParText[i + 1]) ? i + 1 : -1;
}

int32_t FoldedWordNear(TKestoMemo& M, int Pct) {
    TParagraphsList* L = M.IParList();
    const int32_t Last = L->Count() - 1;
    const int32_t From = int32_t(int64_t(Last) * Pct / 100);
    for (int32_t p = From; p >= 0; --p)
        if (const int32_t o = InFirstWord(L, p); o >= 0) return M.getParsOffset(p) + o;
    for (int32_t p = From; p < Last; ++p)
        if (const int32_t o = InFirstWord(L, p); o >= 0) return M.getParsOffset(p) + o;
    return -1;
}

void FoldAll(const std::string& Path) {
    TCPPHighlighter H(nullptr);
    kestoedit::TSourceFolding Folding;
    Folding.Attach(&H, nullptr);
    auto M = ShownMemo(false);
    M->SetHighlighter(&H);
    LoadFile(*M, Path);
    TParagraphsList* L = M->IParList();
    Stopwatch P;
    M->DoDynParse(0, M->ParagraphCount() - 1, false);
    Figure("parse_ms", P.Ms(), "ms");
    Repaint(*M);
    Application->ProcessMessages();
    const int32_t All = L->fVisibleLineCount;
    Figure("lines", double(All), "lines");
    // The outermost blocks, as the peers' fold-all commands do, then every level, as
    // kestoedit's View > Fold all does; each unfolded again.
    for (const bool Every : {false, true}) {
        const std::string Name = Every ? "fold_every" : "fold";
        TimedStep(Name, [&] {
            M->CollapseAll(Every, false, true);
            Repaint(*M);
        });
        Figure(Name + "_visible_lines", double(L->fVisibleLineCount), "lines");
        Application->ProcessMessages();
        TimedStep(Every ? "unfold_every" : "unfold", [&] {
            M->ExpandAll(true, false, true);
            Repaint(*M);
        });
        if (L->fVisibleLineCount != All) Note("library: B10 unfold all left lines hidden");
        Application->ProcessMessages();
    }
    M->CollapseAll(false, false, true);
    for (int Pct : kPositions) {
        const int32_t At = FoldedWordNear(*M, Pct);
        if (At < 0) {
            NotAvailable("fold" + std::to_string(Pct) + ".median_ms", "no folded block");
            continue;
        }
        M->SetSelStart(At);
        M->ScrollInView();
        Repaint(*M);
        Application->ProcessMessages();
        const int32_t Visible = L->fVisibleLineCount;
        KeystrokeSeries("fold" + std::to_string(Pct) + ".", [&] {
            Stopwatch T;
            M->SetSelTextBuf(u"x");
            Repaint(*M);
            const double Ms = T.Ms();
            Application->ProcessMessages();
            return Ms;
        });
        if (L->fVisibleLineCount != Visible) Note("library: B10 a keystroke unfolded text");
    }
    M->SetHighlighter(nullptr);
    Folding.Detach(&H);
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
        else if (Case == "B2") {
            HighlightThroughput(Path);
            HighlightThroughComponent(Path);
            CommentAtTheTop(Path);
        }
        else if (Case == "B2C")  // the through-component row alone, for profiling
            HighlightThroughComponent(Path);
        else if (Case == "B2L")
            HighlightLanguage(Path);
        else if (Case == "B3")
            KeystrokeRepaint(Path);
        else if (Case == "B4")
            WrappedParagraph(Path);
        else if (Case == "B5")
            ReplaceUndoRedo(Path);
        else if (Case == "B6")
            FindThroughput(Path);
        else if (Case == "B7")
            ReplaceThroughput(Path);
        else if (Case == "B8")
            RegexThroughput(Path);
        else if (Case == "B9")
            LargeText(Path);
        else if (Case == "B10")
            FoldAll(Path);
        else
            return Usage(argv[0]);
    } catch (const Exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[0], E.what());
        return 1;
    }
    return 0;
}

// Editing operations on a C-like text with keywords and start-stop sections, without a
// window: characters through WM_CHAR, Enter with auto indent, a bold pair around a word,
// and a dynamic-text copy of a highlighted range onto another control.
#include <benchmark/benchmark.h>

#include <memory>

#include "memo/KestoMemo.h"
#include "platform/controls/Messages.h"

using namespace kesto;

namespace {

// Each paragraph carries two keywords, a block comment and a line comment. The quotes stand inside
// the line comment, so a parser must not open a string there.
String SampleText(int Paragraphs) {
    String T;
    for (int i = 0; i < Paragraphs; ++i) {
        T += u"    int f" + IntToStr(i) + u"(int a) { return a /* twice */ * 2; } // \"done\"";
        if (i + 1 < Paragraphs) T += u"\r\n";
    }
    return T;
}

std::unique_ptr<TKestoMemo> CMemo(int Paragraphs) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetUpdateMode(umOnNeed);
    TStartStopKeyList* ss = m->StartStopKeys();
    ss->AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, clNone, 0x008000, true);
    ss->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, clNone, 0x008000, false);
    ss->AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, clNone, 0x000080, true);
    m->Keywords()->BeginUpdate();
    for (const char16_t* w : {u"int", u"return", u"if", u"while", u"for", u"else"})
        m->Keywords()->AddKeyWord(w, {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, clNone,
                                  0x800000);
    m->Keywords()->EndUpdate();
    m->SetText(SampleText(Paragraphs));
    // Parsed in full before timing, so the edits meet finished sections and keywords.
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    m->ClearUndo();
    // The undo list is emptied after the setup, and the limit of 1000 then applies to the timed
    // edits.
    m->SetUndoMaxLevel(1000);
    return m;
}

void BM_TypeCharacter(benchmark::State& State) {
    auto m = CMemo(int(State.range(0)));
    // Offset 20 falls in the plain code of the middle paragraph, outside its comments: before the
    // opening brace with 1,000 paragraphs, and before the closing parenthesis with 100,000, where
    // the function number is two digits longer.
    m->SetSelStart(m->PargrphOffset(m->ParagraphCount() / 2) + 20);
    for (auto _ : State) m->Perform(WM_CHAR, u'x', 0);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TypeCharacter)->Arg(1000)->Arg(100000);

void BM_EnterWithAutoIndent(benchmark::State& State) {
    auto m = CMemo(int(State.range(0)));
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoAutoIndent});
    m->SetSelStart(m->PargrphOffset(m->ParagraphCount() / 2) + 20);
    // Character 13 is Enter. Each pass splits a paragraph, so the text gains paragraphs as the run
    // goes on, besides the indent that is added.
    for (auto _ : State) m->Perform(WM_CHAR, 13, 0);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_EnterWithAutoIndent)->Arg(1000)->Arg(100000);

void BM_SetBoldOnAWord(benchmark::State& State) {
    auto m = CMemo(1000);
    m->SetStaticFormat(true);
    // Four blanks, "int" and another blank take offsets 0 to 7, so the selection starts on the f
    // of the function name and covers three characters.
    const int32_t At = m->PargrphOffset(500) + 8;
    for (auto _ : State) {
        // Twice over the same word: the second pair cancels the first and is stripped.
        m->SetSelStart(At);
        m->SetSelLength(3);
        m->SetBold();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SetBoldOnAWord);

void BM_DynTextRoundTrip(benchmark::State& State) {
    auto a = CMemo(1000);
    auto b = std::make_unique<TKestoMemo>(nullptr);
    b->SetUpdateMode(umOnNeed);
    b->SetUndoMaxLevel(0);
    const int32_t Len = int32_t(State.range(0));
    // Starting at paragraph 100 leaves about 900 paragraphs of some 60 characters, so even the
    // longest range, 20,000 characters, ends inside the text.
    const int32_t Start = a->PargrphOffset(100);
    for (auto _ : State) {
        const String d = a->DynText(Start, Start + Len);
        // The range covers all of b, so each copy replaces the one before and b does not grow; in
        // the first pass b is empty and this is a plain insertion.
        b->SetDynText(0, b->CharCount(), d);
        benchmark::DoNotOptimize(b->CharCount());
    }
    // Counts the source range at two bytes per character, not the length of the dynamic text in d.
    State.SetBytesProcessed(int64_t(State.iterations()) * Len * 2);
}
BENCHMARK(BM_DynTextRoundTrip)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();

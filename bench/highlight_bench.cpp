// Highlighting throughput: start-stop parsing and keyword application of real C++ text
// with a C-like rule set, from scratch, and the engine's cost of one edit that opens a
// comment at the top of a long text (only the first paragraph is parsed at once).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/harness/Figures.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/KeywordList.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/highlight/StartStopKeyList.h"
#include "support/highlight/StartStopParser.h"

using namespace kesto;

namespace {

class TBenchMemo : public TKestoMemoBase, public IksHighlightHost {
public:
    // MatchCase false: the keywords are compared case-insensitively, as in the highlighters
    // of case-insensitive languages (the text is then upper-cased paragraph by paragraph).
    explicit TBenchMemo(bool MatchCase = true) : TKestoMemoBase(nullptr) {
        SetDelimiters(ksCharSet(u" \t!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~"));
        fNav1 = new TKestoNavigator(this);
        fNav2 = new TKestoNavigator(this);
        fKeys.BeginUpdate();
        const TWordOptions options = MatchCase ? TWordOptions{woMatchCase, woWholeWordsOnly} : TWordOptions{woWholeWordsOnly};
        // The keywords and directives the side-by-side comparison gives every program.
        for (const auto* list : {&kbench::CppKeywords(), &kbench::CppDirectives()})
            for (const std::string& w : *list) fKeys.AddKeyWord(Utf8ToString(w), options, {kfsBold}, 100, 0, -1, 0x800000);
        fKeys.EndUpdate();
        fSS.AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, -1, 0x008000, true);
        fSS.AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, -1, 0x008000, false);
        fSS.AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, -1, 0x000080, true);
        fSS.AddStartStopKey(u"'", u"'", {woMatchCase}, {}, 4, 0, -1, 0x000080, true);
    }
    TKeywordList* Keywords() override { return &fKeys; }
    TStartStopKeyList* StartStopKeys() override { return &fSS; }
    TKestoHighlighter* Highlighter() override { return nullptr; }
    void SetHighlighter(TKestoHighlighter*) override {}
    void ReApplyKeywords() override {
        IParList()->ClearHighlighting();
        InvalidateNavigators(0);
    }
    void BeginUpdate() override { ++fLock; }
    void EndUpdate() override {
        if (fLock > 0) --fLock;
    }
    void ExpandDynCode(TKestoNavigator*) override {}
    PCChar GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) override {
        if (!Par) Par = IParList()->getParPointers(ParNb);
        fUp = ksUpperCaseCopy(StringView(Par->ParText + Start, size_t(Len)), ksuAscii);
        return fUp.c_str();
    }
    void Replace(int32_t Pos, int32_t Len, const String& T) {
        fNav1->SetPos(Pos);
        fNav2->SetPos(Pos + Len);
        int32_t lc = 0, lines = 0;
        bool removed = false;
        IParList()->InsertBuf(T.c_str(), fNav1, fNav2, false, false, lc, lines, removed);
    }
    void ParseAll(bool SectionsOnly = false) {
        DynInfoRec fin;
        kssDoDynParse(this, 0, ParagraphCount() - 1, SectionsOnly, fin);
    }
    // Re-parses paragraph ParNb as the edit path does: sections with the lazy carry-forward,
    // then its keywords.
    void ReparseParagraph(int32_t ParNb) {
        pParInfo p = IParList()->getParPointers(ParNb);
        TKestoNavigator s(nullptr), e(nullptr);
        s.SetKMemo(this);
        e.SetKMemo(this);
        s.SetPos(p->StartOffset);
        e.SetPos(p->StartOffset + GetParLength(*p));
        DynInfoRec fin;
        ApplyStartStopKeyListP(&s, &e, fin);
        s.SetPos(p->StartOffset);
        e.SetPos(p->StartOffset + GetParLength(*p));
        ApplyKeywordsListP(&s, &e);
        s.SetKMemo(nullptr);
        e.SetKMemo(nullptr);
    }

private:
    TKeywordList fKeys;
    TStartStopKeyList fSS;
    TKestoNavigator* fNav1;
    TKestoNavigator* fNav2;
    int fLock = 0;
    String fUp;
};

// Real C++ text from the compiler's headers, repeated up to Bytes characters.
const String& CppText(size_t Bytes) {
    static String text;
    if (text.size() >= Bytes) return text;
    std::string all;
    for (const char* f : {"bits/stl_vector.h", "bits/basic_string.h", "bits/stl_algo.h", "bits/shared_ptr_base.h",
                          "bits/regex_compiler.tcc", "bits/locale_facets.tcc", "bits/stl_tree.h", "bits/hashtable.h",
                          "bits/chrono.h", "bits/ranges_base.h", "bits/stl_algobase.h", "bits/unique_ptr.h"}) {
        std::ifstream in(std::string("/usr/include/c++/12/") + f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
    }
    if (all.empty()) all = "int main() { return 0; } // nothing found\n";
    String one = Utf8ToString(all);
    text.clear();
    while (text.size() < Bytes) text += one;
    text.resize(Bytes);
    return text;
}

// Arg 0: sections and keywords (the figure compared with other lexers); 1: sections only;
// 2: sections and the same keywords compared case-insensitively.
void BM_HighlightFromScratch(benchmark::State& state) {
    const String& text = CppText(size_t(10) << 20);
    int32_t pars = 0;
    for (auto _ : state) {
        // A fresh store each time: the code lists are allocated by the parse, as they are
        // after loading a file, not reused from the previous iteration.
        state.PauseTiming();
        auto m = std::make_unique<TBenchMemo>(state.range(0) != 2);
        m->Replace(0, 0, text);
        state.ResumeTiming();
        m->ParseAll(state.range(0) == 1);
        state.PauseTiming();
        pars = m->ParagraphCount();
        m.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["paragraphs"] = pars;
}
BENCHMARK(BM_HighlightFromScratch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Typing "/*" at the top of a parsed 100,000-paragraph text, and removing it again: the
// engine parses the first paragraph at once and leaves the rest to be parsed on need.
void BM_EditOpensCommentAtTop(benchmark::State& state) {
    const String& all = CppText(size_t(10) << 20);
    String text;
    size_t breaks = 0, i = 0;
    for (; i < all.size() && breaks < 100000; ++i) {
        if (all[i] == u'\n') ++breaks;
    }
    text.assign(all, 0, i - 1);
    TBenchMemo m;
    m.Replace(0, 0, text);
    m.ParseAll();
    int64_t lazy = 0;
    for (auto _ : state) {
        m.Replace(0, 0, u"/*");  // the store's own cost is not the engine's: not timed
        auto t0 = std::chrono::steady_clock::now();
        m.ReparseParagraph(0);
        auto t1 = std::chrono::steady_clock::now();
        lazy += m.IParList()->getParPointers(1)->ParState.Contains(kspSSDone) ? 0 : 1;
        m.Replace(0, 2, u"");
        auto t2 = std::chrono::steady_clock::now();
        m.ReparseParagraph(0);
        auto t3 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count() / 2);
    }
    state.counters["paragraphs"] = m.ParagraphCount();
    state.counters["next_left_unparsed"] = double(lazy) / double(state.iterations());
}
BENCHMARK(BM_EditOpensCommentAtTop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

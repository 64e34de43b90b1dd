#include "support/highlight/KeywordAutomaton.h"

#include <algorithm>
#include <deque>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define KESTO_SIXTEEN 1
#endif

namespace kesto {

namespace {
// Above this many table cells the automaton keeps the sparse trie and follows failure links,
// so that huge lists over wide alphabets stay within memory.
constexpr size_t MaxDenseCells = size_t{1} << 22;

// The trie operations both pattern sets share, over their own edge type.
template <class EdgeT>
int32_t FindEdge(const std::vector<EdgeT>& E, Char C) {
    auto it = std::lower_bound(E.begin(), E.end(), C, [](const EdgeT& a, Char c) { return a.Ch < c; });
    return (it != E.end() && it->Ch == C) ? it->To : -1;
}

// Walks Pattern down the trie, adding the states it lacks (NewState(parent) for each, after
// the edge is in place); returns the state where it ends.
template <class EdgeT, class F>
int32_t InsertPattern(std::vector<std::vector<EdgeT>>& Edges, StringView Pattern, F&& NewState) {
    int32_t s = 0;
    for (Char c : Pattern) {
        auto& e = Edges[size_t(s)];
        auto it = std::lower_bound(e.begin(), e.end(), c, [](const EdgeT& a, Char ch) { return a.Ch < ch; });
        if (it != e.end() && it->Ch == c) {
            s = it->To;
            continue;
        }
        const int32_t t = static_cast<int32_t>(Edges.size());
        e.insert(it, EdgeT{c, t});  // may reallocate Edges[s] only, not the outer vector
        Edges.emplace_back();
        NewState(s);
        s = t;
    }
    return s;
}

// Every character of a pattern gets its own class (from 1; 0 = in no pattern); returns the
// number of classes.
template <class EdgeT>
int32_t BuildClasses(const std::vector<std::vector<EdgeT>>& Edges, std::vector<uint16_t>& ClassOf) {
    ClassOf.assign(65536, 0);
    int32_t n = 1;
    for (const auto& edges : Edges)
        for (const EdgeT& e : edges)
            if (ClassOf[e.Ch] == 0) ClassOf[e.Ch] = static_cast<uint16_t>(n++);
    return n;
}
}  // namespace

void TKeywordAutomaton::Clear() {
    fEdges.assign(1, {});
    fDepth.assign(1, 0);
    fIds.assign(1, {});
    fFail.clear();
    fDict.clear();
    fOut.clear();
    fClassOf.clear();
    fDelta.clear();
    fClassCount = 1;
    fPatternCount = 0;
    fBuilt = false;
}

int32_t TKeywordAutomaton::Goto(int32_t State, Char C) const { return FindEdge(fEdges[size_t(State)], C); }

void TKeywordAutomaton::Add(StringView Pattern, int32_t Id) {
    if (Pattern.empty()) return;
    if (fEdges.empty()) Clear();
    const int32_t s = InsertPattern(fEdges, Pattern, [&](int32_t Parent) {
        fDepth.push_back(fDepth[size_t(Parent)] + 1);
        fIds.emplace_back();
    });
    fIds[size_t(s)].push_back(Id);
    ++fPatternCount;
    fBuilt = false;
}

void TKeywordAutomaton::Build() {
    if (fEdges.empty()) Clear();
    const size_t n = fDepth.size();
    fFail.assign(n, 0);
    fDict.assign(n, -1);

    fClassCount = BuildClasses(fEdges, fClassOf);

    const bool dense = n * static_cast<size_t>(fClassCount) <= MaxDenseCells;
    fDelta.clear();
    std::vector<int32_t> delta;  // target states, encoded into fDelta at the end
    if (dense) delta.assign(n * fClassCount, 0);

    // Breadth-first: failure links, dictionary links and (dense form) the full transition table.
    std::deque<int32_t> queue;
    for (const Edge& e : fEdges[0]) {
        fFail[e.To] = 0;
        if (dense) delta[fClassOf[e.Ch]] = e.To;
        queue.push_back(e.To);
    }
    while (!queue.empty()) {
        const int32_t s = queue.front();
        queue.pop_front();
        const int32_t f = fFail[s];
        fDict[s] = !fIds[f].empty() ? f : fDict[f];
        if (dense) {
            // Start from the failure state's row, then overwrite with our own edges.
            std::copy_n(delta.begin() + static_cast<ptrdiff_t>(f) * fClassCount, fClassCount,
                        delta.begin() + static_cast<ptrdiff_t>(s) * fClassCount);
        }
        for (const Edge& e : fEdges[s]) {
            int32_t g = f;
            int32_t t;
            for (;;) {
                t = Goto(g, e.Ch);
                if (t >= 0 || g == 0) break;
                g = fFail[g];
            }
            fFail[e.To] = (t >= 0 && t != e.To) ? t : 0;
            if (dense) delta[static_cast<size_t>(s) * fClassCount + fClassOf[e.Ch]] = e.To;
            queue.push_back(e.To);
        }
    }
    fOut.resize(n);
    for (size_t s = 0; s < n; ++s) fOut[s] = fIds[s].empty() ? fDict[s] : int32_t(s);
    fDelta.resize(delta.size());
    for (size_t c = 0; c < delta.size(); ++c) {
        const uint32_t t = uint32_t(delta[c]);
        fDelta[c] = ((t * uint32_t(fClassCount)) << 1) | (fOut[t] > 0 ? 1u : 0u);
    }
    fBuilt = true;
}

// ---------------------------------------------------------------------------------------
// Sixteen characters at a time

void TksAsciiKinds::Set(const uint8_t* KindOfText, const uint8_t* KindOfOrig) {
    for (int l = 0; l < 16; ++l) {
        Delimiter[l] = MayStart[l] = 0;
        for (int h = 0; h < 8; ++h) {
            const int c = h * 16 + l;
            if (KindOfOrig[c] & 1) Delimiter[l] |= uint8_t(1u << h);
            if (KindOfText[c] & 2) MayStart[l] |= uint8_t(1u << h);
        }
    }
}

#ifdef KESTO_SIXTEEN
bool ksCanTestSixteen() {
    static const bool can = __builtin_cpu_supports("ssse3");
    return can;
}

namespace {
// One bit per byte of B (all below 128): whether it is in the set of nibble table T.
__attribute__((target("ssse3"))) inline uint32_t Members(__m128i B, __m128i T) {
    const __m128i low = _mm_and_si128(B, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(B, 4), _mm_set1_epi8(0x0F));
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i hit = _mm_and_si128(_mm_shuffle_epi8(T, low), _mm_shuffle_epi8(bits, high));
    return ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(hit, _mm_setzero_si128()))) & 0xFFFFu;
}

// The sixteen code units at P as bytes; false when one is not ASCII.
__attribute__((target("ssse3"))) inline bool AsciiBytes(const Char* P, __m128i& Bytes) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(int16_t(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    Bytes = _mm_packus_epi16(a, b);
    return true;
}
}  // namespace

__attribute__((target("ssse3"))) bool ksWordStarts16(const Char* Text, const Char* Orig, bool SameText,
                                                      const TksAsciiKinds& K, uint32_t& PrevDel, uint32_t& Starts) {
    __m128i orig, text;
    if (!AsciiBytes(Orig, orig)) return false;
    if (SameText)
        text = orig;
    else if (!AsciiBytes(Text, text))
        return false;
    const uint32_t del = Members(orig, _mm_load_si128(reinterpret_cast<const __m128i*>(K.Delimiter)));
    const uint32_t may = Members(text, _mm_load_si128(reinterpret_cast<const __m128i*>(K.MayStart)));
    Starts = ((del << 1) | PrevDel) & may;
    PrevDel = (del >> 15) & 1;
    return true;
}
#else
bool ksCanTestSixteen() { return false; }
bool ksWordStarts16(const Char*, const Char*, bool, const TksAsciiKinds&, uint32_t&, uint32_t&) { return false; }
#endif

// ---------------------------------------------------------------------------------------
// TKeywordTrie

void TKeywordTrie::Clear() {
    fEdges.assign(1, {});
    fIds.assign(1, {});
    fClassOf.clear();
    fNext.clear();
    fClassCount = 1;
    fPatternCount = 0;
    fBuilt = false;
}

int32_t TKeywordTrie::Goto(int32_t State, Char C) const { return FindEdge(fEdges[size_t(State)], C); }

bool TKeywordTrie::MayStart(Char C) const {
    if (!fBuilt || fPatternCount == 0) return false;
    if (!fNext.empty()) return fNext[fClassOf[C]] != 0;
    return Goto(0, C) >= 0;
}

std::vector<Char> TKeywordTrie::FirstChars() const {
    std::vector<Char> out;
    if (!fEdges.empty())
        for (const Edge& e : fEdges[0]) out.push_back(e.Ch);
    return out;
}

void TKeywordTrie::Add(StringView Pattern, int32_t Id) {
    if (Pattern.empty()) return;
    if (fEdges.empty()) Clear();
    const int32_t s = InsertPattern(fEdges, Pattern, [&](int32_t) { fIds.emplace_back(); });
    fIds[size_t(s)].push_back(Id);
    ++fPatternCount;
    fBuilt = false;
}

void TKeywordTrie::Build() {
    if (fEdges.empty()) Clear();
    const size_t n = fEdges.size();
    fClassCount = BuildClasses(fEdges, fClassOf);
    fNext.clear();
    if (n * static_cast<size_t>(fClassCount) <= MaxDenseCells) {
        fNext.assign(n * size_t(fClassCount), 0);
        for (size_t s = 0; s < n; ++s)
            for (const Edge& e : fEdges[s])
                fNext[s * size_t(fClassCount) + fClassOf[e.Ch]] =
                    ((uint32_t(e.To) * uint32_t(fClassCount)) << 1) | (fIds[size_t(e.To)].empty() ? 0u : 1u);
    }
    fBuilt = true;
}

}  // namespace kesto

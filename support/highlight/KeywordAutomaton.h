// A multi-pattern matcher over UTF-16 text (Aho-Corasick): one pass over a window finds
// every occurrence of every pattern, so the cost of keyword application does not grow
// with the number of keywords.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/Types.h"

namespace kesto {

class TKeywordAutomaton {
public:
    TKeywordAutomaton() = default;

    // Forgets every pattern.
    void Clear();
    // Adds a pattern with a caller-chosen id. An empty pattern is ignored: it never matches.
    void Add(StringView Pattern, int32_t Id);
    // Builds the matching tables; needed after the last Add and before Scan.
    void Build();

    bool Empty() const { return fPatternCount == 0; }
    int32_t PatternCount() const { return fPatternCount; }
    int32_t StateCount() const { return static_cast<int32_t>(fDepth.size()); }

    // Reports every occurrence in Text[0 .. Len) as OnMatch(Id, Start, Length), in the order
    // of their end index (and, for one end, longest pattern first, equal patterns in the
    // order they were added). Blocked (may be null) marks positions: 1 = never part of an
    // occurrence, 2 = no occurrence crosses the boundary just before this position.
    template <typename F>
    void Scan(const Char* Text, int32_t Len, const uint8_t* Blocked, F&& OnMatch) const;

private:
    int32_t Next(int32_t State, Char C) const;
    int32_t Goto(int32_t State, Char C) const;  // trie edge or -1 (sparse form)

    // Trie built by Add: per state, its sorted edges (character, target).
    struct Edge {
        Char Ch;
        int32_t To;
    };
    std::vector<std::vector<Edge>> fEdges;
    std::vector<int32_t> fDepth;
    std::vector<std::vector<int32_t>> fIds;  // ids of patterns ending exactly here
    // Built by Build.
    std::vector<int32_t> fFail;
    std::vector<int32_t> fDict;  // nearest proper suffix state that ends patterns, or -1
    std::vector<int32_t> fOut;   // first state of the output chain of each state (itself or fDict), or -1
    std::vector<uint16_t> fClassOf;  // character -> class, 0 = in no pattern
    int32_t fClassCount = 1;
    // Dense transitions [state * fClassCount + class]: each holds the target's row start
    // (target * fClassCount) shifted left once, its low bit set when the target ends
    // patterns, so that the next row is one shift away (no multiply on the per-character
    // chain). Empty in the sparse form.
    std::vector<uint32_t> fDelta;
    int32_t fPatternCount = 0;
    bool fBuilt = false;
};

// The kinds of the ASCII characters as nibble tables (bit h of entry l: character 16 h + l),
// so that sixteen characters are classified at once where the processor can.
struct TksAsciiKinds {
    alignas(16) uint8_t Delimiter[16] = {};
    alignas(16) uint8_t MayStart[16] = {};
    // From the tables of TKeywordTrie::ScanWords.
    void Set(const uint8_t* KindOfText, const uint8_t* KindOfOrig);
};

// Whether ksWordStarts16 can run here (x86 with SSSE3).
bool ksCanTestSixteen();
// For Orig[0 .. 16) and Text[0 .. 16): bit i of Starts is set when character i may begin a
// keyword and the one before it (PrevDel for the first) is a delimiter; PrevDel becomes the
// last one's delimiter bit. False, with nothing changed, when a character is not ASCII.
bool ksWordStarts16(const Char* Text, const Char* Orig, bool SameText, const TksAsciiKinds& K, uint32_t& PrevDel,
                    uint32_t& Starts);

// The patterns' trie alone, walked from chosen start positions only: where every pattern
// must begin a word, walking from the word starts finds the same occurrences as scanning
// every position, and most characters then cost a single delimiter test.
class TKeywordTrie {
public:
    void Clear();
    // Adds a pattern with a caller-chosen id. An empty pattern is ignored.
    void Add(StringView Pattern, int32_t Id);
    void Build();

    bool Empty() const { return fPatternCount == 0; }

    // Whether some pattern begins with C.
    bool MayStart(Char C) const;
    // Every character some pattern begins with.
    std::vector<Char> FirstChars() const;

    // Reports, as OnMatch(Id, Start, Length), every occurrence in Text[0 .. Len) that begins
    // a word: at index 0 when StartsWord0, else right after an index i whose character
    // Orig[i] is a delimiter. Orig is the text the delimiters are read from: Text itself
    // (SameText), or the original of an upper-cased Text. Two tables over all 65536 code
    // units, so that most characters cost one load and one test: KindOfText[c] has bit 1
    // when MayStart(c), KindOfOrig[c] bit 0 when c is a delimiter (with SameText both bits
    // are read from KindOfOrig). Blocked as for TKeywordAutomaton::Scan: an occurrence
    // neither holds a position marked 1 nor crosses one marked 2.
    // Ascii (may be null): the same kinds for ASCII, to classify sixteen characters at once.
    template <bool SameText, typename F>
    void ScanWords(const Char* Text, const Char* Orig, int32_t Len, bool StartsWord0, const uint8_t* KindOfText,
                   const uint8_t* KindOfOrig, const uint8_t* Blocked, F&& OnMatch,
                   const TksAsciiKinds* Ascii = nullptr) const;

private:
    struct Edge {
        Char Ch;
        int32_t To;
    };
    int32_t Goto(int32_t State, Char C) const;
    std::vector<std::vector<Edge>> fEdges;
    std::vector<std::vector<int32_t>> fIds;
    std::vector<uint16_t> fClassOf;
    int32_t fClassCount = 1;
    // Dense edges [state * fClassCount + class]: the target's row start shifted left once,
    // the low bit set when patterns end there; 0 where there is no edge (the root is never
    // a target). Empty in the sparse form.
    std::vector<uint32_t> fNext;
    int32_t fPatternCount = 0;
    bool fBuilt = false;
};

template <bool SameText, typename F>
void TKeywordTrie::ScanWords(const Char* Text, const Char* Orig, int32_t Len, bool StartsWord0, const uint8_t* KindOfText,
                             const uint8_t* KindOfOrig, const uint8_t* Blocked, F&& OnMatch,
                             const TksAsciiKinds* Ascii) const {
    if (fPatternCount == 0 || !fBuilt || Len <= 0) return;
    auto walk = [&](int32_t i) __attribute__((always_inline)) {
        if (Blocked && Blocked[i] == 1) return;
        if (!fNext.empty()) {
            const uint32_t* next = fNext.data();
            const uint16_t* cls = fClassOf.data();
            const uint32_t cc = uint32_t(fClassCount);
            uint32_t v = next[cls[Text[i]]];
            for (int32_t j = i; v != 0;) {
                const uint32_t row = v >> 1;
                if (v & 1)
                    for (int32_t id : fIds[row / cc]) OnMatch(id, i, j - i + 1);
                if (++j >= Len || (Blocked && Blocked[j])) break;
                v = next[row + cls[Text[j]]];
            }
            return;
        }
        int32_t st = 0;
        for (int32_t j = i; j < Len; ++j) {
            if (j > i && Blocked && Blocked[j]) break;
            st = Goto(st, Text[j]);
            if (st < 0) break;
            for (int32_t id : fIds[size_t(st)]) OnMatch(id, i, j - i + 1);
        }
    };
    // Four characters at a time: their kinds packed one byte each, so that "the previous
    // one is a delimiter and this one may begin a keyword" is one shift, one mask and one
    // test for all four, and walks start only where it holds.
    uint32_t prevDel = StartsWord0 ? 1 : 0;
    auto four = [&](int32_t i) __attribute__((always_inline)) {
        const uint32_t ko = uint32_t(KindOfOrig[Orig[i]]) | uint32_t(KindOfOrig[Orig[i + 1]]) << 8 |
                            uint32_t(KindOfOrig[Orig[i + 2]]) << 16 | uint32_t(KindOfOrig[Orig[i + 3]]) << 24;
        const uint32_t kt = SameText ? ko
                                     : uint32_t(KindOfText[Text[i]]) | uint32_t(KindOfText[Text[i + 1]]) << 8 |
                                           uint32_t(KindOfText[Text[i + 2]]) << 16 |
                                           uint32_t(KindOfText[Text[i + 3]]) << 24;
        uint32_t starts = ((ko << 8) | prevDel) & (kt >> 1) & 0x01010101u;
        prevDel = (ko >> 24) & 1;
        while (starts != 0) {
            const int b = __builtin_ctz(starts);
            walk(i + (b >> 3));
            starts &= starts - 1;
        }
    };
    int32_t i = 0;
    if (Ascii && Len >= 16 && ksCanTestSixteen()) {
        for (; i + 16 <= Len; i += 16) {
            uint32_t starts;
            if (!ksWordStarts16(Text + i, Orig + i, SameText, *Ascii, prevDel, starts)) {
                for (int32_t k = 0; k < 16; k += 4) four(i + k);
                continue;
            }
            while (starts != 0) {
                walk(i + __builtin_ctz(starts));
                starts &= starts - 1;
            }
        }
    }
    for (; i + 4 <= Len; i += 4) four(i);
    for (; i < Len; ++i) {
        const uint32_t ko = KindOfOrig[Orig[i]];
        const uint32_t kt = SameText ? ko : KindOfText[Text[i]];
        if (prevDel & (kt >> 1)) walk(i);
        prevDel = ko & 1;
    }
}

// Sparse form only: follows failure links.
inline int32_t TKeywordAutomaton::Next(int32_t State, Char C) const {
    for (;;) {
        int32_t t = Goto(State, C);
        if (t >= 0) return t;
        if (State == 0) return 0;
        State = fFail[State];
    }
}

template <typename F>
void TKeywordAutomaton::Scan(const Char* Text, int32_t Len, const uint8_t* Blocked, F&& OnMatch) const {
    if (fPatternCount == 0 || !fBuilt || Len <= 0) return;
    auto emit = [&](int32_t s, int32_t i) {
        for (int32_t t = fOut[s]; t > 0; t = fDict[t]) {
            const int32_t n = fDepth[t];
            for (int32_t id : fIds[t]) OnMatch(id, i - n + 1, n);
        }
    };
    int32_t s = 0;
    if (!fDelta.empty()) {
        const uint32_t* delta = fDelta.data();
        const uint16_t* cls = fClassOf.data();
        const uint32_t cc = uint32_t(fClassCount);
        uint32_t row = 0;
        for (int32_t i = 0; i < Len; ++i) {
            if (Blocked && Blocked[i]) {
                row = 0;
                if (Blocked[i] == 1) continue;
            }
            const uint32_t v = delta[row + cls[Text[i]]];
            row = v >> 1;
            if (v & 1) emit(int32_t(row / cc), i);
        }
        return;
    }
    for (int32_t i = 0; i < Len; ++i) {
        if (Blocked && Blocked[i]) {
            s = 0;
            if (Blocked[i] == 1) continue;
        }
        s = Next(s, Text[i]);
        if (s != 0 && fOut[s] > 0) emit(s, i);
    }
}

}  // namespace kesto

// Real text for the search tests, and a search written out character by character to check
// the control's against.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"

namespace kesto::findtest {

// An ASCII file as paragraphs (lines without their breaks), or nothing when it is missing.
inline std::vector<String> ReadParagraphs(const char* Path) {
    std::ifstream In(Path, std::ios::binary);
    std::vector<String> Pars;
    if (!In) return Pars;
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    String Cur;
    for (unsigned char c : Bytes) {
        if (c == '\n') {
            Pars.push_back(Cur);
            Cur.clear();
        } else if (c != '\r') {
            Cur += Char(c);
        }
    }
    Pars.push_back(Cur);
    return Pars;
}

inline String JoinPars(const std::vector<String>& Pars) {
    String T;
    for (size_t i = 0; i < Pars.size(); ++i) {
        if (i) T += u"\r\n";
        T += Pars[i];
    }
    return T;
}

inline Char AsciiUp(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

// One search over plain strings, one character comparison at a time.
struct TDirectSearch {
    String Word;
    bool MatchCase = false, Whole = false;
    TksCharSet Delims;

    bool Delim(Char c) const { return Delims[c > 254 ? 255 : c]; }
    bool At(const String& S, size_t i) const {
        if (i + Word.size() > S.size()) return false;
        for (size_t k = 0; k < Word.size(); ++k) {
            const Char a = S[i + k], b = Word[k];
            if (MatchCase ? a != b : AsciiUp(a) != AsciiUp(b)) return false;
        }
        if (!Whole) return true;
        const size_t e = i + Word.size();
        return (i == 0 || Delim(S[i - 1])) && (e == S.size() || Delim(S[e]));
    }
    // First occurrence at From or later, or -1.
    long First(const String& S, size_t From) const {
        for (size_t i = From; i + Word.size() <= S.size(); ++i)
            if (At(S, i)) return long(i);
        return -1;
    }
    // Last occurrence starting before Limit (and, with EndLimit, ending by it), or -1.
    long Last(const String& S, size_t Limit, bool EndLimit) const {
        const long m = long(Word.size());
        const long Lim = long(std::min(Limit, S.size()));
        long i = std::min(EndLimit ? Lim - m : Lim - 1, long(S.size()) - m);
        for (; i >= 0; --i)
            if (At(S, size_t(i))) return i;
        return -1;
    }
};

// Positions in the whole text: every break counts two.
inline std::vector<int32_t> ParStarts(const std::vector<String>& Pars) {
    std::vector<int32_t> S(Pars.size());
    int32_t p = 0;
    for (size_t i = 0; i < Pars.size(); ++i) {
        S[i] = p;
        p += int32_t(Pars[i].size()) + 2;
    }
    return S;
}

}  // namespace kesto::findtest

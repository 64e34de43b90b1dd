// Regular expressions on PCRE2's 16-bit library: subjects are UTF-16 code units, so match
// positions are the control's own offsets. Every search is bounded by a match limit and a
// depth limit, so that no pattern can hold the caller for long.
#pragma once

#include <cstdint>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"

namespace kesto {

// An invalid pattern; raised when the pattern is set.
KESTO_DECLARE_EXCEPTION(ERegExpr, Exception)

class TRegExpr {
public:
    // Backtracking steps and nesting depth a single search may take before it gives up.
    static constexpr uint32_t DefaultMatchLimit = 1000000;
    static constexpr uint32_t DefaultDepthLimit = 10000;

    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    const String& Expression() const { return fExpression; }
    // Compiles Value with the current modifiers; raises ERegExpr (the error text and the
    // offset of the fault) when it is invalid, and then matches nothing.
    void SetExpression(const String& Value);

    // Case-insensitive matching (Unicode case folding).
    bool ModifierI() const { return fI; }
    void SetModifierI(bool Value) { SetModifier(fI, Value); }
    // The Cyrillic letter ranges also hold the letters outside the basic block of
    // 32 (a range from the first to the last small or capital letter gains the io letter).
    bool ModifierR() const { return fR; }
    void SetModifierR(bool Value) { SetModifier(fR, Value); }
    // Greedy repetition; when false every quantifier is lazy (and "?" makes it greedy).
    bool ModifierG() const { return fG; }
    void SetModifierG(bool Value) { SetModifier(fG, Value); }
    // Extended syntax: blanks and "#" comments in the pattern are ignored.
    bool ModifierX() const { return fX; }
    void SetModifierX(bool Value) { SetModifier(fX, Value); }

    uint32_t MatchLimit() const { return fMatchLimit; }
    void SetMatchLimit(uint32_t Value);
    uint32_t DepthLimit() const { return fDepthLimit; }
    void SetDepthLimit(uint32_t Value);

    // The subject. The pointer form does not copy: the text must stay unchanged while it
    // is searched.
    void SetInputString(const String& Value);
    void SetInput(PCChar Text, int32_t Len);
    // The first match in Input; then ExecNext for the following ones.
    bool Exec(const String& Input);
    bool Exec(PCChar Text, int32_t Len);
    // The next match after the last one; after an empty match the search goes on one
    // character further, so a loop over ExecNext always ends.
    bool ExecNext();
    // The first match at or after the 1-based Offset of the subject.
    bool ExecPos(int32_t Offset = 1);

    // 1-based position and length of the last match (Index 0) or of its groups; 0 and 0
    // when there is none.
    int32_t MatchPos(int Index = 0) const;
    int32_t MatchLen(int Index = 0) const;
    int32_t SubExprMatchCount() const;

    bool Valid() const { return fCode != nullptr; }
    // The last search stopped at the match or depth limit (and reported no match).
    bool LimitHit() const { return fLimitHit; }

private:
    void SetModifier(bool& Field, bool Value);
    void Compile();
    void Release();
    bool Search(int32_t Offset, uint32_t Options);

    String fExpression;
    bool fI = false, fR = false, fG = true, fX = false;
    uint32_t fMatchLimit = DefaultMatchLimit;
    uint32_t fDepthLimit = DefaultDepthLimit;
    String fOwnInput;
    PCChar fInput = nullptr;
    int32_t fInputLen = 0;
    void* fCode = nullptr;
    void* fMatchData = nullptr;
    void* fContext = nullptr;
    bool fJit = false;
    bool fMatched = false;
    bool fLimitHit = false;
};

}  // namespace kesto

/*
 * Searches UTF-16 text with PCRE2. Setting an expression compiles it; SetInputString or SetInput
 * then names the text, and Exec, ExecPos and ExecNext all go through Search, which leaves the
 * offsets of the last match in the match data. MatchPos and MatchLen read them from there, so they
 * describe the latest search only. Callers count positions from 1, PCRE2 from 0. Text given by
 * pointer is not copied and must outlive the searches on it.
 */
#include "platform/controls/RegExpr.h"

// Must come before the include: it makes the plain pcre2_ names mean the 16-bit library, whose
// code units have the size of Char.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>

namespace kesto {

namespace {

pcre2_code* Code(void* P) { return static_cast<pcre2_code*>(P); }
pcre2_match_data* Data(void* P) { return static_cast<pcre2_match_data*>(P); }
pcre2_match_context* Ctx(void* P) { return static_cast<pcre2_match_context*>(P); }

// Ranges spanning the basic Cyrillic small or capital letters gain the io letter, which
// lies outside that block.
String WidenCyrillicRanges(const String& P) {
    String out;
    out.reserve(P.size() + 8);
    for (size_t i = 0; i < P.size(); ++i) {
        out += P[i];
        // The whole range is consumed at once: "[а-я]" becomes "[а-яё]". The first letter is
        // already in out, so the dash and last letter are added here and skipped in P.
        if (i + 2 < P.size() && P[i + 1] == u'-') {
            if (P[i] == u'\u0430' && P[i + 2] == u'\u044F') {
                out += u"-\u044F\u0451";
                i += 2;
            } else if (P[i] == u'\u0410' && P[i + 2] == u'\u042F') {
                out += u"-\u042F\u0401";
                i += 2;
            }
        }
    }
    return out;
}

}  // namespace

TRegExpr::TRegExpr() {
    fContext = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(Ctx(fContext), fMatchLimit);
    pcre2_set_depth_limit(Ctx(fContext), fDepthLimit);
}

TRegExpr::~TRegExpr() {
    Release();
    pcre2_match_context_free(Ctx(fContext));
}

// Freeing null does nothing in PCRE2, so this may run at any time. Compile calls it first, so
// after a pattern error no code is left and Search returns false.
void TRegExpr::Release() {
    pcre2_match_data_free(Data(fMatchData));
    pcre2_code_free(Code(fCode));
    fMatchData = nullptr;
    fCode = nullptr;
    fJit = false;
    fMatched = false;
}

void TRegExpr::SetModifier(bool& Field, bool Value) {
    if (Field == Value) return;
    Field = Value;
    // Modifiers set before any expression cost no compilation; the fCode test covers an empty
    // expression that has been compiled.
    if (!fExpression.empty() || fCode) Compile();
}

void TRegExpr::SetExpression(const String& Value) {
    fExpression = Value;
    Compile();
}

// The limit lives in the match context, not in the compiled code, so it applies from the next
// search without recompiling.
void TRegExpr::SetMatchLimit(uint32_t Value) {
    fMatchLimit = Value;
    pcre2_set_match_limit(Ctx(fContext), Value);
}

void TRegExpr::SetDepthLimit(uint32_t Value) {
    fDepthLimit = Value;
    pcre2_set_depth_limit(Ctx(fContext), Value);
}

void TRegExpr::Compile() {
    Release();
    uint32_t opts = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (fI) opts |= PCRE2_CASELESS;
    if (fX) opts |= PCRE2_EXTENDED;
    if (!fG) opts |= PCRE2_UNGREEDY;
    const String pattern = fR ? WidenCyrillicRanges(fExpression) : fExpression;
    int err = 0;
    PCRE2_SIZE errOff = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts, &err, &errOff, nullptr);
    if (!code) {
        PCRE2_UCHAR buf[256];
        const int n = pcre2_get_error_message(err, buf, 256);
        String msg(reinterpret_cast<const Char*>(buf), n > 0 ? size_t(n) : 0);
        throw ERegExpr(msg + u" at offset " + Utf8ToString(std::to_string(errOff)));
    }
    // The compiled form is much faster; the interpreter stays the fallback.
    fJit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    fCode = code;
    fMatchData = pcre2_match_data_create_from_pattern(code, nullptr);
}

void TRegExpr::SetInputString(const String& Value) {
    fOwnInput = Value;
    SetInput(fOwnInput.data(), int32_t(fOwnInput.size()));
}

void TRegExpr::SetInput(PCChar Text, int32_t Len) {
    fInput = Text;
    fInputLen = Text ? Len : 0;
    fMatched = false;
}

bool TRegExpr::Exec(const String& Input) {
    SetInputString(Input);
    return Search(0, 0);
}

bool TRegExpr::Exec(PCChar Text, int32_t Len) {
    SetInput(Text, Len);
    return Search(0, 0);
}

// Offset counts from 1, and one past the end is allowed so that an empty match there can be found:
// a text of 5 characters takes 1 to 6.
bool TRegExpr::ExecPos(int32_t Offset) {
    if (Offset < 1 || Offset > fInputLen + 1) {
        fMatched = false;
        return false;
    }
    return Search(Offset - 1, 0);
}

bool TRegExpr::ExecNext() {
    if (!fMatched) return false;
    // Both offsets are copied before Search overwrites them. With a greedy a* on "baac", Exec
    // finds an empty match at offset 0; the retry there fails, so the search moves to 1 and finds
    // "aa". The next calls give empty matches at 3 and 4, and then the end is reached.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(fMatchData));
    const auto start = int32_t(ov[0]), end = int32_t(ov[1]);
    if (end > start) return Search(end, 0);
    // After an empty match: a non-empty one at the same place, else one character on.
    if (Search(end, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED)) return true;
    if (fLimitHit || end >= fInputLen) {
        fMatched = false;
        return false;
    }
    int32_t next = end + 1;
    // Steps over both halves of a surrogate pair, so that no search starts inside a character.
    if (next < fInputLen && (fInput[end] & 0xFC00) == 0xD800 && (fInput[next] & 0xFC00) == 0xDC00) ++next;
    return Search(next, 0);
}

bool TRegExpr::Search(int32_t Offset, uint32_t Options) {
    fMatched = false;
    fLimitHit = false;
    if (!fCode || !fInput || Offset > fInputLen) return false;
    // The compiled form takes no anchoring at match time; the interpreter does.
    const auto subject = reinterpret_cast<PCRE2_SPTR>(fInput);
    const int rc = fJit && !(Options & PCRE2_ANCHORED)
                       ? pcre2_jit_match(Code(fCode), subject, size_t(fInputLen), size_t(Offset), Options,
                                         Data(fMatchData), Ctx(fContext))
                       : pcre2_match(Code(fCode), subject, size_t(fInputLen), size_t(Offset), Options, Data(fMatchData),
                                     Ctx(fContext));
    if (rc >= 0) {
        fMatched = true;
        return true;
    }
    fLimitHit = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
                rc == PCRE2_ERROR_JIT_STACKLIMIT;
    return false;
}

// Counts the groups in the pattern, not those that took part: (a)|(b) on "b" gives 2, with
// MatchPos(1) 0 and MatchPos(2) 1.
int32_t TRegExpr::SubExprMatchCount() const {
    return fMatched ? int32_t(pcre2_get_ovector_count(Data(fMatchData))) - 1 : -1;
}

int32_t TRegExpr::MatchPos(int Index) const {
    if (!fMatched || Index < 0 || uint32_t(Index) >= pcre2_get_ovector_count(Data(fMatchData))) return 0;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(fMatchData));
    if (ov[2 * Index] == PCRE2_UNSET) return 0;
    return int32_t(ov[2 * Index]) + 1;
}

// 0 can mean an empty group or one that took no part; MatchPos tells them apart, being 0 only for
// the latter.
int32_t TRegExpr::MatchLen(int Index) const {
    if (!fMatched || Index < 0 || uint32_t(Index) >= pcre2_get_ovector_count(Data(fMatchData))) return 0;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(fMatchData));
    if (ov[2 * Index] == PCRE2_UNSET) return 0;
    return int32_t(ov[2 * Index + 1] - ov[2 * Index]);
}

}  // namespace kesto

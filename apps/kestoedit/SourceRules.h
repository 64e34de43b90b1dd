// The C-like rule set kestoedit lays over source files through the control's own keyword
// and start-stop lists: keywords in bold blue, comments in green italic, string and
// character literals in dark red.
#pragma once

#include "memo/KestoMemo.h"

namespace kesto::kestoedit {

inline constexpr TColor KeywordColor = clBlue;
inline constexpr TColor CommentColor = clGreen;
inline constexpr TColor LiteralColor = clMaroon;

// Context numbers of the sections. They are not 0, so no keyword is matched inside a
// comment or a literal.
inline constexpr int32_t CommentContext = 1;
inline constexpr int32_t LiteralContext = 2;
inline constexpr int32_t KeywordContext = 3;

// True for the extensions of C-like sources (.c .cc .cpp .cxx .h .hpp .hh .java .js .cs),
// in any letter case.
bool IsSourceFileName(const String& FileName);

// Replaces the control's keyword and start-stop lists by the C-like rule set and lays it
// over the text now. The lists are not told about escapes: a quote preceded by a
// backslash ends a literal, which then runs on to the end of its line at worst.
void ApplySourceRules(TKestoMemo* Memo);
// Empties both lists and takes their attributes off the text.
void ClearSourceRules(TKestoMemo* Memo);

}  // namespace kesto::kestoedit

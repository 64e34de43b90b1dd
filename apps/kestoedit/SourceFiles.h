// What kestoedit does for C-like source files: the C++ highlighter and word delimiters
// that make "if(" and "x->y" hold whole words.
#pragma once

#include "highlighters/CPPHilit.h"
#include "memo/KestoMemo.h"

namespace kesto::kestoedit {

// True for the extensions of C-like sources (.c .cc .cpp .cxx .h .hpp .hh .java .js .cs),
// in any letter case.
bool IsSourceFileName(const String& FileName);

// Gives the control the delimiters of source text (Source) or its plain default.
void UseSourceDelimiters(TKestoMemo* Memo, bool Source);

// kestoedit's colours for source text: keywords in bold blue, comments in green italic,
// literals and numbers in dark red, preprocessor lines in purple.
inline constexpr TColor KeywordColor = clBlue;
inline constexpr TColor CommentColor = clGreen;
inline constexpr TColor LiteralColor = clMaroon;
inline constexpr TColor DirectiveColor = clPurple;
void ApplyEditorStyles(TCPPHighlighter* Highlighter);

// Attaches Highlighter (null: none) and lays its highlighting over the text now. The
// control's own lists stay empty: the highlighter does all the work.
void AttachHighlighter(TKestoMemo* Memo, TKestoHighlighter* Highlighter);

}  // namespace kesto::kestoedit

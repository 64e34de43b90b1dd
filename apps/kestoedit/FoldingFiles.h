// Folding of C-like sources in kestoedit: { } blocks and block comments become collapsible
// sections of the C++ highlighter's chain, and a collapse handler draws their column in the
// control's left margin and folds a block on a click on its sign.
#pragma once

#include <memory>

#include "companions/KestoCollapseHandler.h"
#include "highlighters/CPPHilit.h"
#include "highlighters/ExtHilit.h"

namespace kesto::kestoedit {

// The deepest brace nesting that folds: every section of the chain counts towards the
// engine's 15 levels, so this leaves room for a comment or literal in the innermost block.
inline constexpr int32_t FoldedBraceLevels = 14;

// The control's own left margin, for text without a collapse column.
inline constexpr int32_t PlainLeftMargin = 8;

class TSourceFolding {
public:
    TSourceFolding();
    ~TSourceFolding();
    TSourceFolding(const TSourceFolding&) = delete;
    TSourceFolding& operator=(const TSourceFolding&) = delete;

    // Makes Cpp's block comments collapsible and chains the brace highlighter after it,
    // with Next (may be null) after the braces. Cpp's other settings stay as they are.
    void Attach(TCPPHighlighter* Cpp, TKestoHighlighter* Next);
    // Undoes the chaining of Attach (the comment pair keeps its option).
    void Detach(TCPPHighlighter* Cpp);

    TExtHighlighter* Braces() const { return fBraces.get(); }
    TksCollapseHandler* Handler() const { return fHandler.get(); }
    // The left margin that holds the handler's columns and a blank pixel before the text.
    int32_t Margin() const;

private:
    std::unique_ptr<TExtHighlighter> fBraces;
    std::unique_ptr<TksCollapseHandler> fHandler;
};

}  // namespace kesto::kestoedit

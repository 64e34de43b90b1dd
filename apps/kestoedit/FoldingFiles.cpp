#include "apps/kestoedit/FoldingFiles.h"

#include "apps/kestoedit/SourceFiles.h"

namespace kesto::kestoedit {

// How the brace sections fit among the C++ highlighter's: each highlighter of a chain knows
// the priority of its own sections only and takes 0 for the others'. The braces have context
// 0, so keywords and numbers still apply inside them, and negative priorities: the C++
// strings, comments and literals (priority 1) open inside a block, while no brace opens
// inside those (where the braces see priority 0). A section admits only pairs of a higher
// priority than its own, so nested blocks climb a ladder of brace pairs, one per depth.
// The preprocessor line has priority 0 in the C++ highlighter, which keeps it out of any
// section; a copy of it here lets it open inside blocks too.
TSourceFolding::TSourceFolding()
    : fBraces(std::make_unique<TExtHighlighter>(nullptr)), fHandler(std::make_unique<TksCollapseHandler>(nullptr)) {
    fBraces->SetDelimiters(CPPDelimiters);
    TExtStartStopList* p = fBraces->StartStopKeys();
    for (int32_t Depth = 0; Depth < FoldedBraceLevels; ++Depth)
        p->AddExStartStopKey(u"{", u"}", {woMatchCase}, {}, 0, 0, int16_t(Depth - FoldedBraceLevels), 0, clNone, clNone,
                             {ssoCollapsible});
    p->AddExStartStopKey(u"#", u"", {woMatchCase}, {kfsItalic}, cppDirectiveContext, 0, 0, 0, clNone, DirectiveColor,
                         {ssoParStop});
    const int32_t Directive = p->Count() - 1;
    fBraces->OnStart = [Directive](TObject*, TKestoNavigator* Start, TKestoNavigator*, int32_t KIndex, bool& Accept) {
        if (KIndex != Directive) return;
        const ParInfo& Par = *Start->Par();
        const int32_t o = std::min(Start->ParOffset(), GetParLength(Par));
        for (int32_t i = 0; i < o && Accept; ++i) Accept = Par.ParText[i] == u' ' || Par.ParText[i] == u'\t';
    };
    fBraces->OnStop = [Directive](TObject*, TKestoNavigator*, TKestoNavigator* Stop, int32_t KIndex, bool& Accept) {
        // A backslash at the end of a preprocessor line joins the next one.
        if (KIndex != Directive) return;
        const ParInfo& Par = *Stop->Par();
        const int32_t len = GetParLength(Par);
        if (Stop->ParOffset() >= len && len > 0 && Par.ParText[len - 1] == u'\\') Accept = false;
    };
    // Bars in a light grey-blue under the text, signs in grey.
    fHandler->BarPen()->SetColor(TColor(0xF4E8DC));
    fHandler->BarPen()->SetWidth(9);
    fHandler->CollapseSignPen()->SetColor(clGray);
    fHandler->SetMaxLevels(3);
    // The hint of hidden text stays off: a control's hint is not shown as a tool tip here.
}

TSourceFolding::~TSourceFolding() { fBraces->SetSubHighlighter(nullptr); }

void TSourceFolding::Attach(TCPPHighlighter* Cpp, TKestoHighlighter* Next) {
    TExtStartStopList* p = Cpp->StartStopKeys();
    if (cppBlockComment < p->Count()) p->Items(cppBlockComment)->ssOptions.Include(ssoCollapsible);
    fBraces->SetSubHighlighter(Next);
    Cpp->SetSubHighlighter(fBraces.get());
}

void TSourceFolding::Detach(TCPPHighlighter* Cpp) {
    if (Cpp->SubHighlighter() == fBraces.get()) Cpp->SetSubHighlighter(nullptr);
    fBraces->SetSubHighlighter(nullptr);
}

int32_t TSourceFolding::Margin() const {
    return fHandler->MaxLevels() * (std::max(1, fHandler->BarPen()->Width()) + 1) + 2;
}

}  // namespace kesto::kestoedit

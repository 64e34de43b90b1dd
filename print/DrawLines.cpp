// Drawing of TKestoMemoPrinter: print lines (DrawLinesSpecial), the header and the footer,
// and whole pages. Every character is placed by advances measured on the measuring canvas
// (the printer), accumulated in printer pixels and rounded only when scaled to the target,
// so a page image at any zoom has the printed layout.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "print/KestoMemoPrinter.h"
#include "support/format/StyleRuns.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

int32_t R(double X) { return TksPrintPages::R(X); }

inline bool NoColor(int32_t C) { return C == -1 || C == int32_t(clNone); }

// Advance widths of the measuring canvas's font, measured per block of 256 code units on
// first use and forgotten when the font changes.
class TWidthTable {
public:
    explicit TWidthTable(TCanvas* Measure) : fM(Measure) {}
    void Reset() {
        for (auto& b : fBlocks) b.reset();
    }
    // Advance of the code unit at i in a text of n units. A surrogate pair is measured whole and
    // its width is charged to the first half, while the second half returns 0, so summing over
    // units counts the pair once. An unpaired half falls through to the block table.
    int32_t Width(const Char* Text, int32_t i, int32_t n) {
        const Char c = Text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000) {
            TSize sz{};
            return fM->GetTextExtentPoint32(Text + i, 2, sz) ? sz.cx : 0;
        }
        if (c >= 0xDC00 && c < 0xE000 && i > 0 && Text[i - 1] >= 0xD800 && Text[i - 1] < 0xDC00) return 0;
        auto& b = fBlocks[c >> 8];
        if (!b) {
            b = std::make_unique<std::array<int32_t, 256>>();
            const uint32_t First = uint32_t(c) & 0xFF00u;
            // A failed query leaves the block filled with zeros, and it is not asked again until
            // Reset.
            if (!fM->GetCharWidth32(First, First + 255, b->data())) b->fill(0);
        }
        return (*b)[c & 0xFF];
    }

private:
    TCanvas* fM;
    std::array<std::unique_ptr<std::array<int32_t, 256>>, 256> fBlocks;
};

// The buffer paragraph holding true line Line (no line is hidden in the buffer).
int32_t ParOfLine(const TParagraphsList* L, int32_t Line) {
    int32_t lo = 0, hi = L->Count() - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (L->ParAt(mid)->StartLine <= Line)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

LineInfo LineOf(const ParInfo& P, int32_t Index) {
    return Index == 0 ? GetFirstLine(P) : P.ParExtra()->Lines[size_t(Index - 1)];
}

// The drawing state of one DrawLinesSpecial call.
struct TLineDrawer {
    TKestoMemoPrinter* Pr;
    TKestoMemo* B;
    TCanvas* S;
    TCanvas* M;
    float Zoom;
    TWidthTable Widths;
    // -1 can't equal a masked font key or a highlight key of 0 or 1, so the first selection always
    // takes effect.
    int32_t FontKey = -1;
    int32_t ColorKey = -1;
    const DynInfoRec* ColorDyn = nullptr;
    int32_t ParFore = -1, ParBack = -1;
    std::vector<int32_t> Dx;

    TLineDrawer(TKestoMemoPrinter* P, TCanvas* s, TCanvas* m, float z)
        : Pr(P), B(P->BufferMemo()), S(s), M(m), Zoom(z), Widths(m) {}

    // Bit 0x20 of Key picks the alternative font and the low four bits are the style. The
    // measuring canvas gets the font at full size and the target gets it scaled by Zoom, which is
    // why widths are read only from the measuring canvas.
    void SelectFont(int32_t Key) {
        if (Key == FontKey) return;
        FontKey = Key;
        TFont* Src = (Key & 0x20) ? B->AltFont() : B->Font();
        const TFontStyles St = TFontStyles::FromBits(uint8_t(Key & 0x0F));
        // A new font keeps the text colour in force: colours change only with the highlight
        // or the attribute, which may stay while the font changes.
        const TColor Keep = S->Font()->Color();
        // Same resolution on both sides, so the pixel height is what is copied.
        M->Font()->SetPixelsPerInch(Src->PixelsPerInch());
        M->Font()->Assign(Src);
        M->Font()->SetStyle(St);
        // When both canvases are the same one, the scaled height must not be set, since it would
        // change the widths being measured.
        if (S != M) {
            S->Font()->SetPixelsPerInch(Src->PixelsPerInch());
            S->Font()->Assign(Src);
            S->Font()->SetHeight(R(double(Src->Height()) * Zoom));
            S->Font()->SetStyle(St);
        }
        S->Font()->SetColor(Keep);
        Widths.Reset();
    }

    // Later steps override earlier ones: paragraph or memo colour, then highlight, then the
    // attribute, then forced black. The attribute's colours apply only where the paragraph sets
    // none of its own, so on a plain paragraph they win even over the highlight.
    void SelectColors(const TksStyleRun& Run) {
        const int32_t Key = Run.Highlight() ? 1 : 0;
        if (Key == ColorKey && Run.Dyn == ColorDyn) return;
        ColorKey = Key;
        ColorDyn = Run.Dyn;
        TColor Text = NoColor(ParFore) ? B->Font()->Color() : TColor(ParFore);
        int32_t Back = -1;
        if (Run.Highlight()) {
            Text = B->HighlightColor();
            Back = int32_t(B->HighlightBackgnd());
        }
        if (Run.Active()) {
            const int32_t tc = Run.TextColor(), bc = Run.BackColor();
            if (!NoColor(tc) && NoColor(ParFore)) Text = TColor(tc);
            if (!NoColor(bc) && NoColor(ParBack)) Back = bc;
        }
        if (Pr->ForceBlackText()) Text = clBlack;
        S->Font()->SetColor(Text);
        // Without a background the text is drawn transparently, so the paragraph band already
        // painted below stays visible.
        if (NoColor(Back)) {
            S->Brush()->SetStyle(bsClear);
            S->SetBkMode(TRANSPARENT);
        } else {
            S->Brush()->SetColor(TColor(Back));
            S->Brush()->SetStyle(bsSolid);
            S->SetBkMode(OPAQUE);
        }
    }
};

// Tab stops as the painter places them: every TabStops spaces, every -TabStops pixels, or
// no width at all for 0.
int64_t NextTabStop(int64_t f, int64_t x0, int32_t TabStops, int32_t SpaceWidth) {
    int64_t Step = 0;
    if (TabStops > 0) Step = int64_t(TabStops) * std::max(1, SpaceWidth);
    if (TabStops < 0) Step = -int64_t(TabStops);
    if (Step <= 0) return f;
    // A position exactly on a stop moves on to the next one. With 4 spaces of 10 pixels and x0 =
    // 100 the step is 40: 125 goes to 140, and 140 goes to 180. A position left of x0 counts as
    // x0.
    const int64_t d = std::max<int64_t>(0, f - x0);
    return x0 + (d / Step + 1) * Step;
}

}  // namespace

// Draws print lines fl to ll, with sLeft, sTop and LineSpace in unscaled printer pixels; sZoom is
// applied as each coordinate is converted for sCanvas. Numbers are drawn first, then each line's
// band and its text.
void TKestoMemoPrinter::DrawLinesSpecial(TCanvas* sCanvas, TCanvas* bufCanvas, int32_t fl, int32_t ll, float sLeft,
                                         float sTop, float LineSpace, float sZoom) {
    if (!fBufferMemo || !fBufMemoFormatted) return;
    const int32_t flp = PrintLineToMemoLine(fl);
    while (ll >= 0 && PrintLineToMemoLine(ll) == ksFillerLine) --ll;
    // Filler lines at the end of the range have no memo line, so ll was stepped back to the last
    // real one. If none is left llp is -1, and the range test below returns after OnDrawLine has
    // been called with that value.
    const int32_t llp = ll >= 0 ? PrintLineToMemoLine(ll) : -1;
    if (OnDrawLine) OnDrawLine(sCanvas, bufCanvas, flp, llp, sLeft, sTop, LineSpace, sZoom);
    TKestoMemo* B = fBufferMemo.get();
    const int32_t Lines = B->LineCount();
    if (flp >= Lines || flp < 0 || llp < flp) return;
    const int32_t Last = std::min(llp, Lines - 1);
    // Measuring on the target is allowed only at zoom 1, where its pixels count as printer pixels;
    // otherwise the printer's canvas measures.
    TCanvas* Measure = bufCanvas ? bufCanvas : (sZoom == 1.0f ? sCanvas : Printer()->Canvas());

    const int32_t Saved = sCanvas->SaveDC();
    // A shared canvas is saved only once, and the matching restore at the end tests the same
    // condition.
    const int32_t SavedM = Measure != sCanvas ? Measure->SaveDC() : 0;
    TLineDrawer D(this, sCanvas, Measure, sZoom);

    // Numbers font: its ascent sets every baseline, its height the paragraph bands.
    TFont NumFont;
    FontAtPrinter(&NumFont, fNumbersFontFromMemo ? B->Font() : fNumbersFont.get());
    sCanvas->Font()->SetPixelsPerInch(NumFont.PixelsPerInch());
    sCanvas->Font()->Assign(&NumFont);
    sCanvas->Font()->SetHeight(R(double(NumFont.Height()) * sZoom));
    if (fForceBlackText) sCanvas->Font()->SetColor(clBlack);
    TTextMetric tm{};
    sCanvas->GetTextMetrics(tm);
    const int32_t A = tm.tmAscent;
    const int32_t H = tm.tmHeight + 1;
    const int32_t x0 = R(sLeft);
    // Each line's position is computed from flp rather than added to the previous one, so
    // fractions of LineSpace don't pile up down the page.
    auto Y = [&](int32_t i) { return R((double(sTop) + double(i - flp) * LineSpace) * sZoom); };
    sCanvas->SetTextAlign(TA_BASELINE | TA_LEFT);
    sCanvas->SetBkMode(TRANSPARENT);
    sCanvas->Brush()->SetStyle(bsClear);

    const TParagraphsList* L = B->IParList();
    if (fLineNumbers || fParagraphNumbers) {
        sCanvas->SetTextAlign(TA_BASELINE | TA_RIGHT);
        // The search runs once; after that p only steps forward with i, skipping on whenever the
        // next paragraph starts at or before the line.
        int32_t p = ParOfLine(L, flp);
        for (int32_t i = flp; i <= Last; ++i) {
            while (p + 1 < L->Count() && L->ParAt(p + 1)->StartLine <= i) ++p;
            int64_t Number;
            if (fParagraphNumbers) {
                // Paragraph numbers take precedence over line numbers and appear only beside a
                // paragraph's first line.
                if (L->ParAt(p)->StartLine != i) continue;
                Number = int64_t(fStartingParNumber) + fStartingLineNumber + p;
            } else {
                Number = int64_t(i) + fStartingLineNumber;
            }
            const std::string n = std::to_string(Number) + ": ";
            sCanvas->TextOut(R(x0 * double(sZoom)), Y(i) + A, String(n.begin(), n.end()));
        }
        sCanvas->SetTextAlign(TA_BASELINE | TA_LEFT);
    }

    // Right edge of the column in printer pixels. With a page 6000 wide at 600 per inch, two
    // columns, and margins and gutter of 0.5 inch, 900 is taken off and 5100 / 2 = 2550 remains
    // per column; from x0 = 300 the edge is 2850.
    const int32_t ColRight =
        x0 + (fPageWidth - R((double(fLeftMargin) + fRightMargin + (fColumns - 1) * double(fGutterWidth)) * fXPPI)) /
                 fColumns;
    const bool Justified = B->Justified();
    int32_t p = ParOfLine(L, flp);
    for (int32_t i = flp; i <= Last; ++i) {
        while (p + 1 < L->Count() && L->ParAt(p + 1)->StartLine <= i) ++p;
        const ParInfo& P = *L->ParAt(p);
        const int32_t Index = i - P.StartLine;
        const int32_t LineCount = GetLineCount(P);
        if (Index < 0 || Index >= LineCount) continue;
        const LineInfo Li = LineOf(P, Index);
        D.ParFore = kssGetParForegnd(P);
        D.ParBack = kssGetParBackgnd(P);
        // SelectColors doesn't compare paragraph colours, so its key is cleared for each line.
        // Otherwise a run with the same highlight and attribute would keep the previous
        // paragraph's colours.
        D.ColorKey = -1;
        const int32_t Top = Y(i);
        if (!NoColor(D.ParBack)) {
            sCanvas->Brush()->SetColor(TColor(D.ParBack));
            sCanvas->Brush()->SetStyle(bsSolid);
            sCanvas->FillRect(TRect{R(x0 * double(sZoom)), Top, R(ColRight * double(sZoom)), Top + H});
        }
        // A justified line starts at the left edge whatever the alignment, because its spaces are
        // widened to fill the column.
        const bool JustLine = Justified && Li.JustifyStart < Li.Stop;
        int64_t x = x0;
        if (!JustLine) {
            if (B->Alignment() == taRightJustify) x = int64_t(ColRight) - Li.LineWidth;
            if (B->Alignment() == taCenter) x = (int64_t(x0) + ColRight - Li.LineWidth) / 2;
        }
        int32_t E = 0, Rm = 0, Acc = 0, SpacesLeft = 0;
        if (JustLine && Li.Spaces > 0) {
            const int32_t Free = std::max(0, ColRight - x0 - Li.LineWidth);
            // Each space gets E extra pixels and the remainder is spread by an error counter,
            // started at half the remainder. For 11 free pixels and 4 spaces E = 2, Rm = 3 and Acc
            // starts at 1, so the spaces gain 3, 2, 3 and 3. A line too wide for the column has
            // Free = 0 and isn't squeezed.
            E = Free / Li.Spaces;
            Rm = Free % Li.Spaces;
            Acc = Rm / 2;
            SpacesLeft = Li.Spaces;
        }
        // A wrapped line's trailing blanks are not drawn.
        int32_t Stop = std::min(Li.Stop, GetParLength(P));
        if (Index < LineCount - 1)
            while (Stop > Li.Start && P.ParText[Stop - 1] == u' ') --Stop;
        int64_t f = x;
        // f is the exact position in printer pixels, and Drawn is the same position in target
        // pixels.
        int32_t Drawn = R(double(f) * sZoom);
        TksStyleRuns Runs = TksStyleRuns::Line(*B, P, Index);
        TksStyleRun Run;
        while (Runs.Next(Run)) {
            // Code runs are neither drawn nor measured, so they take up no width on the line.
            if (Run.Codes) continue;
            const int32_t a = Run.Start, b = std::min(Run.Stop, Stop);
            if (a >= b) continue;
            D.SelectFont(Run.Font() & 0x2F);
            D.SelectColors(Run);
            int32_t k = a;
            while (k < b) {
                // A tab draws nothing. It moves both positions to the next stop, and it splits the
                // run so that each text call covers a stretch without tabs.
                if (P.ParText[k] == u'\t') {
                    f = NextTabStop(f, x0, B->TabStops(), B->SpaceWidth());
                    Drawn = R(double(f) * sZoom);
                    ++k;
                    continue;
                }
                const int32_t From = k, StartX = Drawn;
                D.Dx.clear();
                for (; k < b && P.ParText[k] != u'\t'; ++k) {
                    // The paragraph's length is passed rather than b, so a surrogate pair cut by
                    // the end of the run is still recognised.
                    int64_t Adv = D.Widths.Width(P.ParText, k, GetParLength(P));
                    // Spaces before JustifyStart keep their own width; SpacesLeft stops the
                    // widening once the counted spaces are used up.
                    if (P.ParText[k] == u' ' && SpacesLeft > 0 && k >= Li.JustifyStart) {
                        Adv += E;
                        Acc += Rm;
                        if (Acc >= Li.Spaces) {
                            ++Adv;
                            Acc -= Li.Spaces;
                        }
                        --SpacesLeft;
                    }
                    f += Adv;
                    const int32_t Next = R(double(f) * sZoom);
                    // The advance is the difference of two converted totals, not a converted
                    // width. Four advances of 5 at zoom 0.25 therefore end exactly 5 pixels on,
                    // with no error gathered from each 1.25.
                    D.Dx.push_back(Next - Drawn);
                    Drawn = Next;
                }
                sCanvas->ExtTextOut(StartX, Top + A, 0, nullptr, P.ParText + From, k - From, D.Dx.data());
            }
        }
    }
    if (Measure != sCanvas) Measure->RestoreDC(SavedM);
    sCanvas->RestoreDC(Saved);
}

String TKestoMemoPrinter::ExpandPlaceholders(const String& Text, int32_t PageNo) const {
    auto Replace = [](String S, const String& What, const String& By) {
        // The search resumes after the inserted text, so a replacement is never scanned again.
        for (size_t at = S.find(What); at != String::npos; at = S.find(What, at + By.size()))
            S.replace(at, What.size(), By);
        return S;
    };
    auto Num = [](int64_t n) {
        const std::string s = std::to_string(n);
        return String(s.begin(), s.end());
    };
    // PageNo counts from 0. With a starting number of 5 and 3 pages, the first page shows 5 for
    // {p} and 7 for {pp}. The text {pp} doesn't contain {p}, so the first pass leaves it alone.
    String S = Replace(Text, u"{p}", Num(int64_t(PageNo) + fStartingPageNumber));
    return Replace(S, u"{pp}", Num(int64_t(fPageCount) + fStartingPageNumber - 1));
}

void TKestoMemoPrinter::DrawHeaderFooter(TCanvas* sCanvas, TCanvas* bufCanvas, int32_t PageNo, float sZoom,
                                         bool UseOffsets, bool sHeader) {
    (void)bufCanvas;  // sizes come in printer pixels times the zoom, whatever measures
    // A handler replaces the built-in drawing entirely and is called even when the text is empty.
    if (OnDrawHeaderFooter) {
        OnDrawHeaderFooter(this, sHeader, sCanvas, PageNo, sZoom);
        return;
    }
    const String& Text = sHeader ? fHeader : fFooter;
    if (Text.empty()) return;
    // With UseOffsets, positions are counted from fXStart and fYStart instead of the page's
    // corner.
    const double xs = UseOffsets ? fXStart : 0, ys = UseOffsets ? fYStart : 0;
    const double z = sZoom;
    TRect Rc;
    Rc.Left = R((fLeftMargin * double(fXPPI) - xs) * z);
    Rc.Right = R((fPageWidth - R(fRightMargin * double(fXPPI)) - xs) * z);
    TFont* Font = sHeader ? fHeaderFont.get() : fFooterFont.get();
    const TAlignment Align = sHeader ? fHeaderAlign : fFooterAlign;
    const float Rule = sHeader ? fHeaderLinewidth : fFooterLineWidth;
    int32_t RuleY;
    if (sHeader) {
        Rc.Top = R((fHeaderYPos * double(fYPPI) - ys) * z);
        Rc.Bottom = R((fTopMargin * double(fYPPI) - ys) * z);
        // The rule lies midway between the bottom of one text line and the top margin. For a 9
        // point font at 600 per inch that is 75, so with Top = 300 and Bottom = 600 it lies at
        // 487.
        RuleY = (R(Font->Size() / 72.0 * fYPPI * z) + Rc.Top + Rc.Bottom) / 2;
    } else {
        Rc.Top = R((fPageHeight - fFooterYPos * double(fYPPI) - ys) * z);
        Rc.Bottom = R((fPageHeight - ys) * z);
        // The footer's rule lies midway between the bottom margin and the top of the footer text:
        // 6400 and 6700 give 6550.
        RuleY = (R((fPageHeight - fBottomMargin * double(fYPPI) - ys) * z) + Rc.Top) / 2;
    }
    const int32_t Saved = sCanvas->SaveDC();
    TFont At;
    FontAtPrinter(&At, Font);
    sCanvas->Font()->SetPixelsPerInch(At.PixelsPerInch());
    sCanvas->Font()->Assign(&At);
    sCanvas->Font()->SetHeight(R(double(At.Height()) * z));
    const TColor Color = fForceBlackText ? clBlack : Font->Color();
    sCanvas->Font()->SetColor(Color);
    if (Rule > 0) {
        sCanvas->Pen()->SetColor(Color);
        sCanvas->Pen()->SetStyle(psSolid);
        // At least one pixel, so that a thin rule doesn't vanish at a small zoom.
        sCanvas->Pen()->SetWidth(std::max(1, R(Rule / 72.0 * fYPPI * z)));
        sCanvas->MoveTo(Rc.Left, RuleY);
        sCanvas->LineTo(Rc.Right, RuleY);
    }
    // DrawText places text by its rectangle and needs top-left alignment; the baseline alignment
    // used for memo lines would shift it.
    sCanvas->SetTextAlign(TA_LEFT | TA_TOP);
    sCanvas->SetBkMode(TRANSPARENT);
    sCanvas->Brush()->SetStyle(bsClear);
    // DT_NOPREFIX prints an ampersand as it is, and DT_NOCLIP lets long text run past the
    // rectangle.
    uint32_t Format = DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX;
    if (Align == taRightJustify) Format |= DT_RIGHT;
    if (Align == taCenter) Format |= DT_CENTER;
    const String S = ExpandPlaceholders(Text, PageNo);
    sCanvas->DrawText(S, Rc, Format);
    sCanvas->RestoreDC(Saved);
}

void TKestoMemoPrinter::DrawPage(TCanvas* Canvas, TCanvas* Measure, int32_t Page, float Zoom, bool UseOffsets) {
    // Formatting comes first because the page count and the column starts read below must match
    // the current layout.
    FormatPrint();
    if (Page < 0 || Page >= fPageCount) return;
    const int32_t Top = R(fTopMargin * double(fYPPI)) - (UseOffsets ? fYStart : 0);
    const int32_t Left = R(fLeftMargin * double(fXPPI)) - (UseOffsets ? fXStart : 0);
    const int32_t Step = ColumnStep();
    DrawHeaderFooter(Canvas, Measure, Page, Zoom, UseOffsets, true);
    DrawHeaderFooter(Canvas, Measure, Page, Zoom, UseOffsets, false);
    for (int32_t c = 0; c < fColumns; ++c) {
        const int32_t First = fPages.FirstLineOf(Page, c);
        // Left and Top are passed unscaled, since DrawLinesSpecial applies the zoom itself. The
        // last column may ask for more lines than exist; the callee cuts the range at the end of
        // the text.
        DrawLinesSpecial(Canvas, Measure, First, First + fLinesPerPage - 1, float(Left + c * Step), float(Top),
                         float(fPages.Pitch()), Zoom);
    }
}

}  // namespace kesto

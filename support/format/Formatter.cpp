#include "support/format/Formatter.h"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/store/ParagraphsList.h"
#include "support/store/StyleCursor.h"

namespace kesto {

namespace {

inline LineInfo& TableLine(pParExtraInfo x, int32_t i) { return i == 0 ? x->FirstLine : x->Lines[size_t(i - 1)]; }

// Replaces Count elements of V from Pos by [First, Last).
void ReplaceRange(std::vector<LineInfo>& V, size_t Pos, size_t Count, const LineInfo* First, const LineInfo* Last) {
    const size_t n = size_t(Last - First);
    if (n >= Count) {
        std::copy(First, First + Count, V.begin() + ptrdiff_t(Pos));
        V.insert(V.begin() + ptrdiff_t(Pos + Count), First + Count, Last);
    } else {
        std::copy(First, Last, V.begin() + ptrdiff_t(Pos));
        V.erase(V.begin() + ptrdiff_t(Pos + n), V.begin() + ptrdiff_t(Pos + Count));
    }
}

// The layout of one paragraph from one line on. Widths are kept in 64 bits and clamped when
// stored, so that huge paragraphs or settings saturate instead of wrapping around.
class TLayout {
public:
    TKestoMemoBase* M;
    IksTextMeasure* Meas;
    pParInfo Par;
    PCChar T;
    int32_t Len;
    std::span<const DynInfoRec> Codes;
    bool SF;
    bool Col;
    int64_t WW;
    int64_t TabStop;  // 0: tabs add nothing
    int32_t MaxChars;
    // Code units a line held last: how far a long word is probed before it is known to be
    // wider than the wrap width.
    int32_t ProbeHint = 16;
    TksCharSet WWSet;
    const String* WWChars;
    bool WWWide = false;  // some word-wrap character lies above 255

    // Running state at p.
    TksStyleCursor Cur;
    uint8_t Font = 0xFF;
    int64_t Ws = 1;
    int64_t K = 0;

    struct Snap {
        int32_t p;
        TksStyleCursor Cur;
    };

    Snap Save(int32_t p) const { return {p, Cur}; }
    void Restore(const Snap& S) {
        Cur = S.Cur;
        SelectFont(false);
    }

    uint8_t FontOf() const { return ksMeasureFont(*M, Cur.Static(), Cur.DynStyle()); }
    TKestoFontStyles Static() const { return Cur.Static(); }
    int32_t NextCode() const { return Cur.NextCode(); }
    void ApplyCode(Char c) {
        Cur.ApplyCode(c);
        SelectFont(false);
    }

    void MeasureSpace() {
        static const Char Two[2] = {u' ', u' '};
        const int32_t w1 = Meas->TextExtent(Two, 1);
        const int32_t w2 = Meas->TextExtent(Two, 2);
        if (w1 < 0 || w2 < 0) {
            Ws = 1;
            K = 0;
        } else {
            Ws = int64_t(w2) - w1;
            K = 2 * int64_t(w1) - w2;
        }
    }

    void SelectFont(bool Force) {
        const uint8_t f = FontOf();
        if (!Force && f == Font) return;
        Font = f;
        Meas->SetupFont(TKestoFontStyles::FromBits(f));
        MeasureSpace();
    }

    // Passes the codes standing at or before i.
    void PassCodes(int32_t i) {
        if (Cur.PassCodes(i)) SelectFont(false);
    }

    void StartAt(int32_t s, TKestoFontStyles StaticAtS) { Cur = TksStyleCursor(*Par, s, StaticAtS); }

    int64_t Measure(int32_t From, int32_t To) const { return ksTextExtent(Meas, T + From, To - From, MaxChars); }

    int64_t NextTab(int64_t x) const {
        if (TabStop <= 0) return x;
        return std::min<int64_t>((x / TabStop + 1) * TabStop, INT64_MAX / 4);
    }

    bool IsWWChar(Char c) const {
        if (c < 256) return WWSet[c];
        return WWWide && WWChars->find(c) != String::npos;
    }
};

}  // namespace

int32_t ksMaxOneShotChars(int32_t MaxCharWidth) {
    if (MaxCharWidth <= 0) return 256;
    return std::max<int32_t>(1, 16384 / MaxCharWidth);
}

uint8_t ksParStartFont(TKestoMemoBase* Memo, const ParInfo& Par) {
    return ksMeasureFont(*Memo, GetStartAttrib(Par), GetStartDynAttrib(Par)->DynStyle);
}

// ---------------------------------------------------------------------------------------
// TksCanvasMeasure

TksCanvasMeasure::TksCanvasMeasure(TCanvas* Canvas, TFont* Font, TFont* AltFont)
    : fCanvas(Canvas), fFont(Font), fAltFont(AltFont) {}

void TksCanvasMeasure::SetupFont(TKestoFontStyles Style) {
    // Only the font-changing bits: highlight, the content marks and the special underline
    // are drawn, not measured.
    const int32_t Key = Style.Bits() & 0x2F;
    if (Key == fSelected || !fCanvas) return;
    fSelected = Key;
    TFont* Source = (Key & 0x20) ? (fAltFont ? fAltFont : fFont) : fFont;
    if (Source) fCanvas->Font()->Assign(Source);
    fCanvas->Font()->SetStyle(TFontStyles::FromBits(uint8_t(Key & 0x0F)));
}

int32_t TksCanvasMeasure::TextExtent(PCChar Text, int32_t Len) {
    if (!fCanvas) return -1;
    TSize Size;
    if (!fCanvas->GetTextExtentPoint32(Text, Len, Size)) return -1;
    return Size.cx;
}

// ---------------------------------------------------------------------------------------
// ReformatParP

void ReformatParP(TKestoMemoBase* Memo, IksTextMeasure* Canvas, bool SetFont, int32_t Width, pParInfo Par,
                  int32_t ParNb, int32_t& StartLine, int32_t& LastLine, bool Complete, int32_t& SpaceWidthRun,
                  int32_t& SpaceKern, int32_t& LinesChange, int32_t& LineCount, uint8_t* EndFont) {
    TParagraphsList* Store = Memo->IParList();
    if (!Par) Par = Store->getParPointers(ParNb);
    if (EndFont) *EndFont = 0xFF;

    // 1. Keywords are laid before the first layout; the codes changed then, so the old table
    // cannot be trusted and the paragraph is laid out whole.
    if (!Par->ParState.Contains(kspKeywDone)) {
        auto* Host = dynamic_cast<IksHighlightHost*>(Memo);
        if (Host && (Memo->ApplyKeyWords() || Host->Highlighter())) {
            TksKeywordPass(Memo).ApplyToParagraph(ParNb);
            StartLine = 0;
            Complete = true;
        }
    }
    Par->ParState += TParStates{kspFormatted, kspKeywDone};
    const int32_t OldCount = GetLineCount(*Par);
    const int32_t Len = GetParLength(*Par);

    // 2. Without a canvas nothing can be measured.
    if (!Canvas) {
        if (Par->HasExtra()) {
            pParExtraInfo x = Par->ParExtra();
            x->FirstLine.Start = 0;
            x->FirstLine.Stop = Len;
            x->FirstLine.LineWidth = 0;
            x->FirstLine.TotalWidth = 0;
            x->FirstLine.Spaces = 0;
            x->FirstLine.JustifyStart = 0;
            x->Lines.clear();
        }
        StartLine = 0;
        LastLine = 0;
        LinesChange = -(OldCount - 1);
        LineCount = 1;
        return;
    }

    TLayout Lay;
    Lay.M = Memo;
    Lay.Meas = Canvas;
    Lay.Par = Par;
    Lay.T = Par->ParText;
    Lay.Len = Len;
    {
        auto C = GetDynArray(*Par);
        Lay.Codes = std::span<const DynInfoRec>(C.data(), C.size());
    }
    Lay.SF = Memo->StaticFormat();
    Lay.Col = Memo->ColumnWrap() > 0;
    Lay.MaxChars = std::max<int32_t>(1, Memo->MaxOneShotChars());
    Lay.WWChars = &Memo->WordWrapChars();
    for (Char c : Memo->WordWrapChars()) {
        if (c < 256)
            Lay.WWSet.set(c);
        else
            Lay.WWWide = true;
    }
    Lay.Ws = SpaceWidthRun;
    Lay.K = SpaceKern;

    // 4. Wrap width and tab stops.
    {
        int64_t WW;
        if (Par->ParState.Contains(kspNoWrap)) {
            WW = INT32_MAX;
        } else if (Memo->WordWrap() || Memo->Alignment() != taLeftJustify) {
            const int32_t CW = Memo->ColumnWrap();
            if (CW > 0)
                WW = CW;
            else if (CW < 0)
                WW = -int64_t(CW);
            else
                WW = int64_t(Width) - Memo->LeftMargin() - Memo->RightMargin();
        } else {
            WW = int64_t(INT32_MAX) - Memo->RightMargin();
        }
        Lay.WW = std::clamp<int64_t>(WW, 1, INT32_MAX);
        const int32_t TS = Memo->TabStops();
        if (Lay.Col)
            Lay.TabStop = TS > 0 ? TS : 0;
        else if (TS > 0)
            Lay.TabStop = std::clamp<int64_t>(int64_t(TS) * Memo->SpaceWidth(), 1, INT32_MAX);
        else if (TS < 0)
            Lay.TabStop = std::min<int64_t>(-int64_t(TS), INT32_MAX);
        else
            Lay.TabStop = 0;
    }
    const int64_t WW = Lay.WW;
    const bool Col = Lay.Col;
    const bool SF = Lay.SF;
    PCChar T = Lay.T;
    const bool TrackMaxNumber = !Memo->WordWrap() || Memo->ColumnWrap() > 0;

    // 3. The first line laid again. The line before it is laid again too: it may take over
    // leading blanks or the first word, or end inside a word that the change touched, and
    // laying it from its own start gives exactly what the whole layout would give.
    const int32_t InputL = std::clamp(StartLine, 0, OldCount - 1);
    int32_t L0 = InputL > 0 ? InputL - 1 : 0;
    const bool FontGiven = !SetFont && L0 == InputL;

    std::vector<LineInfo> NL;
    int32_t LastOld = L0;
    bool Stopped = false;

    for (;;) {  // one pass per first line; a pass asks for an earlier one by returning to here
        NL.clear();
        Stopped = false;
        LastOld = L0;
        const LineInfo First = ksParLine(*Par, L0);
        int32_t s = L0 == 0 ? 0 : std::clamp(First.Start, 0, Len);
        TKestoFontStyles sStatic = L0 == 0 ? GetStartAttrib(*Par) : First.StartAttrib;
        Lay.StartAt(s, sStatic);
        if (FontGiven)
            Lay.Font = Lay.FontOf();
        else
            Lay.SelectFont(true);
        Lay.PassCodes(s);

        int32_t p = s;
        int64_t x = 0, xEnd = 0, xWordStart = 0;
        int32_t SpacesSinceTab = 0, LastRunSpaces = 0, JustifyStart = s;
        bool PendingCheck = false;
        bool PrevMatch = false;
        bool Restart = false;

        auto LineNo = [&] { return L0 + int32_t(NL.size()); };
        auto OldStop = [&](int32_t i) { return ksParLine(*Par, i).Stop; };
        auto AddLine = [&](const LineInfo& Ln) {
            if (Ln.LineWidth > Memo->fMaxLineWidth) {
                Memo->fMaxLineWidth = Ln.LineWidth;
                if (TrackMaxNumber) Memo->fMaxLineNumber = Par->StartLine;
            }
            NL.push_back(Ln);
        };
        // The early stop: the old line that ends where the last new line ends goes on with
        // the style the next new line starts in.
        auto EarlyStop = [&]() -> bool {
            // The old line must be the new one itself (but for its code number, which codes
            // laid by the edit shift), and so must the one before it: lines the edit touched
            // were only partly adjusted in place by the store (one of them may still look
            // right by chance), and lines it emptied end where their neighbours end.
            LineInfo New = NL.back();
            const int32_t Stop = New.Stop;
            while (LastOld < OldCount - 1 && OldStop(LastOld) < Stop) ++LastOld;
            if (LastOld >= OldCount - 1) return false;
            LineInfo Old = ksParLine(*Par, LastOld);
            New.StartDynNb = Old.StartDynNb;
            const bool Match = New == Old;
            const bool Both = Match && PrevMatch;
            PrevMatch = Match;
            if (!Both) return false;
            const LineInfo Next = ksParLine(*Par, LastOld + 1);
            return Next.Start == Stop && Next.Stop > Stop && Next.StartAttrib == sStatic && Stop == s;
        };

        while (p < Len) {
            // 6.1 A separator run.
            xEnd = x;
            Lay.PassCodes(p);
            const int32_t RunStart = p;
            int32_t RunSpaces = 0;
            bool TabAfterFirst = false;
            while (p < Len) {
                const Char c = T[p];
                if (c == u' ') {
                    x += Col ? 1 : Lay.Ws;
                    ++RunSpaces;
                } else if (c == u'\t') {
                    x = Lay.NextTab(x);
                    SpacesSinceTab = 0;
                    RunSpaces = 0;
                    JustifyStart = p;
                    if (p > RunStart) TabAfterFirst = true;
                } else if (SF && IsStyleCode(c)) {
                    Lay.ApplyCode(c);
                } else {
                    break;
                }
                ++p;
                Lay.PassCodes(p);
            }
            SpacesSinceTab += RunSpaces;
            LastRunSpaces = RunSpaces;

            // 6.2 Leading separators of a continued line belong to the line before.
            if (p > RunStart && RunStart == s && !TabAfterFirst && LineNo() > 0) {
                if (NL.empty()) {
                    Restart = true;
                    break;
                }
                LineInfo& Prev = NL.back();
                Prev.Stop = p;
                Prev.TotalWidth = Clamp32(int64_t(Prev.TotalWidth) + x);
                s = p;
                x = 0;
                SpacesSinceTab = 0;
                LastRunSpaces = 0;
                JustifyStart = p;
                sStatic = Lay.Static();
            }
            if (PendingCheck) {
                PendingCheck = false;
                if (EarlyStop()) {
                    Stopped = true;
                    break;
                }
            }
            if (p >= Len) break;

            // 6.3 A word. Its width matters only while the word may fit on a line: once it is
            // known to be wider than the wrap width, measuring stops, since the line is closed
            // before it and the word is taken again from its start. A paragraph without blanks
            // is one word, and measuring all of it again for every line took quadratic time.
            const TLayout::Snap WordSnap = Lay.Save(p);
            const int32_t Ws0 = p;
            int64_t w = 0;
            int32_t ps = p;
            bool Overlong = false;
            int32_t Probe = Lay.ProbeHint;
            while (p < Len) {
                const Char c = T[p];
                if (IsBlank(c)) break;
                if (SF && IsStyleCode(c)) {
                    if (p > ps) w += Col ? (p - ps) : Lay.Measure(ps, p);
                    Lay.ApplyCode(c);
                    ++p;
                    ps = p;
                    if (p < Len && p >= Lay.NextCode()) Lay.PassCodes(p);
                    continue;
                }
                const bool Breaks = Lay.IsWWChar(c);
                p += CharUnits(T, p, Len);
                if (Breaks || p >= Len || IsBlank(T[p])) break;
                if (p >= Lay.NextCode()) {
                    if (p > ps) w += Col ? (p - ps) : Lay.Measure(ps, p);
                    ps = p;
                    Lay.PassCodes(p);
                } else if (!Col && p - ps > Lay.MaxChars) {
                    // The piece the whole measure would take first: the sum stays the same.
                    const int32_t m = ksPieceLength(T + ps, p - ps, Lay.MaxChars);
                    w += Lay.Measure(ps, ps + m);
                    ps += m;
                    Probe = Lay.ProbeHint;
                }
                // A lower bound of the word's width (what is left adds nothing negative, and a
                // text is never narrower than its own beginning); when it passes the wrap
                // width, so does the word, and the bound stands for it.
                int64_t AtLeast;
                if (Col) {
                    AtLeast = w + (p - ps);
                } else if (p - ps >= Probe) {
                    AtLeast = w + Lay.Measure(ps, p) - Lay.K;
                    Probe = std::min(Lay.MaxChars, 2 * Probe);
                } else {
                    AtLeast = w - Lay.K;
                }
                if (AtLeast > WW) {
                    w = AtLeast;
                    Overlong = true;
                    break;
                }
            }
            if (!Overlong && p > ps) w += Col ? (p - ps) : Lay.Measure(ps, p) - Lay.K;
            xWordStart = x;
            x += w;

            // 6.4 A word that fits on the line before belongs there: lay that line again.
            if (NL.empty() && L0 > 0 && Ws0 == s && p > Ws0) {
                const LineInfo Before = ksParLine(*Par, L0 - 1);
                if (int64_t(Before.TotalWidth) + w <= WW) {
                    Restart = true;
                    break;
                }
            }

            // 6.5 Wrap test.
            if (!(x > WW)) continue;

            // 7. Closing a line.
            LineInfo Ln;
            Ln.Start = s;
            Ln.StartAttrib = sStatic;
            Ln.StartDynNb = uint32_t(ksCodesBefore(Lay.Codes, s));
            if (Ws0 != s) {
                Ln.Stop = Ws0;
                Ln.LineWidth = Clamp32(xEnd);
                Ln.TotalWidth = Clamp32(xWordStart);
                Ln.Spaces = SpacesSinceTab - LastRunSpaces;
                Ln.JustifyStart = JustifyStart;
                s = Ws0;
                sStatic = WordSnap.Cur.Static();
                x = w;
                if (w > WW) {
                    // Alone wider than a line: the next close splits it.
                    p = Ws0;
                    Lay.Restore(WordSnap);
                    x = 0;
                }
            } else {
                // The word alone is wider than the line: take characters one at a time.
                p = s;
                Lay.Restore(WordSnap);
                int64_t Taken = 0, PrevTaken = 0;
                TLayout::Snap PrevSnap = Lay.Save(p);
                int32_t Steps = 0;
                while (!(Taken > WW) && p < Len) {
                    PrevSnap = Lay.Save(p);
                    PrevTaken = Taken;
                    Char c = T[p];
                    if ((SF && IsStyleCode(c)) || c == u'\t') {
                        do {
                            c = T[p];
                            if (c == u'\t')
                                Taken = Lay.NextTab(Taken);
                            else if (SF && IsStyleCode(c)) {
                                Lay.ApplyCode(c);
                            }
                            ++p;
                            Lay.PassCodes(p);
                        } while (p < Len && T[p] < 26);
                    } else {
                        const int32_t n = CharUnits(T, p, Len);
                        Taken += Col ? n : Lay.Measure(p, p + n);
                        p += n;
                        Lay.PassCodes(p);
                    }
                    ++Steps;
                }
                // The step that made the line too wide goes to the next line, also before a
                // style code or at a code boundary (the snapshot restores the style state),
                // so that only a line of a single step is ever wider than the wrap width.
                if (Steps > 1 && Taken > WW) {
                    p = PrevSnap.p;
                    Lay.Restore(PrevSnap);
                    Taken = PrevTaken;
                }
                Ln.Stop = p;
                Ln.Spaces = 0;
                Ln.JustifyStart = p;
                Ln.LineWidth = Ln.TotalWidth = Clamp32(Taken);
                s = p;
                sStatic = Lay.Static();
                x = 0;
            }
            SpacesSinceTab = 0;
            LastRunSpaces = 0;
            JustifyStart = s;
            Lay.ProbeHint = std::clamp(Ln.Stop - Ln.Start + 8, 16, Lay.MaxChars);
            const int32_t ClosedNo = LineNo();
            AddLine(Ln);
            PendingCheck = !Complete && ClosedNo >= InputL;
        }
        if (Restart) {
            --L0;
            continue;
        }
        if (!Stopped) {
            // 8. The last line.
            if (p > s || (NL.empty() && L0 == 0)) {
                LineInfo Ln;
                Ln.Start = s;
                Ln.Stop = Len;
                Ln.StartAttrib = sStatic;
                Ln.StartDynNb = uint32_t(ksCodesBefore(Lay.Codes, s));
                Ln.LineWidth = Ln.TotalWidth = Clamp32(x);
                Ln.Spaces = 0;
                Ln.JustifyStart = Len;
                AddLine(Ln);
            }
            LastOld = OldCount - 1;
        }
        break;
    }

    // The lines before the requested one that were laid again: the first that changed.
    int32_t FirstChanged = InputL;
    for (int32_t i = L0; i < InputL; ++i) {
        if (i - L0 >= int32_t(NL.size()) || !(NL[size_t(i - L0)] == ksParLine(*Par, i))) {
            FirstChanged = i;
            break;
        }
    }

    // 9. Storing.
    const int32_t Removed = LastOld - L0 + 1;
    const int32_t Diff = int32_t(NL.size()) - Removed;
    if (!Par->HasExtra() && NL.size() == 1 && OldCount == 1) {
        SetFirstLine(*Par, NL[0]);
    } else {
        SetParExtras(*Par);
        pParExtraInfo x = Par->ParExtra();
        std::vector<LineInfo>& V = x->Lines;
        if (L0 == 0) {
            if (NL.empty()) {
                // Only when the paragraph's last lines emptied; keep line 0.
                V.clear();
            } else {
                x->FirstLine = NL[0];
                ReplaceRange(V, 0, size_t(LastOld), NL.data() + 1, NL.data() + NL.size());
            }
        } else {
            ReplaceRange(V, size_t(L0 - 1), size_t(Removed), NL.data(), NL.data() + NL.size());
        }
        // Codes laid or removed before the kept lines change their code numbers alike.
        const int32_t Count = int32_t(V.size()) + 1;
        const int32_t FirstKept = L0 + int32_t(NL.size());
        if (Stopped && FirstKept < Count) {
            LineInfo& KL = TableLine(x, FirstKept);
            const int64_t d = int64_t(ksCodesBefore(Lay.Codes, KL.Start)) - int64_t(KL.StartDynNb);
            if (d != 0)
                for (int32_t i = FirstKept; i < Count; ++i)
                    TableLine(x, i).StartDynNb = uint32_t(int64_t(TableLine(x, i).StartDynNb) + d);
        }
    }

    LinesChange = Diff;
    LastLine = L0 + int32_t(NL.size()) - 1;
    LineCount = OldCount + Diff;
    StartLine = FirstChanged;
    SpaceWidthRun = Clamp32(Lay.Ws);
    SpaceKern = Clamp32(Lay.K);
    if (EndFont && !Stopped) *EndFont = Lay.Font;
}

// ---------------------------------------------------------------------------------------
// Measuring and drawing primitives

int32_t GetTextWidth(HDC DC, PCChar Text, int32_t Len, int32_t MaxChars) {
    if (!DC || !Text) return 0;
    MaxChars = std::max<int32_t>(1, MaxChars);
    int64_t W = 0;
    while (Len > 0) {
        const int32_t n = ksPieceLength(Text, Len, MaxChars);
        TSize Size;
        if (GetTextExtentPoint32W(DC, Text, n, Size)) W += Size.cx;
        Text += n;
        Len -= n;
    }
    return Clamp32(W);
}

int32_t GetTextWidth(IksTextMeasure* Measure, PCChar Text, int32_t Len, int32_t MaxChars) {
    return Clamp32(ksTextExtent(Measure, Text, Len, MaxChars));
}

void PutText(HDC DC, TPoint& Pt, PCChar Text, int32_t Len, int32_t MaxChars, int32_t RightLimit, bool ShowSpaces,
             int32_t SpaceExtra, bool UpperCase) {
    if (!DC || !Text || Len <= 0) return;
    MaxChars = std::max<int32_t>(1, MaxChars);
    String Upper;
    if (UpperCase) {
        Upper.assign(Text, size_t(Len));
        for (Char& c : Upper)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        Text = Upper.data();
    }
    // Far left of the visible area: advance by measuring only.
    while (Len > 0 && Pt.X < -16383) {
        const int32_t n = ksPieceLength(Text, Len, MaxChars);
        TSize Size;
        if (GetTextExtentPoint32W(DC, Text, n, Size)) Pt.X = Clamp32(int64_t(Pt.X) + Size.cx);
        Text += n;
        Len -= n;
    }
    const uint32_t OldAlign = SetTextAlign(DC, GetTextAlign(DC) | TA_UPDATECP);
    static const Char Dot = 0x00B7;
    while (Len > 0 && Pt.X < RightLimit) {
        int32_t n = ksPieceLength(Text, Len, MaxChars);
        if (ShowSpaces) {
            int32_t i = 0;
            while (i < n && Text[i] != u' ') ++i;
            n = i;
        }
        if (n > 0) {
            MoveToEx(DC, Pt.X, Pt.Y, nullptr);
            ExtTextOutW(DC, 0, 0, 0, nullptr, Text, n, nullptr);
            GetCurrentPositionEx(DC, &Pt);
            Text += n;
            Len -= n;
        }
        if (ShowSpaces && Len > 0 && Text[0] == u' ') {
            MoveToEx(DC, Pt.X, Pt.Y, nullptr);
            ExtTextOutW(DC, 0, 0, 0, nullptr, &Dot, 1, nullptr);
            GetCurrentPositionEx(DC, &Pt);
            Pt.X = Clamp32(int64_t(Pt.X) + SpaceExtra);
            ++Text;
            --Len;
        }
    }
    SetTextAlign(DC, OldAlign);
}

void WavyLine(HDC DC, int32_t X1, int32_t X2, int32_t Y, int32_t A) {
    if (!DC) return;
    X1 = std::max<int32_t>(X1, -32768);
    X2 = std::min<int32_t>(X2, 32767);
    if (A < 1) {
        // No amplitude: a zig-zag would never advance.
        if (X1 < X2) {
            MoveToEx(DC, X1, Y, nullptr);
            LineTo(DC, X2, Y);
        }
        return;
    }
    MoveToEx(DC, X1, Y + A, nullptr);
    int64_t x = X1;
    while (x < X2) {
        if (x + A > X2) {
            LineTo(DC, X2, Clamp32(int64_t(Y) + A - (X2 - x)));
            break;
        }
        LineTo(DC, Clamp32(x + A), Y);
        if (x + 2 * int64_t(A) > X2) {
            LineTo(DC, X2, Clamp32(int64_t(Y) + (X2 - (x + A))));
            break;
        }
        LineTo(DC, Clamp32(x + 2 * int64_t(A)), Y + A);
        x += 2 * int64_t(A);
    }
}

// ---------------------------------------------------------------------------------------
// Column conversions

namespace {

// Columns after the unit at i (i + 1 or i + 2 for a surrogate pair) from column c; sets Step.
inline int64_t ColAfter(PCChar T, int32_t Len, int32_t i, int64_t c, int32_t TabStops, bool PassCodes, int32_t& Step) {
    const Char ch = T[i];
    Step = 1;
    if (ch == u'\t') return TabStops > 0 ? (c / TabStops + 1) * TabStops : c + 1;
    if (PassCodes && IsStyleCode(ch)) return c;
    if (IsSurrogatePair(T, i, Len)) {
        Step = 2;
        return c + 2;
    }
    return c + 1;
}

}  // namespace

int32_t OffsetToCol(const ParInfo* Par, int32_t Offset, int32_t TabStops, bool PassCodes) {
    if (!Par) return 0;
    const int32_t Len = GetParLength(*Par);
    const int32_t n = std::clamp(Offset, 0, Len);
    PCChar T = Par->ParText;
    int64_t c = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t Step;
        c = ColAfter(T, Len, i, c, TabStops, PassCodes, Step);
        if (Step == 2) {
            if (i + 1 < n)
                ++i;
            else
                c -= 1;  // only the first unit of the pair lies before Offset
        }
    }
    return Clamp32(c);
}

int32_t ColToOffset(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes) {
    if (!Par) return 0;
    const int32_t Len = GetParLength(*Par);
    PCChar T = Par->ParText;
    int32_t o = 0;
    int64_t c = 0;
    while (o < Len && c < Col) {
        int32_t Step;
        const int64_t next = ColAfter(T, Len, o, c, TabStops, PassCodes, Step);
        if (next > Col) break;  // a tab or a pair spanning Col: its own offset
        c = next;
        o += Step;
    }
    return o;
}

int32_t ColToExtra(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes) {
    return Col - OffsetToCol(Par, ColToOffset(Par, Col, TabStops, PassCodes), TabStops, PassCodes);
}

}  // namespace kesto

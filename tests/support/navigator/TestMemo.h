// The smallest owner a navigator can walk: a TKestoMemoBase whose store is filled directly
// (independently of InsertBuf), with lines laid out by a fixed column count and a measuring
// canvas of fixed widths.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto::test {

// Widths: 'i' 4 pixels, tab 0 (never measured), every other code unit 10 (a surrogate pair
// 20, half a pair alone 15); bold adds 4, the alternate font halves. With Kerning, two 'W's
// measure one pixel less than the two alone, so boundaries found by pairs can be told from
// single measurements.
class TFixedMeasure : public IksTextMeasure {
public:
    TKestoFontStyles Current;
    int SetupCalls = 0;
    int MeasureCalls = 0;
    int32_t LongestCall = 0;
    bool Kerning = false;

    void SetupFont(TKestoFontStyles Style) override {
        Current = Style;
        ++SetupCalls;
    }
    int32_t CharWidth(Char c) const {
        int32_t w = c == u'i' ? 4 : 10;
        if (Current.Contains(kfsBold)) w += 4;
        if (Current.Contains(kfsAltFont)) w /= 2;
        return w;
    }
    int32_t TextExtent(PCChar Text, int32_t Len) override {
        ++MeasureCalls;
        LongestCall = std::max(LongestCall, Len);
        int32_t w = 0;
        for (int32_t i = 0; i < Len; ++i) {
            // Half a surrogate pair, cut from its other half, measures more than its share.
            const bool High = Text[i] >= 0xD800 && Text[i] <= 0xDBFF, Low = Text[i] >= 0xDC00 && Text[i] <= 0xDFFF;
            if ((High && !(i + 1 < Len && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF)) ||
                (Low && !(i > 0 && Text[i - 1] >= 0xD800 && Text[i - 1] <= 0xDBFF))) {
                w += 15;
                continue;
            }
            w += CharWidth(Text[i]);
            if (Kerning && i > 0 && Text[i] == u'W' && Text[i - 1] == u'W') w -= 1;
        }
        return w;
    }
};

class TTestMemo : public TKestoMemoBase {
public:
    explicit TTestMemo(TComponent* AOwner = nullptr) : TKestoMemoBase(AOwner) {
        SetFontMetrics(20, 15, 10, 4096);
        SetTextClientWidth(1000);
    }

    TFixedMeasure Measure;
    bool HasCanvas = true;
    IksTextMeasure* MeasureCanvas() override { return HasCanvas ? &Measure : nullptr; }
    TKestoFontStyles FontStyle;
    TKestoFontStyles ControlFontStyle() const override { return FontStyle; }

    void SetMetrics(int32_t LineHeight, int32_t LineBase, int32_t SpaceWidth, int32_t MaxOneShot) {
        SetFontMetrics(LineHeight, LineBase, SpaceWidth, MaxOneShot);
    }
    void SetClientWidth(int32_t W) { SetTextClientWidth(W); }

    TParagraphsList* Store() { return IParList(); }
    ParInfo& ParRec(int32_t i) { return *IParList()->getParPointers(i); }

    // Replaces the store's content by these paragraphs, one display line each.
    void SetParagraphs(const std::vector<String>& Pars) {
        TParagraphsList* S = IParList();
        S->CleanUp();
        int32_t Off = 0;
        for (const String& P : Pars) {
            ParInfo R;
            R.ParState = {kspOwnTextBuffer};
            const int32_t Len = int32_t(P.size());
            if (Len > 0) {
                R.ParText = ksStrAlloc(Len + 1);
                std::copy(P.begin(), P.end(), R.ParText);
                R.ParText[Len] = 0;
            }
            SetParLength(R, Len);
            R.StartOffset = Off;
            S->Add(&R);
            Off += Len + 2;
        }
        S->fTextLen = Off - 2;
        RecountLines();
        InvalidateNavigators(0);
    }

    // Splits a text at CR LF into paragraphs.
    static std::vector<String> SplitParagraphs(const String& Text) {
        std::vector<String> Pars;
        size_t Start = 0;
        for (;;) {
            const size_t Brk = Text.find(u"\r\n", Start);
            if (Brk == String::npos) {
                Pars.push_back(Text.substr(Start));
                return Pars;
            }
            Pars.push_back(Text.substr(Start, Brk - Start));
            Start = Brk + 2;
        }
    }
    void SetTextCRLF(const String& Text) { SetParagraphs(SplitParagraphs(Text)); }

    // Sets the dynamic codes of a paragraph (offsets must be non-decreasing).
    void SetCodes(int32_t ParNb, const std::vector<DynInfoRec>& Codes) {
        ParInfo& P = ParRec(ParNb);
        SetParExtras(P);
        P.ParExtra()->DynCodes.assign(Codes.begin(), Codes.end());
    }

    // Lays every paragraph out in lines of at most Columns characters (widths 10 per
    // character), with the StartDynNb and StartAttrib each line starts with.
    void WrapAll(int32_t Columns) {
        TParagraphsList* S = IParList();
        for (int32_t i = 0; i < S->Count(); ++i) WrapPar(i, Columns);
        RecountLines();
    }
    void WrapPar(int32_t ParNb, int32_t Columns) {
        ParInfo& P = ParRec(ParNb);
        const int32_t Len = GetParLength(P);
        std::vector<LineInfo> Lines;
        TKestoFontStyles Style = GetStartAttrib(P);
        int32_t s = 0;
        do {
            LineInfo L;
            L.Start = s;
            L.Stop = std::min(Len, s + Columns);
            L.LineWidth = L.TotalWidth = (L.Stop - L.Start) * 10;
            L.JustifyStart = L.Stop == Len ? Len : L.Start;
            L.StartAttrib = Style;
            int32_t k = 0;
            for (const DynInfoRec& R : GetDynArray(P))
                if (R.DynOffset < s) ++k;
            L.StartDynNb = uint32_t(k);
            if (StaticFormat())
                for (int32_t j = L.Start; j < L.Stop; ++j) XORStyleCode(Style, P.ParText[j]);
            Lines.push_back(L);
            s = L.Stop;
        } while (s < Len);
        SetLines(ParNb, Lines);
    }
    void SetLines(int32_t ParNb, const std::vector<LineInfo>& Lines) {
        ParInfo& P = ParRec(ParNb);
        SetParExtras(P);
        P.ParExtra()->FirstLine = Lines.front();
        P.ParExtra()->Lines.assign(Lines.begin() + 1, Lines.end());
    }
    // StartLine of every paragraph and the line counts from the line tables.
    void RecountLines() {
        TParagraphsList* S = IParList();
        int32_t Visible = 0, True = 0;
        for (int32_t i = 0; i < S->Count(); ++i) {
            ParInfo& P = ParRec(i);
            P.StartLine = Visible;
            True += GetLineCount(P);
            if (!P.ParState.Contains(kspHidden)) Visible += GetLineCount(P);
        }
        S->fTrueLineCount = True;
        S->fVisibleLineCount = Visible;
    }
};

inline DynInfoRec Code(int32_t Offset, uint8_t Style = ksDynActive, int32_t Context = 0) {
    DynInfoRec R;
    R.DynOffset = Offset;
    R.DynStyle = Style;
    R.Context = Context;
    return R;
}

}  // namespace kesto::test

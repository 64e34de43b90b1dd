// A control stand-in for the layout tests: the formatting control over a store filled
// through InsertBuf, measured by a canvas of fixed widths that differ by font.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/format/FormatControl.h"
#include "support/format/Formatter.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto::formattest {

// 'i' 4 pixels, 'W' 13, a space 6, other characters 10; bold adds 3, the alternate font
// halves (rounded up). Every width is the sum of its characters' widths.
class TFixedMeasure : public IksTextMeasure {
public:
    uint8_t Current = 0;
    int Calls = 0;
    int64_t Measured = 0;  // code units measured, over all calls
    int32_t LongestCall = 0;
    bool CutPair = false;  // a call began with a low surrogate or ended with a high one
    Char Poison = 0;       // measuring a text that holds it raises

    void SetupFont(TKestoFontStyles Style) override { Current = Style.Bits(); }
    int32_t CharWidth(Char c) const {
        int32_t w = c == u'i' ? 4 : c == u'W' ? 13 : c == u' ' ? 6 : 10;
        if (Current & 0x01) w += 3;
        if (Current & 0x20) w = (w + 1) / 2;
        return w;
    }
    int32_t TextExtent(PCChar Text, int32_t Len) override {
        ++Calls;
        Measured += Len;
        LongestCall = std::max(LongestCall, Len);
        if (Len > 0 && ((Text[0] >= 0xDC00 && Text[0] <= 0xDFFF) || (Text[Len - 1] >= 0xD800 && Text[Len - 1] <= 0xDBFF)))
            CutPair = true;
        int32_t w = 0;
        for (int32_t i = 0; i < Len; ++i) {
            if (Poison && Text[i] == Poison) throw Exception(u"cannot measure");
            w += CharWidth(Text[i]);
        }
        return w;
    }
};

class TTestMemo : public TksFormatMemo {
public:
    TTestMemo() : TksFormatMemo(nullptr) {
        SetFontMetrics(16, 12, 6, 4096);
        SetTextClientWidth(300);
        fNav1 = new TKestoNavigator(this);
        fNav2 = new TKestoNavigator(this);
    }

    TFixedMeasure Measure;
    bool Window = false;
    int SliceRequests = 0;

    IksTextMeasure* MeasureCanvas() override { return &Measure; }
    bool WindowExists() const override { return Window; }
    void SendUpdateBkg() override {
        ++SliceRequests;
        KSUpdateBkg();
    }
    int VScrollUpdates = 0, CaretUpdates = 0, HScrollUpdates = 0;
    bool UpdateVScrollRange() override {
        ++VScrollUpdates;
        return false;
    }
    void UpdateCaret() override { ++CaretUpdates; }
    void UpdateHScroll() override { ++HScrollUpdates; }
    TKestoNavigator* CaretNav() override { return fNav1; }

    void SetMetrics(int32_t SpaceWidth, int32_t MaxOneShot) { SetFontMetrics(16, 12, SpaceWidth, MaxOneShot); }

    void Replace(int32_t Pos, int32_t Len, const String& T) {
        fNav1->SetPos(Pos);
        fNav2->SetPos(Pos + Len);
        int32_t lc = 0, lines = 0;
        bool removed = false;
        IParList()->InsertBuf(T.c_str(), fNav1, fNav2, false, false, lc, lines, removed);
    }
    void SetText(const String& T) { Replace(0, CharCount(), T); }
    ParInfo& Par(int32_t i) { return *IParList()->getParPointers(i); }
    String ParText(int32_t i) {
        pParInfo p = &Par(i);
        return String(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
    }
    std::vector<LineInfo> Lines(int32_t i) {
        TLinesList LL;
        LL.LLPar = &Par(i);
        std::vector<LineInfo> r;
        for (int32_t k = 0; k < LL.Count(); ++k) r.push_back(LL.GetItem(k));
        return r;
    }
    // Lays paragraph i out whole; returns the line count.
    int32_t FormatWhole(int32_t i, int32_t Width = 300) {
        int32_t sl = 0, ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
        ReformatParP(this, &Measure, true, Width, &Par(i), i, sl, ll, true, ws, k, chg, cnt);
        return cnt;
    }

    TKestoNavigator* fNav1;
    TKestoNavigator* fNav2;
};

// Random text over an alphabet with blanks, tabs, narrow and wide letters, hyphens and
// (when Codes) the bold and alternate-font codes; words are sometimes very long.
inline String RandomText(std::mt19937& rng, int Len, bool Codes, bool Pairs) {
    String s;
    std::uniform_int_distribution<int> pick(0, 99);
    while (int(s.size()) < Len) {
        const int r = pick(rng);
        if (r < 18)
            s += u' ';
        else if (r < 21)
            s += u'\t';
        else if (r < 24)
            s += u'-';
        else if (r < 30)
            s += u'i';
        else if (r < 34)
            s += u'W';
        else if (Codes && r < 37)
            s += Char(r % 2 ? 2 : 4);
        else if (Pairs && r < 39)
            s += u"\U0001D400";
        else if (r < 41) {
            const int n = 20 + pick(rng) % 40;  // a long word
            for (int k = 0; k < n; ++k) s += Char(u'a' + k % 26);
        } else
            s += Char(u'a' + r % 26);
    }
    return s;
}

}  // namespace kesto::formattest

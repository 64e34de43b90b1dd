#include "export/RtfWriter.h"

#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "export/StyledRuns.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/SysUtils.h"

namespace kesto {

namespace {

constexpr Char ksFormFeed = 0x0C;

// -1 and clNone both mean "no colour" in a dynamic attribute; black (0) is a colour.
bool IsColour(int32_t C) { return C != -1 && C != clNone; }

String Num(int64_t N) { return IntToStr(N); }

// Font names end at ";" in the font table and may not open or close groups.
String RtfFontName(const String& Name) {
    String Out;
    for (Char c : Name) {
        if (c == u';' || c < 0x20) continue;
        if (c == u'\\' || c == u'{' || c == u'}') Out += u'\\';
        Out += c;
    }
    return Out;
}

// Rounds halves to even, as the spacing codes are specified.
int64_t RoundEven(double V) {
    std::fesetround(FE_TONEAREST);
    return static_cast<int64_t>(std::nearbyint(V));
}

// What the text walk does with a character below 0x80: most are written as they are.
enum TCharKind : uint8_t { ckPlain, ckEscaped, ckPage, ckDropped };

constexpr std::array<TCharKind, 0x80> CharKinds = [] {
    std::array<TCharKind, 0x80> K{};
    for (int c = 0; c < 0x20; ++c) K[c] = ckDropped;  // no reader shows them
    K[u'\t'] = ckPlain;
    K[ksFormFeed] = ckPage;
    K[u'\\'] = K[u'{'] = K[u'}'] = ckEscaped;
    return K;
}();

// The index of the first character from i on (below Len) that may need an escape or be
// left out: a control character, "\\", "{" or "}". Source text has none for several
// characters at a time.
inline int32_t NextCandidate(PCChar T, int32_t i, int32_t Len) {
#ifdef __SSE2__
    const __m128i Limit = _mm_set1_epi16(0x1F), Zero = _mm_setzero_si128();
    const __m128i Back = _mm_set1_epi16(u'\\'), Open = _mm_set1_epi16(u'{'), Close = _mm_set1_epi16(u'}');
    for (; i + 8 <= Len; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + i));
        __m128i m = _mm_cmpeq_epi16(_mm_subs_epu16(v, Limit), Zero);  // v < 0x20
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, Back),
                                         _mm_or_si128(_mm_cmpeq_epi16(v, Open), _mm_cmpeq_epi16(v, Close))));
        if (const int Bits = _mm_movemask_epi8(m)) return i + (__builtin_ctz(unsigned(Bits)) >> 1);
    }
#endif
    for (; i < Len; ++i)
        if (T[i] < 0x80 && CharKinds[T[i]] != ckPlain) return i;
    return i;
}

void AppendNum(std::string& S, int64_t N) {
    char Buf[24];
    S.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, N).ptr);
}

class TRtfDocument {
public:
    TRtfDocument(TKestoMemo* Memo, bool Dynamic, float Leading, TStream* Stream, TStrings* List)
        : fMemo(Memo), fDynamic(Dynamic), fLeading(Leading), fLines(Stream, List, TksLineEncoding::RtfAscii) {}

    void Write(TKestoNavigator* StartNav, TKestoNavigator* StopNav, const std::function<void(bool)>& Progress);

private:
    void Emit(StringView Line);
    String HeaderLine() const;
    void CollectColours(TKestoNavigator* StartNav, TKestoNavigator* StopNav);
    void AddColour(int32_t C);
    int32_t ColourIndex(int32_t C) const;
    String ColourTableLine() const;
    String ParagraphFormat() const;
    void PrepareFontCodes();
    void RunCodes(const TExportState& State, std::string& Codes) const;
    void UpdateRunCodes(const TExportState& State);
    void AppendText(PCChar Text, int32_t Len);
    void WriteParagraph(int32_t ParNb, int32_t From, int32_t To, bool First, bool Last, TExportState& State);

    TKestoMemo* fMemo;
    bool fDynamic;
    float fLeading;
    TksLineWriter fLines;
    std::vector<int32_t> fColours;
    // "\plain" with the font and size codes of the control's font and of its alternate font.
    std::string fFontCodes[2];
    std::string fLastCodes;
    std::string fCodes;  // the codes being built, kept for its capacity
};

void TRtfDocument::Emit(StringView Line) {
    fLines.Text(Line);
    fLines.EndLine();
}

String TRtfDocument::HeaderLine() const {
    return u"{\\rtf1\\ansi\\ansicpg" + Num(TEncoding::Default()->CodePage()) + u"\\uc1\\deff0\\deftab720" +
           u"{\\fonttbl{\\f0\\fnil " + RtfFontName(fMemo->Font()->Name()) + u";}{\\f1\\fnil " +
           RtfFontName(fMemo->AltFont()->Name()) + u";}}";
}

void TRtfDocument::AddColour(int32_t C) {
    if (IsColour(C) && ColourIndex(C) < 0) fColours.push_back(C);
}

int32_t TRtfDocument::ColourIndex(int32_t C) const {
    for (size_t i = 0; i < fColours.size(); ++i)
        if (fColours[i] == C) return int32_t(i);
    return -1;
}

// The table starts with the control's own colours; with dynamic formatting every colour of
// an active attribute in the range follows, background before foreground.
void TRtfDocument::CollectColours(TKestoNavigator* StartNav, TKestoNavigator* StopNav) {
    fColours = {fMemo->Font()->Color(), fMemo->HighlightColor(), fMemo->Color(), fMemo->HighlightBackgnd()};
    if (!fDynamic) return;
    auto Add = [this](const DynInfoRec& D) {
        if (!D.IsActive()) return;
        AddColour(D.Backgnd);
        AddColour(D.Foregnd);
    };
    Add(StartNav->DynAttr());
    int32_t First = StartNav->ParNumber(), Last = StopNav->ParNumber();
    TParagraphsList* Pars = fMemo->IParList();
    for (int32_t p = First; p <= Last; ++p) {
        std::span<DynInfoRec> Dyns = GetDynArray(*Pars->getParPointers(p));
        int32_t From = p == First ? StartNav->DynNb() : 0;
        int32_t To = p == Last ? StopNav->DynNb() : int32_t(Dyns.size());
        for (int32_t i = From; i < To && i < int32_t(Dyns.size()); ++i) Add(Dyns[i]);
    }
}

String TRtfDocument::ColourTableLine() const {
    String Line;
    for (int32_t C : fColours) {
        COLORREF Rgb = static_cast<COLORREF>(ColorToRGB(C));
        Line += u"\\red" + Num(GetRValue(Rgb)) + u"\\green" + Num(GetGValue(Rgb)) + u"\\blue" + Num(GetBValue(Rgb)) + u";";
    }
    return Line + u"}";
}

String TRtfDocument::ParagraphFormat() const {
    String F;
    if (fMemo->Justified())
        F = u"\\pard\\qj";
    else if (fMemo->Alignment() == taRightJustify)
        F = u"\\pard\\qr";
    else if (fMemo->Alignment() == taCenter)
        F = u"\\pard\\qc";
    else
        F = u"\\pard\\ql";
    if (fLeading > 0)
        F += u"\\sl" + Num(RoundEven(double(fLeading) * 1440.0));
    else if (fLeading < 0)
        F += u"\\sl" + Num(RoundEven(-double(fLeading) * 240.0)) + u"\\slmult1";
    return F;
}

void TRtfDocument::PrepareFontCodes() {
    fFontCodes[0] = "\\plain\\f0\\fs";
    AppendNum(fFontCodes[0], 2 * int64_t(std::abs(fMemo->Font()->Size())));
    fFontCodes[1] = "\\plain\\f1\\fs";
    AppendNum(fFontCodes[1], 2 * int64_t(std::abs(fMemo->AltFont()->Size())));
}

void TRtfDocument::RunCodes(const TExportState& State, std::string& Codes) const {
    TKestoFontStyles S = State.Style;
    const DynInfoRec& D = State.Dyn;
    bool Fg = false, Bg = false;
    if (fDynamic && D.IsActive()) {
        S = TKestoFontStyles::FromBits(D.DynStyle & 0x3F);
        Fg = IsColour(D.Foregnd);
        Bg = IsColour(D.Backgnd);
    }
    Codes = fFontCodes[S.Contains(kfsAltFont) ? 1 : 0];
    if (S.Contains(kfsBold)) Codes += "\\b";
    if (S.Contains(kfsItalic)) Codes += "\\i";
    if (S.Contains(kfsUnderline)) Codes += "\\ul";
    if (Fg || Bg) {
        Codes += "\\cf";
        AppendNum(Codes, Fg ? ColourIndex(D.Foregnd) : 0);
        if (Bg) {
            Codes += "\\highlight";
            AppendNum(Codes, ColourIndex(D.Backgnd));
        }
    } else if (S.Contains(kfsHighlight)) {
        Codes += "\\cf1\\highlight3";
    } else {
        Codes += "\\cf0";
    }
    Codes += ' ';
}

// Codes are written only when they differ from the last ones, so a style switched on and
// off again writes nothing.
void TRtfDocument::UpdateRunCodes(const TExportState& State) {
    RunCodes(State, fCodes);
    if (fCodes == fLastCodes) return;
    fLines.Ascii(fCodes);
    std::swap(fLastCodes, fCodes);
}

// Group and escape characters are escaped; a form feed breaks the page; the other control
// characters, which no reader shows, are left out (tabs stay). The rest is copied in
// stretches.
void TRtfDocument::AppendText(PCChar Text, int32_t Len) {
    int32_t From = 0;
    for (int32_t i = NextCandidate(Text, 0, Len); i < Len; i = NextCandidate(Text, i + 1, Len)) {
        const Char c = Text[i];
        if (CharKinds[c] == ckPlain) continue;  // a tab
        fLines.Text(Text + From, size_t(i - From));
        From = i + 1;
        switch (CharKinds[c]) {
            case ckEscaped: {
                const char Escaped[2] = {'\\', char(c)};
                fLines.Ascii(std::string_view(Escaped, 2));
                break;
            }
            case ckPage: fLines.Ascii("\\page "); break;
            default: break;
        }
    }
    fLines.Text(Text + From, size_t(Len - From));
}

void TRtfDocument::WriteParagraph(int32_t ParNb, int32_t From, int32_t To, bool First, bool Last,
                                  TExportState& State) {
    PCChar Text = fMemo->IParList()->getParPointers(ParNb)->ParText;
    // A page break that opens a paragraph takes the place of the paragraph mark.
    if (!Last && From == 0 && To > 0 && Text && Text[0] == ksFormFeed) {
        fLines.Ascii("\\page ");
        From = 1;
    } else if (!First) {
        fLines.Ascii("\\par ");
    }
    WalkExportParagraph(
        fMemo, ParNb, From, To, fDynamic, State, [&] { UpdateRunCodes(State); },
        [&](const TExportRun& Run) { AppendText(Run.Text + Run.Start, Run.Stop - Run.Start); });
    fLines.EndLine();
}

void TRtfDocument::Write(TKestoNavigator* StartNav, TKestoNavigator* StopNav,
                         const std::function<void(bool)>& Progress) {
    Emit(HeaderLine());
    CollectColours(StartNav, StopNav);
    PrepareFontCodes();
    Emit(u"{\\colortbl");
    TExportState State = ExportStateAt(StartNav);
    if (!fDynamic) State.Dyn = DynInfoRec{};
    fLines.Text(ColourTableLine() + ParagraphFormat());
    UpdateRunCodes(State);
    fLines.EndLine();
    int32_t First = StartNav->ParNumber(), Last = StopNav->ParNumber();
    for (int32_t p = First; p <= Last; ++p) {
        int32_t From = p == First ? StartNav->ParOffset() : 0;
        int32_t To = p == Last ? StopNav->ParOffset() : GetParLength(*fMemo->IParList()->getParPointers(p));
        if (p != First) State.DynNb = -1;  // each paragraph starts from its own attribute
        WriteParagraph(p, From, To, p == First, p == Last, State);
        Progress(false);
    }
    Emit(u"\\par }");
    fLines.Flush();
    Progress(true);
}

}  // namespace

std::string RtfLineBytes(StringView Line) {
    std::string Out;
    AppendRtfLineBytes(Out, Line);
    return Out;
}

TKestoToRTF::TKestoToRTF(TComponent* AOwner) : TKestoToFormattedText(AOwner) {}

TClipFormat TKestoToRTF::ClipboardFormat() {
    static const TClipFormat Format = RegisterClipboardFormat(u"Rich Text Format");
    return Format;
}

// The same escaped 8-bit form as a stream gets, so nothing outside the code page is lost.
void TKestoToRTF::FormatForClipboard(std::string& Data) {
    Data.clear();
    if (!KestoMemo() || KestoMemo()->SelLength() == 0) return;
    TStringList Lines;
    getFormattedText(KestoMemo()->SelStartNav(), KestoMemo()->SelStopNav(), nullptr, &Lines);
    for (int i = 0; i < Lines.Count(); ++i) {
        if (i > 0) Data += "\r\n";
        Data += RtfLineBytes(Lines.Strings(i));
    }
}

void TKestoToRTF::DefineProperties(TFiler* Filer) {
    TKestoToFormattedText::DefineProperties(Filer);
    Filer->DefineProperty(
        u"RTFLeading", [this](TReader* R) { fRTFLeading = float(R->ReadFloat()); },
        [this](TWriter* W) { W->WriteFloat(fRTFLeading); }, fRTFLeading != -1.0f);
}

void TKestoToRTF::getFormattedText(TKestoNavigator* StartNav, TKestoNavigator* StopNav, TStream* Stream,
                                   TStrings* List) {
    PrepareRange(StartNav->ParNumber(), StopNav->ParNumber());
    StartProgress();
    TRtfDocument Doc(KestoMemo(), DynFormat(), fRTFLeading, Stream, List);
    Doc.Write(StartNav, StopNav, [this](bool Force) { Progress(Force); });
}

}  // namespace kesto

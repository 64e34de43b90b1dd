#include "export/HtmlWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "export/StyledRuns.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {

int32_t UrlContextLow = 1024;
int32_t UrlContextHigh = 1038;

namespace {

constexpr uint8_t ksColourBit = 4;
constexpr uint8_t ksAltFontBit = 5;

bool IsColour(int32_t C) { return C != -1 && C != clNone; }

// "#RRGGBB" at d (nothing for clNone); returns the end.
char* PutHexColour(char* d, TColor C) {
    if (C == clNone) return d;
    static const char Digits[] = "0123456789ABCDEF";
    COLORREF Rgb = static_cast<COLORREF>(ColorToRGB(C));
    const uint8_t Parts[3] = {uint8_t(GetRValue(Rgb)), uint8_t(GetGValue(Rgb)), uint8_t(GetBValue(Rgb))};
    *d++ = '#';
    for (uint8_t v : Parts) {
        *d++ = Digits[v >> 4];
        *d++ = Digits[v & 15];
    }
    return d;
}

// The colour style of a FONT tag at d (at most 41 characters); returns the end.
char* PutColourStyle(char* d, TColor Fg, TColor Bg) {
    char* Begin = d;
    auto Put = [&d](std::string_view S) { d = std::copy(S.begin(), S.end(), d); };
    if (Fg != clNone) {
        Put("color: ");
        d = PutHexColour(d, Fg);
    }
    if (Bg != clNone) {
        if (d != Begin) Put("; ");
        Put("background-color: ");
        d = PutHexColour(d, Bg);
    }
    return d;
}

String HexColour(TColor C) {
    char Buf[8];
    return String(Buf, PutHexColour(Buf, C));
}

String ColourStyle(TColor Fg, TColor Bg) {
    char Buf[48];
    return String(Buf, PutColourStyle(Buf, Fg, Bg));
}

String SizeStyle(int32_t Size) {
    return Size >= 1 ? u"font-size: " + IntToStr(Size) + u"pt" : u"font-size: " + IntToStr(-Size) + u"px";
}

String FontTag(TColor Colour, int32_t Size, const String& Face) {
    String T = u"<FONT ";
    if (!Face.empty()) T += u" FACE=\"" + HtmlEscape(Face) + u"\"";
    if (Colour != clNone) {
        T += u" STYLE=\"" + ColourStyle(Colour, clNone);
        if (Size != 0) T += u"; " + SizeStyle(Size);
        T += u"\"";
    }
    return T + u">";
}

// What the text walk does with a character below 0x80: most are written as they are.
enum TCharKind : uint8_t { ckPlain, ckSpace, ckEntity, ckTab, ckDropped };

constexpr std::array<TCharKind, 0x80> CharKinds = [] {
    std::array<TCharKind, 0x80> K{};
    for (int c = 0; c < 0x20; ++c) K[c] = ckDropped;  // other control characters show nothing
    K[u'\t'] = ckTab;
    K[u' '] = ckSpace;
    K[u'&'] = K[u'<'] = K[u'>'] = ckEntity;
    return K;
}();

// The index of the first character from i on (below Stop) that may need an entity: a
// control character, a blank, "&", "<" or ">". Source text has none for several
// characters at a time.
inline int32_t NextCandidate(PCChar T, int32_t i, int32_t Stop) {
#ifdef __SSE2__
    const __m128i Blank = _mm_set1_epi16(0x20), Zero = _mm_setzero_si128();
    const __m128i Amp = _mm_set1_epi16(u'&'), Lt = _mm_set1_epi16(u'<'), Gt = _mm_set1_epi16(u'>');
    for (; i + 8 <= Stop; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + i));
        __m128i m = _mm_cmpeq_epi16(_mm_subs_epu16(v, Blank), Zero);  // v <= 0x20
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, Amp), _mm_or_si128(_mm_cmpeq_epi16(v, Lt), _mm_cmpeq_epi16(v, Gt))));
        if (const int Bits = _mm_movemask_epi8(m)) return i + (__builtin_ctz(unsigned(Bits)) >> 1);
    }
#endif
    for (; i < Stop; ++i)
        if (T[i] < 0x80 && CharKinds[T[i]] != ckPlain) return i;
    return i;
}

// Links are written only to schemes a reader can follow safely.
bool IsLinkTarget(StringView Target) {
    static const char16_t* const Schemes[] = {u"http://", u"https://", u"ftp://", u"mailto:"};
    for (const char16_t* Scheme : Schemes) {
        StringView S(Scheme);
        if (Target.size() > S.size() && SameText(Target.substr(0, S.size()), S)) return true;
    }
    return false;
}

String UrlTarget(int32_t Kind, const String& Url) {
    switch (Kind) {
        case 1: return u"http://" + Url;
        case 3: return u"mailto:" + Url;
        case 7: return u"ftp://" + Url;
        case 9: return u"gopher://" + Url;
        default: return Url;
    }
}

}  // namespace

String HtmlEscape(StringView Text) {
    String Out;
    Out.reserve(Text.size());
    for (Char c : Text) {
        switch (c) {
            case u'&': Out += u"&amp;"; break;
            case u'<': Out += u"&lt;"; break;
            case u'>': Out += u"&gt;"; break;
            case u'"': Out += u"&quot;"; break;
            default:
                if (c >= 0x20 || c == u'\t') Out += c;
        }
    }
    return Out;
}

// One run of the HTML writer over a range.
class THtmlDocument {
public:
    THtmlDocument(TKestoToHTML& Writer, TStream* Stream, TStrings* List)
        : fW(Writer), fMemo(Writer.KestoMemo()), fDynamic(Writer.DynFormat()), fStream(Stream),
          fLines(Stream, List, Writer.fUTF8 ? TksLineEncoding::Utf8 : TksLineEncoding::Utf16LE),
          fTabStops(fMemo->TabStops()) {}
    void Write(TKestoNavigator* StartNav, TKestoNavigator* StopNav);

private:
    void Emit(StringView Text);
    void WriteFrameStart(bool Whole);
    void WriteFrameEnd(bool Whole);
    void SetRunStyle(TKestoFontStyles S, const DynInfoRec& D);
    void OpenTag(uint8_t Bit, TColor Fg, TColor Bg);
    void AppendText(const TExportRun& Run);
    void AppendSpaces(int32_t Count);
    void StateChanged();
    void FlushUrl();
    bool IsUrl(const DynInfoRec& D) const;
    void WriteParagraph(int32_t ParNb, int32_t From, int32_t To);

    TKestoToHTML& fW;
    TKestoMemo* fMemo;
    bool fDynamic;
    TStream* fStream;
    // The line being assembled is the pending buffer: tags and text go into it until a
    // line is emitted.
    TksLineWriter fLines;
    const int32_t fTabStops;
    // The alternate font's opening tag, the same for the whole document.
    String fAltFontTag;
    // Each level of the tag stack adds one style bit to the level below it.
    std::vector<uint8_t> fStack;
    std::vector<uint8_t> fStackBit;
    TColor fFg = clNone;
    TColor fBg = clNone;
    TExportState fState;
    // An URL being collected: the record that marks it and its text so far.
    bool fInUrl = false;
    int32_t fUrlDynNb = -1;
    int32_t fUrlKind = 0;
    String fUrl;
};

void THtmlDocument::Emit(StringView Text) {
    fLines.Text(Text);
    fLines.EndLine();
}

void THtmlDocument::WriteFrameStart(bool Whole) {
    if (Whole && !fW.fFragment) {
        if (!fW.fDocType.empty()) Emit(u"<!DOCTYPE HTML PUBLIC \"" + HtmlEscape(fW.fDocType) + u"\">");
        if (fW.fHeadTag) {
            Emit(u"<HTML>");
            Emit(u"<HEAD>");
            // Readers need the encoding: without it UTF-8 is taken for an 8-bit code page.
            String Charset = (fStream && !fW.fUTF8) ? u"utf-16" : u"utf-8";
            Emit(u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + Charset + u"\">");
        }
        if (!fW.fTitle.empty()) Emit(u"<TITLE>" + HtmlEscape(fW.fTitle) + u"</TITLE>");
        if (fW.fHeadTag) Emit(u"</HEAD>");
    }
    if (fW.fBodyTag && !fW.fFragment) {
        String Body = u"<BODY";
        String Bg = HexColour(fMemo->Color()), Fg = HexColour(fMemo->Font()->Color());
        if (!Bg.empty()) Body += u" BGCOLOR=" + Bg;
        if (!Fg.empty()) Body += u" TEXT=" + Fg;
        Emit(Body + u">");
    }
    if (fW.fBaseFont)
        Emit(u"<BASEFONT " + FontTag(fMemo->Font()->Color(), fMemo->Font()->Size(), fMemo->Font()->Name()).substr(5));
    const char16_t* Align = fMemo->Alignment() == taRightJustify ? u"RIGHT"
                            : fMemo->Alignment() == taCenter     ? u"CENTER"
                                                                 : u"LEFT";
    Emit(String(u"<DIV ALIGN=") + Align + u">");
    if (!fW.fBaseFont && fW.fForceFont)
        Emit(FontTag(fMemo->Font()->Color(), fMemo->Font()->Size(), fMemo->Font()->Name()));
}

void THtmlDocument::WriteFrameEnd(bool Whole) {
    SetRunStyle(TKestoFontStyles{}, DynInfoRec{});
    if (!fW.fBaseFont && fW.fForceFont) Emit(u"</FONT>");
    Emit(StringView());
    Emit(u"</DIV>");
    if (Whole && !fW.fFragment) {
        if (fW.fBodyTag) Emit(u"</BODY>");
        if (fW.fHeadTag) Emit(u"</HTML>");
    }
}

void THtmlDocument::OpenTag(uint8_t Bit, TColor Fg, TColor Bg) {
    static const std::string_view Simple[] = {"<B>", "<I>", "<U>", "<S>"};
    if (Bit < ksColourBit) {
        fLines.Ascii(Simple[Bit]);
    } else if (Bit == ksColourBit) {
        char Tag[64] = "<FONT STYLE=\"";
        char* End = PutColourStyle(Tag + 13, Fg, Bg);
        *End++ = '"';
        *End++ = '>';
        fLines.Ascii(std::string_view(Tag, size_t(End - Tag)));
    } else {
        if (fAltFontTag.empty())
            fAltFontTag = u"<FONT FACE=\"" + HtmlEscape(fMemo->AltFont()->Name()) + u"\" STYLE=\"" +
                          SizeStyle(fMemo->AltFont()->Size()) + u"\">";
        fLines.Text(fAltFontTag);
    }
}

// Brings the open tags to the effective style of S under D: closes what no longer applies
// (and whatever was opened after it), then opens what is missing, one stack level per bit.
void THtmlDocument::SetRunStyle(TKestoFontStyles S, const DynInfoRec& D) {
    static const std::string_view Closing[] = {"</B>", "</I>", "</U>", "</S>", "</FONT>", "</FONT>"};
    uint8_t E = S.Bits();
    bool FgCounts = false, BgCounts = false;
    if (fDynamic && D.IsActive()) {
        E = D.DynStyle & 0x3F;
        FgCounts = IsColour(D.Foregnd);
        BgCounts = IsColour(D.Backgnd);
    }
    const bool Highlight = (E >> ksColourBit) & 1;
    TColor Fg = FgCounts ? TColor(D.Foregnd) : Highlight ? fMemo->HighlightColor() : clNone;
    TColor Bg = BgCounts ? TColor(D.Backgnd) : Highlight ? fMemo->HighlightBackgnd() : clNone;
    if (FgCounts || BgCounts) E |= 1u << ksColourBit;

    uint8_t Top = fStack.empty() ? 0 : fStack.back();
    uint8_t Close = Top & ~E;
    if ((Fg != fFg || Bg != fBg) && (Top >> ksColourBit & 1)) Close |= 1u << ksColourBit;
    // Tags close in the reverse order they opened, so the markup stays well nested.
    while (!fStack.empty() && (fStack.back() & Close)) {
        fLines.Ascii(Closing[fStackBit.back()]);
        fStack.pop_back();
        fStackBit.pop_back();
    }
    uint8_t K = fStack.empty() ? 0 : fStack.back();
    for (uint8_t Bit = 0; Bit <= ksAltFontBit; ++Bit) {
        if (!((E >> Bit) & 1) || ((K >> Bit) & 1)) continue;
        K |= uint8_t(1u << Bit);
        fStack.push_back(K);
        fStackBit.push_back(Bit);
        OpenTag(Bit, Fg, Bg);
    }
    fFg = Fg;
    fBg = Bg;
}

bool THtmlDocument::IsUrl(const DynInfoRec& D) const {
    return fW.fUrlsAsATags && fDynamic && D.IsActive() && D.Context >= UrlContextLow && D.Context <= UrlContextHigh;
}

void THtmlDocument::FlushUrl() {
    if (!fInUrl) return;
    fInUrl = false;
    String Target = UrlTarget(fUrlKind, fUrl);
    if (IsLinkTarget(Target)) {
        fLines.Ascii("<A href=\"");
        fLines.Text(HtmlEscape(Target));
        fLines.Ascii("\">");
        fLines.Text(HtmlEscape(fUrl));
        fLines.Ascii("</A>");
    } else {
        fLines.Text(HtmlEscape(fUrl));
    }
    fUrl.clear();
}

// At a style code or a dynamic boundary: an URL record starts collecting its text; any other
// state sets the run style.
void THtmlDocument::StateChanged() {
    if (fInUrl && fState.DynNb == fUrlDynNb) return;  // a style code inside the URL
    FlushUrl();
    if (IsUrl(fState.Dyn) && fState.DynNb > 0) {
        fInUrl = true;
        fUrlDynNb = fState.DynNb;
        fUrlKind = fState.Dyn.Context - UrlContextLow;
        return;
    }
    SetRunStyle(fState.Style, fState.Dyn);
}

// Copies the run in stretches between the characters that need an entity (or vanish).
void THtmlDocument::AppendText(const TExportRun& Run) {
    if (fInUrl) {
        fUrl.append(Run.Text + Run.Start, Run.Text + Run.Stop);
        return;
    }
    PCChar T = Run.Text;
    int32_t From = Run.Start;
    for (int32_t i = NextCandidate(T, Run.Start, Run.Stop); i < Run.Stop; i = NextCandidate(T, i + 1, Run.Stop)) {
        const Char c = T[i];
        const TCharKind Kind = CharKinds[c];
        // The last blank of a row of blanks stays a blank, so a line can still break there.
        if (Kind == ckSpace && !(i + 1 < Run.Length && T[i + 1] == u' ')) continue;
        fLines.Text(T + From, size_t(i - From));
        switch (Kind) {
            case ckSpace: {
                // Every blank of the row but its last, within this run, at once: Last is the
                // first blank of the row that stays (or the run's end).
                int32_t Last = i + 1;
                while (Last < Run.Stop && Last + 1 < Run.Length && T[Last + 1] == u' ') ++Last;
                AppendSpaces(Last - i);
                i = Last - 1;
                break;
            }
            case ckEntity: fLines.Ascii(c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : "&gt;"); break;
            case ckTab: AppendSpaces(fTabStops); break;
            default: break;
        }
        From = i + 1;
    }
    fLines.Text(T + From, size_t(Run.Stop - From));
}

// Count non-breaking spaces (none for a count of 0 or less).
void THtmlDocument::AppendSpaces(int32_t Count) {
    static constexpr std::string_view Eight = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    for (; Count >= 8; Count -= 8) fLines.Ascii(Eight);
    if (Count > 0) fLines.Ascii(Eight.substr(0, size_t(Count) * 6));
}

void THtmlDocument::WriteParagraph(int32_t ParNb, int32_t From, int32_t To) {
    WalkExportParagraph(
        fMemo, ParNb, From, To, fDynamic, fState, [this] { StateChanged(); },
        [this](const TExportRun& Run) { AppendText(Run); });
    FlushUrl();
    fLines.Ascii("<BR>");
    fLines.EndLine();
}

void THtmlDocument::Write(TKestoNavigator* StartNav, TKestoNavigator* StopNav) {
    const bool Whole = StartNav->Pos() == 0 && StopNav->Pos() == fMemo->CharCount();
    WriteFrameStart(Whole);
    fState = ExportStateAt(StartNav);
    if (!fDynamic) fState.Dyn = DynInfoRec{};
    SetRunStyle(fState.Style, fState.Dyn);
    int32_t First = StartNav->ParNumber(), Last = StopNav->ParNumber();
    for (int32_t p = First; p <= Last; ++p) {
        int32_t From = p == First ? StartNav->ParOffset() : 0;
        int32_t To = p == Last ? StopNav->ParOffset() : GetParLength(*fMemo->IParList()->getParPointers(p));
        if (p != First) fState.DynNb = -1;  // each paragraph starts from its own attribute
        WriteParagraph(p, From, To);
        fW.Progress(false);
    }
    WriteFrameEnd(Whole);
    fLines.Flush();
}

TKestoToHTML::TKestoToHTML(TComponent* AOwner) : TKestoToFormattedText(AOwner) {}

TClipFormat TKestoToHTML::ClipboardFormat() {
    static const TClipFormat Format = RegisterClipboardFormat(u"HTML Format");
    return Format;
}

std::string TKestoToHTML::Preamble(bool UTF8) const { return UTF8 ? "\xEF\xBB\xBF" : "\xFF\xFE"; }

void TKestoToHTML::getFormattedText(TKestoNavigator* StartNav, TKestoNavigator* StopNav, TStream* Stream,
                                    TStrings* List) {
    PrepareRange(StartNav->ParNumber(), StopNav->ParNumber());
    StartProgress();
    THtmlDocument Doc(*this, Stream, List);
    Doc.Write(StartNav, StopNav);
}

std::string HtmlClipboardData(const std::string& Fragment) {
    static const std::string DocType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static const std::string Head =
        "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head><body><!--StartFragment-->";
    static const std::string Tail = "<!--EndFragment--></body></html>";
    constexpr size_t HeaderSize = 97;
    const size_t StartFragment = HeaderSize + DocType.size() + Head.size();
    const size_t EndFragment = StartFragment + Fragment.size();
    char Header[HeaderSize + 1];
    std::snprintf(Header, sizeof Header, "Version:1.0\r\nStartHTML:%.8zu\r\nEndHTML:%.8zu\r\nStartFragment:%.8zu\r\nEndFragment:%.8zu\r\n",
                  HeaderSize, EndFragment + Tail.size(), StartFragment, EndFragment);
    return std::string(Header) + DocType + Head + Fragment + Tail;
}

void TKestoToHTML::FormatForClipboard(std::string& Data) {
    struct TFragmentScope {
        bool& Flag;
        explicit TFragmentScope(bool& F) : Flag(F) { Flag = true; }
        ~TFragmentScope() { Flag = false; }
    } Scope(fFragment);
    Data = HtmlClipboardData(StringToUtf8(Selection()));
}

void TKestoToHTML::GetPublishedProperties(TPropList& List) {
    TKestoToFormattedText::GetPublishedProperties(List);
    List.AddBool(u"BaseFont", &TKestoToHTML::BaseFont, &TKestoToHTML::SetBaseFont, true);
    List.AddBool(u"BodyTag", &TKestoToHTML::BodyTag, &TKestoToHTML::SetBodyTag, true);
    List.AddString(u"DocType", &TKestoToHTML::DocType, &TKestoToHTML::SetDocType, NoDefault);
    List.AddBool(u"ForceFont", &TKestoToHTML::ForceFont, &TKestoToHTML::SetForceFont, false);
    List.AddBool(u"HeadTag", &TKestoToHTML::HeadTag, &TKestoToHTML::SetHeadTag, true);
    List.AddString(u"Title", &TKestoToHTML::Title, &TKestoToHTML::SetTitle, NoDefault);
    List.AddBool(u"UrlsAsATags", &TKestoToHTML::UrlsAsATags, &TKestoToHTML::SetUrlsAsATags, true);
}

}  // namespace kesto

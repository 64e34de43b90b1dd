/*
 * Converts colours to and from text through one table of value and name pairs, which both
 * directions scan from the top. A value found there is written as its name, and one without a name
 * as "$" and eight hexadecimal digits. Reading tries the names first, then hexadecimal, and leaves
 * all other text to StrToInt. What ColorToString writes, StringToColor therefore reads back to the
 * same value.
 */
#include "platform/graphics/Colors.h"

#include "platform/rtl/SysUtils.h"

namespace kesto {

namespace {

struct TColorName {
    TColor Value;
    const char16_t* Name;
};

// The platform's colour names, in its order (clLtGray and clDkGray share the values of
// clSilver and clGray, so those names are found first).
constexpr TColorName ColorNames[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clLtGray, u"clLtGray"},
    {clDkGray, u"clDkGray"},
    {clScrollBar, u"clScrollBar"},
    {clBackground, u"clBackground"},
    {clActiveCaption, u"clActiveCaption"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clMenu, u"clMenu"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clMenuText, u"clMenuText"},
    {clWindowText, u"clWindowText"},
    {clCaptionText, u"clCaptionText"},
    {clActiveBorder, u"clActiveBorder"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clBtnFace, u"clBtnFace"},
    {clBtnShadow, u"clBtnShadow"},
    {clGrayText, u"clGrayText"},
    {clBtnText, u"clBtnText"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clBtnHighlight, u"clBtnHighlight"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clInfoText, u"clInfoText"},
    {clInfoBk, u"clInfoBk"},
    {clHotLight, u"clHotLight"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuBar, u"clMenuBar"},
    {clNone, u"clNone"},
    {clDefault, u"clDefault"},
};

}  // namespace

// The first match wins, so a value listed twice yields its earlier name. On a miss Ident keeps its
// old content.
bool ColorToIdent(TColor Color, String& Ident) {
    for (const auto& c : ColorNames)
        if (c.Value == Color) {
            Ident = c.Name;
            return true;
        }
    return false;
}

// SameText ignores case, so "CLRED" finds clRed. Color is written on a match only, and callers may
// pass an uninitialised variable if they test the result.
bool IdentToColor(StringView Ident, TColor& Color) {
    for (const auto& c : ColorNames)
        if (SameText(Ident, c.Name)) {
            Color = c.Value;
            return true;
        }
    return false;
}

String ColorToString(TColor Color) {
    String s;
    if (ColorToIdent(Color, s)) return s;
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    s.assign(1, u'$');
    // Negative system colours are shown as their 32-bit pattern: system index 25, which has no
    // name, gives "$FF000019".
    const auto v = static_cast<uint32_t>(Color);
    // Takes the highest four bits first and keeps leading zeros, so 0x123456 becomes "$00123456".
    for (int shift = 28; shift >= 0; shift -= 4) s += Hex[(v >> shift) & 0xF];
    return s;
}

TColor StringToColor(StringView Text) {
    TColor c;
    if (IdentToColor(Text, c)) return c;
    // Hexadecimal colours are written unsigned ($FF000005), so read them as 32 bits.
    if (!Text.empty() && (Text[0] == u'$' || (Text.size() > 2 && Text[0] == u'0' && (Text[1] == u'x' || Text[1] == u'X')))) {
        const size_t start = Text[0] == u'$' ? 1 : 2;
        // Eight digits fill the 32 bits; a longer number would lose its top digits in the shift,
        // so it goes to StrToInt, as does a lone "$".
        if (Text.size() > start && Text.size() - start <= 8) {
            uint32_t v = 0;
            bool ok = true;
            for (size_t i = start; i < Text.size() && ok; ++i) {
                const Char ch = Text[i];
                int d = ch >= u'0' && ch <= u'9' ? ch - u'0'
                        : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                        : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                                   : -1;
                ok = d >= 0;
                // The 0 put in for a bad digit never reaches a caller, because ok is then false
                // and v is dropped.
                v = (v << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
            }
            // "$FF000005" turns negative here and so equals clWindow.
            if (ok) return static_cast<TColor>(v);
        }
    }
    return StrToInt(Text);
}

}  // namespace kesto

// Published properties of the drawing attributes, for component streaming.
#include <mutex>

#include "platform/graphics/Colors.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {

namespace {
// Streaming writes colours by name once the graphics layer has told it the names.
void InstallColorIdents() {
    static std::once_flag once;
    // Every GetPublishedProperties here comes through this call, but the registration runs once.
    // Threads arriving meanwhile wait until it is done, and if it throws, the next caller tries
    // again.
    std::call_once(once, [] {
        RegisterColorIdents(
            [](int64_t Value, String& Ident) { return ColorToIdent(static_cast<TColor>(Value), Ident); },
            [](StringView Ident, int64_t& Value) {
                TColor c;
                if (!IdentToColor(Ident, c)) return false;
                // Widening keeps the sign, so clWindow travels as -16777211 and the cast in the
                // other lambda restores it.
                Value = c;
                return true;
            });
    });
}
}  // namespace

// The defaults given here must agree with TFont's field initialisers, since streaming leaves out a
// property that equals its default.
void TFont::GetPublishedProperties(TPropList& List) {
    InstallColorIdents();
    TPersistent::GetPublishedProperties(List);
    List.AddInteger(u"Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET);
    List.AddColor(u"Color", &TFont::Color, &TFont::SetColor, clWindowText);
    // NoDefault because no value counts as the default: even the initial height is written.
    List.AddInteger(u"Height", &TFont::Height, &TFont::SetHeight, NoDefault);
    List.AddString(u"Name", &TFont::Name, &TFont::SetName, NoDefault);
    List.AddInteger(u"Orientation", &TFont::Orientation, &TFont::SetOrientation, 0);
    // The names stand in the declaration order of TFontPitch, so each one's position is its
    // ordinal; a new enumerator needs its name at the same place.
    List.AddEnum(u"Pitch", &TFont::Pitch, &TFont::SetPitch, {u"fpDefault", u"fpVariable", u"fpFixed"}, fpDefault);
    List.AddEnum(u"Quality", &TFont::Quality, &TFont::SetQuality,
                 {u"fqDefault", u"fqDraft", u"fqProof", u"fqNonAntialiased", u"fqAntialiased", u"fqClearType",
                  u"fqClearTypeNatural"},
                 fqDefault);
    // Size follows from Height, which is stored; Size is listed for editors only.
    List.AddInteger(u"Size", &TFont::Size, &TFont::SetSize, NoDefault).Stored = [](TPersistent*) { return false; };
    List.AddSet(u"Style", &TFont::Style, &TFont::SetStyle, {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"},
                TFontStyles{});
}

void TPen::GetPublishedProperties(TPropList& List) {
    InstallColorIdents();
    TPersistent::GetPublishedProperties(List);
    // The default is asked of each pen, as its constructor may have set another one. For
    // TPen(clRed), red is the default and black differs from it, although clBlack is passed here.
    // The cast is unchecked, so P must be a TPen.
    List.AddColor(u"Color", &TPen::Color, &TPen::SetColor, clBlack).DefaultOf = [](TPersistent* P) {
        return int64_t(static_cast<TPen*>(P)->DefaultColor());
    };
    List.AddEnum(u"Mode", &TPen::Mode, &TPen::SetMode,
                 {u"pmBlack", u"pmWhite", u"pmNop", u"pmNot", u"pmCopy", u"pmNotCopy", u"pmMergePenNot",
                  u"pmMaskPenNot", u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge", u"pmNotMerge", u"pmMask",
                  u"pmNotMask", u"pmXor", u"pmNotXor"},
                 pmCopy);
    List.AddEnum(u"Style", &TPen::Style, &TPen::SetStyle,
                 {u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear", u"psInsideFrame",
                  u"psUserStyle", u"psAlternate"},
                 psSolid);
    // Works as for Color: a pen constructed with width 3 has 3 as its default, not 1.
    List.AddInteger(u"Width", &TPen::Width, &TPen::SetWidth, 1).DefaultOf = [](TPersistent* P) {
        return int64_t(static_cast<TPen*>(P)->DefaultWidth());
    };
}

void TBrush::GetPublishedProperties(TPropList& List) {
    InstallColorIdents();
    TPersistent::GetPublishedProperties(List);
    // Color comes before Style because SetColor turns a clear brush solid. With values applied in
    // this order, a red bsClear brush ends up clear; the other way round it would end up solid.
    List.AddColor(u"Color", &TBrush::Color, &TBrush::SetColor, clWhite);
    List.AddEnum(u"Style", &TBrush::Style, &TBrush::SetStyle,
                 {u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical", u"bsFDiagonal", u"bsBDiagonal", u"bsCross",
                  u"bsDiagCross"},
                 bsSolid);
}

}  // namespace kesto

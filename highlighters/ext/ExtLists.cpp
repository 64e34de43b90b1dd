/*
 * Extends the base keyword and start-stop lists with a scope and a priority per entry, and
 * implements a style object that reports its own edits. Adding an entry goes through the base list
 * first, which yields the index, and the extra fields are then written to the entry at that index.
 * The ini readers take their numbers in a fixed order and end in the same add methods. In
 * THighlightInfo the published style setters notify only on a real change, while Assign copies
 * several fields and notifies once.
 */
#include "highlighters/ext/ExtLists.h"

#include "platform/rtl/TypInfo.h"

namespace kesto {

// ---------------------------------------------------------------------------------------
// TExtKeywordList

int TExtKeywordList::AddExtKeyWord(const String& KeyWord, TWordOptions Options,
                                   TKestoFontStyles Style, int32_t ContextNumber, int32_t Scope,
                                   int32_t Priority, TCursor Cursor, TColor Backgnd,
                                   TColor Foregnd) {
    const int i = AddKeyWord(KeyWord, Options, Style, ContextNumber, Cursor, Backgnd, Foregnd);
    TKeyInfoLen* e = KeyInfoLen(i);
    e->Scope = Scope;
    e->Priority = Priority;
    return i;
}

void TExtKeywordList::SetUpdateState(bool Updating) {
    TKeywordList::SetUpdateState(Updating);
    // Counts only the end of an update, after the base class has handled it, so a matcher
    // comparing Generation sees one step per finished update.
    if (!Updating) ++fGeneration;
}

int TExtKeywordList::AddIniEntry(const String& Key, TksIniValues& Values) {
    // Next consumes a value, so the order of these statements is the text layout. Reading into
    // locals keeps that order, which C++ would not guarantee for calls placed among the arguments.
    auto Options = TWordOptions::FromBits(static_cast<uint8_t>(Values.Next()));
    auto Style = TKestoFontStyles::FromBits(static_cast<uint8_t>(Values.Next()));
    const int32_t Context = Values.Next();
    auto Cursor = static_cast<TCursor>(Values.Next());
    const TColor Back = Values.Next();
    const TColor Fore = Values.Next();
    int32_t Scope = 0, Priority = 0;
    if (!Values.Rest().empty()) {
        Scope = Values.Next();
        Priority = Values.Next();
    }
    return AddExtKeyWord(Key, Options, Style, Context, Scope, Priority, Cursor, Back, Fore);
}

// ---------------------------------------------------------------------------------------
// TExtStartStopList

int TExtStartStopList::AddExStartStopKey(const String& StartKey, const String& StopKey,
                                         TWordOptions Options, TKestoFontStyles Style,
                                         int32_t ContextNumber, int32_t Scope, int32_t Priority,
                                         TCursor Cursor, TColor Backgnd, TColor Foregnd,
                                         TssOptions ssOptions) {
    // The base list takes only the paragraph-stop flag; the full option set is stored in the entry
    // below.
    const int i = AddStartStopKey(StartKey, StopKey, Options, Style, ContextNumber, Cursor, Backgnd,
                                  Foregnd, ssOptions.Contains(ssoParStop));
    StartStopInfo* e = Items(i);
    e->Scope = Scope;
    e->Priority = Priority;
    e->ssOptions = ssOptions;
    return i;
}

int TExtStartStopList::AddIniEntry(const String& StartKey, const String& StopKey,
                                   TksIniValues& Values) {
    auto Options = TWordOptions::FromBits(static_cast<uint8_t>(Values.Next()));
    auto Style = TKestoFontStyles::FromBits(static_cast<uint8_t>(Values.Next()));
    const int32_t Context = Values.Next();
    auto Cursor = static_cast<TCursor>(Values.Next());
    const TColor Back = Values.Next();
    const TColor Fore = Values.Next();
    // Kept raw, because its meaning depends on what follows. A 4 with nothing after it yields just
    // ssoParStop, as any nonzero value does; a 4 followed by 2 and 10 is read as option bits, with
    // scope 2 and priority 10.
    const int32_t c = Values.Next();
    int32_t Scope = 0, Priority = 0;
    TssOptions ss;
    if (!Values.Rest().empty()) {
        Scope = Values.Next();
        Priority = Values.Next();
        ss = TssOptions::FromBits(static_cast<uint8_t>(c));
    } else if (c != 0) {
        ss = {ssoParStop};
    }
    return AddExStartStopKey(StartKey, StopKey, Options, Style, Context, Scope, Priority, Cursor,
                             Back, Fore, ss);
}

// ---------------------------------------------------------------------------------------
// THighlightInfo

void THighlightInfo::Changed() {
    if (OnChange) OnChange(this);
}

void THighlightInfo::SetAltFont(bool Value) {
    if (Value == fAltFont) return;
    fAltFont = Value;
    Changed();
}

void THighlightInfo::SetStyle(TFontStyles Value) {
    if (Value == fStyle) return;
    fStyle = Value;
    Changed();
}

void THighlightInfo::SetBackground(TColor Value) {
    if (Value == fBackground) return;
    fBackground = Value;
    Changed();
}

void THighlightInfo::SetForeground(TColor Value) {
    if (Value == fForeground) return;
    fForeground = Value;
    Changed();
}

void THighlightInfo::Assign(TPersistent* Source) {
    // The cast gives null for a null source as well as for another class, and both go to the base
    // Assign.
    auto* s = dynamic_cast<THighlightInfo*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Written to the fields directly, since going through the setters could run OnChange once per
    // field, with the object half copied.
    fAltFont = s->fAltFont;
    fStyle = s->fStyle;
    fBackground = s->fBackground;
    fForeground = s->fForeground;
    Changed();
}

TKestoFontStyles THighlightInfo::KestoStyle() const {
    // Only the four font style bits pass, so no higher bit can be mistaken for another flag of the
    // wider set.
    auto st = TKestoFontStyles::FromBits(uint8_t(fStyle.Bits() & 0x0F));
    if (fAltFont) st.Include(kfsAltFont);
    return st;
}

void THighlightInfo::GetPublishedProperties(TPropList& List) {
    TPersistent::GetPublishedProperties(List);
    using H = THighlightInfo;
    // The writers use the setters, so a changed value set through a property notifies as well;
    // Cursor is the exception, as SetCursor only stores.
    List.AddBool<H>(
        u"AltFont", [](H* h) { return h->AltFont(); }, [](H* h, bool v) { h->SetAltFont(v); },
        false);
    List.AddSet<H>(
        u"Style", [](H* h) { return h->Style(); }, [](H* h, TFontStyles v) { h->SetStyle(v); },
        {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"}, NoDefault);
    List.AddColor<H>(
        u"Background", [](H* h) { return h->Background(); },
        [](H* h, TColor v) { h->SetBackground(v); }, NoDefault);
    List.AddColor<H>(
        u"Foreground", [](H* h) { return h->Foreground(); },
        [](H* h, TColor v) { h->SetForeground(v); }, NoDefault);
    List.AddInteger<H>(
        u"Cursor", [](H* h) { return h->Cursor(); },
        [](H* h, int32_t v) { h->SetCursor(TCursor(v)); }, 0);
}

}  // namespace kesto

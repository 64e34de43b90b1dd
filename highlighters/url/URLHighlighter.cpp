/*
 * Recognises URLs and mail addresses in a paragraph, lays a pair of style codes around each, and
 * opens the one under the mouse. ApplyKeywordsList scans an upper-case window of the text,
 * MatchRow finds a key of ksURLTable, and LayURL extends it to the whole address and places the
 * codes. The codes carry the table row as keyword index and context, which TakeURL later reads
 * back to rebuild the address. Notify drives the launching: TakeURL fills fContextString, and
 * Launch passes it through OnURLLaunch and MayOpen. Launching needs the keyword base kept in
 * fJoined, so a memo must have been parsed first.
 */
#include "highlighters/url/URLHighlighter.h"

#include <algorithm>

#include "highlighters/ext/ExtHighlighter.h"
#include "memo/Memo.h"
#include "platform/controls/Messages.h"
#include "platform/controls/OpenURL.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

// Keys must be upper case, since they are compared with upper-cased text. The last column is false
// for a key that stands inside the address ("@") and true for one that begins it. A row's position
// is part of its keyword index and context, and TakeURL tests rows 1, 3, 7 and 9 by number, so
// rows may be appended but not reordered. No key is a prefix of another, so at most one row fits
// at a given position.
const URLRecord ksURLTable[ksURLRowCount] = {
    {u"HTTP://", urlWeb, true},   {u"WWW.", urlWeb, true},          {u"MAILTO:", urlEmail, true},
    {u"@", urlEmail, false},      {u"NEWS:", urlNNTP, true},        {u"NNTP://", urlNNTP, true},
    {u"FTP://", urlFile, true},   {u"FTP.", urlFile, true},         {u"GOPHER://", urlOther, true},
    {u"GOPHER.", urlOther, true}, {u"TELNET://", urlOther, true},   {u"TN3270://", urlOther, true},
    {u"WAIS://", urlOther, true}, {u"PROSPERO://", urlOther, true}, {u"HTTPS://", urlWeb, true},
    {u"FILE://", urlFile, true},
};

namespace {

int32_t KeyLength(int Row) { return int32_t(std::char_traits<char16_t>::length(ksURLTable[Row].Key)); }

// The longest key.
const int32_t kMaxKey = [] {
    int32_t m = 0;
    for (int i = 0; i < ksURLRowCount; ++i) m = std::max(m, KeyLength(i));
    return m;
}();

// Tab, space, both quotes, round brackets and angle brackets end an address. Commas, dots and
// semicolons do not, as they may occur within one.
bool IsURLDelimiter(Char c) {
    switch (c) {
        case 9:
        case 32:
        case 34:
        case 39:
        case 40:
        case 41:
        case 60:
        case 62: return true;
        default: return false;
    }
}
bool IsTrailingPunct(Char c) { return c == 44 || c == 46 || c == 59; }

int32_t CodeCount(const ParInfo& Par) { return GetDynCount(Par); }
// The paragraph must have its extra data and k must be a valid index. The reference dies as soon
// as codes are inserted or erased.
DynInfoRec& CodeAt(ParInfo& Par, int32_t k) { return Par.ParExtra()->DynCodes[size_t(k)]; }

// Index of the last code of Par at or before Offset; -1 when none.
int32_t LastCodeAtOrBefore(const ParInfo& Par, int32_t Offset) { return ksFirstCodeAfter(Par, Offset) - 1; }

// Folds ASCII letters only, which is enough for comparing schemes and does not depend on a locale.
String Lower(String S) {
    for (Char& c : S)
        if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    return S;
}

}  // namespace

TURLHighlighter::TURLHighlighter(TComponent* AOwner)
    : TKestoHighlighter(AOwner),
      fNav1(std::make_unique<TKestoNavigator>(nullptr)),
      fNav2(std::make_unique<TKestoNavigator>(nullptr)) {
    // The two navigators start without a memo; ApplyKeywordsList attaches them for the length of
    // one pass.
    struct Def {
        TFontStyle Style;
        TColor Back, Fore;
    };
    const Def defs[5] = {{fsUnderline, clNone, 0xFF0000},
                         {fsUnderline, clNone, 0x8000},
                         {fsUnderline, clNone, 255},
                         {fsUnderline, clNone, 0xFF00FF},
                         {fsItalic, clInfoBk, 0xC0C0C0}};
    for (int i = 0; i < 5; ++i) {
        fStyles[i] = std::make_unique<THighlightInfo>();
        fStyles[i]->SetStyle(TFontStyles{defs[i].Style});
        fStyles[i]->SetBackground(defs[i].Back);
        fStyles[i]->SetForeground(defs[i].Fore);
        fStyles[i]->SetCursor(crHandPoint);
        // Attached after the values are set, so the construction itself triggers no
        // re-application.
        fStyles[i]->OnChange = [this](TObject* S) { HighlightChange(S); };
    }
}

TURLHighlighter::~TURLHighlighter() {
    // The joined memos may outlive this object and hold it as a listener, so it is taken off both
    // lists and the free notification before it goes.
    for (const TJoined& j : fJoined) {
        if (j.Memo->NotifyList()) j.Memo->NotifyList()->Unregister(this);
        if (j.Memo->MsgList()) j.Memo->MsgList()->Unregister(this);
        j.Memo->RemoveFreeNotification(this);
    }
    fJoined.clear();
    for (auto& s : fStyles) s->OnChange = nullptr;
}

void TURLHighlighter::Notification(TComponent* AComponent, TOperation Operation) {
    TKestoHighlighter::Notification(AComponent, Operation);
    // A memo being destroyed must leave fJoined at once, or the destructor above would later use a
    // dangling pointer.
    if (Operation == opRemove)
        if (TJoined* j = Joined(AComponent)) Forget(j->Memo);
}

// Compares addresses only and never looks into the memo, so it can be asked about a component that
// is being removed.
TURLHighlighter::TJoined* TURLHighlighter::Joined(TComponent* Memo) {
    for (TJoined& j : fJoined)
        if (static_cast<TComponent*>(j.Memo) == Memo) return &j;
    return nullptr;
}

// Drops only this object's own record. Unregistering from the memo's lists is left to the caller,
// since in Notification the memo is already going away.
void TURLHighlighter::Forget(TKestoMemo* Memo) {
    std::erase_if(fJoined, [Memo](const TJoined& j) { return j.Memo == Memo; });
    if (fMemo == Memo) {
        fMemo = nullptr;
        fContextString.clear();
    }
}

// Remembers the keyword base of this memo, without which its URL codes could not be told from
// those of other highlighters. Controls that are no TKestoMemo are highlighted but not joined.
void TURLHighlighter::Join(TKestoMemoBase* Base, int32_t KeywordBase) {
    auto* memo = dynamic_cast<TKestoMemo*>(Base);
    if (!memo) return;
    if (TJoined* j = Joined(memo)) {
        // The base can change when keywords are added ahead in the chain, so each pass that
        // touches codes refreshes it.
        j->KeywordBase = KeywordBase;
    } else {
        fJoined.push_back({memo, KeywordBase});
        memo->FreeNotification(this);
    }
    if (fLaunchURLs && memo != fMemo) fMemo = memo;
    if (fLaunchURLs && memo->NotifyList()) memo->NotifyList()->Register(this);
}

bool TURLHighlighter::IsURLRecord(const DynInfoRec& Rec, int32_t KeywordBase) {
    const int32_t lv = DynToLevel(Rec);
    if (lv < 0 || lv > 15) return false;
    const int32_t k = Rec.KeyIndex[lv];
    return k >= KeywordBase && k < KeywordBase + ksURLRowCount;
}

// The scope decides which URLs LayURL accepts, so a real change re-applies the keywords in all
// memos.
void TURLHighlighter::SetScope(int32_t V) {
    if (V == fScope) return;
    fScope = V;
    HighlightChange(this);
}

void TURLHighlighter::SetPriority(bool V) {
    if (V == fPriority) return;
    fPriority = V;
    HighlightChange(this);
}

// The sender does not matter: any change re-applies the keywords of every memo served. Nothing
// happens while loading or designing; Loaded makes up for the changes skipped during loading.
void TURLHighlighter::HighlightChange(TObject*) {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
    for (int i = 0; i < MemoList()->Count(); ++i)
        if (auto* host = static_cast<IksHighlightHost*>(MemoList()->Items(i))) host->ReApplyKeywords();
}

void TURLHighlighter::Loaded() {
    // The inherited call comes first because it ends the loading state; before it, HighlightChange
    // would return without effect.
    TKestoHighlighter::Loaded();
    HighlightChange(this);
}

// ---------------------------------------------------------------------------------------
// Recognition

// A URL that ends just before Start, with only trailing punctuation between, may grow:
// its codes go and the scan starts at its beginning.
bool TURLHighlighter::ReopenBefore(ParInfo& Par, int32_t& StartOff, int32_t KeywordBase) {
    // k is taken as the closing code and k - 1 as the opening one, so at least two codes are
    // needed.
    const int32_t k = LastCodeAtOrBefore(Par, StartOff);
    if (k < 1) return false;
    const DynInfoRec& open = CodeAt(Par, k - 1);
    const DynInfoRec& close = CodeAt(Par, k);
    if (!IsURLRecord(open, KeywordBase)) return false;
    // The opening code is the one the record's own length leads to, or none is removed.
    if (open.DynOffset + int32_t(open.StartKlen) != close.DynOffset) return false;
    for (int32_t o = close.DynOffset; o < StartOff; ++o)
        if (!IsTrailingPunct(Par.ParText[o])) return false;
    // Copied before the erase, because open refers to an element of the very array that is about
    // to shrink.
    const int32_t from = open.DynOffset;
    TDynInfoArray& C = Par.ParExtra()->DynCodes;
    C.erase(C.begin() + (k - 1), C.begin() + (k + 1));
    StartOff = from;
    return true;
}

// Returns the table row whose key stands at P, or -1. Up holds upper-cased text from W0 to W1, so
// it is indexed by P - W0, while Text is the whole paragraph and is indexed by P.
int TURLHighlighter::MatchRow(PCChar Up, PCChar Text, int32_t ParLen, int32_t W0, int32_t W1, int32_t P,
                              int32_t StartOff) const {
    for (int i = 0; i < ksURLRowCount; ++i) {
        const URLRecord& r = ksURLTable[i];
        const int32_t L = KeyLength(i);
        if (P + L + 1 <= StartOff || P + L >= W1 || P + L >= ParLen) continue;
        if (!std::equal(r.Key, r.Key + L, Up + (P - W0))) continue;
        // A beginning key needs a delimiter or the paragraph start before it, so "xwww.a" does not
        // match; "@" needs the opposite, a character of the name before it.
        if (r.StartURL) {
            if (P > 0 && !IsURLDelimiter(Text[P - 1])) continue;
        } else if (P == 0 || IsURLDelimiter(Text[P - 1])) {
            continue;
        }
        // Something must follow the key: "joe@ home" is no address.
        if (IsURLDelimiter(Text[P + L])) continue;
        return i;
    }
    return -1;
}

// Lays the URL of Row whose key stands at A; B comes back as its end (A when not laid).
bool TURLHighlighter::LayURL(TKestoMemoBase* Memo, int32_t ParNb, int32_t Row, int32_t A, int32_t& B,
                             int32_t KeywordBase) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(ParNb);
    const int32_t len = GetParLength(*par);
    PCChar t = par->ParText;
    const URLRecord& row = ksURLTable[Row];
    if (!row.StartURL)
        while (A > 0 && !IsURLDelimiter(t[A - 1])) --A;
    B = A + KeyLength(Row);
    const DynInfoRec afterKey = ksRecordBefore(*par, ksFirstCodeAfter(*par, B));
    while (B < len && !IsURLDelimiter(t[B])) ++B;
    while (A + 1 < B && IsTrailingPunct(t[B - 1])) --B;
    // Looks for codes strictly inside the address. Without priority, such a code means that
    // something else has styled part of it, and the URL gives way; a code exactly at A does not
    // count.
    const int32_t ia = ksFirstCodeAfter(*par, A);
    const bool codeInside = ia < CodeCount(*par) && CodeAt(*par, ia).DynOffset < B;
    if (!fPriority && codeInside) return false;
    const DynInfoRec atA = ksRecordBefore(*par, ia);
    // The URL adds one level, so there must be room for it both at its start and after its key.
    if (DynToLevel(atA) + 1 >= ksMaxDynLevel || DynToLevel(afterKey) + 1 >= ksMaxDynLevel) return false;
    const int32_t ctx = DynToContext(atA);
    // A handler decides alone, and neither fScope nor fPriority is consulted after it. Without
    // one, the context at the start must equal fScope unless priority is set.
    if (OnURL) {
        if (!OnURL(this, int16_t(ctx), row.URLSpecie)) return false;
    } else if (!fPriority && ctx != fScope) {
        return false;
    }
    // The length is stored in 16 bits below, so a longer run is cut to 65535 characters.
    B = std::min(B, A + 65535);
    const THighlightInfo* st = StyleOf(row.URLSpecie);
    // The new record starts as a copy of the one in force at the end of the URL; the fields that
    // make it a URL record are then overwritten.
    DynInfoRec r = ksRecordBefore(*par, ksFirstCodeAfter(*par, B));
    const int32_t lv = DynToLevel(afterKey) + 1;
    r.DynStyle = uint8_t((st->Style().Bits() & 0x0F) | ksDynLevelRecord);
    r.Level = int8_t(lv);
    if (!afterKey.IsActive() || DynToLevel(afterKey) < 0) r.CollpsLevel = 0;
    // Clears the key indexes of deeper levels, which the copied record may still hold from another
    // section.
    for (int32_t l = lv + 1; l < 16; ++l) r.KeyIndex[l] = 0;
    r.KeyIndex[lv] = int16_t(KeywordBase + Row);
    r.Backgnd = ksDynColor(st->Background());
    r.Foregnd = ksDynColor(st->Foreground());
    r.Cursor = st->Cursor();
    // The row is stored twice, here and in KeyIndex, and TakeURL accepts a record only when both
    // agree.
    r.Context = fBaseContext + Row;
    r.CollpsState = {};
    // ReopenBefore uses this length to find the closing code and TakeURL to find the end, so it
    // must be the exact distance between the two codes.
    r.StartKlen = r.StopKLen = uint16_t(B - A);
    // The navigators must already be attached to the memo, which ApplyKeywordsList does before it
    // calls this method.
    ksPlaceNav(fNav1.get(), L, ParNb, A, ia);
    ksPlaceNav(fNav2.get(), L, ParNb, B, ksFirstCodeAfter(*par, B));
    SetDynStyleP(L, fNav1.get(), fNav2.get(), r, true, false);
    return true;
}

// Works on the paragraph of Start alone; a Stop in another paragraph counts as the end of this
// one. The navigators come back at their original offsets, with code indexes that fit the codes
// now laid.
void TURLHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    TKestoMemoBase* memo = Start->KMemo();
    TParagraphsList* L = memo->IParList();
    const int32_t parNb = Start->ParNumber();
    pParInfo par = L->getParPointers(parNb);
    const int32_t len = GetParLength(*par);
    if (len == 0) return;
    auto* host = dynamic_cast<IksHighlightHost*>(memo);
    if (!host) return;
    // Kept apart from the scan range, which may move back, so the navigators can be restored at
    // the end.
    const int32_t origStart = Start->ParOffset();
    const int32_t origStop = Stop->ParNumber() == parNb ? std::min(Stop->ParOffset(), len) : len;
    fNav1->SetKMemo(memo);
    fNav2->SetKMemo(memo);
    int32_t startOff = std::min(origStart, len), stopOff = std::max(origStop, startOff);
    // Reopening already removes codes, so it counts as a change even if no URL is laid again.
    bool touched = par->ParExtra() && ReopenBefore(*par, startOff, KeywordBase);

    // The window: up to one key and a character on either side.
    const int32_t w0 = startOff - std::min(startOff, kMaxKey + 1);
    // With the longest key at 11, up to 12 characters are added on each side: a range of 100 to
    // 105 in a paragraph of 500 gives a window of 88 to 117. The minimum keeps it within the
    // paragraph.
    const int32_t w1 = stopOff + std::min(len - stopOff, kMaxKey + 1);
    const String up(host->GetUpText(par, parNb, w0, w1 - w0), size_t(w1 - w0));
    // The stop offset itself is included, since a key can begin there.
    for (int32_t p = w0; p <= stopOff && p < len;) {
        // Fetched again on each turn, because laying a URL changes the codes of the paragraph.
        par = L->getParPointers(parNb);
        const int row = MatchRow(up.data(), par->ParText, len, w0, w1, p, startOff);
        if (row < 0) {
            ++p;
            continue;
        }
        int32_t b = p;
        if (LayURL(memo, parNb, row, p, b, KeywordBase)) {
            touched = true;
            // Goes on behind the URL, so a key within it is not laid again; the maximum guarantees
            // progress. After a refusal the scan moves by one character and may still find another
            // key.
            p = std::max(b, p + 1);
        } else {
            ++p;
        }
    }
    // New or removed codes make cached code indexes stale, so the memo's navigators are
    // invalidated and Start and Stop placed afresh. A memo is joined only here, when its codes
    // changed.
    if (touched) {
        Join(memo, KeywordBase);
        par = L->getParPointers(parNb);
        InvalidateNavs(memo->INavigators(), par->StartOffset, parNb);
        ksPlaceNav(Start, L, parNb, std::min(origStart, len), ksFirstCodeAfter(*par, std::min(origStart, len)));
        if (Stop->ParNumber() == parNb) ksPlaceNav(Stop, L, parNb, origStop, ksFirstCodeAfter(*par, origStop));
    }
    // Detached so that neither navigator keeps pointing to a memo that may be gone before the next
    // pass.
    fNav1->SetKMemo(nullptr);
    fNav2->SetKMemo(nullptr);
}

// ---------------------------------------------------------------------------------------
// Launching

bool TURLHighlighter::MayOpen(const String& Url) const {
    // Checks a URL before it is handed to the system. Blanks, control characters and backslashes
    // are refused anywhere in it.
    if (Url.empty()) return false;
    for (Char c : Url)
        if (c <= 32 || (c >= 0x7F && c <= 0x9F) || c == u'\\') return false;
    size_t i = 0;
    auto isAlpha = [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    // Reads a scheme: a letter, then letters, digits, "+", "-" or ".", up to a colon. When the
    // first character is no letter, i stays 0 and the URL counts as having no scheme.
    if (isAlpha(Url[0])) {
        i = 1;
        while (i < Url.size() && (isAlpha(Url[i]) || (Url[i] >= u'0' && Url[i] <= u'9') || Url[i] == u'+' ||
                                  Url[i] == u'-' || Url[i] == u'.'))
            ++i;
    }
    // Only fAllowNoScheme decides here. A host with a port, such as "localhost:80", does not come
    // this way: "localhost" reads as its scheme and must be in the list.
    if (i == 0 || i >= Url.size() || Url[i] != u':') return fAllowNoScheme;
    const String scheme = Lower(Url.substr(0, i));
    if (i + 1 >= Url.size()) return false;  // a scheme and nothing else
    const String list = Lower(fAllowedSchemes);
    size_t a = 0;
    // Splits the list at commas and blanks and compares whole entries, ignoring case. With
    // "http,https" the scheme "https" fails on the entry at 0 to 4 and matches the one at 5 to 10.
    // An empty list admits no scheme.
    while (a < list.size()) {
        size_t b = a;
        while (b < list.size() && list[b] != u',' && list[b] != u' ') ++b;
        if (b > a && list.compare(a, b - a, scheme) == 0) return true;
        a = b + 1;
    }
    return false;
}

// The URL under the mouse, when it is one this highlighter laid: exactly its range, with
// the scheme its row implies in front.
void TURLHighlighter::TakeURL(TKestoMemo* Memo) {
    // Cleared first, so that each early return below leaves nothing to launch.
    fContextString.clear();
    const TJoined* j = Joined(Memo);
    TKestoNavigator* mouse = Memo->MouseNav();
    if (!j || !mouse || mouse->Pos() >= Memo->CharCount()) return;
    TParagraphsList* L = Memo->IParList();
    const int32_t pn = mouse->ParNumber(), off = mouse->ParOffset();
    pParInfo par = L->getParPointers(pn);
    const int32_t len = GetParLength(*par);
    // The URL's opening code is the last code at or before the mouse; any other code in between
    // means the mouse is not directly on a URL record.
    const int32_t k = LastCodeAtOrBefore(*par, off);
    if (k < 0 || off >= len) return;
    const DynInfoRec& r = CodeAt(*par, k);
    if (!IsURLRecord(r, j->KeywordBase)) return;
    // Recovers the row from the context and demands that the keyword index names the same one, so
    // a foreign record that merely falls into the index range is refused.
    const int32_t row = r.Context - fBaseContext;
    if (row < 0 || row >= ksURLRowCount || r.KeyIndex[DynToLevel(r)] != j->KeywordBase + row) return;
    const int32_t a = r.DynOffset, b = std::min(len, a + int32_t(r.StartKlen));
    // The closing code normally takes over at b; this check also holds when the stored length and
    // the text no longer agree.
    if (off >= b) return;
    String url(par->ParText + a, size_t(b - a));
    const String upper = [&] {
        String u = url;
        for (Char& c : u)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        return u;
    }();
    if (row == 3)
        url = u"mailto:" + url;
    else if (row == 7)
        url = u"ftp://" + url;
    else if (row == 9)
        url = u"gopher://" + url;
    // A bare "www." name is a web address: without a scheme it could be taken for a file.
    else if (row == 1 && upper.starts_with(u"WWW."))
        url = u"http://" + url;
    fContextString = url;
}

// Works on a copy, because a handler may change the memo and thereby clear fContextString. MayOpen
// comes after the handler, so consent there does not replace the scheme check.
void TURLHighlighter::Launch() {
    String url = fContextString;
    if (url.empty()) return;
    if (OnURLLaunch && !OnURLLaunch(this, url)) return;
    if (!MayOpen(url)) return;
    ksOpenURL(url);
}

// Ends the wait for a double click: stops listening to messages and forgets the URL. When this
// object was not listening, it returns false and leaves fContextString as it is.
bool TURLHighlighter::DeNotify(TKestoMemo* Memo) {
    if (!Memo || !Memo->MsgList() || Memo->MsgList()->IndexOfListener(this) < 0) return false;
    Memo->MsgList()->Unregister(this);
    fContextString.clear();
    return true;
}

// Memo still uses this highlighter, directly or down a chain of sub-highlighters.
bool TURLHighlighter::Serves(TKestoMemo* Memo) const {
    TKestoHighlighter* h = Memo->Highlighter();
    // The depth limit ends the walk even if sub-highlighters were linked in a circle.
    for (int depth = 0; h && depth < 64; ++depth) {
        if (h == this) return true;
        auto* ext = dynamic_cast<TCustomExtHighlighter*>(h);
        h = ext ? ext->SubHighlighter() : nullptr;
    }
    return false;
}

void TURLHighlighter::Leave(TKestoMemo* Memo) {
    if (Memo->NotifyList()) Memo->NotifyList()->Unregister(this);
    if (Memo->MsgList()) Memo->MsgList()->Unregister(this);
    // Must come before Forget, which removes the record that Joined looks for.
    if (Joined(Memo)) Memo->RemoveFreeNotification(this);
    Forget(Memo);
}

void TURLHighlighter::Notify(TComponent* Sender, TksEvents Events) {
    auto* memo = dynamic_cast<TKestoMemo*>(Sender);
    if (!memo) return;
    // A control that no longer uses this highlighter is left at its next notification.
    if (!Serves(memo)) {
        // Leaving here spares the memo from having to tell the highlighter when it is replaced.
        Leave(memo);
        return;
    }
    // Only the left button opens: the right one belongs to the context menu.
    if (fLaunchURLs && Events.Contains(kseContext)) {
        // Set by an earlier double click; it swallows one context event, so that click does not
        // take or open the URL a second time.
        if (fDblClick) {
            fDblClick = false;
            return;
        }
        TakeURL(memo);
        if (fContextString.empty()) return;
        // With DblClickLaunch the URL stays in fContextString and the memo's messages are watched
        // for the second click; otherwise it is opened at once and forgotten.
        if (fDblClickLaunch) {
            if (memo->MsgList()) memo->MsgList()->Register(this);
        } else {
            Launch();
            fContextString.clear();
        }
        return;
    }
    if (fLaunchURLs && Events.Contains(kseRightContext)) return;
    // After an edit the remembered address may no longer match the text, so the wait is given up.
    if (Events.Contains(kseChange)) {
        DeNotify(memo);
        return;
    }
    if (!Events.Contains(kseMessage)) return;
    const uint32_t msg = memo->WinMsg.Msg;
    // The double click only sets the flag; the launch waits for the button to come up. The flag
    // outlives that and is cleared by the next context event, key or button press.
    if (msg == WM_LBUTTONDBLCLK) {
        fDblClick = true;
    } else if (msg == WM_LBUTTONUP) {
        if (fDblClick && !fContextString.empty()) {
            Launch();
            // Moves the caret to the mouse position once the URL has been launched.
            if (memo->MouseNav()) memo->SetSelStart(memo->MouseNav()->Pos());
        }
        // A key, a new left press or a message from 516 to 526 means the user has gone on to
        // something else, so the pending URL is dropped.
        DeNotify(memo);
    } else if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || (msg >= 516 && msg <= 526)) {
        fDblClick = false;
        DeNotify(memo);
    }
}

// The last argument of a plain property is its default and has to match the value a new component
// starts with.
void TURLHighlighter::GetPublishedProperties(TPropList& List) {
    TKestoHighlighter::GetPublishedProperties(List);
    using H = TURLHighlighter;
    List.AddBool<H>(
        u"AllowNoScheme", [](H* h) { return h->AllowNoScheme(); }, [](H* h, bool v) { h->SetAllowNoScheme(v); }, false);
    List.AddString<H>(
        u"AllowedSchemes", [](H* h) { return h->AllowedSchemes(); },
        [](H* h, const String& v) { h->SetAllowedSchemes(v); }, NoDefault);
    List.AddInteger<H>(
        u"BaseContext", [](H* h) { return h->BaseContext(); }, [](H* h, int32_t v) { h->SetBaseContext(v); }, 1024);
    List.AddBool<H>(
        u"DblClickLaunch", [](H* h) { return h->DblClickLaunch(); }, [](H* h, bool v) { h->SetDblClickLaunch(v); },
        false);
    List.AddPersistent<H>(u"EmailURL", [](H* h) -> TPersistent* { return h->EmailURL(); });
    List.AddPersistent<H>(u"FileURL", [](H* h) -> TPersistent* { return h->FileURL(); });
    List.AddBool<H>(
        u"LaunchURLs", [](H* h) { return h->LaunchURLs(); }, [](H* h, bool v) { h->SetLaunchURLs(v); }, true);
    List.AddPersistent<H>(u"NNTP_URL", [](H* h) -> TPersistent* { return h->NNTP_URL(); });
    List.AddPersistent<H>(u"OtherURL", [](H* h) -> TPersistent* { return h->OtherURL(); });
    List.AddBool<H>(
        u"Priority", [](H* h) { return h->Priority(); }, [](H* h, bool v) { h->SetPriority(v); }, false);
    List.AddInteger<H>(
        u"Scope", [](H* h) { return h->Scope(); }, [](H* h, int32_t v) { h->SetScope(v); }, 0);
    List.AddPersistent<H>(u"WebURL", [](H* h) -> TPersistent* { return h->WebURL(); });
    List.AddMethod(u"OnURL");
    List.AddMethod(u"OnURLLaunch");
}

// The factory returns a plain new object; its lifetime is tied to the Owner passed in.
void RegisterURLHighlighter() {
    RegisterComponentClass(u"TURLHighlighter", [](TComponent* Owner) { return new TURLHighlighter(Owner); });
}

}  // namespace kesto

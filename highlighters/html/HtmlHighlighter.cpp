/*
 * Parses HTML for highlighting in small steps, each confined to one paragraph. A step reads the
 * style record in force at its offset, lets that record's context choose a scanner, removes the
 * old codes it passes and lays new ones. The parse state thus lives in the records themselves: the
 * context tells what may come next, and the section key tells which element or kind of script is
 * open. FindStart opens sections and moves through a tag, FindStop closes them, and both hand over
 * to the sub-highlighter where it applies. Each successful step must finish with TStep::Done,
 * which places the navigators for the next one.
 */
#include "highlighters/html/HtmlHighlighter.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/StartStopParser.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

// A = attributes, C = a closing tag is recognised.
constexpr bool A = true, C = true, n = false;
// The row number is the key laid in the records, so the order matters. Row 0 must stay SCRIPT,
// because FindStop recognises a script by key 0. Row 1 also stands in for names known only from
// the keyword list and for every name in XML syntax, which works because both its flags are set.
const HtmlElementRecord kElements[THtmlHighlighter::ElementCount] = {
    {u"SCRIPT", A, n},   {u"A", A, C},        {u"ADDRESS", A, C},    {u"ACRONYM", A, C},  {u"APPLET", A, C},
    {u"AREA", A, C},     {u"B", n, C},        {u"BASE", A, n},       {u"BASEFONT", A, n}, {u"BGSOUND", A, C},
    {u"BIG", A, C},      {u"BLINK", A, C},    {u"BLOCKQUOTE", A, C}, {u"BODY", A, C},     {u"BR", n, n},
    {u"BUTTON", A, C},   {u"CAPTION", A, C},  {u"CITE", A, C},       {u"CENTER", A, C},   {u"CODE", A, C},
    {u"COL", A, C},      {u"COLGROUP", A, C}, {u"COMMENT", A, C},    {u"DD", A, C},       {u"DEL", A, C},
    {u"DFN", A, C},      {u"DIR", A, C},      {u"DIV", A, C},        {u"DL", A, C},       {u"DT", A, C},
    {u"EM", A, C},       {u"EMBED", A, C},    {u"FIELDSET", A, C},   {u"FORM", A, C},     {u"FONT", A, C},
    {u"FRAME", A, n},    {u"FRAMESET", A, C}, {u"H1", A, C},         {u"H2", A, C},       {u"H3", A, C},
    {u"H4", A, C},       {u"H5", A, C},       {u"H6", A, C},         {u"HEAD", n, C},     {u"HR", A, C},
    {u"HTML", n, C},     {u"I", n, C},        {u"IFRAME", A, C},     {u"ILAYER", A, C},   {u"IMG", A, n},
    {u"INPUT", A, n},    {u"INS", A, C},      {u"ISINDEX", A, C},    {u"KBD", A, C},      {u"KEYGEN", A, C},
    {u"LABEL", A, C},    {u"LAYER", A, C},    {u"LEGEND", A, C},     {u"LI", A, C},       {u"LINK", A, C},
    {u"LISTING", A, C},  {u"MAP", A, C},      {u"MARQUEE", A, C},    {u"MENU", A, C},     {u"META", A, n},
    {u"MULTICOL", A, C}, {u"NEXTID", A, C},   {u"NOBR", A, C},       {u"NOEMBED", A, C},  {u"NOFRAMES", A, C},
    {u"NOLAYER", A, C},  {u"NOSCRIPT", A, C}, {u"OBJECT", A, C},     {u"OL", A, C},       {u"OPTION", A, C},
    {u"P", A, C},        {u"PARAM", A, C},    {u"PLAINTEXT", A, C},  {u"Q", A, C},        {u"S", n, C},
    {u"SAMP", A, C},     {u"SELECT", A, C},   {u"SOUND", A, C},      {u"SMALL", A, C},    {u"SPACER", A, C},
    {u"SPAN", A, C},     {u"STRIKE", A, C},   {u"STRONG", A, C},     {u"STYLE", A, C},    {u"SUB", A, C},
    {u"SUP", A, C},      {u"TABLE", A, C},    {u"TBODY", A, C},      {u"TD", A, C},       {u"TEXTAREA", A, C},
    {u"TFOOT", A, C},    {u"TH", A, C},       {u"THEAD", A, C},      {u"TITLE", n, C},    {u"TR", A, C},
    {u"TT", A, C},       {u"U", n, C},        {u"UL", A, C},         {u"VAR", A, C},      {u"WBR", A, C},
    {u"!DOCTYPE", A, n}};

std::unique_ptr<THighlightInfo> NewInfo(TFontStyles Style, bool Alt, TColor Back, TColor Fore) {
    auto h = std::make_unique<THighlightInfo>();
    h->SetStyle(Style);
    h->SetAltFont(Alt);
    h->SetBackground(Back);
    h->SetForeground(Fore);
    return h;
}

bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }
// An ampersand counts as part of a name, so in "&b&c;" a single entity runs up to the semicolon.
bool IsEntityChar(Char c) {
    return c == u'#' || c == u'&' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}
Char Upper(Char c) { return c >= u'a' && c <= u'z' ? Char(c - 32) : c; }

// The engine's code searches, answered at once where every code stands before the offset:
// a parse from the start lays its codes in order, so most searches ask at the end.
int32_t FirstCodeAfter(const ParInfo& Par, int32_t Offset) {
    if (!Par.HasExtra()) return 0;
    const auto& codes = Par.ParExtra()->DynCodes;
    // Codes at the offset itself count as before it here, but not in FirstCodeAtOrAfter: with
    // codes at 0, 4 and 4, offset 4 gives 3 here and 1 there.
    if (codes.empty() || codes.back().DynOffset <= Offset) return int32_t(codes.size());
    return ksFirstCodeAfter(Par, Offset);
}
int32_t FirstCodeAtOrAfter(const ParInfo& Par, int32_t Offset) {
    if (!Par.HasExtra()) return 0;
    const auto& codes = Par.ParExtra()->DynCodes;
    if (codes.empty() || codes.back().DynOffset < Offset) return int32_t(codes.size());
    return ksFirstCodeAtOrAfter(Par, Offset);
}

// Removes the codes of the last parse standing after From up to and including To (those
// of application attributes stay).
void EraseCodes(ParInfo& Par, int32_t From, int32_t To) {
    if (!Par.HasExtra() || To <= From) return;
    auto& codes = Par.ParExtra()->DynCodes;
    // Walks backwards so that an erase does not shift the indexes still to be visited. The code at
    // From stays and the one at To goes: From 4 and To 9 with codes at 4, 7, 9 and 12 leave 4 and
    // 12, if none is protected.
    for (int32_t k = FirstCodeAfter(Par, To) - 1; k >= 0 && codes[size_t(k)].DynOffset > From; --k)
        if (!ksIsProtectedCode(Par, k)) codes.erase(codes.begin() + k);
}

// Puts Rec at its offset: over the code standing there, else inserted. After, when known, is
// the index of the first code after the offset.
void PutCode(ParInfo& Par, const DynInfoRec& Rec, int32_t After = -1) {
    if (!Par.HasExtra()) SetParExtras(Par);
    auto& codes = Par.ParExtra()->DynCodes;
    int32_t at = After;
    // After lies past the codes at the offset, so walking back over equal offsets brings it to the
    // same place as the search.
    if (at < 0)
        at = FirstCodeAtOrAfter(Par, Rec.DynOffset);
    else
        while (at > 0 && codes[size_t(at - 1)].DynOffset == Rec.DynOffset) --at;
    const bool there = at < int32_t(codes.size()) && codes[size_t(at)].DynOffset == Rec.DynOffset;
    // A protected code is not overwritten; the new record then goes behind the codes at that
    // offset and so becomes the last one there.
    if (there && !ksIsProtectedCode(Par, at)) {
        codes[size_t(at)] = Rec;
        return;
    }
    // With no code standing there, the first code after the offset is the one at or after it.
    const int32_t past = there ? FirstCodeAfter(Par, Rec.DynOffset) : at;
    // Room for a tag's few codes at once: most lines of a page hold several.
    if (codes.size() == codes.capacity()) ksReserveCodes(Par, codes.empty() ? 8 : 1);
    codes.insert(codes.begin() + past, Rec);
}

}  // namespace

// One parsing step: where it runs and what is in force there.
struct THtmlHighlighter::TStep {
    TKestoNavigator* Start;
    TKestoNavigator* Stop;
    // The number of this highlighter's first section; keys are laid as SSBase plus the key and
    // read back by Own.
    int32_t SSBase;
    TParagraphsList* L;
    int32_t ParNb;
    pParInfo Par;
    int32_t Len;
    PCChar Text;
    // Capped at the paragraph length, which the clamp for EOff needs, as its lower bound may not
    // exceed its upper one.
    int32_t SOff;
    int32_t EOff;  // the end of the range in Start's paragraph
    DynInfoRec Rec;
    int32_t Ctx;
    int32_t Section;  // the section number of Rec, INT32_MAX outside own sections

    TStep(TKestoNavigator* AStart, TKestoNavigator* AStop, int32_t ABase)
        : Start(AStart),
          Stop(AStop),
          SSBase(ABase),
          L(AStart->KMemo()->IParList()),
          ParNb(AStart->ParNumber()),
          Par(AStart->Par()),
          Len(GetParLength(*Par)),
          Text(Par->ParText),
          SOff(std::min(AStart->ParOffset(), Len)) {
        // A stop in another paragraph makes the range run to the end of this one. A stop before
        // the start gives an empty range: start 5 and stop 3 make EOff 5.
        EOff = Stop->ParNumber() == ParNb ? std::clamp(Stop->ParOffset(), SOff, Len) : Len;
        const int32_t after = FirstCodeAfter(*Par, SOff);
        ksPlaceNav(Start, L, ParNb, SOff, after);
        Rec = ksRecordBefore(*Par, after);
        Ctx = DynToContext(Rec);
        const int32_t lv = DynToLevel(Rec);
        Section = INT32_MAX;
        // A negative key index marks a start-stop section. The level is checked first because it
        // indexes the sixteen slots of KeyIndex.
        if (Rec.IsActive() && lv >= 0 && lv <= 15 && Rec.KeyIndex[lv] < 0) Section = ksSSEntryOf(Rec.KeyIndex[lv]);
    }
    // INT32_MAX passes through unchanged, so the SubBase test in FindStop sends a record outside
    // any section the sub-highlighter's way.
    int32_t Own() const { return Section == INT32_MAX ? INT32_MAX : Section - SSBase; }

    // Lays a record styled by Info at Pos (see the state table).
    void Lay(const THighlightInfo& Info, int32_t Pos, bool Nested, int32_t Context, int32_t Key, int32_t StartLen,
             int32_t StopLen, int32_t Style = -1) {
        // The new record starts as a copy of the one in force at Pos, so the levels below keep
        // their data. Nested adds a level, otherwise the current one is replaced, and from plain
        // text both lead to level 0: from level 1, nested gives 2 and not nested gives 1.
        const int32_t after = FirstCodeAfter(*Par, Pos);
        const DynInfoRec in = ksRecordBefore(*Par, after);
        const int32_t lv = DynToLevel(in);
        if (Nested && lv >= 0)
            if (DynInfoRec* b = ksCodeBefore(L, ParNb, FirstCodeAtOrAfter(*Par, Pos))) b->StopKLen = 0;
        const int32_t level = Nested || lv < 0 ? lv + 1 : lv;
        // Never deeper than a record holds (a sub-highlighter's sections may nest deep).
        if (level > ksMaxDynLevel) return;
        DynInfoRec r = in;
        TKeywordInfo k;
        k.Style = Style >= 0 ? TKestoFontStyles::FromBits(uint8_t(Style)) : Info.KestoStyle();
        k.Backgnd = Info.Background();
        k.Foregnd = Info.Foreground();
        k.ContextNumber = Context;
        k.Cursor = 0;
        ksSetLevelRecord(r, k, level);
        // The collapse data carries over from the record in force, but the new code is not itself
        // marked collapsible.
        if (in.IsActive()) {
            r.CollpsLevel = in.CollpsLevel;
            r.CollpsState = in.CollpsState;
            r.CollpsState.Exclude(ksdCollapsible);
        }
        // With no section open, the copied key slots mean nothing and are cleared. The next line
        // clears those above the new level, so that no key of a deeper, finished section remains.
        // The new key is written last, as either fill could wipe it.
        if (!in.IsActive() || lv < 0) std::fill(std::begin(r.KeyIndex), std::end(r.KeyIndex), int16_t(0));
        for (int32_t l = level + 1; l < 16; ++l) r.KeyIndex[l] = 0;
        r.KeyIndex[level] = ksSSKeyIndex(SSBase + Key);
        // Lengths are capped, so an attribute value of 300 characters is recorded as 255.
        r.StartKlen = uint16_t(std::clamp(StartLen, 0, 255));
        r.StopKLen = uint16_t(std::clamp(StopLen, 0, 255));
        r.DynOffset = Pos;
        PutCode(*Par, r, after);
    }
    // Plain text from Pos on.
    void Plain(int32_t Pos) {
        DynInfoRec r;
        // Level -1 closes all open levels at once, however deep they were, and the next Lay from
        // here begins again at level 0.
        r.Level = -1;
        r.DynOffset = Pos;
        PutCode(*Par, r);
    }
    void Insert(DynInfoRec R, int32_t Pos) {
        R.DynOffset = Pos;
        PutCode(*Par, R);
    }
    // The step ends at StopOff: the navigators index the codes as they now stand.
    bool Done(int32_t StopOff) {
        // Has to come after the last record is laid, since the indexes passed to ksPlaceNav count
        // the codes in their final state. The result is always true so that a scanner can return
        // it directly.
        InvalidateNavs(Start->KMemo()->INavigators(), Par->StartOffset, ParNb);
        const int32_t stopAt = FirstCodeAfter(*Par, StopOff);
        ksPlaceNav(Stop, L, ParNb, StopOff, stopAt);
        ksPlaceNav(Start, L, ParNb, SOff, CodesUpToStart(StopOff, stopAt));
        return true;
    }
    // The index of the first code after SOff, given that of the first after StopOff: a step
    // lays a few codes, so the walk back from there is shorter than a search.
    int32_t CodesUpToStart(int32_t StopOff, int32_t StopAt) const {
        if (StopOff < SOff) return FirstCodeAfter(*Par, SOff);
        const auto codes = GetDynArray(*Par);
        int32_t at = StopAt;
        // Gives up after eight codes and searches instead, which bounds the walk in a paragraph
        // crowded with codes.
        for (int n = 0; at > 0 && codes[size_t(at - 1)].DynOffset > SOff; ++n, --at)
            if (n == 8) return FirstCodeAfter(*Par, SOff);
        return at;
    }
};

const HtmlElementRecord& THtmlHighlighter::Element(int32_t Index) { return kElements[Index]; }

THtmlHighlighter::THtmlHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fDefaultText = NewInfo({}, false, -1, clWindowText);
    fHtmlKeyword = NewInfo({fsBold}, false, -1, 0x800000);
    fHtmlTag = NewInfo({fsItalic}, false, -1, 0x8000);
    fHtmlComment = NewInfo({fsItalic}, false, -1, 0x8080);
    fHtmlAttribute = NewInfo({}, false, -1, 0x8000);
    fHtmlAttributeValue = NewInfo({}, false, -1, 0x808080);
    fPerlScript = NewInfo({}, false, -1, 0x808000);
    fScriptTag = NewInfo({fsBold}, false, clWindow, 0x800080);
    fScriptContent = NewInfo({}, true, -1, clWindowText);
    fUnknownTag = NewInfo({}, false, -1, 255);
    fBracket = NewInfo({fsBold}, false, -1, 0xFF0000);
    fSpecialChars = NewInfo({}, false, -1, 0xFF00FF);
    fWorkingHilit = std::make_unique<THighlightInfo>();
    auto change = [this](TObject* Sender) { HighlightChange(Sender); };
    // Hooked up after the initial values are set, so construction raises no DesignChanged.
    // fWorkingHilit is left out on purpose: StartTagName changes its colours during a parse, and a
    // notification would report a design change in the middle of it.
    for (THighlightInfo* h : {fBracket.get(), fDefaultText.get(), fHtmlTag.get(), fHtmlComment.get(),
                              fHtmlAttribute.get(), fHtmlAttributeValue.get(), fScriptTag.get(), fScriptContent.get(),
                              fUnknownTag.get(), fHtmlKeyword.get(), fSpecialChars.get(), fPerlScript.get()})
        h->OnChange = change;
}

THtmlHighlighter::~THtmlHighlighter() = default;

void THtmlHighlighter::SetXMLSyntax(bool Value) {
    if (Value == fXMLSyntax) return;
    fXMLSyntax = Value;
    DesignChanged();
}

void THtmlHighlighter::HighlightChange(TObject*) { DesignChanged(); }

void THtmlHighlighter::Loaded() {
    TCustomExtHighlighter::Loaded();
    ReApplyKeys();
}

// The elements take up keyword numbers too. This sum has to agree with the base that
// ApplyKeywordsList passes on, or numbers of two highlighters in the chain would overlap.
int32_t THtmlHighlighter::ChainKeywordCount() const {
    return TCustomExtHighlighter::ChainKeywordCount() + ElementCount;
}

// The own keywords are not applied here, as LookUpName matches them against tag names. Only the
// sub-highlighter works on the text, numbered after them: base 100 with 3 keywords gives it 103 +
// ElementCount.
void THtmlHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    if (TKestoHighlighter* sub = SubHighlighter())
        sub->ApplyKeywordsList(Start, Stop, KeywordBase + Keywords()->GetCount() + ElementCount);
}

// ---------------------------------------------------------------------------------------
// Starts

bool THtmlHighlighter::FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    TStep s(Start, Stop, SSBase);
    // A nested section would need level 16, and a record has key slots only for levels 0 to 15.
    if (DynToLevel(s.Rec) >= 15) return false;
    bool found = false;
    if (s.Ctx == 0)
        found = StartInPlain(s);
    else if (s.Ctx == htmlOpenContext)
        found = StartTagName(s);
    else if (s.Ctx == htmlAttributesContext)
        found = StartAttribute(s);
    if (found || !SubHighlighter()) return found;
    // The sub-highlighter is asked only when nothing was found here. Its sections are numbered
    // from SubBase up, which is how FindStop later tells them from this highlighter's own.
    return TCustomExtHighlighter::FindStart(Start, Stop, SSBase + SubBase);
}

// Looks for the first "<" or "&" in the range and opens a nested section there. The step ends just
// behind the opening characters, so after a "<" the next FindStart begins exactly at the tag name.
bool THtmlHighlighter::StartInPlain(TStep& S) {
    int32_t p = S.SOff;
    while (p < S.EOff && S.Text[p] != u'<' && S.Text[p] != u'&') ++p;
    if (p >= S.EOff) return false;
    // Reads past EOff, up to the paragraph end, so a comment opening cut by the end of the range
    // is not taken for a plain tag. In "ab<!--" p is 2 and the step stops at 6.
    const bool comment =
        S.Text[p] == u'<' && p + 3 < S.Len && S.Text[p + 1] == u'!' && S.Text[p + 2] == u'-' && S.Text[p + 3] == u'-';
    const int32_t stop = p + (comment ? 4 : 1);
    EraseCodes(*S.Par, S.SOff, stop);
    if (comment)
        S.Lay(*fHtmlComment, p, true, htmlCommentContext, CommentKey, 3, 4);
    else if (S.Text[p] == u'<')
        S.Lay(*fBracket, p, true, htmlOpenContext, 0, 1, 1);
    else
        S.Lay(*fSpecialChars, p, true, htmlEntityContext, EntityKey, 1, 1);
    return S.Done(stop);
}

// The element named Name (upper case, "/" removed), -1 for none.
static int32_t ElementIndex(StringView Name) {
    // Built on first use and never freed. The keys are views of the literals in kElements, so no
    // names are copied.
    static const auto* const kIndex = [] {
        auto* m = new std::unordered_map<StringView, int32_t>();
        // Runs downwards so that the lowest row would win, should a name ever stand in the table
        // twice.
        for (int32_t i = THtmlHighlighter::ElementCount - 1; i >= 0; --i) (*m)[StringView(kElements[i].Element)] = i;
        return m;
    }();
    const auto it = kIndex->find(Name);
    return it == kIndex->end() ? -1 : it->second;
}

// Returns the table row for a tag name, 1 for a name accepted without a row of its own, or -1 for
// an unknown one. Keyword receives the first matching entry of the keyword list, or -1. For "/b"
// the slash is taken off, Closing becomes true and the result is 6, the row of B; "/br" is refused
// by the table because BR has no closing form.
int32_t THtmlHighlighter::LookUpName(TStep& S, int32_t From, int32_t Len, bool& Closing, int& Keyword) {
    IksHighlightHost* host = kssHighlightHost(S.Start->KMemo());
    const StringView up(host->GetUpText(S.Par, S.ParNb, From, Len), size_t(Len));
    const StringView org(S.Text + From, size_t(Len));
    Keyword = -1;
    TExtKeywordList* k = Keywords();
    for (int i = 0; i < k->GetCount() && Keyword < 0; ++i) {
        const TKeyInfoLen* e = k->KeyInfoLen(i);
        // The whole text is compared, slash included, so an entry FOO does not match "/foo".
        // Entries that match case see the text as typed, the others its upper-case form.
        const StringView name = e->BasicPart.Options.Contains(woMatchCase) ? org : up;
        if (e->KeyLen > 0 && StringView(e->KeywordTrans) == name) Keyword = i;
    }
    Closing = false;
    // In XML syntax any name is accepted and Closing stays false, so even "/x" is followed by the
    // attribute state. A keyword match found above still counts for the style.
    if (fXMLSyntax) return 1;
    StringView name(up);
    if (!name.empty() && name[0] == u'/') {
        Closing = true;
        name.remove_prefix(1);
    }
    const int32_t i = ElementIndex(name);
    if (i >= 0 && (!Closing || kElements[i].Complement)) return i;
    return Keyword >= 0 ? 1 : -1;
}

bool THtmlHighlighter::StartTagName(TStep& S) {
    const int32_t o = S.SOff;
    // Directly after "<" these open a server or processing section. It replaces the open-tag
    // record at the same level, so no tag name is looked up.
    if (o < S.Len && (S.Text[o] == u'%' || S.Text[o] == u'?')) {
        EraseCodes(*S.Par, o, o + 1);
        if (S.Text[o] == u'%')
            S.Lay(*fScriptContent, o, false, htmlServerContext, ServerKey, 1, 2);
        else
            S.Lay(*fPerlScript, o, false, htmlPerlContext, PerlKey, 1, 2);
        return S.Done(o + 1);
    }
    // The name is read to its end even when the range stops inside it. In "<table border=1>" o is
    // 1 and e is 6: the name record goes to 1 and the tag body record to 6.
    int32_t e = o;
    while (e < S.Len && S.Text[e] != 0 && !IsBlank(S.Text[e]) && S.Text[e] != u'>') ++e;
    const int32_t len = e - o;
    bool closing = false;
    int keyword = -1;
    const int32_t element = len > 0 ? LookUpName(S, o, len, closing, keyword) : -1;
    EraseCodes(*S.Par, o, e);
    // An empty name, as in "< b", ends up here too. The rest of the tag is then skipped in the
    // bare tag state up to its ">".
    if (element < 0) {
        S.Lay(*fUnknownTag, o, false, htmlBareTagContext, UnknownKey, len, 0);
        return S.Done(e);
    }
    if (keyword >= 0) {
        // The keyword's style goes to Lay separately, because KestoStyle could only return the
        // font styles and the alternate font. Its context number colours just the name; the record
        // laid at e sets the state the parser goes on from.
        const TKeywordInfo& b = Keywords()->KeyInfoLen(keyword)->BasicPart;
        fWorkingHilit->SetBackground(b.Backgnd);
        fWorkingHilit->SetForeground(b.Foregnd);
        S.Lay(*fWorkingHilit, o, false, b.ContextNumber, element, len, len, b.Style.Bits() & 0x3F);
    } else {
        S.Lay(*fHtmlKeyword, o, false, htmlElementContext, element, len, len);
    }
    // In the bare tag state only a ">" is looked for, so closing tags and elements without
    // attributes skip the attribute scan. The body record repeats the element key, from which
    // FindStop knows whether a script follows.
    if (closing || !kElements[element].Attributes)
        S.Lay(*fUnknownTag, e, false, htmlBareTagContext, element, 0, 0);
    else
        S.Lay(*fHtmlTag, e, false, htmlAttributesContext, element, 0, 0);
    return S.Done(e);
}

// Takes one attribute with its value per step. In '<td width = "5">' the body record is at 3 and
// "=" at 10: the name is found at 4, the value runs from 11 to 15, and the body record is laid
// again at 15.
bool THtmlHighlighter::StartAttribute(TStep& S) {
    // The next "=" of this tag, wherever the range ends: the tag is parsed token by token.
    int32_t eq = S.SOff;
    while (eq < S.Len && S.Text[eq] != u'=' && S.Text[eq] != u'>') ++eq;
    if (eq >= S.Len || S.Text[eq] != u'=') return false;
    // Where the tag body record stands (a start attribute counts from the paragraph start).
    const int32_t at = FirstCodeAfter(*S.Par, S.SOff);
    // Stays 0 when the tag began in an earlier paragraph. It is the limit for the backward walk,
    // which must not run into the tag name.
    const int32_t bodyOff = at > 0 ? S.Par->ParExtra()->DynCodes[size_t(at - 1)].DynOffset : 0;
    int32_t name = eq;
    while (name > bodyOff && name > 0 && IsBlank(S.Text[name - 1])) --name;
    while (name > bodyOff && name > 0 && !IsBlank(S.Text[name - 1])) --name;
    int32_t v = eq + 1;
    while (v < S.Len && IsBlank(S.Text[v])) ++v;
    // A quoted value may hold blanks and ">". Without a closing quote it runs to the end of the
    // paragraph.
    if (v < S.Len && (S.Text[v] == u'"' || S.Text[v] == u'\'')) {
        const Char q = S.Text[v];
        ++v;
        while (v < S.Len && S.Text[v] != q) ++v;
        if (v < S.Len) ++v;
    } else {
        while (v < S.Len && !IsBlank(S.Text[v]) && S.Text[v] != u'>') ++v;
    }
    const DynInfoRec body = S.Rec;
    // The range may begin inside the attribute name, so the erase can reach back before SOff; name
    // - 1 is used because the code at the lower bound is kept. The body record itself is never
    // erased.
    EraseCodes(*S.Par, std::max(bodyOff, std::min(S.SOff, name - 1)), v);
    S.Lay(*fHtmlAttribute, name, false, htmlAttributeContext, 0, eq + 1 - name, eq + 1 - name);
    S.Lay(*fHtmlAttributeValue, eq + 1, false, htmlValueContext, 0, v - eq - 1, v - eq - 1);
    // Puts the tag body back in force behind the value, with its element key, so that the next
    // step can find another "=" or the ">".
    S.Insert(body, v);
    return S.Done(v);
}

// ---------------------------------------------------------------------------------------
// Stops

bool THtmlHighlighter::FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    TStep s(Start, Stop, SSBase);
    // Sections from SubBase up were opened by the sub-highlighter and only it can close them; once
    // it has been removed they have no stop.
    if (s.Own() >= SubBase) {
        return SubHighlighter() ? TCustomExtHighlighter::FindStop(Start, Stop, SSBase + SubBase) : false;
    }
    switch (s.Ctx) {
        case htmlAttributesContext:
        // The script flag needs both the attribute state and key 0, that is, an opening SCRIPT
        // tag.
        case htmlBareTagContext: return StopTag(s, s.Ctx == htmlAttributesContext && s.Own() == 0);
        case htmlScriptContext:
            if (s.Own() == 0) return StopScript(s);
            return StopServer(s, s.Own() == PerlKey);
        case htmlPerlContext:
        case htmlServerContext: return StopServer(s, s.Own() == PerlKey);
        case htmlCommentContext: return StopComment(s);
        case htmlEntityContext: return StopEntity(s);
        // The other contexts need no stop: the tag name scan leaves the open state, and names,
        // attributes and brackets get their successor record in the step that lays them.
        default: return false;
    }
}

bool THtmlHighlighter::StopTag(TStep& S, bool Script) {
    // In a tag that takes attributes an attribute comes first: its value may hold a ">".
    const bool attributes = S.Ctx == htmlAttributesContext;
    int32_t g = S.SOff;
    while (g < S.Len && S.Text[g] != u'>' && !(attributes && S.Text[g] == u'=')) ++g;
    if (g >= S.Len || S.Text[g] == u'=') return false;
    EraseCodes(*S.Par, S.SOff, g + 1);
    // In "<b>" the body record stands at 2, where the ">" is, so the bracket's record replaces it
    // and plain text begins at 3.
    S.Lay(*fBracket, g, false, htmlCloseContext, 0, 1, 2);
    if (Script)
        S.Lay(*fScriptContent, g + 1, true, htmlScriptContext, 0, 0, 10);
    else
        S.Plain(g + 1);
    return S.Done(g + 1);
}

// Ends a script at its closing tag, compared letter by letter without regard to case; "</script >"
// with a blank does not match.
bool THtmlHighlighter::StopScript(TStep& S) {
    static constexpr StringView kEnd = u"</SCRIPT>";
    const int32_t n = int32_t(kEnd.size());
    // The search reaches beyond both ends of the range to catch a tag lying across them. With nine
    // characters to match, EOff + 8 still admits one that begins on the last character of the
    // range.
    const int32_t from = std::max(0, S.SOff - 7);
    const int32_t to = std::min(S.Len, S.EOff + 8);
    for (int32_t q = from; q + n <= to; ++q) {
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i) same = Upper(S.Text[q + i]) == kEnd[size_t(i)];
        if (!same) continue;
        EraseCodes(*S.Par, q, q + n);
        // Lays "<", "/SCRIPT" and ">" as three records, each a level deeper than the one before;
        // Plain then drops all of them together.
        S.Lay(*fBracket, q, true, htmlCloseContext, 0, 8, 8);
        S.Lay(*fHtmlKeyword, q + 1, true, htmlCloseContext, 0, 7, 7);
        S.Lay(*fBracket, q + 8, true, htmlCloseContext, 0, 1, 1);
        S.Plain(q + n);
        return S.Done(q + n);
    }
    return false;
}

bool THtmlHighlighter::StopServer(TStep& S, bool Perl) {
    const Char first = Perl ? u'?' : u'%';
    // Widened by the length of the end mark on both sides, so a pair split by the edge of the
    // range is still seen.
    const int32_t from = std::max(0, S.SOff - 2);
    const int32_t to = std::min(S.Len, S.EOff + 2);
    for (int32_t q = from; q + 2 <= to; ++q) {
        if (S.Text[q] != first || S.Text[q + 1] != u'>') continue;
        EraseCodes(*S.Par, std::min(S.SOff, q), q + 2);
        // Only the ">" gets the bracket style; the "%" or "?" before it keeps that of the section.
        S.Lay(*fBracket, q + 1, false, htmlCloseContext, 0, 1, 2);
        S.Plain(q + 2);
        return S.Done(q + 2);
    }
    return false;
}

bool THtmlHighlighter::StopComment(TStep& S) {
    const int32_t from = std::max(0, S.SOff - 3);
    const int32_t to = std::min(S.Len, S.EOff + 3);
    for (int32_t q = from; q + 3 <= to; ++q) {
        if (S.Text[q] != u'-' || S.Text[q + 1] != u'-' || S.Text[q + 2] != u'>') continue;
        // The match may begin before SOff, hence the smaller of the two as the lower bound. No
        // bracket is laid, so the whole "-->" keeps the comment style and plain text starts behind
        // it.
        EraseCodes(*S.Par, std::min(S.SOff, q), q + 3);
        S.Plain(q + 3);
        return S.Done(q + 3);
    }
    return false;
}

// Always succeeds, so an entity never runs on into the next paragraph. For "&amp;" the step begins
// at 1 and plain text at 5; for an ampersand before a blank, plain text begins right behind it.
bool THtmlHighlighter::StopEntity(TStep& S) {
    int32_t e = S.SOff;
    // With a semicolon just before the start the entity is already complete, and scanning on would
    // swallow the text after it.
    if (!(e > 0 && S.Text[e - 1] == u';')) {
        // The whole name is at hand, so it ends where its characters end.
        while (e < S.Len && IsEntityChar(S.Text[e])) ++e;
        if (e < S.Len && S.Text[e] == u';') ++e;
    }
    EraseCodes(*S.Par, S.SOff, e);
    S.Plain(e);
    return S.Done(e);
}

// ---------------------------------------------------------------------------------------

void THtmlHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = THtmlHighlighter;
// Pastes the u prefix onto the name turned into a string, so one argument serves as both property
// name and accessor. No writer is given: the style objects belong to the highlighter and are
// edited in place.
#define KS_HTML_PROP(Name) List.AddPersistent<H>(u## #Name, [](H* h) -> TPersistent* { return h->Name(); });
    KS_HTML_PROP(Bracket)
    KS_HTML_PROP(DefaultText)
    KS_HTML_PROP(HtmlAttribute)
    KS_HTML_PROP(HtmlAttributeValue)
    KS_HTML_PROP(HtmlComment)
    KS_HTML_PROP(HtmlKeyword)
    KS_HTML_PROP(HtmlTag)
    KS_HTML_PROP(PerlScript)
    KS_HTML_PROP(ScriptContent)
    KS_HTML_PROP(ScriptTag)
    KS_HTML_PROP(SpecialChars)
    KS_HTML_PROP(UnknownTag)
#undef KS_HTML_PROP
    List.AddPersistent<H>(u"Keywords", [](H* h) -> TPersistent* { return h->Keywords(); });
    // A component that is not a TKestoHighlighter becomes null in the cast, so the setter never
    // receives one of the wrong class.
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
    List.AddBool<H>(
        u"XMLSyntax", [](H* h) { return h->XMLSyntax(); }, [](H* h, bool v) { h->SetXMLSyntax(v); }, false);
}

void RegisterHtmlHighlighter() {
    RegisterComponentClass(u"THtmlHighlighter", [](TComponent* Owner) { return new THtmlHighlighter(Owner); });
}

}  // namespace kesto

/*
 * Highlights C++ by setting up the extended highlighter with a keyword list, five start/stop pairs
 * and a separate number highlighter that runs after the lists. Whether a section may start or stop
 * is decided from the text alone, by two tests that the navigator events and the faster
 * whole-paragraph methods share, so both ways agree. The published style sections hold the colours
 * and styles, and HighlightChange carries them into the pairs, the keywords and the number
 * highlighter. During loading it holds changes back, and Loaded applies them at the end.
 */
#include "highlighters/cpp/CPPHighlighter.h"

#include <typeinfo>

#include <algorithm>

#include "platform/rtl/Filer.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

// Asked in the designer before a changed keyword style is spread over the list; while it is unset,
// the change is applied without a question.
TConfirmFunc ConfirmFunc;

// Besides blanks, brackets and the punctuation that separates C++ tokens, the operators
// "* & ! + | ~ ^ % ?" and the backslash: "char*", "!true" and "i+1" hold a keyword or a
// number like any other spelling.
TksCharSet CPPDelimiters = ksCharSet(u"\t \"'(),-./:;<=>[]{}*&!+|~^%?\\");

namespace {

// The constructor adds the words in this order, and RestyleKeywords takes the first entries of the
// keyword list, as many as there are words here, for them. fReadFormats gets one flag per word, so
// its size follows this table too.
const char16_t* const kReservedWords[] = {u"__rrti",
                                          u"__automated",
                                          u"auto",
                                          u"bool",
                                          u"break",
                                          u"case",
                                          u"catch",
                                          u"__cdecl",
                                          u"_cdecl",
                                          u"cdecl",
                                          u"char",
                                          u"class",
                                          u"__classid",
                                          u"__closure",
                                          u"const",
                                          u"const_cast",
                                          u"continue",
                                          u"__declspec",
                                          u"default",
                                          u"delete",
                                          u"__dispid",
                                          u"do",
                                          u"double",
                                          u"dynamic_cast",
                                          u"else",
                                          u"enum",
                                          u"__except",
                                          u"explicit",
                                          u"__export",
                                          u"_export",
                                          u"export",
                                          u"__int8",
                                          u"__int16",
                                          u"__int32",
                                          u"__int64",
                                          u"unsigned __int64",
                                          u"extern",
                                          u"false",
                                          u"__fastcall",
                                          u"_fastcall",
                                          u"__finally",
                                          u"float",
                                          u"for",
                                          u"friend",
                                          u"goto",
                                          u"if",
                                          u"__import",
                                          u"_import",
                                          u"__inline",
                                          u"inline",
                                          u"int",
                                          u"long",
                                          u"__msfastcall",
                                          u"__msreturn",
                                          u"mutable",
                                          u"namespace",
                                          u"new",
                                          u"operator",
                                          u"__pascal",
                                          u"_pascal",
                                          u"private",
                                          u"__property",
                                          u"protected",
                                          u"public",
                                          u"__published",
                                          u"register",
                                          u"reinterpret_cast",
                                          u"return",
                                          u"short",
                                          u"signed",
                                          u"sizeof",
                                          u"static_cast",
                                          u"__stdcall",
                                          u"_stdcall",
                                          u"struct",
                                          u"switch",
                                          u"template",
                                          u"this",
                                          u"__trhead",
                                          u"throw",
                                          u"true",
                                          u"__try",
                                          u"try",
                                          u"typedef",
                                          u"typeid",
                                          u"typename",
                                          u"union",
                                          u"unsigned",
                                          u"using",
                                          u"virtual",
                                          u"void",
                                          u"volatile",
                                          u"wchar_t",
                                          u"while",
                                          u"asm",
                                          u"_asm",
                                          u"__asm"};

// Used both when the words are added and when Loaded resets them, so a reset word is matched as
// before: "If" is an ordinary identifier, and the "int" in "print" is not marked.
constexpr TWordOptions kKeywordOptions{woMatchCase, woWholeWordsOnly};

// The constructor attaches OnChange only after this returns, so the starting values do not reach
// HighlightChange one by one.
std::unique_ptr<THighlightInfo> NewInfo(TFontStyles Style, TColor Back, TColor Fore) {
    auto h = std::make_unique<THighlightInfo>();
    h->SetStyle(Style);
    h->SetBackground(Back);
    h->SetForeground(Fore);
    return h;
}

bool IsBlank(Char c) {
    return c == u' ' || c == u'\t';
}
// ASCII only: a quote next to a letter beyond ASCII is never taken for a digit separator by
// StartConfirmation.
bool IsWordChar(Char c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_';
}

}  // namespace

// Built from the table on the first call and shared from then on; callers may keep the reference.
const std::vector<String>& TCPPHighlighter::ReservedWords() {
    static const std::vector<String> words(std::begin(kReservedWords), std::end(kReservedWords));
    return words;
}

// The last loop calls HighlightChange, which writes into the pairs and the number highlighter, so
// both must be in place before it runs. It also means that the sections, not the colours given
// with the pairs, decide what is shown.
TCPPHighlighter::TCPPHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fDelimiters = CPPDelimiters;
    fKeywordsOvr = std::make_unique<TCPPKeywordList>();
    TExtKeywordList* k = Keywords();
    k->BeginUpdate();
    for (const String& w : ReservedWords())
        k->AddExtKeyWord(w, kKeywordOptions, {kfsBold}, 1, 0, 0, 0, -1, -1);
    k->EndUpdate();
    // One flag per reserved word, handed to ReadNewFormats and later to the reset in Loaded, which
    // spares the words whose format was read.
    fReadFormats.assign(ReservedWords().size(), false);

    // Strings, comments and character literals carry priority 1, the preprocessor line 0:
    // comments and literals are recognised inside a preprocessor line (the compiler sees
    // them there), and nothing opens inside a comment or a literal.
    TExtStartStopList* p = StartStopKeys();
    // The order of these five calls fixes the pair numbers: cppString, cppLineComment,
    // cppDirective, cppBlockComment and cppCharacter are used as indexes into this list. A pair
    // added between them would shift the styles and the confirmation tests to the wrong keys.
    p->AddExStartStopKey(u"\"", u"\"", {woMatchCase}, {kfsItalic}, cppStringContext, 0, 1, 0,
                         0xC0C0C0, 0, {ssoParStop});
    // With an empty stop key it is ssoParStop that ends the section, at the paragraph end, unless
    // StopConfirmation finds a backslash there.
    p->AddExStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, cppCommentContext, 0, 1, 0, -1,
                         0xFF0000, {ssoParStop});
    p->AddExStartStopKey(u"#", u"", {woMatchCase}, {kfsItalic}, cppDirectiveContext, 0, 0, 0,
                         0x808000, 0xFFFFFF, {ssoParStop});
    p->AddExStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, cppCommentContext, 0, 1, 0, -1,
                         0x8000, {});
    p->AddExStartStopKey(u"'", u"'", {woMatchCase}, {kfsItalic}, cppStringContext, 0, 1, 0,
                         0xC0C0C0, 0, {ssoParStop});
    // Handlers of a named type, not lambdas, because SectionEventsReadText has to recognise them
    // again by their type.
    OnStart = TStartHandler{this};
    OnStop = TStopHandler{this};

    auto change = [this](TObject* Sender) { HighlightChange(Sender); };
    // Colours are in 0x00BBGGRR order, so 0xFF0000 is blue and 255 is red; -1 means no colour.
    fCPPKeywords = NewInfo({fsBold}, -1, -1);
    // The keyword style as last applied to the list. RestyleKeywords compares it with fCPPKeywords
    // to learn what changed, so both have to start equal.
    fPreviousCPPKeywords = NewInfo({fsBold}, -1, -1);
    fStringsHilit = NewInfo({fsItalic}, 0xC0C0C0, 0);
    fDirectives = NewInfo({fsItalic}, 0x808000, 0xFFFFFF);
    fCommentSingleLine = NewInfo({fsItalic}, -1, 0xFF0000);
    fCommentMultiline = NewInfo({fsItalic}, -1, 0x800000);
    fNumbers = NewInfo({}, -1, 255);
    // fPreviousCPPKeywords is left out on purpose: HighlightChange assigns to it, and a handler
    // there would call HighlightChange again from within.
    for (THighlightInfo* h : {fCPPKeywords.get(), fStringsHilit.get(), fDirectives.get(),
                              fCommentSingleLine.get(), fCommentMultiline.get(), fNumbers.get()})
        h->OnChange = change;

    // The unique_ptr owns it, so it gets no component owner, which would delete it a second time.
    fNumHilit = std::make_unique<TNumberHighlighter>(nullptr);
    fNumHilit->SetCTypeHex(true);
    fNumHilit->SetDelimiters(CPPDelimiters);
    fNumHilit->SetForeground(255);
    fNumHilit->SetContextNum(int16_t(cppNumberContext));
    fNumHilit->OnQueryHilit = TNumbersAtScopeZero();

    // The sections show the colours the published styles report from the start.
    for (THighlightInfo* h : {fStringsHilit.get(), fCommentSingleLine.get(),
                              fCommentMultiline.get(), fNumbers.get(), fDirectives.get()})
        HighlightChange(h);
}

TCPPHighlighter::~TCPPHighlighter() = default;

// One more than the inherited count, to reserve an index for the numbers. With a base of 10 and an
// inherited count of 3 this returns 4, and the numbers get 10 + 4 - 1 = 13, just after 10 to 12.
int32_t TCPPHighlighter::ChainKeywordCount() const {
    return TCustomExtHighlighter::ChainKeywordCount() + 1;
}

void TCPPHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                                        int32_t KeywordBase) {
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    // Numbers take the index after the whole chain: never that of a keyword.
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase + ChainKeywordCount() - 1);
}

// The one-paragraph form of ApplyKeywordsList, with the same order and the same indexes. The
// typeid tests demand the exact classes, because a derived highlighter may override
// ApplyKeywordsList and this shortcut would pass it by; a dynamic_cast would let derived classes
// through.
bool TCPPHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    if (typeid(*this) != typeid(TCPPHighlighter) || typeid(*fNumHilit) != typeid(TNumberHighlighter)) return false;
    if (!ListsApplyToParagraph(Memo, ParNb, KeywordBase)) return false;
    return fNumHilit->ApplyKeywordsToParagraph(Memo, ParNb, KeywordBase + ChainKeywordCount() - 1);
}

// Wraps the inherited search in two steps: before it, Stop may move forward to a "#"; after a
// start was found, the code of a directive is moved back to the paragraph start.
bool TCPPHighlighter::FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    // A directive preceded by blanks only is found even when the edit ended before it.
    if (Start->Context() == 0 && Start->ParNumber() == Stop->ParNumber()) {
        pParInfo par = Stop->Par();
        const int32_t len = GetParLength(*par);
        // Clamped, so that the scans below stay inside the paragraph's text.
        const int32_t so = std::min(Stop->ParOffset(), len);
        PCChar t = par->ParText;
        if (std::all_of(t, t + so, IsBlank)) {
            // With "  #if" and Stop at offset 1, h is 2 and Stop moves there; without a "#" h
            // equals len and Stop stays. The "#" found may still have code before it, as in "  x
            // #"; StartConfirmation then refuses it.
            const int32_t h = int32_t(std::find(t + so, t + len, u'#') - t);
            if (h < len) Stop->SetPos(par->StartOffset + h);
        }
    }
    if (!TCustomExtHighlighter::FindStart(Start, Stop, SSBase)) return false;
    // The directive's section begins at the paragraph start, so that an edit in the blanks
    // before "#" parses it again; only when no other code stands before it.
    pParInfo par = Start->Par();
    if (GetDynCount(*par) > 0) {
        DynInfoRec& first = par->ParExtra()->DynCodes[0];
        if (MoveDirectiveCode(first, SSBase)) {
            TParagraphsList* L = Start->KMemo()->IParList();
            const int32_t pn = Start->ParNumber();
            // Moving the code changes how many codes lie before a position. The memo's navigators
            // are therefore invalidated from this paragraph on, and Start and Stop are placed
            // again at their offsets with a newly found code index.
            InvalidateNavs(Start->KMemo()->INavigators(), par->StartOffset, pn);
            for (TKestoNavigator* n : {Start, Stop}) {
                const int32_t o = std::min(n->ParOffset(), GetParLength(*par));
                ksPlaceNav(n, L, pn, o, ksFirstCodeAfter(*par, o));
            }
        }
    }
    return true;
}

// Moves a directive's start code to offset 0 and lets its key length cover the blanks: for "  #if"
// the offset goes from 2 to 0 and StartKlen becomes 3. Returns whether it changed anything; a code
// already at 0 is left alone, so a repeated call does no harm.
bool TCPPHighlighter::MoveDirectiveCode(DynInfoRec& First, int32_t SSBase) {
    // The level is tested before it serves as an index into KeyIndex. Comparing the key index with
    // SSBase ties the code to this highlighter's own pair, since a context number alone could also
    // be used by another one.
    if (!(First.IsActive() && First.Context == cppDirectiveContext && DynToLevel(First) >= 0 &&
          First.KeyIndex[DynToLevel(First)] == ksSSKeyIndex(SSBase + cppDirective) && First.DynOffset > 0))
        return false;
    // Taken from the old offset, so it has to come before the offset is cleared.
    First.StartKlen = uint16_t(First.DynOffset + 1);
    First.DynOffset = 0;
    return true;
}

// The same move as at the end of FindStart, for codes still held in a vector; no navigator stands
// on them yet, so none has to be placed again.
void TCPPHighlighter::AfterDirectStart(std::vector<DynInfoRec>& Codes, int32_t SSBase) const {
    if (!Codes.empty()) MoveDirectiveCode(Codes[0], SSBase);
}

// FindStart's own first step moves Stop to a "#" outside any context: such a paragraph
// takes the general walk.
bool TCPPHighlighter::PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len,
                                      int32_t SSBase) {
    // A derived class may change how sections are found, so only the exact class takes the
    // shortcut.
    if (typeid(*this) != typeid(TCPPHighlighter)) return false;
    // Inside a context FindStart leaves Stop where it is, so there no character has to send the
    // paragraph to the general walk.
    return ListsPassParagraph(Rec, Text, Len, SSBase, DynToContext(Rec) == 0 ? u'#' : Char(0));
}

bool TCPPHighlighter::ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                                     std::vector<DynInfoRec>& Codes) {
    if (typeid(*this) != typeid(TCPPHighlighter)) return false;
    // FindStart's first step moves Stop to a "#" preceded by blanks only, where the context
    // at Start is 0: over a whole paragraph that happens only when a pair of context 0 was
    // set up, and then a paragraph with a "#" takes the general walk.
    const TExtStartStopList& pairs = *StartStopKeys();
    // Worked out from the list at each call, because the pairs can be changed after construction.
    Char refuse = 0;
    for (int32_t i = 0; i < pairs.Count() && refuse == 0; ++i)
        if (pairs.Items(i)->Attributes.ContextNumber == 0) refuse = u'#';
    return ListsParseParagraph(Memo, ParNb, SSBase, Codes, refuse);
}

// True while each event is unset or still holds the constructor's handler; target() yields null
// for a callable of another type. Only then may the two text tests below stand in for the events,
// because a foreign handler could decide by something other than the text.
bool TCPPHighlighter::SectionEventsReadText() const {
    return (!OnStart || OnStart.target<TStartHandler>()) && (!OnStop || OnStop.target<TStopHandler>());
}

// Gives the start event's answer without navigators. Offset is not clamped here, so it must lie
// within the paragraph.
bool TCPPHighlighter::StartAcceptedByText(const ParInfo& Par, int32_t Offset, int32_t Pair) const {
    // Has to start as true: StartConfirmation leaves it untouched for strings and for both kinds
    // of comment.
    bool accept = true;
    StartConfirmation(Par.ParText, GetParLength(Par), Offset, Pair, accept);
    return accept;
}

bool TCPPHighlighter::StopAcceptedByText(const ParInfo& Par, int32_t StopEnd, int32_t Pair) const {
    // StopConfirmation only ever sets this to false, so true is the answer when it finds no
    // objection.
    bool accept = true;
    StopConfirmation(Par.ParText, GetParLength(Par), StopEnd, Pair, accept);
    return accept;
}

// Turns the navigator into a text offset for StartConfirmation; the clamp keeps that test from
// reading past the paragraph.
void TCPPHighlighter::GetStartConfirmation(TObject*, TKestoNavigator* StartKey, TKestoNavigator*,
                                           int32_t KIndex, bool& Accept) {
    pParInfo par = StartKey->Par();
    const int32_t len = GetParLength(*par);
    StartConfirmation(par->ParText, len, std::min(StartKey->ParOffset(), len), KIndex, Accept);
}

// Here o is the offset of the start key's first character. A directive needs nothing but blanks
// before it, so in "#define S(x) #x" the second "#" starts none.
void TCPPHighlighter::StartConfirmation(PCChar t, int32_t len, int32_t o, int32_t KIndex, bool& Accept) {
    if (KIndex == cppDirective) {
        Accept = std::all_of(t, t + o, IsBlank);
    } else if (KIndex == cppCharacter) {
        // A quote inside a word is a digit separator (1'000, 0x7fff'ffff), unless what
        // precedes it is a literal's prefix (L'a', u8'a'). Only the two characters before
        // and the one after decide, so an edit elsewhere in the word never changes the answer.
        const bool inWord = o > 0 && o + 1 < len && IsWordChar(t[o - 1]) && IsWordChar(t[o + 1]);
        // Zero stands for "nothing before the quote" and matches none of the prefixes.
        const Char b = o > 0 ? t[o - 1] : 0;
        // In L'a' the quote at 1 follows "L" with nothing before it, so it opens a literal; in
        // u8'a' the "8" counts because a "u" precedes it. In 1'000 the "1" is no prefix, and in
        // xL'a the "L" belongs to a longer word, so both quotes are refused.
        const bool prefix =
            (b == u'L' || b == u'u' || b == u'U' || (b == u'8' && o > 1 && t[o - 2] == u'u')) &&
            (o < 2 || !IsWordChar(t[o - 2]) || b == u'8');
        Accept = !inWord || prefix;
    }
}

// StopKey stands behind the closing key, so a section ended by the paragraph end arrives with an
// offset equal to the length.
void TCPPHighlighter::GetStopConfirmation(TObject*, TKestoNavigator* StartKey,
                                          TKestoNavigator* StopKey, int32_t KIndex, bool& Accept) {
    (void)StartKey;
    pParInfo par = StopKey->Par();
    const int32_t len = GetParLength(*par);
    StopConfirmation(par->ParText, len, std::min(StopKey->ParOffset(), len), KIndex, Accept);
}

// Here o is the offset just after the stop key. The test can only refuse a stop, never grant one
// that was refused before, and it never refuses the end of a block comment.
void TCPPHighlighter::StopConfirmation(PCChar t, int32_t len, int32_t o, int32_t KIndex, bool& Accept) {
    const bool literal = KIndex == cppString || KIndex == cppCharacter;
    const bool lineBound = literal || KIndex == cppLineComment || KIndex == cppDirective;
    // A literal whose closing quote is the paragraph's last character comes here too. That last
    // character is a quote and no backslash, so the stop stands, even for an escaped quote: the
    // paragraph end closes the literal at the same place.
    if (o == len && lineBound) {
        // Ended by the paragraph end: a backslash there joins the next line.
        if (len > 0 && t[len - 1] == u'\\') Accept = false;
        return;
    }
    if (literal && o > 1) {
        // An odd run of backslashes before the closing quote escapes it.
        int32_t n = 0;
        // The quote is at o - 1, so counting starts at o - 2. In "a\" the quote at 3 has one
        // backslash before it and does not close the string; in "a\\" there are two, which form an
        // escaped backslash, and the quote closes it.
        for (int32_t i = o - 2; i >= 0 && t[i] == u'\\'; --i) ++n;
        if (n % 2 == 1) Accept = false;
    }
}

// ---------------------------------------------------------------------------------------
// Token-class styles

void TCPPHighlighter::StylePair(int32_t Pair, const THighlightInfo& Info) {
    // Only the style and the two colours are replaced; the keys, the context and the priority
    // given in the constructor stay.
    StartStopInfo* e = StartStopKeys()->Items(Pair);
    e->Attributes.Style = Info.KestoStyle();
    e->Attributes.Backgnd = Info.Background();
    e->Attributes.Foregnd = Info.Foreground();
}

// Applies the difference between the old and the new style, not the new style itself, so that a
// word with a format of its own keeps whatever the change does not touch. Going from bold to bold
// italic adds italic and clears nothing: a word set to underline alone becomes underlined italic,
// without bold.
void TCPPHighlighter::RestyleKeywords() {
    const THighlightInfo& P = *fPreviousCPPKeywords;
    const THighlightInfo& N = *fCPPKeywords;
    const uint8_t pBits = P.KestoStyle().Bits(), nBits = N.KestoStyle().Bits();
    const uint8_t added = uint8_t(nBits & ~pBits), cleared = uint8_t(pBits & ~nBits);
    TExtKeywordList* k = Keywords();
    k->BeginUpdate();
    // Two bounds, because the list may hold fewer entries than the table; entries after the
    // reserved words are not touched.
    for (int i = 0; i < int(ReservedWords().size()) && i < k->GetCount(); ++i) {
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = TKestoFontStyles::FromBits(uint8_t((b.Style.Bits() | added) & ~cleared));
        // A colour that changed replaces the word's colour, even one set for that word alone; an
        // unchanged one leaves it.
        if (P.Background() != N.Background()) b.Backgnd = N.Background();
        if (P.Foreground() != N.Foreground()) b.Foregnd = N.Foreground();
    }
    k->EndUpdate();
}

// The sender's address tells which section changed, and its values are copied to where the
// highlighting reads them. It runs from the sections' OnChange and is also called directly by the
// constructor and by Loaded.
void TCPPHighlighter::HighlightChange(TObject* Sender) {
    // Sections change one property at a time while they are read. Nothing is applied until Loaded
    // sets fApplyHChange, which lets its own calls through although csLoading may still be set.
    if (ComponentState().Contains(csLoading) && !fApplyHChange) return;
    if (Sender == fCPPKeywords.get()) {
        if (Designing() && ConfirmFunc) {
            const THighlightInfo& P = *fPreviousCPPKeywords;
            const THighlightInfo& N = *fCPPKeywords;
            String what;
            // A change of both style and colour is asked about as a style change; when nothing
            // differs, the text stays empty and no question appears.
            if (P.AltFont() != N.AltFont() || P.Style() != N.Style())
                what = u"the style ";
            else if (P.Background() != N.Background() || P.Foreground() != N.Foreground())
                what = u"the color ";
            if (!what.empty() && !ConfirmFunc(u"Are you sure you want to change " + what +
                                              u"of all your keywords?")) {
                // The handler is taken off while the old values are put back; otherwise Assign
                // would call this method again and might ask once more. The return then skips
                // DesignChanged, as nothing was changed in the end.
                TNotifyEvent keep = std::move(fCPPKeywords->OnChange);
                fCPPKeywords->OnChange = nullptr;
                fCPPKeywords->Assign(fPreviousCPPKeywords.get());
                fCPPKeywords->OnChange = std::move(keep);
                return;
            }
        }
        RestyleKeywords();
        // Must follow RestyleKeywords, which still needs the old values to find the difference.
        fPreviousCPPKeywords->Assign(fCPPKeywords.get());
    } else if (Sender == fStringsHilit.get()) {
        // One section serves both kinds of literal, so both pairs have to be kept in step.
        StylePair(cppString, *fStringsHilit);
        StylePair(cppCharacter, *fStringsHilit);
    } else if (Sender == fCommentSingleLine.get()) {
        StylePair(cppLineComment, *fCommentSingleLine);
    } else if (Sender == fDirectives.get()) {
        StylePair(cppDirective, *fDirectives);
    } else if (Sender == fCommentMultiline.get()) {
        StylePair(cppBlockComment, *fCommentMultiline);
    } else if (Sender == fNumbers.get()) {
        // Numbers have no start/stop pair; their values go to the separate highlighter.
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    }
    DesignChanged();
}

// The inherited Loaded comes last, when the lists and the number highlighter already carry the
// loaded styles.
void TCPPHighlighter::Loaded() {
    // Changes made while loading never reached this copy. Without this line the first later change
    // would be compared with the constructor's style instead of the loaded one.
    fPreviousCPPKeywords->Assign(fCPPKeywords.get());
    const THighlightInfo& N = *fCPPKeywords;
    // Words without a format of their own in the stream take the loaded keyword style in full,
    // with the options, context and priority of the defaults.
    ResetUnreadKeywordFormats(fReadFormats, int(ReservedWords().size()), [&](int) {
        return TKeywordInfo{kKeywordOptions, N.KestoStyle(), cppKeywordContext, 0, N.Background(), N.Foreground()};
    });
    fApplyHChange = true;
    // The keyword section is missing here because its words were given their formats just above.
    for (THighlightInfo* h : {fStringsHilit.get(), fCommentSingleLine.get(),
                              fCommentMultiline.get(), fNumbers.get(), fDirectives.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

// ---------------------------------------------------------------------------------------
// Streaming

bool TCPPHighlighter::KeywordDiffers(int Index) const { return KeywordDiffersFrom(Index, *fCPPKeywords); }

// Passes the writer a test against the common keyword style, so that words with a format of their
// own can be told from the rest.
void TCPPHighlighter::WriteNewFormats(TWriter* Writer) {
    WriteKeywordFormats(Writer, [this](int i) { return KeywordDiffers(i); });
}

void TCPPHighlighter::ReadNewFormats(TReader* Reader) { ReadKeywordFormats(Reader, fReadFormats); }

void TCPPHighlighter::DefineProperties(TFiler* Filer) {
    TCustomExtHighlighter::DefineProperties(Filer);
    // The last argument is a constant true, so the property is always defined as having data, even
    // if no word differs from the common style.
    Filer->DefineProperty(
        u"ModFormats", [this](TReader* R) { ReadNewFormats(R); },
        [this](TWriter* W) { WriteNewFormats(W); }, true);
}

void TCPPHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TCPPHighlighter;
    List.AddPersistent<H>(u"CPPKeywords", [](H* h) -> TPersistent* { return h->CPPKeywords(); });
    List.AddPersistent<H>(u"CommentMultiLine",
                          [](H* h) -> TPersistent* { return h->CommentMultiLine(); });
    List.AddPersistent<H>(u"CommentSingleLine",
                          [](H* h) -> TPersistent* { return h->CommentSingleLine(); });
    List.AddPersistent<H>(u"Directives", [](H* h) -> TPersistent* { return h->Directives(); });
    List.AddPersistent<H>(u"KeywordsOvr", [](H* h) -> TPersistent* { return h->KeywordsOvr(); });
    List.AddPersistent<H>(u"Numbers", [](H* h) -> TPersistent* { return h->Numbers(); });
    List.AddPersistent<H>(u"Strings", [](H* h) -> TPersistent* { return h->Strings(); });
    // A reference to another component, not an owned section, hence the setter. The dynamic_cast
    // yields null for a component that is no highlighter, and the setter then receives null.
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
}

// Also registers the number highlighter and the extended base class, so this one call makes all
// three known by name. The factories hand out plain pointers; the owner passed in is responsible
// for the component.
void RegisterCPPHighlighter() {
    RegisterNumberHighlighter();
    RegisterComponentClass(u"TExtHighlighter",
                           [](TComponent* Owner) { return new TExtHighlighter(Owner); });
    RegisterComponentClass(u"TCPPHighlighter",
                           [](TComponent* Owner) { return new TCPPHighlighter(Owner); });
}

}  // namespace kesto

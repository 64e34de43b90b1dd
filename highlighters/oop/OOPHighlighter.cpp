/*
 * Highlights Object Pascal source with its inline assembler blocks by filling the inherited
 * keyword and start/stop lists and letting the base class parse with them. What the lists cannot
 * express is added in code: GetKeywordConfirmation judges words that count only in certain places,
 * FindStop ends character codes, and a private number highlighter runs last because it reads the
 * records the lists have laid. The published styles are separate objects whose changes
 * HighlightChange carries to the list entries. Entries are addressed by position, so the tables,
 * the constructor's calls and the index constants must keep the same order.
 */
#include "highlighters/oop/OOPHighlighter.h"

#include <typeinfo>

#include "platform/rtl/UpdateGuard.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace oophilit {
// ConfirmRestyle puts its question to this function while designing; as long as it is empty,
// class-wide changes go ahead unasked.
TConfirmFunc ConfirmFunc;
}

// "$" and "#" are not listed, so "$FF" is one word for the number highlighter and the 13 of "#13"
// is no word of its own. "." is listed, so "3.14" counts as two words, 3 and 14.
TksCharSet OOPDelimiters = ksCharSet(u"\t \"'()*+,-./:;<=>[]^{}");

namespace {

// A word's index here is its index in the keyword list, and the older streamed formats identify a
// keyword by that position alone. The property words stand last, from "implements" at 79 to
// "write" at 84; a word inserted before them moves kPropertyWordsFrom.
const char16_t* const kReservedWords[] = {
    u"and",
    u"array",
    u"as",
    u"automated",
    u"begin",
    u"case",
    u"class",
    u"const",
    u"constructor",
    u"default",
    u"destructor",
    u"dispinterface",
    u"div",
    u"do",
    u"downto",
    u"dynamic",
    u"else",
    u"end",
    u"except",
    u"exports",
    u"far",
    u"file",
    u"finalization",
    u"finally",
    u"for",
    u"function",
    u"goto",
    u"if",
    u"implementation",
    u"in",
    u"inherited",
    u"initialization",
    u"inline",
    u"interface",
    u"is",
    u"label",
    u"library",
    u"mod",
    u"message",
    u"nil",
    u"not",
    u"object",
    u"of",
    u"on",
    u"or",
    u"out",
    u"overload",
    u"override",
    u"packed",
    u"private",
    u"procedure",
    u"program",
    u"property",
    u"protected",
    u"public",
    u"published",
    u"raise",
    u"record",
    u"register",
    u"repeat",
    u"resourcestring",
    u"set",
    u"shl",
    u"shr",
    u"string",
    u"then",
    u"threadvar",
    u"to",
    u"try",
    u"type",
    u"unit",
    u"until",
    u"uses",
    u"var",
    u"virtual",
    u"while",
    u"with",
    u"xor",
    u"absolute",
    u"implements",
    u"index",
    u"nodefault",
    u"read",
    u"stored",
    u"write",
};

// "ASM" has to stay first, because kAsmWord points at it. Several entries, such as "AND" and
// "SHL", repeat reserved words; the constructor gives them the asm scope, which keeps the two
// meanings apart.
const char16_t* const kAsmWords[] = {
    u"ASM",     u"END",   u"AAA",   u"AAS",   u"AAD",    u"AAM",    u"ADC",   u"ADD",    u"AND",    u"BOUND",
    u"BSF",     u"BSR",   u"BT",    u"BTC",   u"BTR",    u"BTS",    u"CALL",  u"CMP",    u"CBW",    u"CWD",
    u"CDQ",     u"CWDE",  u"CLC",   u"CLD",   u"CLI",    u"CMC",    u"CMPSB", u"CMPSD",  u"CMPSW",  u"DAA",
    u"DAS",     u"DEC",   u"DIV",   u"ENTER", u"HLT",    u"IDIV",   u"IMUL",  u"IN",     u"INC",    u"INSB",
    u"INSW",    u"INSD",  u"INT",   u"INTO",  u"IRET",   u"IRETD",  u"JA",    u"JAE",    u"JBE",    u"JC",
    u"JE",      u"JCXZ",  u"JG",    u"JGE",   u"JMP",    u"JO",     u"JNA",   u"JNO",    u"JB",     u"JNAE",
    u"JNB",     u"JNC",   u"JZ",    u"JNE",   u"JNZ",    u"JNBE",   u"JS",    u"JNS",    u"JP",     u"JPE",
    u"JNP",     u"JPO",   u"JL",    u"JNGE",  u"JNL",    u"JLE",    u"JNG",   u"JNLE",   u"JECXZ",  u"LAHF",
    u"LEA",     u"LEAVE", u"LDS",   u"LES",   u"LFS",    u"LGS",    u"LODSB", u"LODSW",  u"LODSD",  u"LOOP",
    u"LOCK",    u"REP",   u"REPE",  u"REPZ",  u"REPNE",  u"REPNZ",  u"SEGES", u"SEGCS",  u"SEGSS",  u"SEGDS",
    u"SEGFS",   u"SEGGS", u"LOOPE", u"LOOPZ", u"LOOPNE", u"LOOPNZ", u"LOOPD", u"LOOPDE", u"LOOPDZ", u"LOOPDNE",
    u"LOOPDNZ", u"MOV",   u"MOVSX", u"MOVZX", u"MOVSB",  u"MOVSW",  u"MOVSD", u"MUL",    u"NEG",    u"NOP",
    u"NOT",     u"OR",    u"OUT",   u"OUTSB", u"OUTSW",  u"OUTSD",  u"POP",   u"POPF",   u"POPA",   u"POPAD",
    u"POPFD",   u"PUSH",  u"PUSHF", u"PUSHA", u"PUSHAD", u"PUSHFD", u"RET",   u"RETN",   u"RETF",   u"SUB",
    u"SBB",     u"RCL",   u"RCR",   u"ROL",   u"ROR",    u"SAL",    u"SHL",   u"SAR",    u"SHR",    u"SHLD",
    u"SHRD",    u"SAHF",  u"SCASB", u"SCASW", u"SCASD",  u"STC",    u"STD",   u"STI",    u"STOSB",  u"STOSW",
    u"STOSD",   u"TEST",  u"WAIT",  u"XCHG",  u"XLAT",   u"XOR",
};

// These entries follow the asm words, so "(" has index 251. HighlightChange restyles everything
// from there to the end of the list as symbols.
const char16_t* const kSymbols[] = {
    u"(", u")", u",", u".", u";", u":", u"=", u"[", u"]", u"<", u">", u"+", u"-", u"*", u"^",
};

// Keeps "do" from matching inside "done", and "end" inside "append". Symbols are added without it,
// since they may touch letters on either side.
constexpr TWordOptions kWordOptions{woWholeWordsOnly};
constexpr int kReservedCount = int(std::size(kReservedWords));
// One past the last asm word: 85 reserved words + 166 asm words = 251.
constexpr int kAsmEnd = kReservedCount + int(std::size(kAsmWords));
// Words that are reserved only inside a property declaration.
constexpr int kPropertyWordsFrom = 79;
// Index 85, the "ASM" entry. It is the one asm word that needs confirmation.
constexpr int kAsmWord = kReservedCount;

// The setters run before an OnChange is attached, so building a style does not call
// HighlightChange on a highlighter that is still half constructed.
std::unique_ptr<THighlightInfo> NewInfo(TFontStyles Style, TColor Back, TColor Fore) {
    auto h = std::make_unique<THighlightInfo>();
    h->SetStyle(Style);
    h->SetBackground(Back);
    h->SetForeground(Fore);
    return h;
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(Char c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

// The vector is built once, on the first call, and lives until the program ends, so callers may
// keep the reference. The two methods below work the same way.
const std::vector<String>& TOOPHighlighter::ReservedWords() {
    static const std::vector<String> w(std::begin(kReservedWords), std::end(kReservedWords));
    return w;
}
const std::vector<String>& TOOPHighlighter::AsmWords() {
    static const std::vector<String> w(std::begin(kAsmWords), std::end(kAsmWords));
    return w;
}
const std::vector<String>& TOOPHighlighter::SymbolChars() {
    static const std::vector<String> w(std::begin(kSymbols), std::end(kSymbols));
    return w;
}

// The older form stored its formats under the keyword list rather than under the highlighter. The
// reader is handed on to the highlighter, which holds the list and the record of which formats
// were read.
void TOOPKeywordList::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    // Read only: the older form is never written again.
    Filer->DefineProperty(
        u"Formats", [this](TReader* R) { ParentHighlighter->ReadOldFormats(R); }, nullptr, false);
}

TOOPHighlighter::TOOPHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fDelimiters = OOPDelimiters;
    fKeywordsOvr = std::make_unique<TOOPKeywordList>(this);
    // Index arithmetic elsewhere relies on each call adding exactly one entry, in table order,
    // even for words that occur in both tables.
    TExtKeywordList* k = Keywords();
    k->BeginUpdate();
    for (const String& w : ReservedWords())
        k->AddExtKeyWord(w, kWordOptions, {kfsBold}, oopKeywordContext, 0, 0, 0, -1, -1);
    // The asm scope is the context that the "asm" pair opens, so these words are looked for only
    // inside an asm block.
    for (const String& w : AsmWords())
        k->AddExtKeyWord(w, kWordOptions, {kfsBold}, oopAsmWordContext, oopAsmContext, 0, 0, 0xFFFF, -1);
    for (const String& w : SymbolChars()) k->AddExtKeyWord(w, {}, {}, oopSymbolContext, 0, 0, 0, -1, -1);
    k->EndUpdate();
    // One flag per keyword, hence sized after the list is filled. Loaded uses the flags to tell
    // formats that came from the stream from those that must follow the class style.
    fReadFormats.assign(size_t(k->GetCount()), false);

    // StylePair and FindStop reach the pairs through position constants, so the order of these
    // calls is fixed: property 0, string 1, character code 2, then four pairs for plain code (3 to
    // 6), five for asm (7 to 11), and the asm block itself at 12.
    TExtStartStopList* p = StartStopKeys();
    const TssOptions line{ssoParStop};
    // The section's context is 0, the same as plain code, so keywords, strings and numbers are
    // still recognised inside a property declaration. Only the section level shows that one is
    // open, and GetKeywordConfirmation tests exactly that.
    p->AddExStartStopKey(u"property", u";", kWordOptions, {}, 0, 0, 0, 0, -1, -1, {});
    p->AddExStartStopKey(u"'", u"'", {}, {kfsItalic}, oopStringContext, 0, 0, 0, 0xC0C0C0, 0, line);
    // The stop key is empty because no fixed text ends a character code; FindStop looks for the
    // first character that is not a digit.
    p->AddExStartStopKey(u"#", u"", {}, {kfsItalic}, oopStringContext, 0, 0, 0, 0xC0C0C0, 0, line);
    for (int32_t scope : {0, int32_t(oopAsmContext)}) {
        // The string pair for scope 0 was added above, so only the asm scope needs one here. It
        // has a context of its own, unlike the comments and directives, which share theirs between
        // both scopes.
        if (scope != 0)
            p->AddExStartStopKey(u"'", u"'", {}, {kfsItalic}, oopAsmStringContext, scope, 0, 0, 0xC0C0C0, 0, line);
        p->AddExStartStopKey(u"//", u"", {}, {kfsItalic}, oopCommentContext, scope, 0, 0, -1, 0xFF0000, line);
        p->AddExStartStopKey(u"{$", u"}", {}, {kfsItalic}, oopDirectiveContext, scope, 0, 0, 0x808000, 0xFFFFFF, {});
        p->AddExStartStopKey(u"{", u"}", {}, {kfsItalic}, oopCommentContext, scope, 0, 0, -1, 0x800000, {});
        p->AddExStartStopKey(u"(*", u"*)", {}, {kfsItalic}, oopCommentContext, scope, 0, 0, -1, 0x8000, {});
    }
    p->AddExStartStopKey(u"asm", u"end", kWordOptions, {kfsUnderline}, oopAsmContext, 0, 0, 0, -1, 0x800080, {});
    // A named type rather than a lambda, so that AsksKeywordEvent can recognise it in OnKeyword.
    // Assigning another handler replaces this judging altogether, and that handler is then asked
    // about every keyword.
    OnKeyword = TOOPKeywordHandler{this};

    auto change = [this](TObject* Sender) { HighlightChange(Sender); };
    // The reserved, asm and symbol styles repeat the values given to the keywords above. The loop
    // at the end of the constructor does not apply these three, so both places must agree.
    fOOPKeywords = NewInfo({fsBold}, -1, -1);
    // The "previous" copies hold the style last applied to the keywords and get no OnChange: they
    // are the baseline RestyleKeywords compares with.
    fPreviousOOPKeywords = NewInfo({fsBold}, -1, -1);
    fASMKeywords = NewInfo({fsBold}, 0xFFFF, -1);
    fPreviousASMKeywords = NewInfo({fsBold}, 0xFFFF, -1);
    fAsmHighlight = NewInfo({}, -1, 0x800080);
    fStringsHilit = NewInfo({fsItalic}, 0xC0C0C0, 0);
    fCommentSingleLine = NewInfo({fsItalic}, -1, 0xFF0000);
    fDirectives = NewInfo({fsItalic}, 0x808000, 0xFFFFFF);
    fCommentBrace = NewInfo({fsItalic}, -1, 0x800000);
    fCommentParAst = NewInfo({fsItalic}, -1, 0x8000);
    fNumbers = NewInfo({}, -1, 255);
    fProperties = NewInfo({}, -1, -1);
    fSymbols = NewInfo({}, -1, -1);
    for (THighlightInfo* h : {fOOPKeywords.get(), fASMKeywords.get(), fAsmHighlight.get(), fStringsHilit.get(),
                              fCommentSingleLine.get(), fDirectives.get(), fCommentBrace.get(), fCommentParAst.get(),
                              fNumbers.get(), fProperties.get(), fSymbols.get()})
        h->OnChange = change;

    // Created without an Owner, as the unique_ptr alone owns it. It must exist before the closing
    // loop, where HighlightChange passes the number style on to it.
    fNumHilit = std::make_unique<TNumberHighlighter>(nullptr);
    fNumHilit->SetDelimiters(OOPDelimiters);
    fNumHilit->SetForeground(255);
    fNumHilit->SetContextNum(int16_t(oopNumberContext));
    // Numbers are wanted in plain code and in asm blocks, but not in strings, comments or
    // directives, which have other contexts. TNumbersAtScopeZero would refuse asm blocks, so the
    // number highlighter walks code by code here and asks at every code it passes.
    fNumHilit->OnQueryHilit = [](TObject*, int16_t Scope, bool& DoHilit) {
        DoHilit = Scope == 0 || Scope == oopAsmContext;
    };

    // The sections show the colours the published styles report from the start.
    for (THighlightInfo* h : {fAsmHighlight.get(), fStringsHilit.get(), fCommentSingleLine.get(), fCommentBrace.get(),
                              fCommentParAst.get(), fNumbers.get(), fDirectives.get(), fProperties.get()})
        HighlightChange(h);
}

TOOPHighlighter::~TOOPHighlighter() = default;

// The extra one reserves an index for numbers. If the inherited chain counts 300, this returns 301
// and numbers use KeywordBase + 300, the first index after the chain.
int32_t TOOPHighlighter::ChainKeywordCount() const { return TCustomExtHighlighter::ChainKeywordCount() + 1; }

void TOOPHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    // The lists go first: a word is marked as a number according to the record around it and the
    // codes inside it, and both come from this step.
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    // Numbers take the index after the whole chain: never that of a keyword.
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase + ChainKeywordCount() - 1);
}

bool TOOPHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    // A derived class may override steps that this shortcut would bypass, so only the exact
    // classes take it. The number highlighter makes the same check on itself, but testing it here
    // refuses before the lists have laid anything.
    if (typeid(*this) != typeid(TOOPHighlighter) || typeid(*fNumHilit) != typeid(TNumberHighlighter)) return false;
    if (!ListsApplyToParagraph(Memo, ParNb, KeywordBase)) return false;
    return fNumHilit->ApplyKeywordsToParagraph(Memo, ParNb, KeywordBase + ChainKeywordCount() - 1);
}

void TOOPKeywordHandler::operator()(TObject* Sender, TKestoNavigator* StartKey, TKestoNavigator* StopKey,
                                    int32_t KIndex, bool& Accept) const {
    Highlighter->GetKeywordConfirmation(Sender, StartKey, StopKey, KIndex, Accept);
}

// The own handler judges the property words and "asm" only.
static bool JudgedByOwnHandler(int32_t Key) {
    // Has to cover the same keys as GetKeywordConfirmation. A key judged there but left out here
    // would never be put to it.
    return (Key >= kPropertyWordsFrom && Key < kReservedCount) || Key == kAsmWord;
}

bool TOOPHighlighter::AsksKeywordEvent(int32_t Key) const {
    // The target is null for a foreign handler. The handler of another instance does not count as
    // own either, because it reports to that instance.
    const TOOPKeywordHandler* own = OnKeyword.target<TOOPKeywordHandler>();
    return !own || own->Highlighter != this || JudgedByOwnHandler(Key);
}

// Keys outside both ranges leave Accept as it came in, which is what allows AsksKeywordEvent to
// skip the call for them.
void TOOPHighlighter::GetKeywordConfirmation(TObject*, TKestoNavigator* StartKey, TKestoNavigator*, int32_t KIndex,
                                             bool& Accept) {
    if (KIndex >= kPropertyWordsFrom && KIndex < kReservedCount) {
        const DynInfoRec r = StartKey->DynAttr();
        // A level of 0 or more means that a section is open. So "read" is a keyword in "property
        // X: Integer read FX;" and an ordinary identifier outside any section.
        Accept = r.IsActive() && DynToLevel(r) >= 0;
    } else if (KIndex == kAsmWord) {
        const DynInfoRec r = StartKey->DynAttr();
        // The record in force must begin at this very word, which holds for the "asm" that has
        // just opened the block. A later "asm" inside the block finds a record with a smaller
        // offset and is refused.
        Accept = r.IsActive() && r.DynOffset == StartKey->ParOffset();
    }
}

// A character code ends at the first character that is not a digit of it: decimal after
// "#", hexadecimal after "#$". The whole paragraph is at hand, so the end is found even
// past the range being parsed, and codes of an earlier parse inside the code go.
bool TOOPHighlighter::FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    const int16_t key = ksSSKeyIndex(SSBase + oopCharCode);
    // Only the character code pair is handled here. The level is checked before it is used as an
    // index into KeyIndex, which has 16 entries.
    if (!Active() || c < 0 || c > 15 || r.KeyIndex[c] != key)
        return TCustomExtHighlighter::FindStop(Start, Stop, SSBase);
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t parNb = Start->ParNumber();
    pParInfo par = Start->Par();
    const int32_t len = GetParLength(*par);
    PCChar text = par->ParText;
    const int32_t sOff = std::min(Start->ParOffset(), len);
    const int32_t startDyn = std::min(Start->DynNb(), GetDynCount(*par));
    // The section's opening code (before Start's character: codes from there on are the
    // last parse's) and the record it stands in.
    const int32_t before = sOff > 0 ? ksFirstCodeAfter(*par, sOff - 1) : 0;
    // Walks back over records at this level or deeper; the first shallower one is the state to
    // return to when the code ends.
    int32_t j = before;
    while (j > 0 && DynToLevel(ksRecordBefore(*par, j)) >= c) --j;
    const DynInfoRec outside = ksRecordBefore(*par, j);
    // Codes of one level in a row: the nearest is this section's own ("#13#10").
    const int32_t open =
        before > 0 && DynToLevel(ksRecordBefore(*par, before)) == c ? ksRecordBefore(*par, before).DynOffset : -1;
    // With "#$0D;" the opening code is at 0 and text[1] is "$", so the scan starts at 2 and stops
    // at 4, on the semicolon. With "#13#10" it starts at 1 and stops at 3, on the next "#". If no
    // opening code is found, open is -1 and decimal digits are read from Start on.
    const bool hex = open >= 0 && open + 1 < len && text[open + 1] == u'$';
    int32_t q = std::max(sOff, open + 1 + (hex ? 1 : 0));
    while (q < len && (hex ? IsHexDigit(text[q]) : IsDigit(text[q]))) ++q;
    auto& codes = par->ParExtra()->DynCodes;
    // Drops the old codes up to and including q, but none before Start's own index, so startDyn
    // stays valid. Going backwards keeps the indexes still to be visited unchanged by each erase;
    // protected codes are kept.
    for (int32_t k = ksFirstCodeAfter(*par, q) - 1; k >= startDyn; --k)
        if (!ksIsProtectedCode(*par, k)) codes.erase(codes.begin() + k);
    if (q >= len) {
        // Up to the paragraph end: it ends there, as every pair of its kind does.
        ksPlaceNav(Stop, L, parNb, len, ksFirstCodeAfter(*par, len));
        ksPlaceNav(Start, L, parNb, sOff, startDyn);
        return TCustomExtHighlighter::FindStop(Start, Stop, SSBase);
    }
    // Nothing in the text serves as the stop key: the character at q already belongs to what
    // follows. Both the stop length before Start and the start length of the closing record are
    // therefore 0.
    if (DynInfoRec* b = ksCodeBefore(L, parNb, startDyn)) b->StopKLen = 0;
    DynInfoRec close = outside;
    close.StartKlen = 0;
    close.DynOffset = q;
    ksReserveCodes(*par, 1);
    // In front of any protected codes left at q, but never before Start's own position in the code
    // list.
    const int32_t at = std::max(ksFirstCodeAtOrAfter(*par, q), startDyn);
    codes.insert(codes.begin() + at, close);
    // Stop goes just past the new code, so parsing resumes at q under the outer record; in
    // "#13#10" the second "#" can then open a section of its own.
    ksPlaceNav(Stop, L, parNb, q, at + 1);
    ksPlaceNav(Start, L, parNb, sOff, startDyn);
    return true;
}

// ---------------------------------------------------------------------------------------
// Token-class styles

void TOOPHighlighter::StylePair(int32_t Pair, const THighlightInfo& Info) {
    StartStopInfo* e = StartStopKeys()->Items(Pair);
    e->Attributes.Style = Info.KestoStyle();
    e->Attributes.Backgnd = Info.Background();
    e->Attributes.Foregnd = Info.Foreground();
}

// Carries over only what changed between Previous and Now, so individual styling survives. If the
// class goes from bold to bold italic, italic is added and a keyword underlined by hand stays
// underlined. A changed colour, however, overwrites that colour in every keyword of the range.
void TOOPHighlighter::RestyleKeywords(int From, int To, THighlightInfo& Previous, const THighlightInfo& Now) {
    const uint8_t pBits = Previous.KestoStyle().Bits(), nBits = Now.KestoStyle().Bits();
    const uint8_t added = uint8_t(nBits & ~pBits), cleared = uint8_t(pBits & ~nBits);
    TExtKeywordList* k = Keywords();
    k->BeginUpdate();
    for (int i = From; i < To && i < k->GetCount(); ++i) {
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = TKestoFontStyles::FromBits(uint8_t((b.Style.Bits() | added) & ~cleared));
        if (Previous.Background() != Now.Background()) b.Backgnd = Now.Background();
        if (Previous.Foreground() != Now.Foreground()) b.Foregnd = Now.Foreground();
    }
    k->EndUpdate();
    // Comes last, since the loop still compares with the old values; the next change is then
    // measured from this one.
    Previous.Assign(const_cast<THighlightInfo*>(&Now));
}

// While designing, asks before a class change restyles every keyword; on "no" the class
// style goes back and false is returned.
bool TOOPHighlighter::ConfirmRestyle(THighlightInfo& Info, THighlightInfo& Previous) {
    if (!Designing() || !oophilit::ConfirmFunc) return true;
    String what;
    if (Previous.AltFont() != Info.AltFont() || Previous.Style() != Info.Style())
        what = u"the style ";
    else if (Previous.Background() != Info.Background() || Previous.Foreground() != Info.Foreground())
        what = u"the color ";
    // Nothing to ask when style and colours are equal. A change of both is announced as a style
    // change, because style is tested first.
    if (what.empty() || oophilit::ConfirmFunc(u"Are you sure you want to change " + what + u"of all your keywords?"))
        return true;
    // OnChange is detached during the rollback, so putting the old style back cannot re-enter
    // HighlightChange.
    TNotifyEvent keep = std::move(Info.OnChange);
    Info.OnChange = nullptr;
    Info.Assign(&Previous);
    Info.OnChange = std::move(keep);
    return false;
}

void TOOPHighlighter::HighlightChange(TObject* Sender) {
    // While the component is loading, styles arrive one at a time and in no dependable state, so
    // they are not applied until Loaded sets fApplyHChange.
    if (ComponentState().Contains(csLoading) && !fApplyHChange) return;
    if (Sender == fOOPKeywords.get()) {
        if (!ConfirmRestyle(*fOOPKeywords, *fPreviousOOPKeywords)) return;
        RestyleKeywords(0, kReservedCount, *fPreviousOOPKeywords, *fOOPKeywords);
    } else if (Sender == fASMKeywords.get()) {
        if (!ConfirmRestyle(*fASMKeywords, *fPreviousASMKeywords)) return;
        RestyleKeywords(kReservedCount, kAsmEnd, *fPreviousASMKeywords, *fASMKeywords);
    } else if (Sender == fSymbols.get()) {
        TExtKeywordList* k = Keywords();
        k->BeginUpdate();
        for (int i = kAsmEnd; i < k->GetCount(); ++i) {
            TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
            b.Style = fSymbols->KestoStyle();
            b.Backgnd = fSymbols->Background();
            b.Foregnd = fSymbols->Foreground();
        }
        k->EndUpdate();
    } else if (Sender == fAsmHighlight.get()) {
        StylePair(oopAsmBlock, *fAsmHighlight);
    } else if (Sender == fProperties.get()) {
        StylePair(oopProperty, *fProperties);
    } else if (Sender == fStringsHilit.get()) {
        for (int32_t pair : {oopString, oopCharCode, oopAsmString}) StylePair(pair, *fStringsHilit);
    } else if (Sender == fCommentSingleLine.get()) {
        for (int32_t pair : {oopLineComment, oopAsmLineComment}) StylePair(pair, *fCommentSingleLine);
    } else if (Sender == fDirectives.get()) {
        for (int32_t pair : {oopDirective, oopAsmDirective}) StylePair(pair, *fDirectives);
    } else if (Sender == fCommentBrace.get()) {
        for (int32_t pair : {oopBraceComment, oopAsmBraceComment}) StylePair(pair, *fCommentBrace);
    } else if (Sender == fCommentParAst.get()) {
        for (int32_t pair : {oopParAstComment, oopAsmParAstComment}) StylePair(pair, *fCommentParAst);
    } else if (Sender == fNumbers.get()) {
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    }
    DesignChanged();
}

void TOOPHighlighter::Loaded() {
    // The styles just read become the baseline. Without this, the first later change would be
    // compared with the constructor's defaults.
    fPreviousOOPKeywords->Assign(fOOPKeywords.get());
    fPreviousASMKeywords->Assign(fASMKeywords.get());
    // Keywords whose format was not in the stream take the class style as loaded. The bound leaves
    // the symbols out.
    ResetUnreadKeywordFormats(fReadFormats, kAsmEnd, [this](int i) {
        const bool reserved = i < kReservedCount;
        const THighlightInfo& N = reserved ? *fOOPKeywords : *fASMKeywords;
        return TKeywordInfo{kWordOptions,   N.KestoStyle(), reserved ? oopKeywordContext : oopAsmWordContext, 0,
                            N.Background(), N.Foreground()};
    });
    // Needed because csLoading may still be set at this point, and HighlightChange would then
    // return at once.
    fApplyHChange = true;
    for (THighlightInfo* h : {fAsmHighlight.get(), fStringsHilit.get(), fCommentSingleLine.get(), fCommentBrace.get(),
                              fCommentParAst.get(), fNumbers.get(), fDirectives.get(), fProperties.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

// ---------------------------------------------------------------------------------------
// Streaming

bool TOOPHighlighter::KeywordDiffers(int Index) const {
    // From index 85 on, the asm style is the reference. Only differing keywords are written, and
    // Loaded restores the rest from the class styles.
    return KeywordDiffersFrom(Index, Index < kReservedCount ? *fOOPKeywords : *fASMKeywords);
}

void TOOPHighlighter::WriteNewFormats(TWriter* Writer) {
    WriteKeywordFormats(Writer, [this](int i) { return KeywordDiffers(i); });
}

void TOOPHighlighter::ReadNewFormats(TReader* Reader) { ReadKeywordFormats(Reader, fReadFormats); }

// The older form: the formats of every keyword in order, without indexes.
void TOOPHighlighter::ReadOldFormats(TReader* Reader) {
    Reader->ReadListBegin();
    TUpdateGuard<TExtKeywordList> Guard(Keywords());
    for (int i = 0; !Reader->EndOfList(); ++i) {
        int32_t v[6];
        // Six integers make up one keyword's format, so the loop counter is the keyword index: the
        // seventh integer begins keyword 1.
        for (int32_t& x : v) x = Reader->ReadInteger();
        SetKeywordFormat(i, v, fReadFormats);
    }
    Reader->ReadListEnd();
}

void TOOPHighlighter::DefineProperties(TFiler* Filer) {
    TCustomExtHighlighter::DefineProperties(Filer);
    Filer->DefineProperty(
        u"ModFormats", [this](TReader* R) { ReadNewFormats(R); }, [this](TWriter* W) { WriteNewFormats(W); }, true);
}

void TOOPHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TOOPHighlighter;
    List.AddPersistent<H>(u"ASMHighlight", [](H* h) -> TPersistent* { return h->ASMHighlight(); });
    List.AddPersistent<H>(u"CommentBrace", [](H* h) -> TPersistent* { return h->CommentBrace(); });
    List.AddPersistent<H>(u"CommentParAst", [](H* h) -> TPersistent* { return h->CommentParAst(); });
    List.AddPersistent<H>(u"CommentSingleLine", [](H* h) -> TPersistent* { return h->CommentSingleLine(); });
    List.AddPersistent<H>(u"Directives", [](H* h) -> TPersistent* { return h->Directives(); });
    List.AddPersistent<H>(u"KeywordsASM", [](H* h) -> TPersistent* { return h->KeywordsASM(); });
    List.AddPersistent<H>(u"KeywordsOOP", [](H* h) -> TPersistent* { return h->KeywordsOOP(); });
    List.AddPersistent<H>(u"KeywordsOvr", [](H* h) -> TPersistent* { return h->KeywordsOvr(); });
    List.AddPersistent<H>(u"Numbers", [](H* h) -> TPersistent* { return h->Numbers(); });
    List.AddPersistent<H>(u"Properties", [](H* h) -> TPersistent* { return h->Properties(); });
    List.AddPersistent<H>(u"Strings", [](H* h) -> TPersistent* { return h->Strings(); });
    // The value arrives as a plain component; one that is not a TKestoHighlighter is passed on as
    // null.
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
    List.AddPersistent<H>(u"Symbols", [](H* h) -> TPersistent* { return h->Symbols(); });
}

// Registers the number highlighter too, so one call makes both classes available by name.
void RegisterOOPHighlighter() {
    RegisterNumberHighlighter();
    RegisterComponentClass(u"TOOPHighlighter", [](TComponent* Owner) { return new TOOPHighlighter(Owner); });
}

}  // namespace kesto

/*
 * Colours SQL text by filling the base highlighter with a keyword list and five start/stop pairs,
 * and by running an inner number highlighter after them. Each token class has a THighlightInfo
 * whose OnChange leads to HighlightChange, which copies the new style into the list entries, the
 * pairs or the number highlighter. Entries are addressed by position (reserved words, then
 * operators, and pairs in TSQLPair order), so the building order and the indexes must change
 * together. Style changes that arrive while the component is loading are ignored, and Loaded
 * applies the final styles in one go.
 */
#include "highlighters/sql/SQLHighlighter.h"

#include <typeinfo>

#include "platform/rtl/Filer.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"

namespace kesto {

namespace sqlhilit {
// Empty until the application sets it; while it is empty, HighlightChange restyles the reserved
// words without asking.
TConfirmFunc ConfirmFunc;
}

// Besides blanks, brackets and the punctuation that separates SQL tokens, the operators
// "* + ^ % | ! ~ &": "count(*)", "a+1" and "x||y" hold a keyword or a number like any other
// spelling.
TksCharSet SQLDelimiters = ksCharSet(u"\t \"'(),-./:;<=>[]{}*+^%|!~&");

namespace {

// A word's position here is its keyword index, so inserting one shifts the indexes of all that
// follow. The order is not alphabetical throughout ("ALL" stands before "AFTER"), so a lookup
// cannot rely on sorting.
const char16_t* const kReservedWords[] = {
    u"ACTIVE",
    u"ADD",
    u"ALL",
    u"AFTER",
    u"ALTER",
    u"AND",
    u"ANY",
    u"AS",
    u"ASCASCENDING",
    u"AT",
    u"AUTO",
    u"AUTOINC",
    u"AVG",
    u"BASE_NAME",
    u"BEFORE",
    u"BEGIN",
    u"BETWEEN",
    u"BLOB",
    u"BOOLEAN",
    u"BOTH",
    u"BY",
    u"BYTES",
    u"CACHE",
    u"CAST",
    u"CHAR",
    u"CHARACTER",
    u"CHECK",
    u"CHECK_POINT_LENGTH",
    u"COLLATE",
    u"COLUMN",
    u"COMMIT",
    u"COMMITTED",
    u"COMPUTED",
    u"CONDITIONAL",
    u"CONSTRAINT",
    u"CONTAINING",
    u"COUNT",
    u"CREATE",
    u"CSTRING",
    u"CURRENT",
    u"CURSOR",
    u"DATABASE",
    u"DATE",
    u"DAY",
    u"DEBUG",
    u"DEC",
    u"DECIMAL",
    u"DECLARE",
    u"DEFAULT",
    u"DELETE",
    u"DESC",
    u"DESCENDING",
    u"DISTINCT DO",
    u"DOMAIN",
    u"DOUBLE",
    u"DROP",
    u"ELSE",
    u"END",
    u"ENTRY_POINT",
    u"ESCAPE",
    u"EXCEPTION",
    u"EXECUTE",
    u"EXISTS",
    u"EXIT",
    u"EXTERNAL",
    u"EXTRACT",
    u"FILE",
    u"FILTER",
    u"FLOAT",
    u"FOR",
    u"FOREIGN",
    u"FROM",
    u"FULL",
    u"FUNCTION",
    u"GDSCODE",
    u"GENERATOR",
    u"GEN_ID",
    u"GRANT",
    u"GROUP",
    u"GROUP_COMMIT_WAIT_TIME",
    u"HAVING",
    u"HOUR",
    u"IF",
    u"ININT",
    u"INACTIVE",
    u"INDEX",
    u"INNER",
    u"INPUT_TYPE",
    u"INSERT",
    u"INTEGER",
    u"INTO",
    u"IS",
    u"ISOLATION",
    u"JOIN",
    u"KEY",
    u"LONG",
    u"LENGTH",
    u"LOGFILE",
    u"LOWER",
    u"LEADING",
    u"LEFT",
    u"LEVEL",
    u"LIKE",
    u"LOG_BUFFER_SIZE",
    u"MANUAL",
    u"MAX",
    u"MAXIMUM_SEGMENT",
    u"MERGE",
    u"MESSAGE",
    u"MIN",
    u"MINUTE",
    u"MODULE_NAME",
    u"MONEY",
    u"MONTH",
    u"NAMES",
    u"NATIONAL",
    u"NATURAL",
    u"NCHAR",
    u"NO",
    u"NOT",
    u"NULL",
    u"NUM_LOG_BUFFERS",
    u"NUMERIC",
    u"OF",
    u"ON",
    u"ONLY",
    u"OPTION",
    u"OR",
    u"ORDER",
    u"OUTER",
    u"OUTPUT_TYPE",
    u"OVERFLOW",
    u"PAGE_SIZE",
    u"PAGE",
    u"PAGES",
    u"PARAMETER",
    u"PASSWORD",
    u"PLAN",
    u"POSITION",
    u"POST_EVENT",
    u"PRECISION",
    u"PROCEDURE",
    u"PROTECTED",
    u"PRIMARY",
    u"PRIVILEGES",
    u"RAW_PARTITIONS",
    u"RDB$DB_KEY",
    u"READ",
    u"REAL",
    u"RECORD_VERSION",
    u"REFERENCES",
    u"RESERV",
    u"RESERVING",
    u"RETAIN",
    u"RETURNING_VALUES",
    u"RETURNS",
    u"REVOKE",
    u"RIGHT ROLLBACK",
    u"SCHEMA",
    u"SECOND",
    u"SEGMENT",
    u"SELECT",
    u"SET",
    u"SHADOW",
    u"SHARED",
    u"SHOW",
    u"SINGULAR",
    u"SIZE",
    u"SMALLINT",
    u"SNAPSHOT",
    u"SOME",
    u"SORT",
    u"SQLCODE",
    u"STABILITY",
    u"STARTING",
    u"STARTS",
    u"STATISTICS",
    u"SUB_TYPE",
    u"SUBSTRING",
    u"SUM",
    u"SUSPEND",
    u"TABLE",
    u"THEN",
    u"TIME",
    u"TIMESTAMP",
    u"TIMEZONE_HOUR",
    u"TIMEZONE_MINUTE",
    u"TO",
    u"TRAILING",
    u"TRANSACTION",
    u"TRIGGER",
    u"TRIM",
    u"UNCOMMITTED",
    u"UNION",
    u"UNIQUE",
    u"UPDATE",
    u"UPPER",
    u"USER",
    u"VALUE",
    u"VALUES",
    u"VARCHAR",
    u"VARIABLE",
    u"VARYING",
    u"VIEW",
    u"WAIT",
    u"WHEN",
    u"WHERE",
    u"WHILE",
    u"WITH",
    u"WORK",
    u"WRITE",
    u"YEAR",
};

// Each of these is also in SQLDelimiters, so an operator ends the word before it and is still
// matched as an entry of its own.
const char16_t* const kOperators[] = {u"(", u")", u"[", u"]", u"/", u"-", u"^", u"+"};

// Shared by the constructor and Loaded, so an entry reset after loading gets the options it was
// built with.
constexpr TWordOptions kKeywordOptions{woWholeWordsOnly};
// The boundary in the keyword list: RestyleKeywords touches only indexes below it, and the
// operator branch of HighlightChange only those from it on.
constexpr int32_t kReservedCount = int32_t(std::size(kReservedWords));

// The result has no OnChange yet, so setting the initial values here cannot reach HighlightChange;
// the constructor attaches the handler afterwards.
std::unique_ptr<THighlightInfo> NewInfo(TFontStyles Style, TColor Back, TColor Fore) {
    auto h = std::make_unique<THighlightInfo>();
    h->SetStyle(Style);
    h->SetBackground(Back);
    h->SetForeground(Fore);
    return h;
}

}  // namespace

// The table is copied into a function-local static on the first call, so the returned reference
// stays valid and later calls cost nothing.
const std::vector<String>& TSQLHighlighter::ReservedWords() {
    static const std::vector<String> words(std::begin(kReservedWords), std::end(kReservedWords));
    return words;
}

const std::vector<String>& TSQLHighlighter::OperatorChars() {
    static const std::vector<String> ops(std::begin(kOperators), std::end(kOperators));
    return ops;
}

// The steps depend on each other: the lists must be filled before they are restyled, and the
// number highlighter must exist before the fNumbers style is pushed into it at the end.
TSQLHighlighter::TSQLHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {
    fDelimiters = SQLDelimiters;
    fKeywordsOvr = std::make_unique<TExtKeywordList>();
    TExtKeywordList* k = Keywords();
    // Words go in before operators because kReservedCount is used as the index of the first
    // operator.
    k->BeginUpdate();
    for (const String& w : ReservedWords())
        k->AddExtKeyWord(w, kKeywordOptions, {kfsBold}, sqlKeywordContext, 0, 0, 0, -1, -1);
    // Operators are added without woWholeWordsOnly, since they usually stand right against a word
    // or number, as in "a+1".
    for (const String& w : OperatorChars()) k->AddExtKeyWord(w, {}, {kfsBold}, sqlOperatorContext, 0, 0, 0, -1, 255);
    k->EndUpdate();
    // One flag per keyword, sized only now that the list is complete; ReadNewFormats receives it
    // and Loaded consults it.
    fReadFormats.assign(size_t(k->GetCount()), false);

    // The order must be that of TSQLPair, because StylePair and ApplySharpKey reach the pairs by
    // those indexes. The block comment is the one pair without ssoParStop, as it may run over
    // several paragraphs. The colours given here are only initial: the HighlightChange calls below
    // replace them with those of the styles.
    TExtStartStopList* p = StartStopKeys();
    p->AddExStartStopKey(u"\"", u"\"", {}, {}, sqlStringContext, 0, 0, 0, 0xC0C0C0, 0, {ssoParStop});
    p->AddExStartStopKey(u"'", u"'", {}, {}, sqlStringContext, 0, 0, 0, 0xC0C0C0, 0, {ssoParStop});
    p->AddExStartStopKey(u"/*", u"*/", {}, {kfsItalic}, sqlCommentContext, 0, 0, 0, -1, 0x8000, {});
    p->AddExStartStopKey(u"#", u"", {}, {kfsItalic}, sqlCommentContext, 0, 0, 0, -1, 0x8000, {ssoParStop});
    p->AddExStartStopKey(u"--", u"", {}, {kfsItalic}, sqlCommentContext, 0, 0, 0, -1, 0x8000, {ssoParStop});
    ApplySharpKey();

    auto change = [this](TObject* Sender) { HighlightChange(Sender); };
    // fPreviousSQLKeywords must start equal to fSQLKeywords, because RestyleKeywords works on the
    // difference between the two.
    fSQLKeywords = NewInfo({fsBold}, -1, -1);
    fPreviousSQLKeywords = NewInfo({fsBold}, -1, -1);
    fStringsHilit = NewInfo({}, 0xC0C0C0, 0);
    fComments = NewInfo({fsItalic}, -1, 0xFF0000);
    fOperators = NewInfo({fsBold}, -1, 255);
    fNumbers = NewInfo({}, -1, 255);
    // fPreviousSQLKeywords is left out: it is a private snapshot, and assigning to it must not set
    // off another HighlightChange.
    for (THighlightInfo* h :
         {fSQLKeywords.get(), fStringsHilit.get(), fComments.get(), fOperators.get(), fNumbers.get()})
        h->OnChange = change;

    fNumHilit = std::make_unique<TNumberHighlighter>(nullptr);
    fNumHilit->SetDelimiters(SQLDelimiters);
    fNumHilit->SetForeground(255);
    fNumHilit->SetContextNum(int16_t(sqlNumberContext));

    // The sections show the colours the published styles report from the start.
    for (THighlightInfo* h : {fStringsHilit.get(), fOperators.get(), fComments.get(), fNumbers.get()})
        HighlightChange(h);
}

TSQLHighlighter::~TSQLHighlighter() = default;

// The extra one is the index of the numbers. With 200 keywords in the chain this returns 201, and
// the numbers get KeywordBase + 200, just past the last keyword.
int32_t TSQLHighlighter::ChainKeywordCount() const { return TCustomExtHighlighter::ChainKeywordCount() + 1; }

// The exact type is compared rather than cast, because a derived class may override how sections
// are found, and the list shortcut would bypass that.
bool TSQLHighlighter::PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase) {
    return typeid(*this) == typeid(TSQLHighlighter) && ListsPassParagraph(Rec, Text, Len, SSBase);
}

bool TSQLHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    // Both classes are checked before anything is laid, so a refusal here leaves the paragraph
    // untouched for the caller's general route.
    if (typeid(*this) != typeid(TSQLHighlighter) || typeid(*fNumHilit) != typeid(TNumberHighlighter)) return false;
    if (!ListsApplyToParagraph(Memo, ParNb, KeywordBase)) return false;
    // Numbers come second and take the same index as in ApplyKeywordsList; the two routes must
    // agree or the codes would differ with the route taken.
    return fNumHilit->ApplyKeywordsToParagraph(Memo, ParNb, KeywordBase + ChainKeywordCount() - 1);
}

void TSQLHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    // Numbers take the index after the whole chain: never that of a keyword.
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase + ChainKeywordCount() - 1);
}

// While "#" is no comment the pair has an empty start key, which never opens a section:
// no character of the text (an inline style code included) can start it.
void TSQLHighlighter::ApplySharpKey() {
    StartStopKeys()->Items(sqlSharpComment)->StartLen = fUseSharpAsComment ? 1 : 0;
}

void TSQLHighlighter::SetUseSharpAsComment(bool Value) {
    // Setting the same value again causes no DesignChanged and so no needless work.
    if (Value == fUseSharpAsComment) return;
    fUseSharpAsComment = Value;
    ApplySharpKey();
    DesignChanged();
}

// ---------------------------------------------------------------------------------------
// Token-class styles

void TSQLHighlighter::StylePair(int32_t Pair, const THighlightInfo& Info) {
    // Pair is a TSQLPair value. Only style and colours are copied; the keys, context and options
    // of the pair stay as they were built.
    StartStopInfo* e = StartStopKeys()->Items(Pair);
    e->Attributes.Style = Info.KestoStyle();
    e->Attributes.Backgnd = Info.Background();
    e->Attributes.Foregnd = Info.Foreground();
}

// Applies the change between the old and the new common style instead of the new style itself, so
// that a keyword styled on its own keeps its differences.
void TSQLHighlighter::RestyleKeywords() {
    const THighlightInfo& P = *fPreviousSQLKeywords;
    const THighlightInfo& N = *fSQLKeywords;
    const uint8_t pBits = P.KestoStyle().Bits(), nBits = N.KestoStyle().Bits();
    // Worked example: with old bits 0001 and new bits 0010, added is 0010 and cleared is 0001. A
    // keyword holding 0101 becomes 0110: it follows the common change and keeps its own bit 0100.
    const uint8_t added = uint8_t(nBits & ~pBits), cleared = uint8_t(pBits & ~nBits);
    TExtKeywordList* k = Keywords();
    k->BeginUpdate();
    // The second bound covers a list that has become shorter than the reserved word table.
    for (int i = 0; i < kReservedCount && i < k->GetCount(); ++i) {
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = TKestoFontStyles::FromBits(uint8_t((b.Style.Bits() | added) & ~cleared));
        // A colour is written only when the common one changed, but then to every reserved word,
        // including those with a colour of their own.
        if (P.Background() != N.Background()) b.Backgnd = N.Background();
        if (P.Foreground() != N.Foreground()) b.Foregnd = N.Foreground();
    }
    k->EndUpdate();
}

void TSQLHighlighter::HighlightChange(TObject* Sender) {
    // While loading, styles arrive one by one and incomplete; fApplyHChange lets through only the
    // calls Loaded makes itself.
    if (ComponentState().Contains(csLoading) && !fApplyHChange) return;
    if (Sender == fSQLKeywords.get()) {
        if (Designing() && sqlhilit::ConfirmFunc) {
            const THighlightInfo& P = *fPreviousSQLKeywords;
            const THighlightInfo& N = *fSQLKeywords;
            String what;
            // A style or font change wins over a colour change in the wording. When neither
            // differs, no question is asked.
            if (P.AltFont() != N.AltFont() || P.Style() != N.Style())
                what = u"the style ";
            else if (P.Background() != N.Background() || P.Foreground() != N.Foreground())
                what = u"the color ";
            if (!what.empty() &&
                !sqlhilit::ConfirmFunc(u"Are you sure you want to change " + what + u"of all your keywords?")) {
                // The handler is taken off while the old style is put back, so that a notification
                // from Assign does not come in here again and repeat the question.
                TNotifyEvent keep = std::move(fSQLKeywords->OnChange);
                fSQLKeywords->OnChange = nullptr;
                fSQLKeywords->Assign(fPreviousSQLKeywords.get());
                fSQLKeywords->OnChange = std::move(keep);
                return;
            }
        }
        RestyleKeywords();
        // Must follow RestyleKeywords, which still needs the old values to work out the
        // difference.
        fPreviousSQLKeywords->Assign(fSQLKeywords.get());
    } else if (Sender == fOperators.get()) {
        TExtKeywordList* k = Keywords();
        k->BeginUpdate();
        // Unlike reserved words, operators take the new style whole; only the low four style bits
        // are carried over.
        TKestoFontStyles st = TKestoFontStyles::FromBits(uint8_t(fOperators->Style().Bits() & 0x0F));
        for (int i = kReservedCount; i < k->GetCount(); ++i) {
            TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
            b.Style = st;
            b.Backgnd = fOperators->Background();
            b.Foregnd = fOperators->Foreground();
        }
        k->EndUpdate();
    } else if (Sender == fStringsHilit.get()) {
        StylePair(sqlDoubleQuote, *fStringsHilit);
        StylePair(sqlSingleQuote, *fStringsHilit);
    } else if (Sender == fComments.get()) {
        for (int32_t pair : {sqlBlockComment, sqlSharpComment, sqlDashComment}) StylePair(pair, *fComments);
    } else if (Sender == fNumbers.get()) {
        // Numbers have no entries in the keyword list, so their style goes to the inner
        // highlighter.
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    }
    // Reached for every sender that did not return early, whether or not a branch above matched.
    DesignChanged();
}

void TSQLHighlighter::Loaded() {
    // The snapshot takes the loaded style, so the next change is measured against it and not
    // against the constructor's defaults.
    fPreviousSQLKeywords->Assign(fSQLKeywords.get());
    const THighlightInfo& N = *fSQLKeywords;
    // Reserved words without a format from the stream take the loaded common style; the flags in
    // fReadFormats keep the others as read. This stands in for a HighlightChange of fSQLKeywords,
    // which is why the loop below omits it.
    ResetUnreadKeywordFormats(fReadFormats, std::min<int>(kReservedCount, int(fReadFormats.size())), [&](int) {
        return TKeywordInfo{kKeywordOptions, N.KestoStyle(), sqlKeywordContext, 0, N.Background(), N.Foreground()};
    });
    // Needed because these calls come before the inherited Loaded, while csLoading may still be
    // set.
    fApplyHChange = true;
    for (THighlightInfo* h : {fStringsHilit.get(), fOperators.get(), fComments.get(), fNumbers.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

// ---------------------------------------------------------------------------------------
// Streaming

bool TSQLHighlighter::KeywordDiffers(int Index) const { return KeywordDiffersFrom(Index, *fSQLKeywords); }

void TSQLHighlighter::WriteNewFormats(TWriter* Writer) {
    // Only keywords that differ from the common style are written; the rest get it back from
    // Loaded.
    WriteKeywordFormats(Writer, [this](int i) { return KeywordDiffers(i); });
}

// Marks what it reads in fReadFormats, so it has to run before Loaded.
void TSQLHighlighter::ReadNewFormats(TReader* Reader) { ReadKeywordFormats(Reader, fReadFormats); }

void TSQLHighlighter::DefineProperties(TFiler* Filer) {
    TCustomExtHighlighter::DefineProperties(Filer);
    Filer->DefineProperty(
        u"ModFormats", [this](TReader* R) { ReadNewFormats(R); }, [this](TWriter* W) { WriteNewFormats(W); }, true);
}

void TSQLHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TSQLHighlighter;
    List.AddPersistent<H>(u"Comments", [](H* h) -> TPersistent* { return h->Comments(); });
    List.AddPersistent<H>(u"KeywordsOvr", [](H* h) -> TPersistent* { return h->KeywordsOvr(); });
    List.AddPersistent<H>(u"Numbers", [](H* h) -> TPersistent* { return h->Numbers(); });
    List.AddPersistent<H>(u"Operators", [](H* h) -> TPersistent* { return h->Operators(); });
    List.AddInteger<H>(
        u"Scope", [](H* h) { return h->Scope(); }, [](H* h, int32_t v) { h->SetScope(v); }, 0);
    List.AddPersistent<H>(u"SQLKeywords", [](H* h) -> TPersistent* { return h->SQLKeywords(); });
    List.AddPersistent<H>(u"Strings", [](H* h) -> TPersistent* { return h->Strings(); });
    // The cast turns a component that is no TKestoHighlighter into null, which then clears the
    // link.
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
    // The default false matches the initial value of fUseSharpAsComment; the two must be changed
    // together.
    List.AddBool<H>(
        u"UseSharpAsComment", [](H* h) { return h->UseSharpAsComment(); },
        [](H* h, bool v) { h->SetUseSharpAsComment(v); }, false);
}

// The inner number highlighter's class is registered first, so registering this class alone is
// enough for both.
void RegisterSQLHighlighter() {
    RegisterNumberHighlighter();
    RegisterComponentClass(u"TSQLHighlighter", [](TComponent* Owner) { return new TSQLHighlighter(Owner); });
}

}  // namespace kesto

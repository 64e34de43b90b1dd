/*
 * Lays keywords, and on request start-stop sections, wherever regular expressions match in the
 * memo's paragraphs. Patterns are compiled lazily into two caches, one for keywords and one for
 * pairs, and rebuilt when the currency checks find them out of step with their lists.
 * ApplyKeywordsList collects the matches paragraph by paragraph and then lays them; FindStart and
 * FindStop insert the codes that open and close a section, and fall back to the inherited search
 * while RegExStartStop is off. A pattern that fails to compile or hits the match limit is reported
 * and skipped until the next rebuild. The key and pair indexes of a chained sub-highlighter follow
 * this one's own, so both sides must count from the same base.
 */
#include "highlighters/regex/RegExHighlighter.h"

#include <algorithm>
#include <climits>

#include "platform/controls/RegExpr.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/StartStopParser.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {
String Num(int32_t N) { return Utf8ToString(std::to_string(N)); }
}  // namespace

TRegExHighlighter::TRegExHighlighter(TComponent* AOwner) : TExtHighlighter(AOwner) {}

TRegExHighlighter::~TRegExHighlighter() = default;

// The size test matters as much as the generation: ApplyInParagraph walks fKeysRE and uses the
// same index in the keyword list.
bool TRegExHighlighter::KeysCurrent() const {
    return fKeysAcquired && fKeysGeneration == Keywords()->Generation() &&
           fKeysRE.size() == size_t(Keywords()->GetCount());
}

// Takes one keyword out of use until AcquireKeys compiles it again. The error is stored before the
// handler runs, so it is kept even when the handler throws.
void TRegExHighlighter::LeaveOut(int32_t Index, const String& Message) {
    fKeysRE[size_t(Index)].Usable = false;
    const String line = u"keyword " + Num(Index) + u": " + Message;
    fErrors.push_back(line);
    if (OnPatternError) {
        try {
            OnPatternError(this, Index, Message);
        } catch (...) {
            // A report must not end the parse it comes from.
        }
    }
}

// Compiles one expression per keyword, reusing the TRegExpr objects of earlier runs. A bad pattern
// only loses its own entry; the loop goes on with the next keyword.
void TRegExHighlighter::AcquireKeys() {
    TExtKeywordList* L = Keywords();
    const int n = L->GetCount();
    fKeysRE.resize(size_t(n));
    fErrors.clear();
    for (int i = 0; i < n; ++i) {
        TPattern& p = fKeysRE[size_t(i)];
        if (!p.RE) p.RE = std::make_unique<TRegExpr>();
        const TKeyInfoLen* e = L->KeyInfoLen(i);
        try {
            // The previous pattern is dropped first and the new one assigned last, so the
            // modifiers change while no keyword pattern is loaded and all four are in place when
            // it compiles.
            p.RE->SetExpression(String());
            p.RE->SetModifierI(!e->BasicPart.Options.Contains(woMatchCase));
            p.RE->SetModifierX(fExtendedSyntax);
            p.RE->SetModifierR(fRussianAlphaChars);
            p.RE->SetModifierG(fGreedyStyle);
            p.RE->SetExpression(e->KeywordOrg);
            // Reached only when the pattern was accepted; it also brings back a keyword that an
            // earlier search left out at the match limit.
            p.Usable = true;
        } catch (const ERegExpr& x) {
            LeaveOut(i, x.Message());
        }
    }
    fKeysGeneration = L->Generation();
    fKeysAcquired = true;
}

// Compiles even when the cache is current, and turns the first stored error into an exception.
// Pairs are not compiled here; AcquireSS does that at their first search.
void TRegExHighlighter::CheckPatterns() {
    AcquireKeys();
    if (!fErrors.empty()) throw ERegExpr(fErrors.front());
}

// Forces both caches to be rebuilt at their next use, since a syntax modifier affects keywords and
// pairs alike. The pairs' flag is cleared only while they are patterns.
void TRegExHighlighter::InvalidateKeys() {
    fKeysAcquired = false;
    fSSAcquired = false;
    if (fRegExStartStop) StartStopKeys()->SetDelChecked(false);
    DesignChanged();
}

void TRegExHighlighter::SetRegExStartStop(bool V) {
    if (V == fRegExStartStop) return;
    fRegExStartStop = V;
    // Either way the pairs' neighbour checks are worked out again before they are used.
    StartStopKeys()->SetDelChecked(false);
    fSSAcquired = false;
    DesignChanged();
}

// Leaves RE with an empty expression, so the caller has to assign the pattern afterwards, as
// AcquireSS does for both ends of a pair.
void TRegExHighlighter::SetOptions(TRegExpr& RE, TWordOptions Options) const {
    RE.SetExpression(String());
    RE.SetModifierI(!Options.Contains(woMatchCase));
    RE.SetModifierX(fExtendedSyntax);
    RE.SetModifierR(fRussianAlphaChars);
    RE.SetModifierG(fGreedyStyle);
}

void TRegExHighlighter::ReportPair(int32_t Index, const String& Message) {
    fSSRE[size_t(Index)].Usable = false;
    fErrors.push_back(u"pair " + Num(Index) + u": " + Message);
    if (OnPatternError) {
        try {
            // Pairs are reported with negative numbers to keep them apart from keyword indexes:
            // pair 0 arrives as -1, pair 2 as -3.
            OnPatternError(this, -1 - Index, Message);
        } catch (...) {
        }
    }
}

// The list's DelChecked flag doubles as a validity mark for the compiled pairs: once it is
// cleared, the next search runs AcquireSS, which sets it again.
bool TRegExHighlighter::SSCurrent() const {
    return fSSAcquired && StartStopKeys()->DelChecked() && fSSRE.size() == size_t(StartStopKeys()->Count());
}

// Start and stop are compiled in one try block, so an error in either one puts the whole pair out
// of use.
void TRegExHighlighter::AcquireSS() {
    TExtStartStopList* L = StartStopKeys();
    const int32_t n = L->Count();
    fSSRE.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        TPairPatterns& p = fSSRE[size_t(j)];
        if (!p.Start) p.Start = std::make_unique<TRegExpr>();
        if (!p.Stop) p.Stop = std::make_unique<TRegExpr>();
        const StartStopInfo* e = L->Items(j);
        try {
            SetOptions(*p.Start, e->Attributes.Options);
            SetOptions(*p.Stop, e->Attributes.Options);
            p.Start->SetExpression(e->StartKeyStr);
            // An empty stop key is allowed, for a section that ends by an option instead; FindStop
            // tests for it before using the expression. An empty start key makes the pair
            // unusable, as it could never open.
            if (!e->StopKeyStr.empty()) p.Stop->SetExpression(e->StopKeyStr);
            p.Usable = !e->StartKeyStr.empty();
        } catch (const ERegExpr& x) {
            ReportPair(j, x.Message());
        }
    }
    // The neighbour checks the engine's own pair search relies on stay true to the list.
    kssCheckDelimiters(L, fDelimiters);
    L->SetDelChecked(true);
    fSSAcquired = true;
}

// Finds the first non-empty match of pair J's start at or after From; Base and From are offsets in
// the paragraph, while the expression counts from 1 at Base. With Base 4 and From 6 the search
// starts at position 3, and a match there gives At = 4 + 3 - 1 = 6. If the match limit ended the
// search, the pair is dropped as well.
bool TRegExHighlighter::NextStart(int32_t J, PCChar Text, int32_t Len, int32_t Base, int32_t From, int32_t& At,
                                  int32_t& MatchLen) {
    TRegExpr& re = *fSSRE[size_t(J)].Start;
    // The start pattern sees the paragraph from the start position on.
    re.SetInput(Text + Base, Len - Base);
    for (bool ok = re.ExecPos(From - Base + 1); ok; ok = re.ExecNext()) {
        if (re.MatchLen(0) <= 0) continue;
        At = Base + re.MatchPos(0) - 1;
        MatchLen = re.MatchLen(0);
        return true;
    }
    if (re.LimitHit()) ReportPair(J, u"the search stopped at the match limit; the pair is left out");
    return false;
}

// Opens pair J at offset P, where its start matched M characters: a code one level deeper than the
// record in force there is written, and Stop is left just past the match.
bool TRegExHighlighter::OpenSection(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase, int32_t J, int32_t P,
                                    int32_t M) {
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t parNb = Start->ParNumber();
    const int32_t sOff = Start->ParOffset();
    pParInfo par = L->getParPointers(parNb);
    const StartStopInfo* e = StartStopKeys()->Items(J);
    const int32_t a = ksFirstCodeAfter(*par, P);
    const DynInfoRec rec = ksRecordBefore(*par, a);
    const int32_t c = DynToLevel(rec);
    // Inside an outer section, the code before this one now runs up to a start and not a stop, so
    // its stop length is cleared. FindStop sets that length when a section closes.
    if (c >= 0)
        if (DynInfoRec* b = ksCodeBefore(L, parNb, a)) b->StopKLen = 0;
    // The codes under the start match go, but never an application's.
    if (par->HasExtra()) {
        auto& codes = par->ParExtra()->DynCodes;
        // Runs backwards so that erasing a code leaves the indexes still to be visited unchanged.
        for (int32_t k = ksFirstCodeAfter(*par, P + M) - 1; k >= a; --k)
            if (!ksIsProtectedCode(*par, k)) codes.erase(codes.begin() + k);
    }
    // Starts from a copy of the surrounding record, so the outer levels stay in force beneath the
    // new one. Levels deeper than c + 1 are cleared: with c = 0 the pair goes into level 1 and
    // levels 2 to 15 become 0.
    DynInfoRec open = rec;
    ksSetLevelRecord(open, e->Attributes, c + 1);
    for (int32_t l = c + 2; l < 16; ++l) open.KeyIndex[l] = 0;
    // FindStop recovers the pair from this value by subtracting SSBase, so both searches must be
    // given the same base.
    open.KeyIndex[c + 1] = ksSSKeyIndex(SSBase + J);
    open.CollpsLevel = int8_t(DynToCollapseLevel(rec));
    if (e->ssOptions.Contains(ssoCollapsible)) {
        open.CollpsLevel = int8_t(open.CollpsLevel + 1);
        open.CollpsState = {ksdCollapsible};
    }
    // The field holds 16 bits, so a longer match is recorded as 65535 and not wrapped round.
    open.StartKlen = uint16_t(std::min(M, 65535));
    open.StopKLen = uint16_t(std::max<int32_t>(0, e->StopLen));
    open.DynOffset = P;
    // Must come before the codes are used: the paragraph may have had no extra part until now,
    // which is why the erasing above tested for it.
    ksReserveCodes(*par, 1);
    auto& codes = par->ParExtra()->DynCodes;
    const int32_t at0 = ksFirstCodeAtOrAfter(*par, P), past = ksFirstCodeAfter(*par, P);
    bool protectedAt = false;
    for (int32_t k = at0; k < past; ++k) protectedAt = protectedAt || ksIsProtectedCode(*par, k);
    // An unprotected code already at P is overwritten, so the new one does not add a second at
    // that offset. With at0 = 2 and past = 3 the code at index 2 is replaced; with both at 3, or
    // with a protected code at P, the new one is inserted at past.
    if (at0 < past && !protectedAt)
        codes[size_t(past - 1)] = open;
    else
        codes.insert(codes.begin() + past, open);
    ksPlaceNav(Stop, L, parNb, P + M, ksFirstCodeAfter(*par, P + M));
    ksPlaceNav(Start, L, parNb, sOff, ksFirstCodeAfter(*par, sOff));
    return true;
}

// Looks for the leftmost start match that is accepted within Start's paragraph; at one offset the
// pair earlier in the list wins. On success the section is already open when it returns true.
bool TRegExHighlighter::FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    if (!fRegExStartStop) return TExtHighlighter::FindStart(Start, Stop, SSBase);
    TksHandlerGuard guard(this);
    Start->RightOfDyn();
    // OpenSection writes one level deeper than the current one, so no section may open at the
    // deepest level. The sub-highlighter is not asked either.
    if (DynToLevel(Start->DynAttr()) >= ksMaxDynLevel) return false;
    const int32_t n = StartStopKeys()->Count();
    if (Active() && n > 0) {
        if (!SSCurrent()) AcquireSS();
        TKestoMemoBase* memo = Start->KMemo();
        TksNavBinding bind({fNav1}, memo);
        TParagraphsList* L = memo->IParList();
        const int32_t parNb = Start->ParNumber();
        pParInfo par = L->getParPointers(parNb);
        const int32_t len = GetParLength(*par);
        const int32_t s = std::min(Start->ParOffset(), len);
        // The first start match of every pair; a rejected one gives way to the next.
        std::vector<int32_t> at(size_t(n), -1), mlen(size_t(n), 0);
        // Each usable pair is searched once and its match remembered, instead of running every
        // expression at every offset. With matches at 12 and 5 the scan tries the second pair at
        // 5; if it is refused, that pair alone is searched again, from 6.
        for (int32_t j = 0; j < n; ++j)
            if (fSSRE[size_t(j)].Usable && !NextStart(j, par->ParText, len, s, s, at[size_t(j)], mlen[size_t(j)]))
                at[size_t(j)] = -1;
        for (int32_t p = s; p < len; ++p) {
            // Fetched again on each step, and after the event handler, because the paragraph's
            // records may have moved. The context is also worked out per offset, as codes beyond
            // Start can change it.
            par = L->getParPointers(parNb);
            const DynInfoRec rec = ksRecordBefore(*par, ksFirstCodeAfter(*par, p));
            const int32_t c = DynToLevel(rec);
            const int32_t ctx = DynToContext(rec), pr = GetPriority(rec, SSBase);
            bool sameOwnStop = false;
            for (int32_t j = 0; j < n && !sameOwnStop; ++j) {
                if (at[size_t(j)] != p) continue;
                const StartStopInfo* e = StartStopKeys()->Items(j);
                bool ok = EntryApplies(e->Scope, e->Priority, ctx, pr, true, rec.IsActive()) &&
                          PositionAllowed(*par, p, e->Attributes.Options);
                if (ok && OnStart) {
                    ksPlaceNav(fNav1, L, parNb, p, ksFirstCodeAfter(*par, p));
                    ok = AskKeyword(OnStart, fNav1, nullptr, j);
                    par = L->getParPointers(parNb);
                }
                // Inside its own section a pair whose keys are equal closes; it never nests.
                if (ok && c >= 0 && rec.KeyIndex[c] == ksSSKeyIndex(SSBase + j) && e->StartKeyStr == e->StopKeyStr) {
                    // For a pair such as a quote on both sides, this match is the end of the open
                    // section. It is left to FindStop, and no other pair may open at the same
                    // offset.
                    sameOwnStop = true;
                    ok = false;
                }
                if (ok) return OpenSection(Start, Stop, SSBase, j, p, mlen[size_t(j)]);
                if (!NextStart(j, par->ParText, len, s, p + 1, at[size_t(j)], mlen[size_t(j)])) at[size_t(j)] = -1;
            }
        }
    }
    // The shift by n applies even when this highlighter is inactive, so the sub-highlighter's pair
    // indexes do not depend on that state.
    if (SubHighlighter()) return SubHighlighter()->FindStart(Start, Stop, SSBase + n);
    return false;
}

// Closes the innermost section open at Start, looking no further than Start's paragraph. False
// means no stop was accepted in the range and no closing code was laid.
bool TRegExHighlighter::FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) {
    if (!fRegExStartStop) return TExtHighlighter::FindStop(Start, Stop, SSBase);
    TksHandlerGuard guard(this);
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    if (c < 0) return false;
    const int16_t v = r.KeyIndex[std::min(c, 15)];
    // Turns the stored key into this highlighter's pair number. With SSBase 3, entry 5 is pair 2;
    // a negative result lies before this highlighter's range, and one of n or more is passed on to
    // the sub-highlighter.
    const int32_t d = ksSSEntryOf(v) - SSBase;
    if (d < 0) return false;
    const int32_t n = StartStopKeys()->Count();
    if (!Active() || v >= 0 || d >= n)
        return SubHighlighter() ? SubHighlighter()->FindStop(Start, Stop, SSBase + n) : false;
    if (!SSCurrent()) AcquireSS();
    TKestoMemoBase* memo = Start->KMemo();
    TParagraphsList* L = memo->IParList();
    const int32_t parNb = Start->ParNumber();
    pParInfo par = L->getParPointers(parNb);
    const int32_t len = GetParLength(*par);
    const int32_t sOff = std::min(Start->ParOffset(), len);
    // A Stop in a later paragraph does not widen the search; it only means that this paragraph is
    // searched to its end.
    const int32_t eOff = Stop->ParNumber() == parNb ? std::max(sOff, std::min(Stop->ParOffset(), len)) : len;
    const int32_t startDyn = std::min(Start->DynNb(), GetDynCount(*par));
    const StartStopInfo* e = StartStopKeys()->Items(d);
    // The search begins after the start match when the section opened in this paragraph.
    int32_t from = sOff;
    // Walks back to the opening code, recognised by its level, key and non-zero StartKlen. A
    // section opened at 10 by a 2-character match is searched from 12, so equal start and stop
    // keys cannot close on their own start. A code of a lower level ends the walk.
    for (int32_t k = startDyn - 1; k >= 0; --k) {
        const DynInfoRec& x = par->ParExtra()->DynCodes[size_t(k)];
        if (DynToLevel(x) == c && x.KeyIndex[c] == v && x.StartKlen > 0) {
            from = std::max(from, std::min(len, x.DynOffset + int32_t(x.StartKlen)));
            break;
        }
        if (DynToLevel(x) < c) break;
    }
    PCChar text = par->ParText;
    int32_t q = -1, m = 0;
    if (e->ssOptions.Contains(ssoDelStop)) {
        // The section ends in front of the delimiter: m stays 0, so the delimiter itself falls
        // outside.
        for (int32_t t = from; t < len && q < 0; ++t)
            if (fDelimiters[ksChar(text[t])]) q = t;
    } else if (fSSRE[size_t(d)].Usable && !e->StopKeyStr.empty()) {
        TRegExpr& re = *fSSRE[size_t(d)].Stop;
        // Unlike a start pattern, the stop pattern is given the paragraph from its beginning, so
        // it can look at text before the search position.
        re.SetInput(text, len);
        for (bool ok = re.ExecPos(from + 1); ok; ok = re.ExecNext())
            if (re.MatchLen(0) > 0) {
                q = re.MatchPos(0) - 1;
                m = re.MatchLen(0);
                break;
            }
    }
    // The whole match must fit: with q = 8, m = 3 and eOff = 10 the end is 11, so the match is
    // dropped and only the paragraph-end rule below can still close the section.
    if (q >= 0 && q + m > eOff) q = -1;  // beyond the range asked about
    const bool atParEnd = q < 0;
    if (atParEnd) {
        if (!(e->ssOptions.Contains(ssoParStop) && eOff == len)) return false;
        q = len;
        m = 0;
    }
    if (OnStop) {
        ksPlaceNav(Stop, L, parNb, q + m, ksFirstCodeAfter(*par, q + m));
        const bool accepted = AskKeyword(OnStop, Start, Stop, d);
        par = L->getParPointers(parNb);
        // Start is put back in case the handler moved it. After a refusal Stop also returns to the
        // end of the range, and no code has been changed yet.
        ksPlaceNav(Start, L, parNb, sOff, startDyn);
        if (!accepted) {
            ksPlaceNav(Stop, L, parNb, eOff, ksFirstCodeAfter(*par, eOff));
            return false;
        }
    }
    // The codes under the stop match go (never those before Start, nor an application's).
    if (!atParEnd && par->HasExtra()) {
        auto& codes = par->ParExtra()->DynCodes;
        for (int32_t k = ksFirstCodeAfter(*par, q + m) - 1; k >= std::max(ksFirstCodeAtOrAfter(*par, q), startDyn); --k)
            if (!ksIsProtectedCode(*par, k)) codes.erase(codes.begin() + k);
    }
    if (DynInfoRec* b = ksCodeBefore(L, parNb, startDyn)) b->StopKLen = uint16_t(m);
    // The record outside the section: the one in force before its opening code.
    DynInfoRec close;
    {
        // Goes back code by code, and into earlier paragraphs, to the nearest record below level
        // c; with c = 1 that is level 0 or no section at all. Copying it restores the outer state,
        // and the start of the document ends the walk in any case.
        int32_t pn = parNb, j = startDyn;
        pParInfo pp = par;
        for (;;) {
            const DynInfoRec& x = ksRecordBefore(*pp, j);
            if (DynToLevel(x) <= c - 1 || (j == 0 && pn == 0)) {
                close = x;
                break;
            }
            if (j > 0) {
                --j;
                continue;
            }
            pp = L->getParPointers(--pn);
            j = GetDynCount(*pp);
        }
    }
    // The copy may come from the code that opened the outer section. Without its start length it
    // cannot be taken for that opening when the outer section is closed later.
    close.StartKlen = 0;
    close.DynOffset = q + m;
    ksReserveCodes(*par, 1);
    auto& codes = par->ParExtra()->DynCodes;
    // Placed ahead of codes that remain at the same offset, but never before Start's own position.
    // Stop then goes right after it, where the outer record is in force.
    const int32_t at = std::max(ksFirstCodeAtOrAfter(*par, q + m), startDyn);
    codes.insert(codes.begin() + at, close);
    ksPlaceNav(Stop, L, parNb, q + m, at + 1);
    ksPlaceNav(Start, L, parNb, sOff, startDyn);
    return true;
}

void TRegExHighlighter::SetExtendedSyntax(bool V) {
    if (V == fExtendedSyntax) return;
    fExtendedSyntax = V;
    InvalidateKeys();
}

void TRegExHighlighter::SetGreedyStyle(bool V) {
    if (V == fGreedyStyle) return;
    fGreedyStyle = V;
    InvalidateKeys();
}

void TRegExHighlighter::SetRussianAlphaChars(bool V) {
    if (V == fRussianAlphaChars) return;
    fRussianAlphaChars = V;
    InvalidateKeys();
}

// Widens the range to whole paragraphs, because an edit can create or break a match that begins
// well before it. ApplyKeywordsList relies on this, as it matches full paragraphs whatever the
// offsets it gets.
bool TRegExHighlighter::FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t, int32_t) {
    TParagraphsList* L = Start->KMemo()->IParList();
    const int32_t p0 = Start->ParNumber(), p1 = Stop->ParNumber();
    ksPlaceNav(Start, L, p0, 0, 0);
    pParInfo par = L->getParPointers(p1);
    const int32_t len = GetParLength(*par);
    ksPlaceNav(Stop, L, p1, len, ksFirstCodeAfter(*par, len));
    return true;
}

// Only the characters next to the match are tested, and a paragraph edge counts as a boundary. For
// a match at 2 of length 3, those are offsets 1 and 5; delimiters inside the match do not matter.
bool TRegExHighlighter::WholeWordAt(const ParInfo& Par, int32_t Pos, int32_t Len) const {
    const int32_t len = GetParLength(Par);
    PCChar t = Par.ParText;
    if (Pos > 0 && !fDelimiters[ksChar(t[Pos - 1])]) return false;
    if (Pos + Len < len && !fDelimiters[ksChar(t[Pos + Len])]) return false;
    return true;
}

// Lays the matches of every pattern in one paragraph; the smallest offset laid, or
// INT32_MAX when nothing was.
int32_t TRegExHighlighter::ApplyInParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(ParNb);
    const int32_t len = GetParLength(*par);
    if (len == 0) return INT32_MAX;
    // Every match is found before anything is laid: laying never changes the text, but it
    // may move the paragraph's records.
    PCChar text = par->ParText;
    // A member is reused so that its storage survives from one paragraph to the next. Matches are
    // held in keyword order, not text order, and are laid in that order.
    std::vector<TMatch>& found = fFound;
    found.clear();
    const int n = int(fKeysRE.size());
    for (int i = 0; i < n; ++i) {
        TPattern& p = fKeysRE[size_t(i)];
        if (!p.Usable) continue;
        const bool whole = Keywords()->KeyInfoLen(i)->BasicPart.Options.Contains(woWholeWordsOnly);
        for (bool ok = p.RE->Exec(text, len); ok; ok = p.RE->ExecNext()) {
            const int32_t m = p.RE->MatchLen(0), at = p.RE->MatchPos(0) - 1;
            // An empty match would leave two codes at one offset.
            if (m <= 0 || at < 0 || at + m > len) continue;
            if (whole && !WholeWordAt(*par, at, m)) continue;
            found.push_back({i, at, m});
        }
        // Matches found before the limit was reached are still laid this time; the pattern is
        // skipped from the next paragraph on.
        if (p.RE->LimitHit()) LeaveOut(i, u"the search stopped at the match limit; the pattern is left out");
    }
    int32_t first = INT32_MAX;
    // A match LayKeyword refuses does not count, so the result marks where the codes really begin
    // to differ.
    for (const TMatch& m : found)
        if (LayKeyword(Memo, ParNb, m.Key, m.Pos, m.Len, KeywordBase)) first = std::min(first, m.Pos);
    return first;
}

void TRegExHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) {
    TksHandlerGuard guard(this);
    TKestoMemoBase* memo = Start->KMemo();
    if (Active() && Keywords()->GetCount() > 0) {
        if (!KeysCurrent()) AcquireKeys();
        TksNavBinding bind({fNav1, fNav2}, memo);
        TParagraphsList* L = memo->IParList();
        const int32_t p0 = Start->ParNumber(), p1 = std::max(p0, Stop->ParNumber());
        // Saved before anything is laid: new codes shift the code indexes but not the text
        // offsets, so Start and Stop can be placed again from these.
        const int32_t startOff = Start->ParOffset(), stopOff = Stop->ParOffset();
        for (int32_t pn = p0; pn <= p1; ++pn) {
            const int32_t first = ApplyInParagraph(memo, pn, KeywordBase);
            if (first == INT32_MAX) continue;
            pParInfo par = L->getParPointers(pn);
            // Navigators from the first laid code on may hold outdated code indexes; those of
            // paragraphs without a laid match are left alone.
            InvalidateNavs(memo->INavigators(), par->StartOffset + first, pn);
            const int32_t len = GetParLength(*par);
            if (pn == p0)
                ksPlaceNav(Start, L, pn, std::min(startOff, len), ksFirstCodeAfter(*par, std::min(startOff, len)));
            if (Stop->ParNumber() == pn)
                ksPlaceNav(Stop, L, pn, std::min(stopOff, len), ksFirstCodeAfter(*par, std::min(stopOff, len)));
        }
    }
    // The base grows by the full keyword count even when nothing was laid here, which keeps the
    // key indexes of the two highlighters from overlapping.
    if (SubHighlighter()) SubHighlighter()->ApplyKeywordsList(Start, Stop, KeywordBase + Keywords()->GetCount());
}

// Values are written through the setters and not into the fields, so a property changed this way
// also drops the compiled patterns.
void TRegExHighlighter::GetPublishedProperties(TPropList& List) {
    TExtHighlighter::GetPublishedProperties(List);
    using H = TRegExHighlighter;
    List.AddBool<H>(
        u"ExtendedSyntax", [](H* h) { return h->ExtendedSyntax(); }, [](H* h, bool v) { h->SetExtendedSyntax(v); },
        false);
    List.AddBool<H>(
        u"GreedyStyle", [](H* h) { return h->GreedyStyle(); }, [](H* h, bool v) { h->SetGreedyStyle(v); }, true);
    List.AddBool<H>(
        u"RegExStartStop", [](H* h) { return h->RegExStartStop(); }, [](H* h, bool v) { h->SetRegExStartStop(v); },
        false);
    List.AddBool<H>(
        u"RussianAlphaChars", [](H* h) { return h->RussianAlphaChars(); },
        [](H* h, bool v) { h->SetRussianAlphaChars(v); }, false);
    List.AddMethod(u"OnPatternError");
}

void RegisterRegExHighlighter() {
    RegisterComponentClass(u"TRegExHighlighter", [](TComponent* Owner) { return new TRegExHighlighter(Owner); });
}

}  // namespace kesto

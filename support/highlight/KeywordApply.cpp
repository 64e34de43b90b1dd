#include "support/highlight/KeywordApply.h"

#include <algorithm>
#include <array>
#include <climits>

#include "support/highlight/DynStyles.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordList.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/highlight/StartStopParser.h"

namespace kesto {

namespace {
// Occurrences are laid in batches, so that a paragraph's codes are shifted once per batch.
constexpr size_t BatchSize = 16;
}  // namespace

bool ksOpenToKeywords(const DynInfoRec& Rec, bool ResetKeywords) {
    if (!Rec.IsActive() || Rec.Context == 0) return true;
    if (!ResetKeywords) return false;
    const int lvl = DynToLevel(Rec);
    return lvl >= 0 && Rec.KeyIndex[std::min(lvl, 15)] >= 0;
}

// ---------------------------------------------------------------------------------------
// TksKeywordMatcher

bool TksKeywordMatcher::Describes(TKeywordList* List) const {
    const int n = List->GetCount();
    if (n != int(fKeys.size())) return false;
    for (int k = 0; k < n; ++k) {
        const TKeyInfoLen* e = List->KeyInfoLen(k);
        const KeyRec& r = fKeys[size_t(k)];
        const bool laid = e->BasicPart.ContextNumber != 0 && e->KeyLen > 0;
        if (r.Laid != laid) return false;
        if (!laid) continue;
        if (r.Len != e->KeyLen || r.Options != e->BasicPart.Options.Bits() || r.Pattern != e->KeywordTrans) return false;
    }
    return true;
}

void TksKeywordMatcher::Build(TKeywordList* List) {
    const int n = List->GetCount();
    fKeys.assign(size_t(n), KeyRec{});
    for (int k = 0; k < n; ++k) {
        const TKeyInfoLen* e = List->KeyInfoLen(k);
        KeyRec& r = fKeys[size_t(k)];
        // Keywords with context 0 are never laid here, and an empty keyword never matches.
        r.Laid = e->BasicPart.ContextNumber != 0 && e->KeyLen > 0;
        if (!r.Laid) continue;
        r.Pattern = e->KeywordTrans;
        r.Len = int32_t(r.Pattern.size());
        r.Options = e->BasicPart.Options.Bits();
        if (r.Len == 0) {
            r.Laid = false;
            continue;
        }
        if (e->BasicPart.Options.Contains(woWholeWordsOnly)) {
            // Border of the pattern (KMP failure value of its full length).
            std::vector<int32_t> f(size_t(r.Len) + 1, 0);
            f[0] = -1;
            for (int32_t i = 1, j = -1; i <= r.Len; ++i) {
                while (j >= 0 && r.Pattern[size_t(j)] != r.Pattern[size_t(i - 1)]) j = f[size_t(j)];
                f[size_t(i)] = ++j;
            }
            r.Bordered = f[size_t(r.Len)] > 0;
        }
    }
    fGrouped = false;
}

// Whether a rejected whole-word candidate of Key may hide a later one: two occurrences can
// overlap only through a border, and the later one begins a word only when the character
// before it, one of the key's own characters but its last, is a delimiter. Case-insensitive
// keys are compared upper-cased: where the key holds an ASCII character, the original text
// may hold that character, its lower-case letter or a character above 254 (no other
// character upper-cases to ASCII); a key holding other characters there is left out.
bool TksKeywordMatcher::MayHideOccurrences(const KeyRec& Key, const TksCharSet& Dels) {
    if (!Key.Bordered) return false;
    const bool mc = TWordOptions::FromBits(Key.Options).Contains(woMatchCase);
    for (int32_t t = 0; t + 1 < Key.Len; ++t) {
        const Char c = Key.Pattern[size_t(t)];
        if (mc) {
            if (Dels[ksChar(c)]) return true;
            continue;
        }
        if (c >= 128 || Dels[ksChar(c)] || Dels[255]) return true;
        if (c >= u'A' && c <= u'Z' && Dels[uint8_t(c + 32)]) return true;
    }
    return false;
}

void TksKeywordMatcher::Group(const TksCharSet& Dels) {
    fCase.Clear();
    fNoCase.Clear();
    fCaseWords.Clear();
    fNoCaseWords.Clear();
    for (size_t k = 0; k < fKeys.size(); ++k) {
        KeyRec& r = fKeys[k];
        if (!r.Laid) continue;
        const TWordOptions o = TWordOptions::FromBits(r.Options);
        r.Prefilter = o.Contains(woWholeWordsOnly) && !MayHideOccurrences(r, Dels);
        const bool mc = o.Contains(woMatchCase);
        if (r.Prefilter)
            (mc ? fCaseWords : fNoCaseWords).Add(r.Pattern, int32_t(k));
        else
            (mc ? fCase : fNoCase).Add(r.Pattern, int32_t(k));
    }
    fCase.Build();
    fNoCase.Build();
    fCaseWords.Build();
    fNoCaseWords.Build();
    fGroupedFor = Dels;
    // Bit 0: a delimiter (characters above 254 read as 255); bit 1: a word keyword of the
    // table's case may begin with it.
    fCaseKind.assign(65536, Dels[255] ? 1 : 0);
    for (uint32_t c = 0; c < 255; ++c) fCaseKind[c] = Dels[c] ? 1 : 0;
    for (Char c : fCaseWords.FirstChars()) fCaseKind[c] |= 2;
    fNoCaseKind.assign(fNoCaseWords.Empty() ? 0 : 65536, 0);
    for (Char c : fNoCaseWords.FirstChars()) fNoCaseKind[c] |= 2;
    fCaseAscii.Set(fCaseKind.data(), fCaseKind.data());
    if (!fNoCaseKind.empty()) fNoCaseAscii.Set(fNoCaseKind.data(), fCaseKind.data());
    fGrouped = true;
}

void TksKeywordMatcher::Search(const TksKeywordWindow& W, std::vector<TksKeywordMatch>& Out) {
    const int32_t m = W.M;
    if (m <= 0) return;
    const TksCharSet& dels = *W.Delimiters;
    if (!fGrouped || fGroupedFor != dels) Group(dels);
    fCandidates.clear();
    // A prefiltered candidate failing the whole-word test cannot hide another: dropped here.
    auto collect = [&](int32_t Id, int32_t Start, int32_t Len) {
        if (fKeys[size_t(Id)].Prefilter) {
            const int32_t a = W.W0 + Start;
            if ((a > 0 && !dels[ksChar(W.ParText[a - 1])]) || (a + Len < W.ParLen && !dels[ksChar(W.ParText[a + Len])]))
                return;
        }
        fCandidates.push_back((uint64_t(uint32_t(Id)) << 32) | uint32_t(Start));
    };
    PCChar win = W.ParText + W.W0;
    PCChar up = W.Up ? W.Up : win;
    fCase.Scan(win, m, W.Blocked, collect);
    if (!fNoCase.Empty()) fNoCase.Scan(up, m, W.Blocked, collect);
    const bool word0 = W.W0 == 0 || dels[ksChar(W.ParText[W.W0 - 1])];
    const uint8_t* kind = fCaseKind.data();
    fCaseWords.ScanWords<true>(win, win, m, word0, kind, kind, W.Blocked, collect, &fCaseAscii);
    if (!fNoCaseWords.Empty())
        fNoCaseWords.ScanWords<false>(up, win, m, word0, fNoCaseKind.data(), kind, W.Blocked, collect, &fNoCaseAscii);
    if (fCandidates.empty()) return;
    std::sort(fCandidates.begin(), fCandidates.end());

    // When no two candidates overlap, no claim can keep one from another and no rejected
    // one can hide another: each stands or falls by itself, and the characters need no
    // claim marks (the usual case of a paragraph of code).
    bool disjoint = true;
    if (fCandidates.size() > 1) {
        fSpans.clear();
        for (uint64_t c : fCandidates) {
            const int32_t p = int32_t(uint32_t(c));
            fSpans.push_back((uint64_t(uint32_t(p)) << 32) | uint32_t(p + fKeys[size_t(c >> 32)].Len));
        }
        std::sort(fSpans.begin(), fSpans.end());
        for (size_t q = 1; q < fSpans.size() && disjoint; ++q)
            disjoint = uint32_t(fSpans[q] >> 32) >= uint32_t(fSpans[q - 1]);
    }
    if (!disjoint) fClaimed.assign(size_t(m), 0);
    size_t i = 0;
    while (i < fCandidates.size()) {
        const int32_t k = int32_t(fCandidates[i] >> 32);
        const KeyRec& key = fKeys[size_t(k)];
        const int32_t n = key.Len;
        const bool whole = TWordOptions::FromBits(key.Options).Contains(woWholeWordsOnly);
        // Without ResetKeywords only occurrences ending at or after F are looked for; the
        // window is cut so that an occurrence starts at or before L.
        int32_t cur = (!W.ResetKeywords && W.F - W.W0 > n) ? W.F - W.W0 - n : 0;
        const int32_t lim = std::min(W.L - W.W0 + n, m);
        for (; i < fCandidates.size() && int32_t(fCandidates[i] >> 32) == k; ++i) {
            const int32_t p = int32_t(uint32_t(fCandidates[i]));
            if (p < cur || p + n > lim) continue;
            bool free = true;
            if (!disjoint)
                for (int32_t t = p; t < p + n && free; ++t) free = fClaimed[size_t(t)] == 0;
            if (!free) continue;
            if (whole) {
                const int32_t a = W.W0 + p;
                const bool leftOk = a == 0 || dels[ksChar(W.ParText[a - 1])];
                const bool rightOk = a + n >= W.ParLen || dels[ksChar(W.ParText[a + n])];
                if (!leftOk || !rightOk) {
                    cur = p + n;
                    continue;
                }
            }
            if (!disjoint) std::fill(fClaimed.begin() + p, fClaimed.begin() + p + n, uint8_t(1));
            Out.push_back(TksKeywordMatch{k, W.W0 + p, n});
            cur = p + n;
        }
    }
}

TksKeywordMatcher& kssKeywordMatcher(TKeywordList* List) {
    struct Slot {
        TKeywordList* List = nullptr;
        uint64_t Used = 0;
        std::unique_ptr<TksKeywordMatcher> Matcher;
    };
    static std::array<Slot, 8> slots;
    static uint64_t clock = 0;
    ++clock;
    Slot* victim = &slots[0];
    for (Slot& s : slots) {
        if (s.List == List && s.Matcher) {
            s.Used = clock;
            if (!s.Matcher->Describes(List)) s.Matcher->Build(List);
            return *s.Matcher;
        }
        if (s.Used < victim->Used) victim = &s;
    }
    if (!victim->Matcher) victim->Matcher = std::make_unique<TksKeywordMatcher>();
    victim->List = List;
    victim->Used = clock;
    victim->Matcher->Build(List);
    return *victim->Matcher;
}

// ---------------------------------------------------------------------------------------
// TksKeywordPass


TksKeywordPass::TksKeywordPass(TKestoMemoBase* Memo)
    : fMemo(Memo), fHost(kssHighlightHost(Memo)), fList(fHost->Keywords()) {}

TksKeywordPass::~TksKeywordPass() {
    if (fStaleTo >= 0) InvalidateNavs(fMemo->INavigators(), fStaleFrom, fStaleTo);
    for (auto* n : {fParStart.get(), fParStop.get()})
        if (n) n->SetKMemo(nullptr);
}

void TksKeywordPass::ApplyToParagraph(int32_t ParNb) {
    TParagraphsList* L = fMemo->IParList();
    pParInfo p = L->getParPointers(ParNb);
    const int32_t len = GetParLength(*p);
    // Without a highlighter (whose turn takes navigators) the whole paragraph is searched
    // and, as usual, laid without placing any navigator; only a paragraph the one pass
    // leaves to the general way gets them.
    if (!fHost->Highlighter()) {
        if (!fMemo->ApplyKeyWords() || !fList || fList->GetCount() == 0) return;
        if (!fMatcher) fMatcher = &kssKeywordMatcher(fList);
        const int32_t j = ksFirstCodeAfter(*p, 0);
        const bool skippable = !ksOpenToKeywords(ksRecordBefore(*p, j), fList->ResetKeywords()) && j >= GetDynCount(*p);
        if (!SearchParagraph(ParNb, 0, 0, len, len, skippable)) return;
        int32_t firstLaid = INT32_MAX;
        if (LayDirect(ParNb, nullptr, nullptr, firstLaid)) return;
    }
    // A highlighter that lays a whole paragraph's keywords without navigators does so, when
    // the control's own list lays nothing after it.
    if (TKestoHighlighter* hl = fHost->Highlighter())
        if (!ksEngineTestSwitches.HighlighterGeneralOnly &&
            (!fMemo->ApplyKeyWords() || !fList || fList->GetCount() == 0) &&
            hl->ApplyKeywordsToParagraph(fMemo, ParNb, fList ? fList->GetCount() : 0))
            return;
    if (!fParStart) {
        fParStart = std::make_unique<TKestoNavigator>(nullptr);
        fParStop = std::make_unique<TKestoNavigator>(nullptr);
        fParStart->SetKMemo(fMemo);
        fParStop->SetKMemo(fMemo);
    }
    ksPlaceNav(fParStart.get(), L, ParNb, 0, 0);
    ksPlaceNav(fParStop.get(), L, ParNb, len, ksFirstCodeAfter(*p, len));
    if (fHost->Highlighter()) {
        Run(fParStart.get(), fParStop.get());
        return;
    }
    // The matches found above, laid one at a time.
    int32_t firstLaid = INT32_MAX;
    LayMatches(ParNb, fParStart.get(), fParStop.get(), firstLaid);
}

void TksKeywordPass::Run(TKestoNavigator* Start, TKestoNavigator* Stop) {
    if (TKestoHighlighter* hl = fHost->Highlighter()) hl->ApplyKeywordsList(Start, Stop, fList ? fList->GetCount() : 0);
    if (!fMemo->ApplyKeyWords() || !fList || fList->GetCount() == 0) return;
    if (!fMatcher) fMatcher = &kssKeywordMatcher(fList);
    if (Stop->Pos() < Start->Pos()) return;

    TParagraphsList* L = fMemo->IParList();
    const int32_t startPar = Start->ParNumber();
    const int32_t stopPar = Stop->ParNumber();
    const int32_t lk = fList->LongestKeyword();
    const bool reset = fList->ResetKeywords();
    int32_t firstLaid = INT32_MAX;
    const int32_t startOff0 = std::min(Start->ParOffset(), GetParLength(*Start->Par()));
    const int32_t stopOff0 = std::min(Stop->ParOffset(), GetParLength(*Stop->Par()));
    const int32_t stopDyn0 = Stop->DynNb();

    for (int32_t pn = startPar; pn <= stopPar; ++pn) {
        pParInfo par = L->getParPointers(pn);
        const int32_t len = GetParLength(*par);
        const int32_t cnt = GetDynCount(*par);
        // Skip test of the start paragraph: closed at Start and nothing changes after it. It
        // is decided after masking, since an occurrence in open text before Start may still
        // end at Start.
        bool skippable = false;
        if (pn == startPar) {
            const int32_t j = ksFirstCodeAfter(*par, startOff0);
            const DynInfoRec& rec = ksRecordBefore(*par, j);
            skippable = !ksOpenToKeywords(rec, reset) && (j >= cnt || (startPar == stopPar && j == stopDyn0));
        }
        const int32_t w0 = pn == startPar ? std::max(0, startOff0 - lk - 1) : 0;
        const int32_t f = pn == startPar ? startOff0 : 0;
        const int32_t l = pn == stopPar ? stopOff0 : len;
        const int32_t w1 = pn == stopPar ? std::min(l + lk, len) : len;
        if (!SearchParagraph(pn, w0, f, l, w1, skippable)) continue;
        if (LayDirect(pn, Start, Stop, firstLaid)) continue;
        LayMatches(pn, Start, Stop, firstLaid);
    }
    // Start covers the first change and never passes it.
    if (firstLaid < Start->Pos()) Start->SetPos(firstLaid);
}

bool TksKeywordPass::SearchParagraph(int32_t ParNb, int32_t W0, int32_t F, int32_t L, int32_t W1, bool Skippable) {
    pParInfo par = fMemo->IParList()->getParPointers(ParNb);
    const int32_t len = GetParLength(*par);
    const int32_t cnt = GetDynCount(*par);
    const bool reset = fList->ResetKeywords();
    const int32_t m = W1 - W0;
    if (m <= 0) return false;
    // Closed from the window's start with nothing changing after it (a paragraph inside
    // a closed section, say): no character is open, so there is nothing to mask.
    if (Skippable && F == W0) return false;

    // Masking: characters under records closed to keywords, and the boundaries of
    // application attributes, which no occurrence may cross.
    bool anyBlocked = false;
    {
        int32_t j = ksFirstCodeAfter(*par, W0);
        bool open = ksOpenToKeywords(ksRecordBefore(*par, j), reset);
        if (j >= cnt && open) {
            // Nothing in force here closes any character: no mask is needed.
        } else {
            // The record in force changes only where codes stand: each stretch between
            // two code offsets is filled at once.
            fBlocked.resize(size_t(m));
            anyBlocked = true;
            const DynInfoRec* codes = cnt > 0 ? par->ParExtra()->DynCodes.data() : nullptr;
            for (int32_t t = 0; t < m;) {
                bool boundary = false;
                while (j < cnt && codes[size_t(j)].DynOffset <= W0 + t) {
                    boundary = boundary || ksIsProtectedCode(*par, j);
                    open = ksOpenToKeywords(codes[size_t(j)], reset);
                    ++j;
                }
                fBlocked[size_t(t)] = open ? (boundary && t > 0 ? 2 : 0) : 1;
                const int32_t next = j < cnt ? std::min(m, codes[size_t(j)].DynOffset - W0) : m;
                std::fill(fBlocked.begin() + t + 1, fBlocked.begin() + std::max(t + 1, next), uint8_t(open ? 0 : 1));
                t = std::max(t + 1, next);
            }
        }
    }
    if (Skippable) {
        bool openBefore = false;
        for (int32_t t = 0; t < F - W0 && !openBefore; ++t) openBefore = !anyBlocked || fBlocked[size_t(t)] != 1;
        if (!openBefore) return false;
    }
    TksKeywordWindow win;
    win.ParText = par->ParText;
    win.ParLen = len;
    win.W0 = W0;
    win.M = m;
    win.F = F;
    win.L = L;
    win.Up = !fList->GlobalWordOptions().Contains(woMatchCase) ? fHost->GetUpText(par, ParNb, W0, m) : nullptr;
    win.Blocked = anyBlocked ? fBlocked.data() : nullptr;
    win.ResetKeywords = reset;
    win.Delimiters = &fMemo->Delimiters();
    fMatches.clear();
    fMatcher->Search(win, fMatches);
    return !fMatches.empty();
}

void TksKeywordPass::LayMatches(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid) {
    // Each occurrence adds at most two codes: the list grows once for the paragraph.
    ksReserveCodes(*fMemo->IParList()->ParAt(ParNb), 2 * fMatches.size());
    for (size_t from = 0; from < fMatches.size(); from += BatchSize)
        LayBatch(ParNb, from, std::min(fMatches.size(), from + BatchSize), Start, Stop, FirstLaid);
}

// The usual paragraph laid in one pass over its codes: every occurrence stands in open text
// whose record in force is no level record and carries no start-key length, no code stands
// inside an occurrence, at most one at its end, none at the text's end, and no two
// occurrences touch. Laying them one at a time then inserts, for each, the keyword's record
// at its start and, unless a code already stands at its end, a copy of the record in force
// there; neither depends on the order of laying, so all are inserted in one move of the
// list. False, with nothing changed, when the paragraph is not such a one. Start and Stop
// (either may be null) are the caller's navigators, placed again as laying places them.
bool TksKeywordPass::LayDirect(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid) {
    if (ksEngineTestSwitches.KeywordGeneralOnly) return false;
    TParagraphsList* L = fMemo->IParList();
    pParInfo par = L->ParAt(ParNb);
    fOrder.resize(fMatches.size());
    for (size_t q = 0; q < fMatches.size(); ++q) fOrder[q] = uint32_t(q);
    std::sort(fOrder.begin(), fOrder.end(),
              [&](uint32_t a, uint32_t b) { return fMatches[a].Offset < fMatches[b].Offset; });
    const int32_t cnt = GetDynCount(*par);
    const DynInfoRec* codes = cnt > 0 ? par->ParExtra()->DynCodes.data() : nullptr;
    const DynInfoRec* startRec = GetStartDynAttrib(*par);
    const int32_t lastEnd = L->fTextLen - par->StartOffset;  // an occurrence must end before it
    int32_t j = 0, prevEnd = -1, added = 0;
    for (uint32_t q : fOrder) {
        const TksKeywordMatch& mt = fMatches[q];
        const int32_t end = mt.Offset + mt.Length;
        if (mt.Offset == prevEnd || end >= lastEnd) return false;
        while (j < cnt && codes[j].DynOffset <= mt.Offset) ++j;
        const DynInfoRec& in = j > 0 ? codes[j - 1] : *startRec;
        if (DynToLevel(in) >= 0 || in.StartKlen != 0) return false;
        if (j < cnt && codes[j].DynOffset < end) return false;
        const bool codeAtEnd = j < cnt && codes[j].DynOffset == end;
        if (codeAtEnd && j + 1 < cnt && codes[j + 1].DynOffset == end) return false;
        added += codeAtEnd ? 1 : 2;
        prevEnd = end;
    }

    SetParExtras(*par);
    TDynInfoArray& list = par->ParExtra()->DynCodes;
    auto keywordRecord = [&](DynInfoRec& r, const TksKeywordMatch& mt, const DynInfoRec& in) {
        const TKeyInfoLen* info = fList->KeyInfoLen(mt.Key);
        const int8_t collapse = int8_t(DynToCollapseLevel(in));
        r = in;
        r.DynOffset = mt.Offset;
        ksSetLevelRecord(r, info->BasicPart, 0);
        r.CollpsLevel = collapse;
        std::fill(std::begin(r.KeyIndex), std::end(r.KeyIndex), int16_t(0));
        r.KeyIndex[0] = int16_t(mt.Key);
        r.StartKlen = uint16_t(mt.Length);
        r.StopKLen = uint16_t(mt.Length);
    };
    if (cnt == 0) {
        // No codes yet (the usual paragraph of code): the list is written in order, once.
        list.reserve(size_t(added));
        for (uint32_t q : fOrder) {
            const TksKeywordMatch& mt = fMatches[q];
            keywordRecord(list.emplace_back(), mt, *startRec);
            DynInfoRec& rest = list.emplace_back(*startRec);
            rest.DynOffset = mt.Offset + mt.Length;
        }
        AfterLaying(ParNb, Start, Stop, FirstLaid, prevEnd);
        return true;
    }
    if (list.capacity() < size_t(cnt + added)) list.reserve(size_t(cnt + added));
    list.resize(size_t(cnt + added));
    // Filled from the back: the old codes move up once, each record in force is read before
    // anything is written over it.
    int32_t w = cnt + added - 1;
    j = cnt - 1;
    for (size_t k = fOrder.size(); k-- > 0;) {
        const TksKeywordMatch& mt = fMatches[fOrder[k]];
        const int32_t end = mt.Offset + mt.Length;
        while (j >= 0 && list[size_t(j)].DynOffset > mt.Offset) list[size_t(w--)] = list[size_t(j--)];
        const DynInfoRec& in = j >= 0 ? list[size_t(j)] : *startRec;
        const bool codeAtEnd = w + 1 < cnt + added && list[size_t(w + 1)].DynOffset == end;
        if (!codeAtEnd) {
            DynInfoRec& rest = list[size_t(w--)];
            rest = in;
            rest.DynOffset = end;
        }
        keywordRecord(list[size_t(w--)], mt, in);
    }
    AfterLaying(ParNb, Start, Stop, FirstLaid, prevEnd);
    return true;
}

// What follows laying the occurrences of fMatches in paragraph ParNb, the last ending at End.
void TksKeywordPass::AfterLaying(int32_t ParNb, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t& FirstLaid,
                                 int32_t End) {
    TParagraphsList* L = fMemo->IParList();
    pParInfo par = L->ParAt(ParNb);
    par->ParState.Exclude(kspFormatted);

    const int32_t first = par->StartOffset + fMatches[fOrder.front()].Offset;
    FirstLaid = std::min(FirstLaid, first);
    if (!Start && !Stop) {
        // A paragraph of a whole-paragraph run: the control's navigators are not used before
        // the pass ends, so their caches are dropped once, over everything laid.
        fStaleFrom = std::min(fStaleFrom, first);
        fStaleTo = std::max(fStaleTo, ParNb);
    } else {
        InvalidateNavs(fMemo->INavigators(), first, ParNb);
    }
    if (Stop && Stop->ParNumber() == ParNb && Stop->ParOffset() < End) Stop->SetPos(par->StartOffset + End);
    for (TKestoNavigator* n : {Start, Stop}) {
        if (!n || n->ParNumber() != ParNb) continue;
        const int32_t o = std::min(n->ParOffset(), GetParLength(*par));
        ksPlaceNav(n, L, ParNb, o, ksFirstCodeAfter(*par, o));
    }
}

void TksKeywordPass::LayBatch(int32_t ParNb, size_t From, size_t To, TKestoNavigator* Start, TKestoNavigator* Stop,
                              int32_t& FirstLaid) {
    TParagraphsList* L = fMemo->IParList();
    pParInfo par = L->ParAt(ParNb);
    int32_t batchFirst = INT32_MAX;
    int32_t farthest = -1;
    for (size_t q = From; q < To; ++q) {
        const TksKeywordMatch& mt = fMatches[q];
        // Right of the codes standing at the occurrence's start.
        const int32_t a = ksFirstCodeAfter(*par, mt.Offset);
        const DynInfoRec& in = ksRecordBefore(*par, a);
        const int32_t c = DynToLevel(in);
        if (c >= ksMaxDynLevel) continue;  // no room for one more level
        // Laying removes the codes at the occurrence's end but the last; keep application
        // codes standing there among others.
        const int32_t endOff = mt.Offset + mt.Length;
        const int32_t e0 = ksFirstCodeAtOrAfter(*par, endOff), e1 = ksFirstCodeAfter(*par, endOff);
        if (e1 - e0 > 1) {
            bool prot = false;
            for (int32_t k = e0; k < e1; ++k) prot = prot || ksIsProtectedCode(*par, k);
            if (prot) continue;
        }
        // The record in force is no longer followed by its section's end, but the copy
        // restored after the occurrence is: it keeps the stop-key length.
        const int32_t keepStopKLen = ksRecordBefore(*par, a).StopKLen;
        if (c >= 0) {
            if (DynInfoRec* b = ksCodeBefore(L, ParNb, a)) b->StopKLen = 0;
        }
        const TKeyInfoLen* info = fList->KeyInfoLen(mt.Key);
        DynInfoRec r = ksRecordBefore(*par, a);
        ksSetLevelRecord(r, info->BasicPart, c + 1);
        for (int32_t lv = c + 2; lv < 16; ++lv) r.KeyIndex[lv] = 0;
        r.KeyIndex[c + 1] = int16_t(mt.Key);
        r.StartKlen = uint16_t(mt.Length);
        r.StopKLen = uint16_t(mt.Length);
        ksLayInParagraph(*par, mt.Offset, a, endOff, r, L->fTextLen, c >= 0 ? keepStopKLen : -1);
        batchFirst = std::min(batchFirst, par->StartOffset + mt.Offset);
        farthest = std::max(farthest, endOff);
    }
    if (batchFirst == INT32_MAX) return;
    FirstLaid = std::min(FirstLaid, batchFirst);
    InvalidateNavs(fMemo->INavigators(), batchFirst, ParNb);
    // Stop covers every occurrence laid; the caller's navigators index codes of this
    // paragraph, so both are placed again, right of the codes at their positions.
    if (Stop->ParNumber() == ParNb && Stop->ParOffset() < farthest) Stop->SetPos(par->StartOffset + farthest);
    for (TKestoNavigator* n : {Start, Stop}) {
        if (n->ParNumber() != ParNb) continue;
        const int32_t o = std::min(n->ParOffset(), GetParLength(*par));
        ksPlaceNav(n, L, ParNb, o, ksFirstCodeAfter(*par, o));
    }
}

void ApplyKeywordsListP(TKestoNavigator* Start, TKestoNavigator* Stop) {
    TksKeywordPass pass(Start->KMemo());
    pass.Run(Start, Stop);
}

}  // namespace kesto

/*
 * Edits the sorted lists of dynamic codes, in which a code's record holds from its offset until
 * the next code and a paragraph's start attribute holds before its first. Laying a range puts the
 * new record at the start, drops the codes inside and puts the last record dropped back at the
 * end. The record in force at the start must be read first, as it is what comes back when nothing
 * was dropped. Code indexes and pointers a caller keeps go stale once a list changes.
 */
#include "support/highlight/DynStyles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/StyleCursor.h"

namespace kesto {

bool SameParseState(const DynInfoRec& A, const DynInfoRec& B) {
    if ((A.DynStyle & ksDynLevelRecord) != (B.DynStyle & ksDynLevelRecord)) return false;
    if (!A.IsActive()) return true;
    if (A.Level != B.Level || A.Context != B.Context) return false;
    if (A.Level < 0) return true;
    // Only the key path down to the level counts: at level 2, KeyIndex[0] to [2] are compared and
    // deeper entries may differ. The cap keeps the index within 0 to 15.
    const int top = std::min<int>(A.Level, 15);
    for (int i = 0; i <= top; ++i)
        if (A.KeyIndex[i] != B.KeyIndex[i]) return false;
    return true;
}

bool ksIsProtectedCode(const ParInfo& Par, int32_t Index) {
    const auto& codes = Par.ParExtra()->DynCodes;
    // The second test catches the closing code; for Index 0 it reads the start attribute, so a
    // code ending an application attribute carried in from an earlier paragraph is kept too.
    return IsAppAttribute(codes[size_t(Index)]) || IsAppAttribute(ksRecordBefore(Par, Index));
}

int32_t ksFirstCodeAtOrAfter(const ParInfo& Par, int32_t Offset) { return ksCodesBefore(Par, Offset); }

int32_t ksFirstCodeAfter(const ParInfo& Par, int32_t Offset) { return ksCodesUpTo(Par, Offset); }

DynInfoRec* ksCodeBefore(TParagraphsList* Paragraphs, int32_t ParNb, int32_t Index) {
    pParInfo p = Paragraphs->getParPointers(ParNb);
    if (Index > 0) return &p->ParExtra()->DynCodes[size_t(Index - 1)];
    for (int32_t i = ParNb - 1; i >= 0; --i) {
        p = Paragraphs->ParAt(i);
        const int32_t n = GetDynCount(*p);
        if (n > 0) return &p->ParExtra()->DynCodes[size_t(n - 1)];
    }
    return nullptr;
}

void ksPlaceNav(TKestoNavigator* N, TParagraphsList* Paragraphs, int32_t ParNb, int32_t Off, int32_t DynNb) {
    pParInfo p = Paragraphs->ParAt(ParNb);
    N->SetLocation(p, ParNb, Off, p->StartOffset + Off, DynNb, -1);
}

void ksReserveCodes(ParInfo& Par, size_t Extra) {
    SetParExtras(Par);
    auto& codes = Par.ParExtra()->DynCodes;
    const size_t need = codes.size() + Extra;
    if (need > codes.capacity()) codes.reserve(std::max(need, codes.capacity() * 2));
}

int32_t ksLayInParagraph(ParInfo& Par, int32_t From, int32_t FromIndex, int32_t To, const DynInfoRec& Dyn,
                         int32_t TextLen, int32_t RestoreStopKLen) {
    const DynInfoRec cur = ksRecordBefore(Par, FromIndex);
    DynInfoRec r = Dyn;
    r.CollpsLevel = int8_t(DynToCollapseLevel(cur));
    r.DynStyle |= ksDynActive;
    if (r.CollpsState.Contains(ksdCollapsible)) ++r.CollpsLevel;
    r.CollpsState.Exclude(ksdCollapsed);
    r.DynOffset = From;
    SetParExtras(Par);
    auto& codes = Par.ParExtra()->DynCodes;
    // The codes From .. To that the laid one replaces.
    int32_t to = FromIndex;
    while (to < int32_t(codes.size()) && codes[size_t(to)].DynOffset <= To) ++to;
    // Codes standing exactly at To are dropped as well, because the last of them governs the text
    // from To on. With From 4, To 10 and codes at 6 and 10, the record at 10 is the one restored.
    DynInfoRec last = cur;
    int32_t walk = From;
    if (to > FromIndex) {
        last = codes[size_t(to - 1)];
        walk = last.DynOffset;
    } else if (RestoreStopKLen >= 0) {
        last.StopKLen = uint16_t(RestoreStopKLen);
    }
    // The key length shrinks by what the range covers: a code at 6 with StartKlen 5 and To 10
    // keeps 1, and a key ending inside the range gives 0.
    last.StartKlen = uint16_t(std::max<int32_t>(0, int32_t(last.StartKlen) - (To - walk)));
    last.DynOffset = To;
    Par.ParState.Exclude(kspFormatted);
    const bool restore = Par.StartOffset + To < TextLen;
    // The removed codes and the laid and restored ones trade places: the tail moves once.
    const int32_t need = restore ? 2 : 1;
    // With 3 codes removed and 2 needed, one is erased and two slots are overwritten; with none
    // removed, two copies of r go in and the second becomes the restored record.
    const int32_t removed = to - FromIndex;
    if (removed > need)
        codes.erase(codes.begin() + FromIndex + need, codes.begin() + to);
    else if (removed < need)
        codes.insert(codes.begin() + FromIndex, size_t(need - removed), r);
    codes[size_t(FromIndex)] = r;
    if (restore) codes[size_t(FromIndex) + 1] = last;
    return FromIndex + need;
}

void SetDynStyleP(TParagraphsList* Paragraphs, TKestoNavigator* Start, TKestoNavigator* Stop, const DynInfoRec& Dyn,
                  bool Apply, bool MarkModified) {
    if (Stop->Pos() < Start->Pos()) std::swap(Start, Stop);
    const int32_t p0 = Start->ParNumber();
    const int32_t p1 = Stop->ParNumber();
    if (MarkModified) Paragraphs->ExtendMods(p0, Start->ParLine(), p1);

    pParInfo last1 = Paragraphs->getParPointers(p1);
    const int32_t stopOff = std::min(Stop->ParOffset(), GetParLength(*last1));
    const int32_t pos = last1->StartOffset + stopOff;
    // A value copy: the record in force may be a shared start attribute or the default record.
    const DynInfoRec cur = Start->DynAttr();

    DynInfoRec r = Dyn;
    r.CollpsLevel = int8_t(DynToCollapseLevel(cur));
    if (Apply)
        r.DynStyle |= ksDynActive;
    else
        r.DynStyle = 0;
    if (r.IsActive() && r.CollpsState.Contains(ksdCollapsible)) ++r.CollpsLevel;
    r.CollpsState.Exclude(ksdCollapsed);

    // Clearing needs a code here only when an attribute is in force to be ended. AddDyn leaves
    // Start right of the new code, so the loop, which erases from Start->DynNb(), spares it.
    if (Apply || cur.IsActive()) Start->AddDyn(r);

    DynInfoRec last = cur;
    int32_t walkPos = Start->Pos();
    pDynInfoRec shared = nullptr;
    int32_t stopIndex = 0;  // index in p1 where the removed stretch was
    for (int32_t i = p0; i <= p1; ++i) {
        pParInfo par = Paragraphs->getParPointers(i);
        par->ParState.Exclude(kspFormatted);
        int32_t from;
        if (i == p0) {
            from = Start->DynNb();
        } else {
            from = 0;
            walkPos = par->StartOffset;
        }
        if (par->HasExtra()) {
            auto& codes = par->ParExtra()->DynCodes;
            int32_t to = int32_t(codes.size());
            if (i == p1) to = std::max(from, ksFirstCodeAfter(*par, stopOff));
            if (to > from) {
                last = codes[size_t(to - 1)];
                walkPos = par->StartOffset + last.DynOffset;
                codes.erase(codes.begin() + from, codes.begin() + to);
            }
        }
        if (i == p1) stopIndex = from;
        if (i > p0) {
            // Paragraphs after the first begin inside the range, so they must start with r; the
            // shared record is created once, and not at all for a range within one paragraph.
            if (r.IsActive()) {
                if (!shared) shared = NewSharedDynAttrib(r);
                SetStartDynAttrib(*par, shared, false);
            } else {
                SetStartDynAttrib(*par, nullptr, false);
            }
        }
    }

    // A start key cut by the range keeps only its characters after the range.
    const int32_t cut = pos - walkPos;
    last.StartKlen = uint16_t(std::max<int32_t>(0, int32_t(last.StartKlen) - cut));

    last1 = Paragraphs->getParPointers(p1);
    // Erasing codes can make Stop's old index stale, so it is placed anew before AddDyn. Nothing
    // is restored at the end of the text, or when clearing and the last record is inactive.
    Stop->SetLocation(last1, p1, stopOff, pos, stopIndex, -1);
    if (pos < Paragraphs->fTextLen && (Apply || last.IsActive())) Stop->AddDyn(last);
}

// A code opening or ending an application attribute stands strictly inside From .. To.
bool ksStraddlesProtected(const ParInfo& Par, int32_t From, int32_t To) {
    if (!Par.HasExtra()) return false;
    const auto& codes = Par.ParExtra()->DynCodes;
    for (int32_t j = ksFirstCodeAfter(Par, From); j < int32_t(codes.size()) && codes[size_t(j)].DynOffset < To; ++j)
        if (ksIsProtectedCode(Par, j)) return true;
    return false;
}

// Removes codes From .. To-1 of Par except those that open or end application attributes;
// returns how many of them lay before index Before.
int32_t ksRemoveUnprotected(ParInfo& Par, int32_t From, int32_t To, int32_t Before) {
    if (!Par.HasExtra() || To <= From) return 0;
    auto& codes = Par.ParExtra()->DynCodes;
    std::vector<char> keep(size_t(To - From));
    for (int32_t j = From; j < To; ++j) keep[size_t(j - From)] = ksIsProtectedCode(Par, j) ? 1 : 0;
    int32_t removedBefore = 0;
    // Going backwards keeps the lower indexes valid. With From 2, To 5, Before 4 and nothing
    // protected, the result is 2, so a caller's index 4 becomes 2.
    for (int32_t j = To - 1; j >= From; --j) {
        if (keep[size_t(j - From)]) continue;
        if (j < Before) ++removedBefore;
        codes.erase(codes.begin() + j);
    }
    return removedBefore;
}

// Walking back from code index Index of ParNb: the first record in force whose level is
// below Level (the attribute outside a section of that level).
DynInfoRec ksOutsideRecord(TParagraphsList* L, int32_t ParNb, int32_t Index, int32_t Level) {
    int32_t pn = ParNb;
    pParInfo p = L->getParPointers(pn);
    int32_t j = Index;
    for (;;) {
        const DynInfoRec& rec = ksRecordBefore(*p, j);
        if (DynToLevel(rec) <= Level - 1 || (j == 0 && pn == 0)) return rec;
        if (j > 0) {
            --j;
            continue;
        }
        // The start attribute was too deep as well, so the search goes on from the last code of
        // the previous paragraph. The first paragraph's start attribute is returned whatever its
        // level, which ends the loop.
        --pn;
        p = L->ParAt(pn);
        j = GetDynCount(*p);
    }
}

}  // namespace kesto

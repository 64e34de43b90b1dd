#include "support/highlight/StartStopParser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/UpdateGuard.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/highlight/StartStopKeyList.h"

namespace kesto {

TksEngineTestSwitches ksEngineTestSwitches;

IksHighlightHost* kssHighlightHost(TKestoMemoBase* Memo) {
    // The cast moves a control of one class by the same amount: the last class's is kept, as
    // the parse asks for every paragraph and step.
    thread_local const std::type_info* lastClass = nullptr;
    thread_local std::ptrdiff_t lastShift = 0;
    if (Memo && &typeid(*Memo) == lastClass)
        return reinterpret_cast<IksHighlightHost*>(reinterpret_cast<char*>(Memo) + lastShift);
    auto* host = dynamic_cast<IksHighlightHost*>(Memo);
    if (!host) throw Exception(String(ksInternalErrorMsg));
    lastClass = &typeid(*Memo);
    lastShift = reinterpret_cast<char*>(host) - reinterpret_cast<char*>(Memo);
    return host;
}

void kssCheckDelimiters(TStartStopKeyList* List, const TksCharSet& Delimiters) {
    if (!List) return;
    for (int32_t i = 0; i < List->Count(); ++i) {
        pStartStopInfo e = List->Items(i);
        const bool whole = e->Attributes.Options.Contains(woWholeWordsOnly);
        const Char* s = e->StartKey.get();
        const Char* t = e->StopKey.get();
        e->StartLeftCheck = whole && e->StartLen > 0 && !Delimiters[ksChar(s[0])];
        e->StartRightCheck = whole && e->StartLen > 0 && !Delimiters[ksChar(s[e->StartLen - 1])];
        e->StopLeftCheck = whole && e->StopLen > 0 && !Delimiters[ksChar(t[0])];
        e->StopRightCheck = whole && e->StopLen > 0 && !Delimiters[ksChar(t[e->StopLen - 1])];
    }
    List->SetDelChecked(true);
}

namespace {

// A navigator bound to a control for the duration of one call, never registered with it.
class TLocalNav {
public:
    explicit TLocalNav(TKestoMemoBase* Memo) : fNav(nullptr) { fNav.SetKMemo(Memo); }
    ~TLocalNav() { fNav.SetKMemo(nullptr); }
    TKestoNavigator* operator->() { return &fNav; }
    TKestoNavigator* get() { return &fNav; }

private:
    TKestoNavigator fNav;
};

struct TParseCtx {
    TKestoMemoBase* Memo;
    IksHighlightHost* Host;
    TParagraphsList* Pars;
    TStartStopKeyList* List;
    TKestoHighlighter* HL;
    int32_t SSBase;
    // The entries reached by index once per call, and the first characters of their start
    // keys (8-bit through ksChar), so that most positions are passed with one test.
    std::vector<pStartStopInfo> Items;
    std::array<uint8_t, 256> FirstMc{}, FirstUp{};
    bool AnyUp = false;
};

TParseCtx MakeCtx(TKestoNavigator* Nav) {
    TParseCtx x;
    x.Memo = Nav->KMemo();
    x.Host = kssHighlightHost(x.Memo);
    x.Pars = x.Memo->IParList();
    x.List = x.Host->StartStopKeys();
    x.HL = x.Host->Highlighter();
    x.SSBase = x.List ? x.List->Count() : 0;
    for (int32_t i = 0; i < x.SSBase; ++i) {
        pStartStopInfo e = x.List->Items(i);
        x.Items.push_back(e);
        if (e->StartLen <= 0) continue;
        const bool mc = e->Attributes.Options.Contains(woMatchCase);
        (mc ? x.FirstMc : x.FirstUp)[ksChar(e->StartKey[0])] = 1;
        x.AnyUp = x.AnyUp || !mc;
    }
    return x;
}


// Offset clamped to the paragraph (a navigator on the LF of a break counts as its end).
int32_t OffsetIn(TKestoNavigator* N, const ParInfo& Par) { return std::min(N->ParOffset(), GetParLength(Par)); }

// Where a section of the control's list may open: outside any attribute, or in a keyword
// occurrence (or a section of no list). Never inside an application attribute.
bool StartAllowed(const DynInfoRec& r) {
    if (!r.IsActive()) return true;
    const int lvl = DynToLevel(r);
    if (lvl < 0) return false;
    return r.KeyIndex[std::min(lvl, 15)] >= -1;
}

// Keys are short: a plain loop beats a library call per candidate.
inline bool SameChars(PCChar a, PCChar b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void ClearAbove(DynInfoRec& r, int32_t Level) {
    for (int32_t l = Level + 1; l < 16; ++l) r.KeyIndex[l] = 0;
}

void CheckDelimitersIfNeeded(const TParseCtx& x) {
    if (x.List && !x.List->DelChecked()) kssCheckDelimiters(x.List, x.Memo->Delimiters());
}

bool OwnFindStart(const TParseCtx& x, TKestoNavigator* Start, TKestoNavigator* Stop) {
    CheckDelimitersIfNeeded(x);
    const int32_t parNb = Start->ParNumber();
    pParInfo par = Start->Par();
    const int32_t len = GetParLength(*par);
    const int32_t sOff = OffsetIn(Start, *par);
    const int32_t eOff = std::max(sOff, OffsetIn(Stop, *par));
    const int32_t ls = x.List->LongestStartKey();
    const int32_t before = std::min(sOff, ls + 1);
    const int32_t after = std::min(len - eOff, ls + 1);
    const int32_t w = sOff - before;
    const int32_t n = eOff - sOff + before + after;
    if (n <= 0) return false;
    const int32_t winEnd = w + n;
    PCChar text = par->ParText;
    PCChar up = nullptr;
    const TksCharSet& dels = x.Memo->Delimiters();
    const int32_t entries = x.List->Count();
    const int32_t cnt = GetDynCount(*par);
    const auto& items = x.Items;
    const auto& firstMc = x.FirstMc;
    const auto& firstUp = x.FirstUp;
    if (x.AnyUp) up = x.Host->GetUpText(par, parNb, w, n);

    int32_t j = ksFirstCodeAfter(*par, w);
    // The record in force changes only where a code stands: its tests are made once per code.
    const DynInfoRec* recp = &ksRecordBefore(*par, j);
    bool allowed = StartAllowed(*recp);
    const int32_t lastCand = std::min(eOff, len - 1);
    for (int32_t o = w; o <= lastCand;) {
        if (j < cnt && par->ParExtra()->DynCodes[size_t(j)].DynOffset <= o) {
            while (j < cnt && par->ParExtra()->DynCodes[size_t(j)].DynOffset <= o) ++j;
            recp = &ksRecordBefore(*par, j);
            allowed = StartAllowed(*recp);
        }
        const int32_t nextCode = j < cnt ? par->ParExtra()->DynCodes[size_t(j)].DynOffset : INT32_MAX;
        if (!allowed) {
            if (nextCode == INT32_MAX) break;
            o = nextCode;
            continue;
        }
        const DynInfoRec& rec = *recp;
        const int32_t c = DynToLevel(rec);
        if (c >= ksMaxDynLevel) {
            if (nextCode == INT32_MAX) break;
            o = nextCode;
            continue;
        }
        // Up to the next code nothing changes but the character: skip non-candidates fast.
        const int32_t runEnd = std::min(lastCand + 1, nextCode);
        if (up) {
            while (o < runEnd && !firstMc[ksChar(text[o])] && !firstUp[ksChar(up[o - w])]) ++o;
        } else {
            while (o < runEnd && !firstMc[ksChar(text[o])]) ++o;
        }
        if (o >= runEnd) continue;
        {
            for (int32_t i = 0; i < entries; ++i) {
                pStartStopInfo e = items[size_t(i)];
                const int32_t sl = e->StartLen;
                if (sl <= 0) continue;  // an empty start key never matches
                const int32_t rc = e->StartRightCheck ? 1 : 0;
                if (o + sl + rc <= sOff || o + sl > winEnd) continue;
                PCChar key = e->StartKey.get();
                if (e->Attributes.Options.Contains(woMatchCase)) {
                    if (text[o] != key[0] || !SameChars(text + o, key, sl)) continue;
                } else {
                    if (!up) up = x.Host->GetUpText(par, parNb, w, n);
                    if (up[o - w] != key[0] || !SameChars(up + (o - w), key, sl)) continue;
                }
                if (e->StartLeftCheck && o > 0 && !dels[ksChar(text[o - 1])]) continue;
                if (e->StartRightCheck && o + sl < len && !dels[ksChar(text[o + sl])]) continue;
                if (ksStraddlesProtected(*par, o, o + sl)) continue;

                // Open the section of entry i at o.
                DynInfoRec open = rec;
                if (c >= 0) {
                    if (DynInfoRec* b = ksCodeBefore(x.Pars, parNb, ksFirstCodeAfter(*par, o))) b->StopKLen = 0;
                }
                ksRemoveUnprotected(*par, ksFirstCodeAfter(*par, o), ksFirstCodeAfter(*par, o + sl), 0);
                ksSetLevelRecord(open, e->Attributes, c + 1);
                ClearAbove(open, c + 1);
                open.KeyIndex[c + 1] = ksSSKeyIndex(i);
                open.StartKlen = uint16_t(e->StartCheckLen + rc);
                open.StopKLen = uint16_t(std::max<int32_t>(0, e->StopLen));
                open.DynOffset = o;

                // Room for the code that will close the section too.
                ksReserveCodes(*par, 2);
                auto& codes = par->ParExtra()->DynCodes;
                const int32_t at = ksFirstCodeAtOrAfter(*par, o);
                const int32_t past = ksFirstCodeAfter(*par, o);
                bool protectedAt = false;
                for (int32_t k = at; k < past; ++k) protectedAt = protectedAt || ksIsProtectedCode(*par, k);
                if (at < past && !protectedAt)
                    codes[size_t(at)] = open;
                else
                    codes.insert(codes.begin() + past, open);

                ksPlaceNav(Stop, x.Pars, parNb, o + sl, ksFirstCodeAfter(*par, o + sl));
                ksPlaceNav(Start, x.Pars, parNb, sOff, ksFirstCodeAfter(*par, sOff));
                return true;
            }
        }
        ++o;
    }
    return false;
}

}  // namespace

namespace {

bool FindStartIn(const TParseCtx& x, TKestoNavigator* Start, TKestoNavigator* Stop) {
    Start->RightOfDyn();
    if (DynToLevel(*Start->pDynAttr()) >= ksMaxDynLevel) return false;
    if (x.Memo->ApplyStartStopKeys() && x.List && x.List->Count() > 0 && OwnFindStart(x, Start, Stop)) return true;
    return x.HL ? x.HL->FindStart(Start, Stop, x.SSBase) : false;
}

bool FindStopIn(const TParseCtx& x, TKestoNavigator* Start, TKestoNavigator* Stop) {
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    if (c < 0) return false;
    const int16_t v = r.KeyIndex[std::min(c, 15)];
    if (v >= 0 || !x.List || ksSSEntryOf(v) >= x.List->Count())
        return x.HL ? x.HL->FindStop(Start, Stop, x.SSBase) : false;
    CheckDelimitersIfNeeded(x);

    const int32_t k = ksSSEntryOf(v);
    pStartStopInfo e = x.Items[size_t(k)];
    const int32_t stopLen = std::max<int32_t>(0, e->StopLen);
    const int32_t parNb = Start->ParNumber();
    pParInfo par = Start->Par();
    const int32_t len = GetParLength(*par);
    const int32_t sOff = OffsetIn(Start, *par);
    const int32_t eOff = std::max(sOff, OffsetIn(Stop, *par));
    const int32_t startDyn = std::min(Start->DynNb(), GetDynCount(*par));
    PCChar text = par->ParText;
    const TksCharSet& dels = x.Memo->Delimiters();

    // A stop key may begin before Start, but never overlaps the start key of its section:
    // when the code in force is the one that opened the section, the stop key begins after
    // the start key. A code where something nested inside the section ends (the record
    // before it lies deeper in the same section) carries no start key. The record before an
    // opening may be another section of the same entry at the same level: the opening took
    // the place of that section's closing code, as in "a""b".
    int32_t qmin = std::max(0, sOff - stopLen);
    if (startDyn > 0) {
        const DynInfoRec& before = ksRecordBefore(*par, startDyn - 1);
        const bool sameSection = DynToLevel(before) > c && before.KeyIndex[c] == v;
        if (!sameSection) qmin = std::max(qmin, par->ParExtra()->DynCodes[size_t(startDyn - 1)].DynOffset + e->StartLen);
    }
    const int32_t qmax = std::min(eOff, len - stopLen);

    int32_t q = -1;
    if (stopLen > 0 && qmin <= qmax) {  // an empty stop key never matches
        PCChar key = e->StopKey.get();
        PCChar up = nullptr;
        const bool mc = e->Attributes.Options.Contains(woMatchCase);
        if (!mc) up = x.Host->GetUpText(par, parNb, qmin, qmax - qmin + stopLen);
        for (int32_t t = qmin; t <= qmax; ++t) {
            PCChar at = mc ? text + t : up + (t - qmin);
            if (at[0] != key[0] || !SameChars(at, key, stopLen)) continue;
            if (e->StopLeftCheck && t > 0 && !dels[ksChar(text[t - 1])]) continue;
            if (e->StopRightCheck && t + stopLen < len && !dels[ksChar(text[t + stopLen])]) continue;
            if (ksStraddlesProtected(*par, t, t + stopLen)) continue;
            q = t;
            break;
        }
    }

    int32_t stopAt;
    int32_t startDynNow = startDyn;
    if (q < 0) {
        if (!(e->ssOptions.Contains(ssoParStop) && eOff == len)) return false;
        stopAt = len;
    } else {
        stopAt = q + stopLen;
        startDynNow -= ksRemoveUnprotected(*par, ksFirstCodeAtOrAfter(*par, q), ksFirstCodeAfter(*par, stopAt), startDyn);
    }
    if (DynInfoRec* b = ksCodeBefore(x.Pars, parNb, startDynNow))
        b->StopKLen = uint16_t(stopLen + (e->StopLeftCheck ? 1 : 0));

    // The section goes on under the next pair with the same start key only after its stop
    // key; one that ends with its paragraph simply ends.
    int32_t h = -1;
    for (int32_t t = k + 1; t < x.SSBase && q >= 0; ++t)
        if (x.Items[size_t(t)]->Previous == k) {
            h = t;
            break;
        }
    DynInfoRec close;
    if (h < 0) {
        close = ksOutsideRecord(x.Pars, parNb, startDynNow, r.Level);
    } else {
        pStartStopInfo he = x.Items[size_t(h)];
        close = r;
        ClearAbove(close, c);
        close.KeyIndex[c] = ksSSKeyIndex(h);
        ksSetLevelRecord(close, he->Attributes, close.Level);
        close.StopKLen = uint16_t(std::max<int32_t>(0, he->StopLen));
    }
    close.StartKlen = 0;
    close.DynOffset = stopAt;
    ksReserveCodes(*par, 1);
    auto& codes = par->ParExtra()->DynCodes;
    // Before any code still standing there (an application attribute beginning right
    // after the stop key keeps its place in force), but after the codes before Start: a
    // section continued under a pair that ends with its paragraph, exactly at the
    // paragraph end, ends after the code that continued it.
    const int32_t at = std::max(ksFirstCodeAtOrAfter(*par, stopAt), startDynNow);
    codes.insert(codes.begin() + at, close);
    ksPlaceNav(Stop, x.Pars, parNb, stopAt, at + 1);
    ksPlaceNav(Start, x.Pars, parNb, sOff, startDynNow);
    return true;
}

}  // namespace

bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop) { return FindStartIn(MakeCtx(Start), Start, Stop); }

bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop) { return FindStopIn(MakeCtx(Start), Start, Stop); }

namespace {

// Finds characters of a small set in a stretch of text, eight at a time where the machine
// has SSE2. Used to reach the next possible start key, or the next possible stop key, of a
// paragraph without a test per character.
class TCharScan {
public:
    // Up to four exact characters; more, and the scan falls back to a table of 8-bit
    // classes (characters above 254 as 255), which may stop on more characters than needed.
    void Set(const std::vector<Char>& Chars, const std::array<uint8_t, 256>& Table) {
        fTable = &Table;
        fCount = int(Chars.size());
        if (fCount == 0 || fCount > 4) return;
        for (int i = 0; i < 4; ++i) fChars[i] = Chars[size_t(std::min(i, fCount - 1))];
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i) fVec[i] = _mm_set1_epi16(int16_t(fChars[i]));
#endif
    }
    void SetOne(Char Ch) {
        fTable = nullptr;
        fCount = 1;
        for (int i = 0; i < 4; ++i) fChars[i] = Ch;
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i) fVec[i] = _mm_set1_epi16(int16_t(Ch));
#endif
    }
    // The first index in From .. To-1 whose character may be one of the set; To when none.
    int32_t Next(PCChar T, int32_t From, int32_t To) const {
        int32_t o = From;
        if (fCount == 0) return To;
        if (fCount > 4) {
            const auto& t = *fTable;
            while (o < To && !t[ksChar(T[o])]) ++o;
            return o;
        }
#if defined(__SSE2__)
        if (To >= 8) {
            switch (fCount) {
                case 1: return VectorNext<1>(T, o, To);
                case 2: return VectorNext<2>(T, o, To);
                case 3: return VectorNext<3>(T, o, To);
                default: return VectorNext<4>(T, o, To);
            }
        }
#endif
        for (; o < To; ++o) {
            const Char c = T[o];
            if (c == fChars[0] || c == fChars[1] || c == fChars[2] || c == fChars[3]) return o;
        }
        return To;
    }

private:
#if defined(__SSE2__)
    // Two mask bits per character of the eight at P that are in the set of N.
    template <int N>
    int Hits(PCChar P) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        __m128i m = _mm_cmpeq_epi16(v, fVec[0]);
        if constexpr (N > 1) m = _mm_or_si128(m, _mm_cmpeq_epi16(v, fVec[1]));
        if constexpr (N > 2) m = _mm_or_si128(m, _mm_cmpeq_epi16(v, fVec[2]));
        if constexpr (N > 3) m = _mm_or_si128(m, _mm_cmpeq_epi16(v, fVec[3]));
        return _mm_movemask_epi8(m);
    }
    // Next for To >= 8 (T holds at least To characters): a stretch shorter than eight is
    // read as the last eight, its lanes before From masked off.
    template <int N>
    int32_t VectorNext(PCChar T, int32_t o, int32_t To) const {
        for (; o + 8 <= To; o += 8) {
            const int bits = Hits<N>(T + o);
            if (bits != 0) return o + (__builtin_ctz(unsigned(bits)) >> 1);
        }
        if (o >= To) return To;
        const int32_t base = To - 8;
        const int bits = Hits<N>(T + base) & ~((1 << (2 * (o - base))) - 1);
        return bits != 0 ? base + (__builtin_ctz(unsigned(bits)) >> 1) : To;
    }
#endif
    int fCount = 0;
    Char fChars[4] = {};
    const std::array<uint8_t, 256>* fTable = nullptr;
#if defined(__SSE2__)
    __m128i fVec[4];
#endif
};

// The list as the direct paragraph parse reads it, gathered once per parse run after the
// delimiter checks are set: per entry its keys and checks, the record that opens its
// section and the record that continues a section of its predecessor.
struct TDirectRules {
    struct Entry {
        PCChar StartKey = nullptr;
        PCChar StopKey = nullptr;
        int32_t StartLen = 0;
        int32_t StopLen = 0;
        bool StartLeft = false, StartRight = false, StopLeft = false, StopRight = false;
        bool MatchCase = false;
        bool ParStop = false;
        int32_t Next = -1;  // the first later entry whose Previous is this one
        DynInfoRec Open;    // DynOffset set where laid
        DynInfoRec Continued;
        TCharScan StopScan;
    };
    bool Built = false;
    // No highlighter, and every start key no longer than the list's longest (the window
    // arithmetic of the general path then never cuts a key that the direct scan finds).
    bool Usable = false;
    bool SearchStarts = false;    // the control applies its list and the list has entries
    bool StartsMatchCase = true;  // every entry compares its start key with the text as it is
    std::vector<Entry> E;
    TCharScan FirstScan;
};

void BuildDirectRules(const TParseCtx& x, TDirectRules& R) {
    R.Built = true;
    if (x.HL || !x.List || x.SSBase == 0) return;
    R.SearchStarts = x.Memo->ApplyStartStopKeys();
    R.StartsMatchCase = !x.AnyUp;
    const int32_t longest = x.List->LongestStartKey();
    std::vector<Char> firsts;
    R.E.resize(size_t(x.SSBase));
    for (int32_t i = 0; i < x.SSBase; ++i) {
        pStartStopInfo e = x.Items[size_t(i)];
        if (e->StartLen > longest) return;
        TDirectRules::Entry& d = R.E[size_t(i)];
        d.StartKey = e->StartKey.get();
        d.StopKey = e->StopKey.get();
        d.StartLen = e->StartLen;
        d.StopLen = std::max<int32_t>(0, e->StopLen);
        d.StartLeft = e->StartLeftCheck;
        d.StartRight = e->StartRightCheck;
        d.StopLeft = e->StopLeftCheck;
        d.StopRight = e->StopRightCheck;
        d.MatchCase = e->Attributes.Options.Contains(woMatchCase);
        d.ParStop = e->ssOptions.Contains(ssoParStop);
        for (int32_t t = i + 1; t < x.SSBase; ++t)
            if (x.Items[size_t(t)]->Previous == i) {
                d.Next = t;
                break;
            }
        // An opening made over a record outside any level (the only kind the direct parse
        // opens over): every field comes from the entry.
        DynInfoRec& o = d.Open;
        ksSetLevelRecord(o, e->Attributes, 0);
        o.KeyIndex[0] = ksSSKeyIndex(i);
        o.StartKlen = uint16_t(e->StartCheckLen + (e->StartRightCheck ? 1 : 0));
        o.StopKLen = uint16_t(d.StopLen);
        // A level-0 section going on under this entry after its predecessor's stop key.
        DynInfoRec& c = d.Continued;
        c = o;
        c.StartKlen = 0;
        if (d.StopLen > 0) d.StopScan.SetOne(d.StopKey[0]);
        if (d.StartLen > 0 && d.MatchCase && std::find(firsts.begin(), firsts.end(), d.StartKey[0]) == firsts.end())
            firsts.push_back(d.StartKey[0]);
    }
    R.FirstScan.Set(firsts, x.FirstMc);
    R.Usable = true;
}

// One parse run of a control: its lists gathered once and three working navigators, so
// that parsing many paragraphs costs no set-up per paragraph.
struct TParseRun {
    explicit TParseRun(TKestoNavigator* Nav) : x(MakeCtx(Nav)), A(x.Memo), B(x.Memo), C(x.Memo) {}
    TParseCtx x;
    TLocalNav A, B, C;
    TDirectRules Rules;
    std::vector<DynInfoRec> Codes;  // the direct parse's codes before they are laid
};

bool AtParEnd(TKestoNavigator* N) { return N->ParOffset() >= GetParLength(*N->Par()); }

void ToParEnd(TParagraphsList* L, TKestoNavigator* N, int32_t ParNb) {
    pParInfo p = L->getParPointers(ParNb);
    const int32_t len = GetParLength(*p);
    ksPlaceNav(N, L, ParNb, len, ksFirstCodeAfter(*p, len));
}

const DynInfoRec& InForceAt(TKestoNavigator* N) {
    pParInfo p = N->Par();
    return ksRecordBefore(*p, std::min(N->DynNb(), GetDynCount(*p)));
}

// The start attribute of paragraph ParNb + 1 becomes the record in force at N.
void CarryInto(TParagraphsList* L, int32_t ParNb, TKestoNavigator* N) {
    pParInfo next = L->getParPointers(ParNb + 1);
    pParInfo p = N->Par();
    const int32_t dn = std::min(N->DynNb(), GetDynCount(*p));
    if (dn > 0)
        SetStartDynAttrib(*next, &p->ParExtra()->DynCodes[size_t(dn - 1)], true);
    else
        SetStartDynAttrib(*next, GetStartDynAttrib(*p), false);
}

// Steps A of paragraph i over application attributes, up to B at most.
void SkipAppAttributes(TParseRun& Run, int32_t i) {
    TParagraphsList* L = Run.x.Pars;
    TLocalNav& A = Run.A;
    TLocalNav& B = Run.B;
    pParInfo par = L->getParPointers(i);
    while (A->Pos() < B->Pos() && IsAppAttribute(InForceAt(A.get()))) {
        const int32_t dn = A->DynNb();
        const int32_t bOff = B->ParOffset();
        if (dn < GetDynCount(*par) && par->ParExtra()->DynCodes[size_t(dn)].DynOffset <= bOff) {
            const int32_t o = par->ParExtra()->DynCodes[size_t(dn)].DynOffset;
            ksPlaceNav(A.get(), L, i, o, ksFirstCodeAfter(*par, o));
        } else {
            A->Assign(B.get());
        }
    }
}

// Removes the codes of paragraph i between A and B, up to the first one that opens an
// application attribute, where C stops (else C goes to B). Collapsed ranges are expanded
// first. True when codes were removed.
bool ClearCodesUpToApp(TParseRun& Run, int32_t i) {
    const TParseCtx& x = Run.x;
    TParagraphsList* L = x.Pars;
    TLocalNav& A = Run.A;
    TLocalNav& B = Run.B;
    TLocalNav& C = Run.C;
    C->Assign(B.get());
    const int32_t from = std::min(A->DynNb(), GetDynCount(*L->getParPointers(i)));
    const int32_t bOff = B->ParOffset();
    auto scanEnd = [&](bool& AtApp) {
        pParInfo pp = L->getParPointers(i);
        const int32_t cnt = GetDynCount(*pp);
        int32_t j = from;
        AtApp = false;
        while (j < cnt && pp->ParExtra()->DynCodes[size_t(j)].DynOffset <= bOff) {
            if (IsAppAttribute(pp->ParExtra()->DynCodes[size_t(j)])) {
                AtApp = true;
                break;
            }
            ++j;
        }
        return j;
    };
    bool atApp = false;
    int32_t to = scanEnd(atApp);
    for (int32_t k = from; k < to; ++k) {
        const DynInfoRec& d = L->getParPointers(i)->ParExtra()->DynCodes[size_t(k)];
        if (d.IsActive() && d.CollpsState.Contains(ksdCollapsed)) {
            TLocalNav E(x.Memo);
            ksPlaceNav(E.get(), L, i, d.DynOffset, k);
            x.Host->ExpandDynCode(E.get());
        }
    }
    to = scanEnd(atApp);
    pParInfo par = L->getParPointers(i);
    bool removed = false;
    if (to > from) {
        auto& codes = par->ParExtra()->DynCodes;
        codes.erase(codes.begin() + from, codes.begin() + to);
        removed = true;
    }
    // Positions that index codes of this paragraph are placed again.
    ksPlaceNav(A.get(), L, i, A->ParOffset(), from);
    ksPlaceNav(B.get(), L, i, bOff, ksFirstCodeAfter(*par, bOff));
    if (atApp) {
        const int32_t o = par->ParExtra()->DynCodes[size_t(from)].DynOffset;
        ksPlaceNav(C.get(), L, i, o, from);
    } else {
        C->Assign(B.get());
    }
    return removed;
}

// Parses paragraph i from A to B: in each step the section in force closes and the next
// one opens, until B is passed and nothing more is found. The paragraph is then parsed.
void ParseParagraph(TParseRun& Run, int32_t i, int32_t p1, bool& Changed, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    TParagraphsList* L = x.Pars;
    TLocalNav& A = Run.A;
    TLocalNav& B = Run.B;
    TLocalNav& C = Run.C;
    const int32_t parCount = L->Count();
    int stall = 0;
    bool found;
    do {
        found = false;
        SkipAppAttributes(Run, i);
        if (ClearCodesUpToApp(Run, i)) Changed = true;
        // Close the section in force, then look for the next start.
        const int32_t aPos = A->Pos();
        if (FindStopIn(x, A.get(), C.get())) {
            Changed = true;
            found = true;
        }
        if (FindStartIn(x, A.get(), C.get())) {
            Changed = true;
            found = true;
        }
        // Go on after what was found.
        A->Assign(C.get());
        A->RightOfDyn();
        // A key reached past B.
        if (C->Pos() > B->Pos()) {
            ToParEnd(L, B.get(), i);
            if (i >= p1 && i + 1 < parCount) FinalDyn = *GetStartDynAttrib(*L->getParPointers(i + 1));
        } else {
            pParInfo bp = L->getParPointers(i);
            const int32_t bo = B->ParOffset();
            ksPlaceNav(B.get(), L, i, bo, ksFirstCodeAfter(*bp, bo));
        }
        // A highlighter that reports a find without moving on must not hold the loop.
        if (found && A->Pos() <= aPos) {
            if (++stall > 2) break;
        } else {
            stall = 0;
        }
    } while (A->Pos() < B->Pos() || found);
    L->getParPointers(i)->ParState.Include(kspSSDone);
}

// One pass over paragraphs p0 .. p1, from Start to Stop; B ends at Stop's side.
void ParseRange(TParseRun& Run, TKestoNavigator* Start, TKestoNavigator* Stop, int32_t p0, int32_t p1, bool& Changed,
                DynInfoRec& FinalDyn) {
    TParagraphsList* L = Run.x.Pars;
    TLocalNav& A = Run.A;
    TLocalNav& B = Run.B;
    if (p1 + 1 < L->Count() && AtParEnd(Stop)) FinalDyn = *GetStartDynAttrib(*L->getParPointers(p1 + 1));
    A->Assign(Start);
    for (int32_t i = p0; i <= p1; ++i) {
        if (i > p0) ksPlaceNav(A.get(), L, i, 0, 0);
        if (i == p1) {
            B->Assign(Stop);
            const int32_t before = B->DynNb();
            B->RightOfDyn();
            if (B->DynNb() > before && !AtParEnd(Stop)) {
                FinalDyn = B->Par()->ParExtra()->DynCodes[size_t(B->DynNb() - 1)];
            }
        } else {
            ToParEnd(L, B.get(), i);
        }
        ParseParagraph(Run, i, p1, Changed, FinalDyn);
        if (i < p1) CarryInto(L, i, A.get());
    }
}

void ApplyIn(TParseRun& Run, TKestoNavigator* Start, TKestoNavigator* Stop, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    TLocalNav& B = Run.B;
    TParagraphsList* L = x.Pars;
    CheckDelimitersIfNeeded(x);
    if (Stop->Pos() < Start->Pos()) Stop->SetPos(Start->Pos());
    const int32_t firstPos = Start->Pos();
    int32_t p0 = Start->ParNumber();
    int32_t p1 = Stop->ParNumber();
    bool changed = false;
    const int32_t parCount = L->Count();

    for (;;) {
        ParseRange(Run, Start, Stop, p0, p1, changed, FinalDyn);
        L->fLastStartStopParsed = p1;
        B->RightOfDyn();
        Stop->Assign(B.get());
        if (SameParseState(InForceAt(B.get()), FinalDyn)) break;
        if (AtParEnd(B.get())) {
            if (p1 + 1 < parCount) {
                pParInfo next = L->getParPointers(p1 + 1);
                next->ParState.Exclude(kspFormatted);
                next->ParState.Exclude(kspSSDone);
                next->ParState.Exclude(kspKeywDone);
                CarryInto(L, p1, B.get());
                L->fUpdateStopPar = std::max(L->fUpdateStopPar, p1 + 1);
                if (L->fModStopPar >= 0) L->fModStopPar = std::max(L->fModStopPar, p1 + 1);
            }
            break;
        }
        // The range ended inside a paragraph whose state now differs: parse the rest of it.
        Start->Assign(B.get());
        ToParEnd(L, Stop, p1);
        p0 = p1;
    }

    if (changed) {
        L->fNoCompleteFormat = false;
        InvalidateNavs(x.Memo->INavigators(), firstPos, Stop->ParNumber());
    }
}

// The direct parse's codes are laid (exactly as many as there are), then the state and the
// carry of the general pass.
void LayDirectCodes(TParseRun& Run, int32_t ParNb, pParInfo p, pParInfo& Next, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    TParagraphsList* L = x.Pars;
    const auto& codes = Run.Codes;
    const DynInfoRec* startRec = GetStartDynAttrib(*p);
    if (!codes.empty()) {
        SetParExtras(*p);
        p->ParExtra()->DynCodes.assign(codes.begin(), codes.end());
    }
    const int32_t parCount = L->Count();
    pParInfo next = ParNb + 1 < parCount ? L->ParAt(ParNb + 1) : nullptr;
    Next = next;
    const DynInfoRec* nextStart = next ? GetStartDynAttrib(*next) : nullptr;
    if (next) FinalDyn = *nextStart;
    p->ParState.Include(kspSSDone);
    L->fLastStartStopParsed = ParNb;
    const bool any = !codes.empty();
    const DynInfoRec& last = any ? p->ParExtra()->DynCodes.back() : *startRec;
    // A paragraph inside a section shares its start attribute with the next: the same record.
    if (next && &last != nextStart && !SameParseState(last, FinalDyn)) {
        next->ParState.Exclude(kspFormatted);
        next->ParState.Exclude(kspSSDone);
        next->ParState.Exclude(kspKeywDone);
        if (any)
            SetStartDynAttrib(*next, &p->ParExtra()->DynCodes.back(), true);
        else
            SetStartDynAttrib(*next, GetStartDynAttrib(*p), false);
        L->fUpdateStopPar = std::max(L->fUpdateStopPar, ParNb + 1);
        if (L->fModStopPar >= 0) L->fModStopPar = std::max(L->fModStopPar, ParNb + 1);
    }
    if (any) {
        L->fNoCompleteFormat = false;
        InvalidateNavs(x.Memo->INavigators(), p->StartOffset, ParNb);
    }
}

// The whole-paragraph parse of ApplyIn, made directly on the paragraph's text, for a
// paragraph that has no codes yet and starts outside any attribute or inside a level-0
// section of the list, while no highlighter takes part: the general loop then only ever
// lays codes left to right (an opening at the first start key after the position, a
// closing just after the stop key), so one scan finds the same keys and the codes are
// written at once. Everything it sets (codes, the StopKLen of the code before a stop, the
// paragraph's state, the store's fields, FinalDyn and the carry into the next paragraph)
// equals what the general path sets. False whenever a case outside that reasoning turns
// up, having changed nothing that the general path, which the caller then runs, does not
// change the same way.
bool ParseDirect(TParseRun& Run, int32_t ParNb, pParInfo p, pParInfo& Next, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    if (x.HL || !x.List || x.SSBase == 0) return false;
    TParagraphsList* L = x.Pars;
    if (GetDynCount(*p) > 0) return false;
    const DynInfoRec* startRec = GetStartDynAttrib(*p);
    int32_t k = -1;  // entry of the section in force; -1 outside any attribute
    if (startRec->IsActive()) {
        if (DynToLevel(*startRec) != 0 || StartAllowed(*startRec)) return false;
        k = ksSSEntryOf(startRec->KeyIndex[0]);
        if (k >= x.SSBase) return false;
    }
    CheckDelimitersIfNeeded(x);
    TDirectRules& R = Run.Rules;
    if (!R.Built) BuildDirectRules(x, R);
    if (!R.Usable) return false;

    const int32_t len = GetParLength(*p);
    PCChar text = p->ParText;
    const TksCharSet& dels = x.Memo->Delimiters();
    auto& codes = Run.Codes;
    codes.clear();
    int32_t pos = 0;
    for (;;) {
        if (k >= 0) {
            // FindStop over pos .. the paragraph end.
            const TDirectRules::Entry& e = R.E[size_t(k)];
            if (!e.MatchCase || e.StartLen <= 0) return false;
            const int32_t sl = e.StopLen;
            int32_t qmin = std::max(0, pos - sl);
            // The last code opened this section or continues it: nothing nested ends here.
            if (!codes.empty()) qmin = std::max(qmin, codes.back().DynOffset + e.StartLen);
            const int32_t qmax = len - sl;
            int32_t q = -1;
            if (sl > 0) {
                for (int32_t t = qmin; t <= qmax; ++t) {
                    t = e.StopScan.Next(text, t, qmax + 1);
                    if (t > qmax) break;
                    if (!SameChars(text + t, e.StopKey, sl)) continue;
                    if (e.StopLeft && t > 0 && !dels[ksChar(text[t - 1])]) continue;
                    if (e.StopRight && t + sl < len && !dels[ksChar(text[t + sl])]) continue;
                    q = t;
                    break;
                }
            }
            int32_t stopAt;
            if (q >= 0) {
                stopAt = q + sl;
            } else {
                if (!e.ParStop) break;  // the section goes on into the next paragraph
                stopAt = len;
            }
            const uint16_t stopKLen = uint16_t(sl + (e.StopLeft ? 1 : 0));
            // Written before the outside record is copied (it may be that very code), as the
            // general path does; should a later case send the paragraph there, it writes the
            // same value again.
            if (!codes.empty())
                codes.back().StopKLen = stopKLen;
            else if (DynInfoRec* b = ksCodeBefore(L, ParNb, 0))
                b->StopKLen = stopKLen;
            DynInfoRec close;
            const int32_t h = q >= 0 ? e.Next : -1;
            if (h < 0) {
                // The record outside the section: walking back, the first one below level 0.
                int32_t j = int32_t(codes.size());
                while (j > 0 && DynToLevel(codes[size_t(j - 1)]) > -1) --j;
                if (j > 0)
                    close = codes[size_t(j - 1)];
                else if (DynToLevel(*startRec) <= -1 || ParNb == 0)
                    close = *startRec;
                else
                    close = ksOutsideRecord(L, ParNb - 1, GetDynCount(*L->ParAt(ParNb - 1)), 0);
                // An application attribute resumes there: the general loop steps over it.
                if (close.IsActive()) return false;
            } else {
                close = R.E[size_t(h)].Continued;
            }
            close.StartKlen = 0;
            close.DynOffset = stopAt;
            codes.push_back(close);
            pos = stopAt;
            k = h;
            if (q < 0) break;  // ended with its paragraph
            continue;
        }
        // FindStart over pos .. the paragraph end, outside any attribute.
        if (!R.SearchStarts) break;
        if (!R.StartsMatchCase) return false;
        int32_t found = -1, at = -1;
        for (int32_t o = pos; o < len; ++o) {
            o = R.FirstScan.Next(text, o, len);
            if (o >= len) break;
            for (int32_t i = 0; i < int32_t(R.E.size()); ++i) {
                const TDirectRules::Entry& e = R.E[size_t(i)];
                const int32_t sl = e.StartLen;
                if (sl <= 0 || o + sl > len) continue;
                if (text[o] != e.StartKey[0] || !SameChars(text + o, e.StartKey, sl)) continue;
                if (e.StartLeft && o > 0 && !dels[ksChar(text[o - 1])]) continue;
                if (e.StartRight && o + sl < len && !dels[ksChar(text[o + sl])]) continue;
                found = i;
                break;
            }
            if (found >= 0) {
                at = o;
                break;
            }
        }
        if (found < 0) break;
        DynInfoRec open = R.E[size_t(found)].Open;
        open.DynOffset = at;
        // A code standing exactly there (the closing just laid) is overwritten.
        if (!codes.empty() && codes.back().DynOffset == at)
            codes.back() = open;
        else
            codes.push_back(open);
        k = found;
        pos = at + R.E[size_t(found)].StartLen;
    }

    LayDirectCodes(Run, ParNb, p, Next, FinalDyn);
    return true;
}

// The whole-paragraph parse of ApplyIn for a paragraph without codes, when the control's
// own list has no entries and the attached highlighter tells that its FindStop and
// FindStart would lay nothing there: the general walk would then only mark the paragraph
// parsed and carry its start attribute on, which the direct parse's laying does too.
bool PassDirect(TParseRun& Run, int32_t ParNb, pParInfo p, pParInfo& Next, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    if (!x.HL || x.SSBase != 0 || GetDynCount(*p) > 0) return false;
    if (!x.HL->PassesParagraph(*GetStartDynAttrib(*p), p->ParText, GetParLength(*p), 0)) return false;
    Run.Codes.clear();
    LayDirectCodes(Run, ParNb, p, Next, FinalDyn);
    return true;
}

// With no start-stop keys and no highlighter, a paragraph without codes that begins outside
// any attribute holds nothing the general pass could open, close or clear: it is only marked
// parsed, and its state carried on when the next paragraph does not begin in it. Sweeps such
// paragraphs from i up to ParNb; returns the first one it leaves to the other paths.
int32_t SweepEmpty(TParagraphsList* L, int32_t i, int32_t ParNb, DynInfoRec& FinalDyn) {
    const int32_t parCount = L->Count();
    const DynInfoRec* final = nullptr;
    pParInfo p = L->ParAt(i);
    for (; i <= ParNb; ++i) {
        pParInfo next = i + 1 < parCount ? L->ParAt(i + 1) : nullptr;
        if (!p->ParState.Contains(kspSSDone)) {
            pDynInfoRec start = GetStartDynAttrib(*p);
            if (GetDynCount(*p) > 0 || start->IsActive()) break;
            p->ParState.Include(kspSSDone);
            if (next) {
                const DynInfoRec* nextStart = GetStartDynAttrib(*next);
                final = nextStart;
                if (start != nextStart && !SameParseState(*start, *nextStart)) {
                    // What the next paragraph began with, as the other paths report it.
                    FinalDyn = *nextStart;
                    final = nullptr;
                    next->ParState.Exclude(kspFormatted);
                    next->ParState.Exclude(kspSSDone);
                    next->ParState.Exclude(kspKeywDone);
                    SetStartDynAttrib(*next, start, false);
                    L->fUpdateStopPar = std::max(L->fUpdateStopPar, i + 1);
                    if (L->fModStopPar >= 0) L->fModStopPar = std::max(L->fModStopPar, i + 1);
                }
            }
            L->fLastStartStopParsed = i;
        }
        p = next;
    }
    if (final) FinalDyn = *final;
    return i;
}

// The same for a paragraph without codes in which the attached highlighter's sections do
// open or close: it tells which codes its FindStop and FindStart would lay there, and they
// are laid at once instead of one general step per section.
bool HighlighterDirect(TParseRun& Run, int32_t ParNb, pParInfo p, pParInfo& Next, DynInfoRec& FinalDyn) {
    const TParseCtx& x = Run.x;
    if (!x.HL || x.SSBase != 0 || GetDynCount(*p) > 0) return false;
    Run.Codes.clear();
    if (!x.HL->ParseParagraph(x.Memo, ParNb, 0, Run.Codes)) return false;
    LayDirectCodes(Run, ParNb, p, Next, FinalDyn);
    return true;
}

}  // namespace

namespace {

// Brackets the stretches of paragraphs handed to the highlighter's quick answers: a
// general step, which may run application code, ends a stretch.
class TParagraphRun {
public:
    explicit TParagraphRun(TKestoHighlighter* H) : fH(H) { Begin(); }
    ~TParagraphRun() { End(); }
    TParagraphRun(const TParagraphRun&) = delete;
    TParagraphRun& operator=(const TParagraphRun&) = delete;
    void Begin() {
        if (fH && !fOn) {
            fH->BeginParagraphRun();
            fOn = true;
        }
    }
    void End() {
        if (fH && fOn) {
            fOn = false;
            fH->EndParagraphRun();
        }
    }

private:
    TKestoHighlighter* fH;
    bool fOn = false;
};

}  // namespace

void ApplyStartStopKeyListP(TKestoNavigator* Start, TKestoNavigator* Stop, DynInfoRec& FinalDyn) {
    TParseRun run(Start);
    ApplyIn(run, Start, Stop, FinalDyn);
}

void kssParseStartStopNow(TKestoMemoBase* Memo, int32_t ParNb, DynInfoRec& FinalDyn) {
    IksHighlightHost* host = kssHighlightHost(Memo);
    TUpdateGuard Update(host);
    TParagraphsList* L = Memo->IParList();
    ParNb = std::min(ParNb, L->Count() - 1);
    if (ParNb <= L->fLastStartStopParsed) return;
    const bool nothingToFind = !ksEngineTestSwitches.StartStopGeneralOnly && !host->Highlighter() &&
                               (!host->StartStopKeys() || host->StartStopKeys()->Count() == 0);
    // The navigators and the rules are made only for a paragraph that needs them.
    std::optional<TLocalNav> s, e;
    std::optional<TParseRun> run;
    std::optional<TParagraphRun> hlRun;
    // The direct parse hands on the next paragraph's record, so that walking the store
    // costs one look-up per paragraph.
    pParInfo p = nullptr;
    for (int32_t i = std::max(0, L->fLastStartStopParsed + 1); i <= ParNb; ++i) {
        if (nothingToFind) {
            i = SweepEmpty(L, i, ParNb, FinalDyn);
            p = nullptr;
            if (i > ParNb) break;
        }
        if (!p) p = L->ParAt(i);
        if (p->ParState.Contains(kspSSDone)) {
            p = nullptr;
            continue;
        }
        if (!run) {
            s.emplace(Memo);
            e.emplace(Memo);
            run.emplace(s->get());
            hlRun.emplace(run->x.HL);
        }
        pParInfo next = nullptr;
        if (!ksEngineTestSwitches.StartStopGeneralOnly && ParseDirect(*run, i, p, next, FinalDyn)) {
            p = next;
            continue;
        }
        if (!ksEngineTestSwitches.HighlighterGeneralOnly &&
            (PassDirect(*run, i, p, next, FinalDyn) || HighlighterDirect(*run, i, p, next, FinalDyn))) {
            p = next;
            continue;
        }
        const int32_t len = GetParLength(*p);
        ksPlaceNav(s->get(), L, i, 0, 0);
        ksPlaceNav(e->get(), L, i, len, ksFirstCodeAfter(*p, len));
        hlRun->End();
        ApplyIn(*run, s->get(), e->get(), FinalDyn);
        hlRun->Begin();
        p = nullptr;
    }
    L->fLastStartStopParsed = std::max(L->fLastStartStopParsed, ParNb);
}

void kssDoDynParse(TKestoMemoBase* Memo, int32_t StartPar, int32_t StopPar, bool SectionsOnly, DynInfoRec& FinalDyn) {
    IksHighlightHost* host = kssHighlightHost(Memo);
    TUpdateGuard Update(host);
    TParagraphsList* L = Memo->IParList();
    StopPar = std::min(StopPar, L->Count() - 1);
    kssParseStartStopNow(Memo, StopPar, FinalDyn);
    if (SectionsOnly) return;
    TksKeywordPass pass(Memo);
    for (int32_t i = std::max({StartPar, L->fUpdateStartPar, 0}); i <= StopPar; ++i) {
        if (L->ParAt(i)->ParState.Contains(kspKeywDone)) continue;
        pass.ApplyToParagraph(i);
        L->ParAt(i)->ParState.Include(kspKeywDone);
    }
}

}  // namespace kesto

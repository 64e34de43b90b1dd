#include "highlighters/ext/ExtHighlighter.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/Filer.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/UpdateGuard.h"
#include "support/highlight/DynStyles.h"
#include "support/highlight/StartStopParser.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

int32_t OffsetIn(TKestoNavigator* N, const ParInfo& Par) {
    return std::min(N->ParOffset(), GetParLength(Par));
}

inline bool SameChars(PCChar a, PCChar b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void ClearAbove(DynInfoRec& r, int32_t Level) {
    for (int32_t l = Level + 1; l < 16; ++l) r.KeyIndex[l] = 0;
}

const DynInfoRec& CodeAt(const ParInfo& Par, int32_t Index) {
    return Par.ParExtra()->DynCodes[size_t(Index)];
}

// The first characters of up to four start keys, found eight at a time where the machine
// has SSE2. Not usable for more keys, or for a character the 8-bit tables fold (255 and
// above stand for every character from 255 on there).
class TksFirstChars {
  public:
    void Add(Char c) {
        for (int i = 0; i < fCount; ++i)
            if (fChars[i] == c) return;
        if (fCount == 4 || c >= 255) {
            fUsable = false;
            return;
        }
        fChars[fCount++] = c;
    }
    bool Usable() const { return fUsable && fCount > 0; }
    // The first offset in From .. To - 1 holding one of the characters, or To.
    int32_t Next(PCChar t, int32_t From, int32_t To) const {
        int32_t o = From;
#if defined(__SSE2__)
        const __m128i c0 = _mm_set1_epi16(short(fChars[0]));
        const __m128i c1 = _mm_set1_epi16(short(fChars[fCount > 1 ? 1 : 0]));
        const __m128i c2 = _mm_set1_epi16(short(fChars[fCount > 2 ? 2 : 0]));
        const __m128i c3 = _mm_set1_epi16(short(fChars[fCount > 3 ? 3 : 0]));
        for (; o + 8 <= To; o += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + o));
            const __m128i m =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, c0), _mm_cmpeq_epi16(x, c1)),
                             _mm_or_si128(_mm_cmpeq_epi16(x, c2), _mm_cmpeq_epi16(x, c3)));
            const int bits = _mm_movemask_epi8(m);
            if (bits) return o + (__builtin_ctz(unsigned(bits)) >> 1);
        }
#endif
        for (; o < To; ++o)
            for (int i = 0; i < fCount; ++i)
                if (t[o] == fChars[i]) return o;
        return To;
    }

  private:
    Char fChars[4] = {};
    int fCount = 0;
    bool fUsable = true;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Binding and guarding

TksNavBinding::TksNavBinding(std::initializer_list<TKestoNavigator*> Navs, TKestoMemoBase* Memo) {
    for (TKestoNavigator* n : Navs) {
        if (fCount == 3) break;
        n->SetKMemo(Memo);
        fNavs[fCount++] = n;
    }
}

TksNavBinding::~TksNavBinding() {
    for (int i = 0; i < fCount; ++i) fNavs[i]->SetKMemo(nullptr);
}

TCustomExtHighlighter::TksHandlerGuard::TksHandlerGuard(TCustomExtHighlighter* H)
    : fH(H), fOuter(H->fGuardDepth == 0) {
    ++fH->fGuardDepth;
}

TCustomExtHighlighter::TksHandlerGuard::~TksHandlerGuard() {
    --fH->fGuardDepth;
    if (!fOuter || !fH->fHandlerFailed) return;
    fH->fHandlerFailed = false;
    const String msg = std::move(fH->fHandlerMessage);
    fH->fHandlerMessage.clear();
    if (!fH->OnHandlerError) return;
    try {
        fH->OnHandlerError(fH, msg);
    } catch (...) {
        // The report must not leave the destructor either.
    }
}

bool TCustomExtHighlighter::AskKeyword(const TKeywordEvent& Event, TKestoNavigator* StartKey,
                                       TKestoNavigator* StopKey, int32_t KIndex) {
    if (!Event || fHandlerFailed) return true;
    bool accept = true;
    try {
        Event(this, StartKey, StopKey, KIndex, accept);
    } catch (const Exception& e) {
        fHandlerFailed = true;
        fHandlerMessage = e.Message();
        return true;
    } catch (const std::exception& e) {
        fHandlerFailed = true;
        fHandlerMessage = Utf8ToString(e.what());
        return true;
    } catch (...) {
        fHandlerFailed = true;
        fHandlerMessage = u"Unknown exception in an event handler";
        return true;
    }
    return accept;
}

bool TCustomExtHighlighter::AskQuery(int16_t Scope, bool DoHilit) {
    if (!OnQueryHilit || fHandlerFailed) return DoHilit;
    bool answer = DoHilit;
    try {
        OnQueryHilit(this, Scope, answer);
    } catch (const Exception& e) {
        fHandlerFailed = true;
        fHandlerMessage = e.Message();
        return DoHilit;
    } catch (const std::exception& e) {
        fHandlerFailed = true;
        fHandlerMessage = Utf8ToString(e.what());
        return DoHilit;
    } catch (...) {
        fHandlerFailed = true;
        fHandlerMessage = u"Unknown exception in an event handler";
        return DoHilit;
    }
    return answer;
}

// ---------------------------------------------------------------------------------------
// Construction and settings

// Words to keyword indexes: open addressing over a power-of-two table, one probe per
// word in the usual case, no allocation while looking up.
class TksWordTable {
  public:
    bool empty() const { return fCount == 0; }
    void Add(StringView Word, int32_t Key) {
        if (fSlots.empty()) fSlots.resize(64);
        if ((fCount + 1) * 2 > fSlots.size()) Grow();
        Slot& s = Find(Word);
        if (s.Keys.empty()) {
            s.Word = String(Word);
            s.Hash = HashOf(Word);
            ++fCount;
        }
        s.Keys.push_back(Key);
    }
    // The keywords spelled Word, or null.
    const std::vector<int32_t>* Lookup(StringView Word) const {
        if (fSlots.empty()) return nullptr;
        const uint32_t h = HashOf(Word);
        const size_t mask = fSlots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = fSlots[i];
            if (s.Keys.empty()) return nullptr;
            if (s.Hash == h && StringView(s.Word) == Word) return &s.Keys;
        }
    }

  private:
    struct Slot {
        String Word;
        uint32_t Hash = 0;
        std::vector<int32_t> Keys;
    };
    // From the length and three characters only: the walk looks up most words of a text,
    // and a hash over every character cost more than the whole comparison of a hit. Words
    // that share all four are told apart by the comparison after the probe.
    static uint32_t HashOf(StringView w) {
        const size_t n = w.size();
        if (n == 0) return 0;
        uint32_t h = uint32_t(w[0]) * 0x9E3779B1u ^ uint32_t(w[n - 1]) * 0x85EBCA77u ^
                     uint32_t(w[n / 2]) * 0xC2B2AE3Du ^ uint32_t(n) * 0x27D4EB2Fu;
        return h ^ (h >> 15);
    }
    Slot& Find(StringView Word) {
        const uint32_t h = HashOf(Word);
        const size_t mask = fSlots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = fSlots[i];
            if (s.Keys.empty() || (s.Hash == h && StringView(s.Word) == Word)) return s;
        }
    }
    void Grow() {
        std::vector<Slot> old = std::move(fSlots);
        fSlots.clear();
        fSlots.resize(old.size() * 2);
        for (Slot& o : old) {
            if (o.Keys.empty()) continue;
            Slot& s = Find(o.Word);
            s = std::move(o);
        }
    }
    std::vector<Slot> fSlots;
    size_t fCount = 0;
};

inline uint32_t LengthBit(int32_t n) {
    return 1u << std::min(n, 31);
}

struct TCustomExtHighlighter::TMatchTables {
    // What the tables were built from.
    uint64_t Generation = 0;
    std::vector<String> Keys;
    TksCharSet Dels;
    // Whole-word keywords made of word characters match whole words only: looked up by word.
    TksWordTable CaseWords, NoCaseWords;
    std::vector<int32_t> Others;  // searched one by one
    // Keywords of one character below 256 that are not looked up by word: found in one pass,
    // by the character (as it stands, or upper-cased for those that ignore case). Each entry
    // is the keyword's index times two, plus one when it must stand as a whole word.
    std::array<std::vector<int32_t>, 256> SingleCase, SingleNoCase;
    std::array<uint8_t, 256> Single{};  // 1: some case-keeping one, 2: some case-ignoring one
    bool AnySingle = false;
    struct TOther {
        int32_t Len;
        bool MatchCase, Whole;
    };
    std::vector<TOther> OtherInfo;  // per entry of Others
    // Per first character (8-bit class): bit n set when a keyword of length n (n < 32, or
    // bit 31 for longer ones) begins with it.
    std::array<uint32_t, 256> FirstCase{}, FirstNoCase{};
    // The same per last character, for the whole-word keywords that match case: most
    // words that begin like a keyword of their length end otherwise.
    std::array<uint32_t, 256> LastCase{};
    std::array<uint8_t, 256> Del{};  // the delimiters as bytes
    // The same for every UTF-16 code unit (those from 255 on as 255), so that the word
    // walk reads one byte per character without folding it first.
    std::vector<uint8_t> Del16;
    int32_t MinWord = INT32_MAX, MaxWord = 0;
    bool AnyNoCase = false;
    // Where the keywords that lay something may apply (the scope rule, summarised).
    bool AnyEverywhere = false, AnyScope0 = false;
    int32_t MaxScope0Priority = INT32_MIN;
    std::vector<int32_t> Scopes;  // sorted
};

TCustomExtHighlighter::TCustomExtHighlighter(TComponent* AOwner)
    : TKestoHighlighter(AOwner),
      fNav1(new TKestoNavigator(nullptr)),
      fNav2(new TKestoNavigator(nullptr)),
      fNav3(new TKestoNavigator(nullptr)),
      fDelimiters(ksCharSet(u"\t ,.;")),
      fKeywords(std::make_unique<TExtKeywordList>()),
      fStartStopKeys(std::make_unique<TExtStartStopList>()) {}

TCustomExtHighlighter::~TCustomExtHighlighter() {
    delete fNav1;
    delete fNav2;
    delete fNav3;
}

bool TCustomExtHighlighter::Designing() const {
    return ComponentState().Contains(csDesigning);
}

void TCustomExtHighlighter::DesignChanged() {
    if (Designing() && !ComponentState().Contains(csLoading)) ReApplyKeys();
}

void TCustomExtHighlighter::ReApplyKeys() {
    for (int i = 0; i < MemoList()->Count(); ++i)
        if (auto* host = static_cast<IksHighlightHost*>(MemoList()->Items(i)))
            host->ReApplyKeywords();
}

String TCustomExtHighlighter::Separators() const {
    String s;
    for (int c = 27; c < 256; ++c)
        if (fDelimiters[size_t(c)]) s += Char(c);
    return s;
}

void TCustomExtHighlighter::SetSeparators(const String& Value) {
    TksCharSet set;
    for (int c = 0; c <= 26; ++c) set.set(size_t(c));
    for (Char c : Value)
        if (c <= 255) set.set(size_t(c));
    if (set == fDelimiters) return;
    fDelimiters = set;
    fStartStopKeys->SetDelChecked(false);
    DesignChanged();
}

void TCustomExtHighlighter::SetSubHighlighter(TKestoHighlighter* Value) {
    if (Value == fSubHighlighter) return;
    for (TKestoHighlighter* h = Value; h;) {
        if (h == this) throw Exception(String(exthilitmsg::CircularReferences));
        auto* ext = dynamic_cast<TCustomExtHighlighter*>(h);
        h = ext ? ext->SubHighlighter() : nullptr;
    }
    if (fSubHighlighter) RemoveFreeNotification(fSubHighlighter);
    fSubHighlighter = Value;
    if (Value) FreeNotification(Value);
    DesignChanged();
}

void TCustomExtHighlighter::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == fSubHighlighter) fSubHighlighter = nullptr;
    TKestoHighlighter::Notification(AComponent, Operation);
}

void TCustomExtHighlighter::SetActive(bool Value) {
    fActive = Value;
    if (Designing()) ReApplyKeys();
}

#define KS_BASE_SETTER(Name, Field, Type)               \
    void TCustomExtHighlighter::Set##Name(Type Value) { \
        if (Field == Value) return;                     \
        Field = Value;                                  \
        DesignChanged();                                \
    }
KS_BASE_SETTER(AltFont, fAltFont, bool)
KS_BASE_SETTER(Background, fBackgnd, TColor)
KS_BASE_SETTER(Foreground, fForegnd, TColor)
KS_BASE_SETTER(Style, fStyle, TFontStyles)
KS_BASE_SETTER(Priority, fPriority, int32_t)
KS_BASE_SETTER(Scope, fScope, int32_t)
#undef KS_BASE_SETTER

int32_t TCustomExtHighlighter::ChainKeywordCount() const {
    int32_t n = fKeywords->GetCount();
    if (auto* ext = dynamic_cast<TCustomExtHighlighter*>(fSubHighlighter))
        n += ext->ChainKeywordCount();
    return n;
}

int32_t TCustomExtHighlighter::GetPriority(const DynInfoRec& Rec, int32_t Base) const {
    const int32_t lvl = DynToLevel(Rec);
    if (!Rec.IsActive() || lvl < 0) return 0;
    const int16_t v = Rec.KeyIndex[std::min(lvl, 15)];
    if (v >= 0) return ksPriorityEverywhere;
    const int32_t i = ksSSEntryOf(v) - Base;
    if (i >= 0 && i < fStartStopKeys->Count()) return fStartStopKeys->Items(i)->Priority;
    return 0;
}

bool TCustomExtHighlighter::EntryApplies(int32_t Scope, int32_t Priority, int32_t Ctx, int32_t Pr,
                                         bool Pair, bool ActiveRec) const {
    if (Priority == ksPriorityEverywhere) return true;
    if (Scope != 0) return Ctx == Scope;
    if (Pr < Priority) return true;
    return Ctx == 0 && !(Pair && ActiveRec);
}

bool TCustomExtHighlighter::PositionAllowed(const ParInfo& Par, int32_t Offset,
                                            TWordOptions Options) const {
    PCChar t = Par.ParText;
    if (Options.Contains(woStartPar)) return Offset == 0;
    if (Options.Contains(woFirstNonBlank)) {
        for (int32_t i = 0; i < Offset; ++i)
            if (t[i] != u' ' && t[i] != u'\t') return false;
        return true;
    }
    if (Options.Contains(woFirstParWord)) {
        for (int32_t i = 0; i < Offset; ++i)
            if (!fDelimiters[ksChar(t[i])]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Keywords

void TCustomExtHighlighter::PrepareMatchTables() {
    TExtKeywordList& L = *fKeywords;
    const int n = L.GetCount();
    if (fTables && fTables->Generation == L.Generation() && fTables->Dels == fDelimiters) return;
    auto t = std::make_unique<TMatchTables>();
    t->Generation = L.Generation();
    t->Dels = fDelimiters;
    for (int c = 0; c < 256; ++c) t->Del[size_t(c)] = fDelimiters[size_t(c)] ? 1 : 0;
    t->Del16.assign(65536, t->Del[255]);
    std::copy(t->Del.begin(), t->Del.end(), t->Del16.begin());
    t->Keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i) t->Keys.push_back(L.KeyInfoLen(i)->KeywordTrans);
    for (int i = 0; i < n; ++i) {
        const TKeyInfoLen* e = L.KeyInfoLen(i);
        // Keywords that lay nothing, and empty ones, are never looked for.
        if (e->KeyLen <= 0 || e->BasicPart.ContextNumber == 0) continue;
        const bool mc = e->BasicPart.Options.Contains(woMatchCase);
        t->AnyNoCase = t->AnyNoCase || !mc;
        if (e->Priority == ksPriorityEverywhere) {
            t->AnyEverywhere = true;
        } else if (e->Scope != 0) {
            t->Scopes.push_back(e->Scope);
        } else {
            t->AnyScope0 = true;
            t->MaxScope0Priority = std::max(t->MaxScope0Priority, e->Priority);
        }
        const StringView key(t->Keys[size_t(i)]);
        bool word = e->BasicPart.Options.Contains(woWholeWordsOnly);
        for (Char c : key) word = word && !fDelimiters[ksChar(c)];
        if (!word && key.size() == 1 && key[0] < 256) {
            (mc ? t->SingleCase : t->SingleNoCase)[size_t(key[0])].push_back(
                i * 2 + (e->BasicPart.Options.Contains(woWholeWordsOnly) ? 1 : 0));
            t->Single[size_t(key[0])] |= mc ? 1 : 2;
            t->AnySingle = true;
            continue;
        }
        if (!word) {
            t->Others.push_back(i);
            t->OtherInfo.push_back({e->KeyLen, mc, e->BasicPart.Options.Contains(woWholeWordsOnly)});
            continue;
        }
        (mc ? t->CaseWords : t->NoCaseWords).Add(key, i);
        (mc ? t->FirstCase : t->FirstNoCase)[ksChar(key[0])] |= LengthBit(int32_t(key.size()));
        if (mc) t->LastCase[ksChar(key.back())] |= LengthBit(int32_t(key.size()));
        t->MinWord = std::min<int32_t>(t->MinWord, int32_t(key.size()));
        t->MaxWord = std::max<int32_t>(t->MaxWord, int32_t(key.size()));
    }
    std::sort(t->Scopes.begin(), t->Scopes.end());
    fTables = std::move(t);
}

bool TCustomExtHighlighter::SomeKeywordApplies(const DynInfoRec& Rec, int32_t KeywordBase) const {
    const TMatchTables& T = *fTables;
    if (T.AnyEverywhere) return true;
    const int32_t ctx = DynToContext(Rec);
    if (T.AnyScope0 && (ctx == 0 || GetPriority(Rec, KeywordBase) < T.MaxScope0Priority))
        return true;
    return ctx != 0 && std::binary_search(T.Scopes.begin(), T.Scopes.end(), ctx);
}

namespace {

// The first index at or after From where Key (not empty) stands in Hay, or npos; its first
// character is looked for eight at a time where the machine has SSE2.
size_t FindKey(StringView Hay, StringView Key, size_t From) {
    const size_t n = Key.size();
    if (n == 0 || Hay.size() < n) return StringView::npos;
    const size_t last = Hay.size() - n;
    const Char c0 = Key[0];
    PCChar h = Hay.data();
    size_t i = From;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(short(c0));
    for (; i + 8 <= last + 1; i += 8) {
        unsigned bits = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)), v)));
        while (bits != 0) {
            const unsigned b = unsigned(__builtin_ctz(bits));
            const size_t at = i + (b >> 1);
            if (SameChars(h + at + 1, Key.data() + 1, int32_t(n - 1))) return at;
            bits &= ~(3u << b);
        }
    }
#endif
    for (; i <= last; ++i)
        if (h[i] == c0 && SameChars(h + i + 1, Key.data() + 1, int32_t(n - 1))) return i;
    return StringView::npos;
}

}  // namespace

// Occurrences of the keywords in the window W0 .. W1 of Par that end at or after F (less
// the key's length, see the window rule) and start at or before StopOff; Up is the
// upper-cased window or null.
void TCustomExtHighlighter::SearchParagraph(ParInfo& Par, int32_t W0, int32_t F, int32_t W1,
                                            int32_t StopOff, PCChar Up,
                                            std::vector<TOccurrence>& Out) {
    const TMatchTables& T = *fTables;
    PCChar text = Par.ParText;
    const int32_t len = GetParLength(Par);
    auto lowFor = [&](int32_t n) { return W0 + n < F ? F - n : W0; };

    // Words.
    if (!T.CaseWords.empty() || !T.NoCaseWords.empty()) {
        const uint8_t* del = T.Del16.data();
        int32_t o = W0;
        if (o > 0 && !del[text[o - 1]])
            while (o < W1 && !del[text[o]]) ++o;  // a word begun before the window
        // Words start before W1 and at or before StopOff: one bound for both.
        const int32_t lim = std::min(W1, StopOff < INT32_MAX ? StopOff + 1 : StopOff);
        while (o < lim) {
            while (o < lim && del[text[o]]) ++o;  // a run of delimiters at once
            if (o >= lim) break;
            int32_t e = o + 1;
            while (e < len && !del[text[e]]) ++e;
            const int32_t n = e - o;
            const uint32_t lb = LengthBit(n);
            if (e <= W1 && n >= T.MinWord && n <= T.MaxWord &&
                ((T.FirstCase[ksChar(text[o])] & lb) ||
                 (Up && (T.FirstNoCase[ksChar(Up[o - W0])] & lb)))) {
                auto look = [&](const TksWordTable& M, PCChar at) {
                    const std::vector<int32_t>* keys = M.Lookup(StringView(at, size_t(n)));
                    if (!keys || o < lowFor(n)) return;
                    for (int32_t k : *keys) Out.push_back({k, o});
                };
                if ((T.FirstCase[ksChar(text[o])] & lb) && (T.LastCase[ksChar(text[e - 1])] & lb))
                    look(T.CaseWords, text + o);
                if (Up && (T.FirstNoCase[ksChar(Up[o - W0])] & lb))
                    look(T.NoCaseWords, Up + (o - W0));
            }
            o = e;
        }
    }

    if (T.AnySingle) SearchSingleChars(Par, W0, lowFor(1), W1, StopOff, Up, Out);

    // The rest, one plain search per keyword.
    for (size_t x = 0; x < T.Others.size(); ++x) {
        const int32_t k = T.Others[x];
        const int32_t n = T.OtherInfo[x].Len;
        const bool mc = T.OtherInfo[x].MatchCase;
        if (!mc && !Up) continue;
        const bool whole = T.OtherInfo[x].Whole;
        const StringView hay(mc ? text + W0 : Up, size_t(W1 - W0));
        const StringView key(T.Keys[size_t(k)]);
        size_t from = size_t(lowFor(n) - W0);
        while (from + size_t(n) <= hay.size()) {
            const size_t at = FindKey(hay, key, from);
            if (at == StringView::npos) break;
            const int32_t s = W0 + int32_t(at);
            if (s > StopOff) break;
            const bool ok = !whole || ((s == 0 || fDelimiters[ksChar(text[s - 1])]) &&
                                       (s + n >= len || fDelimiters[ksChar(text[s + n])]));
            if (ok) Out.push_back({k, s});
            from = at + size_t(n);
        }
    }
    // Laid in list order, each keyword's occurrences left to right.
    // A paragraph holds few: an insertion sort keeps them stable without a buffer.
    for (size_t i = 1; i < Out.size(); ++i) {
        const TOccurrence x = Out[i];
        size_t j = i;
        for (; j > 0 && Out[j - 1].Key > x.Key; --j) Out[j] = Out[j - 1];
        Out[j] = x;
    }
}

// The one-character keywords at W0 .. W1 - 1 from Low on, up to StopOff: the occurrences the
// plain search finds for each of them.
void TCustomExtHighlighter::SearchSingleChars(ParInfo& Par, int32_t W0, int32_t Low, int32_t W1,
                                              int32_t StopOff, PCChar Up,
                                              std::vector<TOccurrence>& Out) {
    const TMatchTables& T = *fTables;
    PCChar text = Par.ParText;
    const int32_t len = GetParLength(Par);
    const int32_t last = std::min(W1 - 1, StopOff);
    auto add = [&](const std::vector<int32_t>& Keys, int32_t S) {
        for (int32_t v : Keys) {
            if ((v & 1) && !((S == 0 || fDelimiters[ksChar(text[S - 1])]) &&
                             (S + 1 >= len || fDelimiters[ksChar(text[S + 1])])))
                continue;
            Out.push_back({v >> 1, S});
        }
    };
    for (int32_t s = Low; s <= last; ++s) {
        const Char c = text[s];
        if (c < 256 && (T.Single[c] & 1)) add(T.SingleCase[c], s);
        if (Up) {
            const Char u = Up[s - W0];
            if (u < 256 && (T.Single[u] & 2)) add(T.SingleNoCase[u], s);
        }
    }
}

// Codes strictly inside From .. To may only be whole keyword occurrences of plain text,
// which the new occurrence swallows.
bool TCustomExtHighlighter::InnerCodesAllowed(const ParInfo& Par, int32_t FromIndex, int32_t To,
                                              int32_t Level) const {
    const int32_t cnt = GetDynCount(Par);
    bool open = false;
    for (int32_t j = FromIndex; j < cnt && CodeAt(Par, j).DynOffset < To; ++j) {
        const DynInfoRec& r = CodeAt(Par, j);
        if (ksIsProtectedCode(Par, j)) return false;
        const int32_t lv = DynToLevel(r);
        if (lv >= 0) {
            if (lv < Level || r.KeyIndex[std::min(lv, 15)] < 0) return false;
            open = true;
        } else {
            if (!open) return false;
            open = false;
        }
    }
    return !open;
}

bool TCustomExtHighlighter::LayOccurrence(TKestoMemoBase* Memo, int32_t ParNb,
                                          const TOccurrence& Occ, int32_t KeywordBase) {
    return LayKeyword(Memo, ParNb, Occ.Key, Occ.Offset, fKeywords->KeyInfoLen(Occ.Key)->KeyLen,
                      KeywordBase);
}

bool TCustomExtHighlighter::AsksKeywordEvent(int32_t) const { return true; }

bool TCustomExtHighlighter::LayKeyword(TKestoMemoBase* Memo, int32_t ParNb, int32_t Key,
                                       int32_t Offset, int32_t Len, int32_t KeywordBase) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(ParNb);
    const TKeyInfoLen* info = fKeywords->KeyInfoLen(Key);
    const int32_t s = Offset, e = Offset + Len;
    const int32_t a = ksFirstCodeAfter(*par, s);
    const DynInfoRec& in = ksRecordBefore(*par, a);
    const int32_t lvl = DynToLevel(in);
    if (lvl >= ksMaxDynLevel) return false;
    if (!EntryApplies(info->Scope, info->Priority, DynToContext(in), GetPriority(in, KeywordBase),
                      false, in.IsActive()))
        return false;
    if (!InnerCodesAllowed(*par, a, e, lvl)) return false;
    if (!PositionAllowed(*par, s, info->BasicPart.Options)) return false;
    // Laying keeps only the last of several codes at the end: never drop an application's.
    // (The codes at the end lie at or after a, codes being in offset order.)
    const int32_t cnt = GetDynCount(*par);
    int32_t e0 = a;
    while (e0 < cnt && CodeAt(*par, e0).DynOffset < e) ++e0;
    int32_t e1 = e0;
    while (e1 < cnt && CodeAt(*par, e1).DynOffset <= e) ++e1;
    if (e1 - e0 > 1)
        for (int32_t k = e0; k < e1; ++k)
            if (ksIsProtectedCode(*par, k)) return false;
    if (OnKeyword && AsksKeywordEvent(Key)) {
        ksPlaceNav(fNav1, L, ParNb, s, a);
        ksPlaceNav(fNav2, L, ParNb, e, ksFirstCodeAfter(*par, e));
        if (!AskKeyword(OnKeyword, fNav1, fNav2, Key)) return false;
        par = L->getParPointers(ParNb);
    }
    const DynInfoRec cur = ksRecordBefore(*par, a);
    const int32_t keepStopKLen = cur.StopKLen;
    if (lvl >= 0)
        if (DynInfoRec* b = ksCodeBefore(L, ParNb, a)) b->StopKLen = 0;
    DynInfoRec r = cur;
    ksSetLevelRecord(r, info->BasicPart, lvl + 1);
    ClearAbove(r, lvl + 1);
    r.KeyIndex[lvl + 1] = int16_t(KeywordBase + Key);
    r.StartKlen = uint16_t(std::min(Len, 65535));
    r.StopKLen = r.StartKlen;
    ksLayInParagraph(*par, s, a, e, r, L->fTextLen, lvl >= 0 ? keepStopKLen : -1);
    return true;
}

// Searches and lays the keywords of the window W0 .. W1 of paragraph Pn (F and SO as in
// SearchParagraph). Returns the offset of the first occurrence laid (INT32_MAX for none) and,
// unless Farthest is negative (not wanted), widens it to the end of the last one.
int32_t TCustomExtHighlighter::LayInWindow(TKestoMemoBase* Memo, int32_t Pn, int32_t W0, int32_t F,
                                           int32_t W1, int32_t SO, int32_t KeywordBase,
                                           std::vector<TOccurrence>& Occ, int32_t& Farthest) {
    TParagraphsList* L = Memo->IParList();
    pParInfo par = L->getParPointers(Pn);
    // A paragraph without codes inside a zone no keyword may enter has nothing to lay.
    if (GetDynCount(*par) == 0 && !SomeKeywordApplies(*GetStartDynAttrib(*par), KeywordBase))
        return INT32_MAX;
    // The control's upper-case text serves the search only, which asks nothing else of it.
    const PCChar upp = fTables->AnyNoCase ? kssHighlightHost(Memo)->GetUpText(par, Pn, W0, W1 - W0) : nullptr;
    Occ.clear();
    SearchParagraph(*par, W0, F, W1, SO, upp, Occ);
    // Room for the occurrences' codes at once, rather than growing per keyword (a paragraph
    // without an extended record gets one when the first is laid).
    if (Occ.size() > 1 && par->HasExtra()) ksReserveCodes(*par, 2 * Occ.size());
    int32_t first = INT32_MAX;
    for (size_t i = 0; i < Occ.size(); ++i) {
        const TOccurrence& o = Occ[i];
        if (!LayOccurrence(Memo, Pn, o, KeywordBase)) continue;
        if (first == INT32_MAX && i + 1 < Occ.size())
            ksReserveCodes(*L->getParPointers(Pn), 2 * (Occ.size() - i - 1));
        first = std::min(first, o.Offset);
        if (Farthest >= 0) Farthest = std::max(Farthest, o.Offset + fKeywords->KeyInfoLen(o.Key)->KeyLen);
    }
    if (first != INT32_MAX) {
        par = L->getParPointers(Pn);
        InvalidateNavs(Memo->INavigators(), par->StartOffset + first, Pn);
    }
    return first;
}

void TCustomExtHighlighter::ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                                              int32_t KeywordBase) {
    TksHandlerGuard guard(this);
    TKestoMemoBase* memo = Start->KMemo();
    if (fActive && fKeywords->GetCount() > 0 && Start->Pos() <= Stop->Pos()) {
        // The scratch navigators serve the keyword event only.
        std::optional<TksNavBinding> bind;
        if (OnKeyword) bind.emplace(std::initializer_list<TKestoNavigator*>{fNav1, fNav2}, memo);
        TParagraphsList* L = memo->IParList();
        PrepareMatchTables();
        const int32_t p0 = Start->ParNumber(), p1 = Stop->ParNumber();
        const int32_t startOff = OffsetIn(Start, *Start->Par());
        const int32_t stopOff = OffsetIn(Stop, *Stop->Par());
        const int32_t lk = fKeywords->LongestKeyword();
        // The list of the last call is reused (a nested call finds it taken and makes its own).
        std::vector<TOccurrence> occ = std::move(fOccurrences);
        for (int32_t pn = p0; pn <= p1; ++pn) {
            const int32_t len = GetParLength(*L->getParPointers(pn));
            const int32_t W0 = pn == p0 ? std::max(0, startOff - lk - 1) : 0;
            const int32_t F = pn == p0 ? startOff : 0;
            const int32_t W1 = pn == p1 ? std::min(len, stopOff + lk) : len;
            const int32_t SO = pn == p1 ? stopOff : len;
            if (W1 <= W0) continue;
            int32_t farthest = pn == p1 ? 0 : -1;
            if (LayInWindow(memo, pn, W0, F, W1, SO, KeywordBase, occ, farthest) == INT32_MAX) continue;
            pParInfo par = L->getParPointers(pn);
            // The caller's navigators index codes of this paragraph: place them again.
            if (pn == p1 && OffsetIn(Stop, *par) < farthest)
                Stop->SetPos(par->StartOffset + farthest);
            for (TKestoNavigator* n : {Start, Stop}) {
                if (n->ParNumber() != pn) continue;
                const int32_t o = OffsetIn(n, *par);
                ksPlaceNav(n, L, pn, o, ksFirstCodeAfter(*par, o));
            }
        }
        fOccurrences = std::move(occ);
    }
    if (fSubHighlighter)
        fSubHighlighter->ApplyKeywordsList(Start, Stop, KeywordBase + fKeywords->GetCount());
}

bool TCustomExtHighlighter::ListsApplyToParagraph(TKestoMemoBase* Memo, int32_t ParNb,
                                                  int32_t KeywordBase) {
    if (fSubHighlighter) return false;
    TksHandlerGuard guard(this);
    if (!fActive || fKeywords->GetCount() == 0) return true;
    const int32_t len = GetParLength(*Memo->IParList()->getParPointers(ParNb));
    if (len <= 0) return true;
    std::optional<TksNavBinding> bind;
    if (OnKeyword) bind.emplace(std::initializer_list<TKestoNavigator*>{fNav1, fNav2}, Memo);
    PrepareMatchTables();
    int32_t farthest = -1;
    // The list of the last call is reused (a nested call finds it taken and makes its own).
    std::vector<TOccurrence> occ = std::move(fOccurrences);
    LayInWindow(Memo, ParNb, 0, 0, len, len, KeywordBase, occ, farthest);
    fOccurrences = std::move(occ);
    return true;
}

bool TExtHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) {
    return typeid(*this) == typeid(TExtHighlighter) && ListsApplyToParagraph(Memo, ParNb, KeywordBase);
}

// ---------------------------------------------------------------------------------------
// Sections

bool TCustomExtHighlighter::FindStart(TKestoNavigator* Start, TKestoNavigator* Stop,
                                      int32_t SSBase) {
    TksHandlerGuard guard(this);
    Start->RightOfDyn();
    if (DynToLevel(*Start->pDynAttr()) >= ksMaxDynLevel) return false;
    if (fActive && fStartStopKeys->Count() > 0 && OwnFindStart(Start, Stop, SSBase)) return true;
    return fSubHighlighter
               ? fSubHighlighter->FindStart(Start, Stop, SSBase + fStartStopKeys->Count())
               : false;
}

// What the start-key scan needs of the pair list, kept while the pairs' first characters
// and case options stay the same (a few pairs are compared instead of a table rebuilt).
struct TCustomExtHighlighter::TStartTables {
    std::vector<uint32_t> For;  // per pair: first character << 1 | match case, or 0 for none
    std::array<uint8_t, 256> First{};
    // Per first character (8-bit class): bit i for pair i whose start key begins with it;
    // Masked false when there are more pairs than bits.
    std::array<uint64_t, 256> PairsByFirst{};
    bool Masked = false;
    TksFirstChars Exact;
    bool AnyUp = false;
};

const TCustomExtHighlighter::TStartTables& TCustomExtHighlighter::StartTables() {
    if (fInRun && fStartTablesChecked) return *fStartTables;
    fStartTablesChecked = fInRun;
    TExtStartStopList& list = *fStartStopKeys;
    const int32_t n = list.Count();
    auto keyOf = [&](int32_t i) -> uint32_t {
        pStartStopInfo e = list.Items(i);
        if (e->StartLen <= 0) return 0;
        return (uint32_t(e->StartKey[0]) << 1 |
                (e->Attributes.Options.Contains(woMatchCase) ? 1u : 0u)) +
               2;
    };
    if (fStartTables && int32_t(fStartTables->For.size()) == n) {
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i) same = fStartTables->For[size_t(i)] == keyOf(i);
        if (same) return *fStartTables;
    }
    auto t = std::make_unique<TStartTables>();
    t->Masked = n <= 64;
    for (int32_t i = 0; i < n; ++i) {
        t->For.push_back(keyOf(i));
        pStartStopInfo e = list.Items(i);
        if (e->StartLen <= 0) continue;
        t->First[ksChar(e->StartKey[0])] = 1;
        if (t->Masked) t->PairsByFirst[ksChar(e->StartKey[0])] |= uint64_t(1) << i;
        t->AnyUp = t->AnyUp || !e->Attributes.Options.Contains(woMatchCase);
        t->Exact.Add(e->StartKey[0]);
    }
    fStartTables = std::move(t);
    return *fStartTables;
}

// The closing code the stop just laid in Par, when Stop still stands right after it; -1
// otherwise. The mark is taken: it serves the one start search that follows the stop.
int32_t TCustomExtHighlighter::TakeClosedCode(TKestoNavigator* Stop, pParInfo Par, int32_t ParNb) {
    int32_t closedAt = -1;
    if (fClosedPar == Par && Stop->ParNumber() == ParNb && OffsetIn(Stop, *Par) == fClosedOffset) {
        const int32_t k = Stop->DynNb() - 1;
        if (k >= 0 && k < GetDynCount(*Par) && CodeAt(*Par, k).DynOffset == fClosedOffset) closedAt = k;
    }
    fClosedPar = nullptr;
    return closedAt;
}

// Lays the code that opens E's section at O in paragraph ParNb, under Rec at level C, with the pair's
// key index Key; removes the codes the start key now covers (ClosedAt: see TakeClosedCode).
void TCustomExtHighlighter::LayOpening(TParagraphsList* L, int32_t ParNb, const DynInfoRec& Rec, int32_t C,
                                       pStartStopInfo E, int32_t Key, int32_t O, int32_t ClosedAt) {
    pParInfo Par = L->getParPointers(ParNb);
    const int32_t sl = E->StartLen, rc = E->StartRightCheck ? 1 : 0;
    DynInfoRec open = Rec;
    if (C >= 0)
        if (DynInfoRec* b = ksCodeBefore(L, ParNb, ksFirstCodeAfter(*Par, O))) b->StopKLen = 0;
    // A section closed just before by a stop key at or past the range's end now
    // lies inside this one: its closing code goes too, the parse redoes what follows.
    int32_t removeTo = ksFirstCodeAfter(*Par, O + sl);
    if (ClosedAt >= 0) removeTo = std::max(removeTo, std::min(ClosedAt + 1, GetDynCount(*Par)));
    ksRemoveUnprotected(*Par, ksFirstCodeAfter(*Par, O), removeTo, 0);
    ksSetLevelRecord(open, E->Attributes, C + 1);
    ClearAbove(open, C + 1);
    open.KeyIndex[C + 1] = ksSSKeyIndex(Key);
    open.CollpsLevel = int8_t(DynToCollapseLevel(Rec));
    if (E->ssOptions.Contains(ssoCollapsible)) {
        open.CollpsLevel = int8_t(open.CollpsLevel + 1);
        open.CollpsState = {ksdCollapsible};
    }
    open.StartKlen = uint16_t(E->StartCheckLen + rc);
    open.StopKLen = uint16_t(std::max<int32_t>(0, E->StopLen));
    open.DynOffset = O;
    ksReserveCodes(*Par, 2);
    auto& codes = Par->ParExtra()->DynCodes;
    const int32_t at0 = ksFirstCodeAtOrAfter(*Par, O);
    const int32_t past = ksFirstCodeAfter(*Par, O);
    bool protectedAt = false;
    for (int32_t k = at0; k < past; ++k) protectedAt = protectedAt || ksIsProtectedCode(*Par, k);
    if (at0 < past && !protectedAt)
        codes[size_t(at0)] = open;
    else
        codes.insert(codes.begin() + past, open);
}

bool TCustomExtHighlighter::OwnFindStart(TKestoNavigator* Start, TKestoNavigator* Stop,
                                         int32_t SSBase) {
    TExtStartStopList& list = *fStartStopKeys;
    if (!list.DelChecked()) kssCheckDelimiters(&list, fDelimiters);
    TKestoMemoBase* memo = Start->KMemo();
    TParagraphsList* L = memo->IParList();
    const int32_t parNb = Start->ParNumber();
    pParInfo par = Start->Par();
    const int32_t len = GetParLength(*par);
    const int32_t sOff = OffsetIn(Start, *par);
    const int32_t eOff = std::max(sOff, OffsetIn(Stop, *par));
    const int32_t ls = list.LongestStartKey();
    const int32_t w = sOff - std::min(sOff, ls + 1);
    const int32_t winEnd = eOff + std::min(len - eOff, ls + 1);
    if (winEnd <= w) return false;
    PCChar text = par->ParText;
    const int32_t entries = list.Count();
    const TStartTables& st = StartTables();
    const std::array<uint8_t, 256>& first = st.First;
    const bool anyUp = st.AnyUp;
    const TksFirstChars& exact = st.Exact;
    PCChar up = nullptr;
    String upBuf;
    if (anyUp) {
        up = kssHighlightHost(memo)->GetUpText(par, parNb, w, winEnd - w);
        // A start event may use the control's upper-case text itself: keep a copy then.
        if (OnStart) {
            upBuf.assign(up, size_t(winEnd - w));
            up = upBuf.c_str();
        }
    }
    // The last code at or before Start, for the rule that keeps a section from opening
    // before a level that was opened after it.
    const int32_t lastAtStart = ksFirstCodeAfter(*par, sOff) - 1;
    TksNavBinding bind({fNav1}, memo);
    const int32_t closedAt = TakeClosedCode(Stop, par, parNb);

    int32_t j = ksFirstCodeAfter(*par, w);
    const int32_t cnt = GetDynCount(*par);
    const int32_t lastCand = std::min(eOff, len - 1);
    int32_t nextOff = j < cnt ? CodeAt(*par, j).DynOffset : INT32_MAX;
    for (int32_t o = w; o <= lastCand; ++o) {
        if (o >= nextOff) {
            while (j < cnt && CodeAt(*par, j).DynOffset <= o) ++j;
            nextOff = j < cnt ? CodeAt(*par, j).DynOffset : INT32_MAX;
        }
        // Up to the next code only the character changes: pass non-candidates in one run.
        const int32_t runEnd = std::min(lastCand + 1, nextOff);
        if (up) {
            while (o < runEnd && !first[ksChar(text[o])] && !first[ksChar(up[o - w])]) ++o;
        } else if (exact.Usable()) {
            o = exact.Next(text, o, runEnd);
        } else {
            while (o < runEnd && !first[ksChar(text[o])]) ++o;
        }
        if (o >= runEnd) {
            o = runEnd - 1;  // the loop's step lands on the next code or ends
            continue;
        }
        // Only pairs whose start key begins with the character (or its upper case) can match.
        uint64_t pending = ~uint64_t(0);
        if (st.Masked) {
            pending = st.PairsByFirst[ksChar(text[o])] | (up ? st.PairsByFirst[ksChar(up[o - w])] : 0);
            // Inside a word, pairs that must start one cannot.
            if (o > 0 && !fDelimiters[ksChar(text[o - 1])]) {
                bool open = false;
                for (uint64_t m = pending; m != 0 && !open; m &= m - 1)
                    open = !list.Items(__builtin_ctzll(m))->StartLeftCheck;
                if (!open) continue;
            }
        }
        const DynInfoRec rec = ksRecordBefore(*par, j);
        const int32_t c = DynToLevel(rec);
        if (c >= ksMaxDynLevel) continue;
        const int32_t ctx = DynToContext(rec);
        const int32_t pr = GetPriority(rec, SSBase);
        bool dropped = false;
        for (int32_t i = 0; i < entries && !dropped; ++i) {
            if (st.Masked) {
                if (pending == 0) break;
                i = __builtin_ctzll(pending);
                pending &= pending - 1;
            }
            pStartStopInfo e = list.Items(i);
            const int32_t sl = e->StartLen;
            if (sl <= 0) continue;
            if (!EntryApplies(e->Scope, e->Priority, ctx, pr, true, rec.IsActive())) continue;
            const int32_t rc = e->StartRightCheck ? 1 : 0;
            if (o + sl + rc <= sOff || o + sl > winEnd) continue;
            PCChar key = e->StartKey.get();
            PCChar at = e->Attributes.Options.Contains(woMatchCase) ? text + o
                                                                    : (up ? up + (o - w) : nullptr);
            if (!at || at[0] != key[0] || !SameChars(at, key, sl)) continue;
            if (e->StartLeftCheck && o > 0 && !fDelimiters[ksChar(text[o - 1])]) continue;
            if (e->StartRightCheck && o + sl < len && !fDelimiters[ksChar(text[o + sl])]) continue;
            if (ctx != 0 && lastAtStart >= 0 && CodeAt(*par, lastAtStart).DynOffset >= o &&
                DynToLevel(CodeAt(*par, lastAtStart)) >=
                    DynToLevel(ksRecordBefore(*par, lastAtStart)))
                continue;
            if (!PositionAllowed(*par, o, e->Attributes.Options)) continue;
            if (ksStraddlesProtected(*par, o, o + sl)) continue;
            if (OnStart) {
                ksPlaceNav(fNav1, L, parNb, o, j);
                if (!AskKeyword(OnStart, fNav1, nullptr, i)) continue;
                par = L->getParPointers(parNb);
            }
            // Inside its own section a pair whose keys are equal closes; it never nests.
            if (c >= 0 && rec.KeyIndex[c] == ksSSKeyIndex(SSBase + i) &&
                e->StartKeyStr == e->StopKeyStr) {
                dropped = true;
                continue;
            }
            LayOpening(L, parNb, rec, c, e, SSBase + i, o, closedAt);
            ksPlaceNav(Stop, L, parNb, o + sl, ksFirstCodeAfter(*par, o + sl));
            ksPlaceNav(Start, L, parNb, sOff, ksFirstCodeAfter(*par, sOff));
            return true;
        }
    }
    return false;
}

bool TCustomExtHighlighter::FindStop(TKestoNavigator* Start, TKestoNavigator* Stop,
                                     int32_t SSBase) {
    TksHandlerGuard guard(this);
    fClosedPar = nullptr;
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    if (c < 0) return false;
    const int16_t v = r.KeyIndex[std::min(c, 15)];
    const int32_t k = ksSSEntryOf(v) - SSBase;
    if (k < 0) return false;
    if (!fActive || v >= 0 || k >= fStartStopKeys->Count())
        return fSubHighlighter
                   ? fSubHighlighter->FindStop(Start, Stop, SSBase + fStartStopKeys->Count())
                   : false;
    return OwnFindStop(Start, Stop, SSBase, k);
}

bool TCustomExtHighlighter::OwnFindStop(TKestoNavigator* Start, TKestoNavigator* Stop,
                                        int32_t SSBase, int32_t k) {
    TExtStartStopList& list = *fStartStopKeys;
    if (!list.DelChecked()) kssCheckDelimiters(&list, fDelimiters);
    TKestoMemoBase* memo = Start->KMemo();
    TParagraphsList* L = memo->IParList();
    const DynInfoRec r = Start->DynAttr();
    const int32_t c = DynToLevel(r);
    const int16_t v = r.KeyIndex[c];
    pStartStopInfo e = list.Items(k);
    const int32_t stopLen = std::max<int32_t>(0, e->StopLen);
    const int32_t parNb = Start->ParNumber();
    pParInfo par = Start->Par();
    const int32_t len = GetParLength(*par);
    const int32_t sOff = OffsetIn(Start, *par);
    const int32_t eOff = std::max(sOff, OffsetIn(Stop, *par));
    const int32_t startDyn = std::min(Start->DynNb(), GetDynCount(*par));
    PCChar text = par->ParText;
    const bool delStop = e->ssOptions.Contains(ssoDelStop);

    // The stop never overlaps the start key of its own section (see the control's parser).
    int32_t qmin = std::max(0, sOff - stopLen - (delStop ? 1 : 0));
    if (startDyn > 0) {
        const DynInfoRec& before = ksRecordBefore(*par, startDyn - 1);
        const bool sameSection = DynToLevel(before) > c && before.KeyIndex[c] == v;
        if (!sameSection)
            qmin = std::max(qmin, CodeAt(*par, startDyn - 1).DynOffset + e->StartLen -
                                      (e->StopLeftCheck ? 1 : 0));
        // The codes before Start stay, so the stop never begins before the last of them:
        // the closing code keeps the order of the paragraph's codes.
        qmin = std::max(qmin, CodeAt(*par, startDyn - 1).DynOffset);
    }
    const int32_t qmax = delStop ? std::min(eOff, len - 1) : std::min(eOff, len - stopLen);

    TksNavBinding bind({fNav1}, memo);
    // Candidates one after another; a vetoed one removes nothing and the search goes on.
    int32_t from = qmin;
    for (;;) {
        int32_t q = -1, stopAt = len;
        if (delStop) {
            for (int32_t t = from; t <= qmax; ++t)
                if (fDelimiters[ksChar(text[t])]) {
                    q = t;
                    break;
                }
            if (q >= 0) stopAt = std::min(len, q + stopLen);
        } else if (stopLen > 0 && from <= qmax) {
            PCChar key = e->StopKey.get();
            const bool mc = e->Attributes.Options.Contains(woMatchCase);
            String upBuf;
            if (!mc)
                upBuf.assign(
                    kssHighlightHost(memo)->GetUpText(par, parNb, from, qmax - from + stopLen),
                    size_t(qmax - from + stopLen));
            for (int32_t t = from; t <= qmax; ++t) {
                PCChar at = mc ? text + t : upBuf.c_str() + (t - from);
                if (at[0] != key[0] || !SameChars(at, key, stopLen)) continue;
                if (e->StopLeftCheck && t > 0 && !fDelimiters[ksChar(text[t - 1])]) continue;
                if (e->StopRightCheck && t + stopLen < len &&
                    !fDelimiters[ksChar(text[t + stopLen])])
                    continue;
                if (ksStraddlesProtected(*par, t, t + stopLen)) continue;
                q = t;
                break;
            }
            if (q >= 0) stopAt = q + stopLen;
        }
        const bool atParEnd = q < 0;
        if (atParEnd && !(e->ssOptions.Contains(ssoParStop) && eOff == len)) return false;
        if (OnStop) {
            ksPlaceNav(Stop, L, parNb, stopAt, ksFirstCodeAfter(*par, stopAt));
            const bool accepted = AskKeyword(OnStop, Start, Stop, k);
            par = L->getParPointers(parNb);
            ksPlaceNav(Start, L, parNb, sOff, startDyn);
            if (!accepted) {
                ksPlaceNav(Stop, L, parNb, eOff, ksFirstCodeAfter(*par, eOff));
                if (atParEnd) return false;
                from = q + 1;
                continue;
            }
        }
        // The codes under the stop key go, but never those before Start: the one Start
        // stands right of may be where a nested section gave this one back.
        const int32_t startDynNow = startDyn;
        if (!atParEnd)
            ksRemoveUnprotected(*par, std::max(ksFirstCodeAtOrAfter(*par, q), startDyn),
                              ksFirstCodeAfter(*par, stopAt), startDyn);
        if (DynInfoRec* b = ksCodeBefore(L, parNb, startDynNow))
            b->StopKLen = uint16_t(stopLen + (e->StopLeftCheck ? 1 : 0));
        // The section goes on under the next pair with the same start key, scope and
        // priority, only after a stop key.
        int32_t h = -1;
        for (int32_t t = k + 1; t < list.Count() && !atParEnd; ++t) {
            pStartStopInfo he = list.Items(t);
            if (he->Previous == k && he->Scope == e->Scope && he->Priority == e->Priority) {
                h = t;
                break;
            }
        }
        DynInfoRec close;
        if (h < 0) {
            close = ksOutsideRecord(L, parNb, startDynNow, r.Level);
        } else {
            pStartStopInfo he = list.Items(h);
            close = r;
            ClearAbove(close, c);
            close.KeyIndex[c] = ksSSKeyIndex(SSBase + h);
            ksSetLevelRecord(close, he->Attributes, close.Level);
            close.CollpsLevel = r.CollpsLevel;
            close.CollpsState = r.CollpsState;
            close.StopKLen = uint16_t(std::max<int32_t>(0, he->StopLen));
        }
        close.StartKlen = 0;
        close.DynOffset = stopAt;
        ksReserveCodes(*par, 1);
        auto& codes = par->ParExtra()->DynCodes;
        const int32_t at = std::max(ksFirstCodeAtOrAfter(*par, stopAt), startDynNow);
        codes.insert(codes.begin() + at, close);
        ksPlaceNav(Stop, L, parNb, stopAt, at + 1);
        fClosedPar = par;
        fClosedOffset = stopAt;
        ksPlaceNav(Start, L, parNb, sOff, startDynNow);
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// Paragraphs with nothing to parse

namespace {

// Up to eight characters looked for in one pass, eight text characters at a time where the
// machine has SSE2.
class TksCharHits {
  public:
    // False when the set is full.
    bool Add(Char c) {
        if (Has(c)) return true;
        if (fCount == 8) return false;
        fChars[fCount++] = c;
#if defined(__SSE2__)
        fVec[fCount - 1] = _mm_set1_epi16(short(c));
#endif
        return true;
    }
    bool Has(Char c) const {
        for (int i = 0; i < fCount; ++i)
            if (fChars[i] == c) return true;
        return false;
    }
    // The first offset in From .. To - 1 holding one of the characters, or To.
    int32_t Next(PCChar t, int32_t From, int32_t To) const {
        if (fCount == 0) return To;
        int32_t o = From;
#if defined(__SSE2__)
        if (To >= 8) {
            for (; o + 8 <= To; o += 8)
                if (const int bits = Hits(t + o)) return o + (__builtin_ctz(unsigned(bits)) >> 1);
            if (o >= To) return To;
            // The last stretch read as the last eight characters, those before o masked off.
            const int32_t base = To - 8;
            const int bits = Hits(t + base) & ~((1 << (2 * (o - base))) - 1);
            return bits ? base + (__builtin_ctz(unsigned(bits)) >> 1) : To;
        }
#endif
        for (; o < To; ++o)
            if (Has(t[o])) return o;
        return To;
    }

  private:
#if defined(__SSE2__)
    int Hits(PCChar p) const {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i m = _mm_cmpeq_epi16(x, fVec[0]);
        for (int i = 1; i < fCount; ++i) m = _mm_or_si128(m, _mm_cmpeq_epi16(x, fVec[i]));
        return _mm_movemask_epi8(m);
    }
    __m128i fVec[8];
#endif
    Char fChars[8] = {};
    int fCount = 0;
};

}  // namespace

// A key that reads the same in any case: ASCII without letters, while no upper-casing routine
// of the application's own may map other characters onto its characters.
static bool CaseFreeKey(PCChar Key, int32_t Len) {
    if (UserUpperCaseProc) return false;
    for (int32_t i = 0; i < Len; ++i) {
        const Char c = Key[i];
        if (c >= 128 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return false;
    }
    return true;
}

// What ListsPassParagraph reads from the lists for a paragraph that starts under a given
// record: the first characters of the starts that may open there, those and the first
// character of the section's stop key, or that the lists alone send the paragraph the
// general way.
struct TCustomExtHighlighter::TPassSets {
    bool Refused = false;
    bool ResetClosed = false;
    bool Deepest = false;
    TksCharHits Starts, All;
    PCChar StopKey = nullptr;
    int32_t StopLen = 0;
};

// Within a paragraph run the sets are kept per kind of start record (the lists cannot
// change there); each entry is for paragraphs at least as long as every key.
struct TCustomExtHighlighter::TPassCache {
    struct Entry {
        uint8_t Style;
        int8_t Level;
        int16_t Key;
        int32_t Context;
        int32_t SSBase;
        Char Refuse;
        TPassSets Sets;
    };
    std::vector<Entry> Entries;
    std::vector<pStartStopInfo> Pairs;  // the pair list's entries, gathered once per run
};

// What a run keeps is thrown away at both ends: the lists may change between runs.
void TCustomExtHighlighter::SetInRun(bool Value) {
    fInRun = Value;
    fStartTablesChecked = false;
    if (fPassCache) {
        fPassCache->Entries.clear();
        fPassCache->Pairs.clear();
    }
}

void TCustomExtHighlighter::BeginParagraphRun() {
    SetInRun(true);
    if (fSubHighlighter) fSubHighlighter->BeginParagraphRun();
}

void TCustomExtHighlighter::EndParagraphRun() {
    SetInRun(false);
    if (fSubHighlighter) fSubHighlighter->EndParagraphRun();
}

const std::vector<pStartStopInfo>& TCustomExtHighlighter::PairsOf(std::vector<pStartStopInfo>& Scratch) {
    TExtStartStopList& list = *fStartStopKeys;
    std::vector<pStartStopInfo>* out = &Scratch;
    if (fInRun) {
        if (!fPassCache) fPassCache = std::make_unique<TPassCache>();
        out = &fPassCache->Pairs;
        if (int32_t(out->size()) == list.Count()) return *out;
    }
    out->clear();
    for (int32_t i = 0; i < list.Count(); ++i) out->push_back(list.Items(i));
    return *out;
}

// FindStop's and FindStart's part of ListsPassParagraph that depends on the lists and Rec
// only (and on Len, for keys longer than the paragraph).
void TCustomExtHighlighter::BuildPassSets(const DynInfoRec& Rec, int32_t Len, int32_t SSBase,
                                          Char Refuse, TPassSets& S) {
    TExtStartStopList& list = *fStartStopKeys;
    const int32_t c = DynToLevel(Rec);
    S.Refused = true;
    if (Refuse != 0) {
        S.Starts.Add(Refuse);
        S.All.Add(Refuse);
    }
    // FindStop: called only inside a section.
    if (c >= 0) {
        const int16_t v = Rec.KeyIndex[std::min(c, 15)];
        const int32_t k = ksSSEntryOf(v) - SSBase;
        if (k >= 0) {
            if (!fActive || v >= 0 || k >= list.Count()) return;
            if (!list.DelChecked()) kssCheckDelimiters(&list, fDelimiters);
            pStartStopInfo e = list.Items(k);
            if (e->ssOptions.Contains(ssoDelStop) || e->ssOptions.Contains(ssoParStop)) return;
            const int32_t sl = std::max<int32_t>(0, e->StopLen);
            if (sl > 0 && sl <= Len) {
                if (!e->Attributes.Options.Contains(woMatchCase) && !CaseFreeKey(e->StopKey.get(), sl)) return;
                S.StopKey = e->StopKey.get();
                S.StopLen = sl;
            }
        }
    }
    // FindStart, which opens nothing at the deepest level and does not ask further.
    S.Deepest = c >= ksMaxDynLevel;
    if (!S.Deepest && fActive && list.Count() > 0) {
        if (!list.DelChecked()) kssCheckDelimiters(&list, fDelimiters);
        if (Len > 0) {
            const int32_t ctx = DynToContext(Rec);
            const int32_t pr = GetPriority(Rec, SSBase);
            for (int32_t i = 0; i < list.Count(); ++i) {
                pStartStopInfo e = list.Items(i);
                if (e->StartLen <= 0 || e->StartLen > Len) continue;
                if (!EntryApplies(e->Scope, e->Priority, ctx, pr, true, Rec.IsActive())) continue;
                if (!e->Attributes.Options.Contains(woMatchCase) && !CaseFreeKey(e->StartKey.get(), e->StartLen))
                    return;
                if (!S.Starts.Add(e->StartKey[0]) || !S.All.Add(e->StartKey[0])) return;
            }
            S.ResetClosed = true;
        }
    }
    if (S.StopKey && !S.All.Add(S.StopKey[0])) return;
    S.Refused = false;
}

const TCustomExtHighlighter::TPassSets& TCustomExtHighlighter::PassSetsFor(const DynInfoRec& Rec,
                                                                           int32_t Len, int32_t SSBase,
                                                                           Char Refuse, TPassSets& Scratch) {
    TExtStartStopList& list = *fStartStopKeys;
    const bool keep = fInRun && Len > 0 && Len >= list.LongestStartKey() && Len >= list.LongestStopKey();
    if (!keep) {
        BuildPassSets(Rec, Len, SSBase, Refuse, Scratch);
        return Scratch;
    }
    if (!fPassCache) fPassCache = std::make_unique<TPassCache>();
    const int32_t c = DynToLevel(Rec);
    const uint8_t style = uint8_t(Rec.DynStyle & ksDynLevelRecord);
    const int8_t level = Rec.IsActive() ? Rec.Level : int8_t(-1);
    const int16_t key = c >= 0 ? Rec.KeyIndex[std::min(c, 15)] : int16_t(0);
    const int32_t ctx = DynToContext(Rec);
    for (const TPassCache::Entry& e : fPassCache->Entries)
        if (e.Style == style && e.Level == level && e.Key == key && e.Context == ctx && e.SSBase == SSBase &&
            e.Refuse == Refuse)
            return e.Sets;
    TPassCache::Entry e{style, level, key, ctx, SSBase, Refuse, {}};
    BuildPassSets(Rec, Len, SSBase, Refuse, e.Sets);
    fPassCache->Entries.push_back(e);
    return fPassCache->Entries.back().Sets;
}

// Follows FindStop and then FindStart as the section parse calls them from the
// paragraph's start with Stop at its end, answering false at every turn where they could
// lay a code or ask an event, and resetting what they reset on the way. Refuse, when not
// 0, is one more character whose presence sends the paragraph the general way.
bool TCustomExtHighlighter::ListsPassParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len,
                                               int32_t SSBase, Char Refuse) {
    if (IsAppAttribute(Rec)) return false;
    if (DynToLevel(Rec) >= 0) fClosedPar = nullptr;  // FindStop's first step
    TPassSets scratch;
    const TPassSets& S = PassSetsFor(Rec, Len, SSBase, Refuse, scratch);
    if (S.Refused) return false;
    for (int32_t o = S.All.Next(Text, 0, Len); o < Len; o = S.All.Next(Text, o + 1, Len)) {
        if (S.Starts.Has(Text[o])) return false;
        if (S.StopKey && o + S.StopLen <= Len && SameChars(Text + o, S.StopKey, S.StopLen)) return false;
    }
    if (S.ResetClosed) fClosedPar = nullptr;
    return S.Deepest || !fSubHighlighter ||
           fSubHighlighter->PassesParagraph(Rec, Text, Len, SSBase + fStartStopKeys->Count());
}

bool TExtHighlighter::PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len,
                                      int32_t SSBase) {
    return typeid(*this) == typeid(TExtHighlighter) && ListsPassParagraph(Rec, Text, Len, SSBase);
}

bool TExtHighlighter::ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                                     std::vector<DynInfoRec>& Codes) {
    return typeid(*this) == typeid(TExtHighlighter) && ListsParseParagraph(Memo, ParNb, SSBase, Codes);
}

// ---------------------------------------------------------------------------------------
// Paragraphs parsed in one walk

bool TCustomExtHighlighter::StartAcceptedByText(const ParInfo&, int32_t, int32_t) const { return true; }

bool TCustomExtHighlighter::StopAcceptedByText(const ParInfo&, int32_t, int32_t) const { return true; }

// The section parse's loop over one paragraph without codes, with FindStop and FindStart as
// this class makes them, replayed on a local list of codes: every position, window and code
// index is the one the navigators would hold. Each step answers Yes (laid), No (nothing
// found) or Unsure (a case outside this walk: the general one runs instead).
class TCustomExtHighlighter::TDirectWalk {
  public:
    enum TAnswer { No, Yes, Unsure };

    TDirectWalk(TCustomExtHighlighter& H, TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                std::vector<DynInfoRec>& Codes)
        : H(H),
          L(Memo->IParList()),
          ParNb(ParNb),
          Par(*L->ParAt(ParNb)),
          Len(GetParLength(Par)),
          Text(Par.ParText),
          SSBase(SSBase),
          StartRec(*GetStartDynAttrib(Par)),
          Codes(Codes),
          List(*H.fStartStopKeys),
          Pairs(H.PairsOf(fPairsScratch)),
          Starts(H.StartTables()) {}

    // The whole loop; on Yes the highlighter is left as the calls would leave it.
    bool Run() {
        int32_t pos = 0;
        int stall = 0;
        bool found;
        do {
            found = false;
            const int32_t aDyn = FirstAfter(pos);
            if (IsAppAttribute(Before(aDyn)) || aDyn < Size()) return false;
            int32_t cOff = Len, cDyn = Size();
            if (DynToLevel(Before(aDyn)) >= 0) {
                const TAnswer a = Stop(pos, cOff, cDyn);
                if (a == Unsure) return false;
                found = a == Yes;
            }
            const TAnswer b = Start(pos, cOff, cDyn);
            if (b == Unsure) return false;
            if (b == Yes) H.AfterDirectStart(Codes, SSBase);
            found = found || b == Yes;
            const int32_t aPos = pos;
            pos = cOff;
            // A find that does not move on holds the loop only so long.
            if (found && pos <= aPos) {
                if (++stall > 2) break;
            } else {
                stall = 0;
            }
        } while (pos < Len || found);
        if (fTouched) {
            H.fClosedPar = fClosed ? &Par : nullptr;
            if (fClosed) H.fClosedOffset = fClosedOffset;
        }
        return true;
    }

  private:
    int32_t Size() const { return int32_t(Codes.size()); }
    // The codes at or before Off / before Off.
    int32_t FirstAfter(int32_t Off) const {
        int32_t j = Size();
        while (j > 0 && Codes[size_t(j - 1)].DynOffset > Off) --j;
        return j;
    }
    int32_t FirstAtOrAfter(int32_t Off) const {
        int32_t j = Size();
        while (j > 0 && Codes[size_t(j - 1)].DynOffset >= Off) --j;
        return j;
    }
    const DynInfoRec& Before(int32_t Index) const {
        return Index > 0 ? Codes[size_t(Index - 1)] : StartRec;
    }
    // The record outside a level-0 section walking back from code Index.
    DynInfoRec Outside(int32_t Index) const {
        for (int32_t j = Index;; --j) {
            const DynInfoRec& rec = Before(j);
            if (DynToLevel(rec) <= -1 || (j == 0 && ParNb == 0)) return rec;
            if (j == 0) return ksOutsideRecord(L, ParNb - 1, GetDynCount(*L->ParAt(ParNb - 1)), 0);
        }
    }

    // FindStop from offset SOff (right of every code), Stop at the paragraph end.
    TAnswer Stop(int32_t SOff, int32_t& COff, int32_t& CDyn) {
        fClosed = false;
        fTouched = true;
        const int32_t startDyn = Size();
        const DynInfoRec r = Before(startDyn);
        const int16_t v = r.KeyIndex[0];
        const int32_t k = ksSSEntryOf(v) - SSBase;
        if (DynToLevel(r) != 0 || v >= 0 || k < 0 || k >= int32_t(Pairs.size())) return Unsure;
        pStartStopInfo e = Pairs[size_t(k)];
        if (e->ssOptions.Contains(ssoDelStop)) return Unsure;
        const int32_t stopLen = std::max<int32_t>(0, e->StopLen);
        if (stopLen > 0 && !e->Attributes.Options.Contains(woMatchCase)) return Unsure;
        int32_t qmin = std::max(0, SOff - stopLen);
        if (startDyn > 0) {
            const DynInfoRec& before = Before(startDyn - 1);
            const bool sameSection = DynToLevel(before) > 0 && before.KeyIndex[0] == v;
            const int32_t last = Codes[size_t(startDyn - 1)].DynOffset;
            if (!sameSection) qmin = std::max(qmin, last + e->StartLen - (e->StopLeftCheck ? 1 : 0));
            qmin = std::max(qmin, last);
        }
        const int32_t qmax = std::min(Len, Len - stopLen);
        for (int32_t from = qmin;;) {
            const int32_t q = stopLen > 0 && from <= qmax ? FindStopKey(*e, from, qmax) : -1;
            const int32_t stopAt = q >= 0 ? q + stopLen : Len;
            if (q < 0 && !e->ssOptions.Contains(ssoParStop)) return No;
            if (H.OnStop && !H.StopAcceptedByText(Par, stopAt, k)) {
                if (q < 0) return No;
                from = q + 1;
                continue;
            }
            if (FirstAfter(stopAt) > startDyn) return Unsure;  // codes under the stop key
            const uint16_t stopKLen = uint16_t(stopLen + (e->StopLeftCheck ? 1 : 0));
            if (startDyn > 0)
                Codes[size_t(startDyn - 1)].StopKLen = stopKLen;
            else if (DynInfoRec* b = ksCodeBefore(L, ParNb, 0))
                b->StopKLen = stopKLen;
            const int32_t h = q >= 0 ? ContinuingPair(k, *e) : -1;
            DynInfoRec close;
            if (h < 0) {
                close = Outside(startDyn);
                if (close.IsActive()) return Unsure;  // an application attribute resumes
            } else {
                pStartStopInfo he = Pairs[size_t(h)];
                close = r;
                for (int32_t l = 1; l < 16; ++l) close.KeyIndex[l] = 0;
                close.KeyIndex[0] = ksSSKeyIndex(SSBase + h);
                ksSetLevelRecord(close, he->Attributes, close.Level);
                close.CollpsLevel = r.CollpsLevel;
                close.CollpsState = r.CollpsState;
                close.StopKLen = uint16_t(std::max<int32_t>(0, he->StopLen));
            }
            close.StartKlen = 0;
            close.DynOffset = stopAt;
            const int32_t at = std::max(FirstAtOrAfter(stopAt), startDyn);
            Codes.insert(Codes.begin() + at, close);
            COff = stopAt;
            CDyn = at + 1;
            fClosed = true;
            fClosedOffset = stopAt;
            return Yes;
        }
    }
    int32_t FindStopKey(const StartStopInfo& E, int32_t From, int32_t To) const {
        const int32_t n = E.StopLen;
        PCChar key = E.StopKey.get();
        const TksCharSet& dels = H.fDelimiters;
        for (int32_t t = From; t <= To; ++t) {
            if (Text[t] != key[0] || !SameChars(Text + t, key, n)) continue;
            if (E.StopLeftCheck && t > 0 && !dels[ksChar(Text[t - 1])]) continue;
            if (E.StopRightCheck && t + n < Len && !dels[ksChar(Text[t + n])]) continue;
            return t;
        }
        return -1;
    }
    // The pair that goes on after pair K's stop key: same start key, scope and priority.
    int32_t ContinuingPair(int32_t K, const StartStopInfo& E) const {
        for (int32_t t = K + 1; t < int32_t(Pairs.size()); ++t) {
            pStartStopInfo he = Pairs[size_t(t)];
            if (he->Previous == K && he->Scope == E.Scope && he->Priority == E.Priority) return t;
        }
        return -1;
    }

    // FindStart from offset SOff with Stop at EOff (CDyn codes left of it).
    TAnswer Start(int32_t SOff, int32_t& EOff, int32_t& CDyn) {
        const int32_t ls = List.LongestStartKey();
        const int32_t w = SOff - std::min(SOff, ls + 1);
        const int32_t winEnd = EOff + std::min(Len - EOff, ls + 1);
        if (winEnd <= w) return No;
        const int32_t lastAtStart = FirstAfter(SOff) - 1;
        int32_t closedAt = -1;
        if (fClosed && EOff == fClosedOffset) {
            const int32_t k = CDyn - 1;
            if (k >= 0 && k < Size() && Codes[size_t(k)].DynOffset == fClosedOffset) closedAt = k;
        }
        fClosed = false;
        fTouched = true;
        int32_t j = FirstAfter(w);
        const int32_t lastCand = std::min(EOff, Len - 1);
        auto nextCode = [&] { return j < Size() ? Codes[size_t(j)].DynOffset : INT32_MAX; };
        int32_t nextOff = nextCode();
        for (int32_t o = w; o <= lastCand; ++o) {
            if (o >= nextOff) {
                while (j < Size() && Codes[size_t(j)].DynOffset <= o) ++j;
                nextOff = nextCode();
            }
            const int32_t runEnd = std::min(lastCand + 1, nextOff);
            if (Starts.Exact.Usable()) {
                o = Starts.Exact.Next(Text, o, runEnd);
            } else {
                while (o < runEnd && !Starts.First[ksChar(Text[o])]) ++o;
            }
            if (o >= runEnd) {
                o = runEnd - 1;
                continue;
            }
            const DynInfoRec rec = Before(j);
            const TAnswer a = StartAt(o, rec, SOff, winEnd, lastAtStart, closedAt, EOff, CDyn);
            if (a != No) return a;
        }
        return No;
    }
    // The pairs tried at candidate O under Rec.
    TAnswer StartAt(int32_t O, const DynInfoRec& Rec, int32_t SOff, int32_t WinEnd, int32_t LastAtStart,
                    int32_t ClosedAt, int32_t& EOff, int32_t& CDyn) {
        const int32_t c = DynToLevel(Rec);
        if (c >= ksMaxDynLevel) return No;
        const int32_t ctx = DynToContext(Rec);
        const int32_t pr = H.GetPriority(Rec, SSBase);
        const TksCharSet& dels = H.fDelimiters;
        for (int32_t i = 0; i < int32_t(Pairs.size()); ++i) {
            pStartStopInfo e = Pairs[size_t(i)];
            const int32_t sl = e->StartLen;
            if (sl <= 0) continue;
            if (!H.EntryApplies(e->Scope, e->Priority, ctx, pr, true, Rec.IsActive())) continue;
            const int32_t rc = e->StartRightCheck ? 1 : 0;
            if (O + sl + rc <= SOff || O + sl > WinEnd) continue;
            if (!e->Attributes.Options.Contains(woMatchCase)) return Unsure;
            PCChar key = e->StartKey.get();
            if (Text[O] != key[0] || !SameChars(Text + O, key, sl)) continue;
            if (e->StartLeftCheck && O > 0 && !dels[ksChar(Text[O - 1])]) continue;
            if (e->StartRightCheck && O + sl < Len && !dels[ksChar(Text[O + sl])]) continue;
            if (c >= 0) return Unsure;  // a section that may open inside another
            if (ctx != 0 && LastAtStart >= 0 && Codes[size_t(LastAtStart)].DynOffset >= O &&
                DynToLevel(Codes[size_t(LastAtStart)]) >= DynToLevel(Before(LastAtStart)))
                continue;
            if (!H.PositionAllowed(Par, O, e->Attributes.Options)) continue;
            if (H.OnStart && !H.StartAcceptedByText(Par, O, i)) continue;
            Open(O, Rec, *e, i, ClosedAt);
            EOff = O + sl;
            CDyn = FirstAfter(O + sl);
            return Yes;
        }
        return No;
    }
    // Opens pair I at O over the record Rec outside any level.
    void Open(int32_t O, const DynInfoRec& Rec, const StartStopInfo& E, int32_t I, int32_t ClosedAt) {
        const int32_t sl = E.StartLen;
        // A section closed just before by a stop key at the range's end now lies inside it.
        int32_t removeTo = FirstAfter(O + sl);
        if (ClosedAt >= 0) removeTo = std::max(removeTo, std::min(ClosedAt + 1, Size()));
        const int32_t removeFrom = FirstAfter(O);
        if (removeTo > removeFrom) Codes.erase(Codes.begin() + removeFrom, Codes.begin() + removeTo);
        DynInfoRec open = Rec;
        ksSetLevelRecord(open, E.Attributes, 0);
        for (int32_t l = 1; l < 16; ++l) open.KeyIndex[l] = 0;
        open.KeyIndex[0] = ksSSKeyIndex(SSBase + I);
        open.CollpsLevel = int8_t(DynToCollapseLevel(Rec));
        if (E.ssOptions.Contains(ssoCollapsible)) {
            open.CollpsLevel = int8_t(open.CollpsLevel + 1);
            open.CollpsState = {ksdCollapsible};
        }
        open.StartKlen = uint16_t(E.StartCheckLen + (E.StartRightCheck ? 1 : 0));
        open.StopKLen = uint16_t(std::max<int32_t>(0, E.StopLen));
        open.DynOffset = O;
        const int32_t at0 = FirstAtOrAfter(O), past = FirstAfter(O);
        if (at0 < past)
            Codes[size_t(at0)] = open;
        else
            Codes.insert(Codes.begin() + past, open);
    }

    TCustomExtHighlighter& H;
    TParagraphsList* L;
    int32_t ParNb;
    ParInfo& Par;
    int32_t Len;
    PCChar Text;
    int32_t SSBase;
    const DynInfoRec& StartRec;
    std::vector<DynInfoRec>& Codes;
    TExtStartStopList& List;
    std::vector<pStartStopInfo> fPairsScratch;
    const std::vector<pStartStopInfo>& Pairs;
    const TStartTables& Starts;
    // The closing code the last stop laid (FindStop's fClosedPar and fClosedOffset).
    bool fClosed = false;
    int32_t fClosedOffset = -1;
    bool fTouched = false;
};

bool TCustomExtHighlighter::ListsParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                                                std::vector<DynInfoRec>& Codes, Char Refuse) {
    TExtStartStopList& list = *fStartStopKeys;
    if (!fActive || fSubHighlighter || fHandlerFailed || list.Count() == 0 || !SectionEventsReadText())
        return false;
    pParInfo par = Memo->IParList()->ParAt(ParNb);
    if (GetDynCount(*par) > 0) return false;
    const DynInfoRec& rec = *GetStartDynAttrib(*par);
    if (IsAppAttribute(rec) || DynToLevel(rec) > 0) return false;
    const int32_t len = GetParLength(*par);
    if (Refuse != 0 && std::find(par->ParText, par->ParText + len, Refuse) != par->ParText + len) return false;
    if (!list.DelChecked()) kssCheckDelimiters(&list, fDelimiters);
    if (StartTables().AnyUp) return false;  // checked once per run; the walk reads it again
    Codes.clear();
    TDirectWalk walk(*this, Memo, ParNb, SSBase, Codes);
    if (walk.Run()) return true;
    Codes.clear();
    return false;
}

// ---------------------------------------------------------------------------------------
// Positional entries after an edit

bool TCustomExtHighlighter::FixRange(TKestoNavigator* Start, TKestoNavigator* Stop,
                                     int32_t KeywordBase, int32_t SSBase) {
    (void)Start;
    if (!fActive) return false;
    const TWordOptions positional{woFirstParWord, woFirstNonBlank};
    const TWordOptions kw = fKeywords->GlobalWordOptions(),
                       ss = fStartStopKeys->GlobalWordOptions();
    if ((kw * positional).Empty() && (ss * positional).Empty()) return false;
    pParInfo par = Stop->Par();
    const int32_t len = GetParLength(*par);
    int32_t stopOff = Stop->ParOffset();
    if (stopOff >= len) return false;
    TParagraphsList* L = Stop->KMemo()->IParList();
    const int32_t parNb = Stop->ParNumber();
    bool moved = false;

    // A positional entry laid at the paragraph's first code, after Stop.
    const int32_t cnt = GetDynCount(*par);
    if (cnt > 0 && CodeAt(*par, 0).DynOffset > stopOff) {
        const DynInfoRec& fc = CodeAt(*par, 0);
        const DynInfoRec at = Stop->DynAttr();
        const int32_t lv = DynToLevel(fc);
        if (lv >= 0 && lv > DynToLevel(at)) {
            const int16_t v = fc.KeyIndex[std::min(lv, 15)];
            TWordOptions opts;
            bool mine = false;
            if (v >= 0 && v - KeywordBase >= 0 && v - KeywordBase < fKeywords->GetCount()) {
                opts = fKeywords->KeyInfoLen(v - KeywordBase)->BasicPart.Options;
                mine = true;
            } else if (v < 0 && ksSSEntryOf(v) - SSBase >= 0 &&
                       ksSSEntryOf(v) - SSBase < fStartStopKeys->Count()) {
                opts = fStartStopKeys->Items(ksSSEntryOf(v) - SSBase)->Attributes.Options;
                mine = true;
            }
            if (mine && !(opts * positional).Empty()) {
                stopOff = fc.DynOffset;
                ksPlaceNav(Stop, L, parNb, stopOff, 0);
                moved = true;
            }
        }
    }
    // The paragraph's first word.
    const bool byDels = kw.Contains(woFirstParWord) || ss.Contains(woFirstParWord);
    PCChar t = par->ParText;
    int32_t w = 0;
    if (byDels)
        while (w < len && fDelimiters[ksChar(t[w])]) ++w;
    else
        while (w < len && (t[w] == u' ' || t[w] == u'\t')) ++w;
    if (stopOff < w) {
        Stop->SetPos(par->StartOffset + w);
        return true;
    }
    return moved;
}

// ---------------------------------------------------------------------------------------
// Streaming

void TCustomExtHighlighter::GetPublishedProperties(TPropList& List) {
    TKestoHighlighter::GetPublishedProperties(List);
    using H = TCustomExtHighlighter;
    List.AddBool<H>(
        u"Active", [](H* h) { return h->Active(); }, [](H* h, bool v) { h->SetActive(v); }, true);
}

void TExtHighlighter::GetPublishedProperties(TPropList& List) {
    TCustomExtHighlighter::GetPublishedProperties(List);
    using H = TExtHighlighter;
    List.AddPersistent<H>(u"Keywords", [](H* h) -> TPersistent* { return h->Keywords(); });
    List.AddPersistent<H>(u"StartStopKeys",
                          [](H* h) -> TPersistent* { return h->StartStopKeys(); });
    List.AddString<H>(
        u"Separators", [](H* h) { return h->Separators(); },
        [](H* h, const String& v) { h->SetSeparators(v); }, NoDefault);
    List.AddComponent<H>(
        u"SubHighlighter", [](H* h) { return h->SubHighlighter(); },
        [](H* h, TComponent* v) { h->SetSubHighlighter(dynamic_cast<TKestoHighlighter*>(v)); });
    List.AddMethod(u"OnKeyword");
    List.AddMethod(u"OnStart");
    List.AddMethod(u"OnStop");
}

// ---- Keyword formats in streams -----------------------------------------------------------

void TCustomExtHighlighter::WriteKeywordFormats(TWriter* Writer, const std::function<bool(int)>& Differs) {
    Writer->WriteListBegin();
    TExtKeywordList* k = Keywords();
    for (int i = 0; i < k->GetCount(); ++i) {
        if (!Differs(i)) continue;
        const TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        Writer->WriteInteger(i);
        Writer->WriteInteger(b.Options.Bits());
        Writer->WriteInteger(b.Style.Bits());
        Writer->WriteInteger(b.ContextNumber);
        Writer->WriteInteger(b.Cursor);
        Writer->WriteInteger(b.Backgnd);
        Writer->WriteInteger(b.Foregnd);
    }
    Writer->WriteListEnd();
}

void TCustomExtHighlighter::SetKeywordFormat(int Index, const int32_t* V, std::vector<bool>& Read) {
    TExtKeywordList* k = Keywords();
    if (Index < 0 || Index >= k->GetCount() || Index >= int(Read.size())) return;
    TKeywordInfo& b = k->KeyInfoLen(Index)->BasicPart;
    b.Options = TWordOptions::FromBits(uint8_t(V[0] & 0x1F));
    b.Style = TKestoFontStyles::FromBits(uint8_t(V[1] & 0x3F));
    b.ContextNumber = V[2];
    b.Cursor = TCursor(V[3]);
    b.Backgnd = V[4];
    b.Foregnd = V[5];
    Read[size_t(Index)] = true;
}

void TCustomExtHighlighter::ReadKeywordFormats(TReader* Reader, std::vector<bool>& Read) {
    Reader->ReadListBegin();
    TUpdateGuard<TExtKeywordList> Guard(Keywords());
    while (!Reader->EndOfList()) {
        int32_t v[7];
        for (int32_t& x : v) x = Reader->ReadInteger();
        SetKeywordFormat(v[0], v + 1, Read);
    }
    Reader->ReadListEnd();
}

void TCustomExtHighlighter::ResetUnreadKeywordFormats(std::vector<bool>& Read, int Count,
                                                      const std::function<TKeywordInfo(int)>& Published) {
    TUpdateGuard<TExtKeywordList> Guard(Keywords());
    for (int i = 0; i < Count && i < Keywords()->GetCount(); ++i)
        if (i >= int(Read.size()) || !Read[size_t(i)]) Keywords()->KeyInfoLen(i)->BasicPart = Published(i);
    Read.assign(Read.size(), false);
}

bool TCustomExtHighlighter::KeywordDiffersFrom(int Index, const THighlightInfo& Info) const {
    const TKeywordInfo& b = Keywords()->KeyInfoLen(Index)->BasicPart;
    return b.Style != Info.KestoStyle() || b.Backgnd != Info.Background() || b.Foregnd != Info.Foreground();
}

}  // namespace kesto

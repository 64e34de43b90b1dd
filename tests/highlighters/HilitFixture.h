// Helpers of the highlighter tests: a control without a window with a highlighter
// attached, and readers of the attribute in force at every character.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/rtl/Streams.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto::hilittest {

// The record in force at every offset of paragraph Par (codes at the offset included).
inline std::vector<DynInfoRec> Attributes(TKestoMemo& M, int32_t Par) {
    pParInfo p = M.IParList()->getParPointers(Par);
    const int32_t len = GetParLength(*p);
    std::vector<DynInfoRec> out(static_cast<size_t>(len));
    const auto codes = GetDynArray(*p);
    const int32_t cnt = int32_t(codes.size());
    DynInfoRec rec = *GetStartDynAttrib(*p);
    int32_t j = 0;
    for (int32_t o = 0; o < len; ++o) {
        while (j < cnt && codes[size_t(j)].DynOffset <= o) rec = codes[size_t(j++)];
        out[size_t(o)] = rec;
    }
    return out;
}

inline std::vector<int32_t> Contexts(TKestoMemo& M, int32_t Par) {
    std::vector<int32_t> c;
    for (const DynInfoRec& r : Attributes(M, Par)) c.push_back(DynToContext(r));
    return c;
}

// Contexts of a one-paragraph text as a string: '.' for 0, else the digit (or '+' above 9).
inline std::string ContextString(TKestoMemo& M, int32_t Par = 0) {
    std::string s;
    for (int32_t c : Contexts(M, Par)) s += c == 0 ? '.' : c <= 9 ? char('0' + c) : '+';
    return s;
}

inline std::unique_ptr<TKestoMemo> NewMemo(TKestoHighlighter* H, const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetHighlighter(H);
    m->SetText(Text);
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    return m;
}

inline void ParseAll(TKestoMemo& M) {
    M.DoDynParse(0, M.ParagraphCount() - 1, false);
}

inline String ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return Utf8ToString(ss.str());
}

// What is shown of a record: style, colours, context and the level it opens.
inline std::string Shown(const DynInfoRec& r) {
    if (!r.IsActive()) return "plain";
    const int lv = DynToLevel(r);
    return "style " + std::to_string(r.DynStyle) + " bg " + std::to_string(r.Backgnd) + " fg " +
           std::to_string(r.Foregnd) + " ctx " + std::to_string(r.Context) + " lvl " +
           std::to_string(lv) + " key " + std::to_string(lv >= 0 ? r.KeyIndex[lv] : 0);
}

// The first character whose shown attribute differs between A and B; empty when none.
inline std::string DiffShown(TKestoMemo& A, TKestoMemo& B) {
    if (A.ParagraphCount() != B.ParagraphCount()) return "paragraph counts differ";
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        const auto a = Attributes(A, i), b = Attributes(B, i);
        if (a.size() != b.size()) return "paragraph " + std::to_string(i) + " lengths differ";
        for (size_t o = 0; o < a.size(); ++o)
            if (Shown(a[o]) != Shown(b[o])) {
                pParInfo p = A.IParList()->getParPointers(i);
                return "paragraph " + std::to_string(i) + " offset " + std::to_string(o) + ": " +
                       Shown(a[o]) + " vs " + Shown(b[o]) + " in [" +
                       StringToUtf8(String(p->ParText, size_t(GetParLength(*p)))) + "]";
            }
    }
    return {};
}


// Every code, start attribute and state of the two controls; empty when equal.
inline std::string DiffCodes(TKestoMemo& A, TKestoMemo& B) {
    if (A.ParagraphCount() != B.ParagraphCount()) return "paragraph counts differ";
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        pParInfo pa = A.IParList()->getParPointers(i), pb = B.IParList()->getParPointers(i);
        DynInfoRec sa = *GetStartDynAttrib(*pa), sb = *GetStartDynAttrib(*pb);
        sa.DynOffset = sb.DynOffset = 0;  // a reference count there
        const auto ca = GetDynArray(*pa), cb = GetDynArray(*pb);
        bool same = sa == sb && ca.size() == cb.size() && pa->ParState == pb->ParState;
        for (size_t k = 0; same && k < ca.size(); ++k) same = ca[k] == cb[k];
        if (!same)
            return "paragraph " + std::to_string(i) + " [" +
                   StringToUtf8(String(pa->ParText, size_t(GetParLength(*pa)))) + "]";
    }
    return {};
}

// Every highlighter short way turned off while it lives.
class TGeneralWalk {
public:
    TGeneralWalk() { ksEngineTestSwitches.HighlighterGeneralOnly = true; }
    ~TGeneralWalk() { ksEngineTestSwitches.HighlighterGeneralOnly = false; }
    TGeneralWalk(const TGeneralWalk&) = delete;
    TGeneralWalk& operator=(const TGeneralWalk&) = delete;
};

// Two controls with Text, each with a highlighter of class H that Setup prepares for the
// seed: one parsed on the general path, one on the short ways. Both get the same 300 random
// edits made of Pieces (a keyword re-application now and then); every 15 edits they are
// parsed to the end and compared code by code and by what is shown.
template <class H, class TSetup>
void ShortWaysEqualTheGeneralPath(const String& Text, const std::vector<String>& Pieces,
                                  std::initializer_list<unsigned> Seeds, TSetup Setup) {
    for (unsigned seed : Seeds) {
        H ha(nullptr), hb(nullptr);
        Setup(ha, seed);
        Setup(hb, seed);
        TKestoMemo a(nullptr), b(nullptr);
        {
            TGeneralWalk general;
            a.SetHighlighter(&ha);
            a.SetText(Text);
            ParseAll(a);
        }
        b.SetHighlighter(&hb);
        b.SetText(Text);
        ParseAll(b);
        ASSERT_EQ(DiffCodes(a, b), "") << "seed " << seed << ", first parse";
        std::mt19937 rng(seed);
        for (int e = 1; e <= 300; ++e) {
            const int32_t pos = int32_t(rng() % uint32_t(a.Text().size() + 1));
            const int32_t del = int32_t(rng() % 3);
            const String& piece = Pieces[rng() % Pieces.size()];
            const bool reapply = rng() % 8 == 0;
            auto edit = [&](TKestoMemo& m) {
                m.SetSelStart(pos);
                m.SetSelLength(std::min<int32_t>(del, int32_t(m.Text().size()) - pos));
                m.SetSelText(piece);
                if (reapply) m.ReApplyKeywords();
            };
            {
                TGeneralWalk general;
                edit(a);
            }
            edit(b);
            if (e % 15 != 0) continue;
            {
                TGeneralWalk general;
                ParseAll(a);
            }
            ParseAll(b);
            ASSERT_EQ(DiffCodes(a, b), "") << "seed " << seed << ", after edit " << e;
            ASSERT_EQ(DiffShown(a, b), "") << "seed " << seed << ", after edit " << e;
        }
        a.SetHighlighter(nullptr);
        b.SetHighlighter(nullptr);
    }
}

// The context strings of every paragraph, joined by "|".
inline std::string AllContexts(TKestoMemo& M) {
    std::string got;
    for (int32_t i = 0; i < M.ParagraphCount(); ++i) got += (i ? "|" : "") + ContextString(M, i);
    return got;
}

// A text and the class the highlighter gives each of its characters (its test's legend).
struct TContextCase {
    const char* Text;
    const char* Contexts;
};

// Each text under a fresh THighlighter gets exactly its expected classes.
template <typename THighlighter, size_t N>
void ExpectContexts(const TContextCase (&Cases)[N]) {
    for (const TContextCase& c : Cases) {
        THighlighter h(nullptr);
        auto m = NewMemo(&h, Utf8ToString(c.Text));
        EXPECT_EQ(AllContexts(*m), c.Contexts) << c.Text;
    }
}

// Types pieces of Pieces at random places of Source under H and deletes up to three
// characters at others; every 25 edits (every edit with KESTO_EDIT_EVERY set) and after the
// last, the attributes must equal those a fresh parse by Fresh() gives.
inline void RandomEditsEqualAFreshParse(TKestoHighlighter& H, const String& Source,
                                        const std::vector<const char16_t*>& Pieces, unsigned Seed, int Edits,
                                        const std::function<std::unique_ptr<TKestoHighlighter>()>& Fresh) {
    auto m = NewMemo(&H, Source);
    std::mt19937 rng(Seed);
    const bool Every = std::getenv("KESTO_EDIT_EVERY") != nullptr;
    for (int e = 1; e <= Edits; ++e) {
        const int32_t len = int32_t(m->Text().size());
        const int32_t pos = int32_t(rng() % uint32_t(len + 1));
        if (rng() % 3 == 0 && len > 2) {
            m->SetSelStart(pos);
            m->SetSelLength(std::min<int32_t>(int32_t(1 + rng() % 3), len - pos));
            m->SetSelText(String());
        } else {
            m->SetSelStart(pos);
            m->SetSelLength(0);
            m->SetSelText(Pieces[rng() % Pieces.size()]);
        }
        if (!Every && e % 25 != 0 && e != Edits) continue;
        ParseAll(*m);
        std::unique_ptr<TKestoHighlighter> fresh = Fresh();
        auto f = NewMemo(fresh.get(), m->Text());
        const std::string d = DiffShown(*m, *f);
        ASSERT_EQ(d, "") << "after edit " << e << " (seed " << Seed << ")";
    }
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// Reads the stream of Good 300 times with bytes overwritten (and every tenth time cut short)
// into a fresh THighlighter each time: a read either succeeds or raises the library's error,
// and the highlighter then parses Sample soundly. Returns how many reads were refused.
template <typename THighlighter>
int ReadDamagedStreams(TComponent* Good, const String& Sample, unsigned Seed) {
    TMemoryStream good;
    good.WriteComponent(Good);
    std::vector<uint8_t> bytes(static_cast<size_t>(good.Size()));
    good.SetPosition(0);
    good.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    std::mt19937 rng(Seed);
    int failures = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> bad = bytes;
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = uint8_t(rng());
        if (trial % 10 == 0) bad.resize(rng() % bad.size());
        TMemoryStream s;
        s.WriteBuffer(bad.data(), int64_t(bad.size()));
        s.SetPosition(0);
        THighlighter b(nullptr);
        try {
            s.ReadComponent(&b);
        } catch (const Exception&) {
            ++failures;
        }
        auto m = NewMemo(&b, Sample);
        EXPECT_NO_THROW(m->CheckIntegrity());
    }
    return failures;
}

}  // namespace kesto::hilittest

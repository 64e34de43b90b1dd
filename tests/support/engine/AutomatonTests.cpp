// The keyword automaton and the keyword search against plain searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "support/highlight/KeywordApply.h"
#include "support/highlight/KeywordAutomaton.h"
#include "support/highlight/KeywordList.h"

using namespace kesto;

namespace {

using Hit = std::tuple<int32_t, int32_t, int32_t>;  // end, id, start

// The callback reports id, start and length; the tuple puts the end first. Sorting makes the
// comparison independent of the order in which matches are reported. A mask, when given, needs one
// entry for each character of the text.
std::vector<Hit> ScanAll(const TKeywordAutomaton& a, const String& text, const std::vector<uint8_t>* blocked = nullptr) {
    std::vector<Hit> out;
    a.Scan(text.data(), int32_t(text.size()), blocked ? blocked->data() : nullptr,
           [&](int32_t id, int32_t start, int32_t len) { out.emplace_back(start + len, id, start); });
    std::sort(out.begin(), out.end());
    return out;
}

// The reference result: each pattern is tried at each position, with overlaps and duplicate
// patterns all reported under their own ids. It is slow but simple enough to judge the automaton
// by.
std::vector<Hit> NaiveAll(const std::vector<String>& pats, const String& text, const std::vector<uint8_t>* blocked) {
    std::vector<Hit> out;
    for (size_t id = 0; id < pats.size(); ++id) {
        const String& p = pats[id];
        // An empty pattern would match at each position, while the automaton refuses it.
        if (p.empty()) continue;
        // Written as a sum because the sizes are unsigned: text.size() - p.size() would wrap round
        // for a pattern longer than the text.
        for (size_t s = 0; s + p.size() <= text.size(); ++s) {
            if (text.compare(s, p.size(), p) != 0) continue;
            bool ok = true;
            for (size_t t = 0; blocked && t < p.size() && ok; ++t) {
                const uint8_t b = (*blocked)[s + t];
                // A 1 bars any match that covers the position. A 2 bars a match that runs into it
                // from the left but lets one begin there: with a 2 at position 3, "ab" may start
                // at 3 but not at 2.
                ok = b != 1 && !(b == 2 && t > 0);
            }
            if (ok) out.emplace_back(int32_t(s + p.size()), int32_t(id), int32_t(s));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Both length limits are inclusive, and a minimum of 0 can give an empty string. The alphabet must
// hold at least one character, since its last index is the upper end of the distribution.
String RandomString(std::mt19937& rng, int minLen, int maxLen, const String& alphabet) {
    std::uniform_int_distribution<int> len(minLen, maxLen), ch(0, int(alphabet.size()) - 1);
    String s(size_t(len(rng)), u' ');
    for (auto& c : s) c = alphabet[size_t(ch(rng))];
    return s;
}

}  // namespace

TEST(KeywordAutomaton, FindsEveryOccurrenceOfOverlappingPatterns) {
    TKeywordAutomaton a;
    // "she" stands in the list twice and must be reported for both ids, 1 and 6. In "ushers" the
    // matches overlap: "she" at 1, "he" and "hers" at 2, "e" at 3.
    const std::vector<String> pats = {u"he", u"she", u"his", u"hers", u"e", u"", u"she"};
    for (size_t i = 0; i < pats.size(); ++i) a.Add(pats[i], int32_t(i));
    a.Build();
    EXPECT_EQ(a.PatternCount(), 6);  // the empty pattern is refused
    const String text = u"ushers and his hershe";
    EXPECT_EQ(ScanAll(a, text), NaiveAll(pats, text, nullptr));
}

TEST(KeywordAutomaton, RandomPatternsMatchNaiveSearchWithBlockedPositions) {
    // Each run draws new data. The seed goes into the failure message and to the output, so a
    // failing run can be repeated by putting it in here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("automaton seed %u\n", seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
        // Two letters make the patterns share prefixes and suffixes heavily; the other alphabet
        // mixes in capitals, a blank and characters beyond ASCII.
        const String alphabet = round % 2 ? String(u"ab") : String(u"abcA\u00e9\u4e00 ");
        TKeywordAutomaton a;
        std::vector<String> pats;
        const int count = 1 + int(rng() % 30);
        for (int i = 0; i < count; ++i) {
            pats.push_back(RandomString(rng, 1, 6, alphabet));
            a.Add(pats.back(), i);
        }
        a.Build();
        const String text = RandomString(rng, 0, 200, alphabet);
        std::vector<uint8_t> blocked(text.size());
        // About one position in ten is blocked, by a 1 or a 2 with equal chance.
        for (auto& b : blocked) b = uint8_t(rng() % 10 == 0 ? 1 + rng() % 2 : 0);
        ASSERT_EQ(ScanAll(a, text), NaiveAll(pats, text, nullptr)) << "round " << round;
        // The same built automaton is scanned a second time, now with the mask, so a scan must not
        // leave anything behind that changes the next one.
        ASSERT_EQ(ScanAll(a, text, &blocked), NaiveAll(pats, text, &blocked)) << "round " << round;
    }
}

TEST(KeywordTrie, WalkFromWordStartsMatchesNaiveSearch) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("trie seed %u\n", seed);
    std::mt19937 rng(seed);
    String wide;
    for (int i = 0; i < 300; ++i) wide += Char(0x4E00 + i);
    for (int round = 0; round < 200; ++round) {
        // Every tenth round has enough long patterns over a wide alphabet for the sparse form;
        // there every character above 254 is a delimiter or none is.
        const bool sparse = round % 10 == 9;
        const String alphabet = sparse ? wide : round % 3 == 0 ? String(u"abcA\u00e9\u4e00 .") : String(u"ab ;");
        TKeywordTrie t;
        std::vector<String> pats;
        const int count = sparse ? 3000 : 1 + int(rng() % 30);
        for (int i = 0; i < count; ++i) {
            pats.push_back(RandomString(rng, sparse ? 8 : 1, sparse ? 20 : 6, alphabet));
            t.Add(pats.back(), i);
        }
        t.Build();
        String text;
        if (sparse)
            for (int i = 0; i < 100; ++i) text += (rng() % 2 ? pats[rng() % pats.size()] : RandomString(rng, 1, 10, alphabet));
        else
            text = RandomString(rng, 0, 200, alphabet);
        bool isDel[256] = {};
        // Characters up to 254 have an entry each, and all higher ones share entry 255. The search
        // and the filter below must both use this mapping, or they would disagree on where words
        // start.
        for (Char c : alphabet) isDel[c <= 254 ? c : 255] = rng() % 3 == 0;
        // In a sparse round the alphabet lies wholly above 254, so this one draw decides for all
        // its characters at once.
        if (sparse) isDel[255] = rng() % 4 == 0;
        // Position 0 has no character before it, so the caller has to say whether a word may start
        // there.
        const bool word0 = rng() % 2;
        std::vector<uint8_t> blocked(text.size());
        for (auto& b : blocked) b = uint8_t(rng() % 10 == 0 ? 1 + rng() % 2 : 0);
        const std::vector<uint8_t>* masks[] = {nullptr, &blocked};
        std::vector<uint8_t> kind(65536);
        // Bit 1 marks a delimiter and bit 2 a character with which a pattern may start, so a
        // character that is both has the value 3. The table is filled after Build, from the
        // patterns now in the trie, and covers every 16-bit character.
        for (uint32_t c = 0; c < 65536; ++c) kind[c] = uint8_t((isDel[c <= 254 ? c : 255] ? 1 : 0) | (t.MayStart(Char(c)) ? 2 : 0));
        TksAsciiKinds ascii;
        ascii.Set(kind.data(), kind.data());
        // Without and with the sixteen-at-once classification (which leaves blocks holding
        // other characters than ASCII to the character-wise way).
        for (int run = 0; run < 4; ++run) {
            // Odd runs use the mask, and runs 2 and 3 add the ASCII classification, so the four
            // runs cover all combinations of the two.
            const std::vector<uint8_t>* b = masks[run % 2];
            std::vector<Hit> got;
            t.ScanWords<true>(text.data(), text.data(), int32_t(text.size()), word0, kind.data(), kind.data(), b ? b->data() : nullptr,
                              [&](int32_t id, int32_t start, int32_t len) { got.emplace_back(start + len, id, start); },
                              run >= 2 ? &ascii : nullptr);
            std::sort(got.begin(), got.end());
            std::vector<Hit> want;
            for (const Hit& h : NaiveAll(pats, text, b)) {
                const int32_t st = std::get<2>(h);
                const Char before = st > 0 ? text[size_t(st - 1)] : 0;
                // Of the plain hits, only those at a word start remain. In "ab ab" with the blank
                // as the only delimiter and word0 false, the hit at 3 stays and the one at 0 goes.
                // What follows the match is not looked at.
                if (st == 0 ? word0 : isDel[before <= 254 ? before : 255]) want.push_back(h);
            }
            ASSERT_EQ(got, want) << "round " << round << " run " << run;
        }
    }
}

TEST(KeywordAutomaton, HugeListsOverWideAlphabetsUseTheSparseForm) {
    // A fixed seed, unlike in the random tests, because the assertions on the state count and the
    // number of hits depend on the data drawn.
    std::mt19937 rng(7);
    String alphabet;
    for (int i = 0; i < 300; ++i) alphabet += Char(0x4E00 + i);
    TKeywordAutomaton a;
    std::vector<String> pats;
    for (int i = 0; i < 3000; ++i) {
        pats.push_back(RandomString(rng, 8, 20, alphabet));
        a.Add(pats.back(), i);
    }
    a.Build();
    // 2 to the power of 22 is 4194304, so with 300 characters at least 13982 states are needed.
    // 3000 patterns of 8 to 20 characters give far more, even where they share a beginning.
    ASSERT_GT(size_t(a.StateCount()) * 300, size_t(1) << 22);  // beyond the dense table's limit
    String text;
    for (int i = 0; i < 200; ++i) text += (rng() % 2 ? pats[rng() % pats.size()] : RandomString(rng, 1, 10, alphabet));
    std::vector<uint8_t> blocked(text.size());
    for (auto& b : blocked) b = uint8_t(rng() % 50 == 0 ? 1 + rng() % 2 : 0);
    const auto got = ScanAll(a, text, &blocked);
    EXPECT_EQ(got, NaiveAll(pats, text, &blocked));
    // Guards against an empty comparison: two empty results would also be equal.
    EXPECT_GT(got.size(), 50u);
}

TEST(KeywordAutomaton, EmptyAutomatonAndEmptyTextFindNothing) {
    TKeywordAutomaton a;
    a.Build();
    EXPECT_TRUE(ScanAll(a, u"anything").empty());
    // Patterns may be added after a Build, provided Build is called again before the next scan.
    a.Add(u"x", 0);
    a.Build();
    EXPECT_TRUE(ScanAll(a, u"").empty());
}

// ---------------------------------------------------------------------------------------
// The keyword search of one window against the plain search it must equal.

namespace {

// One keyword as the reference search sees it. Trans is copied from the list's own translated
// form, so both searches compare the same characters; the position in the vector must equal the
// index in the list, because matches are reported by that index.
struct RefKey {
    String Trans;
    bool MatchCase, Whole;
    int32_t Context;
};

// Plain left-to-right search per keyword in list order, claimed characters masked,
// resumption as the keyword application states it.
std::vector<TksKeywordMatch> PlainSearch(const std::vector<RefKey>& keys, const TksKeywordWindow& w) {
    std::vector<TksKeywordMatch> out;
    std::vector<uint8_t> masked(size_t(w.M));
    // Only a 1 masks a character for good. A 2 is tested apart in the inner loop, since a match
    // may still begin there.
    for (int32_t t = 0; t < w.M; ++t) masked[size_t(t)] = w.Blocked && w.Blocked[t] == 1;
    const String orig(w.ParText + w.W0, size_t(w.M));
    const String up = w.Up ? String(w.Up, size_t(w.M)) : orig;
    for (size_t k = 0; k < keys.size(); ++k) {
        const RefKey& key = keys[k];
        const int32_t n = int32_t(key.Trans.size());
        if (key.Context == 0 || n == 0) continue;
        const String& text = key.MatchCase ? orig : up;
        // Positions here count from W0. Without a reset the search starts n characters before F,
        // so that a match reaching up to F is still met. With W0 = 10, F = 20 and n = 4, pos is 6,
        // which is 16 in the paragraph.
        int32_t pos = (!w.ResetKeywords && w.F - w.W0 > n) ? w.F - w.W0 - n : 0;
        // The end reaches n characters past L but not past the window, so a match may begin as
        // late as L itself. With W0 = 10, L = 30 and n = 4, lim is 24 and the last start is 20, if
        // M allows it.
        const int32_t lim = std::min(w.L - w.W0 + n, w.M);
        for (;;) {
            int32_t found = -1;
            for (int32_t p = pos; p + n <= lim && found < 0; ++p) {
                bool ok = true;
                for (int32_t t = 0; t < n && ok; ++t)
                    ok = !masked[size_t(p + t)] && text[size_t(p + t)] == key.Trans[size_t(t)] &&
                         !(t > 0 && w.Blocked && w.Blocked[p + t] == 2);
                if (ok) found = p;
            }
            if (found < 0) break;
            const int32_t a = w.W0 + found;
            if (key.Whole) {
                // The neighbours are read from the whole paragraph and not from the window, so a
                // word cut by the window's edge is not mistaken for a whole one. The paragraph's
                // two ends count as delimiters.
                const bool l = a == 0 || (*w.Delimiters)[ksChar(w.ParText[a - 1])];
                const bool r = a + n >= w.ParLen || (*w.Delimiters)[ksChar(w.ParText[a + n])];
                if (!l || !r) {
                    pos = found + n;
                    continue;
                }
            }
            // Claimed characters are closed to this keyword and to those later in the list, which
            // gives the earlier entry precedence. A rejected candidate claims nothing, so another
            // keyword can still use its characters.
            for (int32_t t = 0; t < n; ++t) masked[size_t(found + t)] = 1;
            out.push_back({int32_t(k), a, n});
            pos = found + n;
        }
    }
    return out;
}

}  // namespace

TEST(KeywordSearch, EqualsPlainSearchOnRandomWindows) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("keyword search seed %u\n", seed);
    std::mt19937 rng(seed);
    const TksCharSet dels = ksCharSet(u" .,;");
    for (int round = 0; round < 300; ++round) {
        TKeywordList list;
        std::vector<RefKey> ref;
        const int count = 1 + int(rng() % 12);
        for (int i = 0; i < count; ++i) {
            // One keyword in eight may be empty, and one in six below gets context 0. Neither may
            // ever match, but both keep their index in the list.
            String kw = RandomString(rng, rng() % 8 == 0 ? 0 : 1, 4, u"abAB _");
            TWordOptions o;
            if (rng() % 2) o.Include(woMatchCase);
            if (rng() % 2) o.Include(woWholeWordsOnly);
            const int32_t ctx = rng() % 6 == 0 ? 0 : 1 + int32_t(rng() % 3);
            list.AddKeyWord(kw, o, {}, ctx, 0, -1, -1);
            ref.push_back({list.KeyInfoLen(i)->KeywordTrans, o.Contains(woMatchCase), o.Contains(woWholeWordsOnly), ctx});
        }
        const String par = RandomString(rng, 0, 80, u"abAB .;_");
        const String upPar = ksUpperCaseCopy(par, ksuAscii);
        TksKeywordWindow w;
        w.ParText = par.data();
        w.ParLen = int32_t(par.size());
        // The draws keep 0 <= W0 <= F <= L <= w1 <= ParLen. The + 1 in each remainder lets the
        // upper end be drawn and keeps the divisor from being 0 for an empty paragraph.
        w.W0 = par.empty() ? 0 : int32_t(rng() % (par.size() + 1));
        const int32_t w1 = w.W0 + int32_t(rng() % (par.size() - size_t(w.W0) + 1));
        w.M = w1 - w.W0;
        w.F = w.W0 + (w.M ? int32_t(rng() % (size_t(w.M) + 1)) : 0);
        w.L = w.F + int32_t(rng() % (size_t(w1 - w.F) + 1));
        // The upper-case text is passed from the window's start, while ParText stays at the
        // paragraph's start; the mask below is relative to the window too.
        w.Up = upPar.data() + w.W0;
        std::vector<uint8_t> blocked(size_t(w.M));
        for (auto& b : blocked) b = uint8_t(rng() % 8 == 0 ? 1 + rng() % 2 : 0);
        w.Blocked = blocked.data();
        w.ResetKeywords = rng() % 2;
        w.Delimiters = &dels;

        std::vector<TksKeywordMatch> got;
        kssKeywordMatcher(&list).Search(w, got);
        // Nothing is sorted here, so the order counts as well: by list index first, then from left
        // to right.
        ASSERT_EQ(got, PlainSearch(ref, w)) << "round " << round;
    }
}

TEST(KeywordSearch, ListOrderAndWholeWordResumption) {
    const TksCharSet dels = ksCharSet(u" ");
    struct Case {
        std::vector<std::pair<String, TWordOptions>> Keys;
        String Text;
        // Each expected match is list index, offset in the paragraph, length.
        std::vector<TksKeywordMatch> Expected;
    };
    const TWordOptions mcw{woMatchCase, woWholeWordsOnly};
    const TWordOptions mc{woMatchCase};
    const std::vector<Case> cases = {
        // end before endif, neither whole-word: end claims the first three characters.
        {{{u"end", mc}, {u"endif", mc}}, u"endif", {{0, 0, 3}}},
        // both whole-word: end is rejected (a letter follows), endif is laid.
        {{{u"end", mcw}, {u"endif", mcw}}, u"endif", {{1, 0, 5}}},
        // aa in "aaa aa": the candidate at 0 is rejected, the search resumes at 2.
        {{{u"aa", mcw}}, u"aaa aa", {{0, 4, 2}}},
        // a case-insensitive keyword matches both cases.
        {{{u"Begin", {}}}, u"BEGIN begin", {{0, 0, 5}, {0, 6, 5}}},
        // a match-case keyword only the same letters.
        {{{u"Begin", mc}}, u"BEGIN Begin", {{0, 6, 5}}},
        // a rejected candidate hides one that begins after a delimiter inside it: "a a" at 1
        // fails (x before it), the search resumes at 4, past the whole word "a a" at 3.
        {{{u"a a", mcw}}, u"xa a a", {}},
        {{{u"A A", TWordOptions{woWholeWordsOnly}}}, u"xa a A", {}},
        // with no delimiter inside, a rejected candidate hides nothing that could be laid.
        {{{u"aXa", mcw}}, u"aXaXa aXa", {{0, 6, 3}}},
        {{{u"a_a", TWordOptions{woWholeWordsOnly}}}, u"a_a_a A_A", {{0, 6, 3}}},
    };
    for (const Case& c : cases) {
        TKeywordList list;
        for (auto& [k, o] : c.Keys) list.AddKeyWord(k, o, {}, 1, 0, -1, -1);
        const String up = ksUpperCaseCopy(c.Text, ksuAscii);
        TksKeywordWindow w;
        w.ParText = c.Text.data();
        // The window is the whole text, so no match is lost at its edges and the cases depend on
        // the keywords alone.
        w.ParLen = w.M = w.L = int32_t(c.Text.size());
        w.Up = up.data();
        w.Delimiters = &dels;
        std::vector<TksKeywordMatch> got;
        kssKeywordMatcher(&list).Search(w, got);
        EXPECT_EQ(got, c.Expected) << StringToUtf8(c.Text);
    }
}

TEST(KeywordSearch, MatcherFollowsListChanges) {
    TKeywordList list;
    list.AddKeyWord(u"ab", {woMatchCase}, {}, 1, 0, -1, -1);
    const TksCharSet dels;
    const String text = u"ab cd";
    TksKeywordWindow w;
    w.ParText = text.data();
    w.ParLen = w.M = w.L = 5;
    // The keyword is neither whole-word nor case-insensitive, so an empty delimiter set and no
    // upper-case text are enough here.
    w.Delimiters = &dels;
    std::vector<TksKeywordMatch> got;
    kssKeywordMatcher(&list).Search(w, got);
    EXPECT_EQ(got.size(), 1u);
    // The list has been searched once already, so a matcher kept from that search would still look
    // for "ab". Fetching it again must give one that knows the new word, found at offset 3.
    list.setKeywords(0, u"cd");
    got.clear();
    kssKeywordMatcher(&list).Search(w, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Offset, 3);
    TKeywordInfo info = list.getKeyInfo(0);
    info.ContextNumber = 0;  // context 0: never laid
    list.setKeyInfo(0, info);
    // Emptied before each search so that the result belongs to that search alone.
    got.clear();
    kssKeywordMatcher(&list).Search(w, got);
    EXPECT_TRUE(got.empty());
}

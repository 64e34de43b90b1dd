// Random replacements through InsertBuf against a plain UTF-16 string model of the text.
// The seed is printed; set KESTO_STORE_SEED to replay a run and KESTO_STORE_STEPS to change
// its length.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

#include "tests/support/store/StoreFixture.h"

namespace kesto::storetest {
namespace {

// Replacements per run; fewer under the sanitizers, which slow every step down tenfold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSteps = 50000;
#else
constexpr int kDefaultSteps = 120000;
#endif

// Pos counts UTF-16 units from the start of the whole text, not of the paragraph. Id is the number
// that AddRandomCode puts into the record's Context, which lets CheckAll recognise the same code
// after it has moved.
struct ModelCode {
    int32_t Pos;
    int32_t Id;
};

// CR, LF and the style codes do not count as blank, so trimming stops at them and cannot run over
// into the paragraph before.
inline bool Blank(Char c) { return c == u' ' || c == u'\t'; }

// What the store must do, computed on the flat text.
struct Expected {
    int32_t A = 0, B = 0;  // the replaced range after normalising and trimming
    String Inserted;        // pieces joined by CR LF, then the compensating codes
    int32_t Breaks = 0;
    // Set when a code lies at A, at B or between them, so a pure insertion exactly at a code also
    // sets it.
    bool RemovedDyn = false;
    bool StyleChainKept = true;
};

// The flat text with its codes, as plain values. Replace changes both and returns what the store
// should report, so a caller that needs paragraph numbers in the old text must copy the model
// first.
class Model {
public:
    String Text;
    std::vector<ModelCode> Codes;

    // Counts the CRs before Pos, so a break belongs to the paragraph it ends. In "a\r\nb" position
    // 1 gives 0 and position 3 gives 1, but position 2, on the LF, already gives 1. Positions must
    // therefore be moved off the LF before they come here.
    int32_t ParOf(int32_t Pos) const {
        int32_t n = 0;
        for (int32_t i = 0; i < Pos && i < int32_t(Text.size()); ++i)
            if (Text[size_t(i)] == 13) ++n;
        return n;
    }
    bool AtParEnd(int32_t Pos) const { return Pos >= int32_t(Text.size()) || Text[size_t(Pos)] == 13; }

    // Works in a fixed order: normalise the ends, split the new text, trim, collect the style
    // toggles, then rebuild Text and move the codes. Trimming may lower A, so the removed range is
    // read only after it, and Text must stay unchanged until both of its uses are over.
    Expected Replace(int32_t A, int32_t B, const String& t, bool Static, bool Trim, bool Check) {
        Expected e;
        // In "ab\r\ncd" position 3 lies between CR and LF and becomes 2, so a break is never cut
        // in half. Both ends are treated alike, and A <= B still holds.
        if (A < int32_t(Text.size()) && Text[size_t(A)] == 10) --A;  // on the LF: the paragraph end
        if (B < int32_t(Text.size()) && Text[size_t(B)] == 10) --B;
        // Gathers the style codes of the inserted text and, further down, those of the removed
        // range. What is left in S are the styles that would differ behind the range after the
        // change.
        TKestoFontStyles S;
        if (Static)
            for (Char c : t) XORStyleCode(S, c);
        std::vector<String> pieces(1);
        for (size_t i = 0; i < t.size(); ++i) {
            Char c = t[i];
            if (c == 13 || c == 10) {
                // CR LF and LF CR each make one break, and a lone CR or LF makes one too. "\r\r\n"
                // thus gives two breaks: the first CR stands alone and the second takes the LF
                // with it.
                if (i + 1 < t.size() && t[i + 1] == (c == 13 ? 10 : 13)) ++i;
                pieces.emplace_back();
            } else {
                pieces.back().push_back(c);
            }
        }
        // There is one piece more than there are breaks, and at least one piece even for an empty
        // text, so pieces[0] and pieces[k] exist in every case.
        const size_t k = pieces.size() - 1;
        if (Trim) {
            // When the first piece is blank or empty and a break follows, the blanks before A
            // would end up at the end of their paragraph. The range grows left over them: a break
            // inserted at 4 in "ab  " replaces 2..4. Codes on that stretch are then dropped as
            // well.
            if (k > 0) {
                bool blank = true;
                for (Char c : pieces[0]) blank = blank && Blank(c);
                if (blank)
                    while (A > 0 && Blank(Text[size_t(A - 1)])) --A;
            }
            // Each piece before a break ends a paragraph and loses its trailing blanks. The last
            // piece is followed by the old text from B on, so it is trimmed only when B stands at
            // a paragraph end.
            for (size_t m = 0; m <= k; ++m) {
                if (m == k && !AtParEnd(B)) break;
                while (!pieces[m].empty() && Blank(pieces[m].back())) pieces[m].pop_back();
            }
        }
        if (Static)
            for (int32_t i = A; i < B; ++i) XORStyleCode(S, Text[size_t(i)]);
        // The order underline, italic, bold, highlight, alternate font is part of the expected
        // result, because CheckAll compares the text unit by unit.
        String C;
        if (Check && !S.Empty()) {
            if (S.Contains(kfsUnderline)) C += Char(21);
            if (S.Contains(kfsItalic)) C += Char(1);
            if (S.Contains(kfsBold)) C += Char(2);
            if (S.Contains(kfsHighlight)) C += Char(3);
            if (S.Contains(kfsAltFont)) C += Char(4);
        }
        // With static styles left over and no compensating codes, the text behind the range
        // changes its style. The caller then stops checking the style chain until the next
        // Restart.
        e.StyleChainKept = !Static || S.Empty() || Check;
        for (size_t m = 0; m <= k; ++m) {
            if (m > 0) e.Inserted += u"\r\n";
            e.Inserted += pieces[m];
        }
        e.Inserted += C;
        e.A = A;
        e.B = B;
        e.Breaks = int32_t(k);
        // The compensating codes count as inserted text. Replacing "ab" by "x\r\ny" gives 4 - 2 =
        // 2.
        const int32_t change = int32_t(e.Inserted.size()) - (B - A);
        Text = Text.substr(0, size_t(A)) + e.Inserted + Text.substr(size_t(B));
        std::vector<ModelCode> kept;
        for (ModelCode c : Codes) {
            // Both ends are inclusive: a code at A or at B goes even when A equals B. Codes behind
            // B move by the change in length, and the order of the list is kept.
            if (c.Pos >= A && c.Pos <= B) {
                e.RemovedDyn = true;
                continue;
            }
            if (c.Pos > B) c.Pos += change;
            kept.push_back(c);
        }
        Codes = std::move(kept);
        return e;
    }
};

// Drives a store and the model side by side. Each step is either RunReplacement, which predicts
// the outcome from the state before the edit, or RunOther, which prepares new situations; CheckAll
// then compares everything that lasts between steps. The window fields below hold the expected
// values and are carried from step to step, so any operation that sets the store's windows
// directly must set them too.
class StoreModelTest : public StoreTest {
protected:
    std::mt19937_64 Rng;
    Model M;
    std::vector<TKestoNavigator*> Others;
    // Restart does not set this back, so an id is not reused within a run. Start attributes use
    // the negated number and cannot be mistaken for a code in the text.
    int32_t NextCodeId = 1;
    // Cleared by the first replacement that leaves a style uncompensated and set again only by
    // Restart, since later edits do not repair the chain.
    bool StyleChainValid = true;
    bool Static = false;
    int CheckPolicy = 0;  // 0 always, 1 never, 2 random
    // The windows as the model sees them.
    int32_t ModStart = 0, ModStop = 0, ModLinesOffset = 0, LastSSP = -1, UpdStart = 0, UpdStop = -1;
    // Describes the latest operation for the failure messages.
    std::string Step;
    bool LinesUntouchedSinceReset = true;  // no formatting since the window was emptied
    int32_t ModLine = 0;

    // Gives 0..n-1, and 0 for an empty range without drawing a number. Every random choice comes
    // from Rng, which is what makes a run repeatable from its seed.
    int32_t Rand(int32_t n) { return n <= 0 ? 0 : int32_t(Rng() % uint64_t(n)); }
    bool Chance(int percent) { return Rand(100) < percent; }

    // A quarter of the texts are empty, which makes pure deletions, and the lengths otherwise run
    // from 1 to 48. CR and LF are drawn separately, so lone, paired and reversed breaks all occur.
    String RandomText() {
        int32_t len;
        int r = Rand(100);
        if (r < 25)
            len = 0;
        else if (r < 55)
            len = 1;
        else if (r < 85)
            len = 2 + Rand(7);
        else
            len = 9 + Rand(40);
        String t;
        for (int32_t i = 0; i < len; ++i) {
            int c = Rand(100);
            if (c < 45)
                t += Char(u'a' + Rand(26));
            else if (c < 55)
                t += u' ';
            else if (c < 60)
                t += u'\t';
            else if (c < 68)
                t += Char(13);
            else if (c < 76)
                t += Char(10);
            else if (c < 90) {
                const Char codes[] = {1, 2, 3, 4, 21};
                t += codes[Rand(5)];
            } else if (c < 94)
                t += Char(5 + Rand(4));  // control characters that are no codes
            else
                t += Char(0x3B1 + Rand(900));
        }
        return t;
    }

    // The end of the text is included. The result may lie on an LF, so each user has to cope with
    // that position.
    int32_t RandomPos() {
        int32_t n = int32_t(M.Text.size());
        return Rand(n + 1);
    }

    // Puts the store back to one empty paragraph with one line, or to a loaded text, and brings
    // the model to the same state. The expected windows are read from the store only after
    // ResetMods, when the paragraph count is final. The navigators in Others are kept and only
    // invalidated.
    void Restart() {
        Store().CleanUp();
        ParInfo e;
        e.ParState = {kspOwnTextBuffer};
        Store().Add(&e);
        Store().fTrueLineCount = Store().fVisibleLineCount = 1;
        Memo->InvalidateNavigators(0);
        M = Model();
        // Must follow the reset of M, because LoadShared appends to M.Text.
        if (Chance(40)) LoadShared();
        Static = Chance(50);
        CheckPolicy = Rand(3);
        Store().SetStaticFormat(Static);
        StyleChainValid = true;
        Store().ResetMods();
        LinesUntouchedSinceReset = true;
        ModLine = Store().fModStartLine;
        // The value is the last paragraph that counts as parsed, so -1 means none.
        Store().fLastStartStopParsed = -1;
        ModStart = Store().fModStartPar;
        ModStop = Store().fModStopPar;
        ModLinesOffset = 0;
        LastSSP = -1;
        UpdStart = Store().fUpdateStartPar;
        UpdStop = Store().fUpdateStopPar;
    }

    // A text laid out as loading lays it: one shared buffer, records pointing into it.
    void LoadShared() {
        TParagraphsList& s = Store();
        const int32_t pars = 1 + Rand(40);
        std::vector<String> texts;
        int32_t total = 0;
        for (int32_t i = 0; i < pars; ++i) {
            String t;
            int32_t n = Rand(12);
            for (int32_t c = 0; c < n; ++c) t += Chance(15) ? u' ' : Char(u'a' + Rand(26));
            // In the buffer each paragraph takes its length plus one terminator, while in the text
            // a break takes two units. The two sums therefore differ.
            total += n + 1;
            texts.push_back(t);
        }
        PChar buf = ksStrAlloc(total);
        s.fBufferList.push_back(TBufferRecord{buf, 0, total});
        // Drops the empty paragraph that Restart added, so that the records match the texts one to
        // one.
        s.SetCount(0);
        PChar q = buf;
        int32_t pos = 0;
        for (int32_t i = 0; i < pars; ++i) {
            const String& t = texts[size_t(i)];
            std::memcpy(q, t.data(), t.size() * sizeof(Char));
            q[t.size()] = 0;
            ParInfo p;
            // An empty paragraph has a null text pointer, yet its terminator still takes up a
            // place in the buffer.
            p.ParText = t.empty() ? nullptr : q;
            p.StartOffset = pos;
            p.StartLine = i;
            SetParLength(p, int32_t(t.size()));
            s.Add(&p);
            q += t.size() + 1;
            pos += int32_t(t.size()) + 2;
            if (i > 0) M.Text += u"\r\n";
            M.Text += t;
        }
        // The loop counts a break after every paragraph, and the last one has none. For "ab" and
        // "c" the starts are 0 and 4, pos ends at 7, and the length is 5.
        s.fTextLen = pos - 2;
        s.fTrueLineCount = s.fVisibleLineCount = pars;
        Memo->InvalidateNavigators(0);
    }

    // A new static block over paragraphs that all lie directly in the same block (or in
    // none), as the application makes them.
    void MakeRandomBlock() {
        TParagraphsList& s = Store();
        if (s.Count() < 2) return;
        int32_t a = Rand(s.Count() - 1);
        // The block covers two to seven paragraphs and cannot run past the last one.
        int32_t b = a + 1 + Rand(std::min(6, s.Count() - a - 1));
        const int32_t L = GetParLevel(*Par(a));
        // The test keeps one flag bit per level in a uint32_t, so 31 is the deepest level it can
        // handle.
        if (L >= 31) return;
        for (int32_t i = a; i <= b; ++i) {
            // All paragraphs must lie at level L, and no block may start or end between them.
            // Otherwise the new block would cross an existing one instead of nesting.
            if (GetParLevel(*Par(i)) != L) return;
            if (i > a && kssGetParBlockStartLevel(*Par(i)) != L) return;
            if (i < b && kssGetParBlockEndLevel(*Par(i)) != L) return;
        }
        // Read before the loop overwrites them. The outer ends keep their levels: for two plain
        // paragraphs the first gets start 0, level 1, end 1 and the second start 1, level 1, end
        // 0, which is the chain CheckLevels asks for.
        const int32_t endB = kssGetParBlockEndLevel(*Par(b));
        const int32_t startA = kssGetParBlockStartLevel(*Par(a));
        for (int32_t i = a; i <= b; ++i) {
            pParInfo p = Par(i);
            SetParLevel(*p, L + 1);
            // Levels above 1 need an extended record; CheckLevels reports a compact one.
            if (L + 1 > 1) SetParExtras(*p);
            SetParBlockStartLevel(*p, i == a ? startA : L + 1);
            SetParBlockEndLevel(*p, i == b ? endB : L + 1);
        }
    }

    // Collapses a static block whose first paragraph has one line: its other paragraphs
    // are hidden and carry the collapsed flag of the block's level.
    void CollapseRandomBlock() {
        TParagraphsList& s = Store();
        std::vector<int32_t> heads;
        for (int32_t i = 0; i < s.Count(); ++i)
            if (Par(i)->BlockState.Contains(ksbStartBlock) && GetLineCount(*Par(i)) == 1) heads.push_back(i);
        if (heads.empty()) return;
        const int32_t a = heads[size_t(Rand(int32_t(heads.size())))];
        if (Par(a)->ParState.Contains(kspHidden)) return;
        // Takes the innermost block that the head opens. It reaches to the first paragraph whose
        // end level falls below L.
        const int32_t L = GetParLevel(*Par(a));
        int32_t e = a;
        while (e + 1 < s.Count() && kssGetParBlockEndLevel(*Par(e)) >= L) ++e;
        for (int32_t q = a; q <= e; ++q) SetParCollapsed(*Par(q), L, true);
        int32_t hidden = 0;
        for (int32_t q = a + 1; q <= e; ++q) {
            pParInfo p = Par(q);
            if (!p->ParState.Contains(kspHidden)) {
                p->ParState.Include(kspHidden);
                hidden += GetLineCount(*p);
            }
            p->StartLine = Par(a)->StartLine + 1;
        }
        s.UpdateLines(e + 1, -hidden);
        // Only the visible count falls; the true line count includes hidden paragraphs and stays
        // as it is.
        s.fVisibleLineCount -= hidden;
        InvalidateNavs(Memo->INavigators(), 0, INT32_MAX);
    }

    // Block levels nest: each paragraph starts at the level the one before it ends at.
    std::string CheckLevels() {
        TParagraphsList& s = Store();
        int32_t before = 0;
        for (int32_t i = 0; i < s.Count(); ++i) {
            const ParInfo& p = *s.ParAt(i);
            int32_t lv = GetParLevel(p), st = kssGetParBlockStartLevel(p), en = kssGetParBlockEndLevel(p);
            if (st != before) return "paragraph " + std::to_string(i) + " starts at level " + std::to_string(st) + " after " + std::to_string(before);
            if (st > lv || en > lv) return "paragraph " + std::to_string(i) + ": levels above its own";
            if (lv > 1 && !p.HasExtra()) return "paragraph " + std::to_string(i) + ": deep level in a compact record";
            before = en;
        }
        if (before != 0) return "the text ends inside a block";
        return {};
    }

    // A located navigator's caches agree with a fresh computation at its position.
    std::string CheckNav(TKestoNavigator* n, const char* Name) {
        if (!n->IsLocated()) return {};
        TParagraphsList& s = Store();
        // A new navigator has no cached position to start from, so its answers serve as the
        // reference for the caches of n.
        TKestoNavigator fresh(Memo.get());
        fresh.SetPos(n->Pos());
        std::string who = std::string(Name) + " at " + std::to_string(n->Pos());
        if (fresh.ParNumber() != n->CachedParNb()) return who + ": paragraph " + std::to_string(n->CachedParNb());
        if (fresh.ParOffset() != n->CachedOffset()) return who + ": offset " + std::to_string(n->CachedOffset());
        if (fresh.Par() != s.ParAt(n->CachedParNb()) || n->Par() != fresh.Par()) return who + ": record";
        const ParInfo& p = *fresh.Par();
        int32_t off = n->CachedOffset();
        // The value -1 means that nothing is cached. At an offset that holds codes, any number
        // from those before it to those up to and including it is accepted: with codes at 2, 5, 5,
        // 8 and offset 5, that is 1 to 3.
        if (n->CachedDynNb() != -1) {
            int32_t lo = 0, hi = 0;
            for (const DynInfoRec& c : GetDynArray(p)) {
                if (c.DynOffset < off) ++lo;
                if (c.DynOffset <= off) ++hi;
            }
            if (n->CachedDynNb() < lo || n->CachedDynNb() > hi) return who + ": dynamic number " + std::to_string(n->CachedDynNb());
        }
        if (n->CachedParLine() != -1) {
            int32_t l = n->CachedParLine();
            if (l >= GetLineCount(p)) return who + ": line beyond the table";
            TLinesList ll;
            ll.LLPar = const_cast<pParInfo>(&p);
            LineInfo li = ll.GetItem(l);
            // An offset at a wrap point may belong to the line that stops there or to the one that
            // starts there, so both bounds are inclusive. The last line has no upper check.
            bool last = l == GetLineCount(p) - 1;
            if (off < li.Start || (!last && off > li.Stop)) return who + ": line " + std::to_string(l);
        }
        return {};
    }

    void AddRandomCode() {
        int32_t pos = RandomPos();
        // A code belongs to a paragraph and may stand at its end, but not between CR and LF.
        if (pos < int32_t(M.Text.size()) && M.Text[size_t(pos)] == 10) --pos;
        int32_t par = M.ParOf(pos);
        pParInfo p = Par(par);
        int32_t off = pos - p->StartOffset;
        int32_t id = NextCodeId++;
        DynInfoRec r;
        r.DynOffset = off;
        r.DynStyle = Chance(70) ? uint8_t(ksDynActive | Rand(64)) : 0;
        r.Context = id;
        SetParExtras(*p);
        TDynInfoArray& c = p->ParExtra()->DynCodes;
        // A new code goes behind the others at the same offset. The model's list below follows the
        // same rule, and only so can CheckAll compare the two lists index by index.
        size_t i = 0;
        while (i < c.size() && c[i].DynOffset <= off) ++i;
        c.insert(c.begin() + std::ptrdiff_t(i), r);
        size_t j = 0;
        while (j < M.Codes.size() && M.Codes[j].Pos <= pos) ++j;
        M.Codes.insert(M.Codes.begin() + std::ptrdiff_t(j), ModelCode{pos, id});
        InvalidateNavs(Memo->INavigators(), p->StartOffset, par);
    }

    void SetRandomStartAttrib() {
        int32_t par = Rand(Store().Count());
        DynInfoRec r;
        r.DynStyle = ksDynActive | uint8_t(Rand(64));
        r.Context = -NextCodeId++;
        SetStartDynAttrib(*Par(par), &r, true);
    }

    // The formatter's part: a new line table for one paragraph.
    void FormatRandomParagraph() {
        TParagraphsList& s = Store();
        int32_t par = Rand(s.Count());
        pParInfo p = Par(par);
        int32_t len = GetParLength(*p);
        // A paragraph of fewer than two units cannot be wrapped and gets one line.
        int32_t lines = len >= 2 ? 1 + Rand(std::min(4, len)) : 1;
        std::vector<int32_t> stops;
        for (int32_t i = 1; i < lines; ++i) stops.push_back(1 + Rand(len - 1));
        std::sort(stops.begin(), stops.end());
        // Equal stops would make empty lines. For a length of 10, the stops 3, 7, 3 become 3, 7
        // and 10, which makes three lines instead of four.
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
        stops.push_back(len);
        // Must be read before SetCount changes the table, or the difference below would be zero.
        int32_t old = GetLineCount(*p);
        TLinesList ll;
        ll.LLPar = p;
        ll.SetCount(int32_t(stops.size()));
        int32_t start = 0;
        TKestoFontStyles st = GetStartAttrib(*p);
        for (size_t i = 0; i < stops.size(); ++i) {
            LineInfo li;
            li.Start = start;
            li.Stop = stops[i];
            // As the layout does: from a tab inside the line or from its start; the last
            // line is not justified.
            li.JustifyStart = i + 1 == stops.size() ? len : Chance(50) ? start : start + Rand(stops[i] - start + 1);
            li.StartAttrib = st;
            // Codes exactly at the line start belong to this line, so only those before it are
            // counted.
            uint32_t dn = 0;
            for (const DynInfoRec& c : GetDynArray(*p))
                if (c.DynOffset < start) ++dn;
            li.StartDynNb = dn;
            // Carries the style over the line, so st is the start style of the next one.
            for (int32_t o = start; o < stops[i]; ++o) XORStyleCode(st, p->ParText[o]);
            ll.SetItem(int32_t(i), li);
            start = stops[i];
        }
        int32_t delta = int32_t(stops.size()) - old;
        s.fTrueLineCount += delta;
        // A hidden paragraph takes no visible lines, so new lines in it change only the true
        // count.
        if (!p->ParState.Contains(kspHidden)) {
            s.UpdateLines(par + 1, delta);
            s.fVisibleLineCount += delta;
        }
        p->ParState.Include(kspFormatted);
        InvalidateNavs(Memo->INavigators(), p->StartOffset, par);
    }

    // Returns an empty string when all agrees, else the first difference. The text comes first,
    // because offsets and codes mean little once it differs. fModStartLine is not covered here;
    // RunReplacement checks it.
    std::string CheckAll() {
        TParagraphsList& s = Store();
        String text = StoreText(s);
        if (text != M.Text) return "text " + Show(text) + " expected " + Show(M.Text);
        if (s.fTextLen != int32_t(M.Text.size())) return "fTextLen";
        std::string e = CheckStore(s);
        if (!e.empty()) return e;
        if (StyleChainValid) {
            e = CheckStyleChain(s);
            if (!e.empty()) return e;
        }
        e = CheckLevels();
        if (!e.empty()) return e;
        std::vector<ModelCode> codes;
        for (int32_t i = 0; i < s.Count(); ++i)
            for (const DynInfoRec& c : GetDynArray(*s.ParAt(i))) codes.push_back({s.ParAt(i)->StartOffset + c.DynOffset, c.Context});
        if (codes.size() != M.Codes.size()) return "code count " + std::to_string(codes.size()) + " expected " + std::to_string(M.Codes.size());
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i].Pos != M.Codes[i].Pos || codes[i].Id != M.Codes[i].Id)
                return "code " + std::to_string(i) + " at " + std::to_string(codes[i].Pos) + " expected " + std::to_string(M.Codes[i].Pos);
        if (s.fModStartPar != ModStart || s.fModStopPar != ModStop || s.fModLinesOffset != ModLinesOffset)
            return "modification window " + std::to_string(s.fModStartPar) + ".." + std::to_string(s.fModStopPar) + " expected " +
                   std::to_string(ModStart) + ".." + std::to_string(ModStop);
        if (s.fLastStartStopParsed != LastSSP) return "fLastStartStopParsed";
        if (s.fUpdateStartPar != UpdStart || s.fUpdateStopPar != UpdStop)
            return "update window " + std::to_string(s.fUpdateStartPar) + ".." + std::to_string(s.fUpdateStopPar) + " expected " +
                   std::to_string(UpdStart) + ".." + std::to_string(UpdStop);
        e = CheckNav(Nav1, "Nav1");
        if (e.empty()) e = CheckNav(Nav2, "Nav2");
        for (size_t i = 0; i < Others.size() && e.empty(); ++i) e = CheckNav(Others[i], "navigator");
        return e;
    }

    // The static blocks a replacement of P1..P2 unfolds before it changes anything, as
    // paragraph ranges before the change: the blocks whose first paragraph P1 is (when it
    // shows), and every block around P1..P2 when the change joins two blocks of one level.
    // Unfolding widens the modification window over each block it visits.
    // Flags receives the collapsed flags (bit l for level l) of every paragraph after it.
    void UnfoldWindow(int32_t P1, int32_t P2, int32_t& From, int32_t& To, std::vector<uint32_t>& flags) {
        TParagraphsList& s = Store();
        // An empty range, with To at -1, tells the caller that nothing is unfolded.
        From = INT32_MAX;
        To = -1;
        flags.assign(size_t(s.Count()), 0);
        for (int32_t i = 0; i < s.Count(); ++i)
            for (int32_t l = 1; l <= GetParLevel(*Par(i)); ++l)
                if (kssGetParCollapsed(*Par(i), l)) flags[size_t(i)] |= 1u << l;
        // Clears the flag of level l over the whole block and widens the range. The head must be
        // the paragraph where that block starts, since the search runs only forward.
        auto unfold = [&](int32_t head, int32_t l) {
            int32_t e = head;
            while (e + 1 < s.Count() && kssGetParBlockEndLevel(*Par(e)) >= l) ++e;
            for (int32_t q = head; q <= e; ++q) flags[size_t(q)] &= ~(1u << l);
            From = std::min(From, head);
            To = std::max(To, e);
        };
        const ParInfo& p1 = *Par(P1);
        if (!p1.ParState.Contains(kspHidden))
            for (int32_t l = GetParLevel(p1); l > kssGetParBlockStartLevel(p1); --l)
                if (flags[size_t(P1)] & (1u << l)) unfold(P1, l);
        // A paragraph after P1 that starts below Lim shows that P1 and P2 lie in different blocks.
        // With two neighbouring blocks of level 1, the head of the second starts at level 0, which
        // is below 1, so removing across it joins them.
        const int32_t Lim = std::min(GetParLevel(p1), GetParLevel(*Par(P2)));
        bool joins = false;
        for (int32_t q = P1 + 1; q <= P2; ++q) joins = joins || kssGetParBlockStartLevel(*Par(q)) < Lim;
        if (!joins) return;
        for (int32_t q = P1; q <= P2; ++q) {
            if (flags[size_t(q)] == 0) continue;
            // Once a paragraph has any flag, the blocks around it are visited at all its levels,
            // collapsed or not, because each visit widens the window.
            for (int32_t l = 1; l <= GetParLevel(*Par(q)); ++l) {
                int32_t head = q;
                while (head > 0 && kssGetParBlockStartLevel(*Par(head)) >= l) --head;
                if (kssGetParBlockStartLevel(*Par(head)) < l) unfold(head, l);
            }
        }
    }

    // Whether paragraph i is hidden once the unfolding left the flags given.
    bool HiddenAfterUnfold(int32_t i, const std::vector<uint32_t>& flags) {
        if (!Par(i)->ParState.Contains(kspHidden)) return false;
        const int32_t S = kssGetParBlockStartLevel(*Par(i));
        // The mask covers levels 1 to S, for S = 2 the value 6. Levels above S are blocks that
        // this paragraph opens itself, and their collapse hides only the paragraphs after it.
        return (flags[size_t(i)] & ((2u << S) - 2)) != 0;
    }

    void RunReplacement() {
        TParagraphsList& s = Store();
        int32_t a = RandomPos(), b;
        int r = Rand(100);
        if (r < 40)
            b = a;
        else if (r < 80)
            b = std::min(int32_t(M.Text.size()), a + Rand(12));
        else
            b = RandomPos();
        // Above 2500 units the range starts in the first half and may reach almost to the end,
        // which keeps the text from growing without limit.
        if (M.Text.size() > 2500) {
            a = Rand(int32_t(M.Text.size()) / 2);
            b = a + Rand(int32_t(M.Text.size()) - a);
        }
        if (b < a) std::swap(a, b);
        String t = RandomText();
        const bool trim = Chance(40);
        const bool check = CheckPolicy == 0 ? true : CheckPolicy == 1 ? false : Chance(50);
        Step = "replace " + std::to_string(a) + ".." + std::to_string(b) + " by " + Show(t) + (trim ? " trim" : "") +
               (check ? " check" : "") + (Static ? " static" : "");

        // Snapshot of line counts and the ends before the change.
        std::vector<int32_t> lines(size_t(s.Count()));
        for (int32_t i = 0; i < s.Count(); ++i) lines[size_t(i)] = GetLineCount(*s.ParAt(i));
        const int32_t trueBefore = s.fTrueLineCount;
        const int32_t oldCount = s.Count();
        const TParStates parseMarks{kspSSDone, kspKeywDone};
        std::vector<TParStates> marks(size_t(s.Count()));
        for (int32_t i = 0; i < s.Count(); ++i) marks[size_t(i)] = s.ParAt(i)->ParState * parseMarks;

        // The model already holds the new text after this call, while P1 and P2 number the old
        // paragraphs and need the copy. Everything read from the store up to InsertBuf must also
        // be read before it.
        Model before = M;
        Expected ex = M.Replace(a, b, t, Static, trim, check);
        const int32_t P1 = before.ParOf(ex.A), P2 = before.ParOf(ex.B);
        bool wasExtended = Par(P1)->HasExtra();
        const int32_t startLineP1 = Par(P1)->StartLine;
        int32_t unfoldFrom, unfoldTo;
        std::vector<uint32_t> flags;
        UnfoldWindow(P1, P2, unfoldFrom, unfoldTo, flags);
        const int32_t unfoldLine = unfoldTo >= 0 ? int32_t(Par(unfoldFrom)->StartLine) : 0;
        // The paragraph after the range continues at a lower level when the range ends blocks.
        bool nextLevelChanges = false;
        if (P2 > P1 || ex.Breaks > 0) {
            // K is the level left at the end of the changed range. Removing from a plain paragraph
            // into the middle of a level 1 block gives K = 0 against an end level of 1, so the
            // paragraph behind the range now opens the block.
            int32_t K = std::min(GetParLevel(*Par(P1)), kssGetParBlockEndLevel(*Par(P2)));
            for (int32_t i = P1; i <= P2; ++i) K = std::min(K, GetParLevel(*Par(i)));
            // ... and it widens the window when it shows or is made to show.
            nextLevelChanges = K < kssGetParBlockEndLevel(*Par(P2)) && P2 + 1 < oldCount &&
                               (!HiddenAfterUnfold(P2 + 1, flags) || !(flags[size_t(P2 + 1)] & ((2u << K) - 2)));
        }
        const int32_t visibleBefore = s.fVisibleLineCount;
        // The first line after the text, where an empty modification window starts from.
        const int32_t lastLine = Par(oldCount - 1)->StartLine + GetLineCount(*Par(oldCount - 1));
        int32_t lineEarly = 0, lineLate = 0;  // line of the start: earlier / later at a wrap point
        {
            TLinesList ll;
            ll.LLPar = Par(P1);
            const int32_t o1 = ex.A - Par(P1)->StartOffset;
            for (int32_t l = 1; l < ll.Count(); ++l) {
                // With lines starting at 0, 4 and 8, an offset of 4 gives 0 as the earlier line
                // and 1 as the later.
                if (ll.GetItem(l).Start < o1) lineEarly = l;
                if (ll.GetItem(l).Start <= o1) lineLate = l;
            }
        }

        std::vector<int32_t> othersBefore;
        for (TKestoNavigator* n : Others) othersBefore.push_back(n->Pos());
        // The navigators get the raw positions. The store has to normalise and trim by itself, and
        // the checks below compare the result with ex.A and the end of the inserted text.
        Nav1->SetPos(a);
        Nav2->SetPos(b);
        Replace got;
        s.InsertBuf(t.c_str(), Nav1, Nav2, trim, check, got.LengthChange, got.LinesChange, got.RemovedDyn);
        const int32_t change = int32_t(ex.Inserted.size()) - (ex.B - ex.A);
        ASSERT_EQ(got.LengthChange, change) << Step;
        ASSERT_EQ(got.RemovedDyn, ex.RemovedDyn) << Step;
        ASSERT_EQ(Nav1->Pos(), ex.A) << Step;
        ASSERT_EQ(Nav2->Pos(), ex.A + int32_t(ex.Inserted.size())) << Step;
        ASSERT_EQ(got.LinesChange, s.fTrueLineCount - trueBefore) << Step;
        if (!ex.StyleChainKept) StyleChainValid = false;

        const int32_t parChange = s.Count() - oldCount;
        // A range over three paragraphs replaced by a text with one break gives 1 - 2 = -1.
        ASSERT_EQ(parChange, ex.Breaks - (P2 - P1)) << Step;
        const bool several = P2 > P1 || ex.Breaks > 0;
        // Line counts: untouched paragraphs keep theirs, new ones have one line.
        for (int32_t i = 0; i < s.Count(); ++i) {
            int32_t lc = GetLineCount(*s.ParAt(i));
            if (i < P1)
                ASSERT_EQ(lc, lines[size_t(i)]) << Step << " paragraph " << i;
            else if (i > P1 + ex.Breaks)
                ASSERT_EQ(lc, lines[size_t(i - parChange)]) << Step << " paragraph " << i;
            else if (several)
                ASSERT_EQ(lc, 1) << Step << " new paragraph " << i;
            else if (!(ex.RemovedDyn && wasExtended))
                ASSERT_EQ(lc, lines[size_t(i)]) << Step;
            else
                ASSERT_LE(lc, lines[size_t(i)]) << Step;
        }
        // Parse marks: the first paragraph keeps those of P1, less what the tail of P2 lacks
        // when it takes that tail (a tail owing sections owes keywords too); new paragraphs
        // after it have none.
        for (int32_t i = 0; i < s.Count(); ++i) {
            TParStates want;
            if (i < P1) {
                want = marks[size_t(i)];
            } else if (i > P1 + ex.Breaks) {
                want = marks[size_t(i - parChange)];
            } else if (i == P1) {
                want = marks[size_t(P1)];
                if (ex.Breaks == 0 && P2 > P1) {
                    if (!marks[size_t(P2)].Contains(kspSSDone)) want = {};
                    if (!marks[size_t(P2)].Contains(kspKeywDone)) want.Exclude(kspKeywDone);
                }
            }
            ASSERT_TRUE(s.ParAt(i)->ParState * parseMarks == want) << Step << " parse marks of paragraph " << i;
        }
        // Start attributes of the new paragraphs after the first (no hidden paragraphs here).
        if (ex.Breaks > 0) {
            pParInfo first = s.ParAt(P1);
            int32_t dn = 0;
            for (const DynInfoRec& c : GetDynArray(*first))
                if (c.DynOffset < Nav1->ParOffset()) ++dn;
            // The last code left before the start decides. Without one, the new paragraphs share
            // the start attribute record of the first, compared by address. An active code is
            // compared by content, and after an inactive one the default record is expected.
            const DynInfoRec* inForce = dn == 0 ? GetStartDynAttrib(*first) : &GetDynArray(*first)[size_t(dn - 1)];
            for (int32_t m = 1; m <= ex.Breaks; ++m) {
                pDynInfoRec a1 = GetStartDynAttrib(*s.ParAt(P1 + m));
                if (dn == 0)
                    ASSERT_EQ(a1, GetStartDynAttrib(*first)) << Step;
                else if (inForce->IsActive())
                    ASSERT_TRUE(a1->Context == inForce->Context && a1->DynStyle == inForce->DynStyle) << Step;
                else
                    ASSERT_EQ(a1, &ksDefaultDynInfo) << Step;
            }
        }

        // Windows.
        const bool openedEmpty = ModStop < ModStart;
        // Makes the minimum below choose the changed paragraphs whatever the empty window held.
        if (ModStop < ModStart) ModStart = oldCount;
        if (unfoldTo >= 0) {
            ModStart = std::min(ModStart, unfoldFrom);
            ModStop = std::max(ModStop, unfoldTo);
            if (LastSSP >= unfoldFrom) LastSSP = unfoldFrom - 1;
        }
        if (ModStart >= P1) ModStart = P1;
        if (ModStop < P2) ModStop = P2;
        if (LastSSP >= P1) LastSSP = P1 - 1;
        // The stop was compared in the old numbering and is moved only now. With P1 = 2, P2 = 4
        // and one break, a stop of 4 becomes 3, the last new paragraph.
        if (several) {
            ModStop += parChange + (nextLevelChanges ? 1 : 0);
            // A window wholly behind the range moves with it, and one that the range touches
            // starts at P1. The stop moves if it lies behind P2; otherwise it reaches to the last
            // new paragraph. A break added in paragraph 5 thus turns the window 1..2 into 1..6.
            if (P1 < UpdStart) UpdStart = P2 < UpdStart ? UpdStart + parChange : P1;
            if (P1 < UpdStop && P2 < UpdStop)
                UpdStop += parChange;
            else
                UpdStop = P1 + ex.Breaks;
        }
        ModLinesOffset += s.fVisibleLineCount - visibleBefore;
        // The first touched line: the line of the start in the layout before the change (an
        // offset at a wrap point may count to either line).
        if (LinesUntouchedSinceReset) {
            int32_t lo = ModLine, hi = ModLine;
            if (openedEmpty) lo = hi = lastLine;
            lo = std::min(lo, startLineP1 + lineEarly);
            hi = std::min(hi, startLineP1 + lineLate);
            if (unfoldTo >= 0) {
                lo = std::min(lo, unfoldLine);
                hi = std::min(hi, unfoldLine);
            }
            ASSERT_TRUE(s.fModStartLine == lo || s.fModStartLine == hi)
                << Step << ": fModStartLine " << s.fModStartLine << " expected " << lo << " or " << hi;
        }
        // Taken over from the store even when the check was skipped, so that the next step starts
        // from the value in force.
        ModLine = s.fModStartLine;

        // The control moves the other navigators (with the range after trimming).
        Memo->AdjustNavigators(Nav1, Nav2, ex.A, ex.B, P2, change, parChange);
        for (size_t i = 0; i < Others.size(); ++i) {
            int32_t p = othersBefore[i], want = p;
            if (p > ex.B)
                want = p + change;
            else if (p >= ex.A)
                want = Others[i]->AdjustRight() ? ex.A + int32_t(ex.Inserted.size()) : ex.A;
            ASSERT_EQ(Others[i]->Pos(), want) << Step << " navigator " << i << " was at " << p;
        }
    }

    void RunOther() {
        TParagraphsList& s = Store();
        int r = Rand(100);
        if (r < 8) {
            Step = "make block";
            MakeRandomBlock();
        } else if (r < 12) {
            Step = "collapse block";
            CollapseRandomBlock();
            // Collapsing and formatting renumber lines, so the recorded first line can no longer
            // be predicted until the windows are reset.
            LinesUntouchedSinceReset = false;
        } else if (r < 35) {
            Step = "add code";
            AddRandomCode();
        } else if (r < 60) {
            Step = "format";
            FormatRandomParagraph();
            LinesUntouchedSinceReset = false;
        } else if (r < 65) {
            Step = "start attribute";
            SetRandomStartAttrib();
        } else if (r < 75) {
            Step = "reset windows";
            s.ResetMods();
            LinesUntouchedSinceReset = true;
            ModLine = s.fModStartLine;
            ModStart = s.fModStartPar;
            ModStop = s.fModStopPar;
            ModLinesOffset = 0;
            if (Chance(50)) {
                s.MarkUnformatted();
                UpdStart = 0;
                UpdStop = s.Count() - 1;
            } else {
                // The start may equal the paragraph count and the stop may lie one before the
                // start, so empty windows are covered too. The stop does not exceed the last
                // paragraph.
                s.fUpdateStartPar = UpdStart = Rand(s.Count() + 1);
                s.fUpdateStopPar = UpdStop = UpdStart - 1 + Rand(s.Count() - UpdStart + 1);
            }
            s.fLastStartStopParsed = LastSSP = Rand(s.Count()) - 1;
        } else if (r < 83) {
            Step = "parse marks";
            pParInfo p = Par(Rand(s.Count()));
            p->ParState -= TParStates{kspSSDone, kspKeywDone};
            if (Chance(60)) p->ParState.Include(kspSSDone);
            if (Chance(60)) p->ParState.Include(kspKeywDone);
        } else {
            Step = "move navigators";
            for (TKestoNavigator* n : Others)
                if (Chance(50)) {
                    n->SetPos(RandomPos());
                    // Asking for the line and the code number at random lets later steps meet
                    // navigators in different cache states.
                    if (Chance(50)) n->ParLine();
                    if (Chance(50)) n->DynNb();
                }
        }
    }
};

TEST_F(StoreModelTest, RandomReplacementsAgreeWithTheModel) {
    uint64_t seed = std::random_device{}();
    // Base 0 also accepts a seed written in hexadecimal with a 0x prefix.
    if (const char* e = std::getenv("KESTO_STORE_SEED")) seed = std::strtoull(e, nullptr, 0);
    int steps = kDefaultSteps;
    if (const char* e = std::getenv("KESTO_STORE_STEPS")) steps = std::atoi(e);
    std::cout << "store model test: KESTO_STORE_SEED=" << seed << " KESTO_STORE_STEPS=" << steps << std::endl;
    RecordProperty("seed", std::to_string(seed));
    Rng.seed(seed);

    for (int i = 0; i < 6; ++i) {
        auto* n = new TKestoNavigator(Memo.get());  // freed by the control
        n->SetAdjustRight(i % 2 == 1);
        Others.push_back(n);
    }
    Restart();
    int replacements = 0;
    // The limit counts replacements, while step counts the other operations too and so runs ahead
    // of it.
    for (int step = 0; replacements < steps; ++step) {
        if (step % 3000 == 2999) Restart();
        if (Chance(80)) {
            RunReplacement();
            ++replacements;
        } else {
            RunOther();
        }
        // A failed ASSERT in RunReplacement leaves only that method. Without this test the loop
        // would go on with a model and a store that no longer match.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "seed " << seed << ", step " << step;
            return;
        }
        std::string e = CheckAll();
        ASSERT_EQ(e, "") << "seed " << seed << ", step " << step << ": " << Step;
    }
}

}  // namespace
}  // namespace kesto::storetest

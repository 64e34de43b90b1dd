// The number highlighter alone on a control.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include "../HilitFixture.h"
#include "highlighters/NbHilit.h"

namespace kesto::hilittest {
namespace {

// A word is judged as a whole: "12a" and "-5" fail because of one character, while "1.5;2,3" falls
// into four numbers at its delimiters. A prefix alone counts, as "$" and "0x" show, and the x of
// the C form must be small, so "0XFF" stays plain.
TEST(NumberHighlighter, WordsThatAreNumbers) {
    struct Case {
        bool CTypeHex;
        const char16_t* Text;
        const char* Marks;  // '+' marked
    } cases[] = {
        {false, u"123 12a -5 7", "+++........+"}, {false, u"$1F $1G $ x", "+++.....+.."},
        {true, u"0xff 0XFF 0x", "++++......++"},  {false, u"0xff 10", ".....++"},
        {false, u"1.5;2,3", "+.+.+.+"},
    };
    for (const Case& c : cases) {
        TNumberHighlighter h(nullptr);
        h.SetCTypeHex(c.CTypeHex);
        auto m = NewMemo(&h, c.Text);
        std::string got;
        // 3000 is the highlighter's default context, which tells its marks from plain text at 0.
        for (int32_t x : Contexts(*m, 0)) got += x == 3000 ? '+' : '.';
        EXPECT_EQ(got, c.Marks) << StringToUtf8(c.Text);
        m->SetHighlighter(nullptr);
    }
}

// The colour clNone is laid in the record as -1, and a number's record gives the word's length as
// both start and stop key length.
TEST(NumberHighlighter, DefaultsAndTheRecordLaid) {
    TNumberHighlighter h(nullptr);
    EXPECT_EQ(h.ContextNum(), 3000);
    EXPECT_EQ(h.Foreground(), 255);
    EXPECT_EQ(h.Background(), clNone);
    EXPECT_FALSE(h.CTypeHex());
    h.SetStyle({fsBold});
    h.SetAltFont(true);
    auto m = NewMemo(&h, u"42");
    const DynInfoRec r = Attributes(*m, 0)[0];
    // The mask keeps the low six bits; of these, bold and the alternative font set one each, which
    // makes 0x21.
    EXPECT_EQ(r.DynStyle & 0x3F, 0x21);
    EXPECT_EQ(r.Foregnd, 255);
    EXPECT_EQ(r.Backgnd, -1);
    EXPECT_EQ(r.StartKlen, 2);
    EXPECT_EQ(r.StopKLen, 2);
    EXPECT_EQ(DynToLevel(r), 0);
    m->SetHighlighter(nullptr);
}

TEST(NumberHighlighter, ZonesScopeAndQuery) {
    // A control section of context 9 around the middle number.
    auto run = [](TNumberHighlighter& h) {
        auto m = std::make_unique<TKestoMemo>(nullptr);
        // The pair belongs to the control, so the number highlighter meets a section it did not
        // open. It covers offsets 2 to 6, with the middle number at 4.
        m->StartStopKeys()->AddStartStopKey(u"<", u">", {woMatchCase}, {}, 9, 0, clNone, clNone,
                                            false);
        m->SetHighlighter(&h);
        m->SetText(u"1 < 2 > 3");
        ParseAll(*m);
        std::string got;
        for (int32_t x : Contexts(*m, 0)) got += x == 3000 ? '+' : x == 9 ? 's' : '.';
        m->SetHighlighter(nullptr);
        return got;
    };
    TNumberHighlighter plain(nullptr);
    // With scope and priority both 0, numbers are marked only outside the section.
    EXPECT_EQ(run(plain), "+.sssss.+");
    TNumberHighlighter scoped(nullptr);
    scoped.SetScope(9);
    EXPECT_EQ(run(scoped), "..ss+ss..");
    TNumberHighlighter everywhere(nullptr);
    // Priority 1 is above that of the control's section, so numbers show inside it as well as
    // outside.
    everywhere.SetPriority(1);
    EXPECT_EQ(run(everywhere), "+.ss+ss.+");
    TNumberHighlighter asked(nullptr);
    std::vector<int> scopes;
    // The handler gets the context around the number as Scope, and its answer replaces the
    // highlighter's own: it allows context 9 and forbids plain text, the reverse of the default.
    asked.OnQueryHilit = [&](TObject*, int16_t Scope, bool& DoHilit) {
        scopes.push_back(Scope);
        DoHilit = Scope == 9;
    };
    EXPECT_EQ(run(asked), "..ss+ss..");
    EXPECT_FALSE(scopes.empty());
}

// The a goes in at offset 5, but the word begins at 2. Looking only from the edit onwards would
// leave "123" marked or take "456" for a number.
TEST(NumberHighlighter, EditInsideALongWordReexaminesItFromItsStart) {
    TNumberHighlighter h(nullptr);
    auto m = NewMemo(&h, u"x 123456 y");
    m->SetSelStart(5);
    m->SetSelText(u"a");
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "...........");
    m->SetSelStart(5);
    m->SetSelLength(1);
    // Typing over the selected a joins the digits again, so seven of them, offsets 2 to 8, must be
    // marked as one number.
    m->SetSelText(u"9");
    ParseAll(*m);
    std::string got;
    for (int32_t x : Contexts(*m, 0)) got += x == 3000 ? '+' : '.';
    EXPECT_EQ(got, "..+++++++..");
    m->SetHighlighter(nullptr);
}


// The walk that jumps from digit to digit, taken when the answer to OnQueryHilit is known
// without asking, marks what the walk over every word and code marks (forced here by a
// handler of the same answers that the walk cannot see through).
TEST(NumberHighlighter, TheWalkByDigitsMarksWhatTheWalkByCodesMarks) {
    const char16_t* const pieces[] = {u"12",  u"$1F", u"0x2a", u"7",  u"$",  u"a7",  u"7a", u" ",
                                      u" ",   u"<",   u">",    u"[",  u"]",  u"\r\n", u"x", u"9.5",
                                      u"$$1", u";",   u"<7",   u"7>", u"é1", u"1é", u"5", u"6", u"356"};
    auto run = [](TNumberHighlighter& h, const String& text) {
        auto m = std::make_unique<TKestoMemo>(nullptr);
        m->StartStopKeys()->AddStartStopKey(u"<", u">", {woMatchCase}, {}, 9, 0, clNone, clNone, false);
        // This section has context 0, the same as plain text, so numbers inside it may count for
        // scope zero although a section is open.
        m->StartStopKeys()->AddStartStopKey(u"[", u"]", {woMatchCase}, {}, 0, 0, clNone, clNone, false);
        // Keys of word characters: codes inside words.
        m->StartStopKeys()->AddStartStopKey(u"5", u"6", {woMatchCase}, {}, 4, 0, clNone, clNone, false);
        m->SetHighlighter(&h);
        m->SetText(text);
        ParseAll(*m);
        return m;
    };
    struct Setup {
        const char* Name;
        // Both functions of a setup must lead to the same answers. Only then does a difference
        // between the two controls point to the walk and not to the settings.
        std::function<void(TNumberHighlighter&)> Known, Opaque;
    } setups[] = {
        {"scope zero", [](TNumberHighlighter& h) { h.OnQueryHilit = TNumbersAtScopeZero(); },
         [](TNumberHighlighter& h) {
             h.OnQueryHilit = [](TObject*, int16_t Scope, bool& DoHilit) { DoHilit = Scope == 0; };
         }},
        {"no handler, scope 9", [](TNumberHighlighter& h) { h.SetScope(9); },
         [](TNumberHighlighter& h) {
             h.SetScope(9);
             // An empty handler leaves DoHilit as the highlighter set it, so its mere presence
             // forces the slower walk without changing an answer.
             h.OnQueryHilit = [](TObject*, int16_t, bool&) {};
         }},
        {"no handler, hex, '$' a delimiter", [](TNumberHighlighter& h) {
             h.SetCTypeHex(true);
             h.SetSeparators(u" ;<>[]$");
         },
         [](TNumberHighlighter& h) {
             h.SetCTypeHex(true);
             h.SetSeparators(u" ;<>[]$");
             h.OnQueryHilit = [](TObject*, int16_t, bool&) {};
         }},
    };
    for (const Setup& s : setups) {
        int marked = 0;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 rng(seed);
            std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
            String text;
            for (int i = 0; i < 120; ++i) text += pieces[pick(rng)];
            // Declared before the controls that use them, so they are destroyed after them.
            TNumberHighlighter known(nullptr), opaque(nullptr);
            s.Known(known);
            s.Opaque(opaque);
            auto a = run(known, text), b = run(opaque, text);
            ASSERT_EQ(DiffShown(*a, *b), "") << s.Name << ", seed " << seed;
            // The marked characters are counted over all 40 seeds, because two controls without a
            // single number would also compare equal.
            for (int32_t p = 0; p < a->ParagraphCount(); ++p)
                for (int32_t x : Contexts(*a, p)) marked += x == 3000;
            a->SetHighlighter(nullptr);
            b->SetHighlighter(nullptr);
        }
        EXPECT_GT(marked, 20) << s.Name;  // the texts do hold numbers where they may stand
    }
}

}  // namespace
}  // namespace kesto::hilittest

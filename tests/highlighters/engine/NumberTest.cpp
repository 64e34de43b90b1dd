// The number highlighter alone on a control.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/NbHilit.h"

namespace kesto::hilittest {
namespace {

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
        for (int32_t x : Contexts(*m, 0)) got += x == 3000 ? '+' : '.';
        EXPECT_EQ(got, c.Marks) << StringToUtf8(c.Text);
        m->SetHighlighter(nullptr);
    }
}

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
    EXPECT_EQ(run(plain), "+.sssss.+");
    TNumberHighlighter scoped(nullptr);
    scoped.SetScope(9);
    EXPECT_EQ(run(scoped), "..ss+ss..");
    TNumberHighlighter everywhere(nullptr);
    everywhere.SetPriority(1);
    EXPECT_EQ(run(everywhere), "+.ss+ss.+");
    TNumberHighlighter asked(nullptr);
    std::vector<int> scopes;
    asked.OnQueryHilit = [&](TObject*, int16_t Scope, bool& DoHilit) {
        scopes.push_back(Scope);
        DoHilit = Scope == 9;
    };
    EXPECT_EQ(run(asked), "..ss+ss..");
    EXPECT_FALSE(scopes.empty());
}

TEST(NumberHighlighter, EditInsideALongWordReexaminesItFromItsStart) {
    TNumberHighlighter h(nullptr);
    auto m = NewMemo(&h, u"x 123456 y");
    m->SetSelStart(5);
    m->SetSelText(u"a");
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "...........");
    m->SetSelStart(5);
    m->SetSelLength(1);
    m->SetSelText(u"9");
    ParseAll(*m);
    std::string got;
    for (int32_t x : Contexts(*m, 0)) got += x == 3000 ? '+' : '.';
    EXPECT_EQ(got, "..+++++++..");
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::hilittest

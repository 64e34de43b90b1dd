// The highlighter base, the listener lists, key numbering, nesting depth and the update
// lock of the parsing entry points.
#include <gtest/gtest.h>

#include <functional>

#include "CLexHighlighter.h"
#include "TestMemo.h"

using namespace kesto;
using namespace kesto::enginetest;

namespace {

// The call is counted before the callback runs, so a listener that unregisters itself inside the
// callback still shows that call.
struct Listener : IkssNotify {
    std::function<void(TComponent*, TksEvents)> OnNotify;
    int Calls = 0;
    void Notify(TComponent* Sender, TksEvents Events) override {
        ++Calls;
        if (OnNotify) OnNotify(Sender, Events);
    }
};

}  // namespace

TEST(NotifyList, ListenerUnregisteringItselfDuringDelivery) {
    TksNotifyList list;
    Listener a, b, c;
    // a is registered twice and the count stays 3: a duplicate registration adds no second entry.
    for (Listener* l : {&a, &b, &c, &a}) list.Register(l);
    ASSERT_EQ(list.Count(), 3);
    // b leaves while the list is being walked. If its entry were taken out at once, c would move
    // into its place and the walk would step over it.
    b.OnNotify = [&](TComponent*, TksEvents) { list.Unregister(&b); };
    list.Deliver(nullptr, {kseChange});
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(b.Calls, 1);
    EXPECT_EQ(c.Calls, 1);  // not skipped
    EXPECT_EQ(list.Count(), 2);  // packed after the delivery
    list.Deliver(nullptr, {kseChange});
    EXPECT_EQ(b.Calls, 1);
    EXPECT_EQ(c.Calls, 2);
}

// The order is l[0], then l[2], whose nested delivery reaches l[2], l[3] and l[4], then the outer
// delivery goes on to l[4]. Entries removed at either depth must stay uncalled for the rest of
// both deliveries.
TEST(NotifyList, RemovalsAndNestedDeliveriesNeverSkipOrOverrun) {
    TksNotifyList list;
    Listener l[5];
    for (auto& x : l) list.Register(&x);
    // l[0] unregisters l[1] and itself; l[2] starts a nested delivery in which l[3] leaves;
    // l[4], the last, unregisters everyone still there.
    l[0].OnNotify = [&](TComponent*, TksEvents) {
        list.Unregister(&l[1]);
        list.Unregister(&l[0]);
    };
    int nested = 0;
    l[2].OnNotify = [&](TComponent*, TksEvents e) {
        // l[2] is still registered during its own nested delivery, so without this return it would
        // start another one endlessly.
        if (e.Contains(kseSelMove)) return;
        ++nested;
        list.Deliver(nullptr, {kseSelMove});
    };
    l[3].OnNotify = [&](TComponent*, TksEvents e) {
        if (e.Contains(kseSelMove)) list.Unregister(&l[3]);
    };
    // It acts only on the outer event; in the nested one it is merely counted, which gives its two
    // calls. Three of the five listeners have already left by then, so unregistering an absent
    // listener has to be harmless.
    l[4].OnNotify = [&](TComponent*, TksEvents e) {
        if (e.Contains(kseChange))
            for (auto& x : l) list.Unregister(&x);
    };
    list.Deliver(nullptr, {kseChange});
    EXPECT_EQ(l[0].Calls, 1);
    EXPECT_EQ(l[1].Calls, 0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(l[2].Calls, 2);  // the outer delivery and its own nested one
    EXPECT_EQ(l[3].Calls, 1);  // left in the nested delivery: not called by the outer one
    EXPECT_EQ(l[4].Calls, 2);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Delivering());
}

// b is appended while a is being called, and the same delivery still gets to it: the walk takes in
// entries added behind the current one.
TEST(NotifyList, ListenerAddedDuringDeliveryIsCalledOnce) {
    TksNotifyList list;
    Listener a, b;
    list.Register(&a);
    a.OnNotify = [&](TComponent*, TksEvents) { list.Register(&b); };
    list.Deliver(nullptr, {kseChange});
    EXPECT_EQ(b.Calls, 1);
    EXPECT_EQ(list.Count(), 2);
}

namespace {

// A highlighter that follows its controls through their listener lists.
class TFollowingHighlighter : public TKestoHighlighter {
public:
    using TKestoHighlighter::TKestoHighlighter;
    std::vector<TComponent*> Senders;
    void Notify(TComponent* Sender, TksEvents Events) override {
        if (Events.Contains(kseChange)) Senders.push_back(Sender);
    }
};

}  // namespace

TEST(Highlighter, AttachedToTwoControlsIsNotifiedByBoth) {
    TFollowingHighlighter h(nullptr);
    TTestMemo m1, m2;
    for (TTestMemo* m : {&m1, &m2}) {
        m->SetHighlighter(&h);
        m->NotifyList.Register(&h);
    }
    // This count comes from SetHighlighter, while the notifications below come from the separate
    // registration in each control's NotifyList; the cleanup undoes both.
    EXPECT_EQ(h.MemoList()->Count(), 2);
    m1.NotifyList.Deliver(&m1, {kseChange});
    m2.NotifyList.Deliver(&m2, {kseChange});
    EXPECT_EQ(h.Senders, (std::vector<TComponent*>{&m1, &m2}));
    for (TTestMemo* m : {&m1, &m2}) {
        m->NotifyList.Unregister(&h);
        m->SetHighlighter(nullptr);
    }
    EXPECT_EQ(h.MemoList()->Count(), 0);
}

TEST(Highlighter, DestroyedWhileServingSeveralControls) {
    TTestMemo m1, m2, m3;
    // Allocated on the heap so that it can be deleted while the three controls are still alive and
    // attached.
    auto* h = new TCLexHighlighter(nullptr);
    for (TTestMemo* m : {&m1, &m2, &m3}) {
        m->SetText(u"a \"b\" c");
        m->SetHighlighter(h);
        m->ParseAll();
        EXPECT_FALSE(m->Codes(0).empty());
    }
    // One baseline serves all three controls because each went through the same steps.
    const int before = m1.ReApplies;
    delete h;
    for (TTestMemo* m : {&m1, &m2, &m3}) {
        EXPECT_EQ(m->Highlighter(), nullptr);
        EXPECT_EQ(m->ReApplies, before + 1);  // its dynamic codes were thrown away
        EXPECT_TRUE(m->Codes(0).empty());
    }
}

TEST(Highlighter, BaseOperationsDoNothing) {
    TKestoHighlighter h(nullptr);
    TTestMemo m;
    m.SetText(u"text");
    TKestoNavigator a(&m), b(&m);
    b.SetPos(4);
    h.ApplyKeywordsList(&a, &b, 0);
    EXPECT_FALSE(h.FindStart(&a, &b, 0));
    EXPECT_FALSE(h.FindStop(&a, &b, 0));
    EXPECT_FALSE(h.FixRange(&a, &b, 0, 0));
    h.Notify(&m, {kseChange});
    EXPECT_TRUE(m.Codes(0).empty());
    // A search that finds nothing leaves the Stop navigator where it was.
    EXPECT_EQ(b.Pos(), 4);
}

TEST(Highlighter, CalledWithEmptyListsAndKeyBasesFromTheControlsCounts) {
    TCLexHighlighter h(nullptr);
    {
        TTestMemo m;
        // The control has no keywords of its own and does not apply them, yet the highlighter must
        // still be asked for its keywords.
        m.SetApplyKeyWords(false);
        m.SetHighlighter(&h);
        m.SetText(u"x 'y' z");
        m.ParseAll();
        EXPECT_GT(h.KeywordCalls, 0);
        EXPECT_GT(h.StartCalls, 0);
        EXPECT_EQ(h.LastKeywordBase, 0);
        EXPECT_EQ(h.LastSSBase, 0);
        ASSERT_FALSE(m.Codes(0).empty());
        EXPECT_EQ(m.Codes(0)[0].KeyIndex[0], ksSSKeyIndex(3));
    }
    TTestMemo m;
    AddCSections(*m.fSS);
    AddCKeywords(*m.fKeys);
    m.SetHighlighter(&h);
    m.SetText(u"x y z");
    m.ParseAll();
    EXPECT_EQ(h.LastKeywordBase, int32_t(CKeywords().size()));
    // The bases equal the sizes of the control's own lists, so the highlighter's key numbers start
    // after the control's and cannot collide with them.
    EXPECT_EQ(h.LastSSBase, 4);
}

namespace {

// Nested sections: "(" opens one more level, ")" closes the innermost; context 0, so
// keywords may be laid inside.
class TParenHighlighter : public TKestoHighlighter {
public:
    using TKestoHighlighter::TKestoHighlighter;
    // Opens a section at the first "(" between Start and Stop, within Start's paragraph. On
    // success Stop is moved just behind the "(", and its code index past the new code, so the
    // parser can go on from there.
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override {
        pParInfo par = Start->Par();
        const int32_t len = GetParLength(*par);
        // A navigator may stand in the line break, beyond the text, so both offsets are cut to the
        // paragraph's length.
        const int32_t s = std::min(Start->ParOffset(), len), e = std::min(Stop->ParOffset(), len);
        const DynInfoRec rec = Start->DynAttr();
        const int c = DynToLevel(rec);
        for (int32_t o = s; o < e; ++o) {
            if (par->ParText[o] != u'(') continue;
            // Copying the record in force keeps the key indexes of the outer levels, which
            // FindStop compares once the inner sections are closed.
            DynInfoRec open = rec;
            open.DynStyle = ksDynLevelRecord;
            open.Level = int8_t(c + 1);
            open.Context = 0;
            open.KeyIndex[c + 1] = ksSSKeyIndex(SSBase);
            open.StartKlen = 1;
            open.DynOffset = o;
            SetParExtras(*par);
            auto& codes = par->ParExtra()->DynCodes;
            // The code goes behind those already at this offset, so it is the one in force. In
            // "()(" the close and the second open both stand at offset 2, and the open must come
            // last.
            codes.insert(codes.begin() + ksFirstCodeAfter(*par, o), open);
            Stop->SetLocation(par, Start->ParNumber(), o + 1, par->StartOffset + o + 1, ksFirstCodeAfter(*par, o + 1), -1);
            return true;
        }
        return false;
    }
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override {
        const DynInfoRec r = Start->DynAttr();
        const int c = DynToLevel(r);
        // Only the innermost section can be closed, and only if this highlighter's key opened it.
        if (c < 0 || r.KeyIndex[c] != ksSSKeyIndex(SSBase)) return false;
        pParInfo par = Start->Par();
        const int32_t len = GetParLength(*par);
        const int32_t s = std::min(Start->ParOffset(), len), e = std::min(Stop->ParOffset(), len);
        for (int32_t o = s; o < e; ++o) {
            if (par->ParText[o] != u')') continue;
            auto& codes = par->ParExtra()->DynCodes;
            // Walks back to the last record below level c, which is the state around the section.
            // After "((" the codes have levels 0 and 1; closing level 1 takes k from 2 to 1, and
            // the level 0 record is restored.
            int32_t k = std::min(Start->DynNb(), int32_t(codes.size()));
            while (k > 0 && DynToLevel(ksRecordBefore(*par, k)) >= c) --k;
            DynInfoRec close = ksRecordBefore(*par, k);
            close.DynOffset = o + 1;
            // The restored record is a copy of the outer "(" but starts no key here. The nesting
            // test also relies on this when it counts opens by StartKlen.
            close.StartKlen = 0;
            const int32_t at = ksFirstCodeAtOrAfter(*par, o + 1);
            codes.insert(codes.begin() + at, close);
            Stop->SetLocation(par, Start->ParNumber(), o + 1, par->StartOffset + o + 1, at + 1, -1);
            return true;
        }
        return false;
    }
};

int MaxLevel(const TTestMemo& m) {
    int lvl = -1;
    for (auto& c : m.Codes(0)) lvl = std::max<int>(lvl, DynToLevel(c));
    return lvl;
}

}  // namespace

// A keyword takes one level more than the sections around it. 15 parentheses fill levels 0 to 14
// and leave 15 for "if"; 16 fill them all, so "if" gets no code; of 20, the last four open
// nothing.
TEST(Nesting, SectionsNestToLevelFifteenAndNoDeeper) {
    TParenHighlighter h(nullptr);
    struct Case {
        int Parens;
        int MaxLevel;
        bool KeywordLaid;
    };
    for (const Case& k : {Case{15, 15, true}, Case{16, 15, false}, Case{20, 15, false}, Case{3, 3, true}}) {
        TTestMemo m;
        m.fKeys->AddKeyWord(u"if", {woMatchCase, woWholeWordsOnly}, {}, 5, 0, -1, -1);
        m.SetHighlighter(&h);
        m.SetText(String(size_t(k.Parens), u'(') + u" if " + String(size_t(k.Parens), u')'));
        m.ParseAll();
        int opens = 0;
        bool laid = false;
        for (auto& c : m.Codes(0)) {
            // The negative key index tells a section's code from a keyword's.
            if (c.IsActive() && c.StartKlen == 1 && c.KeyIndex[c.Level] < 0) ++opens;
            if (c.IsActive() && c.Context == 5) laid = true;
        }
        EXPECT_EQ(opens, std::min(k.Parens, 16)) << k.Parens;  // levels 0 .. 15
        EXPECT_EQ(MaxLevel(m), k.MaxLevel) << k.Parens;
        EXPECT_EQ(laid, k.KeywordLaid) << k.Parens;
        m.SetHighlighter(nullptr);
    }
}

TEST(UpdateLock, ParsingEntryPointsHoldTheLockForTheirWholeRun) {
    TCLexHighlighter h(nullptr);
    TTestMemo m;
    AddCKeywords(*m.fKeys);
    m.SetHighlighter(&h);
    h.Watched = &m;
    m.SetText(u"int a; /* b\r\nc */ d\r\ne");
    m.ParseAll();
    EXPECT_EQ(h.LockDepthSeen, 1);
    EXPECT_EQ(m.LockDepth, 0);
    // A collapsed range met by a re-parse is expanded with the lock still held, and the
    // change pipeline runs once, after the parse.
    pParInfo p0 = m.IParList()->getParPointers(0);
    ASSERT_GT(GetDynCount(*p0), 0);
    for (auto& c : p0->ParExtra()->DynCodes)
        if (c.IsActive() && c.Context == 12) c.CollpsState.Include(ksdCollapsed);
    // The paragraph's flag and the list's last parsed index are both set back, so paragraph 0
    // counts as unparsed again.
    p0->ParState.Exclude(kspSSDone);
    m.IParList()->fLastStartStopParsed = -1;
    const int runs = m.PipelineRuns;
    // No lock depth is -1, so the 1 expected below can only come from the re-parse.
    h.LockDepthSeen = -1;
    DynInfoRec fin;
    kssParseStartStopNow(&m, 0, fin);
    EXPECT_EQ(m.Expands, 1);
    EXPECT_EQ(m.ExpandLockDepth, 1);
    EXPECT_EQ(h.LockDepthSeen, 1);
    EXPECT_EQ(m.PipelineRuns, runs + 1);
}

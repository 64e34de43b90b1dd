// The extended lists' text forms and adders, and THighlightInfo's notifications.
#include <gtest/gtest.h>

#include "highlighters/ExtHilit.h"
#include "platform/rtl/Strings.h"

namespace kesto {
namespace {

// The number of fields tells the layouts apart. A line with six ends before scope and priority,
// which then read as 0; a line with eight gives both.
TEST(ExtKeywordList, TextFormReadsBothLayoutsAndKeepsFullValues) {
    struct Row {
        const char16_t* Line;
        int32_t Context, Scope, Priority;
    } rows[] = {
        {u"alpha=3,1,7,0,536870911,255,", 7, 0, 0},
        {u"beta=3,1,7,0,536870911,255,5,10,", 7, 5, 10},
        {u"gamma=3,1,7,0,-1,-1,0,32767,", 7, 0, 32767},
        // Values beyond 16 bits read back as written.
        {u"delta=3,1,70000,0,-1,-1,70000,-70000,", 70000, 70000, -70000},
    };
    TStringList ini;
    for (const Row& r : rows) ini.Add(r.Line);
    TExtKeywordList list;
    list.LoadFromIniStrings(&ini);
    // This must stop the test on a wrong count, since the loop below indexes the list and the rows
    // together.
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.getKeyInfo(i).ContextNumber, rows[i].Context);
        EXPECT_EQ(list.getScope(i), rows[i].Scope);
        EXPECT_EQ(list.getPriority(i), rows[i].Priority);
    }
    // Saving and loading again changes nothing.
    TStringList saved;
    // Lines of both layouts go through one save, so the older ones must come back with their scope
    // and priority of 0.
    list.SaveToIniStrings(&saved);
    TExtKeywordList again;
    again.LoadFromIniStrings(&saved);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(again.getScope(i), list.getScope(i));
        EXPECT_EQ(again.getPriority(i), list.getPriority(i));
        EXPECT_EQ(again.getKeyInfo(i), list.getKeyInfo(i));
    }
}

TEST(ExtKeywordList, MalformedNumberKeepsTheEntriesBefore) {
    TStringList ini;
    ini.Add(u"one=3,1,7,0,-1,-1,");
    ini.Add(u"two=3,x,7,0,-1,-1,");
    ini.Add(u"three=3,1,7,0,-1,-1,");
    TExtKeywordList list;
    // Entries are added line by line, and the error passes out of the load at the second line.
    // "one" is already in the list by then, and "three" is not reached.
    EXPECT_THROW(list.LoadFromIniStrings(&ini), EConvertError);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.getKeywords(0), u"one");
    // With one entry left, 1 is just past the end. An index out of range throws for reading and
    // writing alike, on either side.
    EXPECT_THROW(list.getScope(1), Exception);
    EXPECT_THROW(list.setPriority(-1, 0), Exception);
}

TEST(ExtStartStopList, TextFormReadsBothLayouts) {
    TStringList ini;
    ini.Add(u"(*|*)=0,1,3,0,-1,-1,1,");         // older layout: 1 means "ends with the paragraph"
    // The options are bits: 1 is ssoParStop, 2 is ssoDelStop and 4 is ssoCollapsible, so 6 gives
    // the last two and 7 gives all three. Scope and priority follow that field in the longer
    // layout.
    ini.Add(u"{|}=0,1,3,0,-1,-1,6,4,9,");       // options byte: ssoDelStop and ssoCollapsible
    ini.Add(u"'|'=0,1,3,0,-1,-1,7,70000,-3,");  // every option, full-width scope
    ini.Add(u"#=0,1,3,0,-1,-1,0,");             // no "|": a start key alone
    TExtStartStopList list;
    list.LoadFromIniStrings(&ini);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(0)->ssOptions, TssOptions{ssoParStop});
    EXPECT_EQ(list.getScope(0), 0);
    EXPECT_EQ(list.Items(1)->ssOptions, (TssOptions{ssoDelStop, ssoCollapsible}));
    EXPECT_EQ(list.getScope(1), 4);
    EXPECT_EQ(list.getPriority(1), 9);
    EXPECT_EQ(list.Items(2)->ssOptions, (TssOptions{ssoParStop, ssoDelStop, ssoCollapsible}));
    EXPECT_EQ(list.getScope(2), 70000);
    EXPECT_EQ(list.getPriority(2), -3);
    EXPECT_EQ(list.Items(3)->StartKeyStr, u"#");
    EXPECT_EQ(list.Items(3)->StopKeyStr, u"");

    TStringList saved;
    list.SaveToIniStrings(&saved);
    TExtStartStopList again;
    again.LoadFromIniStrings(&saved);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(again.Items(i)->ssOptions, list.Items(i)->ssOptions);
        EXPECT_EQ(again.getScope(i), list.getScope(i));
        EXPECT_EQ(again.getPriority(i), list.getPriority(i));
    }
}

// The index the adder returns is used to read the entry back, so the test covers the return value
// too.
TEST(ExtStartStopList, AdderStoresEveryOption) {
    TExtStartStopList list;
    const int i = list.AddExStartStopKey(u"<", u"", {}, {}, 1, 2, 32767, 0, -1, -1, {ssoDelStop});
    EXPECT_EQ(list.Items(i)->ssOptions, TssOptions{ssoDelStop});
    EXPECT_EQ(list.getPriority(i), 32767);
    EXPECT_EQ(list.getScope(i), 2);
}

TEST(HighlightInfo, ChangesAreNotifiedOnlyWhenSomethingChanged) {
    THighlightInfo a, b;
    int calls = 0;
    b.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &b);
        ++calls;
    };
    // The style is already empty, so setting it to empty again is no change and must stay silent.
    b.SetStyle({});
    EXPECT_EQ(calls, 0);
    b.SetStyle({fsBold});
    b.SetBackground(5);
    b.SetForeground(6);
    b.SetAltFont(true);
    EXPECT_EQ(calls, 4);
    // The cursor changes from its former value here without a call: it is the one property whose
    // setter does not notify.
    b.SetCursor(7);
    EXPECT_EQ(calls, 4);
    // Assign always notifies and never copies the cursor.
    a.Assign(&b);
    // After the first Assign the two objects differ in their cursor only, so the next one changes
    // nothing in b and still has to raise the count by one, from 4 to 5.
    const int before = calls;
    a.SetCursor(3);
    b.Assign(&a);
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(b.Cursor(), 7);
    EXPECT_EQ(b.Style(), TFontStyles{fsBold});
    // A source of an unrelated class cannot be converted, and that is an error rather than a
    // silent no-op.
    TStringList other;
    EXPECT_THROW(b.Assign(&other), EConvertError);
}

}  // namespace
}  // namespace kesto

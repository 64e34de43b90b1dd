/*
 * Checks the string conversions, upper-casing, tick arithmetic, component ownership, pointer list
 * and component streaming of the kesto runtime layer. Each test builds its own objects and shares
 * no state with the others. Conversions are compared with fixed texts, including the limits of the
 * 32-bit range and malformed UTF-8. The component tests follow an object through its lifetime:
 * deletion by its owner, the notice a watcher gets, and a copy filled from a stream.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

using namespace kesto;

TEST(Conversions, IntToStrAndBack) {
    struct Case {
        const char16_t* Text;
        bool Ok;
        int32_t Value;
    };
    // Hexadecimal input covers the full 32-bit pattern, so 0xFFFFFFFF reads as -1, while decimal
    // 2147483648 is one past INT32_MAX and is refused. A blank on either side is refused as well.
    const Case cases[] = {
        {u"0", true, 0},           {u"-2147483648", true, INT32_MIN}, {u"2147483647", true, INT32_MAX},
        {u"2147483648", false, 0}, {u"+17", true, 17},                {u"$FF", true, 255},
        {u"0xFFFFFFFF", true, -1}, {u"", false, 0},                   {u" 1", false, 0},
        {u"1 ", false, 0},         {u"-", false, 0},                  {u"12a", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok) << StringToUtf8(c.Text);
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << StringToUtf8(c.Text);
        }
    }
    EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(IntToStr(-536870911), u"-536870911");
    try {
        StrToInt(u"x1");
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'x1' is not a valid integer value");
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
}

TEST(Conversions, Utf8RoundTripAndInvalidInput) {
    String s = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(Utf8ToString(StringToUtf8(s)), s);
    // A lead byte with no continuation byte yields one replacement character.
    EXPECT_EQ(Utf8ToString("\xC3"), u"\uFFFD");
    EXPECT_EQ(Utf8ToString("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
    // An unpaired surrogate has no UTF-8 form; the three bytes are U+FFFD encoded.
    EXPECT_EQ(StringToUtf8(String(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(CharacterCase, SimpleMappingKeepsLength) {
    String s = u"stra\u00dfe \u00e9t\u00e9 \u0131i \U00010428";  // ß stays, dotless i maps to I
    String up = AnsiUpperCase(s);
    ASSERT_EQ(up.size(), s.size());
    EXPECT_EQ(up, u"STRA\u00dfE \u00c9T\u00c9 II \U00010400");
    Char buf[] = u"abc\u00e4";
    CharUpperZ(buf);
    EXPECT_EQ(String(buf), u"ABC\u00c4");
    CharUpperZ(nullptr);
    // Unlike AnsiUpperCase, this maps ASCII letters only, so the a-umlaut stays lower case.
    EXPECT_EQ(UpperCase(u"\u00e4bc"), u"\u00e4BC");
}

TEST(Ticks, DifferencesSurviveA32BitWrap) {
    // Unsigned subtraction wraps: 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, the true distance across
    // the wrap.
    EXPECT_EQ(TicksBetween(0xFFFFFFF0u, 0x10u), 0x20u);
    uint64_t a = GetTickCount64();
    uint64_t b = GetTickCount64();
    EXPECT_LE(a, b);
}

namespace {
struct Watcher : TComponent {
    using TComponent::TComponent;
    TComponent* Watched = nullptr;
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
    }
};
}  // namespace

TEST(ComponentModel, OwnershipAndFreeNotification) {
    auto* owner = new TComponent(nullptr);
    auto* child = new TComponent(owner);
    child->SetName(u"Child");
    Watcher watcher(nullptr);
    watcher.Watched = child;
    child->FreeNotification(&watcher);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->FindComponent(u"child"), child);
    EXPECT_EQ(child->ClassName(), u"TComponent");
    delete owner;  // deletes child, which tells the watcher
    EXPECT_EQ(watcher.Watched, nullptr);
}

TEST(ComponentModel, ListPackAndRangeErrors) {
    TList l;
    int a = 1, b = 2;
    l.Add(&a);
    l.Add(nullptr);
    l.Add(&b);
    // Removes the null entry, so &b moves from index 2 to index 1.
    l.Pack();
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Items(1), &b);
    EXPECT_THROW(l.Items(2), EListError);
    try {
        l.Delete(-1);
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
    }
}

TEST(ComponentModel, TagAndNameTravelThroughAComponentStream) {
    TComponent original(nullptr);
    original.SetName(u"Source");
    original.SetTag(-7);
    TMemoryStream stream;
    stream.WriteComponent(&original);
    // Reading starts at the current position, so the stream must be rewound after the write.
    stream.SetPosition(0);
    TComponent copy(nullptr);
    stream.ReadComponent(&copy);
    EXPECT_EQ(copy.Tag(), -7);
    EXPECT_EQ(copy.Name(), u"Source");
}

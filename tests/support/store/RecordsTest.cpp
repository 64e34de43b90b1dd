// Paragraph records, the record functions, TDynArray2 and TLinesList.
#include <gtest/gtest.h>

#include <cstring>

#include "support/store/Records.h"

namespace kesto {
namespace {

// Releases what a test record owns at the end of a test.
struct Rec {
    ParInfo P;
    // Being a destructor, this also runs when a failing ASSERT_ leaves the test body early, so the
    // extended part is still released.
    ~Rec() { ReleaseParInfo(P); }
};

TEST(ParInfoTest, RecordIsCompactAndKeepsItsExtendedAddress) {
    EXPECT_EQ(sizeof(ParInfo), 24u);
    Rec r;
    r.P.ParLength = 7;
    r.P.LineWidth = 300;
    r.P.StartOffset = 11;
    r.P.StartLine = 5;
    SetParExtras(r.P);
    ASSERT_TRUE(r.P.HasExtra());
    pParExtraInfo x = r.P.ParExtra();
    // The extended part must start on a 16-byte boundary, so the low four bits of its address are
    // zero.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(x) % 16, 0u);
    EXPECT_EQ(x->ParLength, 7);
    // The first line is built from the compact fields: length 7 becomes Stop and JustifyStart,
    // width 300 becomes both widths. JustifyStart equal to the length means that the line is not
    // justified.
    EXPECT_EQ(x->FirstLine.Stop, 7);
    EXPECT_EQ(x->FirstLine.LineWidth, 300);
    EXPECT_EQ(x->FirstLine.TotalWidth, 300);
    EXPECT_EQ(x->FirstLine.JustifyStart, 7);
    EXPECT_EQ(x->Foregnd, -1);
    EXPECT_EQ(x->Backgnd, -1);
    // Without an attribute of its own the paragraph points at the shared default record, not at
    // null. CheckStore reports a null pointer here as an error.
    EXPECT_EQ(x->StartDynAttrib, &ksDefaultDynInfo);
    EXPECT_EQ(r.P.StartOffset, 11);
    EXPECT_EQ(r.P.StartLine, 5);
    SetParExtras(r.P);  // no effect when extended
    EXPECT_EQ(r.P.ParExtra(), x);
}

TEST(ParInfoTest, ExtendedRecordTakesBlockCounts) {
    Rec r;
    r.P.BlockState = TBlockStates{ksbStartBlock, ksbEndBlock};
    SetParLevel(r.P, 1);
    SetParExtras(r.P);
    // Both flags are set at level 1, where a compact record implies one block opened and one
    // closed. Extending has to write these implied counts out.
    EXPECT_EQ(r.P.ParExtra()->StartBlockCount, 1);
    EXPECT_EQ(r.P.ParExtra()->StopBlockCount, 1);
}

TEST(ParInfoTest, LengthExtendsAtTheCompactLimit) {
    Rec a, b;
    // 65534 is the largest length the compact form takes; 65535 (0xFFFF) already needs the
    // extended one. CheckStore applies the same limit to the paragraphs of a store.
    SetParLength(a.P, 65534);
    EXPECT_FALSE(a.P.HasExtra());
    EXPECT_EQ(GetParLength(a.P), 65534);
    SetParLength(b.P, 65535);
    EXPECT_TRUE(b.P.HasExtra());
    EXPECT_EQ(GetParLength(b.P), 65535);
    EXPECT_EQ(b.P.ParExtra()->FirstLine.Stop, 0);  // SetParLength does not touch the line
}

TEST(ParInfoTest, FirstLineStaysCompactOnlyWhenExpressible) {
    struct Case {
        const char* Name;
        LineInfo Line;
        bool Extended;
    };
    auto line = [](int32_t Stop, int32_t Width, int32_t Just, uint8_t Attr) {
        LineInfo l;
        l.Stop = Stop;
        l.LineWidth = Width;
        l.JustifyStart = Just;
        l.StartAttrib = TKestoFontStyles::FromBits(Attr);
        return l;
    };
    // ParLength is 5 in each case. A line stays compact when it stops at 5, is at most 65535 wide,
    // justifies from 5 or later (9 passes, 2 does not) and starts without a style. The last four
    // cases each break one of these conditions.
    const Case cases[] = {
        {"plain", line(5, 40, 5, 0), false},
        {"width limit", line(5, 65535, 9, 0), false},
        {"too wide", line(5, 65536, 5, 0), true},
        {"other stop", line(4, 40, 5, 0), true},
        {"justified", line(5, 40, 2, 0), true},
        {"start style", line(5, 40, 5, 1), true},
    };
    for (const Case& c : cases) {
        Rec r;
        r.P.ParLength = 5;
        SetFirstLine(r.P, c.Line);
        EXPECT_EQ(r.P.HasExtra(), c.Extended) << c.Name;
        LineInfo g = GetFirstLine(r.P);
        EXPECT_EQ(g.LineWidth, c.Line.LineWidth) << c.Name;
        // The case lines never set TotalColumns, so the 5 can come only from the paragraph length.
        if (!c.Extended) {
            EXPECT_EQ(g.TotalColumns, 5) << c.Name;  // the implied line reports the length
        }
    }
}

TEST(ParInfoTest, ColoursExtendOnlyForRealColours) {
    Rec a, b, c;
    // Neither "no colour" value extends a compact record, and both come back as -1, so ksColorNone
    // does not survive the round trip here.
    kssSetParBackgnd(a.P, ksColorNone);
    kssSetParForegnd(a.P, -1);
    EXPECT_FALSE(a.P.HasExtra());
    EXPECT_EQ(kssGetParBackgnd(a.P), -1);
    kssSetParBackgnd(b.P, 0x00FF00);
    EXPECT_TRUE(b.P.HasExtra());
    EXPECT_EQ(kssGetParBackgnd(b.P), 0x00FF00);
    kssSetParBackgnd(b.P, ksColorNone);  // an extended record stores clNone as it is
    EXPECT_EQ(kssGetParBackgnd(b.P), ksColorNone);
    // Zero is a real colour, so it must not be taken for an unset one.
    kssSetParForegnd(c.P, 0);
    EXPECT_TRUE(c.P.HasExtra());
    EXPECT_EQ(kssGetParForegnd(c.P), 0);
}

TEST(ParInfoTest, StartStyleDynCountAndObject) {
    Rec r;
    // Neutral values (no style, no codes, no object) must not cost an extended part, so these four
    // calls leave the record compact.
    SetStartAttrib(r.P, {});
    SetDynCount(r.P, 0);
    SetParDyns(r.P, {});
    SetParObject(r.P, nullptr);
    EXPECT_FALSE(r.P.HasExtra());
    EXPECT_TRUE(GetDynArray(r.P).empty());
    SetStartAttrib(r.P, {kfsBold});
    EXPECT_TRUE(r.P.HasExtra());
    EXPECT_EQ(GetStartAttrib(r.P), TKestoFontStyles{kfsBold});
    SetDynCount(r.P, 3);
    EXPECT_EQ(GetDynCount(r.P), 3);
    GetDynArray(r.P)[1].Context = 42;  // writes through change the paragraph
    EXPECT_EQ(r.P.ParExtra()->DynCodes[1].Context, 42);
    TObject o;
    SetParObject(r.P, &o);
    EXPECT_EQ(GetParObject(r.P), &o);
}

TEST(DynInfoTest, LevelContextAndCollapseLevel) {
    DynInfoRec r;
    r.Level = 5;
    r.Context = 9;
    r.CollpsLevel = 2;
    struct Case {
        uint8_t Style;
        int16_t Level;
        int32_t Context, Collapse;
    };
    // The two top bits of DynStyle decide what counts. 0x80 alone makes the context and the
    // collapse level valid; the level needs 0x40 as well, otherwise it reads as -1. 0x40 without
    // 0x80 yields nothing, and the low bits in 0xC3 change nothing.
    const Case cases[] = {{0x00, -1, 0, 0}, {0x40, -1, 0, 0}, {0x80, -1, 9, 2}, {0xC0, 5, 9, 2}, {0xC3, 5, 9, 2}};
    for (const Case& c : cases) {
        r.DynStyle = c.Style;
        EXPECT_EQ(DynToLevel(r), c.Level) << int(c.Style);
        EXPECT_EQ(DynToContext(r), c.Context) << int(c.Style);
        EXPECT_EQ(DynToCollapseLevel(r), c.Collapse) << int(c.Style);
    }
    r.DynStyle = 0xC0;
    // A negative level is returned as stored, so a result below zero does not by itself mean that
    // the level bits are missing.
    r.Level = -3;
    EXPECT_EQ(DynToLevel(r), -3);
    // The low 16 bits go to StartKlen and the high 16 bits to StopKLen: 0x00050003 splits into 3
    // and 5.
    r.SetKlen(0x00050003);
    EXPECT_EQ(r.StartKlen, 3);
    EXPECT_EQ(r.StopKLen, 5);
    EXPECT_EQ(r.Klen(), 0x00050003u);
}

TEST(DynInfoTest, DefaultRecordHasNoColours) {
    EXPECT_EQ(ksDefaultDynInfo.DynStyle, 0);
    EXPECT_EQ(ksDefaultDynInfo.Backgnd, -1);
    EXPECT_EQ(ksDefaultDynInfo.Foregnd, -1);
    EXPECT_EQ(ksDefaultDynInfo.DynOffset, 0);
}

TEST(DynInfoTest, SharedStartAttributeIsCountedAndFreedOnce) {
    Rec p[3];
    // In a start attribute, DynOffset holds the number of paragraphs that refer to it, not a text
    // offset. The new record has no reference yet, so three assignments bring it to 3 and two
    // releases back to 1.
    pDynInfoRec shared = NewSharedDynAttrib(DynInfoRec{});
    shared->DynStyle = ksDynActive;
    for (Rec& r : p) SetStartDynAttrib(r.P, shared, false);
    EXPECT_EQ(shared->DynOffset, 3);
    for (Rec& r : p) EXPECT_EQ(GetStartDynAttrib(r.P), shared);
    SetStartDynAttrib(p[0].P, nullptr, false);
    SetStartDynAttrib(p[1].P, nullptr, false);
    EXPECT_EQ(shared->DynOffset, 1);
    EXPECT_EQ(GetStartDynAttrib(p[0].P), &ksDefaultDynInfo);
    // From here on shared is a dangling pointer and must not be read, which is why the check below
    // looks at the paragraph instead.
    SetStartDynAttrib(p[2].P, nullptr, false);  // the last reference frees it (checked by the sanitizers)
    EXPECT_EQ(GetStartDynAttrib(p[2].P), &ksDefaultDynInfo);
}

TEST(DynInfoTest, CopiedStartAttributeIsPrivate) {
    Rec r;
    DynInfoRec a;
    a.DynStyle = ksDynActive | 1;
    a.Context = 7;
    // With true as last argument the paragraph gets a copy with its own count of 1, so the local
    // record may go out of scope.
    SetStartDynAttrib(r.P, &a, true);
    pDynInfoRec s = GetStartDynAttrib(r.P);
    EXPECT_NE(s, &a);
    EXPECT_EQ(s->DynOffset, 1);
    EXPECT_EQ(s->Context, 7);
    // Setting the record it already holds keeps it alive.
    SetStartDynAttrib(r.P, s, false);
    EXPECT_EQ(GetStartDynAttrib(r.P), s);
    // The new reference has to be taken before the old one is dropped; in the other order the
    // count would reach 0 and s would be freed while being set.
    EXPECT_EQ(s->DynOffset, 1);
}

TEST(DynInfoTest, InactiveStartAttributeLeavesCompactRecordsAlone) {
    Rec r;
    DynInfoRec a;  // not active
    SetStartDynAttrib(r.P, &a, true);
    EXPECT_FALSE(r.P.HasExtra());
    EXPECT_EQ(GetStartDynAttrib(r.P), &ksDefaultDynInfo);
    // Null and the default record are accepted and left alone. The default record is shared
    // without counting, so its DynOffset stays 0.
    RemoveRef(nullptr);
    RemoveRef(&ksDefaultDynInfo);
    EXPECT_EQ(ksDefaultDynInfo.DynOffset, 0);
}

TEST(StyleCodeTest, CodesToggleTheirBits) {
    struct Case {
        Char Ch;
        uint8_t Bits;
    };
    // Five characters are style codes, each with its own bit; for example 2 toggles 0x01 and 21
    // toggles 0x04. 0x102 has the low byte 2 but is ordinary text, so the comparison must use the
    // whole character.
    const Case cases[] = {{1, 0x02}, {2, 0x01}, {3, 0x10}, {4, 0x20}, {21, 0x04}, {0, 0}, {5, 0}, {9, 0}, {20, 0}, {26, 0}, {u'a', 0}, {0x102, 0}};
    for (const Case& c : cases) {
        TKestoFontStyles s;
        XORStyleCode(s, c.Ch);
        EXPECT_EQ(s.Bits(), c.Bits) << int(c.Ch);
        EXPECT_EQ(IsStyleCode(c.Ch), c.Bits != 0) << int(c.Ch);
        // The codes toggle, so a second one of the same kind switches the style off again.
        XORStyleCode(s, c.Ch);
        EXPECT_TRUE(s.Empty()) << int(c.Ch);
    }
    // Tab counts as zero-width although it is no style code, so the two predicates are not
    // interchangeable.
    EXPECT_TRUE(IsZeroWidthChar(9));
    EXPECT_TRUE(IsZeroWidthChar(21));
    EXPECT_FALSE(IsZeroWidthChar(32));
    EXPECT_FALSE(IsZeroWidthChar(10));
}

TEST(StyleCodeTest, StripCodesKeepsTabAndOtherCharacters) {
    const Char in[] = {9, 1, 2, 26, 21, u'x', 3, 4, 0x101};
    // Only the style codes 1, 2, 21, 3 and 4 disappear. 0x101 would be lost too if just its low
    // byte were compared.
    EXPECT_EQ(StripCodes(StringView(in, 9)), (String{9, 26, u'x', 0x101}));
}

TEST(HelperTest, ScanCharAndRect) {
    Char text[] = u"abcab";
    EXPECT_EQ(ksStrScan(text, u'c'), text + 2);
    EXPECT_EQ(ksStrScan(text, u'z'), nullptr);
    // Unlike strchr, searching for the terminator finds nothing instead of returning its address.
    EXPECT_EQ(ksStrScan(text, Char(0)), nullptr);
    EXPECT_EQ(ksStrScan(static_cast<PChar>(nullptr), u'a'), nullptr);
    EXPECT_EQ(ksChar(u'A'), 65);
    EXPECT_EQ(ksChar(254), 254);
    // Values up to 254 map to themselves; 255 stands for itself and for everything tested above
    // it, so it cannot be mapped back.
    EXPECT_EQ(ksChar(255), 255);
    EXPECT_EQ(ksChar(0x263A), 255);
    TRect r{-40000, -40000, 40000, 40000};
    ksRect16(r);
    // The first and third fields are clamped to the signed 16-bit range, while the second and
    // fourth keep their values.
    EXPECT_EQ(r, (TRect{-32768, -40000, 32767, 40000}));
    EXPECT_EQ(ksMaxOf(-3, 2), 2);
    EXPECT_EQ(ksMinOf(-3, 2), -3);
    Char up[] = u"abc\u00e9";
    ksCharUpper(up);
    EXPECT_EQ(String(up), u"ABC\u00c9");
    ksCharUpper(nullptr);
}

TEST(HelperTest, BuffersRememberTheirCapacity) {
    // A size of 0 gives no buffer at all, and null in turn reports a size of 0 and may be freed.
    EXPECT_EQ(ksStrAlloc(0), nullptr);
    EXPECT_EQ(ksStrBufSize(nullptr), 0);
    PChar b = ksStrAlloc(37);
    EXPECT_EQ(ksStrBufSize(b), 37);
    ksStrFree(b);
    ksStrFree(nullptr);
    EXPECT_EQ(ksGrownBufSize(0), 1);
    EXPECT_EQ(ksGrownBufSize(128), 131);
    // This size is still below 2147483647 and is refused all the same, so callers cannot count on
    // the full 32-bit range.
    EXPECT_THROW(ksGrownBufSize(int64_t(2120000000)), ETextTooLong);
    try {
        // 2^40 would turn into 0 if it were cut to 32 bits before the check, and would then pass
        // as an empty buffer.
        ksGrownBufSize(int64_t(1) << 40);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Text too long");
    }
}

TEST(BlockLevelTest, StartEndAndCollapsedLevels) {
    struct Case {
        int32_t Level;
        bool Start, End;
        uint8_t StartCount, StopCount;
        int32_t S, E;
    };
    // The start level is Level minus the blocks opened, the end level is Level minus the blocks
    // closed. At level 3 with counts 2 and 1 that gives 1 and 2. Counts matter only with their
    // flag: without flags the same counts give 3 and 3.
    const Case cases[] = {
        {0, false, false, 0, 0, 0, 0}, {1, true, false, 0, 0, 0, 1}, {1, true, true, 0, 0, 0, 0},
        {3, true, true, 2, 1, 1, 2},   {3, false, false, 2, 1, 3, 3}, {2, false, true, 0, 2, 2, 0},
    };
    for (const Case& c : cases) {
        Rec r;
        SetParLevel(r.P, c.Level);
        if (c.Start) r.P.BlockState.Include(ksbStartBlock);
        if (c.End) r.P.BlockState.Include(ksbEndBlock);
        if (c.Level > 1) {
            // Up to level 1 the flags alone are enough, with an implied count of one. Above that
            // the counts live in the extended part, and the case's values replace those set by
            // extending.
            SetParExtras(r.P);
            r.P.ParExtra()->StartBlockCount = c.StartCount;
            r.P.ParExtra()->StopBlockCount = c.StopCount;
        }
        EXPECT_EQ(kssGetParBlockStartLevel(r.P), c.S) << c.Level;
        EXPECT_EQ(kssGetParBlockEndLevel(r.P), c.E) << c.Level;
        // Writing the levels read gives the same state back.
        SetParBlockStartLevel(r.P, c.S);
        SetParBlockEndLevel(r.P, c.E);
        EXPECT_EQ(kssGetParBlockStartLevel(r.P), c.S) << c.Level;
        EXPECT_EQ(kssGetParBlockEndLevel(r.P), c.E) << c.Level;
    }
}

TEST(BlockLevelTest, CollapsedFlags) {
    Rec r;
    SetParLevel(r.P, 3);
    SetParCollapsed(r.P, 1, true);
    EXPECT_FALSE(r.P.HasExtra());
    EXPECT_TRUE(kssGetParCollapsed(r.P, 1));
    EXPECT_FALSE(ParCollapsedUpTo(r.P, 0));
    SetParCollapsed(r.P, 3, true);
    EXPECT_TRUE(r.P.HasExtra());
    // Level 1 is kept in the compact record; higher levels use bit Level - 2 of BlocksCollapsed.
    // Level 3 is therefore bit 1, value 2.
    EXPECT_EQ(r.P.ParExtra()->BlocksCollapsed, 2u);
    SetParCollapsed(r.P, 33, true);
    EXPECT_TRUE(kssGetParCollapsed(r.P, 33));
    // Level 33 takes bit 31, the last one. Level 34 has no bit and level 0 is no block, so setting
    // either is ignored.
    SetParCollapsed(r.P, 34, true);
    EXPECT_FALSE(kssGetParCollapsed(r.P, 34));
    SetParCollapsed(r.P, 0, true);
    EXPECT_FALSE(kssGetParCollapsed(r.P, 0));
    SetParCollapsed(r.P, 1, false);
    // With level 1 cleared and level 2 never set, nothing up to 2 is collapsed; the flag of level
    // 3 is still there and counts from 3 on.
    EXPECT_FALSE(ParCollapsedUpTo(r.P, 2));
    EXPECT_TRUE(ParCollapsedUpTo(r.P, 3));
}

TEST(BlockLevelTest, LevelsOfALine) {
    // Static: level 2 paragraph whose level-1 block is collapsed.
    {
        Rec r;
        SetParLevel(r.P, 2);
        SetParCollapsed(r.P, 1, true);
        int32_t s, e, b;
        bool c;
        kssGetParLevels(r.P, GetFirstLine(r.P), s, e, b, c);
        EXPECT_EQ(b, 1);
        EXPECT_TRUE(c);
        // The collapsed level-1 block cuts the line's end level down from 2 to 1.
        EXPECT_EQ(e, 1);
    }
    // Dynamic: a collapsible range opens on the line and is collapsed.
    {
        Rec r;
        r.P.ParLength = 10;
        SetDynCount(r.P, 2);
        auto codes = GetDynArray(r.P);
        codes[0] = DynInfoRec{};
        codes[0].DynOffset = 3;
        codes[0].DynStyle = ksDynActive;
        codes[0].CollpsLevel = 1;
        codes[0].CollpsState = {ksdCollapsible, ksdCollapsed};
        codes[1] = DynInfoRec{};
        codes[1].DynOffset = 8;
        codes[1].DynStyle = 0;  // ends the attribute: level 0
        LineInfo l = GetFirstLine(r.P);
        // Seven is clamped to the two codes present, so no code is left for this line and the last
        // one, which ends the attribute, decides: every level is 0.
        l.StartDynNb = 7;  // a line record lagging behind the codes is clamped
        int32_t s, e, b;
        bool c;
        kssGetParLevels(r.P, l, s, e, b, c);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(b, 0);
        EXPECT_FALSE(c);
        l.StartDynNb = 0;
        kssGetParLevels(r.P, l, s, e, b, c);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(b, 1);
        EXPECT_TRUE(c);
        // The end level stays at that of the collapsed range, although codes[1] at offset 8 would
        // bring it back to 0.
        EXPECT_EQ(e, 1);
    }
}

// ---------------------------------------------------------------------------------------

struct Item {
    // The 8-byte alignment of A pads the record from 12 to 16 bytes, the size the tests below
    // expect.
    uint64_t A;
    uint32_t B;
};

class ItemArray : public TDynArray2 {
public:
    explicit ItemArray(int16_t Align = 8) { SetElementSizes(int16_t(sizeof(Item)), Align); }
    // GetPointer checks the index, so a bad one throws before the cast result is dereferenced.
    Item& At(int32_t i) { return *static_cast<Item*>(GetPointer(i)); }
};

TEST(DynArray2Test, SizesFollowTheAlignmentStep) {
    ItemArray a;
    EXPECT_EQ(a.ElementSize(), 16);
    EXPECT_EQ(a.ElementSpace(), 16);
    // Both arrays fit their records into 32768 bytes: 32768 / 16 = 2048. With a step of 48 each
    // 16-byte record takes 48 bytes, and 32768 / 48 rounds down to 682.
    EXPECT_EQ(a.ElementsPerBuffer(), 2048);
    ItemArray b(48);
    EXPECT_EQ(b.ElementSpace(), 48);
    EXPECT_EQ(b.ElementsPerBuffer(), 682);
}

TEST(DynArray2Test, RecordsNeverMoveWhenGrowing) {
    ItemArray a;
    std::vector<Item*> addr;
    for (uint32_t i = 0; i < 5000; ++i) {
        Item it{i * 7ull, i};
        EXPECT_EQ(a.Add(&it), int32_t(i));
        addr.push_back(&a.At(int32_t(i)));
    }
    for (uint32_t i = 0; i < 5000; ++i) {
        // Growing adds blocks and leaves the existing ones in place, so pointers taken earlier
        // stay valid. 5000 records need three blocks, since two hold only 4096.
        EXPECT_EQ(&a.At(int32_t(i)), addr[i]);
        EXPECT_EQ(addr[i]->B, i);
    }
    EXPECT_EQ(a.Capacity(), 3 * 2048);
}

TEST(DynArray2Test, IndexErrors) {
    ItemArray a;
    EXPECT_THROW(a.GetPointer(0), ERangeError);
    a.SetCount(3);
    EXPECT_THROW(a.GetPointer(-1), ERangeError);
    // The limit is the count, not the capacity: index 3 is refused although the block has room for
    // 2048 records.
    EXPECT_THROW(a.GetPointer(3), ERangeError);
    try {
        a.GetPointer(3);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds");
    }
}

TEST(DynArray2Test, CapacityNeverDropsRecordsInUse) {
    ItemArray a;
    a.SetCapacity(0);
    EXPECT_EQ(a.Capacity(), 2048);  // one block is kept
    a.SetCount(-5);
    EXPECT_EQ(a.Count(), 0);
    a.SetCount(5000);
    a.At(4999).B = 77;
    a.SetCapacity(10);  // below the count: nothing in use is dropped
    EXPECT_EQ(a.Capacity(), 3 * 2048);
    EXPECT_EQ(a.At(4999).B, 77u);
    a.SetCount(100);
    // With 100 records in use one block is enough, so the same call that was held back above now
    // gives up two blocks.
    a.SetCapacity(10);
    EXPECT_EQ(a.Capacity(), 2048);
    a.SetCapacity(-3);
    EXPECT_EQ(a.Capacity(), 2048);
}

TEST(DynArray2Test, NewRecordsAreZeroed) {
    ItemArray a;
    a.SetCount(3000);
    for (int32_t i = 0; i < 3000; ++i) {
        a.At(i).A = ~0ull;
        a.At(i).B = ~0u;
    }
    // Shrinking leaves old bits behind in memory that may be used again, so growing must clear the
    // records it brings back. Record 9 stays in use and keeps its value.
    a.SetCount(10);
    a.SetCount(3000);  // records 10.. are new again
    for (int32_t i = 10; i < 3000; ++i) ASSERT_EQ(a.At(i).A | a.At(i).B, 0u) << i;
    EXPECT_EQ(a.At(9).B, ~0u);
}

// ---------------------------------------------------------------------------------------

TEST(LinesListTest, CompactParagraphHasOneImpliedLine) {
    Rec r;
    r.P.ParLength = 12;
    r.P.LineWidth = 90;
    TLinesList l;
    // The list only refers to the paragraph. Declaring r first makes it outlive the list.
    l.LLPar = &r.P;
    EXPECT_EQ(l.Count(), 1);
    pLineInfo p = l.GetLinesPointer(0);
    EXPECT_EQ(p->Stop, 12);
    EXPECT_EQ(p->LineWidth, 90);
    EXPECT_EQ(p->JustifyStart, 12);
    p->LineWidth = 5;  // the list's copy only
    EXPECT_EQ(r.P.LineWidth, 90);
    // Counts of 1 and 0 ask for nothing beyond the implied line, so neither extends the record.
    l.SetCount(1);
    EXPECT_FALSE(r.P.HasExtra());
    l.SetCount(0);
    EXPECT_FALSE(r.P.HasExtra());
    EXPECT_THROW(l.GetLinesPointer(1), ERangeError);
    EXPECT_THROW(l.GetLinesPointer(-1), ERangeError);
}

TEST(LinesListTest, AddingLinesExtends) {
    Rec r;
    r.P.ParLength = 12;
    TLinesList l;
    l.LLPar = &r.P;
    LineInfo a;
    a.Start = 0;
    a.Stop = 5;
    a.JustifyStart = 0;
    // This line stops at 5 while the paragraph has 12 characters. The compact form can only imply
    // a line that ends at the length, so the record has to be extended.
    l.SetItem(0, a);
    EXPECT_TRUE(r.P.HasExtra());
    LineInfo b;
    b.Start = 5;
    b.Stop = 12;
    b.JustifyStart = 12;
    // Add returns the index of the new line. The second line starts where the first stops and
    // justifies from 12, the length, as the last line must.
    EXPECT_EQ(l.Add(b), 1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(GetLineCount(r.P), 2);
    EXPECT_EQ(l.GetItem(0).Stop, 5);
    EXPECT_EQ(l.GetItem(1), b);
    l.SetCount(1);
    EXPECT_EQ(l.Count(), 1);
}

}  // namespace
}  // namespace kesto

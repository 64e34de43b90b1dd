// The store layer: reading and writing paragraphs as UTF-16 or 8-bit characters.
#include <cstring>

#include "LoadSaveFixture.h"

namespace kesto::lstest {
namespace {

// Holds what one load left behind. Pars are copies made through Text(), so a test can still
// compare them after the next load has replaced the store's contents.
struct LoadResult {
    std::vector<String> Pars;
    TkssLineBreak Break;
    // Counted in bytes: stopping after "ab" gives 2 for 8-bit input and 4 for UTF-16.
    int64_t StreamPos;
};

// One list serves all the loads of a test, so every repeated Load also checks that the new text
// fully replaces the old one. Load and Save go through memory streams, and ExpectConsistent
// recomputes the counters from the paragraphs themselves.
class StoreTest : public ::testing::Test {
protected:
    TParagraphsList L;

    // Null = 0 makes a NUL end the text; another value takes the NUL's place. Start is what the
    // break variable holds beforehand, and it comes back unchanged when the input has no break.
    LoadResult Load(const Bytes& b, bool Ascii, Char Null = 0, bool Discard = false,
                    TkssLineBreak Start = ksbCRLF) {
        TMemoryStream m;
        Fill(m, b);
        TkssLineBreak lb = Start;
        L.LoadFromStream(&m, Ascii, Null, Discard, lb, nullptr, 300);
        LoadResult r{{}, lb, m.Position()};
        for (int32_t i = 0; i < L.Count(); ++i) r.Pars.push_back(Text(i));
        return r;
    }
    String Text(int32_t i) {
        pParInfo p = L.getParPointers(i);
        // A paragraph may have no text pointer, which reads as an empty string. Otherwise the
        // length comes from the record, because the text lies inside a shared buffer and its end
        // is not marked by a terminator the test could rely on.
        return p->ParText ? String(p->ParText, size_t(GetParLength(*p))) : String();
    }
    Bytes Save(bool Ascii, TkssLineBreak lb = ksbCRLF, bool Strip = false, bool Discard = false) {
        TMemoryStream m;
        L.SaveToStream(&m, Ascii, Strip, Discard, lb, nullptr, 300);
        return m.Bytes();
    }
    // Counters that every load leaves consistent with the paragraphs read.
    void ExpectConsistent() {
        // Running offset that each paragraph's StartOffset must equal.
        int64_t Pos = 0;
        for (int32_t i = 0; i < L.Count(); ++i) {
            pParInfo p = L.getParPointers(i);
            EXPECT_EQ(p->StartOffset, Pos) << i;
            // A load lays nothing out, so each paragraph counts as one line and its line number
            // equals its index.
            EXPECT_EQ(p->StartLine, i);
            if (p->ParText) {
                // Loaded text belongs to the list's buffers, so no paragraph may claim a buffer of
                // its own.
                EXPECT_FALSE(p->ParState.Contains(kspOwnTextBuffer));
            }
            // A break counts as 2 characters whichever form was read, and the last paragraph has
            // none. For "a\nb" the offsets are 0 and 3 and the text length is 4.
            Pos += GetParLength(*p) + (i + 1 < L.Count() ? 2 : 0);
        }
        EXPECT_EQ(L.fTextLen, Pos);
        EXPECT_EQ(L.fTrueLineCount, L.Count());
        EXPECT_EQ(L.fVisibleLineCount, L.Count());
        EXPECT_EQ(L.fUpdateStartPar, 0);
        // The pending range has to span every paragraph after a load, from 0 to the last index.
        EXPECT_EQ(L.fUpdateStopPar, L.Count() - 1);
        EXPECT_EQ(L.fModStopPar, L.Count() - 1);
        EXPECT_EQ(L.fLastStartStopParsed, -1);
        EXPECT_FALSE(L.fModified);
    }
};

struct BreakCase {
    const char* Name;
    std::string Input;
    std::vector<std::string> Pars;
    TkssLineBreak Found;
};

TEST_F(StoreTest, BreaksAreRecognisedAndTheLastOneReported) {
    // Pairs are taken from left to right. "x\n\r\ny" is LF CR followed by LF, which gives one
    // empty paragraph and reports LF; reading it as LF and CR LF would give the same paragraphs
    // but report CR LF. In "\r\x02\n" the code keeps CR and LF apart, so they are two breaks.
    const BreakCase Cases[] = {
        {"all four mixed", "a\r\nb\rc\nd\n\re", {"a", "b", "c", "d", "e"}, ksbLFCR},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}, ksbCRLF},
        {"code between CR and LF", "\r\x02\n", {"", "\x02", ""}, ksbLF},
        {"empty", "", {""}, ksbCR},
        {"final break", "a\n", {"a", ""}, ksbLF},
        {"LF LF", "\n\n", {"", "", ""}, ksbLF},
        {"CR LF CR LF", "\r\n\r\n", {"", "", ""}, ksbCRLF},
        {"LF CR LF", "x\n\r\ny", {"x", "", "y"}, ksbLF},
    };
    for (const BreakCase& c : Cases) {
        for (bool Ascii : {true, false}) {
            Bytes in = Ascii ? B(c.Input) : Utf16LE(S(c.Input.c_str()));
            // Starting from ksbCR exposes a break that is not reported, since no case with input
            // expects that value.
            LoadResult r = Load(in, Ascii, 0, false, ksbCR);
            std::vector<String> want;
            for (auto& s : c.Pars) want.push_back(S(s.c_str()));
            EXPECT_EQ(r.Pars, want) << c.Name << " ascii " << Ascii;
            EXPECT_EQ(r.Break, c.Input.empty() ? ksbCR : c.Found) << c.Name;
            ExpectConsistent();
        }
    }
}

TEST_F(StoreTest, NulStopsOrIsReplaced) {
    // The explicit length 8 is needed because a plain literal would end at the NUL.
    const Bytes in = B(std::string("ab\0cd\nef", 8));
    LoadResult r = Load(in, true);
    EXPECT_EQ(r.Pars, std::vector<String>{u"ab"});
    EXPECT_EQ(r.StreamPos, 2);  // at the NUL
    EXPECT_TRUE(L.fLoadStoppedAtNull);
    ExpectConsistent();

    r = Load(Utf16LE(String(u"ab\0cd", 5)), false);
    EXPECT_EQ(r.Pars, std::vector<String>{u"ab"});
    EXPECT_EQ(r.StreamPos, 4);

    r = Load(in, true, u'?');
    EXPECT_EQ(r.Pars, (std::vector<String>{u"ab?cd", u"ef"}));
    EXPECT_FALSE(L.fLoadStoppedAtNull);
    // A replacement is read like the character itself: a break splits, a code styles.
    r = Load(in, true, u'\n');
    EXPECT_EQ(r.Pars, (std::vector<String>{u"ab", u"cd", u"ef"}));
    L.fStaticFormat = true;
    // Code 2 lands between "ab" and "cd" and switches bold on. It is still on at the break, so
    // paragraph 1 starts bold.
    r = Load(in, true, Char(2));
    EXPECT_EQ(GetStartAttrib(*L.getParPointers(1)), TKestoFontStyles{kfsBold});
    L.fStaticFormat = false;
}

TEST_F(StoreTest, StartStylesFollowTheCodesWithStaticFormatOnly) {
    // The literal is split after \x02 because the following b would be read as another hex digit.
    // The codes toggle: paragraph 0 turns bold on, paragraph 1 adds italic, and paragraph 2 turns
    // both off, so paragraph 3 starts plain.
    const Bytes in = B("a\x02" "b\nc\x01\nd\x02\x01\ne");
    L.fStaticFormat = true;
    Load(in, true);
    ASSERT_EQ(L.Count(), 4);
    EXPECT_TRUE(GetStartAttrib(*L.getParPointers(0)).Empty());
    EXPECT_EQ(GetStartAttrib(*L.getParPointers(1)), TKestoFontStyles{kfsBold});
    EXPECT_EQ(GetStartAttrib(*L.getParPointers(2)), (TKestoFontStyles{kfsBold, kfsItalic}));
    EXPECT_TRUE(GetStartAttrib(*L.getParPointers(3)).Empty());
    // The extra record appears where a start style has to be kept; a plain start does without one.
    EXPECT_FALSE(L.getParPointers(0)->HasExtra());
    EXPECT_TRUE(L.getParPointers(1)->HasExtra());
    L.fStaticFormat = false;
    // The same bytes are loaded again with static format off, where the codes must leave no start
    // styles.
    Load(in, true);
    for (int32_t i = 0; i < L.Count(); ++i) EXPECT_TRUE(GetStartAttrib(*L.getParPointers(i)).Empty());
}

TEST_F(StoreTest, AShortTextKeepsNoLargeBuffer) {
    Load(B("abc\nd"), true);
    ASSERT_EQ(L.fBufferList.size(), 1u);
    // The size is in characters: the input has five, so at most three may be spare.
    EXPECT_LE(ksStrBufSize(L.fBufferList[0].Buf), 8);
    EXPECT_EQ(Text(0), u"abc");
    EXPECT_EQ(Text(1), u"d");
}

TEST_F(StoreTest, TrailingBlanksAreDroppedOnRequest) {
    LoadResult r = Load(B("a \t\nb  \n  "), true, 0, true);
    // The last paragraph holds nothing but blanks. It becomes empty but is not removed.
    EXPECT_EQ(r.Pars, (std::vector<String>{u"a", u"b", u""}));
    ExpectConsistent();
    r = Load(B("a \t\nb"), true, 0, false);
    EXPECT_EQ(r.Pars, (std::vector<String>{u"a \t", u"b"}));
    // The list still holds "a \t" here, so this shows that saving can drop the blanks by itself.
    EXPECT_EQ(Save(true, ksbLF, false, true), B("a\nb"));
}

TEST_F(StoreTest, LongParagraphBecomesOneExtendedParagraphInOneBuffer) {
    String Long(200000, u'x');
    // Changing every seventh character makes a lost, repeated or shifted piece visible, which a
    // run of equal characters would hide.
    for (size_t i = 0; i < Long.size(); i += 7) Long[i] = Char(u'a' + i % 26);
    Load(Utf16LE(Long), false);
    ASSERT_EQ(L.Count(), 1);
    EXPECT_TRUE(L.getParPointers(0)->HasExtra());
    EXPECT_EQ(GetParLength(*L.getParPointers(0)), 200000);
    EXPECT_EQ(GetFirstLine(*L.getParPointers(0)).Stop, 200000);
    // A paragraph is one pointer and one length, so its 200000 characters must lie together in a
    // single buffer.
    EXPECT_EQ(L.fBufferList.size(), 1u);
    EXPECT_EQ(Text(0), Long);
    EXPECT_EQ(Save(false), Utf16LE(Long));
}

TEST_F(StoreTest, ManyBuffersKeepEveryParagraphIntact) {
    // Paragraphs of varying length that straddle buffer boundaries, some longer than one buffer.
    std::string Text;
    std::vector<String> Want;
    for (int i = 0; i < 3000; ++i) {
        // Lengths stay below 300, except at multiples of 97, where they stay below 90000. For
        // example, i = 1 gives 119 and i = 97 gives 48143; i = 0 gives an empty paragraph.
        size_t n = (i * 7919) % (i % 97 == 0 ? 90000 : 300);
        std::string p(n, char('a' + i % 26));
        Want.push_back(S(p.c_str()));
        Text += p;
        if (i + 1 < 3000) Text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    LoadResult r = Load(B(Text), true);
    EXPECT_EQ(r.Pars, Want);
    EXPECT_GT(L.fBufferList.size(), 3u);
    ExpectConsistent();
    // Every paragraph points into one of the shared buffers.
    for (int32_t i = 0; i < L.Count(); ++i) {
        PCChar t = L.getParPointers(i)->ParText;
        bool Inside = false;
        // The end of a buffer counts as inside, because an empty paragraph may point just behind
        // the last character.
        for (const TBufferRecord& b : L.fBufferList)
            if (t >= b.Buf && t <= b.Buf + ksStrBufSize(b.Buf)) Inside = true;
        EXPECT_TRUE(Inside) << i;
    }
}

TEST_F(StoreTest, LongParagraphsAmongShortOnesKeepNoHalfEmptyBuffers) {
    // The room for a long paragraph grows ahead of it; what is not filled in the end is given
    // back, so the buffers hold little more than the text.
    std::string Text;
    std::vector<String> Want;
    // Each long paragraph follows 400 short ones of 0 to 49 characters, so its room has to be
    // found in a buffer that is already partly used. The length 0 adds an empty paragraph.
    for (size_t n :
         {size_t(1000003), size_t(5), size_t(300000), size_t(0), size_t(2100000), size_t(7)}) {
        for (int i = 0; i < 400; ++i) {
            std::string p(size_t(i % 50), char('a' + i % 26));
            Want.push_back(S(p.c_str()));
            Text += p + "\n";
        }
        std::string p(n, 'x');
        for (size_t i = 0; i < n; i += 11) p[i] = char('A' + i % 26);
        Want.push_back(S(p.c_str()));
        Text += p + "\n";
    }
    // The text ends with a break, which leaves one more, empty paragraph.
    Want.emplace_back();
    LoadResult r = Load(B(Text), true);
    ASSERT_EQ(r.Pars.size(), Want.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing millions of characters.
    EXPECT_TRUE(r.Pars == Want);
    ExpectConsistent();
    int64_t Room = 0;
    for (const TBufferRecord& b : L.fBufferList) Room += ksStrBufSize(b.Buf);
    // The text has 3461221 characters, so the buffers may hold at most 4021217: an eighth of the
    // room may be spare, plus a fixed 65536.
    EXPECT_LE(Room, int64_t(Text.size()) * 8 / 7 + 65536);
}

TEST_F(StoreTest, EightBitBytesBecomeTheirCharacterCodes) {
    // Every byte value above the control range at every position of a 16-byte run, with
    // lengths that end inside a run, across the reading pieces and across a buffer.
    for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(230), size_t(65537), size_t(70003)}) {
        Bytes Data;
        String Want;
        for (size_t i = 0; i < n; ++i) {
            // Since 7 and 230 share no factor, 230 bytes in a row run through all the values from
            // 26 to 255. Starting at 26 keeps NUL, the breaks and the style codes out of the data.
            uint8_t b = uint8_t(26 + (i * 7) % 230);
            Data.push_back(b);
            Want.push_back(Char(b));
        }
        Data.push_back('\n');
        // The highest byte must become U+00FF, not a sign-extended value.
        Data.push_back(0xFF);
        LoadResult r = Load(Data, true);
        ASSERT_EQ(r.Pars.size(), 2u) << n;
        EXPECT_TRUE(r.Pars[0] == Want) << n;
        EXPECT_EQ(r.Pars[1], String(1, Char(0xFF))) << n;
    }
}

TEST_F(StoreTest, RecordCapacityGrownWhileLoadingIsGivenBack) {
    for (int Pars : {1, 1000, 20000}) {
        std::string Text;
        // The last paragraph gets no break, so the count is exactly Pars with no empty one after
        // it.
        for (int i = 0; i < Pars; ++i) Text += i + 1 < Pars ? "ab\n" : "ab";
        // Emptying the list first keeps capacity from the previous, smaller round out of the
        // measurement.
        L.CleanUp();
        Load(B(Text), true);
        ASSERT_EQ(L.Count(), Pars);
        // No block is held beyond the one the last record is in.
        EXPECT_LT(L.Capacity() - L.Count(), int32_t(L.ElementsPerBuffer())) << Pars;
        ExpectConsistent();
    }
}

TEST_F(StoreTest, AShortStreamEndsTheTextWhereItsBytesEnd) {
    for (bool Ascii : {true, false}) {
        Bytes Data = Ascii ? B("one\ntwo") : Utf16LE(u"one\ntwo");
        // The stream is given a figure far above the 7 or 14 bytes it holds. The load must go by
        // the bytes it receives and add no paragraphs or characters for the rest.
        TShortStream s(Data, 100000);
        TkssLineBreak lb = ksbCRLF;
        L.LoadFromStream(&s, Ascii, 0, false, lb, nullptr, 300);
        ASSERT_EQ(L.Count(), 2);
        EXPECT_EQ(Text(0), u"one");
        EXPECT_EQ(Text(1), u"two");
        ExpectConsistent();
    }
}

TEST_F(StoreTest, AFailingStreamLeavesConsistentCounters) {
    std::string Text;
    for (int i = 0; i < 20000; ++i) Text += "line " + std::to_string(i) + "\n";
    TFailingStream s(100000);
    Bytes b = B(Text);
    s.WriteBuffer(b.data(), int64_t(b.size()));
    // Writing left the position at the end, so the stream must be rewound before loading.
    s.SetPosition(0);
    TkssLineBreak lb = ksbCRLF;
    EXPECT_THROW(L.LoadFromStream(&s, true, 0, false, lb, nullptr, 300), EReadError);
    // The paragraphs read before the exception stay in the list, and the counters must describe
    // exactly those.
    EXPECT_GT(L.Count(), 1000);
    ExpectConsistent();
    // Nothing read at all still leaves the one paragraph the store never goes without.
    TFailingStream none(0);
    none.WriteBuffer("abc", 3);
    none.SetPosition(0);
    EXPECT_THROW(L.LoadFromStream(&none, true, 0, false, lb, nullptr, 300), EReadError);
    // The same list held more than 1000 paragraphs a moment ago, so a load that fails at once must
    // still have dropped the old text.
    EXPECT_EQ(L.Count(), 1);
    ExpectConsistent();
}

TEST_F(StoreTest, ProgressReportsLoadPositionAndSaveIndex) {
    std::string Text;
    for (int i = 0; i < 5000; ++i) Text += "paragraph\n";
    TMemoryStream m;
    Fill(m, B(Text));
    std::vector<int32_t> Seen;
    TkssLineBreak lb = ksbCRLF;
    L.LoadFromStream(&m, true, 0, false, lb, [&](TObject* Sender) {
        EXPECT_EQ(Sender, &L);
        Seen.push_back(L.fLoadPosition);
    }, 0);
    ASSERT_FALSE(Seen.empty());
    // Positions may repeat between two reports but must not go back.
    for (size_t i = 1; i < Seen.size(); ++i) EXPECT_GE(Seen[i], Seen[i - 1]);
    // 5000 paragraphs of 10 bytes each end at position 50000.
    EXPECT_EQ(L.fLoadPosition, int32_t(Text.size()));

    std::vector<int32_t> Saved;
    TMemoryStream out;
    L.SaveToStream(&out, true, false, false, ksbLF, [&](TObject*) { Saved.push_back(L.fSavePosition); }, 0);
    ASSERT_FALSE(Saved.empty());
    // The last report equals the paragraph count, 5001, which includes the empty paragraph after
    // the final break.
    EXPECT_EQ(Saved.back(), L.Count());
    EXPECT_EQ(out.Bytes(), B(Text));
}

TEST_F(StoreTest, SaveWritesTheChosenBreakBetweenParagraphs) {
    // This gives three paragraphs, the last one empty. Breaks are written only between paragraphs,
    // and that empty one is why each result ends with a break.
    Load(B("a\nb\n"), true);
    const std::pair<TkssLineBreak, const char*> Cases[] = {
        {ksbCRLF, "a\r\nb\r\n"}, {ksbLFCR, "a\n\rb\n\r"}, {ksbCR, "a\rb\r"}, {ksbLF, "a\nb\n"}};
    for (auto& [lb, want] : Cases) {
        EXPECT_EQ(Save(true, lb), B(want));
        EXPECT_EQ(Save(false, lb), Utf16LE(S(want)));
    }
}

TEST_F(StoreTest, EightBitSaveWritesQuestionMarkAboveFF) {
    Load(Utf16LE(String(u"\u263A\u00E9\u0100x\U0001F600")), false);
    // U+263A, e-acute, U+0100, x, a surrogate pair: only Latin-1 survives as itself.
    EXPECT_EQ(Save(true), (Bytes{'?', 0xE9, '?', 'x', '?', '?'}));
}

TEST_F(StoreTest, StripCodesRemovesCancellingPairsWithStaticFormat) {
    // Within a run of neighbouring codes, two equal ones cancel even with others between them: 2,
    // 1, 2 leaves 1, and three 3s leave one. Text between them, as in the third case, ends the
    // run, so both codes stay.
    const std::pair<String, String> Cases[] = {
        {String(u"a\x02\x01\x02"), String(u"a\x01")},
        {String(u"\x02\x02x"), String(u"x")},
        {String(u"\x02x\x02"), String(u"\x02x\x02")},
        {String(u"\x01\x02\x15\x02\x01y"), String(u"\x15y")},
        {String(u"\x03\x03\x03"), String(u"\x03")},
    };
    L.fStaticFormat = true;
    for (auto& [in, want] : Cases) {
        Load(Utf16LE(in), false);
        EXPECT_EQ(Save(false, ksbCRLF, true), Utf16LE(want));
        // Saving again without stripping must return the input, which shows that stripping changes
        // only the output and not the stored text.
        EXPECT_EQ(Save(false, ksbCRLF, false), Utf16LE(in));
    }
    L.fStaticFormat = false;
    Load(Utf16LE(Cases[0].first), false);
    // With static format off the codes are ordinary characters, so the strip request removes
    // nothing.
    EXPECT_EQ(Save(false, ksbCRLF, true), Utf16LE(Cases[0].first));
}

TEST_F(StoreTest, AShortWriteRaisesInBothForms) {
    std::string Text(300000, 'q');
    Load(B(Text), true);
    for (bool Ascii : {true, false}) {
        // The stream is given 1000 against 300000 characters to write, so the save cannot complete
        // and has to raise instead of ending quietly.
        TFullStream full(1000);
        EXPECT_THROW(L.SaveToStream(&full, Ascii, false, false, ksbCRLF, nullptr, 300), EWriteError) << Ascii;
    }
}

}  // namespace
}  // namespace kesto::lstest

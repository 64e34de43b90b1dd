// The keywords editor's working copy: its operations, its three file forms with the
// entries those forms find hard, and files it must refuse without losing the items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/KestoKeys.h"
#include "highlighters/ExtHilit.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own under the system temp path, so the tests can reuse short
// names such as "k.ini" without meeting each other's files.
class KeysEditorFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates runs going on at the same time, and the test name separates the
        // tests within one run.
        fDir = fs::temp_directory_path() / ("kesto-keys-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an interrupted run with the same process id would let stale files
        // pass for saved ones, so it goes first. remove_all accepts a path that does not exist.
        fs::remove_all(fDir);
        fs::create_directories(fDir);
    }
    void TearDown() override { fs::remove_all(fDir); }
    String Path(const char* Name) const { return Utf8ToString((fDir / Name).string()); }
    // Binary mode keeps line ends and marks as they are on disk. A file that cannot be opened
    // reads as an empty string, not as an error.
    std::string Bytes(const char* Name) const {
        std::ifstream f(fDir / Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Replaces whatever the file held. The stream closes when the method returns, so a load that
    // follows sees all the bytes.
    void Write(const char* Name, const std::string& Data) const {
        std::ofstream f(fDir / Name, std::ios::binary);
        f << Data;
    }
    fs::path fDir;
};

// Keys the file forms have trouble with: case variants, duplicates, ";", blanks around,
// "=" inside and alone, non-ASCII.
const char16_t* const HardKeys[] = {u"Foo",       u"FOO",          u"dup",       u"dup", u";",
                                    u"  lead",    u"trail  ",      u"a=b",       u"=",   u"x==",
                                    u"\u00fcber", u"\u65e5\u672c", u"\U0001F600"};

// Builds the items through the editor's own operations, giving each item different
// attributes, every style, option and colour kind among them.
void AddHardKeys(TKeysEditorData& d, bool Pairs) {
    int n = 0;
    for (const char16_t* k : HardKeys) {
        const int i = d.AddItem();
        // Set by index, whereas the Apply calls below act on the selection; that is why SelectOnly
        // comes before them.
        d.SetKey(i, k);
        // Odd items get a stop key that itself contains a bar, even ones an empty one. Item 1 is
        // the pair "FOO" and "end|FOO", which survives a "start|stop" line only if the reader
        // splits at the first bar.
        if (Pairs) d.SetStopKey(i, n % 2 ? String(u"end|") + k : String());
        d.SelectOnly(i);
        d.ApplyCheck(TKeyCheck(n % kcCheckCount), true);
        d.ApplyCheck(TKeyCheck((n + 3) % kcCheckCount), true);
        d.ApplyPosInfo(n % 4);
        // Starts below zero: the 13 keys get -3, 4, 11 and so on up to 81, so a sign lost in a
        // file form shows up.
        d.ApplyContext(IntToStr(n * 7 - 3));
        d.ApplyScope(IntToStr(n));
        d.ApplyPriority(IntToStr(-n));
        d.ApplyCursor(static_cast<TCursor>(-(n % 22)));
        // Cycles through no colour, black and a plain colour; item 2 gets 0x123458. Black is 0 and
        // must stay distinct from clNone, and item 4 has black for both colours.
        d.ApplyForegnd(n % 3 == 0 ? clNone : n % 3 == 1 ? TColor(0) : TColor(0x123456 + n));
        d.ApplyBackgnd(n % 4 == 0 ? TColor(0) : clNone);
        ++n;
    }
}

TEST_F(KeysEditorFiles, KeywordsRoundTripInEveryForm) {
    TExtKeywordList list;
    // Throughout these tests the first flag is true with the TExt list types and false with the
    // plain ones.
    TKeysEditorData d(&list, true, true);
    AddHardKeys(d, false);
    d.SaveIni(Path("k.ini"));
    d.SaveKbn(Path("k.kbn"));
    d.SaveListText(Path("k.txt"));

    struct Form {
        const char* Name;
        // A pointer to member lets one loop run all three loaders against the same expectations.
        void (TKeysEditorData::*Load)(const String&);
        // False for the text form, which carries keys only: items loaded from it must have a
        // default record.
        bool Attributes;
    } forms[] = {{"k.ini", &TKeysEditorData::LoadIni, true},
                 {"k.kbn", &TKeysEditorData::LoadKbn, true},
                 {"k.txt", &TKeysEditorData::LoadListText, false}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.Name);
        TExtKeywordList empty;
        TKeysEditorData back(&empty, true, true);
        (back.*f.Load)(Path(f.Name));
        // The items now differ from the list the editor was built on, so a load counts as a
        // change.
        EXPECT_TRUE(back.Modified());
        // ASSERT, because the loop below indexes both editors up to this count. It also catches a
        // form that merges "dup" with "dup" or "Foo" with "FOO".
        ASSERT_EQ(back.Count(), d.Count());
        for (int i = 0; i < d.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.Item(i).Key, d.Item(i).Key);
            if (f.Attributes)
                EXPECT_EQ(back.Item(i).Rec, d.Item(i).Rec);
            else
                EXPECT_EQ(back.Item(i).Rec, TKeyWorkRecord{});
        }
    }
    // The text form is UTF-8 without a mark.
    const std::string txt = Bytes("k.txt");
    // The literal is split because a hex escape takes in all the hex digits that follow: "b" and
    // "e" would otherwise become part of \xBC.
    EXPECT_NE(txt.find("\xC3\xBC"
                       "ber"),
              std::string::npos);
    EXPECT_NE(txt.substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(KeysEditorFiles, StartStopRoundTripInEveryForm) {
    TExtStartStopList list;
    TKeysEditorData d(&list, true);
    AddHardKeys(d, true);
    d.SaveIni(Path("s.ini"));
    d.SaveKbn(Path("s.kbn"));
    d.SaveListText(Path("s.txt"));
    for (const char* name : {"s.ini", "s.kbn", "s.txt"}) {
        SCOPED_TRACE(name);
        TExtStartStopList empty;
        TKeysEditorData back(&empty, true);
        // A std::string, so that the comparisons below are by content and not by pointer.
        const std::string n = name;
        if (n == "s.ini") back.LoadIni(Path(name));
        if (n == "s.kbn") back.LoadKbn(Path(name));
        if (n == "s.txt") back.LoadListText(Path(name));
        ASSERT_EQ(back.Count(), d.Count());
        for (int i = 0; i < d.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.Item(i).Key, d.Item(i).Key);
            EXPECT_EQ(back.Item(i).StopKey, d.Item(i).StopKey);
            // The text form holds both keys of a pair but no attributes, so records are compared
            // for the other two forms only.
            if (n != "s.txt") {
                EXPECT_EQ(back.Item(i).Rec, d.Item(i).Rec);
            }
        }
    }
}

TEST_F(KeysEditorFiles, IniSaveKeepsOtherSectionsAndReplacesItsOwn) {
    // The editor's section sits between two others, so a save that cuts too much on either side
    // loses something checked below.
    Write("k.ini", "[Other]\nname=value\n[Keywords]\nold=0,0,1,0,-1,-1,\n[Tail]\n;comment\n");
    TKeywordList list;
    list.AddKeyWord(u"new", {}, {}, 1, 0, clNone, clNone);
    TKeysEditorData d(&list, false, true);
    d.SaveIni(Path("k.ini"));
    const std::string s = Bytes("k.ini");
    EXPECT_NE(s.find("[Other]"), std::string::npos);
    EXPECT_NE(s.find("name=value"), std::string::npos);
    EXPECT_NE(s.find(";comment"), std::string::npos);
    // The section is replaced, not merged: a key that is no longer among the items must not
    // survive in the file.
    EXPECT_EQ(s.find("old="), std::string::npos);
    EXPECT_NE(s.find("new="), std::string::npos);
}

TEST_F(KeysEditorFiles, EntriesAFormCannotHoldAreRefusedByName) {
    // A line break inside a key would split its entry in two. A bar in a start key would move the
    // split: "a|b" would come back as start "a" with "b" at the front of the stop key.
    struct Case {
        bool Pairs;
        const char16_t* Key;
        const char* File;
    } cases[] = {
        {false, u"two\nlines", "k.txt"}, {false, u"two\nlines", "k.ini"}, {true, u"a|b", "s.txt"},
        {true, u"a|b", "s.ini"},         {true, u"cr\rkey", "s.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TKeywordList kl;
        TStartStopKeyList sl;
        auto d = c.Pairs ? TKeysEditorData(&sl, false) : TKeysEditorData(&kl, false, true);
        // A good item goes first, so a writer that checks each entry only as it writes it would
        // already have put something out before the refusal.
        d.SetKey(d.AddItem(), u"fine");
        d.SetKey(d.AddItem(), c.Key);
        // The target already has content, which must outlive the refused save. The entries
        // therefore have to be checked before the file is truncated.
        Write(c.File, "original");
        const std::string name = c.File;
        try {
            if (name.ends_with(".txt"))
                d.SaveListText(Path(c.File));
            else
                d.SaveIni(Path(c.File));
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.Key), String::npos) << e.what();
        }
        EXPECT_EQ(Bytes(c.File), "original");
    }
}

// A valid .kbn file's bytes, for cutting and patching.
std::string ValidKbn(const String& Path) {
    // Two entries, the first with an option, a style and non-default numbers, the second nearly
    // plain, so cuts fall inside different kinds of data.
    TExtKeywordList list;
    list.AddExtKeyWord(u"begin", {woWholeWordsOnly}, {kfsBold}, 1, 2, 3, 0, clNone, 255);
    list.AddExtKeyWord(u"end", {}, {}, 1, 0, 0, 0, clNone, clNone);
    TKeysEditorData(&list, true, true).SaveKbn(Path);
    std::ifstream f(StringToUtf8(Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Four bytes, lowest first, as the length fields below need them: 0x7FFFFFFF becomes FF FF FF 7F.
std::string Le32(uint32_t v) {
    return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char(v >> 24)};
}

TEST_F(KeysEditorFiles, HostileKbnFilesAreRefusedAndLeaveTheItems) {
    const std::string good = ValidKbn(Path("good.kbn"));
    const std::string header = std::string(1, char(vaString)) + char(17) + "Extended keywords";
    // The header is a type byte, the length 17 and the 17 characters. The crafted files below are
    // built on this prefix; if it were wrong, they would be refused for the wrong reason.
    ASSERT_EQ(good.substr(0, header.size()), header);
    std::string manyEntries = header + char(vaList);
    // One entry more than the limit. Each is well formed, a one-letter key and six small numbers,
    // so that the count is the only ground for refusal.
    for (int i = 0; i < ksMaxListEntries + 1; ++i)
        manyEntries +=
            std::string{char(vaString), 1, 'k',          char(vaInt8), char(128),    char(vaInt8), 0, char(vaInt8), 1,
                        char(vaInt8),   0, char(vaInt8), char(-1),     char(vaInt8), char(-1)};
    // Ends the list, so the file is not refused as cut short.
    manyEntries += char(vaNull);
    struct Case {
        const char* What;
        std::string Data;
        // True where the file fails before its header is accepted, which gives one fixed message.
        // False where the header passes and the contents fail, in which case the message has to
        // name the file.
        bool HeaderRefusal;
    } cases[] = {
        {"empty file", "", true},
        {"start-stop header",
         std::string(1, char(vaString)) + char(24) + "Extended start-stop keys" + good.substr(header.size()), true},
        {"integer first", std::string{char(vaInt8), 5}, true},
        {"huge header length", std::string(1, char(vaLString)) + Le32(0xFFFFFFF0u) + "Extended", true},
        {"huge key length", header + char(vaList) + char(vaWString) + Le32(0x7FFFFFFFu) + "ab", false},
        {"string where a number belongs",
         header + char(vaList) + char(vaString) + char(1) + "k" + char(vaString) + char(1) + "x", false},
        {"no list", header + char(vaInt8) + char(3), false},
        {"too many entries", manyEntries, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Write("bad.kbn", c.Data);
        TKeywordList list;
        // The item that must still be there, alone and unmodified, after each refusal.
        list.AddKeyWord(u"kept", {}, {}, 1, 0, clNone, clNone);
        TKeysEditorData d(&list, false, true);
        try {
            d.LoadKbn(Path("bad.kbn"));
            ADD_FAILURE() << "loaded";
        } catch (const EKeysEditorError& e) {
            if (c.HeaderRefusal)
                EXPECT_EQ(e.Message(), keyseditmsg::NotKeywordFile);
            else
                EXPECT_NE(e.Message().find(Path("bad.kbn")), String::npos) << e.what();
        }
        EXPECT_EQ(d.Count(), 1);
        EXPECT_EQ(d.Item(0).Key, u"kept");
        EXPECT_FALSE(d.Modified());
    }
    // Every truncation of a good file is refused the same way.
    for (size_t n = 0; n < good.size(); ++n) {
        // Runs from the empty file to one lacking just its last byte, so a missing end of list
        // counts as damage too.
        SCOPED_TRACE(n);
        Write("cut.kbn", good.substr(0, n));
        TKeywordList list;
        TKeysEditorData d(&list, false, true);
        EXPECT_THROW(d.LoadKbn(Path("cut.kbn")), EKeysEditorError);
        EXPECT_EQ(d.Count(), 0);
    }
}

TEST_F(KeysEditorFiles, HostileIniAndTextFilesAreRefusedAndLeaveTheItems) {
    std::string manyLines = "[Keywords]\n";
    // The bound is inclusive, which makes one line more than the limit, numbered from k0.
    for (int i = 0; i <= ksMaxListEntries; ++i) manyLines += "k" + std::to_string(i) + "=0,0,1,0,-1,-1,\n";
    struct Case {
        const char* What;
        bool Pairs;
        std::string Data;
        bool Text;
    } cases[] = {
        {"not a number", false, "[Keywords]\na=0,0,1,0,-1,-1,\nb=0,x,1,0,-1,-1,\n", false},
        {"too few numbers", false, "[Keywords]\na=0,0,\n", false},
        {"pair not a number", true, "[Sections]\na|b=0,0,1,0,-1,-1,zz,\n", false},
        {"key too long", false, std::string(40000, 'k') + "\n", true},
        {"too many entries", false, manyLines, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Write("bad", c.Data);
        TKeywordList kl;
        TStartStopKeyList sl;
        auto d = c.Pairs ? TKeysEditorData(&sl, false) : TKeysEditorData(&kl, false, true);
        d.SetKey(d.AddItem(), u"kept");
        // auto makes this a copy, so it cannot change along with the editor's items.
        const auto before = d.Items();
        if (c.Text)
            EXPECT_THROW(d.LoadListText(Path("bad")), EKeysEditorError);
        else
            EXPECT_THROW(d.LoadIni(Path("bad")), EKeysEditorError);
        EXPECT_EQ(d.Items(), before);
    }
    // A full list of its own, appended to an item already there, would not fit either.
    Write("full.ini", manyLines.substr(0, manyLines.rfind("k32768=")));
    {
        // Cutting before "k32768=" leaves k0 to k32767, which is 32768 entries and would fit an
        // empty editor. With the one item already here the total is 32769, the number the message
        // must give.
        TKeywordList list;
        TKeysEditorData d(&list, false, true);
        d.SetKey(d.AddItem(), u"kept");
        try {
            d.LoadIni(Path("full.ini"));
            ADD_FAILURE() << "loaded";
        } catch (const EKeysEditorError& e) {
            EXPECT_NE(e.Message().find(u"32769"), String::npos) << e.what();
        }
        EXPECT_EQ(d.Count(), 1);
    }
    TKeywordList list;
    TKeysEditorData d(&list, false, true);
    // A file that cannot be opened comes through as a stream exception, and the editor stays
    // unmodified.
    EXPECT_THROW(d.LoadIni(Path("missing.ini")), EFOpenError);
    EXPECT_THROW(d.LoadKbn(Path("missing.kbn")), EStreamError);
    EXPECT_FALSE(d.Modified());
}

TEST_F(KeysEditorFiles, TextLoadDetectsTheMarkAndAppends) {
    struct Case {
        const char* What;
        // The UTF-16 case gives its length, 20 bytes: two for the mark and two for each of nine
        // characters. Without it the string would end at the first zero byte, after three.
        std::string Bytes;
    } cases[] = {
        {"UTF-8 without a mark",
         "\xC3\xBC"
         "ber\nzwei\n"},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF\xC3\xBC"
         "ber\r\nzwei"},
        {"UTF-16 LE with a mark", std::string("\xFF\xFE\xFC\0b\0e\0r\0\n\0z\0w\0e\0i\0", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Write("t.txt", c.Bytes);
        TKeywordList list;
        list.AddKeyWord(u"first", {}, {}, 1, 0, clNone, clNone);
        TKeysEditorData d(&list, false, true);
        d.LoadListText(Path("t.txt"));
        // One old item and two loaded ones. A line end after the last key adds no empty item, and
        // a missing one loses no key.
        ASSERT_EQ(d.Count(), 3);
        EXPECT_EQ(d.Item(0).Key, u"first");
        EXPECT_EQ(d.Item(1).Key, u"\u00fcber");
        EXPECT_EQ(d.Item(2).Key, u"zwei");
    }
    // Pairs split at the first bar.
    Write("p.txt", "a|b|c\nalone\n");
    TStartStopKeyList sl;
    TKeysEditorData p(&sl, false);
    p.LoadListText(Path("p.txt"));
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Item(0).Key, u"a");
    EXPECT_EQ(p.Item(0).StopKey, u"b|c");
    EXPECT_EQ(p.Item(1).StopKey, u"");
}

TEST(KeysEditorData, MixedSelectionShowsGreyAndAClickSetsAll) {
    TKeywordList list;
    // The last two arguments are the background and then the foreground, so this item has no
    // background of its own.
    list.AddKeyWord(u"bold", {}, {kfsBold}, 1, 0, clNone, 255);
    list.AddKeyWord(u"plain", {}, {}, 1, 0, clNone, 255);
    list.AddKeyWord(u"black", {}, {}, 2, 0, 0, 0);
    TKeysEditorData d(&list, false, true);
    EXPECT_EQ(d.SelectionCaption(), u"0 of 3 selected");
    EXPECT_TRUE(d.View().Empty);
    d.Select(0, true);
    d.Select(1, true);
    EXPECT_EQ(d.SelectionCaption(), u"2 of 3 selected");
    TKeySelectionView v = d.View();
    EXPECT_EQ(v.Checks[kcBold], csMixed);
    EXPECT_EQ(v.Checks[kcItalic], csUnchecked);
    // None of the items has options, yet this box is checked: it shows the absence of the option
    // that stops at a paragraph end.
    EXPECT_EQ(v.Checks[kcCrossPar], csChecked);
    EXPECT_FALSE(v.ForeMixed);
    EXPECT_FALSE(v.BackVisible);
    // A click on a mixed box gives both selected items the same state; item 2 is not selected and
    // stays as it was.
    d.ApplyCheck(kcBold, true);
    EXPECT_TRUE(d.Modified());
    EXPECT_EQ(d.View().Checks[kcBold], csChecked);
    EXPECT_FALSE(d.Item(2).Rec.Style.Contains(kfsBold));
    // Black on black is a colour, shown as such.
    d.SelectOnly(2);
    v = d.View();
    EXPECT_TRUE(v.ForeVisible);
    EXPECT_TRUE(v.BackVisible);
    // Adds item 0 to the selection without moving the focus, so the view still takes its values
    // from item 2, although 0 comes first.
    d.Select(0, true);
    v = d.View();
    EXPECT_EQ(v.Reference, 2);  // the focused item
    EXPECT_TRUE(v.ForeMixed);
    EXPECT_TRUE(v.BackMixed);
    // Context number 2 against 1.
    EXPECT_TRUE(v.ContextMixed);
    // The whole text has to be a number; a leading "12" is not enough.
    EXPECT_THROW(d.ApplyContext(u"12x"), EConvertError);
}

TEST(KeysEditorData, ItemsInsertMoveDeleteAndPositionalBits) {
    TKeywordList list;
    TKeysEditorData d(&list, false, true);
    EXPECT_EQ(d.InsertItem(5), 0);  // past the end: appended
    d.SetKey(0, u"b");
    // Inserting at 0 pushes "b" to index 1; with "c" added at the end the order is a, b, c.
    d.SetKey(d.InsertItem(0), u"a");
    d.SetKey(d.AddItem(), u"c");
    EXPECT_EQ(d.Item(1).Rec, TKeyWorkRecord{});
    EXPECT_EQ(d.Item(1).Rec.ContextNumber, 1);
    d.SelectOnly(0);
    // The first item has nowhere to go up to. Moving down then gives b, a, c, with focus and
    // selection following "a".
    EXPECT_FALSE(d.MoveFocused(-1));
    EXPECT_TRUE(d.MoveFocused(+1));
    EXPECT_EQ(d.Item(1).Key, u"a");
    EXPECT_EQ(d.Focused(), 1);
    EXPECT_EQ(d.SelectedCount(), 1);
    d.ApplyCheck(kcMatchCase, true);
    d.ApplyCheck(kcWholeWords, true);
    // Going down from 3 makes each step clear bits as well as set them. The two lowest option
    // bits, match case and whole words, must not be disturbed.
    for (int k : {3, 2, 1, 0}) {
        d.ApplyPosInfo(k);
        EXPECT_EQ(d.View().PosInfo, k);
        EXPECT_EQ(d.Item(1).Rec.Options.Bits() & 3, 3);
    }
    // Joins "c" to the selected "a"; both are deleted together.
    d.Select(2, true);
    d.DeleteSelected();
    ASSERT_EQ(d.Count(), 1);
    EXPECT_EQ(d.Item(0).Key, u"b");
}

TEST(KeysEditorData, WriteBackRewritesTheListAndKeepsExtra) {
    TExtStartStopList list;
    int i = list.AddExStartStopKey(u"/*", u"*/", {}, {kfsItalic}, 3, 4, 5, 0, clNone, 255, {ssoCollapsible});
    // The editor offers no operation here that sets this field, so it survives only if WriteBack
    // carries it over to the rewritten entry.
    list.Items(i)->Extra = 99;
    TKeysEditorData d(&list, true);
    const int n = d.AddItem();  // a pair whose start key stays empty is dropped
    d.SetStopKey(n, u"lost");
    d.SetKey(d.AddItem(), u"//");
    d.SelectOnly(2);
    // Unchecking the box sets ssoParStop: box and option are opposites.
    d.ApplyCheck(kcCrossPar, false);
    d.WriteBack(&list);
    // Dropping the empty pair at index 1 moves "//" from index 2 in the editor to 1 in the list.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->StartKeyStr, u"/*");
    EXPECT_EQ(list.Items(0)->Extra, 99);
    EXPECT_EQ(list.getScope(0), 4);
    EXPECT_TRUE(list.Items(0)->ssOptions.Contains(ssoCollapsible));
    EXPECT_EQ(list.Items(1)->StartKeyStr, u"//");
    EXPECT_TRUE(list.Items(1)->ssOptions.Contains(ssoParStop));
    EXPECT_GT(list.Items(1)->StopLen, -1);

    // Items that do not fit leave the list as it was.
    TKeywordList kl;
    kl.AddKeyWord(u"keep", {}, {}, 1, 0, clNone, clNone);
    TKeysEditorData big(&kl, false, true);
    // The editor also holds "keep", read from kl. WriteBack has to find the oversized key before
    // it clears the list, or that entry would be lost.
    big.SetKey(big.AddItem(), String(40000, u'x'));
    EXPECT_THROW(big.WriteBack(&kl), EKeyListError);
    ASSERT_EQ(kl.GetCount(), 1);
    EXPECT_EQ(kl.getKeywords(0), u"keep");
}

}  // namespace
}  // namespace kesto

/*
 * Checks string lists at three levels: the TStrings base class, TStringList, and loading and
 * saving through streams and files. TVectorStrings supplies little more than storage, so
 * splitting, assigning, exchanging and moving on it exercise the base class through its virtual
 * calls. Failures are provoked on purpose, by a stream that runs full, writers that throw, a
 * directory in the way and a limit on file size. After a failed file save the tests look for the
 * old contents and for leftover entries in the folder. Whatever is changed for the whole process
 * is put back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"

using namespace kesto;
namespace fs = std::filesystem;

namespace {

// A minimal view over a vector, as the control's views and keyword lists are: it records
// the update-state calls it receives.
class TVectorStrings : public TStrings {
  public:
    std::vector<String> Items;
    // Runs parallel to Items: Insert, Delete and Clear change both, so one index names a string
    // and its object.
    std::vector<TObject*> Objs;
    // One entry for each SetUpdateState call, true for opening and false for closing, so the tests
    // can check both number and order.
    std::vector<bool> UpdateCalls;

    // The cast turns a negative index into a huge one, so at() throws for it as well.
    String Get(int Index) const override { return Items.at(static_cast<size_t>(Index)); }
    int GetCount() const override { return static_cast<int>(Items.size()); }
    TObject* GetObject(int Index) const override { return Objs.at(static_cast<size_t>(Index)); }
    void PutObject(int Index, TObject* O) override { Objs.at(static_cast<size_t>(Index)) = O; }
    // A new line starts without an object; whoever moves or copies lines has to set the object
    // afterwards through PutObject. Index may equal the count, which appends.
    void Insert(int Index, const String& S) override {
        Items.insert(Items.begin() + Index, S);
        Objs.insert(Objs.begin() + Index, nullptr);
    }
    void Delete(int Index) override {
        Items.erase(Items.begin() + Index);
        Objs.erase(Objs.begin() + Index);
    }
    void Clear() override {
        Items.clear();
        Objs.clear();
    }
    void SetUpdateState(bool Updating) override { UpdateCalls.push_back(Updating); }
};

class TCounted : public TObject {
  public:
    // Keeps a reference to the caller's counter, so the counter has to outlive the object.
    explicit TCounted(int& Alive) : fAlive(Alive) { ++fAlive; }
    ~TCounted() override { --fAlive; }

  private:
    int& fAlive;
};

std::vector<String> Items(const TStrings& S) {
    std::vector<String> out;
    for (int i = 0; i < S.Count(); ++i) out.push_back(S.Strings(i));
    return out;
}

// A stream that accepts only the first few bytes.
class TShortStream : public TMemoryStream {
  public:
    explicit TShortStream(int64_t Room) : fRoom(Room) {}
    // With room for 5, a write of 20 bytes stores 5 and returns 5, and the next returns 0. The
    // caller learns of the shortage only from the returned count, since nothing is thrown here.
    int64_t Write(const void* Buffer, int64_t Count) override {
        int64_t n = std::min(Count, fRoom);
        fRoom -= n;
        return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
    }

  private:
    int64_t fRoom;
};

class StringsFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fDir = fs::path(KESTO_TEST_OUTPUT_DIR) / "strings" / info->name();
        fs::remove_all(fDir);
        fs::create_directories(fDir);
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stopped early may have left the folder read-only, and then its files could
        // not be removed. The error-code forms keep cleaning up from throwing.
        fs::permissions(fDir, fs::perms::owner_all, ec);
        fs::remove_all(fDir, ec);
    }
    String Path(const char* Name) const { return Utf8ToString((fDir / Name).string()); }
    // A file that cannot be opened reads as an empty string, so a vanished file fails a comparison
    // with its old contents.
    static std::string ReadAll(const String& P) {
        std::ifstream f(StringToUtf8(P), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void WriteAll(const String& P, const std::string& Data) {
        std::ofstream f(StringToUtf8(P), std::ios::binary);
        f << Data;
    }
    // Counts everything directly in the folder, so a temporary file left by a save raises the
    // number.
    size_t EntryCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(fDir), {}));
    }

    fs::path fDir;
};

}  // namespace

TEST(Strings, UpdateStateOnlyAtTheOuterBracket) {
    TVectorStrings s;
    s.BeginUpdate();
    s.BeginUpdate();
    s.BeginUpdate();
    EXPECT_EQ(s.UpdateCount(), 3);
    // Three nested calls raise the count to 3, but only the step from 0 to 1 is reported.
    EXPECT_EQ(s.UpdateCalls, std::vector<bool>({true}));
    s.EndUpdate();
    s.EndUpdate();
    EXPECT_EQ(s.UpdateCalls, std::vector<bool>({true}));
    s.EndUpdate();
    EXPECT_EQ(s.UpdateCalls, std::vector<bool>({true, false}));
    // An unbalanced EndUpdate does not reopen or close anything.
    s.EndUpdate();
    // The surplus call must leave the count at 0. At -1, the next BeginUpdate would bring it to 0
    // and the bracket would no longer open properly.
    EXPECT_EQ(s.UpdateCount(), 0);
    EXPECT_EQ(s.UpdateCalls.size(), 2u);

    // Bulk operations run inside one bracket, even when nested in the caller's.
    TVectorStrings src;
    src.SetText(u"a\r\nb\r\nc");
    s.UpdateCalls.clear();
    s.Assign(&src);
    // Assign replaces several lines, yet it shows as one opening and one closing.
    EXPECT_EQ(s.UpdateCalls, std::vector<bool>({true, false}));
    s.UpdateCalls.clear();
    s.BeginUpdate();
    s.AddStrings(&src);
    s.SetText(u"x");
    s.EndUpdate();
    EXPECT_EQ(s.UpdateCalls, std::vector<bool>({true, false}));
}

// "\r\n", "\r" and "\n" each end a line, and a break at the very end starts no further line. In
// "\r\r\n" the first "\r" stands alone and "\r\n" counts once, giving two empty lines; in "a\n\r"
// the "\r" ends a second, empty line.
TEST(Strings, TextJoinsAndSplitsLines) {
    struct Case {
        const char16_t* In;
        std::vector<String> Lines;
    };
    const Case cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"\r\n", {u""}},
        {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"\r\r\n", {u"", u""}},
        {u"a\n\r", {u"a", u""}},
        {u"x\r\n\r\n", {u"x", u""}},
    };
    for (const Case& c : cases) {
        // The base class and TStringList must split alike, so each row runs through both.
        TVectorStrings v;
        TStringList l;
        v.SetText(c.In);
        l.SetText(c.In);
        EXPECT_EQ(v.Items, c.Lines) << StringToUtf8(c.In);
        EXPECT_EQ(Items(l), c.Lines) << StringToUtf8(c.In);
    }
    TStringList l;
    l.SetText(u"a\nb");
    // The last line gets a break too, so two lines give two breaks, and an empty list gives none.
    EXPECT_EQ(l.Text(), u"a\r\nb\r\n");
    l.SetLineBreak(u"\n");
    EXPECT_EQ(l.Text(), u"a\nb\n");
    l.Clear();
    EXPECT_EQ(l.Text(), u"");
}

TEST(Strings, IndexErrorsNameTheIndex) {
    TStringList l;
    l.Add(u"a");
    struct Case {
        const char* What;
        // The calls capture the list by reference and run later, while it holds one line. Index 0
        // is then the one valid position for reading, and 1 is already out of range.
        std::function<void()> Call;
        const char16_t* Msg;
    };
    const Case cases[] = {
        {"Get", [&] { l.Strings(1); }, u"List index out of bounds (1)"},
        {"Get negative", [&] { l.Strings(-1); }, u"List index out of bounds (-1)"},
        {"Put", [&] { l.SetStrings(5, u"x"); }, u"List index out of bounds (5)"},
        {"Objects", [&] { l.Objects(2); }, u"List index out of bounds (2)"},
        {"Delete", [&] { l.Delete(1); }, u"List index out of bounds (1)"},
        {"Insert", [&] { l.Insert(2, u"x"); }, u"List index out of bounds (2)"},
        {"Exchange", [&] { l.Exchange(0, 3); }, u"List index out of bounds (3)"},
    };
    for (const Case& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.What;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.Msg) << c.What;
        }
    }
    // All rows share this list, so a failed call that changed it would show here.
    EXPECT_EQ(Items(l), std::vector<String>({u"a"}));
    l.Insert(1, u"b");  // at Count is allowed
    EXPECT_EQ(Items(l), std::vector<String>({u"a", u"b"}));
}

// Adds b, C, apple and then B. Ignoring case, B equals b: it is dropped, placed after b, or
// refused, depending on Dup. With case it is a string of its own, and capitals sort before small
// letters, giving B, C, apple, b.
TEST(Strings, SortedListsAndDuplicates) {
    struct Case {
        TDuplicates Dup;
        bool CaseSensitive;
        std::vector<String> Expected;
        bool Raises;
    };
    const Case cases[] = {
        {dupIgnore, false, {u"apple", u"b", u"C"}, false},
        {dupAccept, false, {u"apple", u"b", u"B", u"C"}, false},
        {dupError, false, {u"apple", u"b", u"C"}, true},
        {dupIgnore, true, {u"B", u"C", u"apple", u"b"}, false},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetDuplicates(c.Dup);
        l.SetCaseSensitive(c.CaseSensitive);
        l.SetSorted(true);
        l.Add(u"b");
        l.Add(u"C");
        l.Add(u"apple");
        bool raised = false;
        try {
            l.Add(u"B");
        } catch (const EStringListError& e) {
            raised = true;
            EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
        }
        EXPECT_EQ(raised, c.Raises);
        EXPECT_EQ(Items(l), c.Expected);
        int index = -1;
        // With both b and B in the list, the index found must be the one of b, and IndexOf must
        // agree with it.
        EXPECT_TRUE(l.Find(u"b", index));
        EXPECT_EQ(l.Strings(index), u"b");
        EXPECT_EQ(l.IndexOf(u"b"), index);
        EXPECT_FALSE(l.Find(u"ba", index));
        EXPECT_EQ(l.IndexOf(u"ba"), -1);
    }
    TStringList l;
    l.SetText(u"z\ny\nx");
    // Switching sorting on orders the lines already there.
    l.SetSorted(true);
    EXPECT_EQ(Items(l), std::vector<String>({u"x", u"y", u"z"}));
    // A position or text chosen by the caller could break the order that the search relies on, so
    // both calls are refused while the list is sorted.
    EXPECT_THROW(l.Insert(0, u"a"), EStringListError);
    EXPECT_THROW(l.SetStrings(0, u"a"), EStringListError);
    // Case-insensitive matching also covers letters beyond ASCII.
    l.Add(u"\u00e9t\u00e9");
    // U+00E9 sorts after x, y and z, hence index 3.
    EXPECT_EQ(l.IndexOf(u"\u00c9T\u00c9"), 3);
}

TEST(Strings, TextIntoASortedList) {
    struct Case {
        TDuplicates Dup;
        std::vector<String> Expected;
        bool Raises;
    };
    const Case cases[] = {
        {dupIgnore, {u"a", u"b", u"c"}, false},
        {dupAccept, {u"a", u"b", u"B", u"c"}, false},
        {dupError, {u"b", u"c"}, true},  // what came before the duplicate stays
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetSorted(true);
        l.SetDuplicates(c.Dup);
        l.Add(u"old");
        bool raised = false;
        try {
            // The old contents go first, then the lines are added one by one: c, b, then B. With
            // dupError the third one raises, so b and c remain and "a" is not reached.
            l.SetText(u"c\nb\nB\na");
        } catch (const EStringListError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.Raises);
        EXPECT_EQ(Items(l), c.Expected);
        // The update bracket must be closed on the way out of an exception too, or the list would
        // stay in its updating state.
        EXPECT_EQ(l.UpdateCount(), 0);
    }
}

TEST(Strings, SortAndCustomSort) {
    TStringList l;
    l.SetText(u"b2\na10\nB1\na10");
    l.Sort();
    EXPECT_EQ(Items(l), std::vector<String>({u"a10", u"a10", u"B1", u"b2"}));
    l.CustomSort([](TStringList* L, int A, int B) {
        // The sizes are cast before subtracting; as unsigned numbers, 2 - 3 would wrap to a huge
        // value instead of giving -1.
        return static_cast<int>(L->Strings(A).size()) - static_cast<int>(L->Strings(B).size());
    });
    // Stable: equal lengths keep the order they had.
    EXPECT_EQ(Items(l), std::vector<String>({u"B1", u"b2", u"a10", u"a10"}));
    // A comparison that is no order at all must not break the list.
    l.CustomSort([](TStringList*, int, int) { return 1; });
    EXPECT_EQ(l.Count(), 4);
}

TEST(Strings, ChangeEventsAreBracketed) {
    TStringList l;
    int changing = 0, changed = 0;
    l.OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &l);
        ++changing;
    };
    l.OnChange = [&](TObject*) { ++changed; };
    l.Add(u"a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    l.BeginUpdate();
    l.Add(u"b");
    l.Add(u"c");
    l.Delete(0);
    // Three edits have been made, but the event waits for the outer EndUpdate, which then reports
    // them as one change.
    EXPECT_EQ(changed, 1);
    l.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    // Clearing and adding two lines is still a single change.
    l.SetText(u"x\ny");
    EXPECT_EQ(changed, 3);
}

TEST(Strings, OwnedObjectsAreFreed) {
    int alive = 0;
    {
        // With true the list owns its objects: Delete, Clear and the destructor must each free
        // them, and the counter shows when that happens.
        TStringList l(true);
        l.AddObject(u"a", new TCounted(alive));
        l.AddObject(u"b", new TCounted(alive));
        l.AddObject(u"c", new TCounted(alive));
        EXPECT_EQ(alive, 3);
        l.Delete(0);
        EXPECT_EQ(alive, 2);
        l.Clear();
        EXPECT_EQ(alive, 0);
        l.AddObject(u"d", new TCounted(alive));
    }
    EXPECT_EQ(alive, 0);
    // This object lives on the stack, so the list below, which does not own its objects, must not
    // delete it.
    TCounted keep(alive);
    {
        TStringList l;
        l.AddObject(u"a", &keep);
        EXPECT_EQ(l.Objects(0), &keep);
        EXPECT_EQ(l.IndexOfObject(&keep), 0);
    }
    EXPECT_EQ(alive, 1);
}

TEST(Strings, NamesAndValues) {
    TStringList l;
    l.SetText(u"Key=v1\nplain\nother=a=b\n=lead");
    EXPECT_EQ(l.Names(0), u"Key");
    EXPECT_EQ(l.Names(1), u"");
    EXPECT_EQ(l.Values(u"KEY"), u"v1");
    EXPECT_EQ(l.Values(u"other"), u"a=b");
    EXPECT_EQ(l.ValueFromIndex(2), u"a=b");
    EXPECT_EQ(l.ValueFromIndex(1), u"");
    EXPECT_EQ(l.IndexOfName(u"other"), 2);
    EXPECT_EQ(l.IndexOfName(u"plain"), -1);
    EXPECT_EQ(l.IndexOfName(u""), 3);
    l.SetValues(u"new", u"1");
    l.SetValues(u"Key", u"v2");
    // Setting an empty value deletes the line, which is why "other" is missing below. A known name
    // is replaced in place, a new one goes to the end.
    l.SetValues(u"other", u"");
    EXPECT_EQ(Items(l), std::vector<String>({u"Key=v2", u"plain", u"=lead", u"new=1"}));
    l.SetValueFromIndex(0, u"v3");
    EXPECT_EQ(l.Strings(0), u"Key=v3");
    // The separator is applied when a line is taken apart, so the new one governs lookups from
    // here on.
    l.SetNameValueSeparator(u':');
    l.Add(u"a:b");
    EXPECT_EQ(l.Values(u"a"), u"b");
}

// Blanks separate items as commas do, unless quoted, and a doubled quote inside quotes stands for
// one. A comma at the end means one more, empty item, which is written as "" so that it survives
// being read again.
TEST(Strings, CommaAndDelimitedText) {
    struct Case {
        const char16_t* In;
        std::vector<String> Items;
        const char16_t* Out;
    };
    const Case cases[] = {
        {u"a,b,c", {u"a", u"b", u"c"}, u"a,b,c"},
        {u"\"x y\",\"q\"\"uote\",", {u"x y", u"q\"uote", u""}, u"\"x y\",\"q\"\"uote\",\"\""},
        {u"  a , b", {u"a", u"b"}, u"a,b"},
        {u"a b", {u"a", u"b"}, u"a,b"},
        {u"\"\"", {u""}, u"\"\""},
        {u"", {}, u""},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetCommaText(c.In);
        EXPECT_EQ(Items(l), c.Items) << StringToUtf8(c.In);
        EXPECT_EQ(l.CommaText(), c.Out) << StringToUtf8(c.In);
    }
    TStringList l;
    l.SetDelimiter(u';');
    l.SetQuoteChar(u'\'');
    l.SetDelimitedText(u"a;'b;c'");
    EXPECT_EQ(Items(l), std::vector<String>({u"a", u"b;c"}));
    EXPECT_EQ(l.DelimitedText(), u"a;'b;c'");
    // CommaText uses the comma and double quote whatever was set for DelimitedText. "b;c" contains
    // neither a comma nor a blank, so it needs no quotes here.
    EXPECT_EQ(l.CommaText(), u"a,b;c");
}

TEST(Strings, AssignCopiesStringsAndObjects) {
    TVectorStrings src;
    src.SetText(u"one\ntwo");
    TCounted* none = nullptr;
    int alive = 0;
    TCounted obj(alive);
    src.SetObjects(1, &obj);
    TStringList dst;
    dst.Add(u"old");
    dst.Assign(&src);
    EXPECT_EQ(Items(dst), std::vector<String>({u"one", u"two"}));
    EXPECT_EQ(dst.Objects(0), none);
    // The pointer is copied, not the object, so both lists refer to the same one.
    EXPECT_EQ(dst.Objects(1), &obj);
    EXPECT_TRUE(dst.Equals(&src));
    dst.Add(u"x");
    EXPECT_FALSE(dst.Equals(&src));

    // And the other way round, through the destination's protocol.
    TVectorStrings back;
    back.Assign(&dst);
    EXPECT_EQ(back.Items, std::vector<String>({u"one", u"two", u"x"}));

    // Adding a list to itself doubles it.
    dst.AddStrings(&dst);
    EXPECT_EQ(dst.Count(), 6);

    TPersistent other;
    // A plain TPersistent holds no strings to copy, so the assignment is refused instead of
    // leaving an empty list.
    EXPECT_THROW(dst.Assign(&other), EConvertError);
}

TEST(Strings, ExchangeMoveAndPutThroughTheProtocol) {
    TVectorStrings v;
    v.SetText(u"a\nb\nc");
    int alive = 0;
    TCounted o(alive);
    v.SetObjects(0, &o);
    v.Exchange(0, 2);
    EXPECT_EQ(v.Items, std::vector<String>({u"c", u"b", u"a"}));
    // The object has to travel with its string from index 0 to 2.
    EXPECT_EQ(v.Objects(2), &o);
    // Takes "a" out, leaving c and b, and inserts it at 0. Insert starts a line without an object,
    // so the base class must set the object again.
    v.Move(2, 0);
    EXPECT_EQ(v.Items, std::vector<String>({u"a", u"c", u"b"}));
    EXPECT_EQ(v.Objects(0), &o);
    v.SetStrings(0, u"A");  // the default Put keeps the object
    EXPECT_EQ(v.Items[0], u"A");
    EXPECT_EQ(v.Objects(0), &o);
    EXPECT_EQ(v.IndexOf(u"C"), 1);  // case-insensitive by default
}

TEST(Strings, LoadWithoutMarkUsesTheDefaultEncoding) {
    TMemoryStream m;
    const uint8_t data[] = {'a', 0xE9, 0x80, '\r', '\n', 'b'};
    m.Write(data, sizeof data);
    m.SetPosition(0);
    TStringList l;
    l.LoadFromStream(&m);
    // Without a mark the bytes go through the default code page, where E9 is U+00E9 and 80 is
    // U+20AC.
    EXPECT_EQ(Items(l), std::vector<String>({u"a\u00e9\u20AC", u"b"}));
    EXPECT_EQ(l.Encoding(), TEncoding::Default());

    // Another default for this list only.
    m.SetPosition(0);
    TStringList u;
    u.SetDefaultEncoding(TEncoding::UTF8());
    u.LoadFromStream(&m);
    EXPECT_EQ(u.Encoding(), TEncoding::UTF8());
    EXPECT_EQ(u.Strings(0), u"a\uFFFD");  // E9 80 is one cut-off sequence

    // Loading starts at the position.
    m.SetPosition(4);
    l.LoadFromStream(&m);
    EXPECT_EQ(Items(l), std::vector<String>({u"", u"b"}));
}

TEST(Strings, ShortWriteRaises) {
    TStringList l;
    l.SetText(u"\u00e9 is written as one byte, \u263A as a question mark");
    TShortStream s(5);
    EXPECT_THROW(l.SaveToStream(&s, TEncoding::Default()), EWriteError);
    // Starts with a new stream, since the first has used up its room and would fail for that
    // reason alone.
    TShortStream u(5);
    EXPECT_THROW(l.SaveToStream(&u, TEncoding::Unicode()), EWriteError);
    TMemoryStream ok;
    l.SaveToStream(&ok, TEncoding::Default());
    EXPECT_EQ(ok.Bytes()[0], 0xE9);
    // The second special character is number 26 of the text counting from 0, and it is byte 26
    // only because the U+00E9 before it took a single byte.
    EXPECT_EQ(ok.Bytes()[26], '?');
}

TEST(Strings, CallerEncodingMayGoAway) {
    TStringList l;
    TMemoryStream m;
    const uint8_t data[] = {0xC0};
    m.Write(data, 1);
    m.SetPosition(0);
    {
        auto cp = TEncoding::GetEncoding(1251);
        l.LoadFromStream(&m, cp.get());
    }
    // The next check dereferences the pointer, so the test has to stop here if it is null.
    ASSERT_NE(l.Encoding(), nullptr);
    EXPECT_EQ(l.Encoding()->CodePage(), 1251);
    TMemoryStream out;
    // Names no encoding, so the one remembered from loading is used. U+0410 comes out as C0, not
    // as the '?' that the default code page would give.
    l.SaveToStream(&out);
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>({0xC0, '\r', '\n'}));
}

TEST_F(StringsFiles, FileRoundTripKeepsEncodingAndMark) {
    String p = Path("utf8.txt");
    // The mark is a literal of its own because c, a and f are hex digits and would be taken into
    // the last escape.
    WriteAll(p,
             "\xEF\xBB\xBF"
             "caf\xC3\xA9\r\nline");
    TStringList l;
    l.LoadFromFile(p);
    EXPECT_EQ(l.Encoding(), TEncoding::UTF8());
    EXPECT_EQ(Items(l), std::vector<String>({u"caf\u00e9", u"line"}));
    l.Add(u"more");
    l.SaveToFile(p);
    EXPECT_EQ(ReadAll(p),
              "\xEF\xBB\xBF"
              "caf\xC3\xA9\r\nline\r\nmore\r\n");
    l.SetWriteBOM(false);
    l.SaveToFile(p, TEncoding::BigEndianUnicode());
    // With the mark switched off the file starts directly with "c" and "a", high byte first. The
    // length is passed because the expected string begins with a zero byte.
    EXPECT_EQ(ReadAll(p).substr(0, 4), std::string("\0c\0a", 4));
    EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
    EXPECT_THROW(l.LoadFromFile(Path("missing.txt")), EFOpenError);
}

TEST_F(StringsFiles, FailedSaveLeavesTheOldFile) {
    String p = Path("keep.txt");
    WriteAll(p, "old contents");
    ::chmod(StringToUtf8(p).c_str(), 0640);

    // The writer fails half-way.
    EXPECT_THROW(SafeSaveToFile(p,
                                [](TStream* S) {
                                    // Some bytes are written before the failure, so a save that
                                    // wrote straight into the file would already have damaged it.
                                    S->WriteBuffer("new", 3);
                                    throw EWriteError(rtlmsg::WriteError);
                                }),
                 EWriteError);
    EXPECT_EQ(ReadAll(p), "old contents");
    EXPECT_EQ(EntryCount(), 1u);

    // The list's own save fails in the middle of the encoding step.
    class TBadStrings : public TVectorStrings {
      public:
        // Fails while the text is being produced, so this error comes from the list and not from
        // the stream or the disk.
        String GetTextStr() const override { throw EConvertError(u"no text"); }
    } bad;
    EXPECT_THROW(bad.SaveToFile(p), EConvertError);
    EXPECT_EQ(ReadAll(p), "old contents");
    EXPECT_EQ(EntryCount(), 1u);

    // A directory in the way.
    fs::create_directory(fDir / "sub");
    TStringList l;
    l.Add(u"x");
    EXPECT_THROW(l.SaveToFile(Path("sub")), EFCreateError);
    EXPECT_TRUE(fs::is_directory(fDir / "sub"));
    EXPECT_THROW(l.SaveToFile(Path("no-such-dir/file.txt")), EFCreateError);

    // A successful save keeps the file's mode.
    l.SaveToFile(p);
    EXPECT_EQ(ReadAll(p), "\x78\r\n");
    struct stat st;
    ASSERT_EQ(::stat(StringToUtf8(p).c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type. 0640 was set on the old file
    // above, so a replacement file has to take it over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The saved file and the directory "sub".
    EXPECT_EQ(EntryCount(), 2u);

    // No right to write in the folder (the superuser has it anyway).
    if (::geteuid() != 0) {
        // Without the write right on the folder no new file can be created in it, while the old
        // one can still be read.
        fs::permissions(fDir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(l.SaveToFile(p, TEncoding::Unicode()), EFCreateError);
        fs::permissions(fDir, fs::perms::owner_all);
        EXPECT_EQ(ReadAll(p), "\x78\r\n");
    }
}

// The file size limit of the process stands in for a full disk: writes past it fail with
// the system's reason, as they would on a disk without room.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG
        // instead, so it has to be in place before the limit is lowered.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &fOld);
        rlimit l = fOld;
        // Only the soft limit changes. The hard one stays, which lets a process without special
        // rights raise the soft one again in the destructor.
        l.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undoes the steps in reverse, so the signal stays ignored for as long as the low limit
    // applies.
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

  private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

TEST_F(StringsFiles, ASaveWithoutRoomLeavesTheOldFileAndSaysWhy) {
    // Well above the limit of 4096 set below, so the save cannot finish.
    const std::string Big(20000, 'n');
    struct Case {
        const char* Name;
        std::function<void(const String&)> Save;
    };
    const Case cases[] = {
        {"memory stream",
         [&](const String& P) {
             TMemoryStream m;
             m.WriteBuffer(Big.data(), int64_t(Big.size()));
             m.SaveToFile(P);
         }},
        {"string list",
         [&](const String& P) {
             TStringList l;
             l.Add(Utf8ToString(Big));
             l.SaveToFile(P);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const String p = Path("old.txt");
        WriteAll(p, "old contents");
        // The message must name the file the caller asked for, not a temporary one, and end with
        // the system's text for EFBIG.
        const std::string Want =
            "Cannot write file \"" + StringToUtf8(p) + "\". " + std::strerror(EFBIG);
        {
            // The limit ends with this block, so it applies to the save alone and the checks after
            // it run as usual.
            TFileSizeLimit Limit(4096);
            try {
                c.Save(p);
                ADD_FAILURE() << "saved";
            } catch (const EWriteError& e) {
                EXPECT_EQ(StringToUtf8(e.Message()), Want);
            }
        }
        EXPECT_EQ(ReadAll(p), "old contents");
        EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
        // The same save now succeeds, which shows that the limit caused the failure and that the
        // failed attempt left nothing in the way.
        c.Save(p);
        EXPECT_EQ(ReadAll(p).substr(0, 3), "nnn");
    }
}

TEST_F(StringsFiles, SaveThroughALinkReplacesItsTarget) {
    String target = Path("target.txt");
    WriteAll(target, "old");
    fs::create_symlink(fDir / "target.txt", fDir / "link.txt");
    TStringList l;
    l.Add(u"new");
    // Putting a new file under the link's own name would turn the link into an ordinary file and
    // leave the target old, so the link has to be followed first.
    l.SaveToFile(Path("link.txt"));
    EXPECT_TRUE(fs::is_symlink(fDir / "link.txt"));
    EXPECT_EQ(ReadAll(target), "new\r\n");
}

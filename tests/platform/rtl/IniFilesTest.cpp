/*
 * Checks that TMemIniFile finds sections and entries leniently, yet writes a file back with
 * everything it was not asked to change left as it was. Each test gets an empty folder of its own,
 * and WriteAll and ReadAll move raw bytes past the class, so line breaks, marks and encodings are
 * compared exactly as they lie on disk. Edits stay in memory and set Modified until UpdateFile
 * writes them. Tests of saved contents therefore call UpdateFile first, then read the bytes or
 * open a second TMemIniFile under the same name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFiles.h"

using namespace kesto;
namespace fs = std::filesystem;

namespace {

// Copies the lines out by index, so one assertion compares number, order and contents.
std::vector<String> Items(const TStrings& S) {
    std::vector<String> out;
    for (int i = 0; i < S.Count(); ++i) out.push_back(S.Strings(i));
    return out;
}

class IniFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fDir = fs::path(KESTO_TEST_OUTPUT_DIR) / "inifiles" / info->name();
        // A run that was killed never reached TearDown, so leftovers are removed here too.
        fs::remove_all(fDir);
        fs::create_directories(fDir);
        // Only the name is set. The file does not exist until WriteAll or UpdateFile creates it,
        // and some tests start from that state.
        fFile = Utf8ToString((fDir / "test.ini").string());
    }
    void TearDown() override { fs::remove_all(fDir); }
    std::string ReadAll() const {
        // Binary mode keeps "\r\n" and "\n" distinguishable in the result.
        std::ifstream f(StringToUtf8(fFile), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void WriteAll(const std::string& Data) const {
        // Opening replaces the old contents, and the stream closes on return, so the data is in
        // the file before an ini object opens it.
        std::ofstream f(StringToUtf8(fFile), std::ios::binary);
        f << Data;
    }

    fs::path fDir;
    String fFile;
};

// A keyword file as the keywords editor writes it: keywords are names, kept exactly.
const char* const kKeywordFile =
    "; settings\r\n"
    "[General]\r\n"
    "Version=2\r\n"
    "\r\n"
    "[Keywords]\r\n"
    "begin=2,1,1,0,536870911,255,0,0,\r\n"
    "Begin=0,0,0,0,0,0,0,0,\r\n"
    "begin=1,1,1,0,0,0,0,0,\r\n"
    "==2,0,0,0,0,0,0,0,\r\n"
    ";=3,0,0,0,0,0,0,0,\r\n"
    " padded =4,0,0,0,0,0,0,0,\r\n"
    "\r\n"
    "[Other]\r\n"
    "url=http://host/?a=b&c=d\r\n";

}  // namespace

TEST_F(IniFiles, KeywordSectionRoundTripKeepsEverythingElse) {
    WriteAll(kKeywordFile);
    TStringList values;
    {
        TMemIniFile ini(fFile);
        // Returns the lines as they stand, with duplicates and outer blanks, but without the blank
        // line that separates the next section.
        ini.ReadSectionValues(u"Keywords", &values);
        EXPECT_EQ(
            Items(values),
            std::vector<String>({u"begin=2,1,1,0,536870911,255,0,0,", u"Begin=0,0,0,0,0,0,0,0,",
                                 u"begin=1,1,1,0,0,0,0,0,", u"==2,0,0,0,0,0,0,0,",
                                 u";=3,0,0,0,0,0,0,0,", u" padded =4,0,0,0,0,0,0,0,"}));
        TStringList names;
        // Section names match without regard to case. The line "==2,..." splits at its first "=",
        // so its name is the empty string.
        ini.ReadSection(u"keywords", &names);
        EXPECT_EQ(Items(names),
                  std::vector<String>({u"begin", u"Begin", u"begin", u"", u";", u" padded "}));
        EXPECT_EQ(ini.ReadString(u"Other", u"url", u""), u"http://host/?a=b&c=d");

        // The editor's save: erase the section, write each line's name and value, flush.
        ini.EraseSection(u"Keywords");
        EXPECT_FALSE(ini.SectionExists(u"Keywords"));
        values.Add(u"END=5,0,0,0,0,0,0,0,");
        for (int i = 0; i < values.Count(); ++i) {
            String line = values.Strings(i);
            // For "==2,..." eq is 0, giving the name "" and the value "=2,...", which join to the
            // same line again. Every line here has a "="; without one, eq + 1 would wrap to 0 and
            // the whole line would become the value.
            size_t eq = line.find(u'=');
            // Writing matches names exactly, unlike reading, so "Begin" gets its own entry. The
            // second "begin" finds the first and replaces its value in place, turning 2,1,1 into
            // 1,1,1.
            ini.WriteString(u"Keywords", line.substr(0, eq), line.substr(eq + 1));
        }
        EXPECT_TRUE(ini.Modified());
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
    }
    // Written names differing only in case stay apart; the duplicate "begin" collapses into
    // one entry, as writing by name must; the section keeps its place.
    EXPECT_EQ(ReadAll(),
              "; settings\r\n"
              "[General]\r\n"
              "Version=2\r\n"
              "\r\n"
              "[Keywords]\r\n"
              "begin=1,1,1,0,0,0,0,0,\r\n"
              "Begin=0,0,0,0,0,0,0,0,\r\n"
              "==2,0,0,0,0,0,0,0,\r\n"
              ";=3,0,0,0,0,0,0,0,\r\n"
              " padded =4,0,0,0,0,0,0,0,\r\n"
              "END=5,0,0,0,0,0,0,0,\r\n"
              "\r\n"
              "[Other]\r\n"
              "url=http://host/?a=b&c=d\r\n");

    // Writing the lines as they are keeps duplicates too.
    TMemIniFile ini(fFile);
    // Replaces the whole section by the list, without matching names, so the collapsed "begin" is
    // two lines again.
    ini.WriteSectionValues(u"Keywords", &values);
    ini.UpdateFile();
    TMemIniFile again(fFile);
    TStringList back;
    again.ReadSectionValues(u"Keywords", &back);
    EXPECT_TRUE(back.Equals(&values));
    EXPECT_EQ(again.ReadInteger(u"General", u"Version", 0), 2);
}

TEST_F(IniFiles, ReadAndWriteValues) {
    TMemIniFile ini(fFile);  // no file yet
    // A file that does not exist acts as an empty one and raises nothing.
    EXPECT_FALSE(ini.SectionExists(u"A"));
    ini.WriteString(u"A", u"Name", u"value with = sign");
    ini.WriteInteger(u"A", u"Count", -17);
    ini.WriteBool(u"B", u"On", true);
    ini.WriteString(u"A", u"Name", u"changed");
    EXPECT_EQ(ini.ReadString(u"a", u"NAME", u"d"), u"changed");
    EXPECT_EQ(ini.ReadString(u"A", u"Missing", u"d"), u"d");
    EXPECT_EQ(ini.ReadString(u"Z", u"Name", u"d"), u"d");
    EXPECT_EQ(ini.ReadInteger(u"A", u"Count", 0), -17);
    // The value is "changed" by now; text that is no number gives the caller's default, not an
    // error.
    EXPECT_EQ(ini.ReadInteger(u"A", u"Name", 42), 42);  // not a number
    EXPECT_TRUE(ini.ReadBool(u"B", u"On", false));
    EXPECT_FALSE(ini.ReadBool(u"B", u"Off", false));
    EXPECT_TRUE(ini.ValueExists(u"A", u"count"));
    EXPECT_FALSE(ini.ValueExists(u"B", u"count"));
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(Items(sections), std::vector<String>({u"A", u"B"}));
    ini.DeleteKey(u"A", u"count");
    EXPECT_FALSE(ini.ValueExists(u"A", u"Count"));
    ini.UpdateFile();
    // A blank line separates the sections, true is stored as 1, and the second write of Name
    // replaced the first instead of adding a line.
    EXPECT_EQ(ReadAll(), "[A]\r\nName=changed\r\n\r\n[B]\r\nOn=1\r\n");
    // Values holding line breaks would corrupt the file.
    EXPECT_THROW(ini.WriteString(u"A", u"x", u"two\nlines"), EInvalidArgument);
    EXPECT_THROW(ini.WriteString(u"New\nSection", u"x", u"v"), EInvalidArgument);
    ini.Clear();
    EXPECT_FALSE(ini.SectionExists(u"A"));
}

// Every entry written reads back from the file as written; what could not is refused
// before anything changes.
TEST_F(IniFiles, EntriesThatWouldNotReadBackAreRefused) {
    struct Case {
        const char16_t* Name;
        const char16_t* Value;
        const char16_t* Error;  // null: written and read back
    };
    const char16_t* kEq = u"An ini file entry name cannot hold \"=\"";
    const char16_t* kHeader = u"An ini file entry cannot begin with \"[\" and end with \"]\"";
    const Case cases[] = {
        {u"a=b", u"v", kEq},            // would split at its "="
        {u"=", u"", kEq},               //
        {u"[x", u"y]", kHeader},        // would read back as a section
        {u"  [x", u"y]  ", kHeader},    // after trimming too
        {u"[", u"]", kHeader},          //
        {u"[x]", u"1", nullptr},        // the line ends in "1"
        {u"x", u"[y]", nullptr},        // the line begins with "x"
        {u"[x", u"", nullptr},          // ends in "="
        {u"k", u"a=b=[c]", nullptr},    // "=" in a value is fine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(String(c.Name) + u"=" + c.Value));
        // Each row starts without a file, so entries of earlier rows cannot satisfy the checks.
        // Removing a file that is not there is no error.
        fs::remove(StringToUtf8(fFile));
        TMemIniFile ini(fFile);
        if (c.Error) {
            try {
                ini.WriteString(u"S", c.Name, c.Value);
                // Without this, a write that wrongly succeeded would leave the try block
                // unnoticed.
                ADD_FAILURE() << "written";
            } catch (const EInvalidArgument& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
            // The refusal must come before the section is created, not just before the entry is
            // added.
            EXPECT_FALSE(ini.SectionExists(u"S"));
            EXPECT_FALSE(ini.Modified());
            continue;
        }
        ini.WriteString(u"S", c.Name, c.Value);
        // If the entry before it read back as a header, this one would land in that other section,
        // and ReadSections would list two names.
        ini.WriteString(u"S", u"after", u"1");
        ini.UpdateFile();
        TMemIniFile again(fFile);
        EXPECT_EQ(again.ReadString(u"S", c.Name, u"missing"), c.Value);
        EXPECT_EQ(again.ReadString(u"S", u"after", u"missing"), u"1");
        TStringList sections;
        again.ReadSections(&sections);
        EXPECT_EQ(Items(sections), std::vector<String>({u"S"}));
    }
}

TEST_F(IniFiles, HandWrittenFilesAreReadLeniently) {
    WriteAll("[ Main ]\n  Key = 12 \n#comment\nflag=0\n");
    TMemIniFile ini(fFile);
    // Lookup ignores case and the blanks around section, name and value, so "[ Main ]" and "  Key
    // = 12 " answer to "main" and "key".
    EXPECT_EQ(ini.ReadInteger(u"main", u"key", 0), 12);
    EXPECT_EQ(ini.ReadString(u"Main", u"Key", u""), u"12");
    EXPECT_FALSE(ini.ReadBool(u"Main", u"flag", true));
    ini.WriteString(u"Main", u"new", u"x");
    ini.UpdateFile();
    // The file's own line breaks, its comment and its spelling are kept.
    EXPECT_EQ(ReadAll(), "[ Main ]\n  Key = 12 \n#comment\nflag=0\nnew=x\n");
}

TEST_F(IniFiles, EncodingsOfTheFile) {
    struct Case {
        // The UTF-16 row contains zero bytes and so passes its length: 2 bytes of mark and 8
        // characters of 2 bytes make 18.
        std::string File;
        String Value;
        std::string Written;
    };
    const Case cases[] = {
        {"[S]\nk=caf\xC3\xA9\n", u"caf\u00e9", "[S]\nk=caf\xC3\xA9\nz=1\n"},
        {"\xEF\xBB\xBF[S]\nk=caf\xC3\xA9\n", u"caf\u00e9", "\xEF\xBB\xBF[S]\nk=caf\xC3\xA9\nz=1\n"},
        // Not UTF-8: the 8-bit code page; written back as UTF-8.
        {"[S]\nk=caf\xE9\x80\n", u"caf\u00e9\u20AC", "[S]\nk=caf\xC3\xA9\xE2\x82\xAC\nz=1\n"},
        {std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\n\0", 18), u"\u00e9",
         "\xEF\xBB\xBF[S]\nk=\xC3\xA9\nz=1\n"},
    };
    // The row with E9 80 is no valid UTF-8, because E9 needs two continuation bytes and a line
    // break follows the first. The file is then read in the 8-bit code page, giving U+00E9 and
    // U+20AC, and saved as C3 A9 E2 82 AC. Files that began with a mark are saved with the UTF-8
    // mark, the UTF-16 one included.
    for (const Case& c : cases) {
        WriteAll(c.File);
        TMemIniFile ini(fFile);
        EXPECT_EQ(ini.ReadString(u"S", u"k", u""), c.Value);
        ini.WriteString(u"S", u"z", u"1");
        ini.UpdateFile();
        EXPECT_EQ(ReadAll(), c.Written);
    }
    // A given encoding is used both ways.
    WriteAll("[S]\nk=\xC0\n");
    auto cp = TEncoding::GetEncoding(1251);
    TMemIniFile ini(fFile, cp.get());
    // The object must work from its own copy from here on, both for reading and for the save
    // below.
    cp.reset();
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"\u0410");
    ini.WriteString(u"S", u"k", u"\u0411");
    ini.UpdateFile();
    // U+0411 is C1 in code page 1251, so a named encoding is kept on saving and not replaced by
    // UTF-8.
    EXPECT_EQ(ReadAll(), "[S]\nk=\xC1\n");
}

TEST_F(IniFiles, FailedUpdateLeavesTheOldFile) {
    WriteAll("[S]\nk=old\n");
    TMemIniFile ini(fFile);
    ini.WriteString(u"S", u"k", u"new");
    fs::path dir = fDir / "asdir.ini";
    fs::create_directory(dir);
    // With false the name changes but nothing is loaded, so the edit in memory survives. The new
    // name belongs to a directory, which a file cannot replace.
    ini.Rename(Utf8ToString(dir.string()), false);
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(ReadAll(), "[S]\nk=old\n");
    // The edit still counts as unsaved after the failure, so a later UpdateFile can try again.
    EXPECT_TRUE(ini.Modified());
    // With true the contents are loaded from the named file, which discards the edit and brings
    // "old" back.
    ini.Rename(fFile, true);
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"old");
}

TEST_F(IniFiles, StringsInAndOut) {
    TStringList lines;
    // "top" stands before the first header and belongs to no section, but it must come out again.
    lines.SetText(u"top\n[A]\nx=1\n[B]\ny=2\n");
    TMemIniFile ini(fFile);
    ini.SetStrings(&lines);
    EXPECT_EQ(ini.ReadString(u"B", u"y", u""), u"2");
    ini.EraseSection(u"A");
    // Erasing a section that does not exist changes nothing and raises nothing.
    ini.EraseSection(u"missing");
    TStringList out;
    ini.GetStrings(&out);
    EXPECT_EQ(Items(out), std::vector<String>({u"top", u"[B]", u"y=2"}));
    // Written again, an erased section returns where it was.
    ini.WriteString(u"A", u"x", u"3");
    // The target list is replaced, not extended: it still held three lines from the call above.
    ini.GetStrings(&out);
    EXPECT_EQ(Items(out), std::vector<String>({u"top", u"[A]", u"x=3", u"[B]", u"y=2"}));
}

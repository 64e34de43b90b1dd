// Reading and writing kestoedit's files: the encoding found, and a file written back
// unchanged byte for byte.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>

#include "apps/kestoedit/DocumentFile.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

// One input for DetectFormat with the answer expected of it. Bytes is a std::string rather than a
// plain pointer because several cases hold NUL bytes.
struct FormatCase {
    const char* Name;
    std::string Bytes;
    int CodePage;
    bool Mark;
};

class Detection : public ::testing::TestWithParam<FormatCase> {};

// The case's bytes stand behind a two-byte prefix and detection starts at position 2. A detection
// that looked from the start of the stream would see "xy" instead of a byte order mark, and one
// that rewound to 0 would fail the position check.
TEST_P(Detection, FindsTheEncodingAndLeavesTheStreamWhereItWas) {
    const FormatCase& C = GetParam();
    TMemoryStream S;
    const std::string Prefix = "xy";
    S.WriteBuffer(Prefix.data(), int64_t(Prefix.size()));
    S.WriteBuffer(C.Bytes.data(), int64_t(C.Bytes.size()));
    S.SetPosition(int64_t(Prefix.size()));
    const TDocumentFormat F = DetectFormat(&S);
    // An assertion that ends the test, because the next line dereferences Encoding.
    ASSERT_NE(F.Encoding, nullptr);
    EXPECT_EQ(F.Encoding->CodePage(), C.CodePage);
    EXPECT_EQ(F.ByteOrderMark, C.Mark);
    EXPECT_EQ(S.Position(), int64_t(Prefix.size()));
}

// A two-byte character that straddles the boundary of the 65536-byte pieces read.
std::string CutAtPiece() {
    // The letters fill offsets 0 to 65534, so 0xC3 is the last byte of the first piece and 0xA9
    // the first byte of the second. A check that judged each piece alone would take the halves for
    // broken UTF-8.
    std::string S(65535, 'a');
    return S + "\xC3\xA9" + "tail";
}

const int Utf8 = TEncoding::UTF8()->CodePage();
const int Latin = TEncoding::Default()->CodePage();

// Literals with NULs are given an explicit length, since a plain conversion to std::string would
// stop at the first one. CutAtTheEnd lacks the last byte of a three-byte character and Overlong
// spells a character in more bytes than UTF-8 allows, so neither is valid UTF-8 and both fall back
// to the default code page. Utf16Greek holds U+03B1 and U+03B2 without a single zero byte, so
// nothing in it hints at UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Detection,
    ::testing::Values(
        FormatCase{"Empty", "", Utf8, false}, FormatCase{"Ascii", "int x;\n", Utf8, false},
        FormatCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC\n", Utf8, false},
        FormatCase{"Utf8CutAtPiece", CutAtPiece(), Utf8, false},
        FormatCase{"Latin1", "caf\xE9\n", Latin, false},
        FormatCase{"CutAtTheEnd", "ok \xE2\x82", Latin, false},
        FormatCase{"Overlong", "\xC0\xAF", Latin, false},
        FormatCase{"Utf8Mark", "\xEF\xBB\xBFx", Utf8, true},
        FormatCase{"Utf16LE", std::string("\xFF\xFEx\0", 4), TEncoding::Unicode()->CodePage(),
                   true},
        FormatCase{"Utf16BE", std::string("\xFE\xFF\0x", 4),
                   TEncoding::BigEndianUnicode()->CodePage(), true},
        FormatCase{"Utf16LENoMark", std::string("h\0i\0\n\0\xE9\0", 8),
                   TEncoding::Unicode()->CodePage(), false},
        FormatCase{"Utf16BENoMark", std::string("\0h\0i\0\n\x20\xAC", 8),
                   TEncoding::BigEndianUnicode()->CodePage(), false},
        // One NUL in 8-bit text is not UTF-16; nor is UTF-16 in a script beyond Latin.
        FormatCase{"OneNul", std::string("before\nmid\0after\n", 18), Utf8, false},
        FormatCase{"Utf16Greek", "\xB1\x03\xB2\x03", Latin, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct RoundTrip {
    const char* Name;
    std::string Bytes;
};

class Files : public ::testing::TestWithParam<RoundTrip> {};

// Only the memo carries the encoding, the mark and the kind of line break from the load to the
// save. The output has a name of its own, so the comparison cannot succeed merely because the
// input file was left alone.
TEST_P(Files, AreWrittenBackAsTheyWereRead) {
    const auto In = WriteFile(std::string("in-") + GetParam().Name, GetParam().Bytes);
    const auto Out = OutputDir() / (std::string("out-") + GetParam().Name);
    auto M = std::make_unique<TKestoMemo>(nullptr);
    LoadDocument(M.get(), Utf8ToString(In.string()));
    EXPECT_FALSE(M->Modified());
    SaveDocument(M.get(), Utf8ToString(Out.string()));
    EXPECT_EQ(ReadFile(Out), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Files,
    ::testing::Values(RoundTrip{"Lf", "one\ntwo\n"}, RoundTrip{"CrLf", "one\r\ntwo\r\n"},
                      RoundTrip{"NoFinalBreak", "one\ntwo"},
                      RoundTrip{"Utf8", "caf\xC3\xA9\n\xE2\x82\xAC 5\n"},
                      RoundTrip{"Utf8Mark", "\xEF\xBB\xBFmark\n"}, RoundTrip{"Latin1", "caf\xE9\n"},
                      RoundTrip{"Utf16", std::string("\xFF\xFEh\0i\0\n\0", 8)},
                      RoundTrip{"Utf16NoMark", std::string("o\0n\0e\0\r\0\n\0t\0w\0o\0", 16)},
                      RoundTrip{"Utf16BENoMark", std::string("\0o\0n\0e\0\n\0t\0w\0o", 14)},
                      RoundTrip{"Empty", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Twelve characters in 24 bytes, with a NUL after each letter. Taken for 8-bit text, the load
// would meet a NUL right after the "l". The memo holds its breaks as CR LF although the file has
// LF, and WriteBOM stays off so that a save adds no mark.
TEST(Documents, Utf16WithoutAMarkIsReadWhole) {
    const std::string Bytes("l\0i\0n\0e\0\n\0s\0e\0c\0o\0n\0d\0\n\0", 24);
    auto M = std::make_unique<TKestoMemo>(nullptr);
    LoadDocument(M.get(), Utf8ToString(WriteFile("utf16-whole.txt", Bytes).string()));
    EXPECT_FALSE(M->LoadStoppedAtNull());
    EXPECT_EQ(M->Text(), u"line\r\nsecond\r\n");
    EXPECT_EQ(M->Encoding()->CodePage(), TEncoding::Unicode()->CodePage());
    EXPECT_FALSE(M->Lines()->WriteBOM());
}

// Breaks[i] is the break that ends Paragraphs[i], so there is one paragraph more than there are
// breaks. A text that ends in a break has an empty last paragraph.
struct SplitCase {
    const char* Name;
    String Text;
    std::vector<String> Paragraphs;
    std::vector<TKestoLineBreak> Breaks;
    bool Mixed;
};

class Breaks : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Breaks, SplitAsTheStoreReadsThem) {
    const TFileBreaks B = TFileBreaks::Split(GetParam().Text);
    EXPECT_EQ(B.Paragraphs, GetParam().Paragraphs);
    EXPECT_EQ(B.Breaks, GetParam().Breaks);
    EXPECT_EQ(B.Mixed(), GetParam().Mixed);
}

// Pairs are matched from the left: in CrThenCrLf the first CR is followed by another CR and stands
// alone, then CR LF forms one break, which leaves an empty paragraph between them. In CodeBetween
// the character 2 parts CR from LF, so they count as two breaks and the code becomes a paragraph
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Breaks,
    ::testing::Values(SplitCase{"None", u"abc", {u"abc"}, {}, false},
                      SplitCase{"AllFour",
                                u"a\r\nb\rc\nd\n\re",
                                {u"a", u"b", u"c", u"d", u"e"},
                                {kbCRLF, kbCR, kbLF, kbLFCR},
                                true},
                      SplitCase{"CrThenCrLf", u"a\r\r\nb", {u"a", u"", u"b"}, {kbCR, kbCRLF}, true},
                      SplitCase{"OneKind", u"a\nb\n", {u"a", u"b", u""}, {kbLF, kbLF}, false},
                      SplitCase{
                          "CodeBetween", u"a\r\x02\nb", {u"a", u"\x02", u"b"}, {kbCR, kbLF}, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Now is the list of paragraphs after an edit; Expected is the text that results when they are
// joined with the breaks of the file as it was.
struct JoinCase {
    const char* Name;
    std::vector<String> Now;
    String Expected;
};

class KeptBreaks : public ::testing::TestWithParam<JoinCase> {};

// The file "a CR LF, b LF, c CR LF, d LF, e"; new breaks are CR.
TEST_P(KeptBreaks, StayWhereTheirParagraphsStay) {
    // No break in this text is a lone CR, so a CR in a result can only be the new break passed to
    // JoinKeepingBreaks.
    const TFileBreaks Was = TFileBreaks::Split(u"a\r\nb\nc\r\nd\ne");
    EXPECT_EQ(JoinKeepingBreaks(GetParam().Now, Was, kbCR), GetParam().Expected);
}

// A removed paragraph takes its own break with it: without b, the CR LF after a and the one after
// c remain. An inserted paragraph gets LF like the break in front of it, not the CR passed in. CR
// appears where the old file offers nothing: after e, which had no break, and between paragraphs
// that are all new.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, KeptBreaks,
    ::testing::Values(
        JoinCase{"Unchanged", {u"a", u"b", u"c", u"d", u"e"}, u"a\r\nb\nc\r\nd\ne"},
        JoinCase{"OneEdited", {u"a", u"B", u"c", u"d", u"e"}, u"a\r\nB\nc\r\nd\ne"},
        JoinCase{"OneInserted", {u"a", u"b", u"new", u"c", u"d", u"e"}, u"a\r\nb\nnew\nc\r\nd\ne"},
        JoinCase{"OneRemoved", {u"a", u"c", u"d", u"e"}, u"a\r\nc\r\nd\ne"},
        JoinCase{"AddedAtTheEnd", {u"a", u"b", u"c", u"d", u"e", u"f"}, u"a\r\nb\nc\r\nd\ne\rf"},
        JoinCase{"AllNew", {u"x", u"y"}, u"x\ry"}, JoinCase{"Emptied", {u""}, u""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Documents, MixedBreaksAreReportedAndCanBeWrittenBack) {
    const std::string Bytes = "one\r\ntwo\nthree\r\nfour\n";
    const auto P = WriteFile("mixed.txt", Bytes);
    auto M = std::make_unique<TKestoMemo>(nullptr);
    TFileBreaks B;
    LoadDocument(M.get(), Utf8ToString(P.string()), &B);
    EXPECT_TRUE(B.Mixed());
    // Two CR LF and two LF. The extra parentheses keep the macro from splitting its arguments at
    // the commas inside the braces.
    EXPECT_EQ((B.Counts()), (std::array<int32_t, 4>{2, 0, 0, 2}));
    // B still describes the file as it was read, with "two" in this place. The save compares the
    // memo's paragraphs with it to find the break that belongs to each.
    M->SetParsArray(1, u"TWO");
    SaveDocument(M.get(), Utf8ToString(P.string()), &B);
    EXPECT_EQ(ReadFile(P), "one\r\nTWO\nthree\r\nfour\n");
    // The save also brings B up to the text just written, so that a later save compares with what
    // the file holds now.
    EXPECT_EQ(B.Paragraphs[1], u"TWO");
    // One kind only: nothing to keep.
    LoadDocument(M.get(), Utf8ToString(WriteFile("unmixed.txt", "a\nb\nc\n").string()), &B);
    // B came into this load with the breaks of the mixed file, so the check also shows that
    // loading replaces what an earlier file left there.
    EXPECT_TRUE(B.Breaks.empty());
}

// First is an index in UTF-16 code units, or -1 when the encoding can write the whole text.
struct WritableCase {
    const char* Name;
    String Text;
    int CodePage;
    int64_t First;
};

class Writable : public ::testing::TestWithParam<WritableCase> {};

TEST_P(Writable, TheFirstCharacterTheEncodingCannotWriteIsFound) {
    const auto E = TEncoding::GetEncoding(GetParam().CodePage);
    EXPECT_EQ(FirstUnwritable(GetParam().Text, E.get()), GetParam().First);
}

// Macron has two characters that code page 1252 lacks, and the one at index 2 is reported because
// it comes first. Pair is found at its high surrogate, index 1. A question mark that really is in
// the text must not be taken for the substitute an encoder puts in place of a character it cannot
// write.
INSTANTIATE_TEST_SUITE_P(Kestoedit, Writable,
                         ::testing::Values(WritableCase{"Latin", u"caf\u00e9 \u20ac", 1252, -1},
                                           WritableCase{"Macron", u"ab\u0100c\u0101", 1252, 2},
                                           WritableCase{"Pair", u"x\U0001F600y", 1252, 1},
                                           WritableCase{"QuestionMarkItself", u"why?", 1252, -1},
                                           WritableCase{"Cyrillic", u"\u0416\u00e9", 1251, 1},
                                           WritableCase{"Utf8WritesAll", u"\u0100\U0001F600", 65001,
                                                        -1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A file with a second hard link, its mode set apart from the umask's.
struct Linked {
    std::filesystem::path File, Link;
    explicit Linked(const std::string& Name, const std::string& Bytes) {
        File = WriteFile(Name, Bytes);
        Link = OutputDir() / (Name + ".link");
        // A link left by an earlier run has to go first, since create_hard_link fails when the
        // name exists.
        std::filesystem::remove(Link);
        std::filesystem::create_hard_link(File, Link);
        std::filesystem::permissions(File, std::filesystem::perms(0640));
    }
    static ino_t Inode(const std::filesystem::path& P) {
        // Zeroed beforehand, so a path that cannot be examined gives inode 0.
        struct stat St {};
        ::stat(P.c_str(), &St);
        return St.st_ino;
    }
    // Files of the folder beside File whose name starts with "." and File's name.
    size_t Leftovers() const {
        // With 0 as its start position rfind matches only at the beginning of the name, which
        // makes it a prefix test. The comparison adds 1 for each match.
        size_t n = 0;
        for (const auto& E : std::filesystem::directory_iterator(File.parent_path()))
            n += E.path().filename().string().rfind("." + File.filename().string(), 0) == 0;
        return n;
    }
};

// Replacing the file by a renamed new one would give File another inode and leave Link with the
// old text. Reading through Link and comparing inodes shows that the same file was written.
TEST(Saving, AFileWithHardLinksIsWrittenInPlaceAndKeepsThem) {
    Linked L("hard.txt", "old text\n");
    const ino_t Before = Linked::Inode(L.File);
    WriteFileBytes(Utf8ToString(L.File.string()), {'n', 'e', 'w', '\n'});
    EXPECT_EQ(ReadFile(L.Link), "new\n");
    EXPECT_EQ(Linked::Inode(L.File), Before);
    EXPECT_EQ(std::filesystem::hard_link_count(L.File), 2u);
    EXPECT_EQ(std::filesystem::status(L.File).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(L.Leftovers(), 0u);  // the backup went once the new text was written
}

TEST(Saving, ASymbolicLinkStaysAndItsTargetKeepsItsMode) {
    const auto Target = WriteFile("sym-target.txt", "old\n");
    std::filesystem::permissions(Target, std::filesystem::perms(0604));
    const auto Link = OutputDir() / "sym-link.txt";
    // Removes the link itself and not its target; create_symlink would fail on an existing name.
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Target, Link);
    WriteFileBytes(Utf8ToString(Link.string()), {'n', 'e', 'w'});
    EXPECT_TRUE(std::filesystem::is_symlink(Link));
    EXPECT_EQ(ReadFile(Target), "new");
    EXPECT_EQ(std::filesystem::status(Target).permissions(), std::filesystem::perms(0604));
}

TEST(Saving, AFailedWriteInPlaceKeepsTheBackupAndNamesIt) {
    Linked L("hard-fail.txt", "the old text\n");
    // Files may grow to 64 bytes only: the backup fits, the new text does not.
    struct rlimit Old {};
    ::getrlimit(RLIMIT_FSIZE, &Old);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without privileges.
    struct rlimit Small = Old;
    Small.rlim_cur = 64;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that WriteFileBytes can report.
    auto* OldSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    std::string Message;
    try {
        WriteFileBytes(Utf8ToString(L.File.string()), std::vector<uint8_t>(1000, 'x'));
    } catch (const EWriteError& E) {
        Message = E.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &Old);
    ::signal(SIGXFSZ, OldSignal);
    // The checks begin only after the limit and the signal handler are restored, because a failed
    // assertion leaves the test at once.
    ASSERT_NE(Message, "") << "no error";
    EXPECT_NE(Message.find(L.File.string()), std::string::npos) << Message;
    const size_t Open = Message.rfind("kept in \"");
    ASSERT_NE(Open, std::string::npos) << Message;
    // The searched text is 9 characters long, so the path starts at Open + 9. Taking 11 off the
    // length also drops the last two characters of the message, which follow the path.
    const std::string Backup = Message.substr(Open + 9, Message.size() - Open - 11);
    EXPECT_EQ(ReadFile(Backup), "the old text\n");
    std::filesystem::remove(Backup);
}

// NewDocument sets the format that the save uses later: the text is given with CR LF, but the file
// gets LF and the two-byte form of the accented letter.
TEST(Documents, ANewTextIsUtf8WithLineFeeds) {
    auto M = std::make_unique<TKestoMemo>(nullptr);
    NewDocument(M.get());
    EXPECT_FALSE(M->Modified());
    M->SetText(u"a\r\nb\u00e9\r\n");
    const auto Out = OutputDir() / "new.txt";
    SaveDocument(M.get(), Utf8ToString(Out.string()));
    EXPECT_EQ(ReadFile(Out), "a\nb\xC3\xA9\n");
    EXPECT_EQ(StringToUtf8(FormatDescription(M.get())), "UTF-8, LF");
}

TEST(Documents, AFileThatCannotBeReadRaisesAndNamesIt) {
    auto M = std::make_unique<TKestoMemo>(nullptr);
    M->SetText(u"kept");
    // The second path is the folder itself: it exists, so the load has to fail at opening or
    // reading it and not merely at a missing name.
    for (const std::filesystem::path& P : {OutputDir() / "does-not-exist.txt", OutputDir()}) {
        try {
            LoadDocument(M.get(), Utf8ToString(P.string()));
            ADD_FAILURE() << "no error for " << P;
        } catch (const EFOpenError& E) {
            EXPECT_NE(std::string(E.what()).find(P.string()), std::string::npos) << E.what();
        }
    }
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif

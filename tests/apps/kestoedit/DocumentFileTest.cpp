// Reading and writing kestoedit's files: the encoding found, and a file written back
// unchanged byte for byte.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <memory>

#include "apps/kestoedit/DocumentFile.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

// Checks how a document's encoding is detected and whether load and save keep its bytes. One table
// of byte strings goes through DetectFormat on a memory stream; a second is written to files,
// loaded into a control without a parent, saved under another name and compared. Single tests
// cover the defaults of a new document and the error for a path that cannot be read.
struct FormatCase {
    const char* Name;
    std::string Bytes;
    int CodePage;
    bool Mark;
};

class Detection : public ::testing::TestWithParam<FormatCase> {};

// The two bytes before the text show that detection begins at the current position and returns
// there, not to 0.
TEST_P(Detection, FindsTheEncodingAndLeavesTheStreamWhereItWas) {
    const FormatCase& C = GetParam();
    TMemoryStream S;
    const std::string Prefix = "xy";
    S.WriteBuffer(Prefix.data(), int64_t(Prefix.size()));
    S.WriteBuffer(C.Bytes.data(), int64_t(C.Bytes.size()));
    S.SetPosition(int64_t(Prefix.size()));
    const TDocumentFormat F = DetectFormat(&S);
    ASSERT_NE(F.Encoding, nullptr);
    EXPECT_EQ(F.Encoding->CodePage(), C.CodePage);
    EXPECT_EQ(F.ByteOrderMark, C.Mark);
    EXPECT_EQ(S.Position(), int64_t(Prefix.size()));
}

// A two-byte character that straddles the boundary of the 65536-byte pieces read.
std::string CutAtPiece() {
    // The 65535 letters put C3 at the last place of the first piece and A9 at the start of the
    // second, so a detector that judged each piece alone would reject valid UTF-8.
    std::string S(65535, 'a');
    return S + "\xC3\xA9" + "tail";
}

const int Utf8 = TEncoding::UTF8()->CodePage();
// Asked from the library, because the default 8-bit code page depends on the platform.
const int Latin = TEncoding::Default()->CodePage();

// Plain ASCII and empty input count as UTF-8 without a mark. A character cut off at the end or an
// overlong form is invalid UTF-8 and falls back to the default code page. The UTF-16 strings carry
// explicit lengths because their zero bytes would otherwise end them.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Detection,
    ::testing::Values(FormatCase{"Empty", "", Utf8, false}, FormatCase{"Ascii", "int x;\n", Utf8, false},
                      FormatCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC\n", Utf8, false},
                      FormatCase{"Utf8CutAtPiece", CutAtPiece(), Utf8, false},
                      FormatCase{"Latin1", "caf\xE9\n", Latin, false},
                      FormatCase{"CutAtTheEnd", "ok \xE2\x82", Latin, false},
                      FormatCase{"Overlong", "\xC0\xAF", Latin, false},
                      FormatCase{"Utf8Mark", "\xEF\xBB\xBFx", Utf8, true},
                      FormatCase{"Utf16LE", std::string("\xFF\xFEx\0", 4), TEncoding::Unicode()->CodePage(), true},
                      FormatCase{"Utf16BE", std::string("\xFE\xFF\0x", 4),
                                 TEncoding::BigEndianUnicode()->CodePage(), true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Name becomes part of the test name and of both file names, so it must be unique and made of
// letters and digits.
struct RoundTrip {
    const char* Name;
    std::string Bytes;
};

class Files : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Files, AreWrittenBackAsTheyWereRead) {
    const auto In = WriteFile(std::string("in-") + GetParam().Name, GetParam().Bytes);
    const auto Out = OutputDir() / (std::string("out-") + GetParam().Name);
    auto M = std::make_unique<TKestoMemo>(nullptr);
    LoadDocument(M.get(), Utf8ToString(In.string()));
    EXPECT_FALSE(M->Modified());
    SaveDocument(M.get(), Utf8ToString(Out.string()));
    EXPECT_EQ(ReadFile(Out), GetParam().Bytes);
}

// LF and CR LF are separate cases because the control gives its breaks as CR LF, so the file's own
// style must be kept apart from the text.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Files,
    ::testing::Values(RoundTrip{"Lf", "one\ntwo\n"}, RoundTrip{"CrLf", "one\r\ntwo\r\n"},
                      RoundTrip{"NoFinalBreak", "one\ntwo"}, RoundTrip{"Utf8", "caf\xC3\xA9\n\xE2\x82\xAC 5\n"},
                      RoundTrip{"Utf8Mark", "\xEF\xBB\xBFmark\n"}, RoundTrip{"Latin1", "caf\xE9\n"},
                      RoundTrip{"Utf16", std::string("\xFF\xFEh\0i\0\n\0", 8)}, RoundTrip{"Empty", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The text is set with CR LF, yet the file must hold LF alone, with "é" as C3 A9.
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
    // A missing file and a directory are two ways for opening to fail; both must raise EFOpenError
    // with the path in its message.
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

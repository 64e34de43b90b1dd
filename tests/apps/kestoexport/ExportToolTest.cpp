// kestoexport: its command line, and the program run as users run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#ifdef KESTOEXPORT_PATH
#include "apps/kestoexport/ExportTool.h"
#endif

namespace kesto::kestoexport {
namespace {

#ifdef KESTOEXPORT_PATH

// Tests the export tool on two levels: its argument parser and language lookup are called
// directly, and the built program is run through the shell. RunTool hands a command to RunShell,
// which returns the exit code together with everything printed. The program tests write their
// inputs to the test output folder under fixed names and look for expected pieces in the output,
// covering encodings, NUL bytes and a named pipe.
struct TArgCase {
    std::vector<std::string> Args;
    bool Ok;
    std::string ErrorPart;
};

TEST(KestoExportArguments, AreReadOrRefusedWithAReason) {
    const TArgCase Cases[] = {
        {{"a.cpp"}, true, ""},
        {{"--format", "rtf", "--language", "none", "--title", "T", "--font", "Mono", "--size", "12", "-o", "x", "a"},
         true, ""},
        {{}, false, "no input"},
        {{"--format", "pdf", "a"}, false, "unknown format"},
        {{"--language", "cobol", "a"}, false, "unknown language"},
        {{"--size", "0", "a"}, false, "bad font size"},
        {{"--size", "12pt", "a"}, false, "bad font size"},
        {{"--title"}, false, "needs a value"},
        {{"--frobnicate", "a"}, false, "unknown option"},
        {{"a", "-"}, false, "standard input"},
        {{"a", "b", "-o", "/nonexistent-folder"}, false, "folder"},
    };
    for (const TArgCase& c : Cases) {
        // Options and error text are fresh for each case, so nothing carries over from the one
        // before.
        TOptions O;
        std::string Error;
        EXPECT_EQ(ParseArguments(c.Args, O, Error), c.Ok) << (c.Args.empty() ? "" : c.Args[0]);
        // An empty ErrorPart is found in any string, so for accepted command lines this check says
        // nothing about Error.
        EXPECT_NE(Error.find(c.ErrorPart), std::string::npos) << Error;
    }
    TOptions O;
    std::string Error;
    // The table above only tells accepted from refused; this command line checks that the values
    // land in the right options.
    ASSERT_TRUE(ParseArguments({"--format", "rtf", "--size", "12", "-o", "out.rtf", "in.cpp"}, O, Error));
    EXPECT_EQ(O.Format, fmtRtf);
    EXPECT_EQ(O.Size, 12);
    EXPECT_EQ(O.Output, "out.rtf");
    EXPECT_EQ(O.Inputs, std::vector<std::string>{"in.cpp"});
}

// Case does not matter, only the last extension counts ("fonts.conf.xml" is XML), and an unknown
// or missing extension gives "none".
TEST(KestoExportArguments, TheLanguageComesFromTheExtension) {
    EXPECT_EQ(LanguageOfFile("src/Main.CPP"), "cpp");
    EXPECT_EQ(LanguageOfFile("x.h"), "cpp");
    EXPECT_EQ(LanguageOfFile("unit.PAS"), "pascal");
    EXPECT_EQ(LanguageOfFile("q.sql"), "sql");
    EXPECT_EQ(LanguageOfFile("index.htm"), "html");
    EXPECT_EQ(LanguageOfFile("fonts.conf.xml"), "xml");
    EXPECT_EQ(LanguageOfFile("README"), "none");
    EXPECT_EQ(LanguageOfFile("notes.txt"), "none");
}

struct TRun {
    int Code;
    std::string Out;
};

// Runs a shell command line; its exit code and its output with the errors.
TRun RunShell(const std::string& Command) {
    // The code stays -1 if the shell cannot be started, so no test takes that for an exit code of
    // the tool.
    TRun R{-1, ""};
    FILE* P = popen(Command.c_str(), "r");
    if (!P) return R;
    char Buf[4096];
    size_t n;
    while ((n = fread(Buf, 1, sizeof Buf, P)) > 0) R.Out.append(Buf, n);
    // The output is read to its end before this call; a child with more to write than the pipe
    // holds would otherwise block while pclose waits for it.
    int Status = pclose(P);
    // The exit code is only defined for a normal end; a process killed by a signal is reported as
    // -1.
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}

// The arguments go through the shell unquoted, which lets callers include a redirection such as "-
// < file". Errors are joined to the output so that tests can look for messages in Out.
TRun RunTool(const std::string& Args) { return RunShell(std::string(KESTOEXPORT_PATH) + " " + Args + " 2>&1"); }

std::string TempPath(const std::string& Name) { return std::string(KESTO_TEST_OUTPUT_DIR) + "/" + Name; }

TEST(KestoExportProgram, WritesFilesAndReportsFailuresByExitCode) {
    std::string Dir = KESTO_TEST_OUTPUT_DIR;
    // An ofstream does not create folders, so the output folder has to exist before the first file
    // is written.
    std::system(("mkdir -p " + Dir).c_str());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it.
    std::ofstream(TempPath("in.cpp")) << "int main() { return 0; } // <&>\n";
    TRun Html = RunTool(TempPath("in.cpp") + " -o " + TempPath("out.html"));
    EXPECT_EQ(Html.Code, 0) << Html.Out;
    std::stringstream Written;
    Written << std::ifstream(TempPath("out.html")).rdbuf();
    // The title is the file's name without its folder.
    EXPECT_NE(Written.str().find("<TITLE>in.cpp</TITLE>"), std::string::npos);
    EXPECT_NE(Written.str().find("// &lt;&amp;&gt;<BR>"), std::string::npos) << Written.str();

    // Without -o the document goes to standard output, where RunTool picks it up.
    TRun Rtf = RunTool("--format rtf " + TempPath("in.cpp"));
    EXPECT_EQ(Rtf.Code, 0);
    EXPECT_EQ(Rtf.Out.substr(0, 5), "{\\rtf");

    TRun Missing = RunTool(TempPath("missing.cpp"));
    EXPECT_EQ(Missing.Code, ExitFailed);
    EXPECT_NE(Missing.Out.find("cannot read"), std::string::npos) << Missing.Out;

    TRun Unwritable = RunTool(TempPath("in.cpp") + " -o /nonexistent-folder/out.html");
    EXPECT_EQ(Unwritable.Code, ExitFailed);
    EXPECT_NE(Unwritable.Out.find("cannot write"), std::string::npos) << Unwritable.Out;

    // A usage error has its own exit code, apart from the one for files that cannot be read or
    // written.
    TRun Usage = RunTool("--bogus");
    EXPECT_EQ(Usage.Code, ExitUsage);
    EXPECT_NE(Usage.Out.find("usage:"), std::string::npos);
}

struct TEncodingCase {
    const char* Name;
    std::string Bytes;     // the file
    std::string Expected;  // a line of the HTML document (UTF-8)
};

// ASCII is loaded without decoding; a file without a byte-order mark that is valid UTF-8 is
// read as UTF-8; everything else by its mark, else in the 8-bit default code page.
TEST(KestoExportProgram, ReadsAsciiAndEncodedFilesAlike) {
    std::string Dir = KESTO_TEST_OUTPUT_DIR;
    std::system(("mkdir -p " + Dir).c_str());
    // In the 8-bit case E9 becomes C3 A9 and 80 becomes E2 82 AC, the euro sign, as in
    // Windows-1252. In the cut case the last C3 lacks its second byte, so C3 A9 C3 is read as
    // three 8-bit characters and comes out as six bytes. The UTF-16 text needs its length of 10
    // given, since a plain literal would end at the first zero byte.
    const TEncodingCase Cases[] = {
        {"ascii", "a<b\r\n\tx  y\r\nlast", "a&lt;b<BR>\r\n&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x&nbsp; y<BR>"},
        {"8-bit", "caf\xE9 \x80\r\n", "caf\xC3\xA9 \xE2\x82\xAC<BR>"},
        {"UTF-8 without a mark", "caf\xC3\xA9 \xCE\xB1\xF0\x9F\x98\x80\r\n", "caf\xC3\xA9 \xCE\xB1\xF0\x9F\x98\x80<BR>"},
        // A cut sequence at the very end is not UTF-8: the whole file is 8-bit then.
        {"UTF-8 cut at its end", "\xC3\xA9\xC3", "\xC3\x83\xC2\xA9\xC3\x83"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", "caf\xC3\xA9<BR>"},
        {"UTF-16 with its mark", std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0", 10), "a\xC3\xA9<BR>"},
    };
    for (const TEncodingCase& c : Cases) {
        std::ofstream(TempPath("enc.txt"), std::ios::binary) << c.Bytes;
        TRun File = RunTool("--language none " + TempPath("enc.txt"));
        EXPECT_EQ(File.Code, 0) << c.Name;
        // The line break in front ties the match to the start of a line, so stray characters
        // before the text, such as a mark left in, make it fail.
        EXPECT_NE(File.Out.find("\r\n" + c.Expected), std::string::npos) << c.Name << "\n" << File.Out;
        // The same bytes through standard input must give the same text, since the tool cannot
        // tell anything from a file name there.
        TRun Piped = RunTool("--language none - < " + TempPath("enc.txt"));
        EXPECT_EQ(Piped.Code, 0) << c.Name;
        EXPECT_NE(Piped.Out.find("\r\n" + c.Expected), std::string::npos) << c.Name << "\n" << Piped.Out;
    }
}

// The control's text ends at a NUL; the tool refuses such a file rather than export a part.
TEST(KestoExportProgram, RefusesAFileWithANulByte) {
    std::string Dir = KESTO_TEST_OUTPUT_DIR;
    std::system(("mkdir -p " + Dir).c_str());
    // The explicit lengths keep the zero bytes in the strings. In the UTF-16 case bytes 0 and 1
    // are the mark, 2 and 3 the letter a, and 4 and 5 the zero unit, so the offset is 4 and counts
    // the mark; the zero at 3 is only half of a letter. The comma after the number keeps "1," from
    // matching 10 or 12.
    const std::pair<std::string, const char*> Cases[] = {
        {std::string("a\0b\r\nc", 6), "NUL byte at offset 1,"},
        {std::string("\xE9\0b", 3), "NUL byte at offset 1,"},
        // In UTF-16 a NUL is a zero code unit, not a zero byte.
        {std::string("\xFF\xFE" "a\0\0\0b\0", 8), "NUL byte at offset 4,"},
    };
    for (const auto& [Bytes, Message] : Cases) {
        std::ofstream(TempPath("nul.txt"), std::ios::binary) << Bytes;
        // Both ways in are tried, as a named file and through standard input.
        for (const std::string& Input : {TempPath("nul.txt"), "- < " + TempPath("nul.txt")}) {
            TRun R = RunTool("--language none " + Input);
            EXPECT_EQ(R.Code, ExitFailed) << Input;
            EXPECT_NE(R.Out.find(Message), std::string::npos) << R.Out;
        }
    }
}

// A named pipe cannot be read twice or rewound: what it delivers is the document's text.
TEST(KestoExportProgram, ReadsAFileThatCannotSeek) {
    std::string Dir = KESTO_TEST_OUTPUT_DIR;
    std::system(("mkdir -p " + Dir).c_str());
    const std::string Fifo = TempPath("fifo.cpp");
    // mkfifo fails if the name exists, so a pipe left by an earlier run is removed first.
    std::remove(Fifo.c_str());
    ASSERT_EQ(std::system(("mkfifo " + Fifo).c_str()), 0);
    // Opening a pipe for writing waits until someone opens it for reading. The writer therefore
    // runs in the background; in the foreground the shell would wait there and never start the
    // tool.
    TRun R = RunShell("(printf 'int x; // from a pipe\\n' > " + Fifo + " &); " + KESTOEXPORT_PATH +
                      " --format rtf " + Fifo + " 2>&1");
    EXPECT_EQ(R.Code, 0) << R.Out;
    // The pipe delivers its bytes once, so a tool that read some of them ahead and then started
    // over would lose this text.
    EXPECT_NE(R.Out.find("// from a pipe\r\n"), std::string::npos) << R.Out;
    std::remove(Fifo.c_str());
}

#else
// Keeps one test, reported as skipped, in builds without the tool, so that its absence is visible
// in the results.
TEST(KestoExport, NotPartOfThisBuild) { GTEST_SKIP() << "kestoexport is built only with KESTO_BUILD_APPS"; }
#endif

}  // namespace
}  // namespace kesto::kestoexport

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
        TOptions O;
        std::string Error;
        EXPECT_EQ(ParseArguments(c.Args, O, Error), c.Ok) << (c.Args.empty() ? "" : c.Args[0]);
        EXPECT_NE(Error.find(c.ErrorPart), std::string::npos) << Error;
    }
    TOptions O;
    std::string Error;
    ASSERT_TRUE(ParseArguments({"--format", "rtf", "--size", "12", "-o", "out.rtf", "in.cpp"}, O, Error));
    EXPECT_EQ(O.Format, fmtRtf);
    EXPECT_EQ(O.Size, 12);
    EXPECT_EQ(O.Output, "out.rtf");
    EXPECT_EQ(O.Inputs, std::vector<std::string>{"in.cpp"});
}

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

TRun RunTool(const std::string& Args) {
    std::string Command = std::string(KESTOEXPORT_PATH) + " " + Args + " 2>&1";
    TRun R{-1, ""};
    FILE* P = popen(Command.c_str(), "r");
    if (!P) return R;
    char Buf[4096];
    size_t n;
    while ((n = fread(Buf, 1, sizeof Buf, P)) > 0) R.Out.append(Buf, n);
    int Status = pclose(P);
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}

std::string TempPath(const std::string& Name) { return std::string(KESTO_TEST_OUTPUT_DIR) + "/" + Name; }

TEST(KestoExportProgram, WritesFilesAndReportsFailuresByExitCode) {
    std::string Dir = KESTO_TEST_OUTPUT_DIR;
    std::system(("mkdir -p " + Dir).c_str());
    std::ofstream(TempPath("in.cpp")) << "int main() { return 0; } // <&>\n";
    TRun Html = RunTool(TempPath("in.cpp") + " -o " + TempPath("out.html"));
    EXPECT_EQ(Html.Code, 0) << Html.Out;
    std::stringstream Written;
    Written << std::ifstream(TempPath("out.html")).rdbuf();
    EXPECT_NE(Written.str().find("<TITLE>in.cpp</TITLE>"), std::string::npos);
    EXPECT_NE(Written.str().find("// &lt;&amp;&gt;<BR>"), std::string::npos) << Written.str();

    TRun Rtf = RunTool("--format rtf " + TempPath("in.cpp"));
    EXPECT_EQ(Rtf.Code, 0);
    EXPECT_EQ(Rtf.Out.substr(0, 5), "{\\rtf");

    TRun Missing = RunTool(TempPath("missing.cpp"));
    EXPECT_EQ(Missing.Code, ExitFailed);
    EXPECT_NE(Missing.Out.find("cannot read"), std::string::npos) << Missing.Out;

    TRun Unwritable = RunTool(TempPath("in.cpp") + " -o /nonexistent-folder/out.html");
    EXPECT_EQ(Unwritable.Code, ExitFailed);
    EXPECT_NE(Unwritable.Out.find("cannot write"), std::string::npos) << Unwritable.Out;

    TRun Usage = RunTool("--bogus");
    EXPECT_EQ(Usage.Code, ExitUsage);
    EXPECT_NE(Usage.Out.find("usage:"), std::string::npos);
}

#else
TEST(KestoExport, NotPartOfThisBuild) { GTEST_SKIP() << "kestoexport is built only with KESTO_BUILD_APPS"; }
#endif

}  // namespace
}  // namespace kesto::kestoexport

// The writers' documents opened by a real word processor (LibreOffice, headless) and parsed
// by a real HTML parser: the text comes back exact and the colours are there. The documents
// and the converted files stay in the test output folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "export/KestoToFormat.h"
#include "memo/KestoMemo.h"

namespace kesto::exporttest {
namespace {

const std::string Dir = std::string(KESTO_TEST_OUTPUT_DIR) + "/export-readers";

std::string Slurp(const std::string& Path) {
    std::stringstream S;
    S << std::ifstream(Path, std::ios::binary).rdbuf();
    return S.str();
}

bool Have(const char* Program) { return std::system((std::string("command -v ") + Program + " >/dev/null").c_str()) == 0; }

// LibreOffice converts In into Dir with the filter given; the output's path.
std::string Convert(const std::string& In, const std::string& Filter, const std::string& Ext) {
    std::string Profile = Dir + "/lo-profile";
    std::string Cmd = "cd " + Dir + " && soffice -env:UserInstallation=file://" + Profile +
                      " --headless --norestore --convert-to '" + Filter + "' --outdir " + Dir + "/out " + In +
                      " >/dev/null 2>&1";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    std::string Base = In.substr(0, In.find_last_of('.'));
    return Dir + "/out/" + Base + "." + Ext;
}

// Every character class the writers escape or encode, every static style, dynamic colours,
// a form feed and a link.
std::unique_ptr<TKestoMemo> RichMemo() {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetStaticFormat(true);
    m->Font()->SetName(u"DejaVu Sans");
    m->Font()->SetSize(11);
    const String B(1, Char(2)), I(1, Char(1)), U(1, Char(21)), H(1, Char(3)), A(1, Char(4));
    m->SetText(u"Plain " + B + u"bold" + B + u" " + I + u"italic" + I + u" " + U + u"under" + U + u" " + H +
               u"hilite" + H + u" " + A + u"alt" + A + u"\r\n" +
               u"Latin \u0142\u0151\u015f Greek \u03b1\u03b2\u03b3 Cyrillic \u0436\u0437\u0438 CJK \u4e2d\u6587 "
               u"astral \U0001F600 euro \u20ac\r\n" +
               u"tab\there {braces} back\\slash <lt> & amp\r\n\x0c" + u"after form feed\r\n" +
               u"blue word and link www.example.org end");
    String T = m->Text();
    int32_t p = int32_t(T.find(u"blue"));
    m->SetDynStyle(p, p + 4, {kfsBold}, false, 0, 0, clYellow, clBlue, false);
    int32_t q = int32_t(T.find(u"www.example.org"));
    m->SetDynStyle(q, q + 15, {kfsUnderline}, false, UrlContextLow + 1, 0, clNone, clRed, false);
    return m;
}

const char* const ExpectedLines[] = {
    "Plain bold italic under hilite alt",
    "Latin \xc5\x82\xc5\x91\xc5\x9f Greek \xce\xb1\xce\xb2\xce\xb3 Cyrillic \xd0\xb6\xd0\xb7\xd0\xb8 CJK "
    "\xe4\xb8\xad\xe6\x96\x87 astral \xf0\x9f\x98\x80 euro \xe2\x82\xac",
    "{braces} back\\slash <lt> & amp",
    "after form feed",
    "blue word and link www.example.org end",
};

class RealReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Have("soffice")) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps installs it)";
        ASSERT_EQ(std::system(("rm -rf " + Dir + " && mkdir -p " + Dir + "/out").c_str()), 0);
        Memo = RichMemo();
    }
    std::unique_ptr<TKestoMemo> Memo;
};

TEST_F(RealReaders, LibreOfficeReadsTheRtfTextAndColours) {
    TKestoToRTF W(nullptr);
    W.SetKestoMemo(Memo.get());
    W.SaveToFile(Utf8ToString(Dir + "/doc.rtf"), false, false);
    std::string Text = Slurp(Convert("doc.rtf", "txt:Text (encoded):UTF8", "txt"));
    for (const char* Line : ExpectedLines) EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n---\n" << Text;
    EXPECT_NE(Text.find("tab\there"), std::string::npos) << Text;
    // The colours of the dynamic attributes, as LibreOffice stores them in its own format.
    std::string Odt = Convert("doc.rtf", "odt", "odt");
    std::string Content = Dir + "/out/content.xml";
    ASSERT_EQ(std::system(("unzip -p " + Odt + " content.xml > " + Content).c_str()), 0);
    std::string Xml = Slurp(Content);
    EXPECT_NE(Xml.find("fo:color=\"#0000ff\""), std::string::npos) << "blue text";
    EXPECT_NE(Xml.find("fo:color=\"#ff0000\""), std::string::npos) << "red link";
    EXPECT_NE(Xml.find("background-color=\"#ffff00\""), std::string::npos) << "yellow background";
}

TEST_F(RealReaders, LibreOfficeReadsTheHtmlAndAParserFindsItWellFormed) {
    TKestoToHTML W(nullptr);
    W.SetKestoMemo(Memo.get());
    W.SetTitle(u"a & <b> \"c\"");
    W.SaveToFile(Utf8ToString(Dir + "/doc.html"), true, false);
    std::string Text = Slurp(Convert("doc.html", "txt:Text (encoded):UTF8", "txt"));
    for (const char* Line : ExpectedLines) EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n---\n" << Text;
    if (std::system("/usr/bin/python3 -c 'import html5lib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-html5lib is not installed";
    // A strict parse: any parse error fails; the link and the title are what was written.
    std::string Check = "/usr/bin/python3 -c \"import html5lib,sys; p=html5lib.HTMLParser(strict=False); "
                        "d=p.parse(open('" + Dir + "/doc.html','rb').read(), transport_encoding='utf-8'); "
                        "errs=[e for e in p.errors if e[1]!='unknown-doctype' and 'basefont' not in str(e)]; "
                        "ns='{http://www.w3.org/1999/xhtml}'; a=[x.get('href') for x in d.iter(ns+'a')]; "
                        "t=d.find('.//'+ns+'title').text; "
                        "sys.exit(0 if not errs and a==['http://www.example.org'] and t=='a & <b> \\\"c\\\"' else "
                        "(print(errs,a,t) or 1))\"";
    EXPECT_EQ(std::system(Check.c_str()), 0);
}

}  // namespace
}  // namespace kesto::exporttest

// Random edits on highlighted HTML and XML leave what highlighting the result from scratch gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "../HilitFixture.h"
#include "highlighters/HtmlHighlight.h"

namespace kesto::hilittest {
namespace {

String SampleSource() {
    String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/html/data/page.html");
    return t + t;
}

// The pieces whose typing and deleting change sections.
const char16_t* const kPieces[] = {u"<",    u">",   u"<!--", u"-->",      u"&",         u";",  u"=",  u"\"", u"'",
                                   u"\r\n", u"<a ", u" x=1", u"<script>", u"</script>", u"%>", u"<?", u" ",  u"x"};

void RunEdits(THtmlHighlighter& H, unsigned Seed, int Edits, const String& source) {
    ASSERT_GT(source.size(), 1000u) << "HTML sample not found";
    auto m = NewMemo(&H, source);
    std::mt19937 rng(Seed);
    for (int e = 1; e <= Edits; ++e) {
        const int32_t len = int32_t(m->Text().size());
        const int32_t pos = int32_t(rng() % uint32_t(len + 1));
        if (rng() % 3 == 0 && len > 2) {
            m->SetSelStart(pos);
            m->SetSelLength(std::min<int32_t>(int32_t(1 + rng() % 3), len - pos));
            m->SetSelText(String());
        } else {
            m->SetSelStart(pos);
            m->SetSelLength(0);
            m->SetSelText(kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])]);
        }
        if (!std::getenv("KESTO_EDIT_EVERY") && e % 25 != 0 && e != Edits) continue;
        ParseAll(*m);
        THtmlHighlighter fresh(nullptr);
        fresh.SetXMLSyntax(H.XMLSyntax());
        auto f = NewMemo(&fresh, m->Text());
        const std::string d = DiffShown(*m, *f);
        ASSERT_EQ(d, "") << "after edit " << e << " (seed " << Seed << ") at " << pos;
    }
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(HtmlHighlighterEdits, RandomEditsEqualAFreshParse) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        THtmlHighlighter h(nullptr);
        RunEdits(h, seed, 400, SampleSource());
    }
    // XML: every name an element that takes attributes.
    const String xml = ReadFile("/etc/fonts/fonts.conf");
    for (unsigned seed : {5u, 6u}) {
        THtmlHighlighter h(nullptr);
        h.SetXMLSyntax(true);
        RunEdits(h, seed, 300, xml);
    }
}

}  // namespace
}  // namespace kesto::hilittest

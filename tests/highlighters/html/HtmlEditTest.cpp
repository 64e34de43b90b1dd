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
    RandomEditsEqualAFreshParse(H, source, {std::begin(kPieces), std::end(kPieces)}, Seed, Edits, [&H] {
        auto f = std::make_unique<THtmlHighlighter>(nullptr);
        f->SetXMLSyntax(H.XMLSyntax());
        return f;
    });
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

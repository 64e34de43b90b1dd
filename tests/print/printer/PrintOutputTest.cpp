// What the printer component puts on paper, read back from the PDF it wrote.
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

TEST(PrintOutput, TextComesBackExactlyInReadingOrder) {
    TPrintCase c(u"The first paragraph.\r\nSecond one, with (symbols) & signs.\r\n\r\nAfter an empty line.", "reading-order");
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 1);
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"The first paragraph.",
                                                               "Second one, with (symbols) & signs.",
                                                               "After an empty line."}));
    EXPECT_EQ(c.Memo->Text(), u"The first paragraph.\r\nSecond one, with (symbols) & signs.\r\n\r\nAfter an empty line.");
}

}  // namespace
}  // namespace kesto::printtest

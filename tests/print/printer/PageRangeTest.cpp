// Which pages a print job prints, and what it reports while printing.
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

struct TRangeCase {
    const char* Name;
    int32_t From, To;           // PrintRange arguments (0-based)
    std::vector<int> Printed;   // the 1-based page numbers that come out, in order
};

// Ranges are clipped to the five existing pages: -3 to 0 leaves index 0, printed as page 1, and 3
// to 100 leaves pages 4 and 5. A range with nothing left, or a reversed one, prints nothing.
TEST(PageRange, PrintsExactlyThePagesAskedForAndReportsOnlyThose) {
    const TRangeCase Cases[] = {
        {"all", 0, 4, {1, 2, 3, 4, 5}},
        {"middle", 1, 2, {2, 3}},
        {"one", 3, 3, {4}},
        {"past-the-end", 3, 100, {4, 5}},
        {"negative-start", -3, 0, {1}},
        {"all-negative", -5, -1, {}},
        {"beyond", 10, 12, {}},
        {"reversed", 2, 1, {}},
    };
    for (const TRangeCase& r : Cases) {
        TPrintCase c(u"x", std::string("range-") + r.Name);
        c.Pr->SetHeader(u"page {p}");
        // Formatting the one-letter text makes LinesPerPage known, so that the real text can be
        // sized to fill exactly five pages.
        c.Pr->FormatPrint();
        c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 5));
        std::vector<int32_t> Reported;
        c.Pr->OnProgress = [&](TObject*) {
            // CurrentPage is a 0-based index and is -1 when no page is being printed; the handler
            // is called in that state too, so those calls are filtered out.
            if (c.Pr->CurrentPage() >= 0) Reported.push_back(c.Pr->CurrentPage() + 1);
        };
        c.Pr->PrintRange(r.From, r.To);
        EXPECT_EQ(c.Pr->CurrentPage(), -1) << r.Name;
        EXPECT_EQ(std::vector<int>(Reported.begin(), Reported.end()), r.Printed) << r.Name;
        // The fixture deleted any earlier PDF of this name, so a file found here could only come
        // from this job.
        if (r.Printed.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.Pdf)) << r.Name << ": no job for an empty range";
            continue;
        }
        ASSERT_EQ(PdfPages(c.Pdf), int(r.Printed.size())) << r.Name;
        // i counts pages within the PDF, while the header carries the page's number in the whole
        // document: for "middle", PDF page 1 reads "page 2".
        for (size_t i = 0; i < r.Printed.size(); ++i)
            EXPECT_EQ(Lines(PdfText(c.Pdf, int(i + 1))).front(), "page " + std::to_string(r.Printed[i])) << r.Name;
    }
}

// From and To are 1-based here, unlike the arguments of PrintRange: 2 and 3 print pages 2 and 3,
// and 0 to 1 gives just page 1.
TEST(PageRange, DialogChoices) {
    struct Case {
        const char* Name;
        TPrintRange Range;
        int32_t From, To;
        std::vector<std::string> FirstLines;  // first line of each printed page
    } Cases[] = {
        {"dialog-all", prAllPages, 0, 0, {"page 1", "page 2", "page 3"}},
        {"dialog-pages", prPageNums, 2, 3, {"page 2", "page 3"}},
        {"dialog-from-zero", prPageNums, 0, 1, {"page 1"}},
        {"dialog-selection", prSelection, 0, 0, {"page 1"}},
    };
    for (const Case& k : Cases) {
        TPrintCase c(u"x", k.Name);
        c.Pr->SetHeader(u"page {p}");
        c.Pr->FormatPrint();
        c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 3));
        c.Memo->SetSelStart(0);
        c.Memo->SetSelLength(6);
        c.Pr->PrintFromDialog(k.Range, k.From, k.To);
        ASSERT_EQ(PdfPages(c.Pdf), int(k.FirstLines.size())) << k.Name;
        for (size_t i = 0; i < k.FirstLines.size(); ++i)
            EXPECT_EQ(Lines(PdfText(c.Pdf, int(i + 1))).front(), k.FirstLines[i]) << k.Name;
        // Choosing the selection switches the printer's Selection on, and its pages are numbered
        // from 1 again.
        if (k.Range == prSelection) {
            EXPECT_TRUE(c.Pr->Selection());
            EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"page 1", "line 1"}));
        }
    }
}

TEST(PageRange, PageNumbersKeepAPreviewedSelection) {
    TPrintCase c(u"x", "dialog-keeps-selection");
    c.Pr->FormatPrint();
    c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 3));
    c.Memo->SetSelStart(0);
    c.Memo->SetSelLength(14);  // "line 1" and "line 2" (a break counts two positions)
    c.Pr->SetSelection(true);
    c.Pr->FormatPrint();
    ASSERT_EQ(c.Pr->PageCount(), 1);
    // Page numbers refer to the layout of the selection, so page 1 holds two lines and not a full
    // page.
    c.Pr->PrintFromDialog(prPageNums, 1, 1);
    EXPECT_TRUE(c.Pr->Selection());
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"line 1", "line 2"}));
    // Even "all pages" stays within the selection: one page, where the whole text would give
    // three.
    c.Pr->PrintFromDialog(prAllPages, 0, 0);
    EXPECT_EQ(PdfPages(c.Pdf), 1);
}

// Progress is reported before a page is drawn. Aborting at index 2 therefore leaves the pages with
// indexes 0 and 1 in the file, and a last call with -1 marks the end of the job.
TEST(PageRange, AbortStopsBeforeTheNextPageAndKeepsWhatWasPrinted) {
    TPrintCase c(u"x", "abort");
    c.Pr->FormatPrint();
    c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 4));
    std::vector<int32_t> Seen;
    c.Pr->OnProgress = [&](TObject*) {
        Seen.push_back(c.Pr->CurrentPage());
        if (c.Pr->CurrentPage() == 2) c.Pr->AbortPrint();
    };
    c.Pr->Print();
    EXPECT_EQ(Seen, (std::vector<int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(PdfPages(c.Pdf), 2);
    EXPECT_FALSE(Printer()->Printing());
}

TEST(PageRange, AnEditOfTheControlDropsTheBuffer) {
    TPrintCase c(u"old text", "edit-drops-buffer");
    c.Pr->FormatPrint();
    ASSERT_NE(c.Pr->BufferMemo(), nullptr);
    c.Memo->SetSelStart(0);
    // With nothing selected this inserts at the start. The buffer must go at once, taking the page
    // count to 0, and Print then has to format the new text by itself.
    c.Memo->SetSelText(u"new ");
    EXPECT_EQ(c.Pr->BufferMemo(), nullptr);
    EXPECT_EQ(c.Pr->PageCount(), 0);
    c.Pr->Print();
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"new old text"}));
}

TEST(PageRange, DestroyingTheControlClearsTheReference) {
    TPrintCase c(u"text", "control-gone");
    c.Pr->FormatPrint();
    // The control goes before the printer, the reverse of the fixture's own order, so the printer
    // must drop both its reference and its buffer; the fixture still destroys the printer
    // afterwards.
    c.Memo.reset();
    EXPECT_EQ(c.Pr->MemoToPrint(), nullptr);
    EXPECT_EQ(c.Pr->BufferMemo(), nullptr);
}

TEST(PageRange, NoPrinterAndNoFileIsAClearError) {
    TPrintCase c(u"text", "no-printer");
    // Undoes the file name set by the fixture; without an installed queue, the job then has no
    // destination.
    Printer()->SetOutputFileName(String());
    if (TPrinter::PrinterInstalled()) GTEST_SKIP() << "a print queue is installed";
    EXPECT_THROW(c.Pr->Print(), EPrinter);
    // A failed start must also leave the printer in its idle state.
    EXPECT_EQ(c.Pr->CurrentPage(), -1);
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

TEST(PageRange, PageGeometryAloneRecutsPagesWithoutFormattingAgain) {
    TPrintCase c(u"x", "geometry");
    c.Pr->FormatPrint();
    c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 2));
    int Formats = 0;
    // Attached after the first FormatPrint, so the count starts with the layout of the two-page
    // text.
    c.Pr->OnFormatPrint = [&](TObject* Sender) {
        EXPECT_EQ(Sender, c.Pr->BufferMemo());
        ++Formats;
    };
    c.Pr->FormatPrint();
    EXPECT_EQ(c.Pr->PageCount(), 2);
    // Called before formatting and, as the buffer's progress handler, while it formats.
    const int AfterFirst = Formats;
    EXPECT_GT(AfterFirst, 0);
    TKestoMemo* Buffer = c.Pr->BufferMemo();
    const int32_t Per = c.Pr->LinesPerPage();
    c.Pr->SetMarginTop(3.0f);
    // A negative spacing is a multiple of the line height, a positive one is in inches. Double
    // spacing and a 3-inch top margin both reduce the lines per page, so the same buffer needs
    // more than two pages.
    c.Pr->SetLineSpacing(-2.0f);
    c.Pr->FormatPrint();
    EXPECT_EQ(Formats, AfterFirst);  // the same layout, cut again
    EXPECT_EQ(c.Pr->BufferMemo(), Buffer);
    EXPECT_LT(c.Pr->LinesPerPage(), Per);
    EXPECT_GT(c.Pr->PageCount(), 2);
    c.Pr->SetMarginLeft(1.0f);  // a new column width: laid out again
    c.Pr->FormatPrint();
    EXPECT_GT(Formats, AfterFirst);
}

TEST(PageRange, ASelectionMoveDropsAPrintedSelectionOnly) {
    TPrintCase c(u"one two three", "selection-move");
    c.Pr->FormatPrint();
    c.Memo->SetSelStart(4);
    EXPECT_NE(c.Pr->BufferMemo(), nullptr);  // the whole text does not depend on the selection
    c.Pr->SetSelection(true);
    // Selects "two" before formatting, so the buffer is built from the selection and the move to 0
    // below makes it stale.
    c.Memo->SetSelLength(3);
    c.Pr->FormatPrint();
    ASSERT_NE(c.Pr->BufferMemo(), nullptr);
    c.Memo->SetSelStart(0);
    EXPECT_EQ(c.Pr->BufferMemo(), nullptr);
}

}  // namespace
}  // namespace kesto::printtest

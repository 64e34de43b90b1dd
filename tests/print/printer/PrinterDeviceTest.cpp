// The platform printer: device capabilities, the job's steps, and the printable area's
// offsets that every page position allows for.
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

TEST(PrinterDevice, CapabilitiesFollowPaperResolutionAndMargins) {
    TPrinter P;
    P.SetResolution(300);
    // The canvas is fetched once and asked again after each change, so its capabilities have to
    // follow the printer's present settings.
    TCanvas* C = P.Canvas();
    EXPECT_EQ(C->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(C->GetDeviceCaps(LOGPIXELSX), 300);
    EXPECT_EQ(C->GetDeviceCaps(LOGPIXELSY), 300);
    // 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, rounded to the nearest unit.
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALWIDTH), 2480);  // A4: 210 mm
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALHEIGHT), 3508);  // 297 mm
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALOFFSETX), 0);
    EXPECT_EQ(C->GetDeviceCaps(HORZRES), 2480);
    // The margins are given as left, top, right, bottom. 25.4 mm on the left are 300 units, so the
    // width falls to 2480 - 300; top and bottom take 150 + 300 = 450 from the height.
    P.SetDeviceMarginsMM(25.4, 12.7, 0, 25.4);
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALOFFSETX), 300);
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALOFFSETY), 150);
    EXPECT_EQ(C->GetDeviceCaps(HORZRES), 2180);
    EXPECT_EQ(C->GetDeviceCaps(VERTRES), 3508 - 450);
    EXPECT_EQ(P.PageWidth(), 2180);
    P.SetOrientation(poLandscape);
    EXPECT_EQ(C->GetDeviceCaps(PHYSICALWIDTH), 3508);
    EXPECT_THROW(P.SetPaperSizeMM(0, 100), EPrinter);
}

TEST(PrinterDevice, AJobHasItsStepsInOrder) {
    TPrinter P;
    const auto Pdf = OutputDir() / "device-steps.pdf";
    // A file left by an earlier run could otherwise satisfy the page count below.
    std::filesystem::remove(Pdf);
    EXPECT_THROW(P.NewPage(), EPrinter);
    EXPECT_THROW(P.EndDoc(), EPrinter);
    P.SetOutputFileName(Pdf.u16string());
    P.SetTitle(u"steps");
    P.BeginDoc();
    EXPECT_TRUE(P.Printing());
    // A second BeginDoc and a change of resolution are refused while a job runs; both throw and
    // leave the job usable, as the text output after them shows.
    EXPECT_THROW(P.BeginDoc(), EPrinter);
    EXPECT_THROW(P.SetResolution(100), EPrinter);
    P.Canvas()->TextOut(100, 100, u"first page");
    P.NewPage();
    EXPECT_EQ(P.PageNumber(), 2);
    P.Canvas()->TextOut(100, 100, u"second page");
    P.Abort();  // a file keeps the pages made so far
    EXPECT_FALSE(P.Printing());
    EXPECT_TRUE(P.Aborted());
    EXPECT_EQ(PdfPages(Pdf), 2);
    EXPECT_EQ(Lines(PdfText(Pdf, 2)), (std::vector<std::string>{"second page"}));
    const std::string Info = Shell("pdfinfo " + Quote(Pdf));
    EXPECT_NE(Info.find("steps"), std::string::npos) << Info;
}

TEST(PrinterDevice, AnUnwritableFileIsAClearError) {
    TPrinter P;
    P.SetOutputFileName(u"/nonexistent-folder/out.pdf");
    EXPECT_THROW(P.BeginDoc(), EPrinter);
    // A BeginDoc that fails must not leave the printer in the printing state.
    EXPECT_FALSE(P.Printing());
}

TEST(PrinterDevice, PagesKeepTheirPlaceOnAPrinterWithAnUnprintableBorder) {
    std::vector<std::pair<double, double>> Places;
    for (double Border : {0.0, 10.0}) {
        TPrintCase c(u"text", "device-border");
        // 10 mm are 118 units at 300 per inch. The position of the text has to be reduced by that
        // offset, because the device counts from the printable area's corner.
        Printer()->SetDeviceMarginsMM(Border, Border, Border, Border);
        c.Pr->SetHeader(u"head");
        c.Pr->Print();
        EXPECT_EQ(c.Pr->PageXStart(), TksPrintPages::R(Border / 25.4 * 300));
        const std::string B = Shell("pdftotext -bbox " + Quote(c.Pdf) + " -");
        const size_t At = B.find(">text<");
        ASSERT_NE(At, std::string::npos);
        // Searching backwards from the text finds the opening tag of the same word, which holds
        // its coordinates in points, 72 to the inch.
        const size_t W = B.rfind("<word", At);
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(B.c_str() + W, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y), 2);
        Places.push_back({x, y});
    }
    // Margins are measured from the paper's edges, not from the printable area's.
    EXPECT_NEAR(Places[0].first, 0.75 * 72, 0.5);
    EXPECT_NEAR(Places[1].first, Places[0].first, 0.5);
    EXPECT_NEAR(Places[1].second, Places[0].second, 0.5);
}

}  // namespace
}  // namespace kesto::printtest

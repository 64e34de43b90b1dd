// A page drawn on a bitmap at a zoom (as the preview draws it) has the printed layout: the
// coloured areas of the PDF rendered at the same scale fall on the same pixels.
#include "platform/graphics/Bitmap.h"
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

struct TBox {
    int Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
    void Add(int x, int y) {
        Left = std::min(Left, x);
        Top = std::min(Top, y);
        Right = std::max(Right, x);
        Bottom = std::max(Bottom, y);
    }
};

bool Near(int r, int g, int b, TColor C, int Tol) {
    return std::abs(r - int(C & 0xFF)) <= Tol && std::abs(g - int((C >> 8) & 0xFF)) <= Tol &&
           std::abs(b - int((C >> 16) & 0xFF)) <= Tol;
}

TBox BoxOf(const TPageImage& Img, TColor C) {
    TBox B;
    for (int y = 0; y < Img.Height; ++y)
        for (int x = 0; x < Img.Width; ++x) {
            const unsigned char* p = &Img.Rgb[(size_t(y) * Img.Width + x) * 3];
            if (Near(p[0], p[1], p[2], C, 8)) B.Add(x, y);
        }
    return B;
}

TBox BoxOf(TBitmap& Bmp, TColor C) {
    TBox B;
    for (int y = 0; y < Bmp.Height(); ++y)
        for (int x = 0; x < Bmp.Width(); ++x) {
            const TColor p = Bmp.Pixel(x, y);
            if (Near(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), C, 8)) B.Add(x, y);
        }
    return B;
}

TEST(PageImage, ABitmapAtTheSameScaleHasThePrintedLayout) {
    TPrintCase c(u"", "page-image");
    c.Memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    String Text = NumberedLines(30) + u"\r\n\tindented /* a comment */ and " + Hilite + u"marked" + Hilite + u" text";
    c.Memo->SetText(Text);
    c.Memo->setParBackgnd(3, clLime);
    c.Pr->SetLineNumbers(true);
    c.Pr->SetColumns(2);
    c.Pr->Print();
    const int Dpi = 100;  // a third of the printer's 300
    TPageImage Pdf = RenderPage(c.Pdf, 1, Dpi, OutputDir() / "page-image-pdf.png");
    ASSERT_GT(Pdf.Width, 0);
    const float Zoom = float(Dpi) / float(c.Pr->YPPI());
    TBitmap Bmp;
    Bmp.SetSize(Pdf.Width, Pdf.Height);
    Bmp.Canvas()->Brush()->SetColor(clWhite);
    Bmp.Canvas()->FillRect(TRect{0, 0, Pdf.Width, Pdf.Height});
    c.Pr->DrawPage(Bmp.Canvas(), Printer()->Canvas(), 0, Zoom, false);
    for (TColor C : {clAqua, clLime, clYellow}) {
        const TBox P = BoxOf(Pdf, C), B = BoxOf(Bmp, C);
        ASSERT_GE(P.Right, 0) << std::hex << C;
        EXPECT_NEAR(B.Left, P.Left, 1) << std::hex << C;
        EXPECT_NEAR(B.Right, P.Right, 1) << std::hex << C;
        EXPECT_NEAR(B.Top, P.Top, 1) << std::hex << C;
        EXPECT_NEAR(B.Bottom, P.Bottom, 1) << std::hex << C;
    }
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

struct TWord {
    double xMin, yMin, xMax, yMax;
    std::string Text;
};

// Words with their boxes (points) on page 1, from pdftotext -bbox.
std::vector<TWord> Words(const std::filesystem::path& Pdf) {
    std::vector<TWord> Out;
    std::istringstream In(Shell("pdftotext -bbox -f 1 -l 1 " + Quote(Pdf) + " - 2>/dev/null"));
    for (std::string L; std::getline(In, L);) {
        TWord W{};
        char Buf[256] = {};
        if (std::sscanf(L.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &W.xMin, &W.yMin,
                        &W.xMax, &W.yMax, Buf) == 5) {
            W.Text = Buf;
            Out.push_back(W);
        }
    }
    return Out;
}

TEST(PageImage, AlignmentAndJustificationWithinTheColumn) {
    String Long;
    for (int i = 0; i < 40; ++i) Long += u"word" + String(1, Char(u'a' + i % 26)) + u" ";
    struct Case {
        const char* Name;
        TAlignment Align;
        bool Justified;
    } Cases[] = {{"left", taLeftJustify, false}, {"right", taRightJustify, false},
                 {"centre", taCenter, false}, {"justified", taLeftJustify, true}};
    for (const Case& k : Cases) {
        TPrintCase c(u"", std::string("align-") + k.Name);
        c.Memo->SetAlignment(k.Align);
        c.Memo->SetJustified(k.Justified);
        c.Memo->SetText(Long + u"\r\nshort");
        c.Pr->Print();
        const auto W = Words(c.Pdf);
        ASSERT_GT(W.size(), 40u) << k.Name;
        const double Left = 0.75 * 72, Right = c.Pr->PageWidth() * 72.0 / c.Pr->XPPI() - 0.5 * 72;
        // The first line: the words on the first word's baseline.
        double FirstMin = 1e9, FirstMax = 0;
        for (const TWord& w : W)
            if (std::abs(w.yMin - W[0].yMin) < 0.5) {
                FirstMin = std::min(FirstMin, w.xMin);
                FirstMax = std::max(FirstMax, w.xMax);
            }
        const TWord& Short = W.back();
        ASSERT_EQ(Short.Text, "short");
        const double Slack = 7.5;  // a trailing blank of a wrapped line is not drawn, but counts
        switch (k.Align) {
            case taLeftJustify:
                EXPECT_NEAR(FirstMin, Left, 0.5) << k.Name;
                EXPECT_NEAR(Short.xMin, Left, 0.5) << k.Name;
                if (k.Justified)
                    EXPECT_NEAR(FirstMax, Right, 1.0) << k.Name;  // spread to the right edge
                else
                    EXPECT_LT(FirstMax, Right - 1.0) << k.Name;
                break;
            case taRightJustify:
                EXPECT_NEAR(Short.xMax, Right, 0.5) << k.Name;
                EXPECT_NEAR(FirstMax, Right, Slack) << k.Name;
                break;
            case taCenter:
                EXPECT_NEAR((Short.xMin + Short.xMax) / 2, (Left + Right) / 2, 0.5) << k.Name;
                break;
        }
    }
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

TEST(PageImage, TheResolutionDoesNotMoveThePage) {
    std::vector<double> Widths;
    for (int32_t Res : {150, 300, 600}) {
        TPrintCase c(u"", "resolution");
        Printer()->SetResolution(Res);
        c.Memo->SetText(u"alpha beta\r\ngamma");
        c.Pr->SetHeader(u"head");
        c.Pr->Print();
        EXPECT_EQ(c.Pr->XPPI(), Res);
        EXPECT_EQ(c.Pr->YPPI(), Res);
        EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"head", "alpha beta", "gamma"})) << Res;
        const auto W = Words(c.Pdf);
        ASSERT_EQ(W.size(), 4u);
        EXPECT_NEAR(W[1].xMin, 0.75 * 72, 0.5) << Res;  // the left margin, in inches
        EXPECT_NEAR(W[0].yMin, 0.4 * 72, 1.5) << Res;   // the header's place
        Widths.push_back(W[1].xMax - W[1].xMin);
    }
    // Glyphs keep their size in points whatever the resolution, up to the rounding of each
    // advance to whole pixels (half a pixel at 150 per inch for each of the five letters).
    EXPECT_NEAR(Widths[0], Widths[1], 5 * 0.5 * 72 / 150);
    EXPECT_NEAR(Widths[2], Widths[1], 5 * 0.5 * 72 / 300);
}

}  // namespace
}  // namespace kesto::printtest

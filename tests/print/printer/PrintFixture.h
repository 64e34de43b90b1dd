// A control to print, a printer writing PDF files into the test output folder, and readers
// of what was printed (pdftotext, pdfinfo, pdftoppm).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/controls/Printer.h"
#include "print/ksprint.h"

namespace kesto::printtest {

inline const String Bold(1, Char(2));
inline const String Hilite(1, Char(3));

inline std::filesystem::path OutputDir() {
    const char* d = std::getenv("KESTO_TEST_OUTPUT_DIR");
    std::filesystem::path p = d ? std::filesystem::path(d) / "print" : std::filesystem::temp_directory_path() / "kesto-print";
    std::filesystem::create_directories(p);
    return p;
}

inline std::string Shell(const std::string& Command) {
    std::string Out;
    FILE* f = popen(Command.c_str(), "r");
    if (!f) return Out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) Out.append(buf, n);
    pclose(f);
    return Out;
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Text of page Page (1-based; 0: all pages) in reading order.
inline std::string PdfText(const std::filesystem::path& Pdf, int Page = 0) {
    std::string Range = Page > 0 ? " -f " + std::to_string(Page) + " -l " + std::to_string(Page) : "";
    return Shell("pdftotext -nopgbrk" + Range + " " + Quote(Pdf) + " - 2>/dev/null");
}

inline int PdfPages(const std::filesystem::path& Pdf) {
    std::istringstream In(Shell("pdfinfo " + Quote(Pdf) + " 2>/dev/null"));
    std::string Line;
    while (std::getline(In, Line))
        if (Line.rfind("Pages:", 0) == 0) return std::stoi(Line.substr(6));
    return 0;
}

// The non-empty lines of a text, trailing blanks removed.
inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    std::istringstream In(Text);
    std::string L;
    while (std::getline(In, L)) {
        while (!L.empty() && (L.back() == ' ' || L.back() == '\f' || L.back() == '\r')) L.pop_back();
        if (!L.empty()) Out.push_back(L);
    }
    return Out;
}

// An RGB picture of a page rendered by pdftoppm.
struct TPageImage {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
    // Pixels whose colour is near R, G, B.
    int Count(int R, int G, int B, int Tolerance = 60) const {
        int n = 0;
        for (size_t i = 0; i + 2 < Rgb.size(); i += 3)
            if (std::abs(Rgb[i] - R) <= Tolerance && std::abs(Rgb[i + 1] - G) <= Tolerance &&
                std::abs(Rgb[i + 2] - B) <= Tolerance)
                ++n;
        return n;
    }
};

// Renders page Page at Dpi to Png (kept as an artefact) and reads its pixels.
inline TPageImage RenderPage(const std::filesystem::path& Pdf, int Page, int Dpi, const std::filesystem::path& Png) {
    const std::string P = std::to_string(Page), D = std::to_string(Dpi);
    const auto Base = Png.parent_path() / Png.stem();
    Shell("pdftoppm -png -singlefile -r " + D + " -f " + P + " -l " + P + " " + Quote(Pdf) + " " + Quote(Base));
    const auto Ppm = OutputDir() / (Png.stem().string() + "-pixels");
    Shell("pdftoppm -singlefile -r " + D + " -f " + P + " -l " + P + " " + Quote(Pdf) + " " + Quote(Ppm));
    TPageImage Img;
    std::ifstream In(Ppm.string() + ".ppm", std::ios::binary);
    std::string Magic;
    int Max = 0;
    In >> Magic >> Img.Width >> Img.Height >> Max;
    In.get();
    if (Magic != "P6" || Img.Width <= 0) return TPageImage{};
    Img.Rgb.resize(size_t(Img.Width) * Img.Height * 3);
    In.read(reinterpret_cast<char*>(Img.Rgb.data()), std::streamsize(Img.Rgb.size()));
    std::filesystem::remove(Ppm.string() + ".ppm");
    return Img;
}

// A control with a known font, and a printer component printing it to a PDF file.
struct TPrintCase {
    std::unique_ptr<TKestoMemo> Memo;
    std::unique_ptr<TKestoMemoPrinter> Pr;
    std::filesystem::path Pdf;

    explicit TPrintCase(const String& Text, const std::string& Name) {
        Memo = std::make_unique<TKestoMemo>(nullptr);
        Memo->Font()->SetName(u"Courier New");
        Memo->Font()->SetSize(10);
        Memo->Font()->SetColor(clBlack);
        Memo->SetHighlightColor(clRed);
        Memo->SetHighlightBackgnd(clYellow);
        Memo->SetStaticFormat(true);
        Memo->SetText(Text);
        Pr = std::make_unique<TKestoMemoPrinter>(nullptr);
        Pr->SetMemoToPrint(Memo.get());
        Pdf = OutputDir() / (Name + ".pdf");
        std::filesystem::remove(Pdf);
        Printer()->SetOutputFileName(Pdf.u16string());
        Printer()->SetResolution(300);
        Printer()->SetPaperSizeMM(210, 297);
        Printer()->SetDeviceMarginsMM(0, 0, 0, 0);
    }
    ~TPrintCase() {
        Pr.reset();
        Memo.reset();
        Printer()->SetOutputFileName(String());
    }
};

// "line 1" .. "line N", one per paragraph.
inline String NumberedLines(int N, const char16_t* Prefix = u"line ") {
    String S;
    for (int i = 1; i <= N; ++i) {
        if (i > 1) S += u"\r\n";
        const std::string n = std::to_string(i);
        S += Prefix + String(n.begin(), n.end());
    }
    return S;
}

}  // namespace kesto::printtest

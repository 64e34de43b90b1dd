// Printing the 10 MB C++ text to PDF: the library's printer component against Qt's own
// QTextDocument::print, one mode per process so that each peak memory is its own. Run by
// bench/harness/print_compare.py, which adds enscript piped to ps2pdf where installed.
//   bench_print_compare kesto|qtextdocument OUT.pdf [MEGABYTES]
//   bench_print_compare dump OUT.txt [MEGABYTES]   (the text itself, ASCII)
// Prints one line: mode, pages, seconds, pages per second, peak resident MB above the start.
#include <QApplication>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/harness/Figures.h"
#include "bench/harness/HeaderText.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Printer.h"
#include "print/ksprint.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TResult {
    int Pages = 0;
    double Seconds = 0;
};

// Letter-size margins of both programs: 0.75 inch left and top, 0.5 right, 0.75 bottom,
// Courier New 10 points, 300 pixels per inch, A4.
TResult RunKesto(const kesto::String& Text, const std::string& Out) {
    using namespace kesto;
    Printer()->SetOutputFileName(String(Out.begin(), Out.end()));
    Printer()->SetResolution(300);
    TKestoMemo Memo(nullptr);
    Memo.Font()->SetName(u"Courier New");
    Memo.Font()->SetSize(10);
    Memo.SetUpdateMode(umOnNeed);
    TKestoMemoPrinter Pr(nullptr);
    Pr.SetMemoToPrint(&Memo);
    Pr.SetLineSpacing(-1.0f);
    const auto t0 = Clock::now();
    Memo.SetText(Text);
    Pr.Print();
    TResult R;
    R.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    R.Pages = Pr.PageCount();
    return R;
}

TResult RunQTextDocument(const kesto::String& Text, const std::string& Out) {
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(QString::fromStdString(Out));
    P.setResolution(300);
    P.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(19.05, 19.05, 12.7, 19.05),
                                QPageLayout::Millimeter));
    const auto t0 = Clock::now();
    QTextDocument Doc;
    Doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    Doc.setPlainText(QString::fromStdU16String(Text));
    Doc.print(&P);
    TResult R;
    R.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    R.Pages = Doc.pageCount();
    return R;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s kesto|qtextdocument OUT.pdf [MEGABYTES]\n", argv[0]);
        return 2;
    }
    const size_t Mb = argc > 3 ? size_t(std::stoul(argv[3])) : 10;
    const kesto::String Text = kesto::bench::HeaderText(Mb * 1000 * 1000);
    if (std::strcmp(argv[1], "dump") == 0) {  // the same text as a file, for the command-line peers
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f) return 1;
        for (kesto::Char c : Text) std::fputc(int(c), f);
        return std::fclose(f) == 0 ? 0 : 1;
    }
    QApplication App(argc, argv);
    kbench::ResetPeak();
    const int64_t Base = kbench::PeakRss();
    TResult R;
    if (std::strcmp(argv[1], "kesto") == 0)
        R = RunKesto(Text, argv[2]);
    else if (std::strcmp(argv[1], "qtextdocument") == 0)
        R = RunQTextDocument(Text, argv[2]);
    else
        return 2;
    const double PeakMb = double(kbench::PeakRss() - Base) / 1e6;
    std::printf("%s %d %.3f %.1f %.1f\n", argv[1], R.Pages, R.Seconds, R.Pages / R.Seconds, PeakMb);
    return 0;
}

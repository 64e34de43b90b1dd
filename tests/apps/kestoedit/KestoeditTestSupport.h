// Shared by the tests of kestoedit: files in the test output folder, running the program,
// and sorting the pixels of its renderings by the colours of the rule set.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }

namespace kesto::kestoedit::test {

inline std::filesystem::path OutputDir() {
    const std::filesystem::path Dir = std::filesystem::path(KESTO_TEST_OUTPUT_DIR) / "kestoedit";
    std::filesystem::create_directories(Dir);
    return Dir;
}

inline std::filesystem::path WriteFile(const std::string& Name, const std::string& Bytes) {
    const std::filesystem::path P = OutputDir() / Name;
    std::ofstream(P, std::ios::binary) << Bytes;
    return P;
}

inline std::string ReadFile(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline QString Q(const std::filesystem::path& P) { return QString::fromStdString(P.string()); }

struct TRun {
    int ExitCode = -1;
    QString Errors;
};

#ifdef KESTOEDIT_PATH
inline TRun RunKestoedit(const QStringList& Arguments) {
    QProcess P;
    P.start(QStringLiteral(KESTOEDIT_PATH), Arguments);
    TRun R;
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        R.Errors = QStringLiteral("did not finish");
        return R;
    }
    R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Errors = QString::fromLocal8Bit(P.readAllStandardError());
    return R;
}
#endif

// Pixels of the rule set's colours (allowing for the shades of anti-aliased edges) and
// of dark text.
struct TInk {
    int Keyword = 0;  // blue
    int Comment = 0;  // green
    int Literal = 0;  // dark red
    int Dark = 0;     // black text
    int Left = INT32_MAX;  // horizontal extent of the dark pixels
    int Right = -1;
};

inline TInk CountInk(const QImage& Image, const QRect& Area) {
    TInk I;
    const QImage Rgb = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const QRgb c = Rgb.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (b >= 180 && r <= 70 && g <= 70) ++I.Keyword;
            if (g >= 90 && r <= 60 && b <= 60) ++I.Comment;
            if (r >= 90 && r <= 170 && g <= 50 && b <= 50) ++I.Literal;
            if (r + g + b < 150) {
                ++I.Dark;
                I.Left = std::min(I.Left, x);
                I.Right = std::max(I.Right, x);
            }
        }
    }
    return I;
}

}  // namespace kesto::kestoedit::test

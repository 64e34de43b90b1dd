// kestoedit: a small editor built on the library's editing control.
//
//   kestoedit [--no-wrap] [--align left|centre|right] [--fold-all] [--screenshot PNG] [FILE]
//
// With --screenshot the window is laid out at 1000 x 700 pixels, the text loaded and
// formatted (with --fold-all: every block of a C-like source folded), and the window
// rendered to PNG; then the program ends. That needs no display:
// the application object picks Qt's offscreen platform when there is none.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "apps/kestoedit/EditorWindow.h"
#include "platform/controls/Application.h"

namespace {

using namespace kesto;
using namespace kesto::kestoedit;

struct TArguments {
    QString File;
    QString Screenshot;
    bool NoWrap = false;
    bool FoldAll = false;
    TAlignment Alignment = taLeftJustify;
};

constexpr const char* Usage = "usage: kestoedit [--no-wrap] [--align left|centre|right] [--fold-all] [--screenshot PNG] [FILE]\n";

// False (after saying why on standard error) for arguments that make no sense.
bool ParseArguments(int argc, char** argv, TArguments& A) {
    bool HaveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const auto Value = [&](const char* Option) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestoedit: %s needs a value\n%s", Option, Usage);
                return nullptr;
            }
            return argv[++i];
        };
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (Arg == "--screenshot") {
            const char* V = Value("--screenshot");
            if (!V) return false;
            A.Screenshot = QString::fromLocal8Bit(V);
        } else if (Arg == "--no-wrap") {
            A.NoWrap = true;
        } else if (Arg == "--fold-all") {
            A.FoldAll = true;
        } else if (Arg == "--align") {
            const char* V = Value("--align");
            if (!V) return false;
            const std::string S = V;
            if (S == "left") {
                A.Alignment = taLeftJustify;
            } else if (S == "centre" || S == "center") {
                A.Alignment = taCenter;
            } else if (S == "right") {
                A.Alignment = taRightJustify;
            } else {
                std::fprintf(stderr, "kestoedit: unknown alignment '%s'\n%s", V, Usage);
                return false;
            }
        } else if (Arg.size() > 1 && Arg[0] == '-' && Arg != "--") {
            std::fprintf(stderr, "kestoedit: unknown option '%s'\n%s", argv[i], Usage);
            return false;
        } else {
            if (Arg == "--") {
                if (++i >= argc) break;
            }
            if (HaveFile) {
                std::fprintf(stderr, "kestoedit: one file at a time\n%s", Usage);
                return false;
            }
            A.File = QString::fromLocal8Bit(argv[i]);
            HaveFile = true;
        }
    }
    return true;
}

int RenderToFile(const TArguments& A) {
    // A picture of an empty editor for a mistyped name would look like success.
    if (!A.File.isEmpty() && !QFileInfo::exists(A.File)) {
        std::fprintf(stderr, "kestoedit: %s does not exist\n", A.File.toLocal8Bit().constData());
        return 1;
    }
    TEditorWindow W(false);
    if (!A.File.isEmpty()) W.OpenFile(A.File);
    W.SetWordWrap(!A.NoWrap);
    W.SetAlignment(A.Alignment);
    if (A.FoldAll) {
        if (!W.CanFold()) {
            std::fputs("kestoedit: --fold-all needs --no-wrap and left alignment\n", stderr);
            return 2;
        }
        W.FoldAll();
    }
    W.resize(1000, 700);
    W.show();
    // Focused, as a user would find it: with its caret.
    W.activateWindow();
    W.Memo()->SetFocus();
    if (W.Memo()->LoadStoppedAtNull())
        std::fprintf(stderr, "kestoedit: %s holds a NUL character; only the text before it is shown\n",
                     A.File.toLocal8Bit().constData());
    const QImage Image = W.Render(30000);
    if (!Image.save(A.Screenshot, "PNG")) {
        std::fprintf(stderr, "kestoedit: cannot write %s\n", A.Screenshot.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

int RunInteractive(const TArguments& A) {
    TEditorWindow W(true);
    W.SetWordWrap(!A.NoWrap);
    W.SetAlignment(A.Alignment);
    W.show();
    if (!A.File.isEmpty()) {
        W.OpenFile(A.File);
    } else {
        W.OpenWithDialog();
    }
    if (A.FoldAll) W.FoldAll();
    W.Memo()->SetFocus();
    // Errors of the control's message handlers come back here; they are shown and the
    // editor goes on, with the text as the control left it.
    while (!Application->Terminated()) {
        try {
            Application->HandleMessage();
        } catch (const std::exception& E) {
            QMessageBox::critical(&W, QStringLiteral("kestoedit"), QString::fromUtf8(E.what()));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TArguments A;
    if (!ParseArguments(argc, argv, A)) return 2;
    try {
        Application->Initialize();
        QApplication::setApplicationName(QStringLiteral("kestoedit"));
        return A.Screenshot.isEmpty() ? RunInteractive(A) : RenderToFile(A);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kestoedit: %s\n", E.what());
        return 1;
    }
}

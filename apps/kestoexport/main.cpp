// kestoexport: writes highlighted RTF or HTML documents of source files. Runs without a
// display (the application object picks Qt's offscreen platform when there is none).
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/kestoexport/ExportTool.h"
#include "platform/controls/Application.h"

namespace {
// A command-line tool reports its own errors; the toolkit's warnings about the desktop
// session (no runtime folder, no display) are noise here.
void QuietToolkit(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg) std::fprintf(stderr, "kestoexport: %s\n", qPrintable(Message));
}
}  // namespace

int main(int argc, char** argv) {
    using namespace kesto::kestoexport;
    std::vector<std::string> Args(argv + 1, argv + argc);
    for (const std::string& A : Args)
        if (A == "--help" || A == "-h") {
            std::fputs(Usage, stdout);
            return ExitOk;
        }
    TOptions Options;
    std::string Error;
    if (!ParseArguments(Args, Options, Error)) {
        std::fprintf(stderr, "kestoexport: %s\n%s", Error.c_str(), Usage);
        return ExitUsage;
    }
    qInstallMessageHandler(QuietToolkit);
    kesto::Application->Initialize();
    return Run(Options, stderr);
}

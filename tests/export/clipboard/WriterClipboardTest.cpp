// The writers' clipboard formats reach another program on the same display: the test runs
// itself again under a virtual X server, copies a selection as RTF and as HTML, and lets
// xclip read each format back while it keeps serving the clipboard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "export/KestoToFormat.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "tests/common/VirtualDisplay.h"

namespace kesto::exporttest {
namespace {

const char* Role() { return std::getenv("KESTO_CLIPBOARD_ROLE"); }

// What xclip reads under one MIME type, while this process serves the clipboard.
QByteArray ReadWithXclip(const QString& Mime) {
    QProcess X;
    bool Finished = false;
    QObject::connect(&X, &QProcess::finished, [&] { Finished = true; });
    X.start("xclip", {"-selection", "clipboard", "-t", Mime, "-o"});
    if (!X.waitForStarted(30000)) return "xclip did not start";
    while (!Finished) Application->HandleMessage();
    return X.readAllStandardOutput();
}

TEST(WriterClipboardProcess, Role) {
    if (!Role()) GTEST_SKIP() << "runs only as a helper process";
    Application->Initialize();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    TKestoMemo Memo(nullptr);
    Memo.SetStaticFormat(true);
    Memo.SetText(u"one " + String(1, Char(2)) + u"t\u00e9o" + String(1, Char(2)) + u" three");
    Memo.SetSelStart(4);
    Memo.SetSelLength(5);
    const QString Out = QString::fromLocal8Bit(std::getenv("KESTO_CLIPBOARD_OUT"));
    TKestoToRTF Rtf(nullptr);
    Rtf.SetKestoMemo(&Memo);
    Rtf.CopyToClipboard();
    QFile R(Out + ".rtf");
    ASSERT_TRUE(R.open(QIODevice::WriteOnly));
    R.write(ReadWithXclip("text/rtf"));
    R.close();
    TKestoToHTML Html(nullptr);
    Html.SetKestoMemo(&Memo);
    Html.CopyToClipboard();
    QFile H(Out + ".html");
    ASSERT_TRUE(H.open(QIODevice::WriteOnly));
    H.write(ReadWithXclip("text/html"));
}

TEST(WriterClipboardProcess, RtfAndHtmlReachAnotherProgram) {
    if (Role()) GTEST_SKIP() << "helper process";
    Application->Initialize();
    if (!testing_support::HaveVirtualDisplay() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xvfb-run or xclip is not installed (scripts/install-deps installs them)";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Out = Dir.filePath("read");
    EXPECT_EQ(testing_support::RunSelfOnVirtualDisplay("WriterClipboardProcess.Role", "KESTO_CLIPBOARD_ROLE", "writer",
                                                       "KESTO_CLIPBOARD_OUT", Out),
              0);
    QFile R(Out + ".rtf"), H(Out + ".html");
    ASSERT_TRUE(R.open(QIODevice::ReadOnly));
    ASSERT_TRUE(H.open(QIODevice::ReadOnly));
    const std::string Rtf = R.readAll().toStdString(), Html = H.readAll().toStdString();
    EXPECT_EQ(Rtf.substr(0, 5), "{\\rtf") << Rtf;
    EXPECT_NE(Rtf.find("\\b\\cf0 t\\u233?o"), std::string::npos) << Rtf;
    EXPECT_EQ(Rtf.find('\0'), std::string::npos);
    // Other programs get the HTML document itself, from the header's StartHTML on.
    EXPECT_EQ(Html.substr(0, 9), "<!DOCTYPE") << Html;
    EXPECT_NE(Html.find("<!--StartFragment--><BASEFONT"), std::string::npos) << Html;
    EXPECT_NE(Html.find("<B>t\xC3\xA9o</B>"), std::string::npos) << Html;
}

}  // namespace
}  // namespace kesto::exporttest

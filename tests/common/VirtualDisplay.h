// Tests that need a second program on the same X display (the clipboard between processes)
// run their own program again under a virtual X server, in a role named by an environment
// variable; the first process only starts it and reads what it reports.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kesto::testing_support {

// Whether a virtual X server can be started here.
inline bool HaveVirtualDisplay() { return !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty(); }

// Runs this test program again, filtered to Test, under `xvfb-run -a` on Qt's X11 platform
// with RoleVariable=Role and OutVariable=the path it should write to, in a private runtime
// folder. Returns the program's exit code (-1 when it did not finish in two minutes).
inline int RunSelfOnVirtualDisplay(const QString& Test, const char* RoleVariable, const QString& Role,
                                   const char* OutVariable, const QString& Out) {
    QTemporaryDir Dir;
    if (!Dir.isValid()) return -1;
    const QString Runtime = Dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(Runtime);
    QFile::setPermissions(Runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QString::fromLatin1(RoleVariable), Role);
    Env.insert(QString::fromLatin1(OutVariable), Out);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    P.setProcessEnvironment(Env);
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    P.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
            {QStringLiteral("-a"), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
             QStringLiteral("--gtest_filter=") + Test});
    if (!P.waitForFinished(120000)) return -1;
    return P.exitCode();
}

}  // namespace kesto::testing_support

#include "PrivateSoundServer.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

PrivateSoundServer::PrivateSoundServer()
{
    if (!dir_.isValid() || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        return;
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    daemon_.setProcessEnvironment(environment);
    daemon_.setProgram(QStringLiteral("pulseaudio"));
    daemon_.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
        QStringLiteral("--load=module-null-sink sink_name=voice"),
        // Qt lists no monitor sources: a virtual microphone hears the sink's monitor.
        QStringLiteral("--load=module-virtual-source source_name=microphone master=voice.monitor")});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(5000))
        return;
    if (QTest::qWaitFor([&] { return QFileInfo::exists(socket) || daemon_.state() == QProcess::NotRunning; }, 10000)
        && daemon_.state() == QProcess::Running)
        address_ = "unix:" + QFile::encodeName(socket);
}

PrivateSoundServer::~PrivateSoundServer()
{
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

namespace testenv {

void expectCleanEndWhileListening(const std::function<void(std::atomic<bool>& heard)>& listen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    // Only the child has a sound server; its _Exit skips the destructor, and
    // the server ends with the child all the same.
    const auto run = [&listen] {
        PrivateSoundServer sound;
        if (!sound.isRunning())
            std::_Exit(3);
        qputenv("PULSE_SERVER", sound.address());
        std::atomic<bool> heard{false};
        listen(heard);
        std::_Exit(heard ? 0 : 2);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

} // namespace testenv

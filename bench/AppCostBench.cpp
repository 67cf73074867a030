#include "PrivateBus.h"
#include "TestDisplay.h"
#include "TestMprisPlayer.h"

#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The real program for 10 seconds, as a user has it: how often it wakes and
// how much of one core it takes, at rest and with the full player open while
// the test player plays.
namespace {

enum Scenario { restOffscreen, restOnX, playerOnX };

struct Usage {
    double cpuSeconds = 0;
    qint64 wakeUps = 0;
};

// Every thread's time on a processor and its sleeps (each ends in a wake-up).
Usage usageOf(qint64 pid)
{
    Usage usage;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            usage.cpuSeconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                usage.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return usage;
}

// Waits in an event loop of our own, so the program's output keeps flowing.
void wait(double seconds)
{
    platform::QtScheduler clock;
    QEventLoop loop;
    clock.after(seconds, [&loop] { loop.quit(); });
    loop.exec();
}

void BM_AppTenSeconds(benchmark::State& state)
{
    const auto scenario = static_cast<Scenario>(state.range(0));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zorim");
    for (auto _ : state) {
        PrivateBus bus;
        std::unique_ptr<TestDisplay> display;
        if (scenario != restOffscreen)
            display = std::make_unique<TestDisplay>();
        std::unique_ptr<TestMprisPlayer> player;
        if (scenario == playerOnX) {
            player = std::make_unique<TestMprisPlayer>(bus, QStringLiteral("bench"));
            player->setTrack(QStringLiteral("/0"), QStringLiteral("Bench Song"), {QStringLiteral("Bench Band")}, 240);
            player->setPositionSeconds(30);
            player->setStatus(QStringLiteral("Playing"));
        }
        if (!bus.isRunning() || (display && !display->isRunning())) {
            state.SkipWithError("needs dbus-daemon and Xvfb");
            return;
        }

        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zorim-app-bench-XXXXXX"));
        QDir(home.path()).mkpath(QStringLiteral(".config/zorim"));
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (scenario == playerOnX) {
            // The left ear (the hot zones on) opens the player while music plays.
            QFile prefs(home.path() + QStringLiteral("/.config/zorim/defaults.json"));
            prefs.open(QIODevice::WriteOnly);
            prefs.write(R"json({"kLeftNotchAction": {"text": "Smart (Player/Mirror)"}, "enableHotZones": {"bool": true}})json");
        }
        QProcessEnvironment env = display ? display->environment() : QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        for (const auto& [name, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/.config"},
                 std::pair{"XDG_DATA_HOME", "/.local/share"}, std::pair{"XDG_CACHE_HOME", "/.cache"},
                 std::pair{"XDG_RUNTIME_DIR", ""}})
            env.insert(QString::fromLatin1(name), home.path() + QString::fromLatin1(folder));

        // A desktop's compositor: without one the window's shape is the drawn
        // outline, and the invisible ears beside it take no pointer.
        QProcess compositor;
        if (scenario == playerOnX) {
            compositor.setProcessEnvironment(env);
            compositor.start(QStringLiteral("xcompmgr"));
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(program);
        QByteArray output;
        while (!output.contains("Updated Notch Frame") && app.waitForReadyRead(30000))
            output += app.readAll();
        if (!output.contains("Updated Notch Frame")) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (scenario == playerOnX) {
            wait(2); // the first polls find the player playing
            // The pointer rests on the left ear: 640-point screen, 1000-point window centred on it.
            QProcess pointer;
            pointer.setProcessEnvironment(env);
            pointer.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("190"), QStringLiteral("20")});
            pointer.waitForFinished(5000);
        }
        wait(3); // start-up, the first poll, the tab's opening

        const Usage before = usageOf(app.processId());
        QElapsedTimer wall;
        wall.start();
        wait(10);
        const Usage after = usageOf(app.processId());
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.counters["wakeups_per_s"] = static_cast<double>(after.wakeUps - before.wakeUps) / seconds;
        state.counters["cpu_percent_of_core"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;

        for (QProcess* process : {&app, &compositor}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    switch (scenario) {
    case restOffscreen:
        state.SetLabel("at rest, offscreen; target: < 10 wake-ups/s, < 0.1 % of one core");
        break;
    case restOnX:
        state.SetLabel("at rest, on a virtual X screen; target: < 10 wake-ups/s, < 0.1 % of one core");
        break;
    case playerOnX:
        state.SetLabel("full player open, test player playing, virtual X screen; target: < 3 % of one core");
        break;
    }
}
BENCHMARK(BM_AppTenSeconds)->Arg(restOffscreen)->Arg(restOnX)->Arg(playerOnX)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

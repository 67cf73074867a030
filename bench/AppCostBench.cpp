#include "PrivateBus.h"
#include "TestDisplay.h"
#include "TestMprisPlayer.h"

#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

// The real program as a user has it: for 10 seconds, how often it wakes and
// how much of one core it takes, at rest and with the full player open while
// the test player plays; and how much memory it holds at rest and once each
// tab was opened.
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

// The program as a user starts it: a private session bus and home folder,
// optionally a virtual X screen (640 x 480) with a compositor and a test
// player that plays.
class RunningApp {
public:
    struct Options {
        bool onX = false;
        bool player = false;
        // The preferences file's JSON, if any.
        QByteArray preferences;
    };

    explicit RunningApp(const Options& options)
    {
        if (options.onX)
            display_ = std::make_unique<TestDisplay>();
        if (options.player && bus_.isRunning()) {
            player_ = std::make_unique<TestMprisPlayer>(bus_, QStringLiteral("bench"));
            player_->setTrack(QStringLiteral("/0"), QStringLiteral("Bench Song"), {QStringLiteral("Bench Band")}, 240);
            player_->setPositionSeconds(30);
            player_->setStatus(QStringLiteral("Playing"));
        }
        if (!bus_.isRunning() || (display_ && !display_->isRunning())) {
            error_ = "needs dbus-daemon and Xvfb";
            return;
        }
        QDir(home_.path()).mkpath(QStringLiteral(".config/zorim"));
        QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!options.preferences.isEmpty()) {
            QFile prefs(home_.path() + QStringLiteral("/.config/zorim/defaults.json"));
            prefs.open(QIODevice::WriteOnly);
            prefs.write(options.preferences);
        }
        env_ = display_ ? display_->environment() : QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), display_ ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        for (const auto& [name, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/.config"},
                 std::pair{"XDG_DATA_HOME", "/.local/share"}, std::pair{"XDG_CACHE_HOME", "/.cache"},
                 std::pair{"XDG_RUNTIME_DIR", ""}})
            env_.insert(QString::fromLatin1(name), home_.path() + QString::fromLatin1(folder));

        // A desktop's compositor: without one the window's shape is the drawn
        // outline, and the invisible ears beside it take no pointer.
        if (display_) {
            compositor_.setProcessEnvironment(env_);
            compositor_.start(QStringLiteral("xcompmgr"));
        }
        app_.setProcessEnvironment(env_);
        app_.setProcessChannelMode(QProcess::MergedChannels);
        app_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zorim"));
        while (!output_.contains("Updated Notch Frame") && app_.waitForReadyRead(30000))
            output_ += app_.readAll();
        if (!output_.contains("Updated Notch Frame"))
            error_ = "the program did not start";
    }

    ~RunningApp()
    {
        for (QProcess* process : {&app_, &compositor_}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Why the program is not running as asked; null when it is.
    const char* error() const { return error_; }
    qint64 pid() const { return app_.processId(); }
    // What the program printed so far.
    QByteArray output()
    {
        output_ += app_.readAll();
        return output_;
    }

    // xdotool on the virtual screen.
    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(env_);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(5000);
    }
    void pointer(int x, int y) { xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}); }
    void click(int x, int y)
    {
        pointer(x, y);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The program's resident memory, in megabytes.
    double residentMb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(app_.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }

private:
    PrivateBus bus_;
    std::unique_ptr<TestDisplay> display_;
    std::unique_ptr<TestMprisPlayer> player_;
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/zorim-app-bench-XXXXXX")};
    QProcessEnvironment env_;
    QProcess compositor_;
    QProcess app_;
    QByteArray output_;
    const char* error_ = nullptr;
};

// On the virtual screen, the test player playing, and the left ear (the hot
// zones on) opening the player while music plays.
RunningApp::Options playerOnTheLeftEar()
{
    RunningApp::Options options;
    options.onX = true;
    options.player = true;
    options.preferences = R"json({"kLeftNotchAction": {"text": "Smart (Player/Mirror)"}, "enableHotZones": {"bool": true}})json";
    return options;
}

void BM_AppTenSeconds(benchmark::State& state)
{
    const auto scenario = static_cast<Scenario>(state.range(0));
    for (auto _ : state) {
        RunningApp::Options options;
        if (scenario == playerOnX)
            options = playerOnTheLeftEar();
        else
            options.onX = scenario == restOnX;
        RunningApp app(options);
        if (app.error()) {
            state.SkipWithError(app.error());
            return;
        }
        if (scenario == playerOnX) {
            wait(2); // the first polls find the player playing
            // The pointer rests on the left ear: 640-point screen, 1000-point window centred on it.
            app.pointer(190, 20);
        }
        wait(3); // start-up, the first poll, the tab's opening

        const Usage before = usageOf(app.pid());
        QElapsedTimer wall;
        wall.start();
        wait(10);
        const Usage after = usageOf(app.pid());
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.counters["wakeups_per_s"] = static_cast<double>(after.wakeUps - before.wakeUps) / seconds;
        state.counters["cpu_percent_of_core"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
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

// Resident memory of the program on a virtual X screen without a keyboard
// that reports Fn (so no push-to-talk): at rest after 12 seconds, then after
// each tab was opened once, by the pointer as a user opens it, while a test
// player plays (target: at most 80 MB at rest).
void BM_AppResidentMemory(benchmark::State& state)
{
    // Points on the 640 x 480 screen: the launcher row of the home tab, the
    // settings gear over it, and the left ear (the player while music plays).
    struct Tab {
        const char* name;
        QPoint launcher; // null: opened by the pointer alone
        QPoint hover;
    };
    const QPoint top(320, 3);
    const Tab tabs[] = {
        {"home", {}, top},
        {"player", {}, {190, 20}},
        {"mirror", {230, 62}, top},
        {"clock", {275, 62}, top},
        {"box", {320, 62}, top},
        {"control", {410, 62}, top},
        {"settings", {494, 7}, top},
        // Last: a collapse leaves the calendar chosen.
        {"calendar", {365, 62}, top},
    };
    for (auto _ : state) {
        RunningApp app(playerOnTheLeftEar());
        if (app.error()) {
            state.SkipWithError(app.error());
            return;
        }
        wait(5);
        state.counters["rest_5s_MB"] = app.residentMb();
        wait(7);
        state.counters["rest_12s_MB"] = app.residentMb();
        double peak = 0;
        for (const Tab& tab : tabs) {
            app.pointer(tab.hover.x(), tab.hover.y());
            wait(1);
            if (!tab.launcher.isNull())
                app.click(tab.launcher.x(), tab.launcher.y());
            wait(3);
            const double mb = app.residentMb();
            state.counters[std::string("after_") + tab.name + "_MB"] = mb;
            peak = std::max(peak, mb);
            // Away from the largest tab, past the collapse and the 3 seconds in which hovering reopens the tab.
            app.pointer(2, 478);
            wait(7);
        }
        state.counters["peak_MB"] = peak;
        if (!app.output().contains("SpeechManager: Starting Monitoring...")) {
            state.SkipWithError("the mirror tab did not open: the launcher is not where the benchmark clicks");
            return;
        }
    }
    state.SetLabel("no Fn keyboard, virtual X screen, test player playing; target: at rest <= 80 MB");
}
BENCHMARK(BM_AppResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

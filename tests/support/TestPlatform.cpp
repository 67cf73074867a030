#include "TestPlatform.h"

#include "FakeCommandHost.h"
#include "FakeDesktop.h"
#include "FakeDevices.h"
#include "FakeEventStore.h"
#include "FakeFileOperations.h"
#include "FakeInputMonitors.h"
#include "FakeLoginItems.h"
#include "FakeNowPlayingInfo.h"
#include "FakePasteboard.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "FakeSpeech.h"
#include "FakeSharing.h"
#include "FakeSounds.h"
#include "FakeWindowSystem.h"
#include "FakeScriptHost.h"
#include "FakeTrash.h"

#include "platform/Defaults.h"
#include "platform/EventStore.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NowPlayingInfo.h"
#include "platform/Platform.h"
#include "platform/ScriptHost.h"
#include "ui/Animator.h"

#include <QDir>
#include <QMutex>
#include <QUuid>

// The test build runs without leak checks: the toolkit's own allocations
// trip them, and the checker itself crashes on some plugin layouts.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

namespace testenv {

namespace {
QMutex logMutex;
QStringList& captured()
{
    static QStringList lines;
    return lines;
}
} // namespace

void installFakes()
{
    platform::install<platform::Scheduler>(std::make_shared<FakeScheduler>());
    platform::install<platform::Random>(std::make_shared<FakeRandom>());
    platform::install<platform::Defaults>(std::make_shared<platform::Defaults>());
    platform::install<platform::NotificationCenter>(std::make_shared<platform::NotificationCenter>());
    platform::install<platform::LoginItems>(std::make_shared<FakeLoginItems>());
    platform::install<platform::Pasteboard>(std::make_shared<FakePasteboard>());
    platform::install<platform::EventStore>(std::make_shared<FakeEventStore>());
    platform::install<platform::Sounds>(std::make_shared<FakeSounds>());
    platform::install<platform::Screens>(std::make_shared<FakeScreens>());
    platform::install<platform::Radios>(std::make_shared<FakeRadios>());
    platform::install<platform::AudioDevices>(std::make_shared<FakeAudioDevices>());
    platform::install<platform::WindowSystem>(std::make_shared<FakeWindowSystem>());
    platform::install<platform::ScriptHost>(std::make_shared<FakeScriptHost>());
    platform::install<platform::CommandHost>(std::make_shared<FakeCommandHost>());
    platform::install<platform::NowPlayingInfo>(std::make_shared<FakeNowPlayingInfo>());
    platform::install<platform::FileOperations>(std::make_shared<FakeFileOperations>());
    platform::install<platform::Trash>(std::make_shared<FakeTrash>());
    // Changes land at once; tests that look at motion switch animations on.
    ui::Animator::setEnabled(false);
    auto input = std::make_shared<FakeInputMonitors>();
    platform::install<platform::InputMonitors>(input);
    platform::install<platform::EventMonitorHub>(input);
    platform::install<platform::Responder>(std::make_shared<FakeResponder>());
    platform::install<platform::Accessibility>(std::make_shared<FakeAccessibility>());
    platform::install<platform::Workspace>(std::make_shared<FakeWorkspace>());
    platform::install<platform::Capture>(std::make_shared<FakeCapture>());
    platform::install<platform::AudioInput>(std::make_shared<FakeAudioInput>());
    platform::install<platform::SpeechRecognizers>(std::make_shared<FakeSpeechRecognizers>());
    platform::install<platform::KeyEvents>(std::make_shared<FakeKeyEvents>());
    platform::install<platform::Sharing>(std::make_shared<FakeSharing>());
    platform::install<platform::DragSource>(std::make_shared<FakeDragSource>());
    platform::install<platform::OpenPanel>(std::make_shared<FakeOpenPanel>());
    clearLog();
    platform::setLogSink([](const QString& line) {
        QMutexLocker lock(&logMutex);
        captured().append(line);
    });
}

FakeScheduler& scheduler()
{
    return static_cast<FakeScheduler&>(platform::get<platform::Scheduler>());
}

platform::Defaults& defaults()
{
    return platform::get<platform::Defaults>();
}

FakeLoginItems& loginItems()
{
    return static_cast<FakeLoginItems&>(platform::get<platform::LoginItems>());
}

FakePasteboard& pasteboard()
{
    return static_cast<FakePasteboard&>(platform::get<platform::Pasteboard>());
}

FakeEventStore& eventStore()
{
    return static_cast<FakeEventStore&>(platform::get<platform::EventStore>());
}

FakeRadios& radios()
{
    return static_cast<FakeRadios&>(platform::get<platform::Radios>());
}

FakeAudioDevices& audioDevices()
{
    return static_cast<FakeAudioDevices&>(platform::get<platform::AudioDevices>());
}

FakeScreens& screens()
{
    return static_cast<FakeScreens&>(platform::get<platform::Screens>());
}

FakeWindowSystem& windowSystem()
{
    return static_cast<FakeWindowSystem&>(platform::get<platform::WindowSystem>());
}

FakeSounds& sounds()
{
    return static_cast<FakeSounds&>(platform::get<platform::Sounds>());
}

FakeScriptHost& scriptHost()
{
    return static_cast<FakeScriptHost&>(platform::get<platform::ScriptHost>());
}

FakeNowPlayingInfo& nowPlayingInfo()
{
    return static_cast<FakeNowPlayingInfo&>(platform::get<platform::NowPlayingInfo>());
}

FakeFileOperations& fileOperations()
{
    return static_cast<FakeFileOperations&>(platform::get<platform::FileOperations>());
}

FakeTrash& trash()
{
    return static_cast<FakeTrash&>(platform::get<platform::Trash>());
}

FakeInputMonitors& input()
{
    return static_cast<FakeInputMonitors&>(platform::get<platform::InputMonitors>());
}

FakeResponder& responder()
{
    return static_cast<FakeResponder&>(platform::get<platform::Responder>());
}

FakeAccessibility& accessibility()
{
    return static_cast<FakeAccessibility&>(platform::get<platform::Accessibility>());
}

FakeSharing& sharing()
{
    return static_cast<FakeSharing&>(platform::get<platform::Sharing>());
}

FakeDragSource& dragSource()
{
    return static_cast<FakeDragSource&>(platform::get<platform::DragSource>());
}

FakeOpenPanel& openPanel()
{
    return static_cast<FakeOpenPanel&>(platform::get<platform::OpenPanel>());
}

FakeWorkspace& workspace()
{
    return static_cast<FakeWorkspace&>(platform::get<platform::Workspace>());
}

FakeCapture& capture()
{
    return static_cast<FakeCapture&>(platform::get<platform::Capture>());
}

FakeAudioInput& audioInput()
{
    return static_cast<FakeAudioInput&>(platform::get<platform::AudioInput>());
}

FakeSpeechRecognizers& speechRecognizers()
{
    return static_cast<FakeSpeechRecognizers&>(platform::get<platform::SpeechRecognizers>());
}

FakeKeyEvents& keyEvents()
{
    return static_cast<FakeKeyEvents&>(platform::get<platform::KeyEvents>());
}

FakeRandom& random()
{
    return static_cast<FakeRandom&>(platform::get<platform::Random>());
}

FakeCommandHost& commandHost()
{
    return static_cast<FakeCommandHost&>(platform::get<platform::CommandHost>());
}

QStringList logLines()
{
    QMutexLocker lock(&logMutex);
    return captured();
}

void clearLog()
{
    QMutexLocker lock(&logMutex);
    captured().clear();
}

bool logged(const QString& line)
{
    return logLines().contains(line);
}

QString homeDir()
{
    return qEnvironmentVariable("HOME");
}

QString makeTempDir(const QString& name)
{
    const QString path = homeDir() + QStringLiteral("/tmp/") + name + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

} // namespace testenv

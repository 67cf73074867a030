#include "platform/LinuxPlatform.h"

#include "platform/BluezAdapter.h"
#include "platform/CachedAudioDevices.h"
#include "platform/DesktopSharing.h"
#include "platform/DesktopWorkspace.h"
#include "platform/EdsEventStore.h"
#include "platform/EvdevFnKey.h"
#include "platform/FocusResponder.h"
#include "platform/FreedesktopSounds.h"
#include "platform/FreedesktopTrash.h"
#include "platform/GSettingsCommandHost.h"
#include "platform/InputMonitors.h"
#include "platform/JoinedEventStore.h"
#include "platform/JsonDefaults.h"
#include "platform/KeyboardAccessibility.h"
#include "platform/Log.h"
#include "platform/MprisNames.h"
#include "platform/MprisNowPlayingInfo.h"
#include "platform/MprisScriptHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/PocketsphinxRecognizer.h"
#include "platform/PosixFileOperations.h"
#include "platform/ProcAudioDevices.h"
#include "platform/QtAudioInput.h"
#include "platform/QtCapture.h"
#include "platform/QtDragSource.h"
#include "platform/QtOpenPanel.h"
#include "platform/QtPasteboard.h"
#include "platform/QtScheduler.h"
#include "platform/QtScreens.h"
#include "platform/QtWindowSystem.h"
#include "platform/SysfsRadios.h"
#include "platform/SystemRandom.h"
#include "platform/VdirEventStore.h"
#include "platform/WorkerThread.h"
#include "platform/X11Pasteboard.h"
#include "platform/X11WindowSystem.h"
#include "platform/XdgAutostart.h"
#include "platform/XTestKeyEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QThreadPool>

// From Xlib, declared here so its macros stay out of this file.
extern "C" char* XDisplayString(struct _XDisplay* display);

namespace platform {

namespace {
// On X11 the clipboard is read off the main thread, over a connection to the
// display the toolkit uses.
std::shared_ptr<Pasteboard> pasteboard()
{
    if (xcb_connection_t* x11 = X11WindowSystem::applicationConnection()) {
        auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const QByteArray display = native && native->display() ? QByteArray(XDisplayString(native->display())) : QByteArray();
        if (auto board = X11Pasteboard::open(display, X11Pasteboard::kDefaultTimeout, x11))
            return board;
        log(QStringLiteral("Pasteboard: Could not open the display's clipboard on its own connection; reading it through the toolkit"));
    }
    return std::make_shared<QtPasteboard>();
}
} // namespace

void expectDictation()
{
    get<AudioInput>().prepare();
    get<SpeechRecognizers>().expectDictation();
}

namespace {
// Kept for the quit, which may write the preferences without letting the store go.
std::weak_ptr<JsonDefaults> preferences;
} // namespace

void installLinuxPlatform(std::function<bool()> othersAlive)
{
    auto scheduler = std::make_shared<QtScheduler>();
    install<Scheduler>(scheduler);
    install<Random>(std::make_shared<SystemRandom>());
    auto defaults = std::make_shared<JsonDefaults>(JsonDefaults::standardPath(), *scheduler);
    preferences = defaults;
    install<Defaults>(defaults);
    install<NotificationCenter>(std::make_shared<NotificationCenter>());
    install<LoginItems>(std::make_shared<XdgAutostart>());
    install<Pasteboard>(pasteboard());
    // The calendars folder and the session's calendar service, side by side.
    install<EventStore>(
        std::make_shared<JoinedEventStore>(std::make_shared<VdirEventStore>(), std::make_shared<EdsEventStore>(scheduler)));
    install<Sounds>(std::make_shared<FreedesktopSounds>());
    install<CommandHost>(std::make_shared<GSettingsCommandHost>(GSettingsCommandHost::standardPath(), *scheduler));
    auto players = std::make_shared<const MprisNames>(QDBusConnection::sessionBus());
    install<ScriptHost>(std::make_shared<MprisScriptHost>(
        QDBusConnection::sessionBus(), scheduler, MprisBus::kDefaultTimeoutMs, players));
    install<NowPlayingInfo>(std::make_shared<MprisNowPlayingInfo>(
        QDBusConnection::sessionBus(), scheduler, MprisBus::kDefaultTimeoutMs, players));
    install<FileOperations>(std::make_shared<PosixFileOperations>(std::move(othersAlive)));
    install<Trash>(std::make_shared<FreedesktopTrash>());
    // The window's event filter and the keyboard reader deliver into the hub.
    auto input = std::make_shared<EventMonitorHub>();
    install<InputMonitors>(input);
    install<EventMonitorHub>(input);
    install<Responder>(std::make_shared<FocusResponder>());
    // The global Fn-key source lives as long as the process.
    static auto* fnKey = new EvdevFnKey(*input);
    install<Accessibility>(std::make_shared<KeyboardAccessibility>(*fnKey));
    install<Workspace>(std::make_shared<DesktopWorkspace>());
    install<Capture>(std::make_shared<QtCapture>(scheduler));
    install<AudioInput>(std::make_shared<QtAudioInput>(scheduler));
    install<SpeechRecognizers>(std::make_shared<PocketsphinxRecognizers>(scheduler));
    // The speech model and the audio back end are large: they load at start
    // only where a keyboard's Fn can start a dictation at any moment, else
    // with the first dictation.
    if (fnKey->isAvailable())
        expectDictation();
    QObject::connect(fnKey, &EvdevFnKey::availabilityChanged, fnKey, [](bool available) {
        if (available)
            expectDictation();
    });
    install<KeyEvents>(std::make_shared<XTestKeyEvents>());
    install<Sharing>(std::make_shared<DesktopSharing>());
    install<DragSource>(std::make_shared<QtDragSource>());
    install<OpenPanel>(std::make_shared<QtOpenPanel>());
    install<Screens>(std::make_shared<QtScreens>());
    auto bluez = std::make_shared<BluezAdapter>(scheduler);
    install<Radios>(std::make_shared<SysfsRadios>(QStringLiteral("/sys"), [bluez] { return bluez->powered(); }));
    install<AudioDevices>(std::make_shared<CachedAudioDevices>(scheduler, std::make_shared<ProcAudioDevices>()));
    if (auto* x11 = X11WindowSystem::applicationConnection())
        install<WindowSystem>(std::make_shared<X11WindowSystem>(x11));
    else
        install<WindowSystem>(std::make_shared<QtWindowSystem>());
}

bool workOfItsOwnUnderWay()
{
    return !QtScheduler::waitForDetached(std::chrono::milliseconds(0));
}

void writePreferences()
{
    if (const auto store = preferences.lock())
        store->flush();
}

bool waitForWork()
{
    // The services that handed work to the pool have gone and told it to
    // stop (a copy into the box stops between two pieces); what is still
    // running may use any layer, so the pool goes first.
    if (!QThreadPool::globalInstance()->waitForDone(int(kWorkerStopWait.count())))
        leaveWorkerRunning(QStringLiteral("ZORIM: Work in the background did not end within %1 s; it is left to end on its own")
                               .arg(workerStopWaitText()));
    // Copies told to stop clear away what they made; one given up on a
    // share that stopped answering never ends, and is not joined.
    if (!QtScheduler::waitForDetached(kWorkerStopWait))
        leaveWorkerRunning(QStringLiteral("ZORIM: Work on a thread of its own did not end within %1 s; it is left to end on its own")
                               .arg(workerStopWaitText()));
    return !workersLeftRunning();
}

bool uninstallLinuxPlatform()
{
    beginLayersStop();
    waitForWork();
    uninstallAll();
    // The layers' connection to the session bus, which would otherwise stay
    // to the process's very end.
    QDBusConnection::disconnectFromBus(QDBusConnection::sessionBus().name());
    return !workersLeftRunning();
}

} // namespace platform

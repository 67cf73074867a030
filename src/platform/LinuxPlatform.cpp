#include "platform/LinuxPlatform.h"

#include "platform/DesktopWorkspace.h"
#include "platform/EvdevFnKey.h"
#include "platform/KeyboardAccessibility.h"
#include "platform/FocusResponder.h"
#include "platform/FreedesktopSounds.h"
#include "platform/FreedesktopTrash.h"
#include "platform/InputMonitors.h"
#include "platform/JsonDefaults.h"
#include "platform/MprisNowPlayingInfo.h"
#include "platform/MprisScriptHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/PosixFileOperations.h"
#include "platform/QtCapture.h"
#include "platform/QtPasteboard.h"
#include "platform/QtScheduler.h"
#include "platform/QtScreens.h"
#include "platform/QtWindowSystem.h"
#include "platform/VdirEventStore.h"
#include "platform/X11WindowSystem.h"
#include "platform/XdgAutostart.h"

namespace platform {

void installLinuxPlatform()
{
    auto scheduler = std::make_shared<QtScheduler>();
    install<Scheduler>(scheduler);
    install<Defaults>(std::make_shared<JsonDefaults>(JsonDefaults::standardPath(), *scheduler));
    install<NotificationCenter>(std::make_shared<NotificationCenter>());
    install<LoginItems>(std::make_shared<XdgAutostart>());
    install<Pasteboard>(std::make_shared<QtPasteboard>());
    install<EventStore>(std::make_shared<VdirEventStore>());
    install<Sounds>(std::make_shared<FreedesktopSounds>());
    install<ScriptHost>(std::make_shared<MprisScriptHost>(QDBusConnection::sessionBus(), scheduler));
    install<NowPlayingInfo>(std::make_shared<MprisNowPlayingInfo>(QDBusConnection::sessionBus(), scheduler));
    install<FileOperations>(std::make_shared<PosixFileOperations>());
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
    install<Capture>(std::make_shared<QtCapture>());
    install<Screens>(std::make_shared<QtScreens>());
    if (auto* x11 = X11WindowSystem::applicationConnection())
        install<WindowSystem>(std::make_shared<X11WindowSystem>(x11));
    else
        install<WindowSystem>(std::make_shared<QtWindowSystem>());
}

} // namespace platform

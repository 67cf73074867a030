#include "app/AppDelegate.h"
#include "box/CopyJob.h"
#include "platform/InstanceLock.h"
#include "platform/LinuxPlatform.h"
#include "platform/Log.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The panel's window placement and input region are X11 features; a
    // platform the user chose explicitly still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZORIM"));
    QApplication::setApplicationVersion(QStringLiteral(ZORIM_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // One panel per session: two would both capture the clipboard and overwrite each other's preferences.
    const platform::InstanceLock lock(platform::InstanceLock::defaultPath());
    if (lock.state() == platform::InstanceLock::State::heldElsewhere) {
        platform::log(QStringLiteral("ZORIM: Already running; this start ends."));
        return 0;
    }
    if (lock.state() == platform::InstanceLock::State::unavailable)
        platform::log(QStringLiteral("ZORIM: Cannot take the instance lock at %1 (%2); starting anyway.")
                          .arg(platform::InstanceLock::defaultPath(), lock.error()));
    // A signal that comes while the platform is set up is heard once the
    // loop runs; the watch is kept to the end, so that a signal during the
    // quit does not cut it short.
    const platform::TerminationSignals signals([](int signal) {
        platform::log(QStringLiteral("ZORIM: %1 received; quitting").arg(platform::TerminationSignals::name(signal)));
        QCoreApplication::exit(0);
    });
    platform::installLinuxPlatform();

    {
        // The delegate lives as long as the application loop.
        AppDelegate delegate;
        QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
        // However the loop ends, the preferences and the usage events are
        // written as it ends (aboutToQuit).
        QApplication::exec();
    }
    // The box stopped its own copies as it went; a save to Downloads belongs
    // to no service, and stops here, leaving nothing under a name.
    CopyJob::stopAll();
    // The window and its services are gone; the layers follow while the
    // application object still delivers what their threads are handed.
    if (!platform::uninstallLinuxPlatform()) {
        // A thread stuck in a call that does not return would hold the exit
        // handlers; everything to keep is written by now.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

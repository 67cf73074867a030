#include "app/AppDelegate.h"
#include "box/CopyJob.h"
#include "platform/InstanceLock.h"
#include "platform/LinuxPlatform.h"
#include "platform/Log.h"
#include "platform/ProcessEnd.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

namespace {

// The application from its start to the stop of its layers.
void run(int& argc, char** argv, platform::InstanceLock& lock)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZORIM"));
    QApplication::setApplicationVersion(QStringLiteral(ZORIM_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // A signal that comes while the platform is set up is heard once the
    // loop runs; the watch is kept to the end, so that a signal during the
    // quit does not cut it short.
    const platform::TerminationSignals signals([](int signal) {
        platform::log(QStringLiteral("ZORIM: %1 received; quitting").arg(platform::TerminationSignals::name(signal)));
        QCoreApplication::exit(0);
    });
    // The lock outlives the layers.
    platform::installLinuxPlatform([&lock] { return lock.othersAlive(); });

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
    if (platform::workOfItsOwnUnderWay()) {
        // Such work may wait in the kernel for good (a share that stopped
        // answering), and the process with it. What is kept is written, so
        // the session loses the process and a new start may run now; copies
        // told to stop then have their bound to clear away what they made.
        platform::writePreferences();
        platform::leaveSession();
        lock.release();
        platform::waitForWork();
        platform::endNow();
    }
    // The window and its services are gone; the layers follow while the
    // application object still delivers what their threads are handed. A
    // thread that does not end in time ends the process there.
    if (!platform::uninstallLinuxPlatform())
        platform::endNow();
}

} // namespace

int main(int argc, char** argv)
{
    // The panel's window placement and input region are X11 features; a
    // platform the user chose explicitly still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // One panel per session: two would both capture the clipboard and overwrite each other's preferences.
    platform::InstanceLock lock(platform::InstanceLock::defaultPath());
    if (lock.state() == platform::InstanceLock::State::heldElsewhere) {
        platform::log(QStringLiteral("ZORIM: Already running; this start ends."));
        return 0;
    }
    if (lock.state() == platform::InstanceLock::State::unavailable)
        platform::log(QStringLiteral("ZORIM: Cannot take the instance lock at %1 (%2); starting anyway.")
                          .arg(platform::InstanceLock::defaultPath(), lock.error()));
    if (lock.earlierProcessEnding())
        platform::log(QStringLiteral("ZORIM: An earlier process is still ending; this start runs all the same."));
    run(argc, argv, lock);
    // The display's and the bus's connections closed with the application
    // object and the layers. The lock goes now, not with the process: a
    // thread still in the kernel could hold that.
    lock.release();
    return 0;
}

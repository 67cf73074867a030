#include "app/AppDelegate.h"
#include "platform/InstanceLock.h"
#include "platform/LinuxPlatform.h"
#include "platform/Log.h"

#include <QApplication>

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
    platform::installLinuxPlatform();

    // The delegate lives as long as the application loop.
    AppDelegate delegate;
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}

// The application as it starts for the user, with the Fn key taken from
// standard input ("fn down", "fn up") instead of a keyboard device: for
// screenshots of push-to-talk on a virtual display, which has none to read.
#include "app/AppDelegate.h"
#include "platform/InputMonitors.h"
#include "platform/LinuxPlatform.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::installLinuxPlatform();
    // Standard input is a keyboard with Fn: dictation may come at any moment.
    platform::expectDictation();
    AppDelegate delegate;
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line));
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        platform::ModifierFlags flags;
        flags.function = QByteArray(line, n).contains("down");
        platform::get<platform::EventMonitorHub>().deliverFlagsChanged(flags);
    });
    return QApplication::exec();
}

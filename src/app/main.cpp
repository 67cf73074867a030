#include "app/AppDelegate.h"
#include "platform/LinuxPlatform.h"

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
    platform::installLinuxPlatform();

    // The delegate lives as long as the application loop.
    AppDelegate delegate;
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}

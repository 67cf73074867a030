#include "PanelProcess.h"

#include "TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

Program::Program(const QString& name, const QStringList& arguments, const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QFileInfo(name).isAbsolute() ? name : QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, arguments);
}

Program::~Program()
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

const QByteArray& Program::printed()
{
    process.waitForReadyRead(0);
    output += process.readAll();
    return output;
}

bool Program::says(const QByteArray& line, int ms)
{
    return QTest::qWaitFor([&] {
        output += process.readAll();
        return output.contains(line);
    }, ms);
}

PrivateHome::PrivateHome(const QProcessEnvironment& display)
    : home(testenv::makeTempDir(QStringLiteral("home"))), environment(display)
{
    const QString runtime = testenv::makeTempDir(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    QDir().mkpath(home + QStringLiteral("/.config/zorim"));
    setPreferences(R"({"kBoxDelay": {"number": 1}, "kBoxEmptyDelay": {"number": 1}})");
}

void PrivateHome::setPreferences(const QByteArray& json) const
{
    QFile prefs(home + QStringLiteral("/.config/zorim/defaults.json"));
    EXPECT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    prefs.write(json);
}

QByteArray PrivateHome::preferences() const
{
    QFile prefs(home + QStringLiteral("/.config/zorim/defaults.json"));
    return prefs.open(QIODevice::ReadOnly) ? prefs.readAll() : QByteArray();
}

QString PrivateHome::document(const QString& name, const QByteArray& content) const
{
    const QString file = home + QStringLiteral("/Documents/") + name;
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return file;
}

void dragFileToNotch(Display* x)
{
    XTestFakeMotionEvent(x, -1, 120, 340, 0);
    XTestFakeButtonEvent(x, 1, True, 150);
    for (const QPoint step : {QPoint(150, 300), QPoint(200, 200), QPoint(260, 100), QPoint(300, 40), QPoint(318, 18), QPoint(320, 16)})
        XTestFakeMotionEvent(x, -1, step.x(), step.y(), step.y() == 300 ? 600 : 150);
    XTestFakeMotionEvent(x, -1, 321, 17, 500);
    XTestFakeButtonEvent(x, 1, False, 800);
    XFlush(x);
}

void whiteDesktop(Display* x)
{
    const Window root = DefaultRootWindow(x);
    XSetWindowBackground(x, root, WhitePixel(x, DefaultScreen(x)));
    XClearWindow(x, root);
    XFlush(x);
}

unsigned long pixelAt(Display* x, int px, int py)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) : WhitePixel(x, DefaultScreen(x));
    if (image)
        XDestroyImage(image);
    return pixel;
}

bool panelShowsAt(Display* x, int px, int py)
{
    return (pixelAt(x, px, py) & 0xffffff) != 0xffffff;
}

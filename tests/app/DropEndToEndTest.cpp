#include "PanelProcess.h"
#include "TestDisplay.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The real panel and a file manager's drag in another process, on a real X
// server without a compositor, the pointer moved by the server's test
// extension as a hand would: the file manager proposes Move; the panel
// answers Copy and files the file, and the file manager, which stays open,
// keeps its original. When the pointer then jumps away, the panel collapses
// after the box's delay.
TEST(DropEndToEnd, AFileManagersMoveIsAnsweredCopyAndThePanelFollowsThePointerAfterwards)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    const PrivateHome session(display.environment());
    const QString& home = session.home;
    const QProcessEnvironment& env = session.environment;
    const QString file = session.document(QStringLiteral("report.txt"), "Quarterly report\n");

    Program panel(QStringLiteral("zorim"), {}, env);
    ASSERT_TRUE(panel.says("Updated Notch Frame")) << panel.output.toStdString();
    Program source(QStringLiteral("zorim_drag_source"), {file, QStringLiteral("--at"), QStringLiteral("20,300")}, env);
    ASSERT_TRUE(source.says("ready")) << source.output.toStdString();

    Display* x = XOpenDisplay(display.name().constData());
    ASSERT_TRUE(x);
    // A white desktop: the panel, cut to its outline, shows dark on it.
    whiteDesktop(x);
    dragFileToNotch(x);

    const QString filed = home + QStringLiteral("/Desktop/ZORIM Box/report.txt");
    EXPECT_TRUE(source.says("drop answered: Copy", 30000)) << source.output.toStdString() << panel.output.toStdString();
    // The copy may be under way: what counts is the whole content, not the name.
    const auto filedContent = [&] {
        QFile copy(filed);
        return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return filedContent() == "Quarterly report\n"; }, 30000))
        << filedContent().toStdString() << panel.output.toStdString();
    EXPECT_TRUE(QFile::exists(file)) << "the original stays where it was";

    // Inside the open box tab, well below the resting notch.
    EXPECT_TRUE(panelShowsAt(x, 320, 150)) << "the box tab is open";
    XTestFakeMotionEvent(x, -1, 320, 420, 300);
    XFlush(x);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panelShowsAt(x, 320, 150); }, 15000)) << "collapsed once the pointer jumped away";
    XCloseDisplay(x);
}

// The box folder is tidied away by another program while the panel runs; a
// file dropped from another application afterwards brings it back and is
// filed into it whole.
TEST(DropEndToEnd, ADropAfterTheBoxFolderWasRemovedIsFiledIntoItAgain)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    const PrivateHome session(display.environment());
    const QString file = session.document(QStringLiteral("minutes.txt"), "Minutes of the meeting\n");
    const QString box = session.home + QStringLiteral("/Desktop/ZORIM Box");

    Program panel(QStringLiteral("zorim"), {}, session.environment);
    ASSERT_TRUE(panel.says("Updated Notch Frame")) << panel.output.toStdString();
    ASSERT_TRUE(QFileInfo(box).isDir());
    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-r"), box}), 0);
    Program source(QStringLiteral("zorim_drag_source"), {file, QStringLiteral("--at"), QStringLiteral("20,300")}, session.environment);
    ASSERT_TRUE(source.says("ready")) << source.output.toStdString();

    Display* x = XOpenDisplay(display.name().constData());
    ASSERT_TRUE(x);
    dragFileToNotch(x);
    XCloseDisplay(x);

    EXPECT_TRUE(source.says("drop answered: Copy", 30000)) << source.output.toStdString() << panel.output.toStdString();
    const auto filed = [&] {
        QFile copy(box + QStringLiteral("/minutes.txt"));
        return copy.open(QIODevice::ReadOnly) && copy.readAll() == "Minutes of the meeting\n";
    };
    EXPECT_TRUE(QTest::qWaitFor(filed, 30000)) << panel.output.toStdString();
    EXPECT_FALSE(panel.output.contains("Error copying file to box")) << panel.output.toStdString();
}

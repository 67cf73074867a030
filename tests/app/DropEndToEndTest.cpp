#include "PanelProcess.h"
#include "RawFiles.h"
#include "StalledShare.h"

#include "platform/PosixPaths.h"
#include "TestDisplay.h"
#include "TestPlatform.h"
#include "TestProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <list>
#include <optional>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// The open box tab shows its first row: the file's light icon at its left end.
bool firstRowShows(Display* x)
{
    const unsigned long pixel = pixelAt(x, 253, 122);
    return (pixel & 0xff) > 0xa0 && ((pixel >> 8) & 0xff) > 0xa0 && ((pixel >> 16) & 0xff) > 0xa0;
}

// The panel started in the home, and a file manager's window that offers
// the file (a path, or a file URI whose escapes are the name's bytes).
struct DropScene {
    const PrivateHome& session;
    Program panel;
    QByteArray box;
    // Open until the scene ends, as a file manager stays: the panel may read
    // a drop's data after its source was told the answer.
    std::list<Program> sources;

    explicit DropScene(const PrivateHome& home)
        : session(home), panel(QStringLiteral("zorim"), {}, home.environment),
          box(QFile::encodeName(home.home + QStringLiteral("/Desktop/ZORIM Box")))
    {
    }
    bool started() { return panel.says("Updated Notch Frame"); }
    // Drags the file onto the notch; true once the source was told Copy.
    bool drop(const QString& offered, Display* x)
    {
        Program& source = sources.emplace_back(QStringLiteral("zorim_drag_source"),
            QStringList{offered, QStringLiteral("--at"), QStringLiteral("20,300")}, session.environment);
        if (!source.says("ready"))
            return false;
        dragFileToNotch(x);
        return source.says("drop answered: Copy", 30000);
    }
    // Waits for the box entry to hold the content whole.
    bool filed(const QByteArray& name, const QByteArray& content, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return testenv::rawContent(box + '/' + name) == content; }, ms);
    }
};

// The panel started on a display of its own, in a home of its own, and a
// connection to the display that moves the pointer as a hand would.
class DropOnThePanel : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display.isRunning())
            GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
        session.emplace(display.environment());
        scene.emplace(*session);
        ASSERT_TRUE(scene->started()) << scene->panel.output.toStdString();
        x = XOpenDisplay(display.name().constData());
        ASSERT_TRUE(x);
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
    }

    TestDisplay display;
    std::optional<PrivateHome> session;
    std::optional<DropScene> scene;
    Display* x = nullptr;
};

} // namespace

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
    EXPECT_FALSE(panel.printed().contains("Error copying file to box")) << panel.output.toStdString();
}

// Files as they lie on real disks, each offered as a file manager offers it
// and filed so that the box entry holds the dropped file's content: a name in
// Latin-1 (as old archives and shares carry them) arrives as a URI whose
// escapes are its bytes and is filed under the same bytes; a relative link
// is filed as a link that still leads to its target from the box.
TEST(DropEndToEnd, AFileIsFiledSoItsBoxEntryHoldsTheDroppedContent)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    struct Case {
        const char* what;
        QByteArray path; // under the home
        QByteArray target; // a relative link's target, or nothing for a file
        QByteArray filed; // its name in the box
    };
    const Case cases[] = {
        {"a name in Latin-1", "Documents/caf\xe9.txt", {}, "caf\xe9.txt"},
        {"a relative link", "links/report.txt", "../Documents/report.txt", "report.txt"},
    };
    for (const Case& c : cases) {
        const PrivateHome session(display.environment());
        const QByteArray home = QFile::encodeName(session.home);
        QDir().mkpath(session.home + QStringLiteral("/links"));
        const QByteArray content = "Contents of " + c.path + '\n';
        const QByteArray file = home + '/' + c.path;
        if (c.target.isEmpty()) {
            QDir().mkpath(QFile::decodeName(platform::posix::parentOf(file)));
            testenv::putRaw(file, content);
        } else {
            session.document(QStringLiteral("report.txt"), content);
            ASSERT_EQ(::symlink(c.target.constData(), file.constData()), 0) << c.what;
        }

        DropScene scene(session);
        ASSERT_TRUE(scene.started()) << scene.panel.output.toStdString();
        Display* x = XOpenDisplay(display.name().constData());
        ASSERT_TRUE(x);
        EXPECT_TRUE(scene.drop(QString::fromLatin1("file://" + file.toPercentEncoding("/")), x)) << c.what;
        XCloseDisplay(x);
        EXPECT_TRUE(scene.filed(c.filed, content)) << c.what << ": " << scene.panel.printed().toStdString();
        EXPECT_FALSE(scene.panel.printed().contains("Error copying file to box")) << c.what;
    }
}

// A file on a share whose network went is dropped: its copy waits on a read
// that never returns. A local file dropped next is filed at once all the same.
TEST_F(DropOnThePanel, AFileOnAShareThatStoppedAnsweringHoldsUpNoLaterDrop)
{
    const QString report = session->document(QStringLiteral("report.txt"), "Quarterly report\n");
    // Ends before the panel, so the panel's thread that waits on it can end too.
    StalledShare share({{{"stalled.bin", 64 << 20}}, 1 << 20, {}});
    if (share.path().isEmpty())
        GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();

    ASSERT_TRUE(scene->drop(QString::fromUtf8(share.pathOf("stalled.bin")), x)) << scene->panel.printed().toStdString();
    ASSERT_TRUE(share.says(" held")) << "the copy waits on the share";
    // Back where the pointer rests, so the next drag starts as the first did.
    XTestFakeMotionEvent(x, -1, 320, 420, 0);
    XFlush(x);
    ASSERT_TRUE(scene->drop(report, x)) << scene->panel.printed().toStdString();
    XFlush(x);
    EXPECT_TRUE(scene->filed("report.txt", "Quarterly report\n", 15000)) << scene->panel.printed().toStdString();
    EXPECT_FALSE(QFile::exists(QFile::decodeName(scene->box) + QStringLiteral("/stalled.bin")));
}

// The panel is killed half way through a folder's copy (here a folder on a
// share that stopped answering, so the copy stays half made): the hidden
// folder it leaves goes at the next start.
TEST_F(DropOnThePanel, AFolderCopyCutShortByAKillLeavesNothingAfterTheNextStart)
{
    StalledShare share({{{"stalled.bin", 64 << 20}}, 1 << 20, {}});
    if (share.path().isEmpty())
        GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();
    const QString box = QFile::decodeName(scene->box);
    const auto leftovers = [&] {
        return QDir(box).entryList({QStringLiteral(".zorim-copy-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };

    ASSERT_TRUE(scene->drop(QString::fromUtf8(share.path()), x)) << scene->panel.printed().toStdString();
    XFlush(x);
    ASSERT_TRUE(share.says(" held")) << share.printed().toStdString();
    ASSERT_EQ(leftovers().size(), 1) << "the copy is half made";
    scene->panel.process.kill();
    // A thread that waits on a share dies only once the share lets it go.
    share.end();
    ASSERT_TRUE(scene->panel.process.waitForFinished(30000));
    ASSERT_EQ(leftovers().size(), 1) << "the kill left it";

    Program again(QStringLiteral("zorim"), {}, session->environment);
    ASSERT_TRUE(again.says("Updated Notch Frame")) << again.output.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return leftovers().isEmpty(); }, 30000)) << leftovers().join(", ").toStdString();
}

// A file is dropped, then its row is dragged out of the open box and let go
// over the box list again (a change of mind): the box keeps one file. A file
// of the same name dropped from elsewhere afterwards takes the stamped name,
// the only other entry.
TEST_F(DropOnThePanel, ARowLetGoOverTheBoxFilesNothing)
{
    const QString figures = session->document(QStringLiteral("figures.csv"), "a,b\n1,2\n");
    const QString elsewhere = session->home + QStringLiteral("/Elsewhere");
    QDir().mkpath(elsewhere);
    QFile other(elsewhere + QStringLiteral("/figures.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("c,d\n3,4\n");
    other.close();
    ASSERT_TRUE(scene->drop(figures, x));
    ASSERT_TRUE(scene->filed("figures.csv", "a,b\n1,2\n")) << scene->panel.printed().toStdString();

    // The pointer rests on the notch of the open box; the row lies below it
    // once the box has opened (its file's icon shows), and is let go lower
    // in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstRowShows(x); }, 15000)) << "the row shows";
    XTestFakeMotionEvent(x, -1, 280, 122, 0);
    XTestFakeButtonEvent(x, 1, True, 300);
    for (const QPoint step : {QPoint(290, 126), QPoint(300, 132), QPoint(315, 140), QPoint(330, 148), QPoint(335, 150)})
        XTestFakeMotionEvent(x, -1, step.x(), step.y(), 150);
    XTestFakeButtonEvent(x, 1, False, 500);
    XFlush(x);

    XTestFakeMotionEvent(x, -1, 320, 420, 500);
    XFlush(x);
    ASSERT_TRUE(scene->drop(elsewhere + QStringLiteral("/figures.csv"), x));
    XFlush(x);
    const QString box = QFile::decodeName(scene->box);
    const auto holding = [&](const QByteArray& content) {
        QStringList names;
        for (const QString& name : QDir(box).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(box + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == content)
                names << name;
        }
        return names;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holding("c,d\n3,4\n").isEmpty(); }, 30000)) << scene->panel.printed().toStdString();
    EXPECT_EQ(holding("a,b\n1,2\n"), QStringList{"figures.csv"}) << "the row let go over the box filed no copy";
    EXPECT_EQ(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

}

// A dotfile (a secret left on the Desktop) is dropped: it shows in the box,
// and after Clear All the box folder is empty.
TEST_F(DropOnThePanel, ADroppedDotfileShowsAndClearAllEmptiesTheBoxFolder)
{
    const QString secret = session->document(QStringLiteral(".env"), "API_KEY=secret\n");
    ASSERT_TRUE(scene->drop(secret, x));
    ASSERT_TRUE(scene->filed(".env", "API_KEY=secret\n")) << scene->panel.printed().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstRowShows(x); }, 15000)) << "its row shows";

    // "Clear All", above the list at its right end.
    XTestFakeMotionEvent(x, -1, 459, 53, 0);
    XTestFakeButtonEvent(x, 1, True, 300);
    XTestFakeButtonEvent(x, 1, False, 100);
    XFlush(x);
    const QString box = QFile::decodeName(scene->box);
    const auto entries = [&] { return QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().isEmpty(); }, 15000)) << entries().join(", ").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !firstRowShows(x); }, 15000)) << "the row went";
    XFlush(x);
}

// A link filed in the box leads to a share that has since stopped
// answering; the panel starts, and a file dropped on it opens the box tab,
// whose rows show all the same.
TEST(DropEndToEnd, WithALinkedShareHungTheBoxTabOpens)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    const PrivateHome session(display.environment());
    StalledShare share({{{"minutes.txt", 100}}, -1, {}});
    if (share.path().isEmpty())
        GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();
    const QString box = session.home + QStringLiteral("/Desktop/ZORIM Box");
    QDir().mkpath(box);
    ASSERT_EQ(::symlink(share.pathOf("minutes.txt").constData(), QFile::encodeName(box + QStringLiteral("/minutes.txt")).constData()), 0);
    share.hang();
    const QString report = session.document(QStringLiteral("report.txt"), "Quarterly report\n");

    {
        DropScene scene(session);
        ASSERT_TRUE(scene.started()) << scene.panel.output.toStdString();
        Display* x = XOpenDisplay(display.name().constData());
        ASSERT_TRUE(x);
        ASSERT_TRUE(scene.drop(report, x));
        EXPECT_TRUE(scene.filed("report.txt", "Quarterly report\n")) << scene.panel.printed().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return firstRowShows(x); }, 15000)) << "the box tab shows its rows";
        XCloseDisplay(x);
        // The panel's look at the link waits on the share: the share goes first.
        share.end();
    }
}

#include "HostileFiles.h"
#include "TestPlatform.h"

#include "platform/PosixPaths.h"
#include "platform/XdgAutostart.h"

#include <QFile>

#include <gtest/gtest.h>

using Status = platform::LoginItems::Status;

TEST(XdgAutostart, ExecValueQuotesAndEscapes)
{
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/zorim", R"("/usr/bin/zorim")"},
        {"/opt/my apps/zorim", R"("/opt/my apps/zorim")"},
        {"/opt/100%/zorim", R"("/opt/100%%/zorim")"},
        {"/opt/$HOME/zo\"rim", R"("/opt/\\$HOME/zo\\"rim")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::XdgAutostart::execValue(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec));
}

TEST(XdgAutostart, RegisterWritesAnEntryAndUnregisterRemovesIt)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("autostart")) + "/autostart";
    platform::XdgAutostart items(dir, QStringLiteral("/opt/z o/zorim"));
    EXPECT_EQ(items.status(), Status::notRegistered);
    EXPECT_EQ(items.unregisterApp(), std::nullopt) << "unregistering nothing is not an error";
    ASSERT_EQ(items.registerApp(), std::nullopt);
    EXPECT_EQ(items.status(), Status::enabled);
    QFile entry(dir + "/zorim.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/z o/zorim\"\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    entry.close();
    ASSERT_EQ(items.unregisterApp(), std::nullopt);
    EXPECT_EQ(items.status(), Status::notRegistered);
    EXPECT_FALSE(QFile::exists(dir + "/zorim.desktop"));
}

TEST(XdgAutostart, HiddenOrDisabledEntryIsNotEnabled)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("autostart"));
    platform::XdgAutostart items(dir, QStringLiteral("/usr/bin/zorim"));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile entry(dir + "/zorim.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QByteArray("[Desktop Entry]\nType=Application\nExec=zorim\n") + line + "\n");
        entry.close();
        EXPECT_EQ(items.status(), Status::notRegistered) << line;
    }
}

TEST(XdgAutostart, FailingWriteAnswersAnError)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("autostart"));
    QFile blocker(dir + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::XdgAutostart items(dir + "/autostart", QStringLiteral("/usr/bin/zorim"));
    const auto error = items.registerApp();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(items.status(), Status::notRegistered);
}

TEST(XdgAutostart, DefaultFolderFollowsXdgConfigHome)
{
    const QString config = testenv::makeTempDir(QStringLiteral("config"));
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    platform::XdgAutostart items;
    EXPECT_EQ(items.entryPath(), config + "/autostart/zorim.desktop");
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(XdgAutostart, OnlyARegularEntryIsReadAndAnythingElseIsMovedAside)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("autostart"));
    const QByteArray entry = QFile::encodeName(dir + "/zorim.desktop");
    platform::XdgAutostart items(dir, QStringLiteral("/usr/bin/zorim"));
    for (const HostileFile& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.what);
        platform::posix::removeTree(entry);
        platform::posix::removeTree(entry + ".corrupt");
        ASSERT_TRUE(hostile.make(entry));
        testenv::clearLog();
        Status status = Status::enabled;
        EXPECT_FALSE(blockedOnPipe(entry, [&] { status = items.status(); }));
        EXPECT_EQ(status, Status::notRegistered);
        ASSERT_EQ(testenv::logLines().size(), 1);
        EXPECT_TRUE(testenv::logLines().first().startsWith("Autostart: Could not read " + dir + "/zorim.desktop"));
        EXPECT_EQ(typeOf(entry + ".corrupt"), hostile.type);

        ASSERT_EQ(items.registerApp(), std::nullopt);
        EXPECT_EQ(items.status(), Status::enabled);
        EXPECT_EQ(typeOf(entry), mode_t(S_IFREG));
    }
    EXPECT_EQ(typeOf("/dev/zero"), mode_t(S_IFCHR)) << "nothing was written through the link";
}

TEST(XdgAutostart, AFolderThatCannotBeReadIsReported)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("autostart")) + "/autostart";
    ASSERT_EQ(::symlink("autostart", QFile::encodeName(dir).constData()), 0);
    platform::XdgAutostart items(dir, QStringLiteral("/usr/bin/zorim"));
    EXPECT_EQ(items.status(), Status::notRegistered);
    EXPECT_EQ(testenv::logLines(),
        QStringList{"Autostart: Could not read " + dir + "/zorim.desktop (Too many levels of symbolic links)"});
}

#include "FakeScheduler.h"
#include "MemoryDesktop.h"
#include "TestPlatform.h"

#include "platform/GSettingsCommandHost.h"
#include "platform/JsonDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

using platform::CommandAnswer;
using platform::GSettingsCommandHost;

namespace {

const char* const kInterface = "org.gnome.desktop.interface";

QString domainPath()
{
    return testenv::makeTempDir(QStringLiteral("dock")) + QStringLiteral("/dock.json");
}

QByteArray output(GSettingsCommandHost& host, const QString& command)
{
    const CommandAnswer answer = host.run(command);
    EXPECT_EQ(answer.exitStatus, 0) << command.toStdString();
    return answer.standardOutput;
}

} // namespace

TEST(GSettingsCommandHost, CornersReadBackWhatWasWrittenAcrossRestarts)
{
    MemoryDesktop desktop;
    desktop.set(kInterface, "enable-hot-corners", false);
    const QString path = domainPath();
    {
        GSettingsCommandHost host(path, testenv::scheduler(), desktop.backend);
        testenv::scheduler().runPending();
        EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tr-corner"), "0\n");
        output(host, "defaults write com.apple.dock wvous-tr-corner -int 5");
        output(host, "defaults write com.apple.dock wvous-bl-corner -int -1");
        EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tr-corner"), "5\n");
        EXPECT_EQ(output(host, "killall Dock"), "");
        testenv::scheduler().runPending();
    }
    GSettingsCommandHost again(path, testenv::scheduler(), desktop.backend);
    EXPECT_EQ(output(again, "defaults read com.apple.dock wvous-tr-corner"), "5\n");
    EXPECT_EQ(output(again, "defaults read com.apple.dock wvous-bl-corner"), "-1\n");

    // Nothing outside the grammar runs or changes the domain.
    const CommandAnswer refused = again.run("defaults write com.apple.dock wvous-tr-corner -int 1; rm -rf ~");
    EXPECT_EQ(refused.exitStatus, 127);
    EXPECT_EQ(output(again, "defaults read com.apple.dock wvous-tr-corner"), "5\n");
    EXPECT_TRUE(testenv::logged("CommandHost: Refused a command outside its grammar: "
                                "\"defaults write com.apple.dock wvous-tr-corner -int 1; rm -rf ~\""));
}

TEST(GSettingsCommandHost, WritesReachTheDesktopSettings)
{
    MemoryDesktop desktop;
    desktop.set(kInterface, "enable-hot-corners", false);
    GSettingsCommandHost host(domainPath(), testenv::scheduler(), desktop.backend);
    testenv::scheduler().runPending();

    output(host, "defaults write com.apple.dock wvous-br-corner -int 4");
    testenv::scheduler().runPending();
    EXPECT_TRUE(desktop.get(kInterface, "enable-hot-corners"));
    output(host, "defaults write com.apple.dock wvous-br-corner -int 0");
    testenv::scheduler().runPending();
    EXPECT_FALSE(desktop.get(kInterface, "enable-hot-corners"));

    for (const bool natural : {true, false}) {
        output(host,
            QStringLiteral("defaults write NSGlobalDomain com.apple.swipescrolldirection -bool ")
                + (natural ? "true" : "false"));
        testenv::scheduler().runPending();
        EXPECT_EQ(desktop.get("org.gnome.desktop.peripherals.touchpad", "natural-scroll"), natural);
        EXPECT_EQ(desktop.get("org.gnome.desktop.peripherals.mouse", "natural-scroll"), natural);
    }
}

TEST(GSettingsCommandHost, TheMainThreadHandsDesktopWritesToAWorkerInOrder)
{
    MemoryDesktop desktop;
    desktop.set(kInterface, "enable-hot-corners", false);
    testenv::scheduler().holdBackground = true;
    GSettingsCommandHost host(domainPath(), testenv::scheduler(), desktop.backend);
    output(host, "defaults write com.apple.dock wvous-tl-corner -int 3");
    output(host, "defaults write com.apple.dock wvous-tl-corner -int 0");
    output(host, "defaults write com.apple.dock wvous-tl-corner -int 6");
    // The answers came back while the desktop was still untouched.
    EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tl-corner"), "6\n");
    EXPECT_FALSE(desktop.get(kInterface, "enable-hot-corners"));
    EXPECT_EQ(testenv::scheduler().heldBackgroundCount(), 1);
    testenv::scheduler().runBackground();
    EXPECT_TRUE(desktop.get(kInterface, "enable-hot-corners"));
}

TEST(GSettingsCommandHost, TheCornersFollowTheDesktopsHotCornerAtStartAndAtEachRefresh)
{
    const auto refresh = [](GSettingsCommandHost& host) {
        int ready = 0;
        host.refreshCorners([&ready] { ++ready; });
        EXPECT_EQ(ready, 0) << "never at once";
        testenv::scheduler().runPending();
        EXPECT_EQ(ready, 1);
    };
    const QString tl = "defaults read com.apple.dock wvous-tl-corner";
    const QString tr = "defaults read com.apple.dock wvous-tr-corner";
    MemoryDesktop desktop;
    desktop.setHotCorner(true);
    GSettingsCommandHost host(domainPath(), testenv::scheduler(), desktop.backend);
    testenv::scheduler().runPending();
    // The desktop's one hot corner is the top-left corner, opening the overview.
    EXPECT_EQ(output(host, tl), "2\n");

    // Switched off in the desktop's settings: no corner is active any more.
    output(host, "defaults write com.apple.dock wvous-tr-corner -int 5");
    testenv::scheduler().runPending();
    desktop.setHotCorner(false);
    EXPECT_EQ(output(host, tl), "2\n") << "until the next refresh";
    refresh(host);
    EXPECT_EQ(output(host, tl), "0\n");
    EXPECT_EQ(output(host, tr), "0\n");

    // Switched on again: the top-left corner is the desktop's.
    desktop.setHotCorner(true);
    refresh(host);
    EXPECT_EQ(output(host, tl), "2\n");
    // A corner of our own that is active already stands for it.
    output(host, "defaults write com.apple.dock wvous-tl-corner -int 0");
    output(host, "defaults write com.apple.dock wvous-br-corner -int 4");
    refresh(host);
    EXPECT_EQ(output(host, tl), "0\n");
    EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-br-corner"), "4\n");

    // A later start reads the desktop again.
    host.domain().flush();
    desktop.setHotCorner(false);
    GSettingsCommandHost later(host.domain().path(), testenv::scheduler(), desktop.backend);
    testenv::scheduler().runPending();
    EXPECT_EQ(output(later, "defaults read com.apple.dock wvous-br-corner"), "0\n");
}

TEST(GSettingsCommandHost, ADesktopThatDoesNotAnswerInTimeLeavesTheCornersUnknownUntilItDoes)
{
    MemoryDesktop desktop;
    desktop.setHotCorner(true);
    GSettingsCommandHost host(domainPath(), testenv::scheduler(), desktop.backend);
    testenv::scheduler().runPending();
    const QString tl = "defaults read com.apple.dock wvous-tl-corner";
    ASSERT_EQ(output(host, tl), "2\n");

    testenv::scheduler().holdBackground = true;
    desktop.setHotCorner(false);
    int ready = 0;
    host.refreshCorners([&ready] { ++ready; });
    testenv::scheduler().advance(GSettingsCommandHost::desktopPatience - 0.01);
    EXPECT_EQ(ready, 0) << "the main thread goes on meanwhile";
    testenv::clearLog();
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(testenv::logged(
        "CommandHost: The desktop did not tell its hot corner in time; the corners are left as they are"));
    for (const QString& key : platform::HostCommand::cornerKeys())
        EXPECT_EQ(host.run("defaults read com.apple.dock " + key).exitStatus, 1) << key.toStdString();

    // The late answer still counts, for the next reads; the refresh is not answered twice.
    testenv::scheduler().holdBackground = false;
    testenv::scheduler().runBackground();
    testenv::scheduler().runPending();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(output(host, tl), "0\n");
}

TEST(GSettingsCommandHost, ADamagedDomainFileIsKeptAsideAndAStrangeValueFailsItsRead)
{
    MemoryDesktop desktop;
    desktop.set(kInterface, "enable-hot-corners", false);
    const QString path = domainPath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    {
        GSettingsCommandHost host(path, testenv::scheduler(), desktop.backend);
        testenv::scheduler().runPending();
        EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tl-corner"), "0\n");
        host.domain().setDouble("wvous-tr-corner", 2.5);
        host.domain().setString("wvous-bl-corner", "two");
        EXPECT_EQ(host.run("defaults read com.apple.dock wvous-tr-corner").exitStatus, 1);
        EXPECT_EQ(host.run("defaults read com.apple.dock wvous-bl-corner").exitStatus, 1);
    }
    QFile aside(path + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{ not json");

    // A pipe in the file's place would block a reader: it is moved aside unread.
    const QString pipe = domainPath();
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    GSettingsCommandHost host(pipe, testenv::scheduler(), desktop.backend);
    EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tl-corner"), "0\n");
    EXPECT_TRUE(QFileInfo(pipe + ".corrupt").exists());
}

TEST(GSettingsCommandHost, MissingDesktopSchemasOrKeysLeaveTheDomainWorking)
{
    // A desktop whose interface schema lacks the hot-corner key and that has
    // no peripheral schemas at all.
    const QString dir = testenv::makeTempDir(QStringLiteral("schemas"));
    {
        QFile xml(dir + "/test.gschema.xml");
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
    <key name="enable-hot-corners" type="s"><default>'yes'</default></key>
  </schema>
</schemalist>)");
    }
    ASSERT_EQ(QProcess::execute("glib-compile-schemas", {dir}), 0);
    GError* error = nullptr;
    GSettingsSchemaSource* schemas = g_settings_schema_source_new_from_directory(
        QFile::encodeName(dir).constData(), nullptr, TRUE, &error);
    ASSERT_TRUE(schemas) << (error ? error->message : "");

    MemoryDesktop desktop;
    GSettingsCommandHost host(domainPath(), testenv::scheduler(), desktop.backend, schemas);
    g_settings_schema_source_unref(schemas);
    testenv::clearLog();
    output(host, "defaults write com.apple.dock wvous-tl-corner -int 3");
    output(host, "defaults write NSGlobalDomain com.apple.swipescrolldirection -bool true");
    output(host, "defaults write NSGlobalDomain com.apple.swipescrolldirection -bool false");
    testenv::scheduler().runPending();
    EXPECT_EQ(output(host, "defaults read com.apple.dock wvous-tl-corner"), "3\n");
    EXPECT_EQ(testenv::logLines(),
        (QStringList{"CommandHost: The desktop has no setting org.gnome.desktop.interface enable-hot-corners; left alone",
            "CommandHost: The desktop has no setting org.gnome.desktop.peripherals.touchpad natural-scroll; left alone",
            "CommandHost: The desktop has no setting org.gnome.desktop.peripherals.mouse natural-scroll; left alone"}));
}

/*
 * Tests DesktopSharing through a Desktop whose program lookup answers /usr/bin/<name> only for
 * installed names, and whose launcher records each start as the program and its arguments joined
 * by '|'. The services offered follow which programs are found, and the recorded starts show the
 * exact argument lists.
 */
#include "platform/DesktopSharing.h"

#include <QStringList>

#include <gtest/gtest.h>

using platform::DesktopSharing;

namespace {

// A desktop where only the named programs are installed; starts are recorded.
struct Desktop {
    QStringList installed;
    QStringList started;
    DesktopSharing sharing{[this](const QString& name) { return installed.contains(name) ? "/usr/bin/" + name : QString(); },
        [this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments).join(QLatin1Char('|'));
            return qint64(4242);
        }};
};

QStringList titles(const QList<platform::Sharing::Service>& services)
{
    QStringList out;
    for (const auto& service : services)
        out << service.title;
    return out;
}

} // namespace

TEST(DesktopSharing, OffersTheServicesWhoseProgramsAreInstalled)
{
    // Either Bluetooth tool gives one Bluetooth entry, and services come in the order Email,
    // Bluetooth, KDE Connect whatever the install order.
    const std::pair<QStringList, QStringList> cases[] = {
        {{}, {}},
        {{"xdg-email"}, {"Email"}},
        {{"blueman-sendto"}, {"Bluetooth"}},
        {{"bluetooth-sendto", "blueman-sendto", "xdg-email"}, {"Email", "Bluetooth"}},
        {{"kdeconnect-handler", "xdg-email"}, {"Email", "KDE Connect"}},
    };
    for (const auto& [installed, offered] : cases) {
        Desktop desktop;
        desktop.installed = installed;
        EXPECT_EQ(titles(desktop.sharing.services()), offered) << installed.join(' ').toStdString();
    }
}

TEST(DesktopSharing, FilesArePassedAsArgumentsThatNoProgramReadsAsOptions)
{
    Desktop desktop;
    desktop.installed = {"xdg-email", "bluetooth-sendto", "blueman-sendto", "kdeconnect-handler"};
    const QList<QUrl> files{QUrl::fromLocalFile("/box/-rf; rm x.txt"), QUrl("https://example.org/page"),
        QUrl::fromLocalFile("/box/two\nlines.png")};
    EXPECT_TRUE(desktop.sharing.share(DesktopSharing::emailService, files));
    EXPECT_TRUE(desktop.sharing.openSendWindow(files));
    EXPECT_TRUE(desktop.sharing.share(DesktopSharing::phoneService, files));
    // The web URL is dropped. Email puts --attach before each path, and bluetooth-sendto, chosen
    // over blueman-sendto, gets -- and then every path. KDE Connect is started once per file after
    // --, so names starting with a dash or holding a newline arrive as single arguments.
    EXPECT_EQ(desktop.started, QStringList({"/usr/bin/xdg-email|--attach|/box/-rf; rm x.txt|--attach|/box/two\nlines.png",
                                   "/usr/bin/bluetooth-sendto|--|/box/-rf; rm x.txt|/box/two\nlines.png",
                                   "/usr/bin/kdeconnect-handler|--|/box/-rf; rm x.txt",
                                   "/usr/bin/kdeconnect-handler|--|/box/two\nlines.png"}));
    desktop.started.clear();
    // An empty file list still starts bluetooth-sendto with no arguments, while email refuses it.
    EXPECT_TRUE(desktop.sharing.openSendWindow({})) << "an empty box opens the window, which asks for files";
    EXPECT_FALSE(desktop.sharing.share(DesktopSharing::emailService, {}));
    EXPECT_EQ(desktop.started.last(), QStringLiteral("/usr/bin/bluetooth-sendto"));

    // With nothing installed nothing starts and an unknown service name is refused; the one
    // recorded start is the earlier send window.
    desktop.installed.clear();
    EXPECT_FALSE(desktop.sharing.openSendWindow(files)) << "no send tool installed";
    EXPECT_FALSE(desktop.sharing.share("unknown", files));
    EXPECT_EQ(desktop.started.size(), 1);
    EXPECT_TRUE(desktop.sharing.placeSendWindow(QRect(0, 0, 800, 600))) << "no X11 display here: a reason, no crash";
}

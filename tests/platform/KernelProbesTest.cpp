/*
 * Tests two readers of kernel files under a chosen root folder. SysfsRadios works out Bluetooth
 * and Wi-Fi power from rfkill switches and wireless interfaces, and can check an unblocked
 * Bluetooth switch with a callback. ProcAudioDevices lists sound devices and whether a capture
 * stream is running, reading per-substream status files or the ALSA device list. Both are fed
 * small trees written by write, and missing, unreadable, empty or strange files must read as no
 * answer rather than fail or wait.
 */
#include "TestPlatform.h"

#include "platform/ProcAudioDevices.h"
#include "platform/SysfsRadios.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Device = platform::AudioDevices::Device;

// Writes a tree of small files: each entry is a path and its content.
void write(const QString& root, const QList<std::pair<QString, QByteArray>>& files)
{
    // Parent folders are made for each file, and writing a path again replaces its content, which
    // later steps use to change a status.
    for (const auto& [path, content] : files) {
        const QString full = root + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
}

// Builds the type, soft and hard files of one rfkill switch, each ending in a newline.
QList<std::pair<QString, QByteArray>> rfkill(int index, const char* type, const char* soft, const char* hard)
{
    const QString dir = QStringLiteral("class/rfkill/rfkill%1/").arg(index);
    return {{dir + QStringLiteral("type"), QByteArray(type) + '\n'}, {dir + QStringLiteral("soft"), QByteArray(soft) + '\n'},
        {dir + QStringLiteral("hard"), QByteArray(hard) + '\n'}};
}

} // namespace

TEST(KernelProbes, RadiosFollowTheRfkillSwitchesAndWirelessInterfaces)
{
    const auto wireless = QList<std::pair<QString, QByteArray>>{{QStringLiteral("class/net/wlp2s0/wireless/.keep"), {}}};
    const auto wired = QList<std::pair<QString, QByteArray>>{{QStringLiteral("class/net/eth0/type"), "1\n"}};
    // A switch reads as on only when soft and hard are both 0, and any other value reads as
    // blocked. Bluetooth switches are taken in numeric order, so rfkill3 decides before rfkill12
    // even though it sorts after it as text. Without any wlan switch, a wireless interface alone
    // reports Wi-Fi as on.
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> files;
        std::optional<bool> bluetooth;
        // nullopt means no answer: no switch or interface of that kind was found.
        std::optional<bool> wifi;
    } cases[] = {
        {"nothing there", {}, std::nullopt, std::nullopt},
        {"wired only", wired, std::nullopt, std::nullopt},
        {"both on", rfkill(0, "bluetooth", "0", "0") + rfkill(1, "wlan", "0", "0") + wireless, true, true},
        {"soft blocked", rfkill(0, "bluetooth", "1", "0") + rfkill(1, "wlan", "1", "0"), false, false},
        {"hard blocked", rfkill(0, "bluetooth", "0", "1") + rfkill(1, "wlan", "0", "1"), false, false},
        {"a wireless interface without a switch", wireless, std::nullopt, true},
        {"the first adapter decides", rfkill(3, "bluetooth", "1", "0") + rfkill(12, "bluetooth", "0", "0"), false, std::nullopt},
        {"a hardware switch blocks the card's", rfkill(0, "wlan", "1", "0") + rfkill(1, "wlan", "0", "0") + wireless, std::nullopt, false},
        {"garbage", rfkill(0, "bluetooth", "on", "") + rfkill(1, "wlan", "\x01\xff", "0"), false, false},
        {"no type", {{QStringLiteral("class/rfkill/rfkill0/soft"), "0\n"}, {QStringLiteral("class/rfkill/rfkill0/hard"), "0\n"}},
            std::nullopt, std::nullopt},
        {"not an rfkill entry", {{QStringLiteral("class/rfkill/notes/type"), "bluetooth\n"}}, std::nullopt, std::nullopt},
        {"empty files", {{QStringLiteral("class/rfkill/rfkill0/type"), ""}}, std::nullopt, std::nullopt},
    };
    // A fresh root for each case keeps files from one case out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = testenv::makeTempDir(QStringLiteral("sys"));
        write(root, c.files);
        platform::SysfsRadios radios(root);
        EXPECT_EQ(radios.bluetoothPower(), c.bluetooth);
        EXPECT_EQ(radios.wifiPower(), c.wifi);
    }
}

TEST(KernelProbes, TheBluetoothDaemonConfirmsAnUnblockedAdapter)
{
    const QString root = testenv::makeTempDir(QStringLiteral("sys"));
    write(root, rfkill(0, "bluetooth", "0", "0"));
    std::optional<bool> daemon;
    int asked = 0;
    // The callback is asked only when the switch is unblocked; nullopt from it leaves the switch's
    // answer, while true or false decides.
    platform::SysfsRadios radios(root, [&] {
        ++asked;
        return daemon;
    });
    EXPECT_EQ(radios.bluetoothPower(), true) << "no word from the daemon: the switch alone";
    daemon = false;
    EXPECT_EQ(radios.bluetoothPower(), false);
    daemon = true;
    EXPECT_EQ(radios.bluetoothPower(), true);
    EXPECT_EQ(asked, 3);

    // Rewriting soft to 1 blocks the switch, and the answer is false without asking the callback
    // again.
    write(root, rfkill(0, "bluetooth", "1", "0"));
    EXPECT_EQ(radios.bluetoothPower(), false);
    EXPECT_EQ(asked, 3) << "a blocked adapter needs no daemon";
}

// ALSA's device list for the tree below, as the kernel writes it.
const QByteArray kPcmList = "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n"
                            "01-03: HDMI 0 : HDMI 0 : playback 1\n"
                            "02-00: USB Audio : USB Audio : capture 1\n"
                            "02-01: USB Audio #1 : USB Audio #1 : capture 2\n"
                            "not a device line : capture 1\n"
                            "03-00: Odd : Odd : capture 1\n"
                            "03-01: Odd : Odd : capture 1\n";

// The same answers whether the kernel lists its devices or only the folders tell.
TEST(KernelProbes, OnlyARunningCaptureStreamCountsAsARecordingDevice)
{
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList ? "from the device list" : "from the folders");
        const QString root = testenv::makeTempDir(QStringLiteral("proc"));
        if (withList)
            write(root, {{QStringLiteral("asound/pcm"), kPcmList}});
        // Only card2's pcm1c sub1 is a running capture stream. Card0's running playback, the
        // prepared and closed captures and card3's unreadable statuses do not count, and the PCH
        // folder and the cards file are not card folders.
        write(root, {
            // card0: a speaker that plays, and a microphone that is closed.
            {QStringLiteral("asound/card0/pcm0p/sub0/status"), "state: RUNNING\nowner_pid   : 42\n"},
            {QStringLiteral("asound/card0/pcm0c/sub0/status"), "closed\n"},
            {QStringLiteral("asound/card0/pcm0c/info"), "card: 0\n"},
            // card1: output only.
            {QStringLiteral("asound/card1/pcm3p/sub0/status"), "state: RUNNING\n"},
            // card2: two capture devices, the second records on its second substream.
            {QStringLiteral("asound/card2/pcm0c/sub0/status"), "state: PREPARED\n"},
            {QStringLiteral("asound/card2/pcm1c/sub0/status"), "closed\n"},
            {QStringLiteral("asound/card2/pcm1c/sub1/status"), "state: RUNNING\nowner_pid   : 7\n"},
            // card3: garbage and an empty status.
            {QStringLiteral("asound/card3/pcm0c/sub0/status"), "\xff\xfe garbage"},
            {QStringLiteral("asound/card3/pcm1c/sub0/status"), ""},
            // Not cards: the id links and the lists beside them.
            {QStringLiteral("asound/PCH/pcm0c/sub0/status"), "state: RUNNING\n"},
            {QStringLiteral("asound/cards"), " 0 [PCH ]: HDA-Intel\n"},
        });
        platform::ProcAudioDevices audio(root);
        // Exactly one device is marked running, from card2's running capture substream.
        const QList<Device> expected = {{1, false}, {0, false}, {2, true}, {2, false}};
        EXPECT_EQ(audio.devices(), expected);

        // The speaker alone playing is no recording.
        write(root, {{QStringLiteral("asound/card2/pcm1c/sub1/status"), "closed\n"}});
        // Closing that substream leaves no device marked running, even though card0's playback
        // still runs.
        for (const Device& d : audio.devices())
            EXPECT_FALSE(d.isInputRunning);
    }
}

TEST(KernelProbes, MissingUnreadableAndStrangeFilesReadAsNothingWithoutWaiting)
{
    // A root that does not exist gives no devices and no answer for either radio.
    EXPECT_TRUE(platform::ProcAudioDevices(QStringLiteral("/nonexistent")).devices().isEmpty());
    platform::SysfsRadios none(QStringLiteral("/nonexistent"));
    EXPECT_EQ(none.bluetoothPower(), std::nullopt);
    EXPECT_EQ(none.wifiPower(), std::nullopt);

    const QString root = testenv::makeTempDir(QStringLiteral("strange"));
    // A FIFO where a status file should be: opening or reading it must not wait for a writer.
    QDir().mkpath(root + QStringLiteral("/asound/card0/pcm0c/sub0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/asound/card0/pcm0c/sub0/status")).constData(), 0600), 0);
    // A status that cannot be read, and a card folder that cannot be listed.
    write(root, {{QStringLiteral("asound/card1/pcm0c/sub0/status"), "state: RUNNING\n"}});
    ::chmod(QFile::encodeName(root + QStringLiteral("/asound/card1/pcm0c/sub0/status")).constData(), 0);
    QDir().mkpath(root + QStringLiteral("/asound/card2"));
    ::chmod(QFile::encodeName(root + QStringLiteral("/asound/card2")).constData(), 0);
    const QList<Device> devices = platform::ProcAudioDevices(root).devices();
    ::chmod(QFile::encodeName(root + QStringLiteral("/asound/card2")).constData(), 0700);
    // Three devices come back, none of them marked running, and the last one equals a default
    // Device.
    ASSERT_EQ(devices.size(), 3);
    EXPECT_FALSE(devices[0].isInputRunning);
    // Root reads files whatever their mode bits, so the check on the unreadable status holds only
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(devices[1].isInputRunning) << "an unreadable status is no recording";
    }
    EXPECT_EQ(devices[2], Device{});
}

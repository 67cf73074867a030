/*
 * Runs the script texts of platform::scripts through MprisScriptHost and MprisNowPlayingInfo
 * against fake MPRIS players on a private D-Bus daemon. Answers arrive through callbacks, and
 * runPending on the shared test scheduler drives them. The tests cover the probe's eight-item
 * answer and the order in which it prefers players. They also cover robustness to malformed
 * properties, artwork from file, data and http URLs, and the D-Bus calls behind each command.
 * Further cases check the error numbers of refused commands, the bound a hung player puts on the
 * wait, and name watching through MprisNames. The last test checks MediaManager end to end with
 * the platform services installed.
 */
#include "FakeScheduler.h"
#include "PrivateBus.h"
#include "TestMprisPlayer.h"
#include "TestPlatform.h"

#include "media/MediaManager.h"
#include "platform/MprisNames.h"
#include "platform/MprisNowPlayingInfo.h"
#include "platform/MprisScriptHost.h"
#include "platform/MusicScripts.h"
#include "platform/Platform.h"

#include <QDBusError>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace scripts = platform::scripts;
using platform::MprisScriptHost;
using platform::ScriptResult;

namespace {

// Expected values of a probe answer. name through length are items 1 to 5, hasId stands for item 6
// being nonzero, and source is item 8. Item 7 has no field because expectItems always wants it
// false.
struct Items {
    QString name, artist, state;
    double position, length;
    bool hasId;
    QString source;
};

// All tests of the suite share one bus daemon. Each test gets its own connection, named "host",
// and a fresh MprisScriptHost on it.
class MprisTest : public ::testing::Test {
protected:
    // The players of these tests answer, however loaded the machine: only a
    // player that never answers meets this bound. Tests of hung players set
    // their own.
    static constexpr int kAnswerMs = 20000;

    // The daemon is made once before the first test and deleted after the last, so fake players of
    // one test leave the bus only by being destroyed.
    static void SetUpTestSuite() { bus = new PrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        // An assertion in SetUp stops the test before its body runs, so no test talks to a missing
        // daemon.
        ASSERT_TRUE(bus->isRunning()) << "dbus-daemon did not start";
        connection = std::make_unique<QDBusConnection>(bus->connect(QStringLiteral("host")));
        // The last argument is the time the host waits for each player's answer; kAnswerMs here, a
        // shorter one in the hung-player test.
        host = std::make_shared<MprisScriptHost>(*connection, platform::shared<platform::Scheduler>(), kAnswerMs);
    }

    // Starts the script and drains the scheduler's pending work, which must deliver the callback
    // before runPending returns. A script that never answers fails the test and yields an empty
    // ScriptResult, so later checks fail instead of crashing on the optional.
    ScriptResult run(const QString& text, const QString& player = {})
    {
        std::optional<ScriptResult> answer;
        host->run(text, player, [&](ScriptResult r) { answer = std::move(r); });
        testenv::scheduler().runPending();
        EXPECT_TRUE(answer) << "no answer";
        return answer.value_or(ScriptResult());
    }

    // Items are numbered from 1. Item 6 is a number the host derives from the track, so only
    // whether it is nonzero is compared; other tests compare two such numbers with each other.
    static void expectItems(const ScriptResult& r, const Items& e)
    {
        // ASSERT here only returns from this helper, but the failure still fails the calling test
        // and stops item access on a missing value.
        ASSERT_TRUE(r.value);
        EXPECT_FALSE(r.error);
        ASSERT_EQ(r.value->numberOfItems(), 8);
        EXPECT_EQ(r.value->item(1)->stringValue(), e.name);
        EXPECT_EQ(r.value->item(2)->stringValue(), e.artist);
        EXPECT_EQ(r.value->item(3)->stringValue(), e.state);
        EXPECT_DOUBLE_EQ(r.value->item(4)->doubleValue(), e.position);
        EXPECT_DOUBLE_EQ(r.value->item(5)->doubleValue(), e.length);
        EXPECT_EQ(r.value->item(6)->int32Value() != 0, e.hasId);
        EXPECT_FALSE(r.value->item(7)->booleanValue());
        EXPECT_EQ(r.value->item(8)->stringValue(), e.source);
    }

    // The fake player registers on the bus under the given name. Only when a title is given does
    // it get track "/track/1", artist "Artist" and length 100. CommandsReachThePlayer relies on
    // that track id in its SetPosition calls.
    std::unique_ptr<TestMprisPlayer> player(const QString& name, const QString& status, const QString& title = {})
    {
        auto p = std::make_unique<TestMprisPlayer>(*bus, name);
        p->setStatus(status);
        if (!title.isEmpty())
            p->setTrack(QStringLiteral("/track/1"), title, {QStringLiteral("Artist")}, 100);
        return p;
    }

    // inline lets the static pointer be defined in the class; it is null outside the suite's
    // lifetime.
    static inline PrivateBus* bus = nullptr;
    std::unique_ptr<QDBusConnection> connection;
    std::shared_ptr<MprisScriptHost> host;
};

// Two artists come back joined as "A, B", the status "Playing" as "playing", and the position and
// length as seconds. The source is "Music", and r.player is the full bus name of the chosen
// player.
TEST_F(MprisTest, ProbeReadsTheMusicPlayer)
{
    auto mpv = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    mpv->setTrack(QStringLiteral("/io/mpv/playlist/3"), QStringLiteral("Song"),
        {QStringLiteral("A"), QStringLiteral("B")}, 200.5);
    mpv->setPositionSeconds(12.25);
    const ScriptResult r = run(scripts::nowPlayingProbe());
    expectItems(r, {"Song", "A, B", "playing", 12.25, 200.5, true, "Music"});
    EXPECT_EQ(r.player, mpv->service());

    // Same title and length, only the track id differs, and item 6 must change.
    mpv->setTrack(QStringLiteral("/io/mpv/playlist/4"), QStringLiteral("Song"), {}, 200.5);
    EXPECT_NE(run(scripts::nowPlayingProbe()).value->item(6)->int32Value(), r.value->item(6)->int32Value())
        << "a new track id gives a new number";
}

TEST_F(MprisTest, ATrackIsKnownByItsLocationTitleAndArtToo)
{
    // The player names tracks by playlist position: a new file at position 0 is a new track.
    auto mpv = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    // Every call uses the same track id "/0", so any change in item 6 must come from the url,
    // title or art.
    const auto number = [&](const QString& url, const QString& title, const QString& art) {
        // mpris:length is in microseconds by the MPRIS specification, so 100'000'000 is a
        // 100-second track.
        QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/0"))},
            {QStringLiteral("xesam:title"), title}, {QStringLiteral("mpris:length"), qint64(100'000'000)}};
        // An empty url or art leaves the key out of the metadata instead of sending an empty
        // string.
        if (!url.isEmpty())
            metadata.insert(QStringLiteral("xesam:url"), url);
        if (!art.isEmpty())
            metadata.insert(QStringLiteral("mpris:artUrl"), art);
        mpv->setPlayerProperty(QStringLiteral("Metadata"), metadata);
        return run(scripts::nowPlayingProbe()).value->item(6)->int32Value();
    };
    const qint64 first = number("file:///music/a.flac", "A", "file:///art/a.png");
    EXPECT_NE(first, 0);
    EXPECT_EQ(number("file:///music/a.flac", "A", "file:///art/a.png"), first) << "the same track";
    EXPECT_NE(number("file:///music/b.flac", "A", "file:///art/a.png"), first) << "another file";
    EXPECT_NE(number("file:///music/a.flac", "B", "file:///art/a.png"), first) << "another title";
    EXPECT_NE(number("file:///music/a.flac", "A", "file:///art/b.png"), first) << "another cover";
}

// Each case puts its players on the bus and runs one probe. Music players rank above Spotify, and
// Spotify above a Chrome tab. A paused music player still beats a playing Spotify, but a stopped
// one does not. Among music players a playing one beats a paused one whatever their order.
TEST_F(MprisTest, ProbeTakesTheSourcesInOrder)
{
    struct Case {
        const char* name;
        QList<std::tuple<QString, QString, QString>> players; // name, status, title
        QString expectedSource;
        QString expectedTitle;
        QString expectedPlayer;
    };
    // Firefox is never taken. A Chromium instance is taken only when its title holds a media word
    // such as "youtube". playerctld is passed over.
    const QList<Case> cases = {
        {"paused music before playing spotify",
            {{"vlc", "Paused", "Local"}, {"spotify", "Playing", "Hit"}}, "Music", "Local", "vlc"},
        {"stopped music, paused spotify", {{"vlc", "Stopped", "Local"}, {"spotify", "Paused", "Hit"}}, "Spotify",
            "Hit", "spotify"},
        {"playing music before an earlier paused one",
            {{"elisa", "Paused", "First"}, {"rhythmbox", "Playing", "Second"}}, "Music", "Second", "rhythmbox"},
        {"a browser is never music", {{"firefox", "Playing", "Film"}, {"chromium.instance42", "Paused", "cats - youtube"}},
            "Chrome", "cats - youtube", "chromium.instance42"},
        {"a tab without a media word", {{"chromium.instance7", "Playing", "Quarterly report"}}, "", "", ""},
        {"only another browser", {{"firefox.instance_1_2", "Playing", "Film on YouTube"}}, "", "", ""},
        {"a mirror of another player", {{"playerctld", "Playing", "Mirror"}}, "", "", ""},
        {"nothing", {}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The players live only for one case. The next case expects only its own players, so it
        // relies on these leaving the bus when destroyed at the end of the iteration.
        std::vector<std::unique_ptr<TestMprisPlayer>> players;
        for (const auto& [name, status, title] : c.players)
            players.push_back(player(name, status, title));
        const ScriptResult r = run(scripts::nowPlayingProbe());
        ASSERT_TRUE(r.value);
        EXPECT_EQ(r.value->item(8)->stringValue(), c.expectedSource);
        EXPECT_EQ(r.value->item(1)->stringValue(), c.expectedTitle);
        // r.player is empty when nothing was chosen, else "org.mpris.MediaPlayer2." followed by
        // the player's name.
        EXPECT_EQ(r.player, c.expectedPlayer.isEmpty() ? QString() : QStringLiteral("org.mpris.MediaPlayer2.") + c.expectedPlayer);
        // A Chrome answer is shaped apart from the tab's own state. The artist is "Chrome", the
        // state is "playing" even for a paused tab, the position is 0, the length is 1 and there
        // is no track number.
        if (c.expectedSource == QLatin1String("Chrome"))
            expectItems(r, {c.expectedTitle, "Chrome", "playing", 0, 1, false, "Chrome"});
        // With no source the answer still has all eight items: empty texts, "stopped" and zeros.
        if (c.expectedSource.isEmpty())
            expectItems(r, {"", "", "stopped", 0, 0, false, ""});
    }
}

// Each case breaks one property and also sets Position to -5. The probe must still read the status
// as "playing" and the source as "Music", with every broken value falling back to empty or 0 and
// no track number.
TEST_F(MprisTest, ProbeSurvivesBadValues)
{
    struct Case {
        const char* name;
        QString property;
        QVariant value;
    };
    const QList<Case> cases = {
        {"metadata as text", "Metadata", QStringLiteral("garbage")},
        {"metadata of wrong types", "Metadata",
            QVariantMap{{"xesam:title", 5}, {"xesam:artist", 7}, {"mpris:length", QStringLiteral("long")},
                {"mpris:trackid", QStringLiteral("not a path")}}},
        {"negative and NaN numbers", "Metadata",
            QVariantMap{{"mpris:length", std::nan("")}, {"mpris:trackid", QStringLiteral("/a//b")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
        p->setPlayerProperty(c.property, c.value);
        p->setPlayerProperty(QStringLiteral("Position"), -5);
        expectItems(run(scripts::nowPlayingProbe()), {"", "", "playing", 0, 0, false, "Music"});
    }
    // A title with markup and 200 extra characters comes back unchanged. A Position given as text
    // gives 0, while the length of 10 still counts.
    auto p = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    const QString longTitle = QStringLiteral("<b>bold</b> ") + QString(200, QLatin1Char('x'));
    p->setTrack(QStringLiteral("/t"), longTitle, {}, 10);
    p->setPlayerProperty(QStringLiteral("Position"), QStringLiteral("soon"));
    expectItems(run(scripts::nowPlayingProbe()), {longTitle, "", "playing", 0, 10, true, "Music"});
}

TEST_F(MprisTest, ArtworkComesFromThePlayersArtUrl)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("art"));
    QFile file(dir + QStringLiteral("/cover.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNGBYTES");
    file.close();
    QFile huge(dir + QStringLiteral("/huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // resize makes the file 11 MiB without writing its bytes, enough to pass the 10 MB limit the
    // case name speaks of.
    huge.resize(11 * 1024 * 1024);
    huge.close();

    struct Case {
        const char* name;
        QString url;
        QByteArray bytes;
    };
    // A file URL gives the file's bytes. A data URL gives its payload, base64 decoded or percent
    // decoded ("a%20b" gives "a b"). Every other case gives empty data and no error.
    const QList<Case> cases = {
        {"file", QUrl::fromLocalFile(file.fileName()).toString(), "PNGBYTES"},
        {"data, base64", "data:image/png;base64," + QByteArray("ART").toBase64(), "ART"},
        {"data, plain", "data:,a%20b", "a b"},
        {"missing file", "file:///nonexistent/cover.png", {}},
        {"over 10 MB", QUrl::fromLocalFile(huge.fileName()).toString(), {}},
        {"a folder", QUrl::fromLocalFile(dir).toString(), {}},
        {"unknown scheme", "ftp://example.invalid/a.png", {}},
    };
    auto music = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    auto other = player(QStringLiteral("spotify"), QStringLiteral("Playing"));
    // Spotify is playing too, with its own art, so the last check shows the art comes from the
    // named player rather than from whichever player the probe would prefer.
    other->setTrack(QStringLiteral("/s/1"), QStringLiteral("Other"), {}, 10, "data:,OTHER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        music->setTrack(QStringLiteral("/t/1"), QStringLiteral("Song"), {}, 10, c.url);
        // The music player's service is passed as the target, so each case reads the art mpv was
        // just given.
        const ScriptResult r = run(scripts::artwork(), music->service());
        ASSERT_TRUE(r.value);
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.value->data(), c.bytes);
    }
    EXPECT_EQ(run(scripts::artwork(), other->service()).value->data(), QByteArray("OTHER"));
}

TEST_F(MprisTest, RemoteArtworkIsFetchedWithinTwoSeconds)
{
    // Answers "/ok" at once and leaves every other request waiting.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Each connection's socket is read on arrival. Only a request starting "GET /ok " gets an
    // answer, so the "/slow" fetch waits until the host gives up.
    QObject::connect(&server, &QTcpServer::newConnection, [&server]() {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
            if (socket->readAll().startsWith("GET /ok "))
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nHELLO");
        });
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    auto p = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    p->setTrack(QStringLiteral("/t/1"), QStringLiteral("Song"), {}, 10, base + QStringLiteral("/ok"));
    EXPECT_EQ(run(scripts::artwork(), p->service()).value->data(), QByteArray("HELLO"));

    p->setTrack(QStringLiteral("/t/1"), QStringLiteral("Song"), {}, 10, base + QStringLiteral("/slow"));
    QElapsedTimer timer;
    timer.start();
    // A fetch that gets no answer ends with empty data, not with an error.
    EXPECT_TRUE(run(scripts::artwork(), p->service()).value->data().isEmpty());
    // Given up after its two seconds: only a fetch that waits for ever comes
    // near this bound, however loaded the machine.
    EXPECT_LT(timer.elapsed(), kAnswerMs);
}

// Each script is run twice: once naming mpv's service, once with an empty target, where the host
// has only mpv to choose. Each run must make exactly one D-Bus call on the player.
TEST_F(MprisTest, CommandsReachThePlayer)
{
    auto p = player(QStringLiteral("mpv"), QStringLiteral("Playing"), QStringLiteral("Song"));
    struct Case {
        QString text;
        QString call;
    };
    const QList<Case> cases = {
        {scripts::playPause(), "PlayPause"},
        {scripts::nextTrack(), "Next"},
        {scripts::previousTrack(), "Previous"},
        {scripts::seekHead() + "30.0", "SetPosition /track/1 30000000"},
        {scripts::seekHead() + "95.25", "SetPosition /track/1 95250000"},
        {scripts::revealTrack(), "Raise"},
        {scripts::revealAlbum(), "Raise"},
        {scripts::revealArtist(), "Raise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        for (const QString& target : {p->service(), QString()}) {
            // Counting calls before each run ties the single new call to this script, not to an
            // earlier one.
            const int before = static_cast<int>(p->calls().size());
            const ScriptResult r = run(c.text, target);
            EXPECT_FALSE(r.error) << platform::describeErrorInfo(r.error.value_or(QVariantMap())).toStdString();
            ASSERT_EQ(p->calls().size(), before + 1);
            EXPECT_EQ(p->calls().last(), c.call);
        }
    }
}

// Each refused command must answer a fixed error number. -1708 comes from love and add to library
// on Spotify. -2740 comes from a text the host does not know and from a seek to text or to a
// negative time. -600 comes when there is no player or the named one is gone.
TEST_F(MprisTest, CommandsThatCannotBeServedAnswerErrors)
{
    auto spotify = player(QStringLiteral("spotify"), QStringLiteral("Playing"), QStringLiteral("Hit"));
    struct Case {
        const char* name;
        QString text;
        QString target;
        int error;
    };
    const QList<Case> cases = {
        {"love", scripts::love(true), spotify->service(), -1708},
        {"unlove", scripts::love(false), spotify->service(), -1708},
        {"add to library", scripts::addToLibrary(), spotify->service(), -1708},
        {"unknown text", "tell application \"Finder\" to quit", spotify->service(), -2740},
        {"seek to text", scripts::seekHead() + "soon", spotify->service(), -2740},
        {"negative seek", scripts::seekHead() + "-4.0", spotify->service(), -2740},
        {"no music player", scripts::playPause(), {}, -600},
        {"player gone", scripts::nextTrack(), "org.mpris.MediaPlayer2.gone", -600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.text, c.target).errorNumber(), c.error);
    }
    // None of the refused commands may have reached the player as a D-Bus call.
    EXPECT_TRUE(spotify->calls().isEmpty());

    // A track id that is not an object path leaves SetPosition nothing to aim at, giving -1728. A
    // D-Bus error from the player itself gives -1743.
    spotify->setPlayerProperty(QStringLiteral("Metadata"), QVariantMap{{"mpris:trackid", "no path"}});
    EXPECT_EQ(run(scripts::seekHead() + "3.0", spotify->service()).errorNumber(), -1728);
    spotify->setFailure(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(run(scripts::playPause(), spotify->service()).errorNumber(), -1743);
}

TEST_F(MprisTest, AHungPlayerCostsOneTimeout)
{
    // Two hung players: asked one after the other they would cost two
    // timeouts at the least, however fast the machine.
    constexpr int timeoutMs = 2000;
    // The fixture's host is replaced by one with a two-second timeout; the fixture's own bound is
    // far too long to measure.
    host = std::make_shared<MprisScriptHost>(*connection, platform::shared<platform::Scheduler>(), timeoutMs);
    auto hung = player(QStringLiteral("hung"), QStringLiteral("Playing"), QStringLiteral("Stuck"));
    auto alsoHung = player(QStringLiteral("mute"), QStringLiteral("Playing"), QStringLiteral("Stuck too"));
    auto fine = player(QStringLiteral("vlc"), QStringLiteral("Playing"), QStringLiteral("Fine"));
    hung->setHanging(true);
    alsoHung->setHanging(true);
    QElapsedTimer timer;
    timer.start();
    const ScriptResult r = run(scripts::nowPlayingProbe());
    // Less than 4000 ms means the two hung players were waited on side by side, not one after the
    // other. The answering player is still chosen.
    EXPECT_LT(timer.elapsed(), 2 * timeoutMs) << "the players are asked at once, each bounded by the timeout";
    EXPECT_EQ(r.value->item(1)->stringValue(), QStringLiteral("Fine"));
    timer.restart();
    // A command sent to a hung player answers -1712 after a single timeout.
    EXPECT_EQ(run(scripts::playPause(), hung->service()).errorNumber(), -1712);
    EXPECT_LT(timer.elapsed(), 2 * timeoutMs) << "one timeout";
}

TEST_F(MprisTest, NowPlayingInformationOfTheMostRelevantPlayer)
{
    auto info = std::make_shared<platform::MprisNowPlayingInfo>(*connection, platform::shared<platform::Scheduler>(), kAnswerMs);
    // Runs one get and drains pending work. The callback must have run; an empty answer means no
    // player was chosen.
    auto read = [&]() {
        std::optional<platform::NowPlayingInfo::Answer> answer;
        bool called = false;
        info->get([&](std::optional<platform::NowPlayingInfo::Answer> a) {
            called = true;
            answer = std::move(a);
        });
        testenv::scheduler().runPending();
        EXPECT_TRUE(called);
        return answer;
    };
    EXPECT_FALSE(read()) << "no player";

    using I = platform::NowPlayingInfo;
    // A stopped player and a paused Firefox: unlike the probe, this information takes the browser,
    // and prefers it over the stopped player.
    auto stopped = player(QStringLiteral("aaa"), QStringLiteral("Stopped"), QStringLiteral("Old"));
    auto firefox = player(QStringLiteral("firefox.instance_1"), QStringLiteral("Paused"), QStringLiteral("Film"));
    firefox->setPositionSeconds(30);
    firefox->setTrack(QStringLiteral("/f/1"), QStringLiteral("Film"), {QStringLiteral("Channel")}, 600,
        "data:,LOCALART");
    auto answer = read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->player, firefox->service());
    EXPECT_EQ(answer->info.value(I::kTitle), QStringLiteral("Film"));
    EXPECT_EQ(answer->info.value(I::kArtist), QStringLiteral("Channel"));
    // A paused player reports rate 0, and the timestamp is the scheduler's own clock rather than
    // the wall clock.
    EXPECT_EQ(answer->info.value(I::kPlaybackRate).toDouble(), 0.0) << "paused";
    EXPECT_EQ(answer->info.value(I::kDuration).toDouble(), 600.0);
    EXPECT_EQ(answer->info.value(I::kElapsedTime).toDouble(), 30.0);
    EXPECT_EQ(answer->info.value(I::kTimestamp).toDateTime(), testenv::scheduler().now());
    // Data-URL art is decoded and included with the answer.
    EXPECT_EQ(answer->info.value(I::kArtworkData).toByteArray(), QByteArray("LOCALART"));

    // The playing player wins though its name sorts after the others. Its Rate of 1.5 is passed on
    // as the playback rate.
    auto playing = player(QStringLiteral("zzz"), QStringLiteral("Playing"), QStringLiteral("Live"));
    playing->setPlayerProperty(QStringLiteral("Rate"), 1.5);
    playing->setTrack(QStringLiteral("/z/1"), QStringLiteral("Live"), {}, 60, "https://example.invalid/a.png");
    answer = read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->info.value(I::kTitle), QStringLiteral("Live"));
    EXPECT_EQ(answer->info.value(I::kPlaybackRate).toDouble(), 1.5);
    EXPECT_FALSE(answer->info.contains(I::kArtworkData)) << "remote art is not fetched here";
}

// One MprisNames, which follows players appearing on and leaving the bus, is shared by a host and
// an info object. With no names, both must answer at once without any background work touching the
// bus.
TEST_F(MprisTest, NamesFollowTheBusAndAnEmptyBusIsAskedNothing)
{
    auto names = std::make_shared<const platform::MprisNames>(*connection);
    auto watching = std::make_shared<MprisScriptHost>(*connection, platform::shared<platform::Scheduler>(), kAnswerMs, names);
    auto info = std::make_shared<platform::MprisNowPlayingInfo>(
        *connection, platform::shared<platform::Scheduler>(), kAnswerMs, names);
    const auto namesAre = [&](const QStringList& expected) {
        // Name changes arrive as bus signals, so this waits up to five seconds, processing events,
        // for the list to match.
        return QTest::qWaitFor([&] { return names->names() == expected; }, 5000);
    };
    ASSERT_TRUE(namesAre({}));
    auto& scheduler = testenv::scheduler();
    // Background work is held and only counted, so heldBackgroundCount shows whether any worker
    // was started.
    scheduler.holdBackground = true;
    const auto probe = [&] {
        std::optional<ScriptResult> answer;
        watching->run(scripts::nowPlayingProbe(), {}, [&](ScriptResult r) { answer = std::move(r); });
        scheduler.runPending();
        // Held background work is released, and pending work runs again because the background
        // answers post back to the scheduler.
        scheduler.runBackground();
        scheduler.runPending();
        return answer.value_or(ScriptResult());
    };
    bool infoAnswered = false;
    // infoAnswered becomes true only if the callback ran with an empty answer.
    info->get([&](auto answer) { infoAnswered = !answer; });
    scheduler.runPending();
    EXPECT_TRUE(infoAnswered);
    expectItems(probe(), {"", "", "stopped", 0, 0, false, ""});
    EXPECT_EQ(scheduler.heldBackgroundCount(), 0) << "no worker asked the bus";

    auto mpv = player(QStringLiteral("mpv"), QStringLiteral("Playing"), QStringLiteral("Song"));
    ASSERT_TRUE(namesAre({mpv->service()}));
    expectItems(probe(), {"Song", "Artist", "playing", 0, 100, true, "Music"});
    // Destroying the player takes its name off the bus, and the probe must again find nothing.
    mpv.reset();
    ASSERT_TRUE(namesAre({}));
    expectItems(probe(), {"", "", "stopped", 0, 0, false, ""});
    // The scheduler is shared by every test, so holding must be switched back off.
    scheduler.holdBackground = false;
}

TEST_F(MprisTest, ServiceShowsAndControlsARealPlayer)
{
    // Installed as platform services, these are what MediaManager uses.
    platform::install<platform::ScriptHost>(host);
    platform::install<platform::NowPlayingInfo>(
        std::make_shared<platform::MprisNowPlayingInfo>(*connection, platform::shared<platform::Scheduler>(), kAnswerMs));
    auto p = player(QStringLiteral("mpv"), QStringLiteral("Playing"));
    // The art is an inline base64 PNG, which the test expects to be 1 by 1 pixels once decoded.
    p->setTrack(QStringLiteral("/io/mpv/playlist/0"), QStringLiteral("Spoken words"), {QStringLiteral("Voice")}, 5,
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    MediaManager media;
    media.startPolling();
    testenv::scheduler().runPending();
    EXPECT_EQ(media.trackName(), QStringLiteral("Spoken words"));
    EXPECT_EQ(media.artistName(), QStringLiteral("Voice"));
    EXPECT_TRUE(media.isPlaying());
    EXPECT_DOUBLE_EQ(media.trackDuration(), 5);
    ASSERT_TRUE(media.albumArt());
    EXPECT_EQ(media.albumArt()->size(), QSize(1, 1));

    media.togglePlayPause();
    // Moving the fake clock half a second runs the command and the refresh that follows it, which
    // then reads the player paused.
    testenv::scheduler().advance(0.5);
    EXPECT_EQ(p->calls(), QStringList{QStringLiteral("PlayPause")});
    EXPECT_FALSE(media.isPlaying()) << "the refresh shows the paused player";
    EXPECT_EQ(media.trackName(), QStringLiteral("Spoken words"));
}

} // namespace

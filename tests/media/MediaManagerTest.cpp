/*
 * Tests MediaManager's polling, publishing, artwork, commands and logging against the test
 * platform's script host, now-playing info and scheduler. The host answers the probe and artwork
 * scripts from the fixture's probe and art fields, which tests reassign between fetches; with
 * host.hold set, calls wait in a queue until releaseNext or releaseAll, so answers can be
 * interleaved with new requests. A fetch runs the probe, turns to the now-playing answer when the
 * probe fails, has too few items or finds nothing playing, publishes the fields, and asks the
 * track's player for artwork when the track or player changes. Commands go to the player last
 * published, one at a time, and some schedule a refresh after them.
 */
#include "FakeNowPlayingInfo.h"
#include "FakeScheduler.h"
#include "FakeScriptHost.h"
#include "TestPlatform.h"

#include "media/MediaManager.h"
#include "platform/MusicScripts.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace scripts = platform::scripts;
using platform::NowPlayingInfo;
using platform::ScriptResult;
using platform::ScriptValue;

namespace {

// A one-colour PNG, so a test can tell which artwork is shown by reading a single pixel.
QByteArray png(QColor color, QSize size = QSize(4, 4))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A successful answer holding raw bytes, the form the artwork answers take here.
ScriptResult dataAnswer(const QByteArray& bytes)
{
    ScriptResult r;
    r.value = ScriptValue::data(bytes);
    return r;
}

struct Published {
    QString trackName;
    QString artistName;
    bool isPlaying;
    double currentPosition;
    double trackDuration;
    bool isLoved;
};

class MediaManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads probe and art when called, so reassigning them changes the next answer;
        // any other script gets an empty ScriptResult.
        host.answer = [this](const QString& text, const QString&) {
            if (text == scripts::nowPlayingProbe())
                return probe;
            if (text == scripts::artwork())
                return art;
            return ScriptResult();
        };
    }

    Published published() const
    {
        return {media.trackName(), media.artistName(), media.isPlaying(), media.currentPosition(),
            media.trackDuration(), media.isLoved()};
    }

    void expectPublished(const Published& e) const
    {
        EXPECT_EQ(media.trackName(), e.trackName);
        EXPECT_EQ(media.artistName(), e.artistName);
        EXPECT_EQ(media.isPlaying(), e.isPlaying);
        EXPECT_DOUBLE_EQ(media.currentPosition(), e.currentPosition);
        EXPECT_DOUBLE_EQ(media.trackDuration(), e.trackDuration);
        EXPECT_EQ(media.isLoved(), e.isLoved);
    }

    QColor artColor() const
    {
        return media.albumArt() ? media.albumArt()->pixelColor(0, 0) : QColor();
    }

    FakeScheduler& clock = testenv::scheduler();
    FakeScriptHost& host = testenv::scriptHost();
    FakeNowPlayingInfo& info = testenv::nowPlayingInfo();
    // Reports nothing playing with zero numbers and no player.
    ScriptResult probe = FakeScriptHost::probeAnswer({}, {}, QStringLiteral("stopped"), 0, 0, 0, false, {}, {});
    ScriptResult art = dataAnswer(png(Qt::red));
    MediaManager media;
};

TEST_F(MediaManagerTest, StartsWithDefaultsAndRunsNothing)
{
    // The defaults include a duration of 1.0, not 0.
    expectPublished({QStringLiteral("Not Playing"), QString(), false, 0.0, 1.0, false});
    EXPECT_FALSE(media.albumArt());
    clock.advance(5);
    // Nothing runs until a fetch or polling is asked for.
    EXPECT_TRUE(host.calls.isEmpty());
}

struct ProbeCase {
    const char* name;
    ScriptResult probe;
    std::optional<NowPlayingInfo::Answer> nowPlaying;
    Published expected;
    QString player;
};

// An item list from player "p", for cases whose items are malformed or too few.
ScriptResult withItems(QList<ScriptValue> items)
{
    ScriptResult r;
    r.value = ScriptValue::list(std::move(items));
    r.player = QStringLiteral("p");
    return r;
}

TEST_F(MediaManagerTest, PublishesProbeAnswersAndNowPlayingInformation)
{
    using V = ScriptValue;
    const double nan = std::nan("");
    // The scheduler's starting time, so a timestamp three seconds before it is three seconds old
    // at the fetch.
    const QDateTime start = FakeScheduler::defaultStart();
    auto mr = [](QVariantMap info) { return NowPlayingInfo::Answer{std::move(info), QStringLiteral("mr")}; };
    const ScriptResult stopped = FakeScriptHost::probeAnswer({}, {}, "stopped", 0, 0, 0, false, {}, {});
    // Probe rules: an empty or non-text title publishes "Not Playing"; a zero, negative, NaN,
    // infinite or non-number duration publishes 1.0; a NaN, negative or non-number position
    // publishes 0; six items are enough and a missing loved flag is false; five items fall back.
    // Now-playing rules: rate 1 with elapsed 10 and a timestamp 3 seconds old publishes 13 and
    // playing; rate 0 keeps 10 and not playing; an empty or non-text title leaves no player.
    const QList<ProbeCase> cases = {
        {"music plays", FakeScriptHost::probeAnswer("Song", "Band", "playing", 42.5, 200, 7, true, "Music", "mpv"),
            std::nullopt, {"Song", "Band", true, 42.5, 200, true}, "mpv"},
        {"paused", FakeScriptHost::probeAnswer("Song", "Band", "paused", 10, 200, 7, false, "Music"), std::nullopt,
            {"Song", "Band", false, 10, 200, false}, "player"},
        {"spotify", FakeScriptHost::probeAnswer("Hit", "Star", "playing", 1, 180, 9, false, "Spotify", "spot"),
            std::nullopt, {"Hit", "Star", true, 1, 180, false}, "spot"},
        {"browser tab",
            FakeScriptHost::probeAnswer("Cats - YouTube", "Chrome", "playing", 0, 1, 0, false, "Chrome", "chromium"),
            std::nullopt, {"Cats - YouTube", "Chrome", true, 0, 1, false}, "chromium"},
        {"empty name", FakeScriptHost::probeAnswer("", "Band", "playing", 3, 60, 7, false, "Music"), std::nullopt,
            {"Not Playing", "Band", true, 3, 60, false}, "player"},
        {"zero duration", FakeScriptHost::probeAnswer("Song", "Band", "playing", 3, 0, 7, false, "Music"),
            std::nullopt, {"Song", "Band", true, 3, 1.0, false}, "player"},
        {"NaN and negative numbers", FakeScriptHost::probeAnswer("Song", "", "playing", nan, -5, 7, false, "Music"),
            std::nullopt, {"Song", "", true, 0, 1.0, false}, "player"},
        {"infinite length, negative position",
            FakeScriptHost::probeAnswer("Song", "", "playing", -3, INFINITY, 7, false, "Music"), std::nullopt,
            {"Song", "", true, 0, 1.0, false}, "player"},
        {"wrong item types",
            withItems({V::number(5), V::list({}), V::text("playing"), V::text("x"), V::boolean(true),
                V::text("id"), V::text("yes"), V::text("Music")}),
            std::nullopt, {"Not Playing", "", true, 0, 1.0, false}, "p"},
        {"six items only", withItems({V::text("Six"), V::text("A"), V::text("paused"), V::number(2), V::number(9),
                               V::number(1)}),
            std::nullopt, {"Six", "A", false, 2, 9, false}, "p"},
        {"nothing anywhere", stopped, std::nullopt, {"Not Playing", "", false, 0, 1.0, false}, ""},
        {"probe error falls back",
            ScriptResult::failure(-1743, "refused"), mr({{NowPlayingInfo::kTitle, "Radio"}}),
            {"Radio", "", false, 0, 1.0, false}, "mr"},
        {"five items fall back", withItems({V::text("A"), V::text("B"), V::text("playing"), V::number(1),
                                     V::number(2)}),
            mr({{NowPlayingInfo::kTitle, "Radio"}}), {"Radio", "", false, 0, 1.0, false}, "mr"},
        {"extrapolated position", stopped,
            mr({{NowPlayingInfo::kTitle, "Pod"}, {NowPlayingInfo::kArtist, "Host"},
                {NowPlayingInfo::kPlaybackRate, 1.0}, {NowPlayingInfo::kElapsedTime, 10.0},
                {NowPlayingInfo::kTimestamp, start.addSecs(-3)}, {NowPlayingInfo::kDuration, 600.0}}),
            {"Pod", "Host", true, 13, 600, false}, "mr"},
        {"no timestamp, no duration", stopped,
            mr({{NowPlayingInfo::kTitle, "Pod"}, {NowPlayingInfo::kPlaybackRate, 0.0},
                {NowPlayingInfo::kElapsedTime, 10.0}}),
            {"Pod", "", false, 10, 1.0, false}, "mr"},
        {"wrong value types", stopped,
            mr({{NowPlayingInfo::kTitle, "Pod"}, {NowPlayingInfo::kArtist, 5}, {NowPlayingInfo::kPlaybackRate, "fast"},
                {NowPlayingInfo::kElapsedTime, nan}, {NowPlayingInfo::kDuration, -1.0}}),
            {"Pod", "", false, 0, 1.0, false}, "mr"},
        {"empty title", stopped, mr({{NowPlayingInfo::kTitle, ""}, {NowPlayingInfo::kPlaybackRate, 1.0}}),
            {"Not Playing", "", false, 0, 1.0, false}, ""},
        {"title not text", stopped, mr({{NowPlayingInfo::kTitle, 12}}), {"Not Playing", "", false, 0, 1.0, false},
            ""},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from reset platform objects, whose references are fetched again right
        // after.
        testenv::installFakes();
        FakeScriptHost& h = testenv::scriptHost();
        h.answer = [&](const QString& text, const QString&) {
            return text == scripts::nowPlayingProbe() ? c.probe : ScriptResult();
        };
        testenv::nowPlayingInfo().answer = c.nowPlaying;
        MediaManager m;
        m.fetchTrackInfo();
        // The fetch's work runs through the scheduler, so it is finished before the fields are
        // read.
        testenv::scheduler().runPending();
        EXPECT_EQ(m.trackName(), c.expected.trackName);
        EXPECT_EQ(m.artistName(), c.expected.artistName);
        EXPECT_EQ(m.isPlaying(), c.expected.isPlaying);
        EXPECT_DOUBLE_EQ(m.currentPosition(), c.expected.currentPosition);
        EXPECT_DOUBLE_EQ(m.trackDuration(), c.expected.trackDuration);
        EXPECT_EQ(m.isLoved(), c.expected.isLoved);
        EXPECT_EQ(m.currentPlayer(), c.player);
        // No answer in the table, failures included, may write a log line.
        EXPECT_TRUE(testenv::logLines().isEmpty()) << "polling logs nothing";
    }
}

TEST_F(MediaManagerTest, PollsEverySecondAndAnnouncesEveryPublication)
{
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 7, false, "Music");
    QSignalSpy changed(&media, &MediaManager::changed);
    QSignalSpy names(&media, &MediaManager::trackNameChanged);
    media.startPolling();
    // The first probe runs at once; three more seconds add one probe per second, four in all.
    clock.runPending();
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 1);
    clock.advance(3);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 4);
    EXPECT_EQ(names.count(), 4) << "an unchanged title is announced again";
    // Each publication emits changed for each of the six fields at least, so four publications
    // give at least 24.
    EXPECT_GE(changed.count(), 4 * 6);
}

TEST_F(MediaManagerTest, FetchesArtworkOncePerTrackFromTheTracksPlayer)
{
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 7, false, "Spotify", "spot");
    media.startPolling();
    // Probes run at 0, 1 and 2 seconds; track 7's artwork is asked for once, as the host's second
    // call, and sent to the track's player.
    clock.advance(2.5);
    EXPECT_EQ(host.count(scripts::artwork()), 1);
    EXPECT_EQ(host.calls.at(1).player, QStringLiteral("spot"));
    EXPECT_EQ(artColor(), QColor(Qt::red));

    probe = FakeScriptHost::probeAnswer("Song", "Band", "paused", 1, 100, 7, false, "Spotify", "spot");
    clock.advance(1);
    // A pause keeps the same id and player, so no artwork is asked for again.
    EXPECT_EQ(host.count(scripts::artwork()), 1) << "pausing keeps the track";

    probe = FakeScriptHost::probeAnswer("Tab - YouTube", "Chrome", "playing", 0, 1, 0, false, "Chrome", "chromium");
    clock.advance(1);
    // This probe carries id 0, and with it no artwork shows.
    EXPECT_FALSE(media.albumArt()) << "id 0 shows no art";
}

TEST_F(MediaManagerTest, BadArtworkLeavesNoArt)
{
    // Bytes that are no image, empty bytes, a script failure and an empty result; each round first
    // shows blue art for track 7, then track 8 with the bad answer must show none rather than keep
    // track 7's.
    const QList<ScriptResult> answers = {dataAnswer("not an image"), dataAnswer({}),
        ScriptResult::failure(-1728, "no artwork"), ScriptResult()};
    for (const ScriptResult& answer : answers) {
        probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 7, false, "Music");
        art = dataAnswer(png(Qt::blue));
        media.fetchTrackInfo();
        clock.runPending();
        ASSERT_TRUE(media.albumArt());
        probe = FakeScriptHost::probeAnswer("Next", "Band", "playing", 1, 100, 8, false, "Music");
        art = answer;
        media.fetchTrackInfo();
        clock.runPending();
        EXPECT_FALSE(media.albumArt());
    }
}

TEST_F(MediaManagerTest, ArtworkOfAnEarlierTrackArrivingLateIsDropped)
{
    // Every script call now waits until released, in the order the calls were made.
    host.hold = true;
    probe = FakeScriptHost::probeAnswer("One", "A", "playing", 1, 100, 1, false, "Music");
    media.fetchTrackInfo();
    host.releaseNext(); // probe: track 1, asks for its art
    ASSERT_EQ(host.heldCount(), 1);
    probe = FakeScriptHost::probeAnswer("Two", "A", "playing", 1, 100, 2, false, "Music");
    media.fetchTrackInfo();
    host.releaseNext(dataAnswer(png(Qt::red))); // late art of track 1
    host.releaseNext(); // probe: track 2, asks for its art
    clock.runPending();
    EXPECT_FALSE(media.albumArt()) << "the art of track 1 must not show on track 2";
    host.releaseNext(dataAnswer(png(Qt::green)));
    clock.runPending();
    EXPECT_EQ(artColor(), QColor(Qt::green));
}

TEST_F(MediaManagerTest, AnotherPlayersTrackNeverShowsThePreviousCover)
{
    host.hold = true;
    probe = FakeScriptHost::probeAnswer("One", "A", "playing", 1, 100, 5, false, "Music", "first");
    media.fetchTrackInfo();
    host.releaseNext();
    host.releaseNext(dataAnswer(png(Qt::red)));
    clock.runPending();
    ASSERT_EQ(artColor(), QColor(Qt::red));

    // The same track id from another player: its cover is asked for, and meanwhile none shows.
    probe = FakeScriptHost::probeAnswer("Two", "B", "playing", 1, 100, 5, false, "Music", "second");
    media.fetchTrackInfo();
    host.releaseNext();
    clock.runPending();
    EXPECT_FALSE(media.albumArt()) << "the placeholder, not the first player's cover";
    ASSERT_EQ(host.heldCount(), 1);
    EXPECT_EQ(host.calls.last().player, QStringLiteral("second"));
    host.releaseNext(dataAnswer(png(Qt::green)));
    clock.runPending();
    EXPECT_EQ(artColor(), QColor(Qt::green));

    // The system's now-playing answer from a third player, without art data, drops the cover too.
    host.hold = false;
    probe = FakeScriptHost::probeAnswer({}, {}, QStringLiteral("stopped"), 0, 0, 0, false, {}, {});
    info.answer = NowPlayingInfo::Answer{};
    info.answer->player = QStringLiteral("third");
    info.answer->info.insert(NowPlayingInfo::kTitle, QStringLiteral("Three"));
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_EQ(media.trackName(), QStringLiteral("Three"));
    EXPECT_FALSE(media.albumArt());
}

TEST_F(MediaManagerTest, NowPlayingArtworkAndTrackIdReset)
{
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 7, false, "Music", "mr");
    media.fetchTrackInfo();
    clock.runPending();
    ASSERT_EQ(artColor(), QColor(Qt::red));

    // Without artwork data the player's art stays; with data that is no image it goes.
    probe = FakeScriptHost::probeAnswer({}, {}, "stopped", 0, 0, 0, false, {});
    info.answer = NowPlayingInfo::Answer{{{NowPlayingInfo::kTitle, "Pod"}}, "mr"};
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_EQ(artColor(), QColor(Qt::red));
    info.answer->info.insert(NowPlayingInfo::kArtworkData, png(Qt::yellow));
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_EQ(artColor(), QColor(Qt::yellow));
    info.answer->info.insert(NowPlayingInfo::kArtworkData, QByteArray("junk"));
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_FALSE(media.albumArt());

    // The same probe track as before fetches its art again.
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 7, false, "Music", "mr");
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_EQ(host.count(scripts::artwork()), 2);
    EXPECT_EQ(artColor(), QColor(Qt::red));
}

TEST_F(MediaManagerTest, FallbackRecordIsPublishedAsGiven)
{
    // Published as given: 240 as duration, 12 as position, not playing, and the now-playing info
    // is never asked; nullopt publishes the defaults.
    media.fetchFromAppleScript(MediaManager::MRFallback{"Title", "Artist", 5, 240, 12, 1});
    clock.runPending();
    expectPublished({"Title", "Artist", false, 12, 240, false});
    EXPECT_EQ(info.requests, 0);
    media.fetchFromAppleScript(std::nullopt);
    clock.runPending();
    expectPublished({"Not Playing", "", false, 0, 1.0, false});
}

TEST_F(MediaManagerTest, OneProbeAtATime)
{
    host.hold = true;
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 0, false, "Music");
    media.startPolling();
    clock.advance(5);
    // While the held probe is out, each tick finds it running and sends nothing.
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 1) << "ticks that find a probe running do nothing";
    host.releaseNext();
    EXPECT_EQ(media.trackName(), QStringLiteral("Song"));
    clock.advance(1);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 2);

    // The now-playing fallback is part of the same probe.
    info.hold = true;
    host.releaseNext(FakeScriptHost::probeAnswer({}, {}, "stopped", 0, 0, 0, false, {}));
    clock.advance(3);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 2);
    EXPECT_EQ(info.requests, 1);
    info.releaseAll();
    clock.advance(1);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 3);
}

TEST_F(MediaManagerTest, AnswersOlderThanTheNewestPublicationAreDropped)
{
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 5, 100, 0, false, "Music");
    media.fetchTrackInfo();
    clock.runPending();
    host.hold = true;
    media.fetchTrackInfo();
    // The seek publishes 30 at once; the probe answered next was read before it and says 5, so it
    // is dropped as older.
    media.seek(30);
    EXPECT_DOUBLE_EQ(media.currentPosition(), 30);
    host.releaseNext(); // the probe, read before the seek
    EXPECT_DOUBLE_EQ(media.currentPosition(), 30) << "a stale position must not pull the slider back";
    host.hold = false;
    host.releaseAll();
    // A probe begun after the seek publishes its 5 normally.
    media.fetchTrackInfo();
    clock.runPending();
    EXPECT_DOUBLE_EQ(media.currentPosition(), 5);

    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 5, 100, 0, true, "Music");
    host.hold = true;
    media.fetchTrackInfo();
    // The same holds for the loved flag: an answer read before the flip is dropped.
    media.toggleLoved();
    EXPECT_TRUE(media.isLoved());
    host.releaseNext(FakeScriptHost::probeAnswer("Song", "Band", "playing", 5, 100, 0, false, "Music"));
    EXPECT_TRUE(media.isLoved()) << "the flip is not undone by an answer read before it";
}

TEST_F(MediaManagerTest, ARefreshAskedForDuringAProbeRunsAfterIt)
{
    host.hold = true;
    media.fetchTrackInfo();
    // Its refresh falls due at 0.5 seconds while the probe is still held; it is kept and runs once
    // the probe ends.
    media.togglePlayPause();
    clock.advance(0.5);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 1);
    host.releaseNext(); // the probe
    clock.runPending();
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 2) << "the refresh runs as soon as the probe ends";
}

struct CommandCase {
    const char* name;
    void (MediaManager::*operation)();
    QString text;
    QString logLine;
    // Seconds from the command to its refresh probe.
    double refreshDelay; // 0 for none
};

TEST_F(MediaManagerTest, CommandsSendTheirTextsToTheShownPlayer)
{
    // Play-pause, next and previous refresh after 0.5 seconds and log nothing; love logs and
    // refreshes after 1.5; the reveal commands and add log and ask for no refresh.
    const QList<CommandCase> cases = {
        {"play-pause", &MediaManager::togglePlayPause, scripts::playPause(), {}, 0.5},
        {"next", &MediaManager::nextTrack, scripts::nextTrack(), {}, 0.5},
        {"previous", &MediaManager::previousTrack, scripts::previousTrack(), {}, 0.5},
        {"love", &MediaManager::toggleLoved, scripts::love(true), "MediaManager: toggleLoved called", 1.5},
        {"reveal track", &MediaManager::revealTrack, scripts::revealTrack(), "MediaManager: revealTrack called", 0},
        {"reveal album", &MediaManager::revealAlbum, scripts::revealAlbum(), "MediaManager: revealAlbum called", 0},
        {"reveal artist", &MediaManager::revealArtist, scripts::revealArtist(), "MediaManager: revealArtist called",
            0},
        {"add", &MediaManager::addToLibrary, scripts::addToLibrary(), "MediaManager: addToLibrary called", 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::installFakes();
        FakeScheduler& sched = testenv::scheduler();
        FakeScriptHost& h = testenv::scriptHost();
        h.answer = [](const QString& text, const QString&) {
            return text == scripts::nowPlayingProbe()
                ? FakeScriptHost::probeAnswer("Hit", "Star", "playing", 1, 180, 0, false, "Spotify", "spot")
                : ScriptResult();
        };
        MediaManager m;
        // A first fetch publishes player "spot"; the calls are then cleared so only the command's
        // own call remains.
        m.fetchTrackInfo();
        sched.runPending();
        h.calls.clear();

        (m.*c.operation)();
        ASSERT_EQ(h.calls.size(), 1);
        EXPECT_EQ(h.calls.at(0).text, c.text);
        EXPECT_EQ(h.calls.at(0).player, QStringLiteral("spot")) << "not the Music app";
        EXPECT_EQ(testenv::logLines(), c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
        if (c.refreshDelay > 0) {
            // The probe must not run 0.01 seconds before the delay and must run when it is
            // reached.
            sched.advance(c.refreshDelay - 0.01);
            EXPECT_EQ(h.count(scripts::nowPlayingProbe()), 0);
            sched.advance(0.01);
            EXPECT_EQ(h.count(scripts::nowPlayingProbe()), 1);
        } else {
            // Polling was never started, so without a refresh no probe runs in five seconds.
            sched.advance(5);
            EXPECT_EQ(h.count(scripts::nowPlayingProbe()), 0);
        }
    }
}

TEST_F(MediaManagerTest, RefreshDelaysCountFromEachCommand)
{
    media.togglePlayPause();
    // The second command comes 0.2 seconds after the first, so their refreshes fall at 0.5 and 0.7
    // seconds.
    clock.advance(0.2);
    media.togglePlayPause();
    EXPECT_EQ(host.count(scripts::playPause()), 2);
    clock.advance(0.3);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 1);
    clock.advance(0.2);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 2);
}

TEST_F(MediaManagerTest, CommandsRunInOrderOneAtATime)
{
    host.hold = true;
    media.nextTrack();
    media.previousTrack();
    // The second command waits until the first one's call is answered.
    EXPECT_EQ(host.calls.size(), 1);
    host.releaseNext();
    ASSERT_EQ(host.calls.size(), 2);
    EXPECT_EQ(host.calls.at(1).text, scripts::previousTrack());
}

TEST_F(MediaManagerTest, SeekSetsThePositionAtOnceAndKeepsOnlyTheLatestWaitingSeek)
{
    const QString head = scripts::seekHead();
    media.seek(30);
    EXPECT_DOUBLE_EQ(media.currentPosition(), 30);
    // The seek text is the head followed by the position, written here as "30.0" and below as
    // "95.25".
    EXPECT_EQ(host.calls.last().text, head + QStringLiteral("30.0"));
    clock.runPending();
    media.seek(95.25);
    EXPECT_EQ(host.calls.last().text, head + QStringLiteral("95.25"));
    clock.runPending();

    host.calls.clear();
    host.hold = true;
    // With the host held only the first seek is sent; the waiting ones collapse into the latest,
    // 20, sent once the first is answered.
    for (int s = 1; s <= 20; ++s) {
        media.seek(s);
        EXPECT_DOUBLE_EQ(media.currentPosition(), s);
    }
    EXPECT_EQ(host.calls.size(), 1);
    host.releaseNext();
    ASSERT_EQ(host.calls.size(), 2);
    EXPECT_EQ(host.calls.at(1).text, head + QStringLiteral("20.0"));
    host.releaseNext();
    // Nothing follows the last seek: the seeks in between are never sent.
    EXPECT_EQ(host.calls.size(), 2);
    clock.advance(5);
    EXPECT_EQ(host.count(scripts::nowPlayingProbe()), 0) << "a seek asks for no refresh";

    // A NaN position is ignored: the position stays 20 and no call is made.
    media.seek(std::nan(""));
    EXPECT_DOUBLE_EQ(media.currentPosition(), 20);
    EXPECT_EQ(host.calls.size(), 2);
}

TEST_F(MediaManagerTest, ToggleLovedFlipsAtOnceAndTheRefreshPublishesThePlayersFlag)
{
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 0, true, "Music");
    media.fetchTrackInfo();
    clock.runPending();
    ASSERT_TRUE(media.isLoved());
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 0, false, "Music");
    // Loved was true, so the command sent sets it false and the flag flips at once.
    media.toggleLoved();
    EXPECT_FALSE(media.isLoved());
    EXPECT_EQ(host.calls.last().text, scripts::love(false));
    probe = FakeScriptHost::probeAnswer("Song", "Band", "playing", 1, 100, 0, true, "Music");
    // The refresh 1.5 seconds later reads true from the player and publishes it, undoing the flip.
    clock.advance(1.5);
    EXPECT_TRUE(media.isLoved()) << "the player refused: the refresh undoes the flip";
}

TEST_F(MediaManagerTest, LogsScriptErrorsWithThePermissionHint)
{
    const QString hint = QStringLiteral("⚠️ PERMISSION DENIED: Please allow ZORIM to control Music in System Settings > "
                                        "Privacy & Security > Automation.");
    host.answer = [](const QString&, const QString&) {
        return ScriptResult::failure(-1743, QStringLiteral("Not authorized\nto send"));
    };
    // A failure logs one line of error details with the newline removed; error -1743 adds the
    // permission hint as a second line.
    media.togglePlayPause();
    clock.runPending();
    const QStringList lines = testenv::logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("MediaManager Script Error: {")));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("NSAppleScriptErrorNumber = -1743;")));
    EXPECT_FALSE(lines.at(0).contains(QLatin1Char('\n'))) << "a peer's text must not break the log line";
    EXPECT_EQ(lines.at(1), hint);

    testenv::clearLog();
    // Other error numbers log the single line and no hint.
    host.answer = [](const QString&, const QString&) { return ScriptResult::failure(-600, "not running"); };
    media.nextTrack();
    clock.runPending();
    ASSERT_EQ(testenv::logLines().size(), 1);
    EXPECT_FALSE(testenv::logged(hint));
}

TEST_F(MediaManagerTest, AnswersAfterTheServiceIsGoneAreIgnored)
{
    host.hold = true;
    auto m = std::make_unique<MediaManager>();
    m->startPolling();
    m->togglePlayPause();
    // The manager is destroyed with its calls still held and its polling and refresh timers set;
    // answering them and advancing the clock must not reach it.
    m.reset();
    host.releaseAll();
    clock.advance(5);
    SUCCEED();
}

TEST(MusicScripts, TextsHaveTheirExactLengths)
{
    // Script texts are checked by exact length and by a few lines of pure indentation, so any edit
    // to them, whitespace included, shows here.
    EXPECT_EQ(scripts::nowPlayingProbe().size(), 3743);
    EXPECT_EQ(scripts::artwork().size(), 208);
    EXPECT_EQ(scripts::playPause(), QStringLiteral("tell application \"Music\" to playpause"));
    EXPECT_EQ(scripts::nextTrack().size(), 38);
    EXPECT_EQ(scripts::previousTrack().size(), 42);
    EXPECT_EQ(scripts::seekHead(), QStringLiteral("tell application \"Music\" to set player position to "));
    EXPECT_EQ(scripts::love(true).size(), 150);
    EXPECT_EQ(scripts::love(false).size(), 151);
    EXPECT_TRUE(scripts::love(false).contains(QStringLiteral("set loved of current track to false\n")));
    EXPECT_EQ(scripts::revealTrack().size(), 178);
    EXPECT_EQ(scripts::revealAlbum().size(), 789);
    EXPECT_EQ(scripts::revealArtist().size(), 534);
    EXPECT_EQ(scripts::addToLibrary().size(), 356);
    // Split on newlines, so index 8 is the ninth line; the line numbers in the loop below start
    // from one, hence line - 1.
    const QStringList probeLines = scripts::nowPlayingProbe().split(QLatin1Char('\n'));
    EXPECT_EQ(probeLines.at(8), QString(16, QLatin1Char(' ')));
    EXPECT_EQ(probeLines.at(23), QString(16, QLatin1Char(' ')));
    for (int line : {45, 67, 89})
        EXPECT_EQ(probeLines.at(line - 1), QString(12, QLatin1Char(' ')));
    // The probe text ends without a trailing newline.
    EXPECT_FALSE(scripts::nowPlayingProbe().endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(scripts::revealAlbum().contains(QStringLiteral("\n        \n")));
}

} // namespace

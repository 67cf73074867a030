/*
 * Tests JsonDefaults, a settings store kept as one JSON object whose entries each wrap a value
 * under a kind name such as number, bool or text. Setters change memory at once and emit
 * valueChanged. The file is written once, when the scheduler runs its pending work, so tests drive
 * saves with FakeScheduler's runPending or advance, or with a QtScheduler and a real wait. A save
 * takes an flock on the path plus .lock, merges with what is on disk and keeps entries it cannot
 * read. A file that cannot be read is renamed aside and the store starts empty.
 */
#include "FakeScheduler.h"
#include "HelperRoles.h"
#include "HostileFiles.h"
#include "TestPlatform.h"

#include "platform/JsonDefaults.h"
#include "platform/PosixPaths.h"
#include "platform/QtScheduler.h"
#include "platform/Time.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointF>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace posix = platform::posix;

namespace {

// Each test gets its own temporary folder, and path sits one folder deeper so a test can block or
// break that folder; scheduler is the fake from testenv whose pending work the tests run by hand.
class JsonDefaultsTest : public testing::Test {
protected:
    QString dir = testenv::makeTempDir(QStringLiteral("defaults"));
    QString path = dir + QStringLiteral("/zorim/defaults.json");
    FakeScheduler& scheduler = testenv::scheduler();

    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& p) const
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(JsonDefaultsTest, EveryKindRoundTripsThroughTheFile)
{
    // The quarter second checks that fractions of a second survive the round trip through the
    // file.
    const QDateTime when = platform::dateFromReferenceSeconds(750000000.25);
    {
        platform::JsonDefaults d(path, scheduler);
        d.setDouble("n", 2.5);
        d.setDouble("zero", 0);
        d.setBool("b", false);
        d.setString("s", QStringLiteral("tëxt"));
        d.setStringList("sl", {"a", "b"});
        d.setNumberList("nl", {1, 2.5});
        d.setStringList("empty", {});
        d.setData("d", QByteArray("\x00\x01\xff", 3));
        d.setDate("date", when);
        // Runs the queued save before d goes out of scope, so the second store reads what the
        // first one wrote.
        scheduler.runPending();
    }
    platform::JsonDefaults d(path, scheduler);
    EXPECT_EQ(d.number("n"), 2.5);
    EXPECT_EQ(d.number("zero"), 0.0);
    EXPECT_EQ(d.boolean("b"), false);
    EXPECT_EQ(d.number("b"), std::nullopt) << "a Boolean is not a number";
    EXPECT_EQ(d.boolean("n"), std::nullopt) << "a number is not a Boolean";
    EXPECT_EQ(d.string("s"), QStringLiteral("tëxt"));
    EXPECT_EQ(d.stringArray("sl"), QStringList({"a", "b"}));
    EXPECT_EQ(d.numberArray("nl"), QList<double>({1, 2.5}));
    // A list of numbers is not read as a list of strings, and an empty string list comes back
    // empty rather than as nullopt.
    EXPECT_EQ(d.stringArray("nl"), std::nullopt);
    EXPECT_EQ(d.stringArray("empty"), QStringList());
    EXPECT_EQ(d.data("d"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.date("date"), when);
    EXPECT_FALSE(d.object("missing").isValid());
}

TEST_F(JsonDefaultsTest, ReadsSeeWritesAtOnceAndTheFileIsWrittenOncePerTurn)
{
    platform::JsonDefaults d(path, scheduler);
    // The last of the thousand writes is 1 + 999 / 1000.0, which is 1.999; each write replaces the
    // one before in memory while only one save stays queued.
    for (int i = 0; i < 1000; ++i)
        d.setDouble("kWindowScale", 1 + i / 1000.0);
    EXPECT_EQ(d.number("kWindowScale"), 1.999);
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written within the turn";
    scheduler.runPending();
    EXPECT_EQ(d.writeCount(), 1);
    const QJsonObject root = QJsonDocument::fromJson(readFile(path)).object();
    EXPECT_EQ(root.value("kWindowScale").toObject().value("number").toDouble(), 1.999);
}

TEST_F(JsonDefaultsTest, NothingIsWrittenUntilAValueIsAssigned)
{
    writeFile(R"({"kWindowScale": {"number": 7}})");
    const QByteArray before = readFile(path);
    {
        platform::JsonDefaults d(path, scheduler);
        EXPECT_EQ(d.number("kWindowScale"), 7.0);
        scheduler.runPending();
    }
    // Loading and reading alone queue no save, so the file's bytes stay exactly as they were.
    EXPECT_EQ(readFile(path), before);
}

TEST_F(JsonDefaultsTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // Three ways a file can fail: JSON cut off in the middle of an entry, valid JSON whose top
    // level is an array, and bytes that are not JSON at all.
    for (const QByteArray& broken : {QByteArray("{\"kWindowScale\": {\"numb"), QByteArray("[1, 2]"),
             QByteArray("\xff\xfe garbage")}) {
        // Removing the path first means each round loads only its own broken file, while the
        // earlier .corrupt copies stay, so each new copy gets the next free suffix.
        QFile::remove(path);
        writeFile(broken);
        testenv::clearLog();
        platform::JsonDefaults d(path, scheduler);
        EXPECT_TRUE(d.keys().isEmpty());
        ASSERT_EQ(testenv::logLines().size(), 1);
        EXPECT_TRUE(testenv::logLines().first().startsWith("Defaults: Could not read " + path));
        d.setBool("enableHUD", false);
        scheduler.runPending();
        EXPECT_TRUE(d.flush());
    }
    // Each broken file was kept under its own name, never overwritten.
    EXPECT_EQ(readFile(path + ".corrupt"), QByteArray("{\"kWindowScale\": {\"numb"));
    EXPECT_EQ(readFile(path + ".corrupt-2"), QByteArray("[1, 2]"));
    EXPECT_EQ(readFile(path + ".corrupt-3"), QByteArray("\xff\xfe garbage"));
}

TEST_F(JsonDefaultsTest, EntriesItCannotReadAreKeptInTheFile)
{
    // kFuture names a kind this store does not know and kBad is a bare number rather than a
    // wrapped value, so neither is loaded. Even so, the file keeps kFuture as it was, and kBad
    // changes only once a value is assigned to it.
    writeFile(R"({"kFuture": {"shape": [1]}, "kBad": 3, "kGood": {"bool": true}})");
    platform::JsonDefaults d(path, scheduler);
    EXPECT_FALSE(d.object("kFuture").isValid());
    EXPECT_FALSE(d.object("kBad").isValid());
    EXPECT_EQ(d.boolean("kGood"), true);
    d.setDouble("kBad", 1);
    ASSERT_TRUE(d.flush());
    const QJsonObject root = QJsonDocument::fromJson(readFile(path)).object();
    EXPECT_EQ(root.value("kFuture").toObject().value("shape").toArray().size(), 1);
    EXPECT_EQ(root.value("kBad").toObject().value("number").toDouble(), 1.0);
}

TEST_F(JsonDefaultsTest, FailedWriteLogsAndKeepsValuesInMemory)
{
    // The config folder's place is taken by a plain file.
    QFile blocker(dir + "/zorim");
    // A plain file where the zorim folder should be makes the save fail; the value still reads
    // back from memory and one line is logged.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::JsonDefaults d(path, scheduler);
    d.setDouble("kWindowScale", 1.5);
    scheduler.runPending();
    EXPECT_EQ(d.number("kWindowScale"), 1.5);
    ASSERT_EQ(testenv::logLines().size(), 1);
    EXPECT_TRUE(testenv::logLines().first().startsWith("Defaults: Could not save " + path));
}

TEST_F(JsonDefaultsTest, EveryWriteAnnouncesItsKeyEvenWhenUnchanged)
{
    platform::JsonDefaults d(path, scheduler);
    // Counts valueChanged emissions: two sets of the same value and one removal give three.
    QSignalSpy spy(&d, &platform::Defaults::valueChanged);
    d.setDouble("k", 1);
    d.setDouble("k", 1);
    d.remove("k");
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(d.object("k").isValid());
}

TEST_F(JsonDefaultsTest, RefusesValuesOfOtherKinds)
{
    platform::JsonDefaults d(path, scheduler);
    // A point and a list holding a list are refused and logged, one line each, while a plain int
    // is stored as the number 3.
    d.setObject("k", QVariant::fromValue(QPointF(1, 2)));
    d.setObject("list", QVariantList{1, QVariantList{2}});
    d.setObject("int", 3);
    EXPECT_FALSE(d.object("k").isValid());
    EXPECT_FALSE(d.object("list").isValid());
    EXPECT_EQ(d.number("int"), 3.0);
    EXPECT_EQ(testenv::logLines().size(), 2);
}

namespace {

// Writes the file as an editor does that saves into a new file and renames
// it over the old one.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    // Writing to path plus .editing and then renaming over path replaces the old file with a new
    // one instead of editing it in place.
    QFile file(path + QStringLiteral(".editing"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(path + ".editing").constData(), QFile::encodeName(path).constData()), 0);
}

QJsonObject fileObject(const QString& path)
{
    QFile file(path);
    // A missing file, or one whose top level is not a JSON object, gives an empty object, so
    // lookups into it fail the expectations instead of crashing.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The second writer: another process of ours that saves its own keys, one
// change after the other, while the test's process saves its own.
testenv::HelperRole defaultsWriter("defaults-writer", [](const QStringList& arguments) {
    // The arguments are the file path, a key prefix and a count; a wrong number of arguments exits
    // with 2, and a save that does not land within ten seconds exits with 1.
    if (arguments.size() != 3)
        return 2;
    // A QtScheduler runs the save from the event loop, which qWaitFor keeps turning while it waits
    // for writeCount to rise.
    platform::QtScheduler scheduler;
    platform::JsonDefaults defaults(arguments[0], scheduler);
    for (int i = 0; i < arguments[2].toInt(); ++i) {
        const int before = defaults.writeCount();
        defaults.setDouble(arguments[1] + QString::number(i), i);
        if (!QTest::qWaitFor([&] { return defaults.writeCount() > before; }, 10000))
            return 1;
    }
    return 0;
});

} // namespace

TEST_F(JsonDefaultsTest, AChangeIsMergedIntoWhatAnEditorWroteMeanwhile)
{
    platform::JsonDefaults d(path, scheduler);
    d.setDouble("kWindowScale", 1.5);
    d.setDouble("kBoxDelay", 60);
    scheduler.runPending();
    // Edited in place, as some editors save.
    QFile edited(path);
    // Truncating the same file edits it in place, unlike replaceFile; the new content drops
    // kBoxDelay and adds kMirrorSize and the unknown kFuture.
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write(R"json({"kWindowScale": {"number": 1.5}, "kMirrorSize": {"text": "3XL (Huge)"}, "kFuture": {"shape": 1}})json");
    edited.close();

    d.setBool("enableHUD", false);
    // This save merges with the file. The editor's keys and the unreadable kFuture survive, and
    // kBoxDelay stays removed because only enableHUD changed here since the last save. The store
    // itself now holds kMirrorSize too.
    scheduler.runPending();
    const QJsonObject root = fileObject(path);
    EXPECT_EQ(root.value("enableHUD").toObject().value("bool"), QJsonValue(false));
    EXPECT_EQ(root.value("kMirrorSize").toObject().value("text").toString(), QStringLiteral("3XL (Huge)"));
    EXPECT_EQ(root.value("kWindowScale").toObject().value("number").toDouble(), 1.5);
    EXPECT_TRUE(root.contains("kFuture"));
    EXPECT_FALSE(root.contains("kBoxDelay")) << "the editor removed it, and this process did not change it again";
    EXPECT_EQ(d.string("kMirrorSize"), QStringLiteral("3XL (Huge)")) << "what the editor wrote is taken in";
    EXPECT_FALSE(d.object("kBoxDelay").isValid());
}

TEST_F(JsonDefaultsTest, ChangesMadeByOthersArriveWhenTheFileChanges)
{
    platform::JsonDefaults d(path, scheduler);
    d.setDouble("kBoxRetentionHours", 8);
    d.setString("kDefaultClockMode", QStringLiteral("Clock"));
    scheduler.runPending();
    QSignalSpy changes(&d, &platform::Defaults::valueChanged);
    d.setDouble("kWindowScale", 2); // changed here, not yet written

    // The rename puts in a file with 24 for kBoxRetentionHours, 0.5 for kWindowScale and no
    // kDefaultClockMode. The store notices this without being told, so the test waits up to five
    // seconds for it.
    replaceFile(path, R"({"kBoxRetentionHours": {"number": 24}, "kWindowScale": {"number": 0.5}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.number("kBoxRetentionHours") == 24.0; }, 5000))
        << "the change on disk was never seen";
    EXPECT_FALSE(d.object("kDefaultClockMode").isValid()) << "removed by the other writer";
    EXPECT_EQ(d.number("kWindowScale"), 2.0) << "a change not yet written wins";
    EXPECT_TRUE(changes.contains(QVariantList{QStringLiteral("kBoxRetentionHours")}));
    EXPECT_TRUE(changes.contains(QVariantList{QStringLiteral("kDefaultClockMode")}));
    // The pending kWindowScale change is saved over the other writer's 0.5, while that writer's 24
    // for kBoxRetentionHours is kept.
    scheduler.runPending();
    EXPECT_EQ(fileObject(path).value("kWindowScale").toObject().value("number").toDouble(), 2.0);
    EXPECT_EQ(fileObject(path).value("kBoxRetentionHours").toObject().value("number").toDouble(), 24.0);
}

TEST_F(JsonDefaultsTest, TwoProcessesSavingAtOnceLoseNothing)
{
    // Each side waits for its own save before making the next change, so each process makes sixty
    // separate saves that race on the same file.
    constexpr int kEach = 60;
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto other = testenv::startHelperRole(QStringLiteral("defaults-writer"),
        {path, QStringLiteral("other-"), QString::number(kEach)});
    ASSERT_TRUE(other->waitForStarted(5000));
    platform::QtScheduler realTime;
    platform::JsonDefaults d(path, realTime);
    for (int i = 0; i < kEach; ++i) {
        const int before = d.writeCount();
        d.setDouble(QStringLiteral("mine-%1").arg(i), i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.writeCount() > before; }, 10000));
    }
    ASSERT_TRUE(other->waitForFinished(60000));
    EXPECT_EQ(other->exitCode(), 0);

    const QJsonObject root = fileObject(path);
    int mine = 0;
    int theirs = 0;
    for (const QString& key : root.keys()) {
        mine += key.startsWith("mine-");
        theirs += key.startsWith("other-");
    }
    EXPECT_EQ(mine, kEach);
    EXPECT_EQ(theirs, kEach);
    // reload reads the file again, so the sixty keys from the other process join the sixty written
    // here.
    d.reload();
    EXPECT_EQ(d.keys().size(), 2 * kEach) << "the other process's keys are known here too";
}

TEST_F(JsonDefaultsTest, OnlyARegularFileOfModestSizeIsReadAndAnythingElseIsMovedAside)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray raw = QFile::encodeName(path);
    for (const HostileFile& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.what);
        // Clearing both the path and the .corrupt name means each hostile entry is moved to
        // .corrupt itself, as the log line expects.
        posix::removeTree(raw);
        posix::removeTree(raw + ".corrupt");
        ASSERT_TRUE(hostile.make(raw));
        testenv::clearLog();
        std::unique_ptr<platform::JsonDefaults> d;
        // The constructor runs inside blockedOnPipe, which must report false for each entry.
        EXPECT_FALSE(blockedOnPipe(raw, [&] { d = std::make_unique<platform::JsonDefaults>(path, scheduler); }));
        EXPECT_TRUE(d->keys().isEmpty());
        ASSERT_EQ(testenv::logLines().size(), 1);
        EXPECT_TRUE(testenv::logLines().first().startsWith("Defaults: Could not read " + path));
        EXPECT_TRUE(testenv::logLines().first().endsWith("moved it aside to " + path + ".corrupt and started empty"));
        EXPECT_EQ(typeOf(raw + ".corrupt"), hostile.type) << "kept as it was";

        d->setBool("enableHUD", false);
        scheduler.runPending();
        EXPECT_EQ(typeOf(raw), mode_t(S_IFREG));
        EXPECT_EQ(fileObject(path).value("enableHUD").toObject().value("bool"), QJsonValue(false));
    }
    posix::removeTree(raw + ".corrupt");
}

TEST_F(JsonDefaultsTest, AConfigFolderThatCannotBeReadIsReportedAndNeverWritten)
{
    // A folder that links to itself cannot be entered, not even by root.
    const QString folder = QFileInfo(path).absolutePath();
    // The symlink is named zorim and points to zorim, so opening any path through it fails with
    // too many levels of symbolic links.
    ASSERT_EQ(::symlink("zorim", QFile::encodeName(folder).constData()), 0);
    platform::JsonDefaults d(path, scheduler);
    ASSERT_EQ(testenv::logLines().size(), 1);
    EXPECT_EQ(testenv::logLines().first(), "Defaults: Could not read " + path
            + " (Too many levels of symbolic links); started empty and changes will not be saved");
    d.setBool("enableHUD", false);
    scheduler.runPending();
    // While the folder cannot be read, flush reports failure and no further line is logged.
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(testenv::logLines().size(), 1);
    ::unlink(QFile::encodeName(folder).constData());

    if (::geteuid() == 0)
        return; // permissions do not stop root
    QDir().mkpath(folder);
    writeFile(R"({"kWindowScale": {"number": 1.25}})");
    ::chmod(QFile::encodeName(folder).constData(), 0);
    testenv::clearLog();
    // With the folder's permissions at zero the file cannot be read, and the later save must leave
    // the file's content as it was.
    platform::JsonDefaults locked(path, scheduler);
    locked.setBool("enableHUD", false);
    scheduler.runPending();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(testenv::logLines().size(), 1);
    EXPECT_EQ(readFile(path), QByteArray(R"({"kWindowScale": {"number": 1.25}})"));
}

TEST_F(JsonDefaultsTest, ASaveWaitsBrieflyForAnotherWriterWithoutBlocking)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An exclusive flock on path plus .lock is what another saving process would hold while it
    // merges.
    const int lock = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0); // another process is merging
    platform::JsonDefaults d(path, scheduler);
    d.setDouble("kWindowScale", 1.5);
    // Half a second with the lock held brings no save; once the lock is released, another 0.05
    // seconds is enough for the waiting save to go through.
    scheduler.advance(0.5);
    EXPECT_EQ(d.writeCount(), 0);
    ::flock(lock, LOCK_UN);
    scheduler.advance(0.05);
    EXPECT_EQ(d.writeCount(), 1);

    // A lock that is never let go delays a save by two seconds at most.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    d.setDouble("kWindowScale", 2);
    // At 1.9 seconds the save is still waiting; by 2.1 seconds it has gone ahead without the lock
    // and logged that it did.
    scheduler.advance(1.9);
    EXPECT_EQ(d.writeCount(), 1);
    scheduler.advance(0.2);
    EXPECT_EQ(d.writeCount(), 2);
    EXPECT_TRUE(testenv::logged("Defaults: " + path + " stayed locked by another process; saved without waiting"));
    ::close(lock);
}

TEST_F(JsonDefaultsTest, ValuesASaveCouldNotWriteBackAreUnreadableEntries)
{
    // Both entries are well-formed JSON, yet parse lists k among the unreadable entries and
    // decodes no value for it.
    const char* entries[] = {
        R"({"date": 1e300})",
        R"({"date": -1e20})",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        const auto parsed = platform::JsonDefaults::parse(QByteArray(R"({"k": )") + entry + "}");
        ASSERT_TRUE(parsed.root.has_value()) << parsed.error.toStdString();
        EXPECT_EQ(parsed.unreadable, QStringList{"k"});
        EXPECT_TRUE(parsed.values.isEmpty()) << parsed.values.value("k").toString().toStdString();
    }
    // The far ends of what a date may be still come back as they were.
    for (const double seconds : {-6.0e10, 2.0e11, 0.001}) {
        // Each date is decoded, encoded and decoded again, and the second decoding must equal the
        // first.
        const QVariant date = platform::JsonDefaults::decodeValue(QJsonObject{{"date", seconds}});
        ASSERT_TRUE(date.isValid()) << seconds;
        EXPECT_EQ(platform::JsonDefaults::decodeValue(platform::JsonDefaults::encodeValue(date)), date) << seconds;
    }
}

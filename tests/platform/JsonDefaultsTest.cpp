#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "platform/JsonDefaults.h"
#include "platform/Time.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointF>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(d.stringArray("nl"), std::nullopt);
    EXPECT_EQ(d.stringArray("empty"), QStringList());
    EXPECT_EQ(d.data("d"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.date("date"), when);
    EXPECT_FALSE(d.object("missing").isValid());
}

TEST_F(JsonDefaultsTest, ReadsSeeWritesAtOnceAndTheFileIsWrittenOncePerTurn)
{
    platform::JsonDefaults d(path, scheduler);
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
    EXPECT_EQ(readFile(path), before);
}

TEST_F(JsonDefaultsTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    for (const QByteArray& broken : {QByteArray("{\"kWindowScale\": {\"numb"), QByteArray("[1, 2]"),
             QByteArray("\xff\xfe garbage")}) {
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
    d.setObject("k", QVariant::fromValue(QPointF(1, 2)));
    d.setObject("list", QVariantList{1, QVariantList{2}});
    d.setObject("int", 3);
    EXPECT_FALSE(d.object("k").isValid());
    EXPECT_FALSE(d.object("list").isValid());
    EXPECT_EQ(d.number("int"), 3.0);
    EXPECT_EQ(testenv::logLines().size(), 2);
}

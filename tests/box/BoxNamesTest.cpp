#include "BoxFixture.h"

#include "box/BoxItem.h"
#include "box/BoxNames.h"

#include <QSet>

namespace {
constexpr qint64 kSeconds = 1765000000;
} // namespace

TEST(BoxNames, CollisionNamesSplitBeforeTheLastFullStop)
{
    struct Case {
        QString name, stamped, second;
    };
    const Case cases[] = {
        {"report.pdf", "report_1765000000.pdf", "report_1765000000 2.pdf"},
        {"README", "README_1765000000.", "README_1765000000 2."},
        {"archive.tar.gz", "archive.tar_1765000000.gz", "archive.tar_1765000000 2.gz"},
        {".profile", ".profile_1765000000.", ".profile_1765000000 2."},
        {"name.", "name_1765000000.", "name_1765000000 2."},
        {"two words.final draft", "two words_1765000000.final draft", "two words_1765000000 2.final draft"},
    };
    for (const Case& c : cases) {
        const QString stamped = boxnames::stampedName(c.name, kSeconds);
        EXPECT_EQ(stamped, c.stamped);
        EXPECT_EQ(boxnames::numberedName(stamped, 2), c.second);
    }
    EXPECT_EQ(boxnames::numberedName(QStringLiteral("note 1765000000.txt"), 3), QStringLiteral("note 1765000000 3.txt"));
}

TEST(BoxNames, LongNamesAreShortenedOnACharacterBoundaryToFitAFileName)
{
    const QString longest = QString(84, QChar(0x20AC)) + QStringLiteral(".txt"); // 252 + 4 bytes of UTF-8
    for (const QString& name : {boxnames::stampedName(longest, kSeconds), boxnames::numberedName(longest, 12)}) {
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".txt")));
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no character was cut in half";
    }
}

TEST(BoxNames, NamesThatAreNotUtf8KeepTheirBytesAndFitAFileName)
{
    struct Case {
        QByteArray name, stamped, second;
    };
    const Case cases[] = {
        {"caf\xe9.txt", "caf\xe9_1765000000.txt", "caf\xe9_1765000000 2.txt"},
        {"R\xc9SUM\xc9", "R\xc9SUM\xc9_1765000000.", "R\xc9SUM\xc9_1765000000 2."},
        {".\xe9t\xe9", ".\xe9t\xe9_1765000000.", ".\xe9t\xe9_1765000000 2."},
        // A name in UTF-8 comes out as its text does.
        {"d\xc3\xa9j\xc3\xa0.pdf", "d\xc3\xa9j\xc3\xa0_1765000000.pdf", "d\xc3\xa9j\xc3\xa0_1765000000 2.pdf"},
    };
    for (const Case& c : cases) {
        const QByteArray stamped = boxnames::stampedName(c.name, kSeconds);
        EXPECT_EQ(stamped, c.stamped);
        EXPECT_EQ(boxnames::numberedName(stamped, 2), c.second);
    }
    const QByteArray longest = QByteArray(250, '\xe9') + ".txt";
    for (const QByteArray& name : {boxnames::stampedName(longest, kSeconds), boxnames::numberedName(longest, 12)}) {
        EXPECT_LE(name.size(), 255);
        EXPECT_TRUE(name.startsWith("\xe9\xe9") && name.endsWith(".txt")) << name.toStdString();
    }
}

TEST(BoxNames, NoteTitles)
{
    const QString combining = QStringLiteral("e") + QString(40, QChar(0x0301)); // one character, 81 bytes
    struct Case {
        const char* why;
        QString text, title;
    };
    const Case cases[] = {
        {"plain", "Meeting notes", "Meeting notes"},
        {"first 20 characters, then trimmed", "  Buy milk and eggs today please", "Buy milk and eggs"},
        {"only white space", " \n\t \n", "Text Note"},
        {"empty", "", "Text Note"},
        {"slashes", "a/b", "a-b"},
        {"25 spaces first", QString(25, ' ') + "words", "Text Note"},
        {"line breaks and colons stay", "a:b\nc", "a:b\nc"},
        {"NUL", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), "a-b"},
        {"a family is one character",
            QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(21),
            QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(11)},
        {"at most 200 bytes", combining.repeated(20), combining.repeated(2)},
    };
    for (const Case& c : cases) {
        const QString title = boxnames::noteTitle(c.text);
        EXPECT_EQ(title, c.title) << c.why;
        EXPECT_LE(title.toUtf8().size(), 200) << c.why;
    }
    EXPECT_EQ(boxnames::noteName(QStringLiteral("hi"), kSeconds), QStringLiteral("hi 1765000000.txt"));
}

TEST(BoxItem, IdentityEqualityAndHashing)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/Users/me/Desktop/ZORIM Box/report.pdf"));
    EXPECT_EQ(BoxItem::file(url).id(), QStringLiteral("file:///Users/me/Desktop/ZORIM%20Box/report.pdf"));
    EXPECT_EQ(BoxItem::text(id, {}).id(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));

    const QList<BoxItem> distinct{
        BoxItem::file(url),
        BoxItem::file(QUrl::fromLocalFile(QStringLiteral("/Users/me/Desktop/./ZORIM Box/report.pdf"))),
        BoxItem::group(id, QStringLiteral("G"), {url}),
        BoxItem::group(id, QStringLiteral("G"), {url, url}),
        BoxItem::group(id, QStringLiteral("H"), {url}),
        BoxItem::text(id, QStringLiteral("G")),
    };
    QSet<BoxItem> set(distinct.begin(), distinct.end());
    EXPECT_EQ(set.size(), distinct.size());
    for (const BoxItem& item : distinct) {
        EXPECT_TRUE(set.contains(item));
        EXPECT_EQ(distinct.count(item), 1);
    }
    EXPECT_EQ(BoxItem::group(id, QStringLiteral("G"), {url}), distinct[2]);
}

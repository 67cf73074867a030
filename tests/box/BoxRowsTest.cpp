#include "BoxViewFixture.h"
#include "StalledShare.h"

#include "box/CopyJob.h"
#include "box/DragFolder.h"
#include "box/FileRowView.h"
#include "box/FileThumbnailView.h"
#include "box/GroupRowView.h"
#include "box/TextRowView.h"
#include "platform/ImageCodec.h"
#include "platform/UserDirs.h"
#include "ui/Menu.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/Text.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using settings::BoxClickAction;

namespace {

// The titles of a menu's lines, dividers as "-".
QStringList titles(const std::vector<ui::MenuItem>& items)
{
    QStringList out;
    for (const ui::MenuItem& item : items)
        out << (item.divider ? QStringLiteral("-") : item.title);
    return out;
}

// Clicks a menu button and runs the line with the title.
void choose(ui::Button* menuButton, const QString& title)
{
    menuButton->click();
    QMenu* menu = ui::lastMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            action->trigger();
            menu->close();
            return;
        }
    }
    FAIL() << "no menu line " << title.toStdString();
}

class BoxRowViews : public BoxViewFixture {
protected:
    FileRowView* fileRow(const QString& path, bool nested = false)
    {
        auto* row = new FileRowView(QUrl::fromLocalFile(path), *settings, false, [this] { ++selects; },
            [this] { ++removes; }, nested);
        stage.scene.addItem(row);
        row->setGeometry(QRectF(0, 0, 300, row->idealSize().height()));
        return row;
    }

    int selects = 0;
    int removes = 0;
};

} // namespace

TEST(TextRowCounts, CountCharactersWordsAndLinesAsTheUserSeesThem)
{
    struct Case {
        QString text;
        QString counts;
    };
    const Case cases[] = {
        {QString(), "0C 0W 1L"},
        {"Hello world", "11C 2W 1L"},
        {"a\nb", "3C 2W 2L"},
        {"a\r\nb", "3C 2W 3L"},
        {"abc\n", "4C 1W 2L"},
        {"  \t ", "4C 0W 1L"},
        {QString::fromUtf8("e\xcc\x81t\xc3\xa9"), "3C 1W 1L"}, // e + combining acute, t, é
        {QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 ok"), "4C 2W 1L"},
        {QString::fromUtf8("a\xc2\xa0" "b\xe2\x80\xa8" "c"), "5C 3W 2L"}, // no-break space, line separator
        {"x\r\ry", "4C 2W 3L"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextRowView::countsLine(TextRowView::counts(c.text)), c.counts) << c.text.toStdString();
}

TEST(TextRowCounts, ClearFormattingTrimsTheEndsAndJoinsLineFeedsOnly)
{
    const std::pair<QString, QString> cases[] = {
        {"  a\n\nb  ", "a  b"},
        {" \n\t ", ""},
        {"\ta\r\n", "a"},
        {"a\r\r b", "a\r\r b"},
        {QString::fromUtf8("\xe2\x80\x83title\xe2\x80\xa9"), "title"}, // em space, paragraph separator
    };
    for (const auto& [text, cleared] : cases)
        EXPECT_EQ(TextRowView::clearFormatting(text), cleared) << text.toStdString();
    EXPECT_EQ(TextRowView::preview("a\nb\rc"), QStringLiteral("a b\rc"));
}

TEST_F(BoxRowViews, TextRowCopiesOnAClickAndShowsTheCheckmarkForOneAndAHalfSecondsAfterTheFirstCopy)
{
    QStringList updates;
    int removed = 0;
    auto* row = new TextRowView("  a\n\nb  ", [&] { ++removed; }, [&](const QString& text) { updates << text; });
    stage.scene.addItem(row);
    row->setGeometry(QRectF(0, 0, 300, row->idealSize().height()));
    auto& pasteboard = testenv::pasteboard();
    auto* icon = testenv::findItem<ui::Symbol>(row, "copyIcon");
    EXPECT_EQ(testenv::findItem<ui::Text>(row, "counts")->text(), QStringLiteral("8C 2W 3L"));

    click(testenv::findItem<ui::TapArea>(row, "copyArea"));
    EXPECT_EQ(pasteboard.writes, QStringList{"text:  a\n\nb  "});
    EXPECT_EQ(icon->name(), QStringLiteral("checkmark"));
    clock().advance(1.0);
    row->copyToClipboard();
    clock().advance(0.5);
    EXPECT_EQ(icon->name(), QStringLiteral("doc.text.fill")) << "the first copy's reset wins";
    clock().advance(1.0);
    EXPECT_FALSE(row->justCopied());

    // The menu and remove buttons never copy.
    pasteboard.writes.clear();
    choose(testenv::findItem<ui::Button>(row, "menuButton"), "Clear Formatting");
    click(testenv::findItem<ui::Button>(row, "removeButton"));
    EXPECT_EQ(updates, QStringList{"a  b"});
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(BoxRowViews, AHugeNoteIsCountedOffTheMainThreadAndPreviewedInPart)
{
    QString note;
    for (int i = 0; i < 200000; ++i)
        note += QStringLiteral("word ");
    note += QLatin1Char('\n');
    TextRowView row(note, [] {}, [](const QString&) {});
    auto* counts = testenv::findItem<ui::Text>(&row, "counts");
    EXPECT_TRUE(counts->text().isEmpty());
    clock().runPending();
    EXPECT_EQ(counts->text(), QStringLiteral("1000001C 200000W 2L"));
    EXPECT_LT(testenv::findItem<ui::Text>(&row, "preview")->text().size(), 1000);
}

TEST_F(BoxRowViews, ClickActionsFollowTheSettingsAtTheMomentOfTheClick)
{
    const QString path = write(outside + QStringLiteral("/report.pdf"));
    const QUrl url = QUrl::fromLocalFile(path);
    FileRowView* row = fileRow(path);
    auto& workspace = testenv::workspace();
    auto& pasteboard = testenv::pasteboard();

    struct Case {
        BoxClickAction action;
        QString opened;
        QStringList writes;
        int selects;
    };
    const Case cases[] = {
        {BoxClickAction::open, "url:" + url.toString(QUrl::FullyEncoded), {}, 0},
        {BoxClickAction::reveal, "reveal:" + path, {}, 0},
        {BoxClickAction::copy, {}, {"files:1"}, 0},
        {BoxClickAction::select, {}, {}, 1},
        {BoxClickAction::none, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(settings::rawValue(c.action).toStdString());
        // The single click waits out the double-click interval; the double click runs alone.
        settings->setBoxSingleClickAction(c.action);
        settings->setBoxDoubleClickAction(BoxClickAction::none);
        for (bool twice : {false, true}) {
            workspace.opened.clear();
            pasteboard.writes.clear();
            selects = 0;
            if (twice) {
                settings->setBoxSingleClickAction(BoxClickAction::none);
                settings->setBoxDoubleClickAction(c.action);
                doubleClick(row->clickArea());
            } else {
                click(row->clickArea());
                EXPECT_TRUE(workspace.opened.isEmpty() && pasteboard.writes.isEmpty() && selects == 0)
                    << "nothing before the interval";
            }
            clock().advance(ui::TapArea::doubleClickInterval() + 0.01);
            EXPECT_EQ(workspace.opened.join(QLatin1Char(' ')), c.opened);
            EXPECT_EQ(pasteboard.writes, c.writes);
            EXPECT_EQ(selects, c.selects);
        }
    }
    // The defaults: a click selects, a double click copies the file and selects nothing.
    settings->setBoxSingleClickAction(BoxClickAction::select);
    settings->setBoxDoubleClickAction(BoxClickAction::copy);
    selects = 0;
    pasteboard.writes.clear();
    doubleClick(row->clickArea());
    clock().advance(1);
    EXPECT_EQ(selects, 0);
    EXPECT_EQ(pasteboard.writes, QStringList{"files:1"});
    EXPECT_EQ(pasteboard.fileUrls(), QList<QUrl>{url});

    // The file deleted while its row shows: each action says so and hands on nothing.
    QFile::remove(path);
    testenv::clearLog();
    workspace.opened.clear();
    pasteboard.writes.clear();
    for (const auto& [action, line] : {std::pair{BoxClickAction::open, "Failed to open file"},
             std::pair{BoxClickAction::reveal, "Failed to show file"}, std::pair{BoxClickAction::copy, "Failed to copy file"}}) {
        settings->setBoxDoubleClickAction(action);
        doubleClick(row->clickArea());
        clock().advance(1);
        EXPECT_TRUE(testenv::logged(QStringLiteral("%1: it is no longer there (%2)").arg(QLatin1String(line), path)));
    }
    EXPECT_TRUE(workspace.opened.isEmpty());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(BoxRowViews, FileRowMenuSavesToDownloadsWithoutReplacingAndRemovesOnce)
{
    const QString path = write(outside + QStringLiteral("/notes.txt"), "from the box");
    const QString downloads = *platform::downloadsFolder();
    QDir().mkpath(downloads);
    write(downloads + QStringLiteral("/notes.txt"), "mine");
    write(outside + QStringLiteral("/fresh.txt"), "fresh");
    FileRowView* row = fileRow(path);
    auto* menu = testenv::findItem<ui::Button>(row, "menuButton");

    menu->click();
    QStringList lines;
    for (QAction* action : ui::lastMenu()->actions())
        lines << action->text();
    ui::lastMenu()->close();
    EXPECT_EQ(lines, QStringList({"Open", "Copy File", "Save to Downloads", "Remove"}));

    choose(menu, "Save to Downloads");
    clock().runPending();
    EXPECT_EQ(read(downloads + QStringLiteral("/notes.txt")), QByteArray("mine")) << "never replaced";
    EXPECT_EQ(read(downloads + QStringLiteral("/notes_%1.txt").arg(clock().now().toSecsSinceEpoch())),
        QByteArray("from the box"))
        << "saved under a free name, as the box files a drop";
    FileRowView* other = fileRow(outside + QStringLiteral("/fresh.txt"));
    choose(testenv::findItem<ui::Button>(other, "menuButton"), "Save to Downloads");
    clock().runPending();
    EXPECT_EQ(read(downloads + QStringLiteral("/fresh.txt")), QByteArray("fresh"));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/fresh.txt"))) << "the box keeps its file";

    choose(menu, "Remove");
    click(testenv::findItem<ui::Button>(row, "removeButton"));
    EXPECT_EQ(removes, 2);
    EXPECT_TRUE(QFile::exists(path)) << "removing a row never touches the file";
}

// A large file saved to Downloads: never seen there half written, and a quit
// half way leaves nothing there at all.
TEST_F(BoxRowViews, SavingToDownloadsShowsNoHalfFileAndAQuitHalfWayLeavesNone)
{
    constexpr qint64 kPiece = 4096;
    const QByteArray content = QByteArray(kPiece, 'a') + QByteArray(kPiece, 'b') + QByteArray(kPiece, 'c');
    const QString path = write(outside + QStringLiteral("/backup.tar"), content);
    const QString downloads = *platform::downloadsFolder();
    const auto entries = [&](QDir::Filters hidden) {
        return QDir(downloads).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | hidden);
    };
    auto& files = testenv::fileOperations();
    files.setPieceBytes(kPiece);
    struct Case {
        const char* what;
        bool quits;
    };
    for (const Case& c : {Case{"whole", false}, Case{"the panel quits half way", true}}) {
        QDir(downloads).removeRecursively();
        testenv::clearLog();
        QStringList halfWay;
        files.onPiece = [&](qint64 bytes) {
            if (bytes == kPiece) {
                halfWay = entries({});
                if (c.quits)
                    CopyJob::stopAll();
            }
            return 0;
        };
        FileRowView::saveToDownloads(QUrl::fromLocalFile(path));
        clock().runPending();
        files.onPiece = {};
        EXPECT_TRUE(halfWay.isEmpty()) << c.what << ": " << halfWay.join(", ").toStdString();
        if (c.quits) {
            EXPECT_TRUE(entries(QDir::Hidden).isEmpty()) << c.what << ": " << entries(QDir::Hidden).join(", ").toStdString();
            EXPECT_EQ(testenv::logLines(), QStringList{"Failed to save to Downloads: Stopped before the copy was whole ("
                                               + downloads + ")"});
        } else {
            EXPECT_EQ(read(downloads + QStringLiteral("/backup.tar")), content) << c.what;
            EXPECT_TRUE(testenv::logLines().isEmpty()) << c.what << ": " << testenv::logLines().join('\n').toStdString();
        }
    }
}

TEST_F(BoxRowViews, DraggingARowOffersTheFileToFileManagersAndApplications)
{
    const QString path = write(outside + QStringLiteral("/-n\nweird name.txt"));
    FileRowView* row = fileRow(path);
    row->dragOut(nullptr);
    auto& drags = testenv::dragSource().drags;
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0]->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(drags[0]->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(path).toEncoded());

    QFile::remove(path);
    row->dragOut(nullptr);
    EXPECT_EQ(drags.size(), 1u) << "a file gone since the row was built is not dragged";
    EXPECT_EQ(testenv::logLines().size(), 1);
}

TEST_F(BoxRowViews, ThumbnailsAreDecodedOffTheMainThreadAndBadFilesShowTheirIcon)
{
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(0, 0, 100, 100, Qt::blue);
    const QString wide = outside + QStringLiteral("/wide.png");
    picture.save(wide);
    const QString named = outside + QStringLiteral("/photo.dat"); // an image whatever its name says
    picture.save(named, "JPG");
    const QString broken = write(outside + QStringLiteral("/broken.png"), "\x89PNG not really");
    const QString text = write(outside + QStringLiteral("/readme.txt"), "hello");
    const QString pipe = outside + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString gone = outside + QStringLiteral("/gone.png");

    struct Case {
        QString path;
        bool image;
    };
    const Case cases[] = {{wide, true}, {named, true}, {broken, false}, {text, false}, {pipe, false}, {gone, false}};
    for (const Case& c : cases) {
        FileThumbnailView thumbnail{QUrl::fromLocalFile(c.path)};
        EXPECT_FALSE(thumbnail.showsImage()) << "nothing decoded on the main thread: " << c.path.toStdString();
        clock().runPending();
        EXPECT_EQ(thumbnail.showsImage(), c.image) << c.path.toStdString();
        EXPECT_FALSE(thumbnail.picture().isNull()) << "an icon at least: " << c.path.toStdString();
    }

    // Scaled to fill the square and cut: the middle of the wide picture, red.
    // A picture of two colours is saved with one bit a pixel and its own
    // palette, which the toolkit's reduced reading gets wrong.
    QImage twoColours(600, 400, QImage::Format_Mono);
    twoColours.setColorTable({qRgb(60, 90, 160), qRgb(200, 30, 30)});
    twoColours.fill(0);
    const QString bitmap = outside + QStringLiteral("/two colours.png");
    ASSERT_TRUE(twoColours.save(bitmap));
    for (const auto& [path, middle] : {std::pair{wide, QColor(Qt::red)}, std::pair{bitmap, QColor(60, 90, 160)}}) {
        const std::optional<QImage> preview = platform::decodeThumbnail(QFile::encodeName(path), ThumbnailCache::side);
        ASSERT_TRUE(preview) << path.toStdString();
        EXPECT_EQ(preview->size(), QSize(ThumbnailCache::side, ThumbnailCache::side)) << path.toStdString();
        EXPECT_EQ(preview->pixelColor(20, 20), middle) << path.toStdString();
    }

    // A changed file is decoded afresh.
    const QString key = ThumbnailCache::keyFor(QFile::encodeName(wide));
    touch(wide, clock().now().addSecs(-10));
    EXPECT_NE(ThumbnailCache::keyFor(QFile::encodeName(wide)), key);
}

// Links in the box whose targets lie on a share that hangs: their rows are
// built and shown without a look at the share from the main thread (which
// the share fails at once, and reports), and the previews of other rows
// still come once the looks that wait on the share have had their time.
TEST_F(BoxRowViews, RowsOfLinksToAShareThatHangsShowWithoutWaitingOnIt)
{
    StalledShare share({{{"report.txt", 100}, {"photo.png", 100}}, -1, {::getpid()}});
    if (share.path().isEmpty())
        GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString local = outside + QStringLiteral("/local.png");
    picture.save(local);
    const QStringList links{outside + QStringLiteral("/report.txt"), outside + QStringLiteral("/photo.png")};
    for (int i = 0; i < links.size(); ++i) {
        const QByteArray target = share.pathOf(i == 0 ? "report.txt" : "photo.png");
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(links[i]).constData()), 0);
    }
    share.hang();
    clock().realThreads = true;

    QList<FileRowView*> rows;
    for (const QString& link : links)
        rows << fileRow(link);
    FileRowView* other = fileRow(local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share.printed().count(" held") >= 2; }, 30000))
        << "each link's look waits on the share, off the main thread: " << share.printed().toStdString();
    EXPECT_FALSE(share.printed().contains("forbidden")) << share.printed().toStdString();
    for (FileRowView* row : rows) {
        auto* thumbnail = testenv::findItem<FileThumbnailView>(row, "FileThumbnailView");
        EXPECT_FALSE(thumbnail->picture().isNull()) << "its icon shows";
        EXPECT_EQ(testenv::findItem<ui::Text>(row, "fileName")->text(), row->url().fileName());
    }
    auto* preview = testenv::findItem<FileThumbnailView>(other, "FileThumbnailView");
    clock().runPending();
    EXPECT_FALSE(preview->showsImage()) << "both looks wait on the share";
    clock().advance(ThumbnailCache::answerSeconds);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        clock().runPending();
        return preview->showsImage();
    }, 30000)) << "the next file's turn came";

    share.end();
    clock().joinThreads();
    clock().runPending();
}

TEST_F(BoxRowViews, GroupRowExpandsSelectsItsFilesAndEditsThroughItsOwner)
{
    const QList<QUrl> files{QUrl::fromLocalFile(write(outside + "/a.txt")), QUrl::fromLocalFile(write(outside + "/b.txt")),
        QUrl::fromLocalFile(write(outside + "/a.txt"))};
    std::optional<QString> selected;
    bool expanded = false;
    QList<QList<QUrl>> updates;
    QStringList calls;
    const auto note = [&calls](const char* what) { return [&calls, what] { calls << what; }; };
    auto* row = new GroupRowView(QUuid::createUuid(), "Trip", files, *settings, false, note("select"),
        ui::Binding<std::optional<QString>>::to(selected), note("save"), note("ungroup"), note("remove"),
        [&](const QList<QUrl>& next) { updates << next; }, note("compress"), note("preview"), ui::Binding<bool>::to(expanded));
    stage.scene.addItem(row);
    row->setGeometry(QRectF(0, 0, 300, 200));
    auto* title = testenv::findItem<ui::Text>(row, "groupTitle");
    EXPECT_EQ(title->text(), QStringLiteral("Trip (3)"));
    EXPECT_EQ(GroupRowView::title("Empty", 0), QStringLiteral("Empty (0)"));
    EXPECT_FALSE(testenv::findItem<ui::View>(row, "nestedRows")->isVisible());

    click(testenv::findItem<ui::Button>(row, "expandButton"));
    EXPECT_TRUE(expanded);
    ASSERT_TRUE(testenv::findItem<ui::View>(row, "nestedRows")->isVisible());
    EXPECT_TRUE(calls.isEmpty()) << "the title expands, it does not select";
    auto* area = testenv::findItem<ui::TapArea>(row, "disclosureArea");
    click(area, QPointF(area->size().width() - 5, area->size().height() / 2));
    EXPECT_EQ(calls, QStringList{"select"});
    EXPECT_TRUE(expanded) << "the empty part selects, it does not fold";

    // A nested file's click ("Select" by default) moves the list's selection to it, and back.
    std::vector<FileRowView*> nested;
    for (QGraphicsItem* item : testenv::findItem<ui::View>(row, "nestedRows")->childItems()) {
        if (auto* file = dynamic_cast<FileRowView*>(item))
            nested.push_back(file);
    }
    ASSERT_EQ(nested.size(), 3u);
    click(nested[1]->clickArea());
    clock().advance(1);
    EXPECT_EQ(selected, QString::fromUtf8(files[1].toEncoded()));
    click(nested[1]->clickArea());
    clock().advance(1);
    EXPECT_FALSE(selected);

    click(testenv::findItem<ui::Button>(nested[2], "removeButton"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0], QList<QUrl>({files[1], files[2]})) << "the first a.txt goes, the rest keep their order";

    EXPECT_EQ(titles(row->menuItems()),
        QStringList({"Preview Files", "Compress Images", "-", "Save to New Folder", "Copy Files", "Ungroup", "Remove"}));
    testenv::pasteboard().copyText("before");
    choose(testenv::findItem<ui::Button>(row, "menuButton"), "Copy Files");
    EXPECT_EQ(testenv::pasteboard().fileUrls(), files);
    EXPECT_FALSE(testenv::pasteboard().string()) << "the files replace what was there";
}

TEST_F(BoxRowViews, DragFoldersStayInsideTheirPrivateRootWhateverTheGroupIsCalled)
{
    const QString a = write(outside + QStringLiteral("/a.txt"), "a");
    const QString sentinel = write(tempDir() + QStringLiteral("/keep.txt"), "keep");
    const QString root = dragfolder::root();
    auto& operations = testenv::fileOperations();

    const std::pair<QString, QString> names[] = {
        {"Trip", "Trip"},
        {"../../etc", "..-..-etc"},
        {"/", "-"},
        {".", "_"},
        {"..", "__"},
        {"", "Group"},
        {"-rf", "-rf"},
        {"two\nlines", "two\nlines"},
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    QHash<QString, QString> folders;
    for (const auto& [name, folderName] : names) {
        const dragfolder::Result built = dragfolder::build(name, {QUrl::fromLocalFile(a)}, operations);
        folders.insert(name, built.folder);
        ASSERT_FALSE(built.error) << name.toStdString() << ": " << built.error->description.toStdString();
        EXPECT_TRUE(built.folder.startsWith(root + QLatin1Char('/'))) << built.folder.toStdString();
        EXPECT_EQ(QFileInfo(built.folder).fileName(), folderName);
        EXPECT_EQ(QFileInfo(QFileInfo(built.folder).absolutePath()).absolutePath(), root) << "a folder of its own under the root";
        EXPECT_EQ(read(built.folder + QStringLiteral("/a.txt")), QByteArray("a"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read(sentinel), QByteArray("keep"));

    // Dragging a group again replaces its earlier folder, and only that one.
    const dragfolder::Result again = dragfolder::build("Trip", {QUrl::fromLocalFile(a)}, operations);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folders.value("Trip")).absolutePath()));
    EXPECT_TRUE(QFile::exists(again.folder));
    EXPECT_TRUE(QFile::exists(folders.value("-rf")));
}

TEST_F(BoxRowViews, AGroupThatCannotBeCopiedIsLoggedAndDragsNothing)
{
    const QString a = write(outside + QStringLiteral("/a.txt"), "a");
    QDir().mkpath(outside + QStringLiteral("/other"));
    const QString sameName = write(outside + QStringLiteral("/other/a.txt"), "b");
    bool expanded = false;
    std::optional<QString> selected;
    GroupRowView row(QUuid::createUuid(), "Trip", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(sameName)}, *settings, false,
        {}, ui::Binding<std::optional<QString>>::to(selected), {}, {}, {}, {}, {}, {}, ui::Binding<bool>::to(expanded));
    row.dragOut(nullptr);
    EXPECT_TRUE(testenv::dragSource().drags.empty()) << "the folder is built on a worker first";
    clock().runPending();
    ASSERT_EQ(testenv::dragSource().drags.size(), 1u);
    EXPECT_TRUE(testenv::dragSource().drags[0]->formats().isEmpty());
    ASSERT_EQ(testenv::logLines().size(), 1);
    EXPECT_TRUE(testenv::logLines()[0].startsWith(QStringLiteral("Failed to create drag group: ")));

    GroupRowView good(QUuid::createUuid(), "Trip", {QUrl::fromLocalFile(a)}, *settings, false, {},
        ui::Binding<std::optional<QString>>::to(selected), {}, {}, {}, {}, {}, {}, ui::Binding<bool>::to(expanded));
    good.dragOut(nullptr);
    clock().runPending();
    ASSERT_EQ(testenv::dragSource().drags.size(), 2u);
    const QList<QUrl> urls = testenv::dragSource().drags[1]->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("Trip"));
    EXPECT_EQ(read(urls[0].toLocalFile() + QStringLiteral("/a.txt")), QByteArray("a"));
}

#include "BoxFixture.h"

#include "platform/UndoManager.h"

#include <QImageReader>

#include <unistd.h>

namespace {

QUrl url(const char* name)
{
    return QUrl::fromLocalFile(QStringLiteral("/box/") + QString::fromUtf8(name));
}

BoxItem file(const char* name)
{
    return BoxItem::file(url(name));
}

// The store with a list set by hand, as the edits only ever touch the list.
class BoxEdits : public BoxFixture {
protected:
    void SetUp() override
    {
        BoxFixture::SetUp();
        manager = start();
        manager->setDroppedFiles({file("a"), file("b"), file("c"), file("d"), file("e")});
    }

    QStringList list() const { return names(*manager); }

    std::unique_ptr<BoxManager> manager;
    platform::UndoManager undo;
};

} // namespace

TEST_F(BoxEdits, RemovingAnItemThatIsNotThereChangesAndRegistersNothing)
{
    manager->remove(file("zz"), &undo);
    EXPECT_EQ(list(), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(BoxEdits, UndoPutsARemovedItemBackAtItsIndexAndRedoRemovesItAgain)
{
    manager->remove(file("d"), &undo);
    EXPECT_EQ(list(), QStringList({"a", "b", "c", "e"}));
    for (int round = 0; round < 2; ++round) {
        undo.undo();
        EXPECT_EQ(list(), QStringList({"a", "b", "c", "d", "e"}));
        ASSERT_TRUE(undo.canRedo());
        undo.redo();
        EXPECT_EQ(list(), QStringList({"a", "b", "c", "e"}));
    }
}

TEST_F(BoxEdits, UndoAfterAClearOrAListingNeverDuplicatesAnItem)
{
    manager->remove(file("d"), &undo);
    manager->remove(file("a"), &undo);
    manager->setDroppedFiles({file("a"), file("b")}); // a listing brought a back
    undo.undo();
    EXPECT_EQ(list(), QStringList({"a", "b"})) << "a is already there";
    manager->setDroppedFiles({});
    undo.undo();
    EXPECT_EQ(list(), QStringList()) << "index 3 lies beyond an empty list";
}

TEST_F(BoxEdits, ReplaceSwapsInPlaceAndUndoSwapsBack)
{
    const BoxItem group = BoxItem::group(QUuid::createUuid(), QStringLiteral("G"), {url("x")});
    manager->replace(file("c"), group, &undo);
    EXPECT_EQ(manager->droppedFiles().at(2), group);
    manager->replace(file("zz"), file("y"), &undo);
    undo.undo();
    EXPECT_EQ(list(), QStringList({"a", "b", "c", "d", "e"}));
    undo.redo();
    EXPECT_EQ(manager->droppedFiles().at(2), group);
    manager->replace(group, file("c"));
    EXPECT_EQ(list(), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(BoxEdits, UngroupLaysTheFilesOutInOrderWhereTheGroupStood)
{
    const BoxItem group = BoxItem::group(QUuid::createUuid(), QStringLiteral("G"), {url("x"), url("y"), url("z")});
    manager->setDroppedFiles({file("a"), file("b"), group, file("c")});
    manager->ungroup(file("a"));
    manager->ungroup(BoxItem::group(QUuid::createUuid(), QStringLiteral("G"), {url("x")}));
    EXPECT_EQ(manager->droppedFiles().size(), 4);
    manager->ungroup(group);
    EXPECT_EQ(list(), QStringList({"a", "b", "x", "y", "z", "c"}));
}

TEST_F(BoxEdits, RemoveFileTakesEveryFileItemOfTheUrlButLeavesGroups)
{
    const BoxItem group = BoxItem::group(QUuid::createUuid(), QStringLiteral("G"), {url("b")});
    const BoxItem note = BoxItem::text(QUuid::createUuid(), QStringLiteral("b"));
    manager->setDroppedFiles({file("b"), group, file("a"), file("b"), note});
    manager->removeFile(url("b"));
    EXPECT_EQ(manager->droppedFiles(), QList<BoxItem>({group, file("a"), note}));
    manager->removeFile(url("x"));
    EXPECT_EQ(manager->droppedFiles().size(), 3);
}

namespace {
// A PNG under whatever name: the codec goes by content.
QString writeImage(const QString& path, const QSize& size = {40, 30})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QString privateFolder()
{
    return BoxFixture::tempDir() + QStringLiteral("/zorim-") + QString::number(::getuid());
}
} // namespace

TEST_F(BoxEdits, CompressingTripMakesJpegCopiesOfItsImagesOnly)
{
    const QString photo = writeImage(outside + QStringLiteral("/photo.HEIC"));
    const QString notes = write(outside + QStringLiteral("/notes.pdf"), "%PDF");
    const QString icon = writeImage(outside + QStringLiteral("/icon.png"));
    const QUuid id = QUuid::createUuid();
    const BoxItem trip = BoxItem::group(id, QStringLiteral("Trip"),
        {QUrl::fromLocalFile(photo), QUrl::fromLocalFile(notes), QUrl::fromLocalFile(icon)});
    manager->setDroppedFiles({file("a"), trip});

    manager->compressGroup(trip);
    manager->compressGroup(file("a"));
    EXPECT_EQ(manager->droppedFiles().at(1), trip) << "the work happens off the main thread first";
    clock().runPending();

    const BoxItem::Group* done = manager->droppedFiles().at(1).asGroup();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->id, id);
    EXPECT_EQ(done->name, QStringLiteral("Trip (Compressed)"));
    const QString folder = privateFolder();
    EXPECT_EQ(done->files,
        QList<QUrl>({QUrl::fromLocalFile(folder + QStringLiteral("/photo_comp.jpg")), QUrl::fromLocalFile(notes),
            QUrl::fromLocalFile(folder + QStringLiteral("/icon_comp.jpg"))}));
    EXPECT_EQ(QImageReader(folder + QStringLiteral("/photo_comp.jpg")).format(), QByteArray("jpeg"));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_FALSE(undo.canUndo());

    manager->compressGroup(manager->droppedFiles().at(1));
    clock().runPending();
    const BoxItem::Group* twice = manager->droppedFiles().at(1).asGroup();
    EXPECT_EQ(twice->name, QStringLiteral("Trip (Compressed) (Compressed)"));
    EXPECT_TRUE(twice->files.at(0).path().endsWith(QStringLiteral("/photo_comp_comp.jpg")));
}

TEST_F(BoxEdits, ImagesOfOneNameNeverShareACompressedFile)
{
    const QString png = writeImage(outside + QStringLiteral("/a.png"), {10, 10});
    const QString jpg = writeImage(outside + QStringLiteral("/a.jpg"), {20, 20});
    const BoxItem group = BoxItem::group(
        QUuid::createUuid(), QStringLiteral("Pair"), {QUrl::fromLocalFile(png), QUrl::fromLocalFile(jpg)});
    const BoxItem again = BoxItem::group(QUuid::createUuid(), QStringLiteral("Again"), {QUrl::fromLocalFile(png)});
    manager->setDroppedFiles({group, again});
    manager->compressGroup(group);
    manager->compressGroup(again);
    clock().runPending();

    const QList<QUrl> pair = manager->droppedFiles().at(0).asGroup()->files;
    const QList<QUrl> single = manager->droppedFiles().at(1).asGroup()->files;
    EXPECT_EQ(pair.at(0).fileName(), QStringLiteral("a_comp.jpg"));
    EXPECT_EQ(pair.at(1).fileName(), QStringLiteral("a_comp 2.jpg"));
    EXPECT_EQ(single.at(0).fileName(), QStringLiteral("a_comp 3.jpg"));
    EXPECT_EQ(QImage(pair.at(0).toLocalFile()).size(), QSize(10, 10));
    EXPECT_EQ(QImage(pair.at(1).toLocalFile()).size(), QSize(20, 20));
}

TEST_F(BoxEdits, ACompressionFindsItsGroupGoneOrItsFolderTakenAndChangesNothing)
{
    const QString png = writeImage(outside + QStringLiteral("/a.png"));
    const QString broken = write(outside + QStringLiteral("/broken.png"), "not an image");
    const BoxItem group = BoxItem::group(
        QUuid::createUuid(), QStringLiteral("G"), {QUrl::fromLocalFile(png), QUrl::fromLocalFile(broken)});
    manager->setDroppedFiles({group});
    manager->compressGroup(group);
    manager->setDroppedFiles({file("a")}); // a listing came first
    clock().runPending();
    EXPECT_EQ(list(), QStringList{"a"});

    // Someone else's file where our private folder belongs.
    QDir(privateFolder()).removeRecursively();
    write(privateFolder(), "planted");
    manager->setDroppedFiles({group});
    manager->compressGroup(group);
    clock().runPending();
    EXPECT_EQ(manager->droppedFiles().at(0).asGroup()->files, group.asGroup()->files);
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Compression save failed: ")).size(), 1);
    EXPECT_EQ(read(privateFolder()), QByteArray("planted"));
}

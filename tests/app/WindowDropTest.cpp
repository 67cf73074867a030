#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "box/BoxManager.h"
#include "panel/NotchView.h"
#include "settings/SettingsManager.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Drag data as it comes from another application: its formats are known from
// the start, its content is asked for when read, and a source that has quit
// answers nothing.
class SourceData : public QMimeData {
public:
    explicit SourceData(const QString& file) : url_(QUrl::fromLocalFile(file)) {}
    bool quit = false;

    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (quit || type != QLatin1String("text/uri-list"))
            return {};
        return url_.toEncoded() + "\r\n";
    }

private:
    QUrl url_;
};

// The panel window on a 1512-point built-in screen with an empty box, and a
// file of another folder to drop.
struct DropStage {
    DropStage()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ZORIM Box")).removeRecursively();
        testenv::screens().set({{QStringLiteral("Built-in Display"), {0, 0, 1512, 982}, true}});
        window = std::make_unique<NotchWindow>();
        settle();
        file = testenv::makeTempDir(QStringLiteral("desk")) + QStringLiteral("/report.txt");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Quarterly report\n");
    }

    NotchView& root() { return *window->rootView(); }
    void settle() { testenv::scheduler().advance(0.2); }
    QStringList filed()
    {
        QStringList names;
        for (const BoxItem& item : root().boxManager().droppedFiles()) {
            if (const auto* f = item.asFile())
                names << QFileInfo(f->url.toLocalFile()).fileName();
        }
        return names;
    }
    // A drag as the toolkit delivers it to the window: in over the notch, a
    // move, the drop. Answers what the drop was told, or nothing when refused.
    std::optional<Qt::DropAction> drag(QMimeData& data, Qt::DropActions offered, Qt::KeyboardModifiers keys = {})
    {
        QWidget* port = window->viewport();
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(port, &move);
        moved = move.isAccepted() ? std::optional(move.dropAction()) : std::nullopt;
        QDropEvent drop(at, offered, &data, Qt::NoButton, keys);
        QApplication::sendEvent(port, &drop);
        settle();
        return drop.isAccepted() ? std::optional(drop.dropAction()) : std::nullopt;
    }

    std::unique_ptr<NotchWindow> window;
    QString file;
    const QPoint at{500, 20};
    std::optional<Qt::DropAction> moved;
};

} // namespace

TEST(WindowDrop, ADropIsACopyWhateverTheSourceProposesAndOnlyWhereItMayCopy)
{
    struct Case {
        const char* what;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys; // Shift asks for Move, Alt for a link
        bool taken;
    };
    const Case cases[] = {
        {"a file manager proposing Move", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"Copy, Move or a link, a link proposed", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::AltModifier, true},
        {"Copy alone", Qt::CopyAction, {}, true},
        {"Move alone", Qt::MoveAction, Qt::ShiftModifier, false},
        {"a link alone", Qt::LinkAction, Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        DropStage fresh;
        SourceData data(fresh.file);
        const auto told = fresh.drag(data, c.offered, c.keys);
        if (!c.taken) {
            // Refused while it hovers, so the source never drops.
            EXPECT_FALSE(fresh.moved) << c.what;
            EXPECT_FALSE(fresh.root().showBox()) << c.what << ": nothing changes";
            EXPECT_TRUE(fresh.filed().isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(fresh.moved, Qt::CopyAction) << c.what << ": answered while it hovers";
        EXPECT_EQ(told, Qt::CopyAction) << c.what << ": the source is told Copy";
        EXPECT_EQ(fresh.filed(), QStringList{"report.txt"}) << c.what;
        EXPECT_TRUE(QFile::exists(fresh.file)) << c.what << ": the original stays";
        EXPECT_TRUE(fresh.root().showBox()) << c.what;
    }
}

TEST(WindowDrop, ADropWhoseSourceHasQuitFilesNothingAndSaysSo)
{
    DropStage stage;
    SourceData data(stage.file);
    QWidget* port = stage.window->viewport();
    const QPoint at = stage.at;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(port, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(port, &move);
    ASSERT_TRUE(move.isAccepted());
    data.quit = true;
    testenv::clearLog();
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(port, &drop);
    stage.settle();
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(stage.filed().isEmpty());
    EXPECT_EQ(testenv::logLines(), QStringList{"Drop: the dragged files could not be read from their source; nothing was filed"});
}

TEST(WindowDrop, AfterADropThePanelFollowsWhereThePointerReallyIs)
{
    // No crossing or motion reaches the window while a drag holds the
    // pointer, nor after it ends; only its real place tells.
    const QPointF over(756, 20); // the drop point, on the screen
    const QPointF away(756, 700);
    struct Case {
        const char* what;
        QPointF atDrop;
        bool leavesAfter;
        bool open; // 6 seconds later
    };
    const Case cases[] = {
        {"stays over the panel", over, false, true},
        {"leaves in one jump after the drop", over, true, false},
        {"already gone when the drop arrives", away, false, false},
    };
    for (const Case& c : cases) {
        DropStage fresh;
        fresh.root().settingsManager().setBoxDelay(5);
        testenv::screens().pointer = c.atDrop;
        SourceData data(fresh.file);
        ASSERT_EQ(fresh.drag(data, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier), Qt::CopyAction) << c.what;
        ASSERT_TRUE(fresh.root().showBox()) << c.what;
        if (c.leavesAfter) {
            testenv::screens().pointer = away;
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(fresh.window->viewport(), &leave);
        }
        testenv::scheduler().advance(4);
        EXPECT_TRUE(fresh.root().showBox()) << c.what << ": the box's own delay first";
        testenv::scheduler().advance(2);
        EXPECT_EQ(fresh.root().showBox(), c.open) << c.what;
    }
}

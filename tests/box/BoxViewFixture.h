#pragma once

#include "BoxFixture.h"
#include "FakeDesktop.h"
#include "FakeSharing.h"
#include "SceneSearch.h"
#include "Stage.h"

#include "box/BoxView.h"
#include "box/ThumbnailCache.h"
#include "platform/UndoManager.h"
#include "settings/SettingsManager.h"

#include <QTest>

// The box store and settings store with a shown view over a scene, so rows
// take real clicks; the box folder is a fresh one under the test's Desktop.
class BoxViewFixture : public BoxFixture {
protected:
    void SetUp() override
    {
        BoxFixture::SetUp();
        ThumbnailCache::shared().clear();
        manager = start();
        settings = std::make_unique<SettingsManager>();
    }

    // The box panel at the size the root view gives it for a full box.
    BoxView* show(QSizeF size = QSizeF(350, 320))
    {
        view = new BoxView(*manager, *settings, [this] { ++dismissals; }, &undo);
        stage.scene.addItem(view);
        view->setGeometry(QRectF(QPointF(0, 0), size));
        clock().runPending();
        return view;
    }

    // Files written into the box folder, newest last, then listed.
    void fill(const QStringList& names)
    {
        QDateTime when = clock().now().addSecs(-3600);
        for (const QString& name : names) {
            touch(write(box + QLatin1Char('/') + name), when);
            when = when.addSecs(1);
        }
        relist();
    }
    void relist()
    {
        manager->addFiles({QUrl()}); // copies nothing, but lists the folder
        clock().runPending();
        testenv::clearLog();
    }

    template <class T>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(view, name);
    }
    void click(QGraphicsItem* item, QPointF at = QPointF(-1, -1))
    {
        const QPointF local = at.x() < 0 ? item->boundingRect().center() : at;
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, local));
    }
    void doubleClick(QGraphicsItem* item)
    {
        // Press, release, the second press as a double click, release.
        const QPoint at = stage.at(item, item->boundingRect().center());
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(stage.view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<BoxManager> manager;
    std::unique_ptr<SettingsManager> settings;
    platform::UndoManager undo;
    int dismissals = 0;
    testenv::Stage stage{QSize(450, 360)};
    BoxView* view = nullptr;
};

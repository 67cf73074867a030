#pragma once

#include "FakeScheduler.h"
#include "SceneSearch.h"
#include "Stage.h"
#include "TestPlatform.h"

#include "settings/SettingsManager.h"
#include "settingspanel/SettingsView.h"
#include "status/HardwareMonitor.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/Toggle.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

// The settings tab at the panel's size on a shown stage, over a fresh store
// and HUD model, with the root view's flag as a plain Boolean.
class SettingsTest : public testing::Test {
public:
    SettingsTest() { open(); }
    ~SettingsTest() override { delete view; }

    void open()
    {
        delete view;
        shown = true;
        view = new SettingsView(ui::Binding<bool>::to(shown), settings, hud);
        stage.scene.addItem(view);
        view->setGeometry(0, 0, 500, 370);
    }

    template <class T = ui::View>
    T* find(const QString& name) const
    {
        T* item = testenv::findItem<T>(view, name);
        EXPECT_TRUE(item) << name.toStdString();
        return item;
    }

    void select(const QString& tab) { view->tabButton(tab)->click(); }

    // Scrolls the item into the visible part of the page, then clicks its middle (a toggle's box or switch).
    void click(QGraphicsItem* item)
    {
        reveal(item);
        auto* toggle = dynamic_cast<ui::Toggle*>(item);
        const QPointF at = toggle ? toggle->controlRect().center() : item->boundingRect().center();
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, at));
    }
    void reveal(QGraphicsItem* item)
    {
        ui::ScrollView* scroll = view->content();
        const QRectF inPage = item->mapRectToItem(scroll->content(), item->boundingRect());
        const QRectF shownPart = scroll->contentRect().translated(scroll->contentOffset());
        if (!shownPart.contains(inPage))
            scroll->scrollTo(QPointF(0, inPage.center().y() - shownPart.height() / 2));
    }

    testenv::Stage stage{QSize(500, 370)};
    SettingsManager settings;
    HardwareMonitor hud;
    bool shown = true;
    SettingsView* view = nullptr;
};

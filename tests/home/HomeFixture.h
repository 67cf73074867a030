/*
 * Fixture for the home tab tests: a NotchSearchLayout is built against a plain HomeState, real
 * settings, media, clock and speech services, and callbacks that record selections and microphone
 * taps, then placed on a shown stage 380 wide and 400 high. Tests drive the tab by changing the
 * services or the state, and read it back by name through find and at. click sends a real left
 * click through the view's viewport. The members are all built before the constructor body runs,
 * so the layout can be handed references to every service and to the state.
 */
#pragma once

#include "FakeScheduler.h"
#include "FakeScriptHost.h"
#include "SceneSearch.h"
#include "Stage.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "home/NotchSearchLayout.h"
#include "media/MediaManager.h"
#include "settings/SettingsManager.h"
#include "ui/Animator.h"
#include "ui/Binding.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// The root view's state the home tab is bound to.
struct HomeState {
    QString textInput;
    bool isFocused = false;
    bool showSettings = false;
    bool showMirror = false;
    bool showClock = false;
    bool showBox = false;
    bool manualExpanded = false;
    bool showFullPlayer = false;
    bool showControlCenter = false;
    bool showCalendar = false;
    bool showSearchBar = false;
    std::optional<QString> draggedItem;
    // Every write of the dragged id, in order.
    QList<std::optional<QString>> draggedWrites;
};

// The home tab on a shown stage, bound to plain state and real services over
// the fake platform, animations off (the test platforms default).
class HomeTest : public testing::Test {
protected:
    // The one width used for the layout, its updates and the stage; the stage takes it as the
    // integer 380.
    static constexpr qreal width = 380;

    HomeTest()
    {
        using ui::Binding;
        // The binding lambdas capture this reference, so every read and write goes straight to the
        // fixture's state for the fixture's lifetime.
        HomeState& s = state;
        home = new NotchSearchLayout(Binding<QString>::to(s.textInput), Binding<bool>::to(s.isFocused),
            Binding<bool>::to(s.showSettings), Binding<bool>::to(s.showMirror), Binding<bool>::to(s.showClock),
            Binding<bool>::to(s.showBox), Binding<bool>::to(s.manualExpanded), Binding<bool>::to(s.showFullPlayer),
            Binding<bool>::to(s.showControlCenter), Binding<bool>::to(s.showCalendar), Binding<bool>::to(s.showSearchBar),
            Binding<std::optional<QString>>([&s] { return s.draggedItem; },
                [&s](std::optional<QString> v) {
                    // The write is recorded before it is stored, so repeated ids and nullopt
                    // writes each show up in the log in order.
                    s.draggedWrites << v;
                    s.draggedItem = std::move(v);
                }),
            settings, media, clock, speech, {},
            [this](const QString& text) { selected << text; }, [this] { ++micTaps; }, width);
        stage.scene.addItem(home);
        // 400 high to match the stage, so the whole tab lies inside the rendered area.
        home->setGeometry(QRectF(0, 0, width, 400));
    }

    FakeScheduler& time() { return testenv::scheduler(); }
    // The root view's next update: new results, the same width.
    void refresh(const QStringList& results = {}) { home->update(results, width); }

    template <class T = ui::View>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(home, name);
    }
    template <class T = ui::View>
    T* at(const QString& name) const
    {
        // A failed lookup is reported with the name but still returns null, so the test keeps
        // going; click then stops on that null.
        T* item = find<T>(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }
    void click(QGraphicsItem* item)
    {
        // ASSERT_NE in a void helper only returns from click; the calling test carries on after
        // the fatal failure is recorded.
        ASSERT_NE(item, nullptr);
        // The click lands on the item's bounding-rect centre, which stage.at converts into
        // viewport coordinates.
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, item->boundingRect().center()));
    }

    SettingsManager settings;
    MediaManager media;
    ClockManager clock;
    SpeechManager speech;
    HomeState state;
    QStringList selected;
    int micTaps = 0;
    testenv::Stage stage{QSize(int(width), 400)};
    NotchSearchLayout* home;
};

/*
 * Tests the home tab as the full panel scene builds it, not on its own. Each test starts with the
 * root NotchView hovering and the scheduler settled. It then checks which tab the panel row shows,
 * how typing fills the result rows, how the media row and the timer list follow the root's own
 * managers, and how a launcher drag keeps the panel open. settle runs the test scheduler's pending
 * work and is called after each change, before the scene is read. find searches the root's item
 * tree by name.
 */
#include "FakeScheduler.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "home/NotchSearchLayout.h"
#include "home/SearchResultRow.h"
#include "media/MediaManager.h"
#include "panel/NotchRow.h"
#include "panel/PanelContent.h"
#include "ui/Stack.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

namespace {

// The home tab as the root view builds it, in the window's scene.
class HomeInPanel : public testing::Test {
protected:
    HomeInPanel()
    {
        // Hovering is set and settled before every test, so each one starts on the home tab.
        root->isHovering.set(true);
        settle();
    }
    void settle() { testenv::scheduler().runPending(); }
    template <class T = ui::View>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(root, name);
    }
    // Turns the tab of the panel row's content into the name the tests compare, such as home,
    // clock or none.
    QString tab() const { return PanelContent::tabName(panel.body->row()->content()->tab()); }

    PanelScene panel;
    NotchView* root = panel.root;
};

} // namespace

TEST_F(HomeInPanel, TheExpandedPanelShowsTheHomeTabAndItsLaunchersOpenTabs)
{
    ASSERT_EQ(tab(), "home");
    auto* home = find<NotchSearchLayout>("NotchSearchLayout");
    ASSERT_NE(home, nullptr);
    // The tab takes the width the root derives for the panel.
    EXPECT_DOUBLE_EQ(home->currentVisualWidth(), root->derive().size.width);

    find<NotchSearchLayout>("NotchSearchLayout")->launch("clock");
    // Right after launch the showClock binding carries the standard animation; the tab only reads
    // clock once the scheduler has settled.
    EXPECT_EQ(root->showClock.animation(), ui::Animation::standard()) << "the switch animates";
    settle();
    EXPECT_EQ(tab(), "clock");
}

TEST_F(HomeInPanel, TypingFiltersTheRootsEntriesIntoResultRows)
{
    // The search bar has to be shown, and settled, before its field can be found.
    root->showSearchBar.set(true);
    settle();
    auto* field = find<ui::TextField>("NotchSearchLayout.search.field");
    ASSERT_NE(field, nullptr);
    field->insert("do");
    // The typed text reaches the root's binding at once; the result rows only change after settle.
    EXPECT_EQ(root->textInput(), "do");
    settle();
    QStringList rows;
    for (ui::View* v : find<ui::VStack>("NotchSearchLayout.results")->subviews())
        rows << static_cast<SearchResultRow*>(v)->text();
    // Only the entries matching do are listed, in this order, and the list spans the panel's
    // width.
    EXPECT_EQ(rows, (QStringList{"Downloads", "Documents"}));
    EXPECT_DOUBLE_EQ(find("NotchSearchLayout.results")->size().width(), root->derive().size.width);
}

TEST_F(HomeInPanel, TheMediaRowFollowsThePlayerAndARunningTimerListsTheRest)
{
    // With nothing playing there is no media row at all.
    EXPECT_EQ(find("NotchSearchLayout.mediaRow"), nullptr);
    root->mediaManager().setTrackName("Song");
    root->mediaManager().setIsPlaying(true);
    settle();
    EXPECT_NE(find("NotchSearchLayout.mediaRow"), nullptr);

    ClockManager& clock = root->clockManager();
    // Two running stopwatches: one goes to the notch, so the list should get exactly one row.
    clock.addStopwatch();
    clock.toggleStopwatch(clock.stopwatches().first().id);
    clock.addStopwatch();
    clock.toggleStopwatch(clock.stopwatches().last().id);
    settle();
    auto* list = find<ui::VStack>("NotchSearchLayout.timers");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->subviews().size(), 1u) << "the first stopwatch is the notch's own";
}

TEST_F(HomeInPanel, ALauncherDragKeepsThePanelOpenUntilItEnds)
{
    auto& time = testenv::scheduler();
    // The drag grabs the pointer, which the window hears as the pointer leaving.
    root->draggedItem.set(QStringLiteral("clock"));
    // A leave during a drag must not drop the hover, even after the scheduler advances by 10.
    root->panelHover(false);
    time.advance(10);
    EXPECT_TRUE(root->isHovering());
    EXPECT_EQ(tab(), "home");

    // Let go over the panel: the pointer is found there again before the drag ends.
    root->panelHover(true);
    time.advance(1);
    // The hover came back before the drag ended, so ending the drag leaves the panel open.
    root->draggedItem.set(std::nullopt);
    time.advance(10);
    EXPECT_TRUE(root->isHovering());

    // Let go outside: the leave counts once the drag is over.
    root->draggedItem.set(QStringLiteral("clock"));
    root->panelHover(false);
    time.advance(1);
    // Here the leave came during the drag, so once the drag ends it applies: the hover drops and
    // the panel falls back to no tab.
    root->draggedItem.set(std::nullopt);
    time.advance(10);
    EXPECT_FALSE(root->isHovering());
    EXPECT_EQ(tab(), "none");
}

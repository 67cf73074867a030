/*
 * Drives the control center panel through real mouse, wheel and drag events on a shown stage. A
 * fake command host records every shell command, and a fake scheduler moves time only when
 * advance() is called. A tile tap shows progress at once, selects and applies the profile 0.1 s
 * later, and brings back the options one second after that. Switches write the store and re-apply
 * their profile; turning hot corners off restores the saved values. Drags of more than 50 points
 * to the right dismiss the panel, the demo fires its trigger after half a second, and the content
 * scrolls under a fixed header. The last test builds the whole panel scene instead of using the
 * fixture.
 */
#include "FakeCommandHost.h"
#include "FakeScheduler.h"
#include "SceneSearch.h"
#include "Stage.h"
#include "TestPlatform.h"

#include "PanelScene.h"

#include "controlcenter/ControlCenterView.h"
#include "platform/CommandHost.h"
#include "ui/Animator.h"
#include "settings/SettingsManager.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Profile = settings::AppProfile;

namespace {

// The last command of each application, so counting it counts applications.
const QString killDock = QStringLiteral("killall Dock");

// The panel at the size the expanded notch gives the control center, on a
// shown stage, over a fresh store and the fake command host.
class ControlCenter : public testing::Test {
protected:
    ControlCenter()
    {
        // The dismiss callback only counts its calls, so tests read dismissed to see whether the
        // panel asked to close.
        view = new ControlCenterView(settings, [this] { ++dismissed; });
        stage.scene.addItem(view);
        view->setGeometry(0, 0, 450, 320);
    }
    // Tests that delete the view early set it to null, which makes this delete do nothing.
    ~ControlCenter() override { delete view; }

    template <class T = ui::View>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(view, name);
    }
    // A switch by its row's title, when one is shown.
    ui::Toggle* toggle(const QString& title) const
    {
        // Only the options view is searched, and with no options shown the result is null.
        return view->options() ? testenv::findItem<ui::Toggle>(view->options(), title) : nullptr;
    }
    // Whether a text is drawn among the options.
    bool shows(const char* text) const
    {
        // The std::function lets the lambda call itself through the reference it captures. A
        // hidden text does not count, but its children are still searched.
        std::function<bool(QGraphicsItem*)> in = [&](QGraphicsItem* item) {
            auto* t = dynamic_cast<ui::Text*>(item);
            if (t && t->isVisible() && t->text() == QLatin1String(text))
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), in);
        };
        return in(view);
    }
    // Scrolls the content as little as needed to show the whole item, as a user would.
    void reveal(QGraphicsItem* item)
    {
        ui::ScrollView* scroll = view->content();
        // Items outside the scroll content, such as the header, are left as they are.
        if (!scroll->content()->isAncestorOf(item))
            return;
        const QRectF r = item->mapRectToItem(scroll->content(), item->boundingRect());
        const QRectF shown = scroll->visibleContentRect();
        // The scroll moves only as far as needed. For an item at 300–340 in content with 0–280
        // shown, the offset becomes 340 − 280 = 60 and aligns the item's bottom with the visible
        // bottom. An item already wholly shown causes no scroll.
        if (r.bottom() > shown.bottom())
            scroll->scrollTo(QPointF(0, r.bottom() - shown.height()));
        else if (r.top() < shown.top())
            scroll->scrollTo(QPointF(0, r.top()));
    }
    void click(QGraphicsItem* item)
    {
        reveal(item);
        auto* t = dynamic_cast<ui::Toggle*>(item);
        // A switch is clicked at the centre of its control rect; any other item is clicked at the
        // centre of its bounding rect.
        const QPointF at = t ? t->controlRect().center() : item->boundingRect().center();
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, at));
    }
    void tap(const QString& tile) { click(find(tile)); }
    // One whole application: the 0.1 s step and the one second after it.
    void finish() { testenv::scheduler().advance(1.1); }
    // What replaced views leave to the event loop.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QImage frame()
    {
        // The scene is rendered over black at the stage's size, so pixel checks read colours
        // composited over black, for example blue at 0.3 opacity.
        QImage image(450, 320, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        stage.scene.render(&painter, QRectF(0, 0, 450, 320), QRectF(0, 0, 450, 320));
        return image;
    }
    QColor pixelIn(const QImage& image, const QString& item, QPointF offset) const
    {
        const ui::View* v = find(item);
        // Scene coordinates are used directly as image pixels, because frame() renders the scene
        // rect 0..450 × 0..320 at one to one.
        return image.pixelColor(v->mapToScene(v->rect().topLeft() + offset).toPoint());
    }

    testenv::Stage stage{QSize(450, 320)};
    SettingsManager settings;
    // A reference to the fake host from testenv; its commands list grows with every command run,
    // so tests clear it before counting.
    FakeCommandHost& host = testenv::commandHost();
    int dismissed = 0;
    ControlCenterView* view = nullptr;
};

} // namespace

TEST_F(ControlCenter, FirstUseLightsTheDefaultTileAndShowsItsOneSwitchOff)
{
    EXPECT_FALSE(view->isApplying());
    // The four hot corner keys, in the order top-left, top-right, bottom-left, bottom-right.
    EXPECT_EQ(view->corners(), QStringList({"wvous-tl-corner", "wvous-tr-corner", "wvous-bl-corner", "wvous-br-corner"}));
    ASSERT_TRUE(view->options());
    EXPECT_EQ(view->options()->objectName(), "Default Settings");
    ASSERT_TRUE(toggle("Restore Scrolling (Natural)"));
    EXPECT_FALSE(toggle("Restore Scrolling (Natural)")->isOn());
    EXPECT_FALSE(toggle("Disable Hot Corners"));
    EXPECT_TRUE(shows("When active, System Defaults are applied."));
    EXPECT_TRUE(shows("Default Settings"));

    // The active tile is tinted blue with full white ink, the other one a faint grey.
    const QImage image = frame();
    const QColor active = pixelIn(image, "Default", QPointF(20, 10));
    const QColor idle = pixelIn(image, "Presentation", QPointF(20, 10));
    EXPECT_GT(active.blue(), 60) << "blue at 0.3 over black";
    EXPECT_LT(active.red(), 20);
    EXPECT_LT(idle.blue(), 30) << "white at 0.05 over black";
    // Equal red and blue means the idle tile is an untinted grey.
    EXPECT_EQ(idle.red(), idle.blue());
    auto* defaultTile = find<ProfileButton>("Default");
    auto* presentationTile = find<ProfileButton>("Presentation");
    EXPECT_TRUE(defaultTile->isActive());
    EXPECT_FALSE(presentationTile->isActive());
    EXPECT_EQ(defaultTile->size(), presentationTile->size()) << "the tiles share the row";
    EXPECT_EQ(defaultTile->size().height(), 100);
    // Building the view alone runs no command.
    EXPECT_EQ(host.commands, QStringList()) << "opening the panel runs nothing";
}

TEST_F(ControlCenter, ATileShowsProgressAtOnceAndItsSwitchesOnceTheProfileIsApplied)
{
    // tap reveals the tile if needed and clicks its centre through the viewport, like a user.
    tap("Presentation");
    EXPECT_TRUE(view->isApplying());
    ASSERT_TRUE(view->options());
    EXPECT_EQ(view->options()->objectName(), "progress");
    EXPECT_FALSE(toggle("Restore Scrolling (Natural)")) << "the switches hide while applying";
    EXPECT_TRUE(find<ProfileButton>("Default")->isActive()) << "the profile changes only 0.1 s later";
    EXPECT_EQ(host.commands, QStringList());
    {
        // The spinner is drawn inside the card, half its size.
        const QImage image = frame();
        const ui::View* card = find("card");
        const QRect area = card->mapRectToScene(card->rect()).toRect();
        int lit = 0;
        // Counts pixels brighter than grey 100 inside the card. More than 10 shows that something
        // is drawn, and fewer than 16 × 16 = 256 keeps it small.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                lit += qGray(image.pixel(x, y)) > 100;
        EXPECT_GT(lit, 10);
        EXPECT_LT(lit, 16 * 16);
    }

    // At 0.1 s the profile is selected and all its commands run in one step.
    testenv::scheduler().advance(0.1);
    EXPECT_EQ(settings.selectedProfile(), Profile::presentation);
    EXPECT_TRUE(find<ProfileButton>("Presentation")->isActive());
    EXPECT_FALSE(find<ProfileButton>("Default")->isActive());
    EXPECT_EQ(host.commands.size(), 10) << "four reads, four resets, the scroll write, the dock";
    EXPECT_EQ(host.commands.last(), killDock);
    EXPECT_EQ(view->options()->objectName(), "progress") << "for one more second";

    // The options come back exactly one second after that step: still applying at 0.99 s, done at
    // 1.00 s.
    testenv::scheduler().advance(0.99);
    EXPECT_TRUE(view->isApplying());
    testenv::scheduler().advance(0.01);
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(view->options()->objectName(), "Presentation Settings");
    for (const char* title : {"Disable Hot Corners", "Flip Scrolling (Natural)", "Force 2s Hover Delay"}) {
        ASSERT_TRUE(toggle(QString::fromLatin1(title))) << title;
        EXPECT_TRUE(toggle(QString::fromLatin1(title))->isOn()) << title;
    }
    EXPECT_EQ(find("header")->mapRectToScene(find("header")->rect()).top(), 0)
        << "the header stays at the top when the switches need more room than the tab has";
    // Replaced options are deleted later through the event loop; posting those deletes first
    // leaves the card with only the new options view.
    flushDeletes();
    EXPECT_EQ(find(QStringLiteral("card"))->subviews().size(), 1u) << "replaced options are gone";
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0) << "nothing ticks once the progress indicator has gone";
}

TEST_F(ControlCenter, TilesCloseAndDemoStayUsableWhileApplying)
{
    tap("Presentation");
    // The second tap comes before the first application starts, so both are queued; after 0.1 s
    // Default, tapped last, is selected and two dock restarts show that both ran.
    tap("Default");
    EXPECT_TRUE(view->isApplying());
    testenv::scheduler().advance(0.1);
    EXPECT_EQ(settings.selectedProfile(), Profile::default_) << "both ran, in the order asked";
    EXPECT_EQ(host.commands.count(killDock), 2);

    // The close and demo buttons are clicked while the view is still applying.
    click(find("close"));
    EXPECT_EQ(dismissed, 1);
    click(find("Run App Demo"));
    EXPECT_EQ(dismissed, 2);
}

TEST_F(ControlCenter, EachSwitchWritesTheStoreAndAppliesWhatItsProfileNeeds)
{
    struct Case {
        Profile shown;
        const char* title;
        // The store getter that holds the switch's value, called as (settings.*value)().
        bool (SettingsManager::*value)() const;
        // The profile a change re-applies. The hover delay switch applies none, so it starts no
        // application and no dock restart is counted.
        std::optional<Profile> applies;
    };
    const Case cases[] = {
        {Profile::default_, "Restore Scrolling (Natural)", &SettingsManager::defaultRestoreScrolling, Profile::default_},
        {Profile::presentation, "Disable Hot Corners", &SettingsManager::presentationDisableHotCorners,
            Profile::presentation},
        {Profile::presentation, "Flip Scrolling (Natural)", &SettingsManager::presentationFlipScrolling,
            Profile::presentation},
        {Profile::presentation, "Force 2s Hover Delay", &SettingsManager::presentationForceDelay, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromLatin1(c.title);
        // Shows the case's profile and lets it finish before clearing the commands, so only the
        // switch's own effects are counted.
        view->applyProfile(c.shown);
        finish();
        host.commands.clear();
        // Two rounds turn the switch and turn it back, leaving the store as it was for the next
        // case.
        for (int round = 0; round < 2; ++round) {
            const bool before = (settings.*c.value)();
            ui::Toggle* t = toggle(title);
            ASSERT_TRUE(t) << c.title;
            click(t);
            EXPECT_EQ((settings.*c.value)(), !before) << c.title << ": the click reaches the store";
            EXPECT_EQ(view->isApplying(), c.applies.has_value()) << c.title;
            finish();
            flushDeletes();
            // The switch is looked up again after each round, because applying replaces the
            // options view and the old toggle is deleted.
            ASSERT_TRUE(toggle(title)) << c.title;
            EXPECT_EQ(toggle(title)->isOn(), !before) << c.title << ": the switch shows what the store holds";
        }
        // One application per click when the switch applies its profile: two rounds give two
        // restarts.
        EXPECT_EQ(host.commands.count(killDock), c.applies ? 2 : 0) << c.title << ": on and off again";
        EXPECT_EQ(settings.selectedProfile(), c.shown) << c.title;
    }
}

TEST_F(ControlCenter, TurningDisableHotCornersOffRestoresTheBackup)
{
    // Corners set before Presentation: applying it sets them to 0, and the test expects the old
    // values to be kept.
    host.corners = {{"wvous-tl-corner", 2}, {"wvous-br-corner", 4}};
    tap("Presentation");
    finish();
    EXPECT_EQ(host.corners.value("wvous-tl-corner"), 0);

    host.commands.clear();
    click(toggle("Disable Hot Corners"));
    finish();
    EXPECT_FALSE(settings.presentationDisableHotCorners());
    EXPECT_EQ(host.corners.value("wvous-tl-corner"), 2);
    EXPECT_EQ(host.corners.value("wvous-br-corner"), 4);
    // The restore writes the kept values back without reading the corner again.
    EXPECT_FALSE(host.commands.contains(QStringLiteral("defaults read com.apple.dock wvous-tl-corner")));
}

TEST_F(ControlCenter, TappingTenTimesASecondRunsEveryApplicationInsideTheGrammar)
{
    host.corners = {{"wvous-tr-corner", 5}};
    for (int i = 0; i < 20; ++i) {
        // Twenty taps alternating Presentation and Default, one every 0.1 s, so each tap lands
        // while the previous one's progress second is still running.
        tap(i % 2 ? "Default" : "Presentation");
        testenv::scheduler().advance(0.1);
    }
    finish();
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(host.commands.count(killDock), 20);
    for (const QString& command : host.commands)
        EXPECT_TRUE(platform::HostCommand::parse(command)) << command.toStdString();
    EXPECT_EQ(host.corners.value("wvous-tr-corner"), 5) << "the last tap was Default: the corner is back";
    // The backup still holds 5, not the 0 written by a Presentation application.
    EXPECT_EQ(settings.savedHotCorners(), (QMap<QString, qint64>{{"wvous-tr-corner", 5}}));
}

TEST_F(ControlCenter, ADragOfMoreThanFiftyPointsToTheRightCloses)
{
    struct Case {
        QPoint by;
        int closes;
    };
    // 51 points right closes and 50 does not, so the threshold is strictly above 50. Leftward and
    // vertical drags never close, while 60 right with 40 down still does.
    const Case cases[] = {{{51, 0}, 1}, {{50, 0}, 0}, {{-80, 0}, 0}, {{0, 120}, 0}, {{60, 40}, 1}};
    // Beside the tiles, where nothing but the panel takes the pointer.
    const QPoint start = stage.view.mapFromScene(QPointF(6, 100));
    for (const Case& c : cases) {
        dismissed = 0;
        QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, start);
        // No move events come between press and release; the release point alone separates the
        // cases.
        QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, start + c.by);
        EXPECT_EQ(dismissed, c.closes) << c.by.x() << "," << c.by.y();
    }
}

TEST_F(ControlCenter, ADragStartingOnATileClosesLikeOneAnywhereElseAndIsNeverATap)
{
    struct Case {
        const char* start;
        int by;
        int closes;
    };
    const Case cases[] = {
        {"Default", 80, 1}, {"Presentation", 80, 1}, {"Run App Demo", 80, 1}, {"Default", 30, 0},
        {"Presentation", -80, 0}, {"Run App Demo", 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " by " + std::to_string(c.by));
        dismissed = 0;
        host.commands.clear();
        ui::View* target = find(QString::fromLatin1(c.start));
        ASSERT_TRUE(target);
        reveal(target);
        const QPoint start = stage.at(target, target->rect().center());
        QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step) {
            // Four moves at quarter steps, so the drag reaches the tile as motion and not only as
            // a press and release apart; 80 moves through 20, 40, 60 and 80.
            const QPoint at = start + QPoint(c.by * step / 4, 0);
            QMouseEvent move(QEvent::MouseMove, at, stage.view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(stage.view.viewport(), &move);
        }
        QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, start + QPoint(c.by, 0));
        // Any application or demo a wrongly taken tap might have scheduled runs here, so the
        // checks below would see it.
        finish();
        EXPECT_EQ(dismissed, c.closes);
        EXPECT_TRUE(host.commands.isEmpty()) << "no profile applied";
        EXPECT_FALSE(view->isApplying());
        EXPECT_EQ(settings.demoTrigger(), 0) << "no demo started";
        EXPECT_EQ(target->opacity(), 1.0) << "the button is not left pressed";
    }
    // A tap is still a tap.
    tap("Presentation");
    finish();
    EXPECT_EQ(settings.selectedProfile(), Profile::presentation);
    EXPECT_EQ(host.dockRestarts, 1);
}

TEST_F(ControlCenter, TheDemoClosesAtOnceAndRaisesTheTriggerOnceHalfASecondLaterEvenWithThePanelGone)
{
    click(find("Run App Demo"));
    EXPECT_EQ(dismissed, 1);
    // The view is deleted right after the demo click, so the delayed trigger has to fire without
    // the panel.
    delete view;
    view = nullptr;
    testenv::scheduler().advance(0.49);
    EXPECT_EQ(settings.demoTrigger(), 0);
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(settings.demoTrigger(), 1);
    // Five more seconds leave the trigger at 1: it fires only once.
    testenv::scheduler().advance(5);
    EXPECT_EQ(settings.demoTrigger(), 1);
}

TEST_F(ControlCenter, ClosingThePanelDoesNotCancelARequestedApplication)
{
    tap("Presentation");
    // Deleting the view right after the tap still lets the application run, and nothing remains
    // scheduled afterwards.
    delete view;
    view = nullptr;
    finish();
    EXPECT_EQ(settings.selectedProfile(), Profile::presentation);
    EXPECT_EQ(host.commands.count(killDock), 1);
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0);
}

TEST_F(ControlCenter, ContentTallerThanTheTabScrollsUnderTheHeaderToTheDemoButton)
{
    tap("Presentation");
    finish();
    ui::View* demo = find("Run App Demo");
    ui::View* header = find("header");
    const auto sceneRect = [](const ui::View* v) { return v->mapRectToScene(v->rect()); };
    const auto hitsDemo = [&] {
        QGraphicsItem* top = stage.scene.itemAt(sceneRect(demo).center(), QTransform());
        return top && (top == demo || demo->isAncestorOf(top));
    };
    // The Presentation options push the demo button below the 320-point stage, so it cannot be hit
    // before scrolling.
    ASSERT_GT(sceneRect(demo).bottom(), 320) << "the Presentation options need more room than the tab has";
    EXPECT_FALSE(hitsDemo());

    // The wheel over the tiles, and a drag of the indicator bar.
    const std::function<void()> ways[] = {
        [&] {
            // Scene point (225, 150), over the tiles, receives a wheel event with angle delta
            // −1600, which is expected to scroll to the end.
            const QPoint at = stage.view.mapFromScene(QPointF(225, 150));
            QWheelEvent wheel(at, stage.view.viewport()->mapToGlobal(at), QPoint(0, -400), QPoint(0, -1600), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(stage.view.viewport(), &wheel);
        },
        [&] {
            ui::View* bar = view->content()->indicator();
            ASSERT_TRUE(bar->isVisible());
            const QPoint grab = stage.at(bar, bar->rect().center());
            QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, grab);
            // Drags the scroll indicator 300 points down in a single move event.
            QMouseEvent move(QEvent::MouseMove, grab + QPoint(0, 300), stage.view.viewport()->mapToGlobal(grab + QPoint(0, 300)),
                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(stage.view.viewport(), &move);
            QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, grab + QPoint(0, 300));
        },
    };
    for (const auto& scrollDown : ways) {
        // Each way starts from the top with a zero dismiss count.
        view->content()->scrollTo({});
        dismissed = 0;
        scrollDown();
        // Both ways reach the maximum offset exactly.
        EXPECT_EQ(view->content()->contentOffset(), view->content()->maximumOffset());
        EXPECT_LE(sceneRect(demo).bottom(), 320) << "the demo button is wholly in sight";
        EXPECT_EQ(sceneRect(header).top(), 0) << "the header stays";
        EXPECT_TRUE(hitsDemo());
        const QImage image = frame();
        // A point 24 points in from the button's left edge, at half its height, must have blue
        // above 150.
        EXPECT_EQ(pixelIn(image, "Run App Demo", QPointF(24, demo->rect().height() / 2)).blue() > 150, true)
            << "the button's blue is drawn";
        EXPECT_EQ(dismissed, 0) << "scrolling is no dismiss drag";
        // After scrolling, a click on the demo button dismisses once.
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(demo, demo->rect().center()));
        EXPECT_EQ(dismissed, 1);
    }
}

// In the panel, the tab takes the height of its content, so the tiles, the
// selected profile's switches and the demo button are all in sight, with
// nothing scrolled, whichever options the card holds.
TEST(ControlCenterInPanel, TheTilesTheSwitchesAndTheDemoButtonAreAllInSight)
{
    struct NoAnimations {
        NoAnimations() { ui::Animator::setEnabled(false); }
        ~NoAnimations() { ui::Animator::setEnabled(true); }
    } noAnimations;
    PanelScene panel;
    NotchView& root = *panel.root;
    root.visibleHeight.set(982);
    root.showControlCenter.set(true);
    // Opens the panel at a visible height of 982 with the control center shown, then runs the
    // scheduled work before the view is searched.
    testenv::scheduler().runPending();
    auto* view = testenv::findItem<ControlCenterView>(&root, QStringLiteral("ControlCenterView"));
    ASSERT_TRUE(view);
    const auto inSight = [&](const QString& name) {
        auto* item = testenv::findItem<ui::View>(view, name);
        if (!item || !item->isVisible())
            return false;
        // Inside its edges: a view as wide as the panel meets the outline's sides.
        const QRectF r = item->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
        // In sight means inside both the scroll viewport and the panel's outline shape.
        return view->content()->sceneBoundingRect().contains(r) && panel.body->outline().contains(r);
    };
    const auto check = [&](const char* state, const QStringList& switches) {
        SCOPED_TRACE(state);
        EXPECT_EQ(view->content()->contentOffset(), QPointF());
        for (const QString& name : QStringList{"Default", "Presentation", "Run App Demo"} + switches)
            EXPECT_TRUE(inSight(name)) << name.toStdString();
    };
    // The centre height before any profile change, compared again after Presentation has been
    // applied.
    const double height = root.derive().size.centerHeight;
    check("Default", {"Restore Scrolling (Natural)"});
    view->applyProfile(Profile::presentation);
    check("applying", {"progress"});
    testenv::scheduler().advance(1.1);
    check("Presentation", {"Disable Hot Corners", "Flip Scrolling (Natural)", "Force 2s Hover Delay"});
    EXPECT_EQ(root.derive().size.centerHeight, height) << "the panel keeps its size while a profile is applied";
    // The panel stays at least 5 points shorter than the visible height of 982, at most 977.
    EXPECT_LE(height, 982 - 5);
}

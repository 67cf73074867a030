/*
 * Exercises the settings panel through real Qt input sent to the stage's viewport: the tab bar and
 * page switching, the footer's place under each page, closing by Done or by a back swipe,
 * scrolling a tall page, and the footer links, including quitting. The SettingsTest fixture
 * supplies the shared state (view, stage, the shown flag) and the helpers select, open, click,
 * find and reveal. Points are turned into viewport positions with stage.at, so the panel's own hit
 * testing and event routing are what get checked. Cases that need no panel (the tab icon table and
 * FooterLink on its own) use plain TEST.
 */
#include "SettingsFixture.h"

#include "EventLoop.h"
#include "FakeDesktop.h"

#include "settingspanel/FooterLink.h"
#include "settingspanel/InfoFooterView.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QCloseEvent>
#include <QWheelEvent>
#include <QWidget>

using Tab = QString;

namespace {

// A wheel or trackpad scroll over a point of the viewport, in pixels.
void scroll(testenv::Stage& stage, QPoint at, QPoint pixels, Qt::ScrollPhase phase = Qt::ScrollBegin)
{
    // The pixel delta is the given offset and the angle delta is four times it; the global
    // position is mapped from the same viewport point so both coordinates agree.
    QWheelEvent event(at, stage.view.viewport()->mapToGlobal(at), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, phase, false);
    // sendEvent delivers at once, so callers can check the result on the next line without running
    // an event loop.
    QApplication::sendEvent(stage.view.viewport(), &event);
}

} // namespace

TEST_F(SettingsTest, AFreshPageShowsHomeAndTheBarHoldsTheSevenTabsInOrder)
{
    EXPECT_EQ(view->selectedTab(), "Home");
    EXPECT_EQ(view->page()->objectName(), "HomeSettingsView");
    // Starts below any scene x, so a first button at x 0 still passes the strictly-greater check
    // that proves the buttons run left to right.
    qreal left = -1;
    for (const QString& tab : SettingsView::tabs()) {
        ui::Button* button = view->tabButton(tab);
        const bool selected = tab == QLatin1String("Home");
        auto* symbol = testenv::findItem<ui::Symbol>(button, QString());
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->name(), SettingsView::iconForTab(tab));
        EXPECT_EQ(symbol->font().weight, selected ? ui::Font::Weight::semibold : ui::Font::Weight::medium) << tab.toStdString();
        // The chosen tab's symbol is fully opaque and the others sit at half alpha, within 0.01.
        EXPECT_NEAR(symbol->color().alphaF(), selected ? 1.0 : 0.5, 0.01) << tab.toStdString();
        auto* name = testenv::findItem<ui::Text>(button, QStringLiteral("SettingsView.tabName"));
        // Only the chosen tab carries a tabName text, so its presence must match selected exactly.
        EXPECT_EQ(name != nullptr, selected) << tab.toStdString() << ": only the chosen tab shows its name";
        if (name) {
            EXPECT_EQ(name->text(), tab);
        }
        const QRectF r = button->mapRectToScene(button->rect());
        EXPECT_GT(r.left(), left) << tab.toStdString() << " comes after the one before";
        left = r.left();
    }
}

TEST(SettingsTabs, IconForTabMatchesExactNamesOnly)
{
    const struct {
        const char* tab;
        const char* icon;
    } cases[] = {{"Home", "house"}, {"Media", "music.note"}, {"Mirror", "camera"}, {"Clock", "clock"}, {"Box", "shippingbox"},
        {"Search", "magnifyingglass"}, {"HUD", "sun.max"}, {"home", "gear"}, {"Settings", "gear"}, {"", "gear"}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsView::iconForTab(QString::fromLatin1(c.tab)), QString::fromLatin1(c.icon)) << c.tab;
}

TEST_F(SettingsTest, ClickingATabShowsItsPageAndClickingItAgainChangesNothing)
{
    const struct {
        const char* tab;
        const char* page;
    } cases[] = {{"Media", "MediaSettingsView"}, {"Mirror", "MirrorSettingsView"}, {"Clock", "ClockSettingsView"},
        {"Box", "BoxSettingsView"}, {"Search", "SearchSettingsView"}, {"HUD", "HUDSettingsView"}, {"Home", "HomeSettingsView"}};
    for (const auto& c : cases) {
        const QString tab = QString::fromLatin1(c.tab);
        ui::Button* button = view->tabButton(tab);
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(button, button->rect().center()));
        EXPECT_EQ(view->selectedTab(), tab);
        ASSERT_TRUE(view->page());
        EXPECT_EQ(view->page()->objectName(), QString::fromLatin1(c.page));
        ui::View* page = view->page();
        // The second click hits the same button, and the page pointer, not its name, is compared,
        // so a rebuilt page of the same kind would fail.
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(button, button->rect().center()));
        EXPECT_EQ(view->page(), page) << c.tab << ": the chosen tab again keeps its page";
        // The first tabName found must read as the current tab, so no earlier tab's name is left
        // behind.
        EXPECT_EQ(testenv::findItem<ui::Text>(view, QStringLiteral("SettingsView.tabName"))->text(), tab) << "one name shown";
    }
}

TEST_F(SettingsTest, EveryOpeningStartsOnHome)
{
    select(QStringLiteral("Box"));
    // Reopening after choosing Box must land on Home again, not on the last tab.
    open();
    EXPECT_EQ(view->selectedTab(), "Home");
    EXPECT_EQ(view->page()->objectName(), "HomeSettingsView");
}

TEST_F(SettingsTest, TheFooterFollowsEveryPage30PointsBelowIt)
{
    for (const QString& tab : SettingsView::tabs()) {
        select(tab);
        auto* footer = find<InfoFooterView>(QStringLiteral("InfoFooterView"));
        ASSERT_TRUE(footer);
        const ui::View* column = view->content()->content();
        // The footer is the last child of the scroll view's column, so it always follows the page.
        EXPECT_EQ(column->subviews().back(), footer) << tab.toStdString();
        auto* version = find<ui::Text>(QStringLiteral("InfoFooterView.version"));
        EXPECT_EQ(version->text(), "ZORIM v1.1.0");
        const QRectF page = view->page()->mapRectToScene(view->page()->rect());
        // Compared exactly in scene coordinates: the page bottom plus 30 must equal the version
        // text's top on every tab.
        EXPECT_EQ(version->mapRectToScene(version->rect()).top() - page.bottom(), 30) << tab.toStdString();
    }
}

TEST_F(SettingsTest, DoneAndABackSwipeCloseTheTabAndAForwardSwipeDoesNot)
{
    const QPoint overPage = stage.at(view->content(), view->content()->rect().center());
    // A negative x delta is a forward swipe; it only logs, and the panel stays shown.
    scroll(stage, overPage, QPoint(-30, 0));
    EXPECT_TRUE(shown) << "forward";
    EXPECT_TRUE(testenv::logged(QStringLiteral("Swipe Forward Detected")));
    scroll(stage, overPage, QPoint(30, 0));
    EXPECT_FALSE(shown) << "back";
    EXPECT_TRUE(testenv::logged(QStringLiteral("Swipe Back Detected")));

    // The back swipe cleared the flag, so it is set again to see Done clear it on its own.
    shown = true;
    click(find<ui::Button>(QStringLiteral("SettingsView.done")));
    EXPECT_FALSE(shown);
}

TEST_F(SettingsTest, ATallPageScrollsWithTheWheelAndTheIndicator)
{
    ui::ScrollView* content = view->content();
    // Needs more than 100 of travel, so the 60 pixel scroll below is not clamped.
    ASSERT_GT(content->maximumOffset().y(), 100) << "the Home page is taller than the panel";
    const QPoint overPage = stage.at(content, content->rect().center());
    scroll(stage, overPage, QPoint(0, -60), Qt::ScrollUpdate);
    // A pixel delta of -60 moves the offset down by exactly 60, one to one.
    EXPECT_EQ(content->contentOffset().y(), 60);

    // Dragging the knob to the bottom shows the end of the page.
    ui::View* indicator = content->indicator();
    ASSERT_TRUE(indicator);
    // Pressed 5 pixels in from the indicator's right edge and 20 down.
    const QPoint knob = stage.at(indicator, QPointF(indicator->size().width() - 5, 20));
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, knob);
    // The move carries LeftButton as held, so it counts as a drag; 400 pixels is past the end of
    // travel, so the offset clamps to its maximum.
    QMouseEvent move(QEvent::MouseMove, knob + QPoint(0, 400), stage.view.viewport()->mapToGlobal(knob + QPoint(0, 400)),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(stage.view.viewport(), &move);
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, knob + QPoint(0, 400));
    EXPECT_EQ(content->contentOffset().y(), content->maximumOffset().y());

    select(QStringLiteral("Media"));
    // The same scroll view holds every page, and choosing another page resets it to the top.
    EXPECT_EQ(content->contentOffset().y(), 0) << "a new page starts at its top";
}

// A usable web address opens as "url:" plus the address and skips the action; text that is not a
// web address, a javascript: address, or no address falls back to the action; with neither,
// nothing happens.
TEST(FooterLinks, AnAddressWinsOverTheActionAndAnUnusableOneFallsBack)
{
    const struct {
        std::optional<QString> url;
        bool hasAction;
        const char* opened;
        bool acted;
    } cases[] = {
        {QStringLiteral("https://example.org/zorim"), true, "url:https://example.org/zorim", false},
        {QStringLiteral("not a web address"), true, nullptr, true},
        {QStringLiteral("javascript:alert(1)"), true, nullptr, true},
        {std::nullopt, true, nullptr, true},
        {std::nullopt, false, nullptr, false},
    };
    for (const auto& c : cases) {
        // The workspace record is shared, so it is cleared before each case.
        testenv::workspace().opened.clear();
        bool acted = false;
        // Passing nullptr gives an empty std::function, so that link has no action.
        FooterLink link(QStringLiteral("Link"), c.url, c.hasAction ? std::function<void()>([&] { acted = true; }) : nullptr);
        link.click();
        EXPECT_EQ(acted, c.acted) << c.url.value_or("(none)").toStdString();
        EXPECT_EQ(testenv::workspace().opened, c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList())
            << c.url.value_or("(none)").toStdString();
    }
}

TEST(FooterLinks, ALinkWithoutItsAddressYetIsDimmedAndOnlyLogs)
{
    // An empty address, unlike no address at all, marks the link as unset: dimmed, nothing opened,
    // and a log line instead.
    FooterLink link(QStringLiteral("Updates"), QString());
    EXPECT_LT(link.opacity(), 1);
    link.click();
    link.click();
    EXPECT_TRUE(testenv::workspace().opened.isEmpty());
    // Counted exactly: each click writes its own line.
    EXPECT_EQ(testenv::logLines().count(QStringLiteral("FooterLink: no web address for Updates")), 2) << "one line per click";

    InfoFooterView footer;
    for (const char* name : {"FooterLink.Updates", "FooterLink.Twitter"}) {
        auto* l = testenv::findItem<FooterLink>(&footer, QString::fromLatin1(name));
        ASSERT_TRUE(l);
        // Both links are unset exactly when the updates address is empty.
        EXPECT_EQ(l->isUnset(), InfoFooterView::updatesAddress().isEmpty()) << name;
    }
}

TEST_F(SettingsTest, ThePointingHandShowsOverEachLinkAndGoesWhenThePointerLeaves)
{
    // Without tracking, moves with no button pressed would bring no hover events.
    stage.view.viewport()->setMouseTracking(true);
    auto* footer = find<InfoFooterView>(QStringLiteral("InfoFooterView"));
    // Revealed first, so the link centers fall inside the viewport.
    reveal(footer);
    const QPoint away = stage.at(view, QPointF(250, 20));
    QTest::mouseMove(stage.view.viewport(), away);
    // The baseline is whatever cursor shows away from the links, not an assumed arrow.
    const Qt::CursorShape before = stage.view.viewport()->cursor().shape();
    for (const char* name : {"FooterLink.Updates", "FooterLink.Twitter", "FooterLink.Quit App"}) {
        auto* link = find<FooterLink>(QString::fromLatin1(name));
        QTest::mouseMove(stage.view.viewport(), stage.at(link, link->rect().center()));
        EXPECT_EQ(stage.view.viewport()->cursor().shape(), Qt::PointingHandCursor) << name;
        QTest::mouseMove(stage.view.viewport(), away);
        EXPECT_EQ(stage.view.viewport()->cursor().shape(), before) << name;
    }
}

namespace {
// Like the panel window, which is never closed.
struct UnclosableWindow : QWidget {
    // Ignoring the close request means that quitting cannot rely on windows agreeing to close.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
} // namespace

TEST_F(SettingsTest, QuitAppEndsTheApplicationAtOnce)
{
    UnclosableWindow window;
    window.show();
    auto* quit = find<FooterLink>(QStringLiteral("FooterLink.Quit App"));
    // Even with a window that refuses to close, Quit must end the program with code 0.
    EXPECT_EQ(testenv::exitCodeOf([quit] { quit->click(); }), 0);
}

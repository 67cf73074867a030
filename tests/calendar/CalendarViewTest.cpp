/*
 * Tests for the calendar tab: its date formatting, the month grid's layout and marks, the access
 * pane, the empty state, the tabs and reminder access, overdue colouring, event rows and detail
 * cards, link filtering, dismissal, hostile vdir files and reopening inside the panel. Most tests
 * use the fixture, whose open() builds a CalendarManager and a CalendarView on a shown 450×320
 * stage. They drive the view with real mouse clicks through the viewport, then run the fake
 * scheduler's pending work so every queued update lands before the assertions. The helpers find
 * items by objectName by walking the item tree. The fake store and scheduler come from testenv
 * accessors. The tests set their statuses, grants and clock before open(), and the manager reads
 * that state.
 */
#include "FakeDesktop.h"
#include "FakeEventStore.h"
#include "FakeScheduler.h"
#include "LocalZone.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "Stage.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "calendar/CalendarView.h"
#include "calendar/DetailRow.h"
#include "calendar/EmptyStateView.h"
#include "calendar/EventDetailOverlay.h"
#include "calendar/ListRow.h"
#include "calendar/MonthGrid.h"
#include "calendar/ReminderDetailOverlay.h"
#include "calendar/RowList.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/ScrollEvent.h"
#include "platform/VdirEventStore.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/SwipeGestureModifier.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::AuthorizationStatus;
using platform::EntityType;

namespace {

// Builds a wall-clock time in the local zone and returns it as UTC, so it compares equal to
// instants the manager returns whatever zone they carry. For example, under Berlin summer time,
// local(2024, 6, 12) is 2024-06-11 22:00 UTC.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime).toUTC();
}

// Turns an instant back into local calendar fields, as a reminder's due date stores them. With
// withTime false only year, month and day are set, which makes a date-only due date.
platform::DateComponents due(const QDateTime& instant, bool withTime = true)
{
    const QDateTime at = instant.toLocalTime();
    platform::DateComponents c;
    c.year = at.date().year();
    c.month = at.date().month();
    c.day = at.date().day();
    if (withTime) {
        c.hour = at.time().hour();
        c.minute = at.time().minute();
        c.second = at.time().second();
    }
    // A default QCalendar is Gregorian. The "no calendar" case below resets this field to test a
    // due date with no calendar at all.
    c.calendar = QCalendar();
    return c;
}

// Depth-first walk that collects the text of every visible ui::Text with the given name, in tree
// order. A hidden Text is skipped, but its children are still searched.
QStringList texts(QGraphicsItem* root, const QString& name)
{
    QStringList out;
    for (QGraphicsItem* child : root->childItems()) {
        auto* text = dynamic_cast<ui::Text*>(child);
        if (text && text->objectName() == name && text->isVisible())
            out << text->text();
        out << texts(child, name);
    }
    return out;
}

// Declared ahead so rowTexts can use it before its definition below.
template <class T>
QList<T*> all(QGraphicsItem* root, const QString& name);

// The titles or second lines of a list's rows, top to bottom.
QStringList rowTexts(QGraphicsItem* root, const QString& rowName, QString (*part)(const ListRow&))
{
    // part is titleOf or detailOf, so one walk serves both the title column and the second-line
    // column.
    QStringList out;
    for (ListRow* row : all<ListRow>(root, rowName))
        out << part(*row);
    return out;
}
QString titleOf(const ListRow& row)
{
    return row.title();
}
QString detailOf(const ListRow& row)
{
    return row.detail();
}

// Same walk as texts(), but for any item type and with no visibility check, so hidden items are
// returned too. An empty name matches items that have no objectName, as the weekday letters do.
template <class T>
QList<T*> all(QGraphicsItem* root, const QString& name)
{
    QList<T*> out;
    for (QGraphicsItem* child : root->childItems()) {
        auto* item = dynamic_cast<T*>(child);
        if (item && item->objectName() == name)
            out << item;
        out << all<T>(child, name);
    }
    return out;
}

// The calendar tab at the size the root view gives it, in Berlin, in an
// American English locale, on a shown stage so clicks are real.
class CalendarViewTest : public testing::Test {
protected:
    // Saves the default locale before replacing it, so the destructor can restore it for later
    // tests. Animations are turned off so geometry and visibility changes apply at once, not over
    // frames.
    CalendarViewTest() : previousLocale_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ui::Animator::setEnabled(false);
    }
    // Undoes the constructor's two global changes.
    ~CalendarViewTest() override
    {
        ui::Animator::setEnabled(true);
        QLocale::setDefault(previousLocale_);
    }

    // The manager is created first. Its pending scheduler work runs before the view exists, so the
    // view starts from a loaded manager. The 450×320 geometry matches the stage and render(), so
    // scene coordinates and pixel positions agree.
    void open()
    {
        manager = std::make_unique<CalendarManager>();
        clock.runPending();
        // The callback only counts dismissals, so tests can check how many times the tab asked to
        // close.
        view = new CalendarView(*manager, [this] { ++dismissed; });
        stage.scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 450, 320));
    }

    // Searches below the view unless another root is given. Tests treat a null result as "not
    // present", for example in EXPECT_FALSE(find(...)).
    template <class T = ui::View>
    T* find(const QString& name, QGraphicsItem* in = nullptr) const
    {
        return testenv::findItem<T>(in ? in : view, name);
    }
    QString text(const QString& name) const
    {
        auto* t = find<ui::Text>(name);
        return t ? t->text() : QStringLiteral("<none>");
    }
    bool shown(const QString& name) const
    {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // at is in the item's own coordinates. The default (-1, -1) means the centre of its bounding
    // rect. stage.at maps the point to the viewport, so the click goes through the scene's real
    // hit testing.
    void click(QGraphicsItem* item, QPointF at = {-1, -1})
    {
        // ASSERT in a void helper only returns from the helper. The calling test carries on, with
        // the failure recorded.
        ASSERT_TRUE(item);
        if (at.x() < 0)
            at = item->boundingRect().center();
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, at));
        // Runs work the click scheduled, so state changes are visible before the caller's next
        // assertion.
        clock.runPending();
    }
    void click(const QString& name) { click(find(name)); }
    // Renders the same 450×320 region as the view's geometry. The black fill means any pixel the
    // panel does not paint reads black, so a white pixel proves something drew it.
    QImage render()
    {
        QImage image(450, 320, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        stage.scene.render(&painter, QRectF(0, 0, 450, 320), QRectF(0, 0, 450, 320));
        return image;
    }
    // The store hands back a const pointer. Casting it away lets the optional callback edit the
    // stored event in place, for example its calendar, location or all-day flag.
    platform::EventRef addEvent(const QString& title, const QDateTime& start, const QDateTime& end,
        const std::function<void(platform::Event&)>& more = {})
    {
        auto event = std::const_pointer_cast<platform::Event>(store.addEvent(title, start, end));
        if (more)
            more(*event);
        return event;
    }

    // Declared first so the Berlin zone is in place before any other member is built. Members are
    // destroyed in reverse order, so stage goes before manager: the scene deletes the view, which
    // holds a reference to the manager, while the manager still exists.
    LocalZone zone{"Europe/Berlin"};
    FakeEventStore& store = testenv::eventStore();
    FakeScheduler& clock = testenv::scheduler();
    std::unique_ptr<CalendarManager> manager;
    testenv::Stage stage{QSize(450, 320)};
    CalendarView* view = nullptr;
    // Incremented by the view's dismiss callback.
    int dismissed = 0;

private:
    QLocale previousLocale_;
};

// A plain TEST, so it sets up the zone and locale itself and restores the locale at the end. 23:05
// on 13 December in Berlin is 22:05 UTC the same day, so the strings show that formatting uses
// local time. The German and C-locale checks show the 12- or 24-hour form, the month names and the
// date order all follow QLocale's default.
TEST(CalendarViewFormat, DatesFollowTheLocaleAndZone)
{
    LocalZone zone("Europe/Berlin");
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime lateNight = local(2026, 12, 13, 23, 5);
    EXPECT_EQ(CalendarView::monthYearString(lateNight), QStringLiteral("December 2026"));
    EXPECT_EQ(CalendarView::dateString(lateNight), QStringLiteral("Sunday, Dec 13"));
    EXPECT_EQ(CalendarView::timeString(local(2026, 12, 13, 9, 41)), QStringLiteral("9:41 AM"));
    EXPECT_EQ(CalendarView::dateTimeString(lateNight), QStringLiteral("Dec 13, 2026, 11:05 PM"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CalendarView::monthYearString(lateNight), QStringLiteral("Dezember 2026"));
    EXPECT_EQ(CalendarView::timeString(local(2026, 12, 13, 9, 41)), QStringLiteral("09:41"));
    EXPECT_EQ(CalendarView::dateTimeString(lateNight), QStringLiteral("13. Dez. 2026, 23:05"));
    QLocale::setDefault(QLocale::c());
    // 9:41:30 still formats as "09:41": timeString drops seconds.
    EXPECT_EQ(CalendarView::timeString(local(2026, 12, 13, 9, 41, 30)), QStringLiteral("09:41")) << "no seconds";
    QLocale::setDefault(previous);
}

// A month starting on a Sunday has no blanks; one starting on a Saturday has
// six, and its first day sits under the "S" of Saturday.
TEST_F(CalendarViewTest, MonthGridPlacesDaysUnderTheirWeekdays)
{
    // Full event access, so the grid and the day's column are shown rather than the access pane.
    store.eventStatus = AuthorizationStatus::fullAccess;
    const struct {
        QDateTime today;
        QString title;
        int blanks;
        int days;
        int rows;
    } cases[] = {
        {local(2024, 9, 10, 12), "September 2024", 0, 30, 5},
        {local(2025, 3, 10, 12), "March 2025", 6, 31, 6},
    };
    // 1 September 2024 is a Sunday, so 0 blanks; 0 + 30 days fill 5 rows. 1 March 2025 is a
    // Saturday, so 6 blanks; 6 + 31 = 37 cells need 6 rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        clock.setNow(c.today);
        // On the first pass view is still null, and deleting null does nothing. Later passes
        // remove the previous view so open() starts fresh at the new date.
        delete view;
        open();
        EXPECT_EQ(text("CalendarView.monthTitle"), c.title);
        auto* grid = find<MonthGrid>("MonthGrid");
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->blankCount(), c.blanks);
        EXPECT_EQ(grid->dayCount(), c.days);
        // A day past the month's end has an empty rect rather than spilling into the next month.
        EXPECT_TRUE(grid->dayRect(c.days + 1).isEmpty());

        // The seven weekday letters have no objectName, hence the empty name passed to all().
        const auto letters = all<ui::Text>(find("MonthGrid.weekdays"), QString());
        ASSERT_EQ(letters.size(), 7);
        const QRectF first = grid->dayRect(1);
        EXPECT_EQ(first.size(), QSizeF(24, 24));
        EXPECT_NEAR(first.center().x(), letters[c.blanks]->sceneBoundingRect().center().x(), 0.5);
        const QRectF last = grid->dayRect(c.days);
        // Rows are cellSide + rowSpacing apart, so the last day sits (rows − 1) steps below the
        // first.
        EXPECT_NEAR(last.top() - first.top(), (c.rows - 1) * (MonthGrid::cellSide + MonthGrid::rowSpacing), 0.5);
        // The last day's column is (blanks + days − 1) mod 7. For September that is 29 mod 7 = 1
        // (Monday the 30th); for March it is 36 mod 7 = 1 (Monday the 31st).
        EXPECT_NEAR(last.center().x(), letters[(c.blanks + c.days - 1) % 7]->sceneBoundingRect().center().x(), 0.5);
        // The grid's left edge at x = 20 and its width of 200 stay fixed whatever the day column
        // beside it contains.
        EXPECT_EQ(grid->sceneBoundingRect(), QRectF(20, grid->sceneBoundingRect().top(), 200, grid->size().height()))
            << "the right column never pushes the grid";
    }
}

TEST_F(CalendarViewTest, SelectedDayAndTodayAreMarked)
{
    // The fake clock starts on Saturday 1 June 2024, as the titles checked in these tests show.
    store.eventStatus = AuthorizationStatus::fullAccess;
    addEvent("Dentist", local(2024, 6, 12, 9), local(2024, 6, 12, 10));
    open();
    auto* grid = find<MonthGrid>("MonthGrid");
    // Today (the 1st) is also the selected day: a black number on a white circle, no outline.
    EXPECT_TRUE(grid->marks(1).selected);
    QImage image = render();
    const QPointF c1 = grid->dayRect(1).center();
    // Day cells are 24×24, so 9 px left of the centre is inside a circle of radius 12 but clear of
    // the digit.
    EXPECT_EQ(image.pixelColor((c1 + QPointF(-9, 0)).toPoint()), QColor(Qt::white)) << "the circle behind the selected day";

    // dayRect is in scene coordinates and click() takes item coordinates, hence mapFromScene.
    click(grid, grid->mapFromScene(grid->dayRect(12).center()));
    EXPECT_EQ(manager->selectedDate(), local(2024, 6, 12));
    EXPECT_EQ(text("CalendarView.dayTitle"), QStringLiteral("Wednesday, Jun 12"));
    EXPECT_EQ(rowTexts(view, "eventRow", titleOf), QStringList({"Dentist"}));
    EXPECT_EQ(text("CalendarView.monthTitle"), QStringLiteral("June 2024")) << "a click selects, it does not move the month";

    image = render();
    const QPointF c12 = grid->dayRect(12).center();
    EXPECT_EQ(image.pixelColor((c12 + QPointF(-9, 0)).toPoint()), QColor(Qt::white));
    EXPECT_NE(image.pixelColor((c1 + QPointF(-9, 0)).toPoint()), QColor(Qt::white)) << "the first is no longer selected";
    // Today keeps a blue outline: a blue pixel on the ring, none inside it.
    const auto blueness = [&](qreal dx) {
        const QColor p = image.pixelColor((c1 + QPointF(dx, 0)).toPoint());
        return p.blue() - p.red();
    };
    // Three offsets around radius 12 allow for antialiasing and exact ring width; one of them must
    // hit the ring.
    EXPECT_GT(std::max({blueness(-13), blueness(-12), blueness(-11)}), 40);
    EXPECT_LT(blueness(-8), 10) << "no fill inside the ring";
    const MonthGrid::Marks today = grid->marks(1);
    EXPECT_TRUE(today.today);
    EXPECT_FALSE(today.selected);

    // Another month: nothing selected or outlined, the right column stays on the 12th.
    click(QStringLiteral("CalendarView.nextMonth"));
    EXPECT_EQ(text("CalendarView.monthTitle"), QStringLiteral("July 2024"));
    // July has no selected day and no today, because both marks belong to June dates.
    for (int day = 1; day <= 31; ++day) {
        EXPECT_FALSE(grid->marks(day).selected) << day;
        EXPECT_FALSE(grid->marks(day).today) << day;
    }
    // Changing month moves only the grid. The day title and event rows still show the selected 12
    // June.
    EXPECT_EQ(text("CalendarView.dayTitle"), QStringLiteral("Wednesday, Jun 12"));
    EXPECT_EQ(rowTexts(view, "eventRow", titleOf), QStringList({"Dentist"}));
    click(QStringLiteral("CalendarView.previousMonth"));
    click(QStringLiteral("CalendarView.previousMonth"));
    EXPECT_EQ(text("CalendarView.monthTitle"), QStringLiteral("May 2024"));
}

TEST_F(CalendarViewTest, AccessPaneAsksForEventsAndGivesWayOnceGranted)
{
    // No status is set, so the store starts without event access and the access pane replaces the
    // content.
    open();
    EXPECT_EQ(text("CalendarView.monthTitle"), QStringLiteral("June 2024"));
    EXPECT_TRUE(shown("CalendarView.accessPane"));
    EXPECT_FALSE(shown("CalendarView.content"));
    // A selection made without access shows no card. The last assertion below shows it was still
    // kept.
    view->setSelectedEvent(addEvent("Hidden", local(2024, 6, 1, 9), local(2024, 6, 1, 10)));
    EXPECT_FALSE(find("EventDetailOverlay")) << "no card without access";

    // store.grantEvents is still false here, so the request is refused but recorded.
    click(QStringLiteral("CalendarView.grantAccess"));
    EXPECT_EQ(store.accessRequests, QList<EntityType>({EntityType::event}));
    EXPECT_TRUE(shown("CalendarView.accessPane")) << "a refusal leaves the pane";

    store.grantEvents = true;
    click(QStringLiteral("CalendarView.grantAccess"));
    EXPECT_FALSE(shown("CalendarView.accessPane"));
    EXPECT_TRUE(shown("CalendarView.content"));
    EXPECT_TRUE(find("EventDetailOverlay")) << "the selection was kept";
}

TEST_F(CalendarViewTest, TheEmptyStateSaysWhereThisDesktopsCalendarsComeFromInTwoLines)
{
    // HOME and XDG_DATA_HOME are read so the cases can build paths and the original value can be
    // put back at the end.
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    struct Case {
        const char* name;
        QByteArray dataHome;
        QString folder;
    };
    const Case cases[] = {
        {"the standard place", home + "/.local/share", QStringLiteral("~/.local/share/calendars")},
        {"no data folder set", QByteArray(), QStringLiteral("~/.local/share/calendars")},
        {"a data folder outside the home folder", "/srv/data", QStringLiteral("/srv/data/calendars")},
    };
    store.eventStatus = AuthorizationStatus::fullAccess;
    open();
    ui::Text line(QStringLiteral("x"), ui::Font::system(9));
    const qreal lineHeight = line.idealSize().height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.dataHome);
        // A fresh empty state reads the place anew.
        click(QStringLiteral("CalendarView.remindersTab"));
        click(QStringLiteral("CalendarView.eventsTab"));
        EXPECT_EQ(text("EmptyStateView.message"), QStringLiteral("No Events Today"));
        EXPECT_EQ(text("EmptyStateView.hint").toStdString(), ("Syncs with desktop calendars\nand " + c.folder).toStdString());
        // Drawn in the day's column as its two lines, neither of them wrapped.
        auto* hint = find<ui::Text>(QStringLiteral("EmptyStateView.hint"));
        const QRectF drawn = hint->mapRectToItem(view, hint->rect());
        // Two lines within half a line's tolerance means neither line wrapped.
        EXPECT_NEAR(drawn.height(), 2 * lineHeight, lineHeight / 2);
        // The hint stays inside the panel's 20-pixel right margin.
        EXPECT_LE(drawn.right(), 450 - 20);
    }
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(CalendarViewTest, TabsSwitchBodiesAndAskForRemindersOncePerClick)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    open();
    // A day without events.
    EXPECT_EQ(text("CalendarView.dayTitle"), QStringLiteral("Saturday, Jun 1"));
    EXPECT_EQ(text("EmptyStateView.message"), QStringLiteral("No Events Today"));
    // Compares with EmptyStateView::hint() so the expected text follows the current environment
    // rather than being written out here.
    EXPECT_EQ(text("EmptyStateView.hint"), EmptyStateView::hint());

    click(QStringLiteral("CalendarView.remindersTab"));
    EXPECT_EQ(view->selectedTab(), 1);
    EXPECT_EQ(store.accessRequests, QList<EntityType>({EntityType::reminder}));
    EXPECT_EQ(text("CalendarView.dayTitle"), QStringLiteral("Tasks"));
    EXPECT_TRUE(find<ui::Button>("CalendarView.enableReminders"));
    auto* remindersLabel = static_cast<ui::Text*>(find<ui::Button>("CalendarView.remindersTab")->label());
    EXPECT_EQ(remindersLabel->font().weight, ui::Font::Weight::bold);
    EXPECT_EQ(remindersLabel->color(), QColor(Qt::white));

    click(QStringLiteral("CalendarView.remindersTab"));
    click(QStringLiteral("CalendarView.enableReminders"));
    // Three requests: the first tab click, the second tab click and the enable button, one per
    // click while access is missing.
    EXPECT_EQ(store.accessRequests.size(), 3) << "every click asks again";

    store.grantReminders = true;
    // The fourth request is granted, so the enable button goes and the empty reminder list shows.
    click(QStringLiteral("CalendarView.enableReminders"));
    EXPECT_TRUE(manager->isRemindersAuthorized());
    EXPECT_FALSE(find("CalendarView.enableReminders"));
    EXPECT_EQ(text("EmptyStateView.message"), QStringLiteral("No Reminders"));

    click(QStringLiteral("CalendarView.eventsTab"));
    click(QStringLiteral("CalendarView.remindersTab"));
    // Still four: once authorized, reopening the reminders tab makes no new request.
    EXPECT_EQ(store.accessRequests.size(), 4) << "with access, the tab asks no more";
    EXPECT_EQ(text("CalendarView.dayTitle"), QStringLiteral("Tasks"));
}

// Overdue is strictly before now; a due date without a time counts from the
// start of its day, so a reminder due today without a time is red all day.
TEST_F(CalendarViewTest, OverdueRemindersTurnRedAtTheirBoundary)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.reminderStatus = AuthorizationStatus::fullAccess;
    const QDateTime now = clock.now();
    // A due date whose calendar is reset shows no due line at all, like an undated reminder.
    platform::DateComponents noCalendar = due(now.addDays(-3));
    noCalendar.calendar.reset();
    const struct {
        const char* title;
        std::optional<platform::DateComponents> due;
        // true means a red due line, false a half-white due line.
        std::optional<bool> red; // none: no due line
    } cases[] = {
        {"a second ago", due(now.addSecs(-1)), true},
        {"date only, today", due(now, false), true},
        {"now", due(now), false},
        {"in a second", due(now.addSecs(1)), false},
        {"date only, tomorrow", due(now.addDays(1), false), false},
        {"year 9999", due(local(9999, 12, 31, 12)), false},
        {"no calendar", noCalendar, std::nullopt},
        {"undated", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        store.addReminder(QString::fromLatin1(c.title), c.due);
    open();
    click(QStringLiteral("CalendarView.remindersTab"));
    const auto rows = all<ListRow>(view, QStringLiteral("reminderRow"));
    // Every case yields a row, including the two without a due line.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(cases)));
    for (auto* row : rows) {
        SCOPED_TRACE(row->title().toStdString());
        // Rows are matched back to their case by title, because the list's order need not follow
        // the table's.
        const auto& c = *std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) { return row->title() == k.title; });
        // A detail line exists exactly when the case expects a colour.
        ASSERT_EQ(!row->detail().isEmpty(), c.red.has_value());
        if (!c.red)
            continue;
        EXPECT_TRUE(row->detail().startsWith(QStringLiteral("Due: ")));
        EXPECT_EQ(row->detailColor(), *c.red ? ui::colors::red() : ui::colors::withOpacity(Qt::white, 0.5));
    }
    EXPECT_EQ(rows[0]->detail(), QStringLiteral("Due: Saturday, Jun 1"));
    // What is drawn: the overdue line in red.
    const QImage image = render();
    // Starts past the colour mark plus 8 px and 15 px down from the row's content top, to land on
    // the second line. It then scans 60 px of that line for a clearly red pixel.
    const QRectF line = rows[0]->mapRectToScene(rows[0]->contentRect().adjusted(rows[0]->markRect().width() + 8, 15, 0, 0));
    bool redSeen = false;
    for (int x = int(line.left()); x < int(line.left()) + 60; ++x) {
        for (int y = int(line.top()); y < int(line.bottom()); ++y) {
            const QColor p = image.pixelColor(x, y);
            redSeen = redSeen || (p.red() > 120 && p.green() < 80 && p.blue() < 80);
        }
    }
    EXPECT_TRUE(redSeen);

    // Time passes: the row that came due turns red when the panel next redraws.
    clock.setNow(now.addSecs(2));
    manager->selectDate(manager->selectedDate());
    clock.runPending();
    for (auto* row : all<ListRow>(view, QStringLiteral("reminderRow"))) {
        if (row->title() == QLatin1String("in a second")) {
            EXPECT_EQ(row->detailColor(), ui::colors::red());
        }
    }
}

TEST_F(CalendarViewTest, EventRowsShowColourTimesAndOpenTheirCard)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    // 300 extra characters make the title far wider than the list, to test that it is cut to one
    // line.
    const QString longTitle = QStringLiteral("Quarterly planning ") + QString(300, QLatin1Char('x'));
    addEvent(longTitle, local(2024, 6, 1, 9), local(2024, 6, 1, 10));
    addEvent("Lunch", local(2024, 6, 1, 12, 30), local(2024, 6, 1, 13, 15), [](platform::Event& e) {
        e.calendar = std::make_shared<platform::Calendar>(platform::Calendar{"work", "Work", QColor(0xff, 0x95, 0x00)});
    });
    // An all-day event runs to 23:59:59. Its row shows "12:00 AM - 11:59 PM" like timed events and
    // sorts before them.
    addEvent("Fair", local(2024, 6, 1), local(2024, 6, 1, 23, 59, 59), [](platform::Event& e) {
        e.isAllDay = true;
        // An invalid QColor makes the row fall back to the gray bar.
        e.calendar = std::make_shared<platform::Calendar>(platform::Calendar{"x", "X", QColor()});
    });
    open();
    EXPECT_EQ(rowTexts(view, "eventRow", detailOf), QStringList({"12:00 AM - 11:59 PM", "9:00 AM - 10:00 AM", "12:30 PM - 1:15 PM"}))
        << "an all-day event shows its times like any other";
    const auto rows = all<ListRow>(view, QStringLiteral("eventRow"));
    ASSERT_EQ(rows.size(), 3);
    auto* list = find<ui::ScrollView>("CalendarView.eventList");
    const QImage image = render();
    // Each row's mark is a 3×26 bar. Its centre pixel in the render gives the calendar colour as
    // drawn.
    const auto barColour = [&](ListRow* row) {
        EXPECT_EQ(row->markRect().size(), QSizeF(3, 26));
        return image.pixelColor(row->mapToScene(row->markRect().center()).toPoint());
    };
    EXPECT_EQ(barColour(rows[0]), ui::colors::gray()) << "a calendar without a colour";
    // rows[1] is the long-titled event, added without a calendar edit. It draws 0x1188ee.
    EXPECT_EQ(barColour(rows[1]), QColor(0x11, 0x88, 0xee));
    EXPECT_EQ(barColour(rows[2]), QColor(0xff, 0x95, 0x00));

    // The long title is cut to one line inside the list; the short rows keep their own width.
    auto* longRow = rows[1];
    EXPECT_LE(longRow->sceneBoundingRect().right(), list->sceneBoundingRect().right() + 0.5);
    EXPECT_EQ(longRow->size().height(), rows[2]->size().height()) << "one line";
    // A short row stays narrower than 120 px, so a click beside its title still inside the row
    // tests hit areas larger than the text.
    EXPECT_LT(rows[2]->size().width(), 120);

    // Clicks: beside a short title inside the row, and on its top padding, open the card;
    // the gap between two rows selects nothing.
    click(rows[2], QPointF(rows[2]->size().width() - 2, 1));
    ASSERT_TRUE(find<EventDetailOverlay>("EventDetailOverlay"));
    EXPECT_EQ(view->selectedEvent()->title, QStringLiteral("Lunch"));
    click(QStringLiteral("DetailOverlay.close"));
    EXPECT_FALSE(find("EventDetailOverlay"));
    // Four pixels below the first row's bottom falls in the gap between rows, which selects
    // nothing.
    click(rows[0], QPointF(2, rows[0]->size().height() + 4));
    EXPECT_FALSE(view->selectedEvent());
}

TEST_F(CalendarViewTest, DetailCardsShowOnlyTheRowsTheItemFills)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.reminderStatus = AuthorizationStatus::fullAccess;
    open();
    // Lists the symbol names of the card's detail rows in order, so each case shows which rows
    // appear.
    const auto icons = [&](ui::View* card) {
        QStringList out;
        for (auto* symbol : all<ui::Symbol>(card, QStringLiteral("DetailRow.icon")))
            out << symbol->name();
        return out;
    };
    const struct {
        const char* name;
        std::function<void(platform::Event&)> fill;
        QStringList icons;
    } events[] = {
        {"empty texts", [](platform::Event& e) { e.location = QString(); e.notes = QString(); },
            {"text.alignleft", "clock"}},
        {"spaces are shown", [](platform::Event& e) { e.location = QStringLiteral("   "); },
            {"text.alignleft", "clock", "mappin.and.ellipse"}},
        {"everything",
            [](platform::Event& e) {
                e.location = QStringLiteral("Room 4");
                e.notes = QStringLiteral("Bring slides");
                e.URL = QUrl(QStringLiteral("https://example.org/call"));
            },
            {"text.alignleft", "clock", "mappin.and.ellipse", "note.text", "link"}},
    };
    for (const auto& c : events) {
        SCOPED_TRACE(c.name);
        // The event runs from 23:00 to 01:00 the next day. The time row gives the full start and
        // only the time of the end, with a line break after the dash.
        view->setSelectedEvent(addEvent("Call", local(2024, 6, 1, 23), local(2024, 6, 2, 1), c.fill));
        auto* card = find<EventDetailOverlay>("EventDetailOverlay");
        ASSERT_TRUE(card);
        EXPECT_EQ(icons(card), c.icons);
        EXPECT_EQ(texts(card, "DetailOverlay.title"), QStringList({"Event Details"}));
        EXPECT_EQ(card->card()->size(), QSizeF(300, 250));
        EXPECT_EQ(texts(card, "DetailRow.text")[1], QStringLiteral("Jun 1, 2024, 11:00 PM -\n1:00 AM"));
        // Clearing the selection removes the card, so the next case looks up a new one.
        view->setSelectedEvent(nullptr);
    }

    const struct {
        const char* name;
        std::optional<platform::DateComponents> due;
        std::optional<QString> notes;
        int priority;
        QStringList rows;
    } reminders[] = {
        {"title only", std::nullopt, QString(), 0, {"Plan"}},
        {"all rows", due(local(2024, 6, 3, 17)), QStringLiteral("50% done, %1 left"), 5,
            {"Plan", "Due: Jun 3, 2024, 5:00 PM", "50% done, %1 left", "Priority: 5"}},
    };
    for (const auto& c : reminders) {
        SCOPED_TRACE(c.name);
        auto reminder = std::const_pointer_cast<platform::Reminder>(store.addReminder("Plan", c.due));
        reminder->notes = c.notes;
        reminder->priority = c.priority;
        view->setSelectedReminder(reminder);
        auto* card = find<ReminderDetailOverlay>("ReminderDetailOverlay");
        ASSERT_TRUE(card);
        EXPECT_EQ(card->card()->size(), QSizeF(280, 220));
        EXPECT_EQ(texts(card, "DetailRow.text"), c.rows);
        view->setSelectedReminder(nullptr);
    }
}

TEST_F(CalendarViewTest, CardClosesFromItsButtonAndBackdropOnly)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    // 200 lines of notes, far taller than the 300×250 card, to force scrolling inside it.
    const auto notes = QStringLiteral("line\n").repeated(200);
    addEvent("Review", local(2024, 6, 1, 9), local(2024, 6, 1, 10), [&](platform::Event& e) { e.notes = notes; });
    open();
    click(all<ListRow>(view, QStringLiteral("eventRow")).first());
    auto* card = find<EventDetailOverlay>("EventDetailOverlay");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->sceneBoundingRect(), view->sceneBoundingRect()) << "the backdrop covers the whole panel";
    EXPECT_EQ(card->card()->size(), QSizeF(300, 250)) << "long notes scroll inside the card";
    auto* scroll = find<ui::ScrollView>("DetailOverlay.scroll", card);
    // The scroll range goes past 1000 px, so the notes really overflow and the card does not grow.
    EXPECT_GT(scroll->maximumOffset().y(), 1000);
    EXPECT_TRUE(find("ScrollView.indicator", scroll)->isVisible());
    // Rendering with the card open makes sure the overflowing content paints.
    render();

    // Clicks on the title and near the card's bottom stay inside the card and must not close it.
    click(find("DetailOverlay.title", card));
    click(card->card(), QPointF(150, 240));
    EXPECT_TRUE(find("EventDetailOverlay")) << "clicks on the card do nothing";
    // The store publishing meanwhile does not touch the open card.
    manager->selectDate(local(2024, 6, 2));
    clock.runPending();
    EXPECT_EQ(find<EventDetailOverlay>("EventDetailOverlay"), card);

    // (10, 10) in the overlay's own coordinates lands on the backdrop outside the card, which
    // closes it and clears the selection.
    click(card, QPointF(10, 10));
    EXPECT_FALSE(find("EventDetailOverlay"));
    EXPECT_FALSE(view->selectedEvent());
    render();
}

// Events come from other people: a click may open web and mail addresses, and
// nothing that would open a local file or start a program.
TEST(CalendarDetailRow, LinksOpenOnlyWebAndMailAddresses)
{
    // Only http, https and mailto open, matched case-insensitively. Other schemes, addresses that
    // fail to parse, "http:" with no host and the empty string are shown as plain text.
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.org/meet?id=1", true},
        {"http://example.org", true},
        {"mailto:someone@example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///home/user/.bashrc", false},
        {"smb://server/share", false},
        {"javascript:alert(1)", false},
        {"x-terminal-emulator://run", false},
        {"http://exa mple.org", false},
        {"http://[::1", false},
        {"http:relative", false},
        {"", false},
    };
    // A stage of its own, as this test has no fixture.
    testenv::Stage stage(QSize(300, 100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The fake workspace records what was opened. Clearing it per case lets each click be
        // counted alone.
        testenv::workspace().opened.clear();
        // The last argument marks the row as a link row. Whether it acts as one is then decided
        // from the address.
        auto* row = new DetailRow(QStringLiteral("link"), QString::fromUtf8(c.address), ui::Font::system(13), true);
        row->setTextWidth(230);
        stage.scene.addItem(row);
        auto* text = testenv::findItem<ui::Text>(row, QStringLiteral("DetailRow.text"));
        EXPECT_EQ(text->text(), QString::fromUtf8(c.address)) << "the address is shown either way";
        EXPECT_EQ(text->isUnderlined(), c.opens);
        EXPECT_EQ(text->color(), c.opens ? ui::colors::blue() : ui::colors::withOpacity(Qt::white, 0.9));
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(text, text->boundingRect().center()));
        EXPECT_EQ(testenv::workspace().opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            // The fake workspace prefixes opened URLs with "url:", which tells them apart from
            // other kinds of open requests.
            EXPECT_TRUE(testenv::workspace().opened.first().startsWith(QStringLiteral("url:")));
        }
        // Deleting the row removes it from the scene, so the next case's click cannot hit it.
        delete row;
    }
}

TEST_F(CalendarViewTest, DismissButtonAndSwipeBackCloseTheTab)
{
    open();
    click(QStringLiteral("CalendarView.dismiss"));
    EXPECT_EQ(dismissed, 1);
    auto* swipe = find<SwipeGestureModifier>("SwipeGestureModifier");
    ASSERT_TRUE(swipe);
    // Negative horizontal delta is forward and positive is back; only the back swipe calls the
    // dismiss callback.
    platform::ScrollEvent forward{-20, 0, platform::ScrollEvent::Phase::began};
    swipe->scrollWheel(forward);
    EXPECT_EQ(dismissed, 1) << "a swipe forward does nothing";
    platform::ScrollEvent back{20, 0, platform::ScrollEvent::Phase::began};
    swipe->scrollWheel(back);
    EXPECT_EQ(dismissed, 2);
}

} // namespace

namespace {

// Every file below the folder with its size, time and bytes.
QMap<QString, QPair<QDateTime, QByteArray>> snapshot(const QString& root)
{
    // Each path maps to its modification time and bytes. Comparing two snapshots therefore catches
    // any file written, touched, added or removed.
    QMap<QString, QPair<QDateTime, QByteArray>> files;
    // Hidden files are included, so a store writing dot-files beside the calendars would also be
    // caught.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path, {QFileInfo(path).lastModified(), file.readAll()});
    }
    return files;
}

// Wraps an item body in a VCALENDAR envelope with CRLF line ends, creating any missing folders on
// the way.
void writeItem(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n");
}

} // namespace

// Hostile calendar files read by the real store: the panel stays readable
// and nothing is written back.
TEST_F(CalendarViewTest, HostileCalendarDataLeavesAReadablePanelAndUntouchedFiles)
{
    // A fresh temporary data folder, so the real store reads only the files written below.
    const QString root = testenv::makeTempDir(QStringLiteral("data")) + QStringLiteral("/calendars");
    QDir().mkpath(root + QStringLiteral("/home"));
    QFile colour(root + QStringLiteral("/home/color"));
    ASSERT_TRUE(colour.open(QIODevice::WriteOnly));
    // The explicit length of 20 keeps the embedded NUL and the bytes after it, which a C-string
    // write would cut off.
    colour.write("#zz\0\xff<b>garbage</b>", 20);
    colour.close();
    // Folded at 70 octets as the format wants, escaped line feeds inside.
    const auto longText = [](const QByteArray& name, const QByteArray& unit) {
        // Each repetition is the unit plus an escaped line feed (two bytes). The count keeps the
        // value near 10000 bytes: for "<i>note</i>" (11 bytes) it is 10000 / 12 = 833 repetitions
        // of 13 bytes, 10829 bytes in all.
        QByteArray value = (unit + "\\n").repeated(10000 / (unit.size() + 1));
        QByteArray line = name + ":" + value;
        QByteArray folded;
        // Each 70-byte chunk is followed by CRLF and a space, the folding form in which a
        // continuation line starts with whitespace.
        while (line.size() > 70) {
            folded += line.left(70) + "\r\n ";
            line = line.mid(70);
        }
        return folded + line + "\r\n";
    };
    writeItem(root + "/home/long.ics",
        "BEGIN:VEVENT\r\nUID:long\r\nDTSTART:20240601T060000Z\r\nDTEND:20240601T070000Z\r\n"
            + longText("SUMMARY", "<b>bold</b> \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d") + longText("LOCATION", "%@ room")
            + longText("DESCRIPTION", "<i>note</i>") + "URL:file:///etc/passwd\r\nEND:VEVENT\r\n");
    // This event ends before it starts.
    writeItem(root + "/home/backwards.ics",
        "BEGIN:VEVENT\r\nUID:back\r\nSUMMARY:Backwards\r\nDTSTART:20240601T150000Z\r\nDTEND:20240601T100000Z\r\nEND:VEVENT\r\n");
    // 300 half-hour events from 08:00 UTC, one minute apart, to fill the day's list well past its
    // visible height.
    for (int i = 0; i < 300; ++i) {
        const QByteArray start = QTime(8, 0).addSecs(i * 60).toString("HHmmss").toLatin1();
        writeItem(root + QStringLiteral("/home/many-%1.ics").arg(i),
            "BEGIN:VEVENT\r\nUID:m" + QByteArray::number(i) + "\r\nSUMMARY:Slot " + QByteArray::number(i)
                + "\r\nDTSTART:20240601T" + start + "Z\r\nDURATION:PT30M\r\nEND:VEVENT\r\n");
    }
    // A task due at the end of year 9999, in a second collection.
    writeItem(root + "/tasks/far.ics", "BEGIN:VTODO\r\nUID:far\r\nSUMMARY:Far away\r\nDUE:99991231T120000Z\r\nEND:VTODO\r\n");
    const auto before = snapshot(root);
    // Replaces the fake store with the real vdir store reading this folder, so parsing and colour
    // handling are real.
    platform::install<platform::EventStore>(std::make_shared<platform::VdirEventStore>(root));

    open();
    ASSERT_TRUE(manager->isAuthorized());
    auto* rows = find<RowList>("CalendarView.eventRows");
    ASSERT_TRUE(rows);
    // 302 rows: the long event at 06:00 UTC, the 300 slots, then the backwards event at 15:00 UTC.
    // The list is ordered by start.
    EXPECT_EQ(rows->count(), 302);
    // The row list makes only the rows near the visible window, not all 302.
    EXPECT_LT(rows->rows().size(), 40) << "only the rows near the window are made";
    auto* list = find<ui::ScrollView>("CalendarView.eventList");
    // The scroll range still covers every row: more than 300 rows at 30 px each.
    EXPECT_GT(list->maximumOffset().y(), 300 * 30);
    // Checks that no row that exists spills past the list's right edge.
    const auto inList = [&] {
        for (ui::View* row : rows->rows())
            EXPECT_LE(row->sceneBoundingRect().right(), list->sceneBoundingRect().right() + 0.5);
    };
    inList();
    render();

    auto* longRow = static_cast<ListRow*>(rows->row(0));
    ASSERT_TRUE(longRow);
    EXPECT_TRUE(longRow->title().startsWith(QStringLiteral("<b>bold</b>"))) << "markup is shown as it stands";
    EXPECT_TRUE(longRow->title().contains(QStringLiteral("\u05e9\u05dc\u05d5\u05dd")));
    EXPECT_EQ(longRow->size().height(), rows->row(1)->size().height()) << "one line";

    // The end of the list, reached by scrolling: the last rows are made, the first dropped.
    list->scrollTo(QPointF(0, 1e9));
    ASSERT_TRUE(rows->row(301));
    EXPECT_EQ(static_cast<ListRow*>(rows->row(301))->title(), QStringLiteral("Backwards"));
    EXPECT_FALSE(rows->row(0));
    inList();
    render();
    list->scrollTo(QPointF(0, 0));
    // After scrolling back, row 0 is made again and is the first eventRow found in the tree.
    ASSERT_EQ(rows->row(0), find<ListRow>("eventRow"));
    longRow = static_cast<ListRow*>(rows->row(0));
    click(longRow);
    auto* card = find<EventDetailOverlay>("EventDetailOverlay");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->card()->size(), QSizeF(300, 250));
    // The event's URL is a file address, so its detail row has no link and no link item.
    EXPECT_EQ(testenv::findItem<DetailRow>(card, QStringLiteral("DetailRow"))->link(), std::nullopt);
    EXPECT_FALSE(find("DetailRow.link", card)) << "a file address is not a link";
    render();
    click(QStringLiteral("DetailOverlay.close"));
    render();

    click(QStringLiteral("CalendarView.remindersTab"));
    ASSERT_TRUE(manager->isRemindersAuthorized());
    EXPECT_EQ(rowTexts(view, "reminderRow", titleOf), QStringList({"Far away"}));
    render();
    // Nothing under the data folder changed, and no address was opened, across loading, scrolling,
    // the card and the reminders tab.
    EXPECT_EQ(snapshot(root), before);
    EXPECT_TRUE(testenv::workspace().opened.isEmpty());
}

// The tab in the panel: its view state goes with it, the store's month stays.
TEST(CalendarTab, ReopeningStartsOnEventsWithNoCardOnTheLastMonth)
{
    // A plain TEST, so it turns animations off itself and back on at the end.
    ui::Animator::setEnabled(false);
    testenv::eventStore().eventStatus = AuthorizationStatus::fullAccess;
    testenv::eventStore().reminderStatus = AuthorizationStatus::fullAccess;
    testenv::eventStore().addEvent("Standup", local(2024, 6, 1, 9), local(2024, 6, 1, 10));
    // The whole panel scene, whose root owns the calendar manager. The manager outlives the
    // CalendarView, which is removed on dismiss and rebuilt on open.
    PanelScene panel;
    const auto calendar = [&] { return testenv::findItem<CalendarView>(panel.root, QStringLiteral("CalendarView")); };
    // Showing the calendar needs both flags set. The pending work then builds the tab inside the
    // panel.
    const auto open = [&] {
        panel.root->showCalendar.set(true);
        panel.root->manualExpanded.set(true);
        testenv::scheduler().runPending();
        return calendar();
    };
    CalendarView* view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSizeF(450, 320));
    testenv::findItem<ui::Button>(view, QStringLiteral("CalendarView.nextMonth"))->click();
    testenv::findItem<ui::Button>(view, QStringLiteral("CalendarView.remindersTab"))->click();
    // Sets up the view state that reopening must reset: a later month, the reminders tab and an
    // open card.
    view->setSelectedEvent(panel.root->calendarManager().events().first());
    ASSERT_TRUE(testenv::findItem<EventDetailOverlay>(view, QStringLiteral("EventDetailOverlay")));

    testenv::findItem<ui::Button>(view, QStringLiteral("CalendarView.dismiss"))->click();
    testenv::scheduler().runPending();
    // Dismissing clears showCalendar and removes the CalendarView from the panel.
    EXPECT_FALSE(panel.root->showCalendar());
    EXPECT_FALSE(calendar());

    view = open();
    ASSERT_TRUE(view);
    // The new view starts on the events tab with no card, but shows July: the month lives in the
    // manager, which survived.
    EXPECT_EQ(view->selectedTab(), 0);
    EXPECT_FALSE(testenv::findItem<EventDetailOverlay>(view, QStringLiteral("EventDetailOverlay")));
    EXPECT_EQ(testenv::findItem<ui::Text>(view, QStringLiteral("CalendarView.monthTitle"))->text(), QStringLiteral("July 2024"));
    ui::Animator::setEnabled(true);
}

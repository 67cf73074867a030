#include "calendar/CalendarView.h"

#include "calendar/CalendarManager.h"
#include "calendar/EmptyStateView.h"
#include "calendar/EventDetailOverlay.h"
#include "calendar/ListRow.h"
#include "calendar/MonthGrid.h"
#include "calendar/ReminderDetailOverlay.h"
#include "calendar/RowList.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/SwipeGestureModifier.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Transition.h"
#include "ui/ZStack.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using ui::Animation;
using ui::Font;
using ui::colors::withOpacity;

namespace {

// The right column gives way when the row is short of room, so that it
// never pushes the month grid aside.
class DayColumn : public ui::VStack {
public:
    DayColumn() : ui::VStack(10, Qt::AlignLeft) {}
    bool isCompressible() const override { return true; }
};

ui::ScrollView* scrolling(ui::View* rows, const QString& name)
{
    auto* scroll = new ui::ScrollView(Qt::Vertical);
    scroll->setObjectName(name);
    scroll->setShowsIndicators(true);
    scroll->setContent(rows);
    return scroll;
}

// The locale's long date without its weekday and with the short month name:
// "MMM d, yyyy" in American English.
QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*(?<!d)d{3,4}(?!d)[,.\\s]*"));
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The locale's short time without seconds (some locales, the C one among
// them, keep them in their short form).
QString shortTimeFormat(const QLocale& locale)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

QDate localDay(const QDateTime& instant)
{
    return instant.toLocalTime().date();
}

} // namespace

CalendarView::CalendarView(CalendarManager& calendarManager, std::function<void()> onDismiss, QGraphicsItem* parent)
    : ui::View(parent), calendarManager_(calendarManager), onDismiss_(std::move(onDismiss))
{
    setObjectName(QStringLiteral("CalendarView"));
    build();
    refresh();
    connect(&calendarManager_, &CalendarManager::changed, this, [this] { refresh(); });
}

CalendarView::~CalendarView() = default;

// ---- formatting

QString CalendarView::monthYearString(const QDateTime& date)
{
    return QLocale().toString(localDay(date), QStringLiteral("MMMM yyyy"));
}

QString CalendarView::dateString(const QDateTime& date)
{
    return QLocale().toString(localDay(date), QStringLiteral("dddd, MMM d"));
}

QString CalendarView::timeString(const QDateTime& date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime().time(), shortTimeFormat(locale));
}

QString CalendarView::dateTimeString(const QDateTime& date)
{
    const QLocale locale;
    return locale.toString(localDay(date), mediumDateFormat(locale)) + QStringLiteral(", ") + timeString(date);
}

std::optional<QDateTime> CalendarView::dueDate(const platform::Reminder& reminder)
{
    return reminder.dueDateComponents ? reminder.dueDateComponents->date() : std::nullopt;
}

bool CalendarView::isOverdue(const platform::Reminder& reminder, const QDateTime& now)
{
    const auto due = dueDate(reminder);
    return due && *due < now;
}

// ---- view state

void CalendarView::setSelectedTab(int tab, const Animation& animation)
{
    if (selectedTab_ == tab)
        return;
    selectedTab_ = tab;
    refresh(animation);
}

void CalendarView::setSelectedEvent(platform::EventRef event, const Animation& animation)
{
    if (selectedEvent_ == event)
        return;
    selectedEvent_ = std::move(event);
    refreshCards(animation);
}

void CalendarView::setSelectedReminder(platform::ReminderRef reminder, const Animation& animation)
{
    if (selectedReminder_ == reminder)
        return;
    selectedReminder_ = std::move(reminder);
    refreshCards(animation);
}

// ---- layout

void CalendarView::build()
{
    ui::View::Batch batch;
    setFlexible(true, true);

    stack_ = new ui::VStack(0, Qt::AlignHCenter);
    stack_->setObjectName(QStringLiteral("CalendarView.stack"));
    stack_->setFlexible(true, true);
    stack_->addSubview(buildHeader());
    accessPane_ = buildAccessPane();
    stack_->addSubview(accessPane_);
    contentRow_ = buildContentRow();
    stack_->addSubview(contentRow_);
    stack_->addSpacer(0);

    auto* chevron = new ui::Symbol(QStringLiteral("chevron.up"), Font::system(12, Font::Weight::bold), withOpacity(Qt::white, 0.3));
    auto* dismiss = new ui::Button(chevron, [this] { onDismiss_(); });
    dismiss->setObjectName(QStringLiteral("CalendarView.dismiss"));
    auto* dismissHolder = new ui::ZStack;
    dismissHolder->setPadding(QMarginsF(0, 0, 0, 10));
    dismissHolder->addSubview(dismiss);
    stack_->addSubview(dismissHolder);
    addSubview(stack_);

    // A swipe back over the panel closes it; the root view's closure animates.
    onSwipe(this, [this] { onDismiss_(); }, {});
}

ui::View* CalendarView::buildHeader()
{
    auto* header = new ui::HStack(8, Qt::AlignVCenter);
    header->setObjectName(QStringLiteral("CalendarView.header"));
    header->setPadding(QMarginsF(20, 30, 20, 10));
    const Font chevronFont = Font::system(12, Font::Weight::bold);
    const QColor chevronColor = withOpacity(Qt::white, 0.8);
    auto* previous = new ui::Button(new ui::Symbol(QStringLiteral("chevron.left"), chevronFont, chevronColor),
        [this] { calendarManager_.changeMonth(-1); });
    previous->setObjectName(QStringLiteral("CalendarView.previousMonth"));
    auto* next = new ui::Button(new ui::Symbol(QStringLiteral("chevron.right"), chevronFont, chevronColor),
        [this] { calendarManager_.changeMonth(1); });
    next->setObjectName(QStringLiteral("CalendarView.nextMonth"));
    monthTitle_ = new ui::Text(QString(), Font::system(14, Font::Weight::bold), Qt::white);
    monthTitle_->setObjectName(QStringLiteral("CalendarView.monthTitle"));
    header->addSubview(previous);
    header->addSpacer();
    header->addSubview(monthTitle_);
    header->addSpacer();
    header->addSubview(next);
    return header;
}

ui::View* CalendarView::buildAccessPane()
{
    auto* pane = new ui::VStack(8, Qt::AlignHCenter);
    pane->setObjectName(QStringLiteral("CalendarView.accessPane"));
    pane->setFlexible(false, true);
    pane->addSubview(new ui::Text(QStringLiteral("Calendar Access Required"), Font::system(13, Font::Weight::medium), Qt::white));
    auto* grant = new ui::Button(new ui::Text(QStringLiteral("Grant Access"), Font::system(13), ui::colors::primary()),
        [this] { calendarManager_.requestAccess(); });
    grant->setObjectName(QStringLiteral("CalendarView.grantAccess"));
    grant->setPadding(6);
    auto* fill = ui::Shape::roundedRectangle(6);
    fill->setFill(ui::colors::blue());
    grant->setBackground(fill);
    pane->addSubview(grant);
    return pane;
}

ui::View* CalendarView::buildContentRow()
{
    auto* row = new ui::HStack(15, Qt::AlignTop);
    row->setObjectName(QStringLiteral("CalendarView.content"));
    row->setPadding(QMarginsF(20, 0, 20, 0));

    grid_ = new MonthGrid(calendarManager_);
    row->addSubview(grid_);

    auto* divider = ui::Shape::rectangle();
    divider->setObjectName(QStringLiteral("CalendarView.divider"));
    divider->setFrame(1, std::nullopt);
    divider->setFill(withOpacity(Qt::white, 0.1));
    auto* dividerBack = ui::Shape::rectangle();
    dividerBack->setFill(withOpacity(Qt::white, 0.1));
    divider->setBackground(dividerBack);
    row->addSubview(divider);

    auto* column = new DayColumn;
    column->setObjectName(QStringLiteral("CalendarView.dayColumn"));
    column->setFlexible(true, false);
    column->setFrameAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* tabs = new ui::HStack(15, Qt::AlignVCenter);
    tabs->setObjectName(QStringLiteral("CalendarView.tabs"));
    tabs->setPadding(QMarginsF(0, 0, 0, 5));
    eventsTab_ = new ui::Text(QStringLiteral("Events"), Font::system(12, Font::Weight::bold), Qt::white);
    auto* eventsButton = new ui::Button(eventsTab_, [this] { setSelectedTab(events, Animation::standard()); });
    eventsButton->setObjectName(QStringLiteral("CalendarView.eventsTab"));
    remindersTab_ = new ui::Text(QStringLiteral("Reminders"), Font::system(12, Font::Weight::medium), withOpacity(Qt::white, 0.5));
    auto* remindersButton = new ui::Button(remindersTab_, [this] { showReminders(); });
    remindersButton->setObjectName(QStringLiteral("CalendarView.remindersTab"));
    tabs->addSubview(eventsButton);
    tabs->addSubview(remindersButton);
    tabs->addSpacer();
    column->addSubview(tabs);

    dayTitle_ = new ui::Text(QString(), Font::system(11, Font::Weight::semibold), withOpacity(Qt::white, 0.7));
    dayTitle_->setObjectName(QStringLiteral("CalendarView.dayTitle"));
    column->addSubview(dayTitle_);

    body_ = new ui::ZStack(Qt::AlignTop | Qt::AlignLeft);
    body_->setObjectName(QStringLiteral("CalendarView.body"));
    body_->setFlexible(true, true);
    body_->setFrameAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addSubview(body_);
    row->addSubview(column);
    return row;
}

void CalendarView::showReminders()
{
    setSelectedTab(reminders, Animation::standard());
    // Switching to the reminders without access asks for it, once per click.
    if (!calendarManager_.isRemindersAuthorized())
        calendarManager_.requestRemindersAccess();
}

qreal CalendarView::dayColumnWidth(qreal panelWidth)
{
    // Less the content row's insets and spacings, the grid and the divider.
    return std::max<qreal>(0, panelWidth - 2 * 20 - 200 - 2 * 15 - 1);
}

void CalendarView::setGeometry(const QRectF& rect)
{
    ui::View::Batch batch;
    if (auto* empty = dynamic_cast<EmptyStateView*>(bodyContent_))
        empty->setWidth(dayColumnWidth(rect.width()));
    ui::View::setGeometry(rect);
}

// ---- lists

ui::View* CalendarView::eventList()
{
    const QList<platform::EventRef> events = calendarManager_.events();
    auto* rows = new RowList(static_cast<int>(events.size()), 8,
        [](int) { return ListRow::heightFor(ListRow::Mark::bar, true); },
        [this, events](int i) -> ui::View* {
            const platform::EventRef& event = events[i];
            if (!event)
                return nullptr;
            auto* row = new ListRow(ListRow::Mark::bar, event->calendar ? event->calendar->color : QColor(), event->title,
                timeString(event->startDate) + QStringLiteral(" - ") + timeString(event->endDate),
                withOpacity(Qt::white, 0.6), [this, event] { setSelectedEvent(event, Animation::standard()); });
            row->setObjectName(QStringLiteral("eventRow"));
            return row;
        });
    rows->setObjectName(QStringLiteral("CalendarView.eventRows"));
    return scrolling(rows, QStringLiteral("CalendarView.eventList"));
}

ui::View* CalendarView::reminderList()
{
    const QList<platform::ReminderRef> reminders = calendarManager_.reminders();
    auto* rows = new RowList(static_cast<int>(reminders.size()), 8,
        [reminders](int i) { return ListRow::heightFor(ListRow::Mark::circle, reminders[i] && dueDate(*reminders[i])); },
        [this, reminders](int i) -> ui::View* {
            const platform::ReminderRef& reminder = reminders[i];
            if (!reminder)
                return nullptr;
            const auto due = dueDate(*reminder);
            auto* row = new ListRow(ListRow::Mark::circle, ui::colors::gray(), reminder->title,
                due ? QStringLiteral("Due: ") + dateString(*due) : QString(), overdueColor(*reminder),
                [this, reminder] { setSelectedReminder(reminder, Animation::standard()); });
            row->setObjectName(QStringLiteral("reminderRow"));
            return row;
        });
    rows->setObjectName(QStringLiteral("CalendarView.reminderRows"));
    reminderRows_ = rows;
    return scrolling(rows, QStringLiteral("CalendarView.reminderList"));
}

QColor CalendarView::overdueColor(const platform::Reminder& reminder)
{
    return isOverdue(reminder, platform::get<platform::Scheduler>().now()) ? ui::colors::red() : withOpacity(Qt::white, 0.5);
}

void CalendarView::restyleReminderRows()
{
    if (!reminderRows_)
        return;
    const QList<platform::ReminderRef>& reminders = shownReminders_;
    for (auto it = reminderRows_->rows().cbegin(); it != reminderRows_->rows().cend(); ++it) {
        auto* row = static_cast<ListRow*>(it.value());
        if (it.key() < reminders.size() && reminders[it.key()])
            row->setDetailColor(overdueColor(*reminders[it.key()]));
    }
}

// ---- refresh

void CalendarView::refresh(const Animation& animation)
{
    ui::View::Batch batch;
    const bool authorized = calendarManager_.isAuthorized();
    monthTitle_->setText(monthYearString(calendarManager_.currentMonth()));
    accessPane_->setVisible(!authorized);
    contentRow_->setVisible(authorized);
    if (authorized) {
        grid_->refresh();
        const bool onEvents = selectedTab_ == events;
        eventsTab_->setFont(Font::system(12, onEvents ? Font::Weight::bold : Font::Weight::medium));
        eventsTab_->setColor(onEvents ? QColor(Qt::white) : withOpacity(Qt::white, 0.5));
        remindersTab_->setFont(Font::system(12, onEvents ? Font::Weight::medium : Font::Weight::bold));
        remindersTab_->setColor(onEvents ? withOpacity(Qt::white, 0.5) : QColor(Qt::white));
        dayTitle_->setText(onEvents ? dateString(calendarManager_.selectedDate()) : QStringLiteral("Tasks"));
        refreshBody(animation);
    }
    refreshCards(animation);
}

void CalendarView::refreshBody(const Animation& animation)
{
    Body kind = Body::enableReminders;
    if (selectedTab_ == events)
        kind = calendarManager_.events().isEmpty() ? Body::noEvents : Body::events;
    else if (calendarManager_.isRemindersAuthorized())
        kind = calendarManager_.reminders().isEmpty() ? Body::noReminders : Body::reminders;

    const bool sameData = (kind != Body::events || shownEvents_ == calendarManager_.events())
        && (kind != Body::reminders || shownReminders_ == calendarManager_.reminders());
    if (kind == bodyKind_ && sameData) {
        // Time has moved on since the rows were drawn.
        if (kind == Body::reminders)
            restyleReminderRows();
        return;
    }

    if (bodyContent_) {
        ui::View* leaving = bodyContent_;
        if (animation.isNone())
            body_->removeSubview(leaving);
        else
            ui::Transition::remove(leaving, ui::Transition::opacity(), animation, [leaving] { delete leaving; });
    }
    bodyKind_ = kind;
    shownEvents_.clear();
    shownReminders_.clear();
    reminderRows_ = nullptr;
    ui::View* content = nullptr;
    switch (kind) {
    case Body::none:
        break;
    case Body::noEvents:
        content = emptyState(QStringLiteral("No Events Today"));
        break;
    case Body::events:
        shownEvents_ = calendarManager_.events();
        content = eventList();
        break;
    case Body::noReminders:
        content = emptyState(QStringLiteral("No Reminders"));
        break;
    case Body::reminders:
        shownReminders_ = calendarManager_.reminders();
        content = reminderList();
        break;
    case Body::enableReminders: {
        auto* label = new ui::Text(QStringLiteral("Enable Reminders"), Font::system(10), ui::colors::primary());
        auto* bezel = new ui::ZStack;
        bezel->setPadding(QMarginsF(7, 2, 7, 2));
        auto* bezelFill = ui::Shape::roundedRectangle(5);
        bezelFill->setFill(withOpacity(Qt::white, 0.2));
        bezel->setBackground(bezelFill);
        bezel->addSubview(label);
        auto* button = new ui::Button(bezel, [this] { calendarManager_.requestRemindersAccess(); });
        button->setObjectName(QStringLiteral("CalendarView.enableReminders"));
        button->setPadding(6);
        auto* fill = ui::Shape::roundedRectangle(4);
        fill->setFill(ui::colors::blue());
        button->setBackground(fill);
        content = button;
        break;
    }
    }
    bodyContent_ = content;
    if (content) {
        body_->addSubview(content);
        if (!animation.isNone())
            ui::Transition::insert(content, ui::Transition::opacity(), animation);
    }
}

ui::View* CalendarView::emptyState(const QString& message) const
{
    auto* empty = new EmptyStateView(message);
    empty->setWidth(dayColumnWidth(size().width()));
    return empty;
}

void CalendarView::refreshCards(const Animation& animation)
{
    ui::View::Batch batch;
    const bool authorized = calendarManager_.isAuthorized();
    const auto place = [&](auto*& card, const auto& selection, auto make, qreal z) {
        const bool wanted = authorized && selection;
        if (card && (!wanted || card->item() != selection)) {
            // A card goes at once, without a transition.
            delete card;
            card = nullptr;
        }
        if (wanted && !card) {
            card = make(selection);
            card->setZValue(z);
            addOverlay(card);
            if (!animation.isNone())
                ui::Transition::insert(card, ui::Transition::opacity(), animation);
        }
    };
    place(eventCard_, selectedEvent_,
        [this](const platform::EventRef& event) { return new EventDetailOverlay(event, [this] { setSelectedEvent(nullptr); }); },
        3);
    place(reminderCard_, selectedReminder_,
        [this](const platform::ReminderRef& reminder) {
            return new ReminderDetailOverlay(reminder, [this] { setSelectedReminder(nullptr); });
        },
        2);
}

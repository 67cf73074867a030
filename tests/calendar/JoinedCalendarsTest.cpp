/*
 * Tests how a JoinedEventStore combines a calendars-folder store that answers at once with a
 * service store whose answers the test releases by hand, as CalendarManager sees them. The fixture
 * builds both fakes, gives each one calendar and full access, and installs the joined store as the
 * platform's EventStore before any test creates its manager. Tests then run the fake scheduler's
 * pending work and release held service answers one by one or all together, checking what the
 * manager lists or publishes after each step. A separate test checks how the two stores' access
 * statuses combine and that asking for access creates the calendars folder.
 */
#include "CalendarTitles.h"
#include "FakeEventStore.h"
#include "FakeScheduler.h"
#include "LocalZone.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "platform/JoinedEventStore.h"
#include "platform/Platform.h"
#include "platform/VdirEventStore.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using platform::AuthorizationStatus;
using platform::EntityType;

namespace {

// Qt::LocalTime reads the wall-clock hour in the process's local zone at call time; with that zone
// at Berlin's summer offset of +2 hours, berlin(2024, 6, 1, 8) is 06:00 UTC.
QDateTime berlin(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime).toUTC();
}

using testenv::titles;

// A store that answers only when the test lets it, as a busy calendar service does.
class HeldStore : public FakeEventStore {
public:
    // The query is not answered here: a closure is queued instead, and eventsMatching runs only
    // when the test releases it, so the answer reflects the store's events at release time. The
    // closure captures this, so the store must outlive every held query.
    void fetchEvents(const platform::EventPredicate& predicate, EventsCompletion completion) override
    {
        held.append([this, predicate, completion] { completion(eventsMatching(predicate), true); });
    }
    // A held reminder query, once released, runs the base class's fetch unchanged, reading the
    // store as it is at release time.
    void fetchReminders(const platform::ReminderPredicate& predicate, RemindersCompletion completion) override
    {
        held.append([this, predicate, completion] {
            FakeEventStore::fetchReminders(predicate, completion);
        });
    }
    // Answers the oldest held query.
    void answerOne()
    {
        // With nothing held this does nothing, so a test may call it without a pending query.
        if (!held.isEmpty())
            held.takeFirst()();
    }
    // Loops until the queue is empty, so a query appended while an answer is being delivered is
    // answered too.
    void answerAll()
    {
        while (!held.isEmpty())
            answerOne();
    }
    // Held answers in the order their queries arrived; answerOne depends on this order to release
    // a particular day's query first.
    QList<std::function<void()>> held;
};

// The same string fills both leading fields of the calendar; the tests compare title against it.
platform::CalendarRef calendarNamed(const QString& name)
{
    return std::make_shared<platform::Calendar>(platform::Calendar{name, name, QColor(0x11, 0x22, 0x33)});
}

// The calendars folder's store and the calendar service's, joined, before
// the tab in Berlin on 1 June 2024.
class JoinedCalendarsTest : public testing::Test {
protected:
    // Members are initialised before this body runs, so joined already holds both stores. The body
    // sets calendars and access on those same objects, then installs joined, which must happen
    // before a test constructs its CalendarManager.
    JoinedCalendarsTest()
    {
        folder->calendar = calendarNamed(QStringLiteral("folder"));
        service->calendar = calendarNamed(QStringLiteral("service"));
        // The casts give the braced list one element type; the two shared pointers have different
        // pointee types.
        for (FakeEventStore* store : {static_cast<FakeEventStore*>(folder.get()), static_cast<FakeEventStore*>(service.get())}) {
            store->eventStatus = AuthorizationStatus::fullAccess;
            store->reminderStatus = AuthorizationStatus::fullAccess;
        }
        platform::install<platform::EventStore>(joined);
    }

    // Kept for the whole test, so every berlin() call and every manager query use the same local
    // zone.
    LocalZone zone{"Europe/Berlin"};
    FakeScheduler& scheduler = testenv::scheduler();
    std::shared_ptr<FakeEventStore> folder = std::make_shared<FakeEventStore>();
    std::shared_ptr<HeldStore> service = std::make_shared<HeldStore>();
    // Declared after folder and service so both are already constructed when joined is built from
    // them.
    std::shared_ptr<platform::JoinedEventStore> joined = std::make_shared<platform::JoinedEventStore>(folder, service);
};

TEST_F(JoinedCalendarsTest, EachQueryAsksEachStoreForItsOwnCalendars)
{
    folder->addEvent("Dentist", berlin(2024, 6, 1, 8), berlin(2024, 6, 1, 9));
    service->addEvent("Standup", berlin(2024, 6, 1, 7), berlin(2024, 6, 1, 8));
    // The joined list puts the folder's calendar before the service's.
    const auto calendars = joined->calendars(EntityType::event);
    ASSERT_EQ(calendars.size(), 2);
    EXPECT_EQ(calendars[0]->title, QStringLiteral("folder")) << "the folder's first";
    EXPECT_EQ(calendars[1]->title, QStringLiteral("service"));

    CalendarManager manager;
    // The manager's queries go out when the scheduler runs; the service only holds its query here.
    scheduler.runPending();
    service->answerAll();
    scheduler.runPending();
    // Standup at 07:00 comes before Dentist at 08:00 although Dentist's store answered first, so
    // the merged list is ordered by start time, not by store.
    EXPECT_EQ(titles(manager.events()), QStringList({"Standup", "Dentist"}));
    ASSERT_EQ(folder->eventQueries.size(), 1);
    ASSERT_EQ(service->eventQueries.size(), 1);
    // Each store is asked only about its own calendar, never about the calendar of the other
    // store.
    EXPECT_EQ(folder->eventQueries[0].calendars, QList<platform::CalendarRef>({folder->calendar}));
    EXPECT_EQ(service->eventQueries[0].calendars, QList<platform::CalendarRef>({service->calendar}));
}

// The folder's events show while the service is still busy; the service's
// join them when they arrive; a refresh never shows less for a moment.
TEST_F(JoinedCalendarsTest, TheFolderShowsAtOnceAndTheServiceWhenItAnswers)
{
    folder->addEvent("Dentist", berlin(2024, 6, 1, 8), berlin(2024, 6, 1, 9));
    service->addEvent("Standup", berlin(2024, 6, 1, 7), berlin(2024, 6, 1, 8));
    CalendarManager manager;
    QList<QStringList> published;
    // Records the titles at every eventsChanged, so the test can tell whether a refresh ever
    // published a shorter list.
    QObject::connect(&manager, &CalendarManager::eventsChanged, [&] { published << titles(manager.events()); });
    scheduler.runPending();
    // Only the folder has answered, yet its event is published without waiting for the held
    // service.
    EXPECT_EQ(published, QList<QStringList>({{"Dentist"}}));
    service->answerAll();
    scheduler.runPending();
    EXPECT_EQ(published.last(), QStringList({"Standup", "Dentist"}));

    // Another application changes the service's data: the list is asked for
    // anew and keeps showing both until the whole answer is in.
    published.clear();
    service->addEvent("Review", berlin(2024, 6, 1, 10), berlin(2024, 6, 1, 11));
    // Stands in for another application's change notice; it starts a new query to both stores.
    service->changeElsewhere(EntityType::event);
    scheduler.runPending();
    // The folder has answered the refresh but the service has not: nothing is published, so the
    // list never falls back to the folder's events alone.
    EXPECT_TRUE(published.isEmpty()) << published.value(0).join(", ").toStdString();
    service->answerAll();
    scheduler.runPending();
    EXPECT_EQ(published, QList<QStringList>({{"Standup", "Dentist", "Review"}}));
}

TEST_F(JoinedCalendarsTest, TheServicesLateAnswerForADayNoLongerShownIsDropped)
{
    folder->addEvent("Monday dentist", berlin(2024, 6, 3, 8), berlin(2024, 6, 3, 9));
    service->addEvent("Monday standup", berlin(2024, 6, 3, 7), berlin(2024, 6, 3, 8));
    service->addEvent("Tuesday standup", berlin(2024, 6, 4, 7), berlin(2024, 6, 4, 8));
    CalendarManager manager;
    scheduler.runPending();
    service->answerAll();
    scheduler.runPending();

    // Monday's query goes to both stores; the service's answer stays held.
    manager.selectDate(berlin(2024, 6, 3, 12));
    scheduler.runPending();
    // Only the folder's event shows while the service still holds Monday's query.
    EXPECT_EQ(titles(manager.events()), QStringList({"Monday dentist"}));
    // The selection moves to Tuesday while Monday's service query is still held, so two queries
    // are now queued.
    manager.selectDate(berlin(2024, 6, 4, 12));
    scheduler.runPending();
    // Releases the older of the two held queries, which is Monday's.
    service->answerOne(); // Monday's
    scheduler.runPending();
    EXPECT_EQ(manager.selectedDate(), berlin(2024, 6, 4, 12));
    // Monday's late answer must not replace or join Tuesday's list, nor move the selection back.
    EXPECT_FALSE(titles(manager.events()).contains(QStringLiteral("Monday standup")));
    service->answerOne(); // Tuesday's
    scheduler.runPending();
    // Tuesday has no folder event, so once Tuesday's answer arrives the list is that answer alone.
    EXPECT_EQ(titles(manager.events()), QStringList({"Tuesday standup"}));
}

TEST_F(JoinedCalendarsTest, RemindersOfBothStoresFolderFirstThenTheServices)
{
    folder->addReminder("Water plants", std::nullopt);
    service->addReminder("Pay rent", std::nullopt);
    // The third argument marks this reminder in a way that keeps it out of the list checked below.
    service->addReminder("Filed taxes", std::nullopt, true);
    CalendarManager manager;
    scheduler.runPending();
    EXPECT_EQ(titles(manager.reminders()), QStringList({"Water plants"}));
    service->answerAll();
    scheduler.runPending();
    // The folder's reminder stays first and the service's follows.
    EXPECT_EQ(titles(manager.reminders()), QStringList({"Water plants", "Pay rent"}));

    service->deliverNoReminders = true;
    folder->deliverNoReminders = true;
    service->changeElsewhere(EntityType::reminder);
    scheduler.runPending();
    service->answerAll();
    scheduler.runPending();
    // After a refresh in which neither store delivers reminders, the earlier list is not kept: the
    // result is empty.
    EXPECT_TRUE(manager.reminders().isEmpty()) << "neither store could be read";
}

// Access counts as granted when either store grants it; asking for it asks
// the folder's store, which makes the calendars folder.
TEST(JoinedCalendarsAccess, GrantedWhenEitherStoreGrantsIt)
{
    // Each row gives the folder's status, the service's and the expected joined status. Every row
    // agrees with this rule: full access from either store wins, otherwise the folder's status
    // stands; for example denied with restricted gives denied.
    const struct {
        AuthorizationStatus folder, service, joined;
    } cases[] = {
        {AuthorizationStatus::notDetermined, AuthorizationStatus::notDetermined, AuthorizationStatus::notDetermined},
        {AuthorizationStatus::notDetermined, AuthorizationStatus::fullAccess, AuthorizationStatus::fullAccess},
        {AuthorizationStatus::fullAccess, AuthorizationStatus::restricted, AuthorizationStatus::fullAccess},
        {AuthorizationStatus::denied, AuthorizationStatus::restricted, AuthorizationStatus::denied},
        {AuthorizationStatus::denied, AuthorizationStatus::fullAccess, AuthorizationStatus::fullAccess},
    };
    for (const auto& c : cases) {
        auto folder = std::make_shared<FakeEventStore>();
        auto service = std::make_shared<FakeEventStore>();
        folder->eventStatus = c.folder;
        service->eventStatus = c.service;
        platform::JoinedEventStore joined(folder, service);
        // The failure message prints both inputs as numbers, so a failing row can be identified.
        EXPECT_EQ(joined.authorizationStatus(EntityType::event), c.joined)
            << static_cast<int>(c.folder) << "/" << static_cast<int>(c.service);
    }

    // The folder store gets an explicit root that does not yet exist, and the service is
    // restricted, so only the folder store can grant access.
    const QString root = testenv::makeTempDir(QStringLiteral("data")) + QStringLiteral("/calendars");
    auto service = std::make_shared<FakeEventStore>();
    service->eventStatus = AuthorizationStatus::restricted;
    platform::install<platform::EventStore>(
        std::make_shared<platform::JoinedEventStore>(std::make_shared<platform::VdirEventStore>(root), service));
    CalendarManager manager;
    testenv::scheduler().runPending();
    // Neither store grants access before the request.
    EXPECT_FALSE(manager.isAuthorized());
    manager.requestAccess();
    testenv::scheduler().runPending();
    // Access follows from the folder store alone, as the service stays restricted.
    EXPECT_TRUE(manager.isAuthorized());
    EXPECT_TRUE(QFileInfo(root).isDir()) << "Grant Access makes the calendars folder";
}

} // namespace

#pragma once

#include "TestProcess.h"

#include "platform/EventStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

struct _ESourceRegistry;

// The session's calendar service on a bus of the test's own, which becomes
// this process's session bus: the bus starts the service's own registry and
// calendar factory, which keep their data in the test's home folder. Without
// the service the bus starts nothing, as on a desktop that lacks it. The
// test talks to the service as a calendar application does, through libecal.
// A process has one session bus: make this before anything uses it.
class TestCalendarService {
public:
    explicit TestCalendarService(bool withService = true);
    ~TestCalendarService();
    TestCalendarService(const TestCalendarService&) = delete;
    TestCalendarService& operator=(const TestCalendarService&) = delete;

    bool isRunning() const { return !address_.isEmpty() && (!withService_ || started_); }
    // The bus's address, for the programs the test starts.
    QString address() const { return address_; }
    QString error() const { return error_; }

    // A new calendar or task list with its name and colour ("#rrggbb"),
    // opened by the backend named; answers its UID, or nothing.
    QString addCalendar(const QString& name, const QString& color,
        platform::EntityType type = platform::EntityType::event, const QString& backend = QStringLiteral("local"));
    void setCalendar(const QString& calendar, const QString& name, const QString& color);
    // Puts every calendar made here out of use, so the next test of the
    // process starts from the service's own calendars.
    void removeCalendars();

    // A VEVENT or VTODO given as its text; each answers nothing, or the error.
    QString add(const QString& calendar, const QByteArray& component);
    // With onlyThisOccurrence, the component names one occurrence of a series
    // (RECURRENCE-ID) and changes that one alone.
    QString modify(const QString& calendar, const QByteArray& component, bool onlyThisOccurrence = false);
    QString remove(const QString& calendar, const QString& uid);
    // A VTIMEZONE that the calendar's items may name.
    QString addZone(const QString& calendar, const QByteArray& zone);
    // Many items at once, as an import does.
    QString addAll(const QString& calendar, const QList<QByteArray>& components);

    // Ends the service's processes; the next client starts them afresh.
    void stopService();
    // Listens to the calendar's changes as another application would; the
    // steady clock (ms) when it last heard of one.
    void watch(const QString& calendar);
    qint64 lastHeard() const { return lastHeard_; }

private:
    void* client(const QString& calendar, QString& why);
    // Started on first use, again after stopService.
    _ESourceRegistry* registry();

    bool withService_;
    QTemporaryDir folder_;
    TestProcess daemon_;
    QString address_;
    QString error_;
    _ESourceRegistry* registry_ = nullptr;
    bool started_ = false;
    QHash<QString, void*> clients_;
    QHash<QString, platform::EntityType> types_;
    QList<void*> views_;
    qint64 lastHeard_ = 0;
};

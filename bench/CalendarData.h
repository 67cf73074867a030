#pragma once

#include <QString>

#include <QByteArray>

#include <functional>

// Five calendars of a thousand events each (a tenth of them repeating, in
// several zones and shapes) and two task lists of 500 to-dos: each item with
// the name of its calendar (or task list) and its VEVENT or VTODO.
void forEachCalendarItem(const std::function<void(const QString& calendar, const QByteArray& uid, const QByteArray& item)>& take);

// The same items, one per file, written once per run; returns the folder.
QString writeCalendarFolder();

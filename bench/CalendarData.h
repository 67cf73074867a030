#pragma once

#include <QString>

// Five calendars of a thousand events each (a tenth of them repeating, in
// several zones and shapes) and two task lists of 500 to-dos, one item per
// file, written once per run; returns the folder.
QString writeCalendarFolder();

#pragma once

#include "TestProcess.h"

#include <QByteArray>

// An X server of the test's own (Xvfb on a free display), gone with the object.
class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool isRunning() const { return !name_.isEmpty(); }
    // ":N", for clients of this server.
    QByteArray name() const { return name_; }
    // A process environment that points X clients at this server.
    QProcessEnvironment environment() const;

private:
    TestProcess server_;
    QByteArray name_;
};

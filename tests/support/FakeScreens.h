#pragma once

#include "platform/Screens.h"

// Screens the test sets; each set is one change of the screen parameters.
// The pointer is where the test puts it.
class FakeScreens : public platform::Screens {
    Q_OBJECT
public:
    QList<Screen> screens() const override { return screens_; }
    QPointF pointerLocation() const override { return pointer; }
    void set(const QList<Screen>& screens)
    {
        screens_ = screens;
        Q_EMIT changed();
    }

    QPointF pointer;

private:
    QList<Screen> screens_;
};

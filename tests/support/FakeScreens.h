#pragma once

#include "platform/Screens.h"

// Screens the test sets; each set is one change of the screen parameters.
class FakeScreens : public platform::Screens {
    Q_OBJECT
public:
    QList<Screen> screens() const override { return screens_; }
    void set(const QList<Screen>& screens)
    {
        screens_ = screens;
        Q_EMIT changed();
    }

private:
    QList<Screen> screens_;
};

#pragma once

#include "platform/LoginItems.h"

#include <QStringList>

// A login-item registration in memory that can be told to fail.
class FakeLoginItems : public platform::LoginItems {
public:
    Status status() const override { return status_; }
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    Status status_ = Status::notRegistered;
    std::optional<QString> failure; // answered by the next calls while set
    QStringList calls;
};

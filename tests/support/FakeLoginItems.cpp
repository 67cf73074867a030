#include "FakeLoginItems.h"

std::optional<QString> FakeLoginItems::registerApp()
{
    calls << QStringLiteral("register");
    if (failure)
        return failure;
    status_ = Status::enabled;
    return std::nullopt;
}

std::optional<QString> FakeLoginItems::unregisterApp()
{
    calls << QStringLiteral("unregister");
    if (failure)
        return failure;
    status_ = Status::notRegistered;
    return std::nullopt;
}

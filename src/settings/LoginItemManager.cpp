/*
 * Forwards the start-at-login switch to the platform::LoginItems that platform::get supplies:
 * reading compares its status with enabled, and writing registers or unregisters and logs any
 * returned error, which never reaches the caller.
 */
#include "settings/LoginItemManager.h"

#include "platform/Log.h"
#include "platform/LoginItems.h"
#include "platform/Platform.h"

LoginItemManager& LoginItemManager::shared()
{
    static LoginItemManager instance;
    return instance;
}

bool LoginItemManager::isEnabled() const
{
    return platform::get<platform::LoginItems>().status() == platform::LoginItems::Status::enabled;
}

void LoginItemManager::setIsEnabled(bool enabled)
{
    auto& items = platform::get<platform::LoginItems>();
    const auto error = enabled ? items.registerApp() : items.unregisterApp();
    if (error)
        platform::log(QStringLiteral("LoginItemManager: Error setting login item: ") + *error);
}

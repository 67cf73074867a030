#pragma once

// Switches whether the application starts at login. Keeps no state: the
// system's registration is the only record.
class LoginItemManager {
public:
    static LoginItemManager& shared();

    bool isEnabled() const;
    // Registers or unregisters, without comparing with the current state first.
    void setIsEnabled(bool enabled);

private:
    LoginItemManager() = default;
};

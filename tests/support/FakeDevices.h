#pragma once

#include "platform/AudioDevices.h"
#include "platform/Radios.h"

// Radios the test sets; each look is counted.
class FakeRadios : public platform::Radios {
public:
    std::optional<bool> bluetooth;
    std::optional<bool> wifi;
    int looks = 0;

    std::optional<bool> bluetoothPower() override
    {
        ++looks;
        return bluetooth;
    }
    std::optional<bool> wifiPower() override
    {
        ++looks;
        return wifi;
    }
};

// Sound devices the test sets.
class FakeAudioDevices : public platform::AudioDevices {
public:
    QList<Device> list;

    QList<Device> devices() override { return list; }
};

#pragma once

#include "TestProcess.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

// A sound server of the test's own (pulseaudio), whose one microphone hears
// what its null sink plays; not running where pulseaudio is not installed.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // For PULSE_SERVER: "unix:/…/native".
    QByteArray address() const { return address_; }

private:
    QTemporaryDir dir_;
    TestProcess daemon_;
    QByteArray address_;
};

namespace testenv {

// In a fresh run of the test program whose microphone is a private sound
// server's: `listen` makes something that hears the microphone, waits until
// it has, and lets it go, which must end nothing but itself. Skipped where
// pulseaudio is not installed.
void expectCleanEndWhileListening(const std::function<void(std::atomic<bool>& heard)>& listen);

} // namespace testenv

#pragma once

#include <QString>
#include <QStringList>

class FakeScheduler;
class FakeLoginItems;
class FakePasteboard;
class FakeEventStore;
class FakeSounds;
class FakeScreens;
class FakeRadios;
class FakeAudioDevices;
class FakeWindowSystem;
class FakeScriptHost;
class FakeNowPlayingInfo;
class FakeFileOperations;
class FakeTrash;
class FakeInputMonitors;
class FakeResponder;
class FakeAccessibility;
class FakeWorkspace;
class FakeCapture;
class FakeAudioInput;
class FakeSpeechRecognizers;
class FakeKeyEvents;
class FakeSharing;
class FakeDragSource;
class FakeOpenPanel;
class FakeCommandHost;
class FakeRandom;
namespace platform {
class Defaults;
}

// Every test starts with a fresh set of fakes in the platform registry and an
// empty log capture; these reach the current ones.
namespace testenv {

void installFakes();

FakeScheduler& scheduler();
platform::Defaults& defaults();
FakeLoginItems& loginItems();
FakePasteboard& pasteboard();
FakeEventStore& eventStore();
FakeSounds& sounds();
FakeScreens& screens();
FakeRadios& radios();
FakeAudioDevices& audioDevices();
FakeWindowSystem& windowSystem();
FakeScriptHost& scriptHost();
FakeNowPlayingInfo& nowPlayingInfo();
FakeFileOperations& fileOperations();
FakeTrash& trash();
FakeInputMonitors& input();
FakeResponder& responder();
FakeAccessibility& accessibility();
FakeWorkspace& workspace();
FakeCapture& capture();
FakeAudioInput& audioInput();
FakeSpeechRecognizers& speechRecognizers();
FakeKeyEvents& keyEvents();
FakeSharing& sharing();
FakeDragSource& dragSource();
FakeOpenPanel& openPanel();
FakeCommandHost& commandHost();
FakeRandom& random();

// Lines logged since the test began.
QStringList logLines();
void clearLog();
bool logged(const QString& line);

// A fresh folder under the test run's temporary root.
QString makeTempDir(const QString& name = QStringLiteral("t"));
// The temporary root that stands in for $HOME and the XDG folders.
QString homeDir();

} // namespace testenv

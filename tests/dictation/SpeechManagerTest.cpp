#include "FakeDesktop.h"
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "dictation/SpeechManager.h"

#include <gtest/gtest.h>

TEST(SpeechManager, WithoutAnEngineEveryStartTakesTheFailurePath)
{
    testenv::accessibility().trusted = false;
    SpeechManager speech;
    EXPECT_EQ(testenv::logLines(), QStringList({"SpeechManager: Initializing...", "SpeechManager: speechRecognizer is nil!",
                                       "SpeechManager: Init complete."}));
    EXPECT_TRUE(speech.isAuthorized());

    testenv::clearLog();
    speech.startRecording();
    EXPECT_EQ(testenv::logLines(),
        QStringList({"SpeechManager: startRecording called",
            "SpeechManager: WARNING: Accessibility Permissions Missing! Dictation will not paste.",
            "SpeechManager: AudioEngine start failed: no audio input engine"}));
    EXPECT_FALSE(speech.isRecording());

    testenv::clearLog();
    speech.stopRecording();
    EXPECT_TRUE(testenv::logLines().isEmpty()) << "nothing runs, so nothing stops";
    speech.startMonitoring();
    EXPECT_EQ(testenv::logLines(), QStringList({"SpeechManager: Starting Monitoring...",
                                       "SpeechManager: Monitoring start failed: no audio input engine"}));
}

TEST(SpeechManager, MicrophoneAccessDecisions)
{
    testenv::capture().audioAccess = platform::Capture::Authorization::denied;
    SpeechManager speech;
    EXPECT_FALSE(speech.isAuthorized());
    testenv::clearLog();
    speech.startMonitoring();
    EXPECT_EQ(testenv::logLines(), QStringList({"SpeechManager: Mic Access Denied"}));

    testenv::capture().audioAccess = platform::Capture::Authorization::notDetermined;
    SpeechManager undecided;
    testenv::capture().answer(true);
    EXPECT_FALSE(undecided.isAuthorized());
    testenv::scheduler().runPending();
    EXPECT_TRUE(undecided.isAuthorized());
}

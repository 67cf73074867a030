#include "FakeDesktop.h"
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "camera/CameraManager.h"

#include <gtest/gtest.h>

using Authorization = platform::Capture::Authorization;

TEST(CameraManager, AccessDecidesThePermissionAndTheCameraInput)
{
    const struct {
        Authorization status;
        bool granted;
        int inputs;
    } cases[] = {
        {Authorization::authorized, true, 1},
        {Authorization::denied, false, 0},
        {Authorization::restricted, false, 0},
    };
    for (const auto& c : cases) {
        testenv::installFakes();
        testenv::capture().videoAccess = c.status;
        CameraManager camera;
        EXPECT_EQ(camera.permissionGranted(), c.granted);
        EXPECT_EQ(testenv::capture().cameraInputs, 0) << "configured on the session queue, not inline";
        testenv::scheduler().runPending();
        EXPECT_EQ(testenv::capture().cameraInputs, c.inputs);
        EXPECT_EQ(testenv::capture().microphoneInputs, 1);
    }
}

TEST(CameraManager, UndecidedAccessIsAskedAndTheAnswerLandsOnTheMainQueue)
{
    testenv::capture().videoAccess = Authorization::notDetermined;
    testenv::capture().audioAccess = Authorization::notDetermined;
    CameraManager camera;
    ASSERT_EQ(testenv::capture().requests.size(), 2u);
    testenv::capture().answer(true);
    EXPECT_FALSE(camera.permissionGranted()) << "set after the hop to the main queue";
    testenv::capture().answer(false);
    testenv::scheduler().runPending();
    EXPECT_TRUE(camera.permissionGranted());
    EXPECT_EQ(testenv::capture().cameraInputs, 1);
    EXPECT_EQ(testenv::capture().microphoneInputs, 0);
}

TEST(CameraManager, MissingDevicesAreSkippedQuietlyAndInputErrorsLogged)
{
    testenv::capture().hasCamera = false;
    {
        CameraManager camera;
        testenv::scheduler().runPending();
        EXPECT_TRUE(testenv::logLines().isEmpty());
    }
    testenv::capture().hasCamera = true;
    testenv::capture().inputError = QStringLiteral("busy");
    CameraManager camera;
    testenv::scheduler().runPending();
    EXPECT_EQ(testenv::logLines(), QStringList({"Camera Input Error: busy", "Audio Input Error: busy"}));
}

TEST(CameraManager, StartAndStopRunInOrderAndOnlyWhenNeeded)
{
    CameraManager camera;
    camera.start();
    camera.start();
    EXPECT_FALSE(testenv::capture().running) << "returns at once";
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::capture().running);
    EXPECT_EQ(testenv::capture().starts, 1);
    camera.stop();
    camera.stop();
    testenv::scheduler().runPending();
    EXPECT_EQ(testenv::capture().stops, 1);

    camera.capturePhoto();
    EXPECT_TRUE(testenv::logged("CameraManager: Photo Capture Disabled due to Crash"));
}

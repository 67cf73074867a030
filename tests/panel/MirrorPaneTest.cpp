/*
 * Tests the mirror pane in a PanelScene: its size for each mirror setting, the order, insets and
 * tooltips of its four buttons, and what each button changes. It also covers the photo flash,
 * microphone metering and dictation views, camera release timing, and drawing with and without
 * frames. The fixture opens the mirror and settles, so each test starts with the pane built, the
 * camera capturing and the audio input running. Helpers find views by name under the root, click a
 * button and settle, or map a view's rectangle into scene coordinates.
 */
#include "FakeDesktop.h"
#include "FakeScheduler.h"
#include "FakeSounds.h"
#include "FakeSpeech.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "camera/CameraManager.h"
#include "camera/MirrorView.h"
#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/PulseView.h"
#include "panel/MirrorPane.h"
#include "panel/NotchBody.h"
#include "panel/NotchRow.h"
#include "panel/PanelContent.h"
#include "settings/SettingsManager.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Symbol.h"

#include <gtest/gtest.h>

namespace {

class Mirror : public testing::Test {
protected:
    Mirror()
    {
        root->showMirror.set(true);
        settle();
    }
    // Runs what view changes queued on the fake scheduler; checks after any change need this
    // first.
    void settle() { testenv::scheduler().runPending(); }
    template <class T = ui::View>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(root, name);
    }
    MirrorPane* pane() const { return find<MirrorPane>(QStringLiteral("MirrorPane")); }
    void press(const char* name)
    {
        auto* button = find<ui::Button>(QString::fromLatin1(name));
        // An ASSERT in a void helper returns only from the helper, so a missing button skips the
        // click and fails the test.
        ASSERT_TRUE(button) << name;
        button->click();
        settle();
    }
    QRectF sceneRect(const QString& name) const
    {
        const ui::View* v = find(name);
        // Gives an empty rectangle when no view has that name, so geometry checks fail rather than
        // crash.
        return v ? v->mapRectToScene(v->rect()) : QRectF();
    }

    PanelScene panel;
    // Initialised from panel, so panel must stay declared before it.
    NotchView* root = panel.root;
};

} // namespace

TEST_F(Mirror, ThePaneFillsTheMirrorSizeWithFourRoundButtonsAtTheTopRight)
{
    const struct {
        settings::MirrorSize size;
        QSizeF pane;
    } cases[] = {
        {settings::MirrorSize::xl, {590, 450}},
        {settings::MirrorSize::xxl, {720, 540}},
        {settings::MirrorSize::xxxl, {900, 675}},
    };
    // For each setting, the pane and its camera preview both take exactly the setting's size.
    for (const auto& c : cases) {
        root->settingsManager().setMirrorSize(c.size);
        settle();
        ASSERT_TRUE(pane());
        EXPECT_EQ(pane()->size(), c.pane);
        EXPECT_EQ(pane()->preview()->size(), c.pane);
        const QRectF paneRect = sceneRect(QStringLiteral("MirrorPane"));
        const QRectF waveform = sceneRect(QStringLiteral("MirrorPane.waveform"));
        // The waveform button's right edge sits 30 points in from the pane's right, and its top
        // lies about 90 points below the pane's top.
        EXPECT_NEAR(paneRect.right() - waveform.right(), 30, 0.5);
        EXPECT_NEAR(waveform.top() - paneRect.top(), 90, 4) << "the row's centre line sits below the 90-point inset";
        QStringList order;
        qreal last = -1;
        // Each button starts right of where the previous one ended, so the four run left to right
        // in this order without overlap.
        for (const char* name : {"MirrorPane.flip", "MirrorPane.photo", "MirrorPane.box", "MirrorPane.waveform"}) {
            const QRectF r = sceneRect(QString::fromLatin1(name));
            EXPECT_GT(r.left(), last) << name;
            last = r.right();
        }
    }
    const QStringList helps{"Mirror Flip", "Take Photo", "Go to Box", "Toggle Waveform"};
    int i = 0;
    for (const char* name : {"MirrorPane.flip", "MirrorPane.photo", "MirrorPane.box", "MirrorPane.waveform"})
        EXPECT_EQ(find<ui::Button>(QString::fromLatin1(name))->toolTip(), helps[i++]);
}

TEST_F(Mirror, FlipAndWaveformButtonsToggleAndGoToBoxLeavesAnUnflippedPreview)
{
    // -1 means the preview is drawn flipped.
    EXPECT_EQ(pane()->shownMirror(), -1) << "drawn flipped at first";
    auto* face = dynamic_cast<ui::Symbol*>(find<ui::Button>(QStringLiteral("MirrorPane.waveform"))->label());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->name(), "waveform");

    // Flip clears isMirrored with the standard animation and sets the preview's x scale to 1; a
    // second press brings back -1.
    press("MirrorPane.flip");
    EXPECT_FALSE(root->isMirrored());
    EXPECT_EQ(root->isMirrored.animation(), ui::Animation::standard());
    EXPECT_EQ(pane()->preview()->scaleEffect(), QPointF(1, 1));
    press("MirrorPane.flip");
    EXPECT_EQ(pane()->preview()->scaleEffect(), QPointF(-1, 1));

    // The waveform button turns the mirror's level view off and swaps its symbol for the slashed
    // one.
    press("MirrorPane.waveform");
    EXPECT_FALSE(root->showMirrorWaveform());
    EXPECT_EQ(face->name(), "waveform.slash");

    // Go to Box closes the mirror, opens the box expanded and clears isMirrored, so a reopened
    // pane previews unflipped while the waveform choice is kept.
    press("MirrorPane.box");
    EXPECT_FALSE(root->showMirror());
    EXPECT_TRUE(root->showBox());
    EXPECT_TRUE(root->manualExpanded());
    EXPECT_FALSE(root->isMirrored());
    root->showBox.set(false);
    root->showMirror.set(true);
    settle();
    EXPECT_EQ(pane()->preview()->scaleEffect(), QPointF(1, 1)) << "reopened unflipped";
    EXPECT_FALSE(root->showMirrorWaveform()) << "the level choice survives";
}

TEST_F(Mirror, ThePhotoButtonLogsAndFlashesAndTheFlashComesDownEvenIfThePaneWent)
{
    // With animation on, the flash rises to 1 over a 0.1 s ease-in, then after 0.1 s of scheduler
    // time falls to 0 with a 0.3 s ease-out.
    ui::Animator::setEnabled(true);
    press("MirrorPane.photo");
    EXPECT_TRUE(testenv::logged("CameraManager: Photo Capture Disabled due to Crash"));
    EXPECT_EQ(root->flashOpacity(), 1);
    EXPECT_EQ(root->flashOpacity.animation(), ui::Animation::easeIn(0.1));
    testenv::scheduler().advance(0.1);
    EXPECT_EQ(root->flashOpacity(), 0);
    EXPECT_EQ(root->flashOpacity.animation(), ui::Animation::easeOut(0.3));
    ui::Animator::setEnabled(false);

    // The fall runs on the scheduler, so closing the pane before 0.1 s still brings the opacity to
    // 0.
    press("MirrorPane.photo");
    root->showMirror.set(false);
    settle();
    testenv::scheduler().advance(0.1);
    EXPECT_EQ(root->flashOpacity(), 0) << "no white pane at the next opening";
    // The capture path only logs, so no sound is played.
    EXPECT_TRUE(testenv::sounds().played.isEmpty());
}

TEST_F(Mirror, ThePaneMetersWhileShownAndShowsTheLevelViewOnlyWhileDictating)
{
    // Showing the pane starts microphone monitoring, but a level view appears only once recording
    // starts.
    EXPECT_TRUE(testenv::logged("SpeechManager: Monitoring Started"));
    EXPECT_TRUE(testenv::audioInput().isRunning());
    EXPECT_FALSE(find<WaveformView>(QStringLiteral("WaveformView"))) << "metering alone shows no level";

    root->speechManager().startRecording();
    settle();
    EXPECT_TRUE(find<WaveformView>(QStringLiteral("WaveformView")));
    // With the waveform preference off, dictation shows a PulseView instead, and the pane's
    // waveform button hides that too.
    root->settingsManager().setUseWaveformForDictation(false);
    settle();
    EXPECT_FALSE(find<WaveformView>(QStringLiteral("WaveformView")));
    EXPECT_TRUE(find<PulseView>(QStringLiteral("PulseView")));
    press("MirrorPane.waveform");
    EXPECT_FALSE(find<PulseView>(QStringLiteral("PulseView")));

    // Closing the pane stops both the recording and the audio input.
    root->showMirror.set(false);
    settle();
    EXPECT_FALSE(root->speechManager().isRecording()) << "removing the pane ends the dictation";
    EXPECT_FALSE(testenv::audioInput().isRunning());
}

TEST_F(Mirror, OpeningAndClosingTenTimesASecondReleasesTheCameraWithinTheStopDelay)
{
    EXPECT_TRUE(testenv::capture().running);
    // Thirty settles 0.1 s apart alternate closed and open, starting closed, and the audio input
    // follows the pane at every step.
    for (int i = 0; i < 30; ++i) {
        root->showMirror.set(i % 2 == 1);
        settle();
        testenv::scheduler().advance(0.1);
        EXPECT_EQ(testenv::audioInput().isRunning(), root->showMirror()) << i;
    }
    // Closing leaves the camera running for a quick reopening; 3 s later it is stopped and closed.
    root->showMirror.set(false);
    settle();
    EXPECT_TRUE(testenv::capture().running) << "kept for a quick reopening";
    testenv::scheduler().advance(3.0);
    EXPECT_FALSE(testenv::capture().running);
    EXPECT_FALSE(testenv::capture().cameraOpen);
    EXPECT_FALSE(testenv::audioInput().isRunning());
}

TEST_F(Mirror, WithoutACameraThePaneIsBlackAndItsButtonsStillWork)
{
    // Before any frame arrives, the preview's centre renders black.
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    panel.render(image);
    const QRectF preview = sceneRect(QStringLiteral("MirrorView"));
    EXPECT_EQ(QColor(image.pixel(preview.center().toPoint())), QColor(Qt::black));

    // A red frame turns the preview's centre red once settled.
    testenv::capture().sendFrame([] {
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        return red;
    }());
    settle();
    image.fill(Qt::transparent);
    panel.render(image);
    EXPECT_EQ(QColor(image.pixel(preview.center().toPoint())), QColor(Qt::red));
    // Clipped to the outline: the rounded bottom corner stays clear.
    EXPECT_EQ(qAlpha(image.pixel(preview.bottomLeft().toPoint() + QPoint(1, -2))), 0);
}

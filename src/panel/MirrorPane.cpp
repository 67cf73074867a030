/*
 * Builds the camera tab as four layers stacked in order: the preview, the button column, a layer
 * for the dictation level view, and a white flash rectangle. Three animated values carry the root
 * view's mirror flag, flash opacity and box-button scale onto the preview's horizontal scale, the
 * flash's opacity and the box button. refresh retargets them whenever the root's state changes.
 * refreshLevel builds or drops the level view as the waveform toggle, the recording state or the
 * dictation style changes. Construction starts microphone monitoring, and disappear, which the
 * destructor also runs, stops recording once.
 */
#include "panel/MirrorPane.h"

#include "camera/CameraManager.h"
#include "camera/MirrorView.h"
#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/PulseView.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"

#include <QPointer>

using ui::Animation;

namespace {
// The row's two insets of 45 from the top and 15 from the trailing edge.
constexpr qreal rowTop = 90;
constexpr qreal rowTrailing = 30;
// This is the same 39-point drop that NotchRow gives its own dictation meter.
constexpr qreal levelTop = 39;

void passPointerThrough(ui::View* view)
{
    // Taking no buttons and no hover lets clicks fall through the level view and the flash, which
    // lie above the buttons, to the buttons beneath.
    view->setAcceptedMouseButtons(Qt::NoButton);
    view->setAcceptHoverEvents(false);
}
} // namespace

MirrorPane::MirrorPane(NotchView& root, QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignCenter, parent), root_(root), speech_(&root.speechManager()), preview_(new MirrorView(root.cameraManager())),
      levelLayer_(new ui::ZStack(Qt::AlignTop)), flashShape_(ui::Shape::rectangle()),
      mirror_(root.isMirrored() ? -1 : 1, [this](double v) { preview_->setScaleEffect(v, 1); }),
      flash_(root.flashOpacity(), [this](double v) { flashShape_->setOpacity(v); }),
      boxScale_(root.boxButtonScale(), [this](double v) {
          // box_ is assigned later in the constructor body, so this listener has to tolerate it
          // still being null.
          if (box_)
              box_->setScaleEffect(v, v);
      })
{
    setObjectName(QStringLiteral("MirrorPane"));
    setFlexible(true, true);

    // 1: the picture.
    preview_->setFlexible(true, true);
    // The starting value is applied directly so the preview is flipped from the first frame.
    preview_->setScaleEffect(mirror_.value(), 1);
    addSubview(preview_);

    // 2: the buttons, gathered at the top right.
    auto* column = new ui::VStack(ui::Stack::defaultSpacing, Qt::AlignHCenter);
    column->setObjectName(QStringLiteral("MirrorPane.buttons"));
    column->setFlexible(true, true);
    column->setPadding(QMarginsF(0, rowTop, rowTrailing, 0));
    auto* row = new ui::HStack(12, Qt::AlignVCenter);
    row->setFlexible(true, false);
    row->addSpacer();
    // One standard animation is copied into every button action, so all the state changes they
    // make move the same way.
    const Animation a = Animation::standard();
    row->addSubview(roundButton("MirrorPane.flip", QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Mirror Flip"),
        [this, a] { root_.isMirrored.set(!root_.isMirrored(), a); }));

    auto* ring = ui::Shape::circle();
    ring->setStroke(Qt::white, 2);
    ring->setFrame(26, 26);
    auto* disc = ui::Shape::circle();
    disc->setFill(Qt::white);
    disc->setFrame(20, 20);
    for (ui::Shape* s : {ring, disc})
        s->setShadow(ui::Shadow(QColor(0, 0, 0, 84), 2));
    auto* shutter = new ui::ZStack;
    shutter->addSubview(ring);
    shutter->addSubview(disc);
    // Inside this lambda the name photo would find the local Button being declared, so this->photo
    // is needed to reach the member function.
    auto* photo = new ui::Button(shutter, [this] { this->photo(); });
    photo->setObjectName(QStringLiteral("MirrorPane.photo"));
    photo->setHelp(QStringLiteral("Take Photo"));
    row->addSubview(photo);

    // The box button leaves the mirror, clears mirroring and opens the box tab expanded, all with
    // the same animation. It is kept in box_ so that boxScale_ can scale it.
    box_ = roundButton("MirrorPane.box", QStringLiteral("shippingbox.fill"), QStringLiteral("Go to Box"), [this, a] {
        root_.showMirror.set(false, a);
        root_.isMirrored.set(false, a);
        root_.showBox.set(true, a);
        root_.manualExpanded.set(true, a);
    });
    box_->setScaleEffect(boxScale_.value(), boxScale_.value());
    row->addSubview(box_);
    // This button is created with no symbol. Its glyph is stored in waveformFace_ so that refresh
    // can show waveform or waveform.slash.
    row->addSubview(roundButton("MirrorPane.waveform", QString(), QStringLiteral("Toggle Waveform"),
        [this, a] { root_.showMirrorWaveform.set(!root_.showMirrorWaveform(), a); }, &waveformFace_));
    column->addSubview(row);
    column->addSpacer();
    addSubview(column);

    // 3: the level view while dictating.
    levelLayer_->setObjectName(QStringLiteral("MirrorPane.level"));
    levelLayer_->setFlexible(true, true);
    levelLayer_->setPadding(QMarginsF(0, levelTop, 0, 0));
    passPointerThrough(levelLayer_);
    addSubview(levelLayer_);

    // 4: the flash.
    flashShape_->setObjectName(QStringLiteral("MirrorPane.flash"));
    flashShape_->setFill(Qt::white);
    flashShape_->setOpacity(flash_.value());
    passPointerThrough(flashShape_);
    addSubview(flashShape_);

    refresh();
    connect(&root, &NotchView::stateChanged, this, &MirrorPane::refresh);
    connect(&root.speechManager(), &SpeechManager::changed, this, &MirrorPane::refreshLevel);
    connect(&root.settingsManager(), &SettingsManager::useWaveformForDictationChanged, this, &MirrorPane::refreshLevel);
    // Metering starts as soon as the pane is built and runs until disappear.
    root.speechManager().startMonitoring();
}

MirrorPane::~MirrorPane()
{
    disappear();
}

void MirrorPane::disappear()
{
    // The onScreen_ guard makes this run only once, so the destructor's call after an earlier
    // disappear does nothing.
    if (!onScreen_)
        return;
    onScreen_ = false;
    // At shutdown the services may have gone before the views.
    if (speech_)
        speech_->stopRecording();
}

ui::Button* MirrorPane::roundButton(
    const char* name, const QString& symbol, const QString& help, std::function<void()> action, ui::Symbol** face)
{
    auto* glyph = new ui::Symbol(symbol, ui::Font::system(10, ui::Font::Weight::bold), ui::colors::withOpacity(Qt::white, 0.9));
    glyph->setPadding(6);
    auto* circle = ui::Shape::circle();
    circle->setFill(ui::colors::withOpacity(Qt::black, 0.4));
    glyph->setBackground(circle);
    auto* button = new ui::Button(glyph, std::move(action));
    button->setObjectName(QString::fromLatin1(name));
    button->setHelp(help);
    // Callers that need to change the glyph later pass face to receive it.
    if (face)
        *face = glyph;
    return button;
}

void MirrorPane::photo()
{
    root_.cameraManager().capturePhoto();
    // The flash rises over 0.1 seconds, and the scheduled step below starts its 0.3-second fall at
    // that same moment.
    root_.flashOpacity.set(1, Animation::easeIn(0.1));
    // Never cancelled: the flash must come down even when the pane has gone.
    platform::get<platform::Scheduler>().after(0.1, [root = QPointer<NotchView>(&root_)] {
        if (root)
            root->flashOpacity.set(0, Animation::easeOut(0.3));
    });
}

void MirrorPane::refresh()
{
    const double mirror = root_.isMirrored() ? -1 : 1;
    // Each value is retargeted only when its target differs, so an unrelated state change does not
    // restart a running animation.
    if (mirror_.target() != mirror)
        mirror_.set(mirror, root_.isMirrored.animation());
    if (flash_.target() != root_.flashOpacity())
        flash_.set(root_.flashOpacity(), root_.flashOpacity.animation());
    if (boxScale_.target() != root_.boxButtonScale())
        boxScale_.set(root_.boxButtonScale(), root_.boxButtonScale.animation());
    // waveformFace_ is set by roundButton before the constructor's first refresh, so it is never
    // null here.
    waveformFace_->setName(root_.showMirrorWaveform() ? QStringLiteral("waveform") : QStringLiteral("waveform.slash"));
    refreshLevel();
}

void MirrorPane::refreshLevel()
{
    ui::View::Batch batch;
    // The level view is wanted only while the waveform toggle is on and speech is recording.
    const bool wanted = root_.showMirrorWaveform() && root_.speechManager().isRecording();
    const bool bars = root_.settingsManager().useWaveformForDictation();
    // A style change forces a rebuild. For example, switching to bars while a pulse is shown
    // removes the pulse here, and the next block builds a WaveformView.
    if (level_ && (!wanted || bars != levelBars_)) {
        levelLayer_->removeSubview(level_);
        level_ = nullptr;
        // pulse_ lives inside level_, so it is forgotten along with it.
        pulse_ = nullptr;
    }
    if (wanted && !level_) {
        // levelBars_ records which style the view was built with, for the comparison above on
        // later calls.
        levelBars_ = bars;
        auto* column = new ui::VStack(ui::Stack::defaultSpacing, Qt::AlignHCenter);
        column->setFlexible(true, true);
        if (bars) {
            column->addSubview(new WaveformView(root_.speechManager()));
        } else {
            auto* holder = new ui::ZStack;
            holder->setFrame(60, 60);
            pulse_ = new PulseView(root_.speechManager().audioLevel(), Qt::white, 50, 100);
            holder->addSubview(pulse_);
            column->addSubview(holder);
        }
        column->addSpacer();
        level_ = column;
        passPointerThrough(level_);
        levelLayer_->addSubview(level_);
    }
    // Only the pulse has the level pushed to it; on each speech change an existing pulse gets the
    // latest audio level.
    if (pulse_)
        pulse_->setAudioLevel(root_.speechManager().audioLevel());
}

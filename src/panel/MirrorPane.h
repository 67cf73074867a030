#pragma once

#include "ui/AnimatedValue.h"
#include "ui/ZStack.h"

#include <QPointer>

class MirrorView;
class NotchView;
class PulseView;
class SpeechManager;

namespace ui {
class Button;
class Shape;
class Symbol;
} // namespace ui

// The camera tab: the live picture filling the outline, flipped while
// mirrored, the round flip, photo, box and level-view buttons at the top
// right, the dictation level view while dictating, and the photo flash. The
// microphone is metered while the pane is on screen.
class MirrorPane : public ui::ZStack {
    Q_OBJECT
public:
    explicit MirrorPane(NotchView& root, QGraphicsItem* parent = nullptr);
    ~MirrorPane() override;

    // The pane leaves the screen: metering (or a dictation) ends. Once only.
    void disappear();

    MirrorView* preview() const { return preview_; }
    // The flash as drawn now (its animation's value).
    double shownFlash() const { return flash_.value(); }
    double shownMirror() const { return mirror_.value(); }

private:
    void refresh();
    void refreshLevel();
    void photo();
    ui::Button* roundButton(const char* name, const QString& symbol, const QString& help, std::function<void()> action,
        ui::Symbol** face = nullptr);

    NotchView& root_;
    QPointer<SpeechManager> speech_;
    MirrorView* preview_;
    ui::ZStack* levelLayer_;
    ui::View* level_ = nullptr;
    bool levelBars_ = false;
    PulseView* pulse_ = nullptr;
    ui::Shape* flashShape_;
    ui::Button* box_ = nullptr;
    ui::Symbol* waveformFace_ = nullptr;
    ui::AnimatedValue mirror_;
    ui::AnimatedValue flash_;
    ui::AnimatedValue boxScale_;
    bool onScreen_ = true;
};

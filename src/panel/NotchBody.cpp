/*
 * Turns the root view's derived state into the panel's animated geometry in two deferred steps. A
 * state or service change queues one refresh on the scheduler and keeps the latest animation that
 * is not none. refresh derives the new state and sets all ten animated values towards it. Each
 * animation step then queues one apply after the frame. apply builds the notch shape from the
 * current values, scales and sizes the views, and emits panelAreaChanged when what it drew from
 * has changed. The alive_ flag, cleared in the destructor, stops queued callbacks from reaching a
 * destroyed body.
 */
#include "panel/NotchBody.h"

#include "box/BoxManager.h"
#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "media/MediaManager.h"
#include "panel/NotchRow.h"
#include "panel/NotchShape.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "settings/SettingsManager.h"
#include "settings/WindowScale.h"
#include "status/HardwareMonitor.h"
#include "ui/Animator.h"
#include "ui/FileDropArea.h"
#include "ui/Shape.h"
#include "ui/ZStack.h"


#include <cmath>

NotchBody::NotchBody(NotchView& root)
    : ui::View(&root), root_(root), frame_(new ui::FileDropArea(Qt::AlignTop)), scaled_(new ui::ZStack(Qt::AlignTop)), row_(new NotchRow(root)),
      topStrip_(ui::Shape::rectangle())
{
    setObjectName(QStringLiteral("NotchBody"));
    setFlexible(true, true);
    // Every value's steps go through scheduleApply, so ten values moving in the same frame cause
    // one apply.
    const auto follow = [this](double) { scheduleApply(); };
    for (ui::AnimatedValue* v : {&width_, &edgeHeight_, &centerHeight_, &cornerRadius_, &margin_, &ears_, &scale_, &notchScale_,
             &rippleScale_, &rippleOpacity_})
        v->setListener(follow);

    frame_->setObjectName(QStringLiteral("NotchBody.frame"));
    frame_->setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    frame_->setOnHover([this](bool entered) { root_.panelHover(entered); });
    // Files dragged onto the panel go to the box.
    frame_->setOnTargeted([this](bool targeted) { root_.isDraggingFile.set(targeted); });
    frame_->setOnDrop([this](const ui::FileDropArea::Providers& providers) { root_.performDrop(providers); });
    scaled_->setObjectName(QStringLiteral("NotchBody.scaled"));
    scaled_->addSubview(row_);
    frame_->addSubview(scaled_);

    topStrip_->setObjectName(QStringLiteral("NotchBody.topStrip"));
    topStrip_->setFrame(topStripWidth, topStripHeight);
    // An alpha of 0.01 keeps the strip all but invisible.
    topStrip_->setFill(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.01f));
    topStrip_->setOnHover([this](bool entered) { root_.topStripHover(entered); });
    frame_->addOverlay(topStrip_, Qt::AlignTop | Qt::AlignHCenter);
    addSubview(frame_);
    // The body adds itself to the root view, which is also its parent item.
    root.addSubview(this);

    connect(&root, &NotchView::stateChanged, this, [this](const ui::Animation& a) { scheduleRefresh(a); });
    // Service changes carry no animation, so they never replace an animation that a state change
    // has left pending.
    const auto serviceChanged = [this] { scheduleRefresh(ui::Animation::none()); };
    connect(&root.hardwareMonitor(), &HardwareMonitor::changed, this, serviceChanged);
    // Of the clock, only its timers and stopwatches size the notch; of the player, only the title.
    connect(&root.clockManager(), &ClockManager::timersChanged, this, serviceChanged);
    connect(&root.clockManager(), &ClockManager::stopwatchesChanged, this, serviceChanged);
    connect(&root.speechManager(), &SpeechManager::changed, this, serviceChanged);
    connect(&root.boxManager(), &BoxManager::changed, this, serviceChanged);
    connect(&root.mediaManager(), &MediaManager::trackNameChanged, this, serviceChanged);
    connect(&root.settingsManager(), &SettingsManager::changed, this, serviceChanged);
    // The preferences the views keep under their own names announce nothing else.
    connect(&platform::get<platform::Defaults>(), &platform::Defaults::valueChanged, this, serviceChanged);

    const double s = root.settingsManager().windowScale();
    // drawn gives a different value only for a setting outside the allowed range. The setting is
    // then logged and drawn at the adjusted value, but it is not changed.
    if (settings::WindowScale::drawn(s) != s)
        platform::log(QStringLiteral("NotchView: window scale %1 is outside %2 to %3; drawing at %4")
                          .arg(platform::numberText(s), platform::numberText(settings::WindowScale::smallest), platform::numberText(settings::WindowScale::largest),
                              platform::numberText(settings::WindowScale::drawn(s))));
    // The first refresh runs at once, not queued, so the panel has its size and outline from
    // construction.
    refresh();
}

NotchBody::~NotchBody()
{
    *alive_ = false;
}

void NotchBody::scheduleRefresh(const ui::Animation& animation)
{
    // A none animation keeps the pending one: a state change asking for an animation, followed by
    // a service change in the same turn, still moves with that animation.
    if (!animation.isNone())
        pending_ = animation;
    // Further requests before the queued refresh runs only update pending_.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    platform::get<platform::Scheduler>().async([alive = std::weak_ptr<bool>(alive_), this] {
        // The lock fails once the body's shared pointer is gone, and *token is false from the
        // moment the destructor starts; either way the callback does nothing.
        if (const auto token = alive.lock(); token && *token)
            refresh();
    });
}

void NotchBody::refresh()
{
    // The flag is cleared first, so a change raised during this refresh queues another one.
    refreshQueued_ = false;
    const ui::Animation change = pending_.value_or(ui::Animation::none());
    pending_.reset();
    const NotchView::Derived before = derived_;
    derived_ = root_.derive();
    const NotchView::Derived& d = derived_;
    // The animation is chosen by NotchView from the old and new derived states together with the
    // change's requested animation.
    const ui::Animation animation = NotchView::layoutAnimation(before, d, change);
    const QRegion hitBefore = hitArea();

    ui::View::Batch batch;
    width_.set(d.size.width, animation);
    edgeHeight_.set(d.size.edgeHeight, animation);
    centerHeight_.set(d.size.centerHeight, animation);
    cornerRadius_.set(d.cornerRadius, animation);
    margin_.set(d.frameMargin, animation);
    ears_.set(d.earAllowance, animation);
    scale_.set(settings::WindowScale::drawn(d.scale), animation);
    // The notch bounce and the ripple use the root's own property animations instead of the layout
    // animation.
    notchScale_.set(root_.notchScale(), root_.notchScale.animation());
    rippleScale_.set(root_.rippleScale(), root_.rippleScale.animation());
    rippleOpacity_.set(root_.rippleOpacity(), root_.rippleOpacity.animation());
    row_->update(d, animation);
    // apply runs here at once as well as on later frames, so the views follow the new targets in
    // this same batch.
    apply();
    if (hitArea() != hitBefore)
        Q_EMIT panelAreaChanged();
}

void NotchBody::scheduleApply()
{
    // Only one apply is queued per frame, however many values step.
    if (applyQueued_)
        return;
    applyQueued_ = true;
    ui::Animator::instance().afterFrame([alive = std::weak_ptr<bool>(alive_), this] {
        if (const auto token = alive.lock(); token && *token)
            apply();
    });
}

void NotchBody::apply()
{
    applyQueued_ = false;
    ui::View::Batch batch;
    // The shape is built from the values as drawn now, not from their targets.
    const NotchShape shape(width_.value(), edgeHeight_.value(), centerHeight_.value(), cornerRadius_.value());
    row_->setShape(shape);
    row_->setScaleEffect(notchScale_.value(), 1, QPointF(0.5, 0.5));
    row_->setRipple(rippleScale_.value(), rippleOpacity_.value());
    const double s = scale_.value();
    // Scaling about (0.5, 0) keeps the top edge pinned while the panel grows downwards.
    scaled_->setScaleEffect(s, s, QPointF(0.5, 0));
    // For example, width 220, margin 10 and ears 80 at scale 1.5 give a frame of (220+10+80)·1.5 =
    // 465 wide; a centre height of 44 gives (44+10)·1.5 = 81 tall.
    frame_->setFrame((shape.width + margin_.value() + ears_.value()) * s, (shape.centerHeight + margin_.value()) * s);
    // The window's input region and cut follow only real moves.
    const Applied now{shape, margin_.value(), ears_.value(), s, notchScale_.value()};
    if (applied_ == now)
        return;
    // applied_ starts with impossible values of -1, so the first apply always emits.
    applied_ = now;
    Q_EMIT panelAreaChanged();
}

void NotchBody::layoutContent(const QRectF& rect)
{
    // The frame hangs from the top centre; the rest of the window stays empty.
    const QSizeF size = frame_->idealSize();
    // The frame is centred horizontally; a 1000-point rect with a 465-point frame puts its left
    // edge at 267.5.
    frame_->setGeometry(QRectF(rect.left() + (rect.width() - size.width()) / 2, rect.top(), size.width(), size.height()));
}

QRegion NotchBody::hitArea() const
{
    // The model's frame, not the one moving on screen: the pointer meets the panel where it is going.
    const double s = settings::WindowScale::drawn(derived_.scale);
    const double w = (derived_.size.width + derived_.frameMargin + derived_.earAllowance) * s;
    const double h = (derived_.size.centerHeight + derived_.frameMargin) * s;
    // A negative window width is treated as 0.
    const double windowWidth = std::max<qreal>(size().width(), 0);
    // toAlignedRect rounds outwards, so the region covers the fractional edges as well.
    QRegion area(QRectF((windowWidth - w) / 2, 0, w, h).toAlignedRect());
    // The top strip is always part of the hit area, whatever the panel's state.
    area += QRectF((windowWidth - topStripWidth) / 2, 0, topStripWidth, topStripHeight).toAlignedRect();
    return area;
}

QPainterPath NotchBody::outline() const
{
    ui::View* notch = nullptr;
    // The notch is found by object name among the row's children; if none matches, the outline is
    // an empty path.
    for (QGraphicsItem* child : row_->childItems()) {
        if (auto* v = dynamic_cast<ui::View*>(child); v && v->objectName() == QLatin1String("NotchRow.notch"))
            notch = v;
    }
    if (!notch)
        return {};
    const NotchShape shape(width_.value(), edgeHeight_.value(), centerHeight_.value(), cornerRadius_.value());
    const QPainterPath local = shape.path(notch->rect());
    // Mapping to the root view's coordinates folds in the scaling of scaled_ and the row's notch
    // bounce.
    return notch->itemTransform(&root_).map(local);
}

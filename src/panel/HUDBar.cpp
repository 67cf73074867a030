/*
 * Shows and sets one hardware level from the monitor as a bar with a knob, with an icon below it.
 * The constructor stacks the inner Track and an icon button in a column, runs refresh once, and
 * then reruns it on every monitor change. refresh turns the level for the current HUD kind into a
 * fill width and picks the icon and its action. A press or drag on the track goes to dragTo, which
 * writes x divided by the track length to the setter for that kind; the drawn fill then follows
 * from the monitor's changed signal through refresh, not from the drag itself.
 */
#include "panel/HUDBar.h"

#include "status/HardwareMonitor.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The padded bar: 40 empty points above a 7-point strip of track, fill and
// knob; the whole 120 x 47 takes the drag.
class HUDBar::Track : public ui::View {
public:
    explicit Track(HUDBar& bar) : bar_(bar)
    {
        setObjectName(QStringLiteral("HUDBar.track"));
        setFlag(ItemHasNoContents, false);
        setAcceptedMouseButtons(Qt::LeftButton);
        // The 40-point top padding leaves contentRect as only the bottom 7 points, so the strip is
        // drawn there while presses anywhere in the 47-point frame still reach the handlers.
        setPadding(QMarginsF(0, 40, 0, 0));
        setFrame(trackLength, 47);
    }
    ~Track() override { leaveSceneIndex(); }

    void setFill(qreal fill)
    {
        // Equal values return early, so a monitor change that leaves the level alone causes no
        // repaint.
        if (fill_ == fill)
            return;
        fill_ = fill;
        update();
    }

    // The knob is 7 points wide and centred on the fill end, so it overhangs by 3.5 at a fill of 0
    // or 120; widening by 4 on each side keeps it inside the repainted area.
    QRectF boundingRect() const override { return rect().adjusted(-4, 0, 4, 0); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF strip = contentRect();
        const qreal mid = strip.center().y();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ui::colors::withOpacity(ui::colors::gray(), 0.3));
        painter->drawRoundedRect(QRectF(strip.left(), mid - 2.5, trackLength, 5), 2.5, 2.5);
        painter->setBrush(Qt::white);
        if (fill_ > 0)
            painter->drawRoundedRect(QRectF(strip.left(), mid - 2.5, fill_, 5), std::min<qreal>(2.5, fill_ / 2), 2.5);
        // The knob is drawn even at zero fill, centred on the track's leading end.
        painter->drawEllipse(QRectF(strip.left() + fill_ - 3.5, mid - 3.5, 7, 7));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Accepting the press makes the scene send the following moves to this item, which is how
        // a drag keeps reaching mouseMoveEvent.
        event->accept();
        bar_.dragTo(event->pos().x());
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override { bar_.dragTo(event->pos().x()); }

private:
    HUDBar& bar_;
    qreal fill_ = 0;
};

HUDBar::HUDBar(HardwareMonitor& monitor, QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignCenter, parent), monitor_(monitor), track_(new Track(*this)),
      symbol_(new ui::Symbol(QString(), ui::Font::system(10), ui::colors::withOpacity(Qt::white, 0.8)))
{
    setObjectName(QStringLiteral("HUDBar"));
    setFlexible(true, true);
    auto* column = new ui::VStack(0, Qt::AlignHCenter);
    column->addSubview(track_);
    symbol_->setObjectName(QStringLiteral("HUDBar.symbol"));
    icon_ = new ui::Button(symbol_);
    icon_->setObjectName(QStringLiteral("HUDBar.icon"));
    icon_->setPadding(QMarginsF(0, 0, 0, 6));
    column->addSubview(icon_);
    addSubview(column);
    refresh();
    connect(&monitor, &HardwareMonitor::changed, this, &HUDBar::refresh);
}

double HUDBar::level() const
{
    switch (monitor_.hudType()) {
    case HardwareMonitor::HUDType::volume:
        return monitor_.currentVolume();
    case HardwareMonitor::HUDType::brightness:
        return monitor_.currentBrightness();
    case HardwareMonitor::HUDType::keyboard:
        return monitor_.currentKeyboardBrightness();
    }
    // Reached only for a hudType outside the three cases; the bar then shows empty.
    return 0;
}

qreal HUDBar::fillWidth(double level)
{
    // A NaN or infinite level draws no fill.
    if (!std::isfinite(level))
        return 0;
    // The level is a fraction of the track: 0.5 gives 60 points, 1.3 is capped at 120 and -0.2 is
    // raised to 0.
    return std::max<qreal>(0, std::min<qreal>(trackLength, trackLength * level));
}

void HUDBar::dragTo(qreal x)
{
    // There is no clamping here: x = 130 gives about 1.08 and x = -10 gives a negative level, and
    // both are passed on as they are.
    const double level = x / trackLength;
    switch (monitor_.hudType()) {
    case HardwareMonitor::HUDType::volume:
        monitor_.setVolume(level);
        break;
    case HardwareMonitor::HUDType::brightness:
        monitor_.setBrightness(level);
        break;
    // Any kind other than volume and brightness, keyboard included, writes the keyboard
    // brightness.
    default:
        monitor_.setKeyboardBrightness(level);
        break;
    }
}

void HUDBar::refresh()
{
    track_->setFill(fillWidth(level()));
    HardwareMonitor* monitor = &monitor_;
    switch (monitor_.hudType()) {
    case HardwareMonitor::HUDType::volume:
        symbol_->setName(monitor_.isMuted() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
        // Only the speaker icon acts on a click, toggling mute with true passed to toggleMute.
        icon_->setAction([monitor] { monitor->toggleMute(true); });
        break;
    case HardwareMonitor::HUDType::brightness:
        symbol_->setName(QStringLiteral("sun.max.fill"));
        // Because refresh reruns on every change, clearing the action here stops a switch away
        // from volume from leaving the mute action on the icon.
        icon_->setAction({});
        break;
    case HardwareMonitor::HUDType::keyboard:
        symbol_->setName(QStringLiteral("keyboard"));
        icon_->setAction({});
        break;
    }
}

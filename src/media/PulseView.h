#pragma once

#include "ui/AnimatedValue.h"
#include "ui/View.h"

#include <QColor>

// A ring that grows and brightens with an audio level: invisible at silence,
// fully drawn from half level up. It takes minSize by minSize points however
// large it draws; maxSize is kept but not drawn.
class PulseView : public ui::View {
    Q_OBJECT
public:
    explicit PulseView(float audioLevel, QColor color = Qt::green, qreal minSize = 50, qreal maxSize = 100,
        QGraphicsItem* parent = nullptr);
    ~PulseView() override;

    // A new level, reached linearly over 0.1 seconds.
    void setAudioLevel(float level);
    float audioLevel() const { return audioLevel_; }
    QColor color() const { return color_; }
    void setColor(QColor color);
    qreal minSize() const { return minSize_; }
    qreal maxSize() const { return maxSize_; }
    // The level the drawing shows now (the animation's).
    double shownLevel() const { return shown_.value(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void apply(double level);

    float audioLevel_;
    QColor color_;
    qreal minSize_;
    qreal maxSize_;
    ui::AnimatedValue shown_;
};

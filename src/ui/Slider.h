#pragma once

#include "ui/View.h"

#include <QColor>

#include <functional>

namespace ui {

// A horizontal slider of the small control size: a thin track filled in the
// accent colour up to a round knob. Pressing on the track moves the knob
// there; every change during a drag is reported at once. Flexible in width.
class Slider : public View {
    Q_OBJECT
public:
    Slider(double minimum = 0, double maximum = 1, QGraphicsItem* parent = nullptr);

    // The shown value; outside the range it is drawn at the nearer end.
    void setValue(double value);
    double value() const { return value_; }
    void setRange(double minimum, double maximum);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // Values snap to multiples of the step above the minimum (0: continuous).
    void setStep(double step);
    void setAccentColor(QColor color);
    // Every change the user makes, with the new value.
    void setOnChange(std::function<void(double)> onChange) { onChange_ = std::move(onChange); }

    // The value at a point of the view (clamped to the range, snapped to the step).
    double valueAt(qreal x) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static constexpr qreal knobSize = 12;
    static constexpr qreal trackHeight = 3;

protected:
    QSizeF contentSize() const override { return {100, 15}; }
    bool hasFlexibleContent(Qt::Orientation o) const override { return o == Qt::Horizontal; }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void userChange(qreal x);
    QRectF track() const;

    double value_ = 0;
    double minimum_;
    double maximum_;
    double step_ = 0;
    QColor accent_ = Qt::white;
    std::function<void(double)> onChange_;
};

} // namespace ui

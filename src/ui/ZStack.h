#pragma once

#include "ui/View.h"

namespace ui {

// Subviews laid over each other, aligned alike (the toolkit's ZStack). As a
// block it sits in its frame by the frame alignment.
class ZStack : public View {
    Q_OBJECT
public:
    explicit ZStack(Qt::Alignment alignment = Qt::AlignCenter, QGraphicsItem* parent = nullptr);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

protected:
    void layoutContent(const QRectF& rect) override;

private:
    Qt::Alignment alignment_;
};

} // namespace ui

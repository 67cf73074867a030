#pragma once

#include "ui/View.h"

namespace ui {

// Flexible empty room along its stack's axis (in depth: along both).
class Spacer : public View {
    Q_OBJECT
public:
    explicit Spacer(qreal minLength = 8, QGraphicsItem* parent = nullptr);

protected:
    QSizeF contentSize() const override;
    bool hasFlexibleContent(Qt::Orientation orientation) const override;

private:
    const class Stack* stack() const;
    qreal minLength_;
};

} // namespace ui

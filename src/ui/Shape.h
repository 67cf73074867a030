#pragma once

#include "ui/Shadow.h"
#include "ui/View.h"

#include <QBrush>
#include <QPainterPath>

#include <functional>
#include <optional>

namespace ui {

// A filled and/or stroked outline (the toolkit's shapes). Like them it takes
// all the room it is offered unless framed.
class Shape : public View {
    Q_OBJECT
public:
    explicit Shape(PathFunction path, QGraphicsItem* parent = nullptr);
    ~Shape() override;

    static Shape* rectangle(QGraphicsItem* parent = nullptr);
    static Shape* roundedRectangle(qreal radius, QGraphicsItem* parent = nullptr);
    static Shape* capsule(QGraphicsItem* parent = nullptr);
    static Shape* circle(QGraphicsItem* parent = nullptr);

    static QPainterPath circlePath(const QRectF& rect);
    static QPainterPath capsulePath(const QRectF& rect);

    void setPath(PathFunction path);
    void setFill(const QBrush& brush);
    // A stroke centred on the outline.
    void setStroke(QColor color, qreal width);
    void setShadow(const Shadow& shadow);
    // Redraws after the state the path function reads has changed.
    void pathChanged();

    QPainterPath path() const;
    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }

private:
    PathFunction path_;
    QBrush fill_ = Qt::NoBrush;
    QColor strokeColor_;
    qreal strokeWidth_ = 0;
    Shadow shadow_;
    quint64 revision_ = 1;
    struct PathCache {
        quint64 revision = 0;
        QRectF rect;
        QPainterPath path;
        QRectF bounds;
        // The area the outline's pen covers, made when first drawn.
        std::optional<QPainterPath> ring;
    };
    mutable PathCache cache_;
};

} // namespace ui

#pragma once

#include "ui/Font.h"
#include "ui/Shadow.h"
#include "ui/View.h"

#include <QColor>

namespace ui {

// A symbol image by name (Image(systemName:)), sized by a font like text:
// its box is a little taller than the font size.
class Symbol : public View {
    Q_OBJECT
public:
    explicit Symbol(const QString& name = {}, const Font& font = {}, QColor color = Qt::white, QGraphicsItem* parent = nullptr);

    void setName(const QString& name);
    const QString& name() const { return name_; }
    void setFont(const Font& font);
    const Font& font() const { return font_; }
    void setColor(QColor color);
    QColor color() const { return color_; }
    void setShadow(const Shadow& shadow);

    // The side of the symbol's box for a font size.
    static qreal boxSide(qreal fontSize);
    // Draws a symbol into a box, sharp at the painter's scale (for views
    // that draw one among other things).
    static void draw(QPainter* painter, const QString& name, const QRectF& box, Font::Weight weight, QColor color);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override;

private:
    QString name_;
    Font font_;
    QColor color_;
    Shadow shadow_;
    quint64 revision_ = 1;
};

} // namespace ui

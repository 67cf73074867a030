#pragma once

#include "ui/Font.h"
#include "ui/Shadow.h"
#include "ui/View.h"

#include <QColor>

class QFontMetricsF;

namespace ui {

// A run of plain text (never rich text, whatever it contains) in one font
// and colour. One line unless a line limit above 1 and a wrap width are
// set; text that gets less room than it needs ends in an ellipsis.
class Text : public View {
    Q_OBJECT
public:
    explicit Text(const QString& text = {}, const Font& font = {}, QColor color = Qt::white, QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setFont(const Font& font);
    const Font& font() const { return font_; }
    // The foreground colour with its opacity.
    void setColor(QColor color);
    QColor color() const { return color_; }
    void setShadow(const Shadow& shadow);
    // A solid line under the text, in its colour (links).
    void setUnderline(bool underline);
    bool isUnderlined() const { return qfont_.underline(); }
    // Wrapping: at most this many lines (0: no limit) within this width.
    void setLineLimit(int lines);
    void setWrapWidth(std::optional<qreal> width);
    // Where a single line that does not fit is cut (the end by default).
    void setTruncation(Qt::TextElideMode mode);
    // How wrapped lines align against each other.
    void setMultilineAlignment(Qt::Alignment alignment);

    // From the top of the view to the baseline of the first line, at the ideal size.
    qreal firstBaseline() const;

    // The text on one line: every line or paragraph break becomes a space.
    static QString oneLine(QString text);

    bool isCompressible() const override { return true; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    const std::vector<Line>& lines(qreal width) const;
    std::vector<Line> breakLines(qreal width) const;
    // The width of a digit's cell, when the font asks for one and its digits differ.
    std::optional<qreal> digitCell(const QFontMetricsF& fm) const;
    qreal lineAdvance(const QFontMetricsF& fm, const QString& line) const;
    void drawLine(QPainter* painter, const QFontMetricsF& fm, QPointF origin, const QString& line) const;
    void changed();

    QString text_;
    Font font_;
    QFont qfont_;
    QColor color_;
    Shadow shadow_;
    int lineLimit_ = 1;
    std::optional<qreal> wrapWidth_;
    Qt::Alignment multilineAlignment_ = Qt::AlignLeft;
    Qt::TextElideMode truncation_ = Qt::ElideRight;
    quint64 revision_ = 1;
    mutable std::optional<qreal> digitCell_;
    struct LinesCache {
        quint64 revision = 0;
        qreal width = -1;
        std::vector<Line> lines;
    };
    mutable LinesCache linesCache_;
};

} // namespace ui

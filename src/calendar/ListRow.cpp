/*
 * Draws a list row directly instead of composing child views. The constructor flattens the title
 * and detail to one line and measures them once. contentSize reports the mark plus the wider text,
 * and paint draws the mark, the title and the optional detail, each cut with an ellipsis to fit.
 * heightFor gives the same height statically, so lists can size rows before building them.
 */
#include "calendar/ListRow.h"

#include "ui/Colors.h"
#include "ui/Font.h"
#include "ui/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal markSpacing = 8;
constexpr qreal lineSpacing = 2;
constexpr qreal circleFontSize = 10;
constexpr qreal rowPadding = 4;

// A line of plain text: line feeds read as spaces.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

ListRow::ListRow(Mark mark, QColor markColor, const QString& title, const QString& detail, QColor detailColor,
    std::function<void()> action, QGraphicsItem* parent)
    : ui::Button(nullptr, std::move(action), parent), mark_(mark), markColor_(markColor), title_(oneLine(title)),
      detail_(oneLine(detail)), detailColor_(detailColor),
      titleFont_(ui::Font::system(11, ui::Font::Weight::medium).toQFont()),
      detailFont_(ui::Font::system(9).toQFont())
{
    // Clearing this flag is what makes the scene call paint for the row.
    setFlag(ItemHasNoContents, false);
    setPadding(QMarginsF(0, rowPadding, 0, rowPadding));
    titleWidth_ = std::ceil(QFontMetricsF(titleFont_).horizontalAdvance(title_));
    // Measured once, since the texts never change after construction. An empty detail measures 0,
    // so only the title then decides the width.
    detailWidth_ = detail_.isEmpty() ? 0 : std::ceil(QFontMetricsF(detailFont_).horizontalAdvance(detail_));
}

void ListRow::setDetailColor(QColor color)
{
    // An unchanged colour skips the repaint.
    if (detailColor_ == color)
        return;
    detailColor_ = color;
    update();
}

QSizeF ListRow::markSize(Mark mark)
{
    if (mark == Mark::bar)
        return {3, 26};
    // The circle's box comes from the symbol box at font size 10. It is made 2 points taller for
    // the gap above it, and markRect takes those 2 back.
    const qreal side = ui::Symbol::boxSide(circleFontSize);
    return {side, side + 2}; // padded 2 points at its top
}

qreal ListRow::linesHeight(bool hasDetail)
{
    const qreal title = std::ceil(QFontMetricsF(ui::Font::system(11, ui::Font::Weight::medium).toQFont()).height());
    if (!hasDetail)
        return title;
    return title + lineSpacing + std::ceil(QFontMetricsF(ui::Font::system(9).toQFont()).height());
}

qreal ListRow::heightFor(Mark mark, bool hasDetail)
{
    // The taller of mark and text lines, plus 4 points above and 4 below. A bar row with a detail
    // line is at least 26 + 8 = 34 points high.
    return std::max(markSize(mark).height(), linesHeight(hasDetail)) + 2 * rowPadding;
}

QRectF ListRow::markRect() const
{
    const QRectF area = contentRect();
    const QSizeF size = markSize(mark_);
    if (mark_ == Mark::bar)
        return {area.topLeft(), size};
    // The circle sits 2 points below the top, and its height loses the 2 added in markSize, so it
    // keeps its square box.
    return {area.left(), area.top() + 2, size.width(), size.height() - 2};
}

QSizeF ListRow::contentSize() const
{
    const QSizeF mark = markSize(mark_);
    // heightFor includes the padding, so it is taken off here to give the content height alone.
    return {mark.width() + markSpacing + std::max(titleWidth_, detailWidth_),
        heightFor(mark_, !detail_.isEmpty()) - 2 * rowPadding};
}

void ListRow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF area = contentRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF mark = markRect();
    if (mark_ == Mark::bar) {
        QPainterPath bar;
        bar.addRoundedRect(mark, 2, 2);
        // An invalid mark colour gives the bar gray. The circle is drawn with markColor_ as given.
        painter->fillPath(bar, markColor_.isValid() ? markColor_ : ui::colors::gray());
    } else {
        ui::Symbol::draw(painter, QStringLiteral("circle"), mark, ui::Font::Weight::bold, markColor_);
    }

    const qreal left = area.left() + mark.width() + markSpacing;
    // Never negative, so a row narrower than its mark elides its texts to nothing.
    const qreal width = std::max<qreal>(0, area.right() - left);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF titleMetrics(titleFont_);
    painter->setFont(titleFont_);
    painter->setPen(Qt::white);
    // The baseline is the top plus the ascent, which keeps the glyphs inside the area.
    painter->drawText(QPointF(left, area.top() + titleMetrics.ascent()), titleMetrics.elidedText(title_, Qt::ElideRight, width));
    if (!detail_.isEmpty()) {
        const QFontMetricsF detailMetrics(detailFont_);
        // Uses the same rounded title height and spacing as linesHeight, so the drawn detail
        // matches the measured height.
        const qreal top = area.top() + std::ceil(titleMetrics.height()) + lineSpacing;
        painter->setFont(detailFont_);
        painter->setPen(detailColor_);
        painter->drawText(QPointF(left, top + detailMetrics.ascent()), detailMetrics.elidedText(detail_, Qt::ElideRight, width));
    }
    painter->restore();
}

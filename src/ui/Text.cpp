#include "ui/Text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

Text::Text(const QString& text, const Font& font, QColor color, QGraphicsItem* parent)
    : View(parent), text_(text), font_(font), qfont_(font.toQFont()), color_(color)
{
    setFlag(ItemHasNoContents, false);
}

void Text::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    changed();
}

void Text::setFont(const Font& font)
{
    if (font_ == font)
        return;
    font_ = font;
    const bool underline = qfont_.underline();
    qfont_ = font.toQFont();
    qfont_.setUnderline(underline);
    digitCell_.reset();
    changed();
}

void Text::setUnderline(bool underline)
{
    if (qfont_.underline() == underline)
        return;
    qfont_.setUnderline(underline);
    changed();
}

void Text::setColor(QColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    ++revision_;
    update();
}

void Text::setShadow(const Shadow& shadow)
{
    if (shadow_ == shadow)
        return;
    shadow_ = shadow;
    update();
}

void Text::setLineLimit(int lines)
{
    if (lineLimit_ == lines)
        return;
    lineLimit_ = lines;
    changed();
}

void Text::setWrapWidth(std::optional<qreal> width)
{
    if (wrapWidth_ == width)
        return;
    wrapWidth_ = width;
    changed();
}

void Text::setTruncation(Qt::TextElideMode mode)
{
    if (truncation_ == mode)
        return;
    truncation_ = mode;
    ++revision_;
    update();
}

void Text::setMultilineAlignment(Qt::Alignment alignment)
{
    if (multilineAlignment_ == alignment)
        return;
    multilineAlignment_ = alignment;
    ++revision_;
    update();
}

QString Text::oneLine(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

void Text::changed()
{
    ++revision_;
    setNeedsLayout();
    update();
}

const std::vector<Text::Line>& Text::lines(qreal width) const
{
    // Painting asks again for the same lines at the same width.
    if (linesCache_.revision != revision_ || linesCache_.width != width) {
        linesCache_.revision = revision_;
        linesCache_.width = width;
        linesCache_.lines = breakLines(width);
    }
    return linesCache_.lines;
}

std::vector<Text::Line> Text::breakLines(qreal width) const
{
    std::vector<Line> out;
    const QFontMetricsF fm(qfont_);
    const bool wraps = lineLimit_ != 1 && wrapWidth_;
    if (!wraps) {
        const QString single = oneLine(text_);
        const qreal natural = lineAdvance(fm, single);
        if (natural > width + 0.5) {
            const QString elided = fm.elidedText(single, truncation_, width);
            out.push_back({elided, lineAdvance(fm, elided)});
        } else {
            out.push_back({single, natural});
        }
        return out;
    }
    // A line feed ends a line; the layout engine only breaks at a line separator.
    QString laid = text_;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, qfont_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal limit = std::min(width, *wrapWidth_);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(limit);
        QString part = laid.mid(line.textStart(), line.textLength());
        const bool last = lineLimit_ > 0 && static_cast<int>(out.size()) + 1 == lineLimit_;
        if (last && line.textStart() + line.textLength() < laid.size()) {
            part = fm.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, limit);
            out.push_back({part, lineAdvance(fm, part)});
            break;
        }
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        out.push_back({part, lineAdvance(fm, part)});
        if (last)
            break;
    }
    layout.endLayout();
    return out;
}

std::optional<qreal> Text::digitCell(const QFontMetricsF& fm) const
{
    if (!font_.monospacedDigits)
        return std::nullopt;
    if (!digitCell_) {
        qreal widest = 0;
        qreal narrowest = 1e9;
        for (char digit = '0'; digit <= '9'; ++digit) {
            const qreal w = fm.horizontalAdvance(QLatin1Char(digit));
            widest = std::max(widest, w);
            narrowest = std::min(narrowest, w);
        }
        // Fonts whose digits are of one width already need no cells.
        digitCell_ = widest > narrowest ? widest : 0;
    }
    if (*digitCell_ <= 0)
        return std::nullopt;
    return digitCell_;
}

qreal Text::lineAdvance(const QFontMetricsF& fm, const QString& line) const
{
    const std::optional<qreal> digit = digitCell(fm);
    if (!digit)
        return fm.horizontalAdvance(line);
    const qreal cell = *digit;
    qreal width = 0;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !line.at(i).isDigit())
            continue;
        width += fm.horizontalAdvance(line.mid(runStart, i - runStart));
        if (i < line.size())
            width += cell;
        runStart = i + 1;
    }
    return width;
}

void Text::drawLine(QPainter* painter, const QFontMetricsF& fm, QPointF origin, const QString& line) const
{
    const std::optional<qreal> digit = digitCell(fm);
    if (!digit) {
        painter->drawText(origin, line);
        return;
    }
    // Each digit centred in a cell of the widest digit's width.
    const qreal cell = *digit;
    qreal x = origin.x();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !line.at(i).isDigit())
            continue;
        const QString run = line.mid(runStart, i - runStart);
        if (!run.isEmpty()) {
            painter->drawText(QPointF(x, origin.y()), run);
            x += fm.horizontalAdvance(run);
        }
        if (i < line.size()) {
            const QString digit(line.at(i));
            painter->drawText(QPointF(x + (cell - fm.horizontalAdvance(digit)) / 2, origin.y()), digit);
            x += cell;
        }
        runStart = i + 1;
    }
}

qreal Text::firstBaseline() const
{
    const QFontMetricsF fm(qfont_);
    const QSizeF ideal = idealSize();
    const qreal contentHeight = ideal.height() - padding().top() - padding().bottom();
    const qreal blockHeight = text_.isEmpty() ? 0 : fm.height() * static_cast<qreal>(lines(wrapWidth_ ? *wrapWidth_ : 1e9).size());
    qreal top = (contentHeight - blockHeight) / 2;
    if (frameAlignment() & Qt::AlignTop)
        top = 0;
    else if (frameAlignment() & Qt::AlignBottom)
        top = contentHeight - blockHeight;
    return padding().top() + top + fm.ascent();
}

QSizeF Text::contentSize() const
{
    if (text_.isEmpty())
        return {0, 0};
    const QFontMetricsF fm(qfont_);
    const auto& ls = lines(wrapWidth_ ? *wrapWidth_ : 1e9);
    qreal width = 0;
    for (const Line& l : ls)
        width = std::max(width, l.width);
    return {std::ceil(width), std::ceil(fm.height() * static_cast<qreal>(ls.size()))};
}

void Text::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (text_.isEmpty())
        return;
    const QRectF area = contentRect();
    const QFontMetricsF fm(qfont_);
    const auto& ls = lines(area.width());
    const qreal blockHeight = fm.height() * static_cast<qreal>(ls.size());
    qreal blockWidth = 0;
    for (const Line& l : ls)
        blockWidth = std::max(blockWidth, l.width);
    const QRectF block = aligned(QSizeF(blockWidth, blockHeight), area, frameAlignment());

    auto draw = [&](QPainter* p, QColor color) {
        p->setFont(qfont_);
        p->setPen(color);
        qreal y = block.top() + fm.ascent();
        for (const Line& l : ls) {
            qreal x = block.left();
            if (multilineAlignment_ & Qt::AlignHCenter)
                x += (blockWidth - l.width) / 2;
            else if (multilineAlignment_ & Qt::AlignRight)
                x += blockWidth - l.width;
            drawLine(p, fm, QPointF(x, y), l.text);
            y += fm.height();
        }
    };
    if (!shadow_.isNone()) {
        const quint64 key = revision_ ^ (static_cast<quint64>(std::lround(area.width() * 4)) << 40);
        shadow_.paint(painter, block, key, [&](QPainter* p) { draw(p, Qt::black); });
    }
    painter->setRenderHint(QPainter::TextAntialiasing);
    draw(painter, color_);
}

} // namespace ui

#include "home/ScrollingText.h"

#include "platform/Platform.h"
#include "ui/Font.h"
#include "ui/Text.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Longer text (a broken or hostile player's title) is cut: it could never be
// read as it slides by, and shaping it would stall the panel.
constexpr qsizetype longestText = 10000;
// Glyphs per piece of a long line.
constexpr qsizetype pieceLength = 64;
// The widest line the shaper is asked to lay out.
constexpr qreal widestLine = 1e7;

platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

} // namespace

ScrollingText::ScrollingText(const QString& text, QGraphicsItem* parent)
    : ui::View(parent), text_(text), font_(ui::Font::system(13, ui::Font::Weight::medium).toQFont())
{
    setObjectName(QStringLiteral("ScrollingText"));
    setFlag(ItemHasNoContents, false);
    measure();
}

ScrollingText::~ScrollingText()
{
    *alive_ = false;
    hold_.cancel();
    slide_.cancel();
    recheck_.cancel();
}

void ScrollingText::measure()
{
    prepareGeometryChange();
    pieces_.clear();
    QString line = ui::Text::oneLine(text_.left(longestText));
    const QFontMetricsF metrics(font_);
    lineHeight_ = std::ceil(metrics.height());
    if (line.isEmpty()) {
        textWidth_ = 0;
        return;
    }
    QTextLayout layout(line, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setLineWidth(widestLine);
    layout.endLayout();
    textWidth_ = textLine.isValid() ? textLine.naturalTextWidth() : 0;

    // Pieces bounded by their glyphs' advances, with a line's height to
    // spare for glyphs that reach past their advance.
    const qreal spare = lineHeight_;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QRawFont font = run.rawFont();
        for (qsizetype i = 0; i < glyphs.size(); i += pieceLength) {
            const qsizetype n = std::min(pieceLength, glyphs.size() - i);
            QGlyphRun piece;
            piece.setRawFont(font);
            piece.setGlyphIndexes(glyphs.mid(i, n));
            piece.setPositions(positions.mid(i, n));
            piece.setFlags(run.flags());
            const QList<QPointF> advances = font.advancesForGlyphIndexes(piece.glyphIndexes());
            qreal left = positions[i].x();
            qreal right = left;
            for (qsizetype k = 0; k < n; ++k) {
                left = std::min(left, positions[i + k].x());
                right = std::max(right, positions[i + k].x() + advances.value(k).x());
            }
            pieces_.push_back({piece, left - spare, right + spare});
        }
    }
}

void ScrollingText::setText(const QString& text)
{
    if (text == text_)
        return;
    const qreal before = textWidth_;
    text_ = text;
    measure();
    // Back to the leading edge at once; a running marquee ends.
    stop();
    update();
    if (!appeared_)
        return;
    if (textWidth_ != before)
        checkScroll(overflow());
    recheck_.cancel();
    recheck_ = scheduler().after(0.1, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (const auto token = alive.lock(); token && *token && appeared_)
            checkScroll(overflow());
    });
}

void ScrollingText::checkScroll(qreal diff)
{
    stop();
    if (diff > threshold) {
        scrolling_ = true;
        startCycle();
    }
}

void ScrollingText::stop()
{
    scrolling_ = false;
    hold_.cancel();
    slide_.cancel();
    setOffset(0);
}

void ScrollingText::startCycle()
{
    slide_.cancel();
    hold_.cancel();
    setOffset(0);
    hold_ = scheduler().after(holdSeconds, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (const auto token = alive.lock(); token && *token && scrolling_)
            startSlide();
    });
}

void ScrollingText::startSlide()
{
    slideStart_ = seconds();
    slideDistance_ = textWidth_ + trailingGap;
    slideDuration_ = textWidth_ / pointsPerSecond;
    // A slow, even slide needs a frame only when it has moved a pixel.
    const double speed = slideDistance_ / slideDuration_;
    const double step = std::clamp(pixelQuantum() / speed, 1.0 / 60, 0.5);
    slide_ = scheduler().every(step, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (const auto token = alive.lock(); token && *token)
            slideStep();
    });
}

void ScrollingText::slideStep()
{
    const double t = seconds() - slideStart_;
    if (t >= slideDuration_) {
        // Gone past its end: back to the start, to hold again.
        startCycle();
        return;
    }
    setOffset(-slideDistance_ * std::max(0.0, t) / slideDuration_);
}

void ScrollingText::setOffset(qreal value)
{
    offset_ = value;
    const qreal quantum = pixelQuantum();
    const qreal snapped = std::round(value / quantum) * quantum;
    if (snapped == paintedOffset_)
        return;
    paintedOffset_ = snapped;
    update();
}

double ScrollingText::seconds() const
{
    return static_cast<double>(scheduler().now().toMSecsSinceEpoch()) / 1000.0;
}

qreal ScrollingText::pixelQuantum() const
{
    const QTransform t = sceneTransform();
    qreal scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    if (const QGraphicsScene* s = scene(); s && !s->views().isEmpty())
        scale *= s->views().constFirst()->devicePixelRatioF();
    return scale > 0.01 ? 1 / scale : 1;
}

bool ScrollingText::onScreen() const
{
    return scene() && isVisible();
}

void ScrollingText::appearIfShown()
{
    if (appeared_ || !laidOut_ || !onScreen())
        return;
    appeared_ = true;
    checkScroll(overflow());
}

void ScrollingText::layoutContent(const QRectF&)
{
    // A width change alone leaves the marquee as it is.
    laidOut_ = true;
    appearIfShown();
}

QVariant ScrollingText::itemChange(GraphicsItemChange change, const QVariant& value)
{
    const QVariant result = ui::View::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneHasChanged) {
        if (onScreen()) {
            appearIfShown();
        } else if (appeared_) {
            // Off screen nothing runs; showing it again starts afresh.
            appeared_ = false;
            recheck_.cancel();
            stop();
        }
    }
    return result;
}

QRectF ScrollingText::boundingRect() const
{
    // Clipped at the sides, not below: a line taller than the view hangs out.
    return QRectF(0, 0, size().width(), std::max(size().height(), lineHeight_));
}

void ScrollingText::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (pieces_.empty())
        return;
    const QRectF area = boundingRect();
    const qreal x = paintedOffset_;
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->setPen(Qt::white);
    for (const Piece& piece : pieces_) {
        if (piece.right + x < area.left() || piece.left + x > area.right())
            continue;
        painter->drawGlyphRun(QPointF(x, 0), piece.run);
    }
    painter->restore();
}

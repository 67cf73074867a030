/*
 * Builds a search-result row whose whole hover look follows one animated number: setHovering
 * springs progress_ towards 1 or 0, and the listener hands each value to apply, which drives the
 * glass, the label colour and the bar fill together. The label's weight and the glass's stroke
 * weight switch at once on the hover flag rather than animating. The Glass paints the symbol
 * itself so it can scale, turn about the vertical axis and glow by the same progress.
 */
#include "home/SearchResultRow.h"

#include "ui/Colors.h"
#include "ui/Shadow.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/SymbolTable.h"
#include "ui/Text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal glassSize = 14;
constexpr qreal grownScale = 1.5;

// Blends each channel, alpha included, linearly; t = 0.5 between two colours gives their midpoint.
// Clamping t keeps a spring's overshoot past 1 or below 0 from pushing colours beyond either end.
QColor mix(QColor from, QColor to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
        lerp(from.alphaF(), to.alphaF()));
}

ui::Font labelFont(bool hovering)
{
    return ui::Font::system(14, hovering ? ui::Font::Weight::medium : ui::Font::Weight::regular);
}

} // namespace

// The magnifying glass, drawn with its own growth, turn and glow.
class SearchResultRow::Glass : public ui::View {
public:
    Glass()
    {
        setObjectName(QStringLiteral("SearchResultRow.glass"));
        setFlag(ItemHasNoContents, false);
    }

    // Repaints only when progress or the hover flag actually changed; a flag change alone still
    // repaints, because paint picks the symbol's weight from it.
    void set(double progress, bool hovering)
    {
        if (progress == progress_ && hovering == hovering_)
            return;
        progress_ = progress;
        hovering_ = hovering;
        update();
    }
    QColor color() const { return mix(ui::colors::gray(), ui::colors::blue(), progress_); }
    // Uses progress_ unclamped, so an overshooting spring briefly grows the glass past 1.5 and
    // turns it past a full 360 degrees.
    qreal scale() const { return 1 + (grownScale - 1) * progress_; }
    qreal angle() const { return 360 * progress_; }

    QRectF boundingRect() const override
    {
        // Room for the grown glass and its glow.
        const qreal m = side() * (grownScale - 1) + glow_.reach();
        // Scaled about its centre by up to 1.5, the glass reaches beyond its rect; the margin of
        // half a side plus the glow's reach covers that.
        return rect().adjusted(-m, -m, m, m);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const qreal s = side();
        const QRectF box = aligned(QSizeF(s, s), contentRect(), Qt::AlignCenter);
        const QPointF c = box.center();
        // Scales and turns about the box centre: moved to the origin, rotated about Y, scaled,
        // then moved back.
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(angle(), Qt::YAxis);
        turn.scale(scale(), scale());
        turn.translate(-c.x(), -c.y());
        const QTransform& t = painter->worldTransform();
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Raster resolution for the symbol image: the world transform's linear scale (square root
        // of its determinant) times the device pixel ratio times the glass's own growth, so the
        // grown glass stays sharp; clamped to 0.5–8.
        const qreal ratio = std::clamp(std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())) * dpr * scale(), 0.5, 8.0);
        const auto weight = hovering_ ? ui::Font::Weight::bold : ui::Font::Weight::regular;
        const auto draw = [&](QPainter* p, QColor color) {
            p->save();
            p->setTransform(turn, true);
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(box, ui::SymbolTable::instance().image(QStringLiteral("magnifyingglass"), s, weight, color, ratio));
            p->restore();
        };
        const double glow = std::clamp(progress_, 0.0, 1.0);
        if (glow > 0) {
            painter->save();
            painter->setOpacity(painter->opacity() * glow);
            // Cache key for the glow: progress in thousandths shifted left one bit, the low bit
            // the hover flag; progress 0.5 while hovering gives 500 << 1 | 1 = 1001.
            const quint64 key = (static_cast<quint64>(std::lround(progress_ * 1000)) << 1) | (hovering_ ? 1 : 0);
            // The glow is drawn from a black copy of the symbol under the same turn, at opacity
            // scaled by the clamped progress, and the coloured symbol goes on top.
            glow_.paint(painter, turn.mapRect(box), key, [&](QPainter* p) { draw(p, Qt::black); });
            painter->restore();
        }
        draw(painter, color());
    }

protected:
    QSizeF contentSize() const override { return {side(), side()}; }

private:
    static qreal side() { return ui::Symbol::boxSide(glassSize); }

    double progress_ = 0;
    bool hovering_ = false;
    ui::Shadow glow_{ui::colors::withOpacity(ui::colors::blue(), 0.5), 4, QPointF(0, 2)};
};

// The row is an HStack of glass, label and a trailing spacer, padded 10 at each side, 30 high, on
// a rounded bar.
SearchResultRow::SearchResultRow(const QString& text, QGraphicsItem* parent)
    : ui::View(parent), text_(text), glass_(new Glass), label_(new ui::Text(text, labelFont(false))),
      bar_(ui::Shape::roundedRectangle(6))
{
    setObjectName(QStringLiteral("SearchResultRow"));
    label_->setObjectName(QStringLiteral("SearchResultRow.text"));
    bar_->setObjectName(QStringLiteral("SearchResultRow.bar"));
    auto* row = new ui::HStack();
    row->addSubview(glass_);
    row->addSubview(label_);
    row->addSpacer(0);
    addSubview(row);
    setPadding(QMarginsF(10, 0, 10, 0));
    setFrame(std::nullopt, 30);
    setBackground(bar_);
    progress_.setListener([this](double p) { apply(p); });
    // Sets the resting look before any animation has produced a value.
    apply(0);
    setOnHover([this](bool entered) { setHovering(entered); });
}

SearchResultRow::~SearchResultRow() = default;

void SearchResultRow::setHovering(bool hovering)
{
    if (hovering == isHovering_)
        return;
    isHovering_ = hovering;
    // The font changes before the spring starts, so the weight switch is immediate.
    label_->setFont(labelFont(hovering));
    // From wherever the look is now, also halfway through the other spring.
    progress_.set(hovering ? 1 : 0, ui::Animation::spring(0.3, 0.7, 0));
    // Pushes the new hover flag to the glass now, even before the spring's next value.
    apply(progress_.value());
}

void SearchResultRow::apply(double p)
{
    glass_->set(p, isHovering_);
    label_->setColor(mix(ui::colors::withOpacity(Qt::white, 0.8), Qt::white, p));
    // Clamped so an overshoot never lights the bar beyond a tenth of white.
    bar_->setFill(ui::colors::withOpacity(Qt::white, 0.1 * std::clamp(p, 0.0, 1.0)));
}

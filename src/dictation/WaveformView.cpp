/*
 * Draws forty bars whose heights follow the speech manager's audio level. Each changed signal runs
 * evaluate, which reads the level, gives every bar a fresh random factor and sets its
 * AnimatedValue. The bars animate over 0.05 seconds only when the level moved. Every animation
 * step calls update, and paint draws the values the animations hold at that moment.
 */
#include "dictation/WaveformView.h"

#include "dictation/SpeechManager.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal barWidth = 2;
constexpr qreal barGap = 1;
constexpr qreal maxHeight = 15;
} // namespace

WaveformView::WaveformView(SpeechManager& speechManager, QGraphicsItem* parent) : ui::View(parent), speechManager_(speechManager)
{
    setObjectName(QStringLiteral("WaveformView"));
    setFlag(ItemHasNoContents, false);
    setFrame(120, maxHeight);
    for (auto& h : heights_)
        h = std::make_unique<ui::AnimatedValue>(2, [this](double) { update(); });
    lastLevel_ = speechManager.audioLevel();
    evaluate();
    connect(&speechManager, &SpeechManager::changed, this, &WaveformView::evaluate);
}

double WaveformView::height(int index, double level, double random)
{
    // The level is multiplied by 5 and capped at 1, so 0.2 or more reaches the full height. A
    // non-finite level counts as silence.
    const double n = std::min(1.0, (std::isfinite(level) ? level : 0.0) * 5);
    // Near silence every bar sits at the 2-point minimum with no random factor, so the row lies
    // flat.
    if (n < 0.01)
        return 2;
    const double centre = barCount / 2.0;
    // Height falls off linearly away from the middle and never drops below a fifth. For level 0.1,
    // bar 10 and random 0.8: n = 0.5, falloff = 1 - 10/20 = 0.5, h = 0.5 * 15 * 0.5 * 0.8 = 3.
    const double falloff = std::max(0.2, 1 - std::abs(index - centre) / centre);
    const double h = n * maxHeight * falloff * random;
    return std::max(2.0, std::min(maxHeight, h));
}

void WaveformView::evaluate()
{
    const float level = speechManager_.audioLevel();
    // An unchanged level still gets new random heights, but they jump straight to place.
    const ui::Animation animation = level != lastLevel_ ? ui::Animation::linear(0.05) : ui::Animation::none();
    lastLevel_ = level;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < barCount; ++i)
        heights_[static_cast<size_t>(i)]->set(height(i, level, 0.5 + 0.5 * random->generateDouble()), animation);
}

void WaveformView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 230));
    // 40 bars of 2 with gaps of 1 span 119 points, centred in the 120-point frame.
    const qreal left = (size().width() - (barCount * barWidth + (barCount - 1) * barGap)) / 2;
    for (int i = 0; i < barCount; ++i) {
        const qreal h = barHeight(i);
        painter->drawRoundedRect(QRectF(left + i * (barWidth + barGap), 0, barWidth, h), 1, 1);
    }
}

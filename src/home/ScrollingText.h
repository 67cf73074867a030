#pragma once

#include "platform/Scheduler.h"
#include "ui/View.h"

#include <QFont>
#include <QGlyphRun>

#include <memory>
#include <vector>

// One line of text in whatever width it is given. Text that fits, or
// overflows by 10 points or less, stays at the leading edge (the overflow is
// cut at the trailing edge); longer text runs as a marquee: held 2 seconds,
// then slid left until 50 points past its own end have gone by, then back to
// the start, over and over. The slide is paced by the pixel: it wakes and
// repaints this view's own area only when the text has moved by a device
// pixel, and nothing runs while the view is off screen.
class ScrollingText : public ui::View {
    Q_OBJECT
public:
    explicit ScrollingText(const QString& text, QGraphicsItem* parent = nullptr);
    ~ScrollingText() override;

    // A new text: back to the leading edge at once, then checked again.
    void setText(const QString& text);
    const QString& text() const { return text_; }

    // Restarts the marquee for the overflow (text width minus container width).
    void checkScroll(qreal diff);

    qreal offset() const { return offset_; }
    qreal textWidth() const { return textWidth_; }
    // The marquee runs (holding or sliding).
    bool isScrolling() const { return scrolling_; }

    // More than this much overflow runs the marquee.
    static constexpr qreal threshold = 10;
    static constexpr double holdSeconds = 2.0;
    static constexpr double pointsPerSecond = 20;
    static constexpr qreal trailingGap = 50;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The text is measured and shaped once; long text is cut into pieces so
    // a frame draws only the glyphs inside the view.
    struct Piece {
        QGlyphRun run;
        qreal left;
        qreal right;
    };
    void measure();
    qreal overflow() const { return textWidth_ - size().width(); }
    bool onScreen() const;
    void appearIfShown();
    void stop();
    void startCycle();
    void startSlide();
    void slideStep();
    void setOffset(qreal value);
    qreal pixelQuantum() const;
    double seconds() const;

    QString text_;
    QFont font_;
    std::vector<Piece> pieces_;
    qreal textWidth_ = 0;
    qreal lineHeight_ = 0;
    qreal offset_ = 0;
    // The offset as last painted, in whole device pixels.
    qreal paintedOffset_ = 0;
    // The slide under way: when it began, how far and how long it goes.
    double slideStart_ = 0;
    qreal slideDistance_ = 0;
    double slideDuration_ = 0;
    bool scrolling_ = false;
    bool laidOut_ = false;
    bool appeared_ = false;
    platform::TimerHandle hold_;
    platform::TimerHandle slide_;
    platform::TimerHandle recheck_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

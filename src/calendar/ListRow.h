#pragma once

#include "ui/Button.h"

#include <QColor>
#include <QFont>

// One row of the calendar tab's lists, drawn as a single item so that long
// lists stay cheap to build and to paint: a mark (an event's calendar bar or
// a reminder's open circle) beside the title and an optional second line.
// The whole rectangle, padding included, takes the click.
class ListRow : public ui::Button {
    Q_OBJECT
public:
    enum class Mark { bar, circle };

    ListRow(Mark mark, QColor markColor, const QString& title, const QString& detail, QColor detailColor,
        std::function<void()> action, QGraphicsItem* parent = nullptr);

    Mark mark() const { return mark_; }
    QColor markColor() const { return markColor_; }
    const QString& title() const { return title_; }
    // Empty when the row has no second line.
    const QString& detail() const { return detail_; }
    QColor detailColor() const { return detailColor_; }
    void setDetailColor(QColor color);
    // Where the mark is drawn, in the row's coordinates.
    QRectF markRect() const;
    // A row's height, padding included, known before it is made.
    static qreal heightFor(Mark mark, bool hasDetail);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override;

private:
    static QSizeF markSize(Mark mark);
    static qreal linesHeight(bool hasDetail);

    Mark mark_;
    QColor markColor_;
    QString title_;
    QString detail_;
    QColor detailColor_;
    QFont titleFont_;
    QFont detailFont_;
    qreal titleWidth_ = 0;
    qreal detailWidth_ = 0;
};

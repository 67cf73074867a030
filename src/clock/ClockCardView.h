#pragma once

#include "ui/View.h"

#include <QColor>

#include <functional>

class CircularActionButton;
class ClockManager;
namespace ui {
class Button;
class HStack;
class Shape;
class Text;
class VStack;
}

// What the clock panel's timer and stopwatch cards share: a column with 8
// points between its rows on a faint card with 12-point rounded corners, 20
// points from the list's edges, headed by the record's name and, while the
// engine holds more than one record of the kind, a remove button at the
// trailing edge. Subclasses add their rows to body().
class ClockCardView : public ui::View {
    Q_OBJECT
public:
    QString label() const;
    bool isRemovable() const;

protected:
    ClockCardView(ClockManager& clockManager, const QString& name, std::function<void()> onRemove, QGraphicsItem* parent);

    ui::VStack* body() const { return body_; }
    void setLabel(const QString& label);
    void setRemovable(bool removable);
    // The card's fill (white at this opacity) and its 2-point outline (none when transparent).
    void setBackgroundOpacity(qreal opacity);
    void setOutline(QColor color);

    // The large running time: 40 points, thin, rounded, digits of one width.
    static ui::Text* makeTime(const QString& objectName);
    // Two circular buttons 40 points apart in a row 50 points high, each
    // drawn at 0.8 of its size about its centre while keeping its room.
    static ui::HStack* makeControls(CircularActionButton* first, CircularActionButton* second);

    ClockManager& clockManager_;

private:
    ui::VStack* body_;
    ui::Shape* fill_;
    ui::Shape* outline_ = nullptr;
    ui::Text* label_;
    ui::Button* remove_;
};

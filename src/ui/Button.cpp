/*
 * A label-only button that dims its label, or itself when it has none, while the left button is
 * held inside it, and runs its action on a release inside. Press, move and release track the held
 * state, and a lost grab clears it without a click.
 */
#include "ui/Button.h"

#include <QGraphicsSceneMouseEvent>

namespace ui {

namespace {
constexpr qreal pressedOpacity = 0.7;
}

Button::Button(View* label, std::function<void()> action, QGraphicsItem* parent) : View(parent), action_(std::move(action))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setLabel(label);
}

void Button::setLabel(View* label)
{
    if (label_ == label)
        return;
    // The old label is taken out before the new one goes in, so a button holds at most one label.
    if (label_)
        removeSubview(label_);
    label_ = label;
    if (label)
        addSubview(label);
}

void Button::click()
{
    if (action_) {
        // The action may rebuild the view that holds this button.
        const auto action = action_;
        action();
    }
}

void Button::setPressed(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    // A button that draws itself has no label: it dims as a whole.
    (label_ ? label_ : static_cast<View*>(this))->setOpacity(pressed ? pressedOpacity : 1.0);
}

void Button::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons are ignored and pass on to the items beneath.
        event->ignore();
        return;
    }
    setPressed(true);
    // Accepting makes this button the grabber, so its move and release events come here.
    event->accept();
}

void Button::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Dragging out undims the button and dragging back in dims it again.
    setPressed(rect().contains(event->pos()));
}

void Button::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // pressed_ records whether the last move ended inside.
    const bool inside = pressed_ && rect().contains(event->pos());
    setPressed(false);
    if (inside && event->button() == Qt::LeftButton)
        click();
}

void Button::ungrabMouseEvent(QEvent*)
{
    // A lost grab, for example to a popup, clears the press and never clicks.
    setPressed(false);
}

} // namespace ui

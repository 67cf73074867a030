#pragma once

#include "platform/UndoManager.h"

#include <QGraphicsView>
#include <QPainterPath>
#include <QRegion>

#include <optional>

class NotchBody;
class NotchView;
namespace platform {
class QtInputEvents;
}

// The one panel window: frameless, translucent, shadowless, 1000 x 800
// points, top-centred on the built-in display, showing the scene whose root
// item is the root view. It stays out of the task bar and window switcher,
// above other windows, on every workspace; it takes the pointer only where
// the panel is. Like a panel that never activates its application, it takes
// the keyboard when clicked and while a text field has the focus, and hands
// it back when the pointer leaves it or the panel collapses.
class NotchWindow : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int width = 1000;
    static constexpr int height = 800;

    NotchWindow();
    ~NotchWindow() override;

    // The screens changed: place the window again on the next turn.
    void screenParametersChanged();

    // Where the panel is, in window points: the area that takes the pointer
    // and the outline that shows (the window is cut to it where nothing
    // blends translucent windows, and the desktop blurs behind it).
    void setPanelArea(const QRegion& hitArea, const QPainterPath& outline);
    const QRegion& hitArea() const { return hitArea_; }

    NotchView* rootView() const { return root_; }
    NotchBody* body() const { return body_; }
    // The undo manager the Edit menu's Undo and Redo drive outside text fields.
    platform::UndoManager& undoManager() { return undoManager_; }
    // Key presses come here now, whatever window the desktop has active.
    bool holdsKeyboard() const { return holdsKeyboard_; }

public Q_SLOTS:
    // The edit actions of whatever has the keyboard (a command without a
    // target reaches these): the focused text field, else the undo manager;
    // a paste outside text fields files the text into the box panel on screen.
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void updateFrame();
    void applyShape();
    void keyboardRequest(bool wantsKeyboard);
    void setClicked(bool clicked);
    void updateKeyboard();
    // Hovers the views under a pointer that has not moved since it entered.
    void hoverFromEntry();
    void followPointer();

    QGraphicsScene* scene_;
    NotchView* root_;
    NotchBody* body_ = nullptr;
    platform::QtInputEvents* input_ = nullptr;
    platform::UndoManager undoManager_;
    QRegion hitArea_;
    QPainterPath outline_;
    // Why the keyboard is held: a click on the panel, a text field's focus.
    bool clicked_ = false;
    bool fieldFocused_ = false;
    bool holdsKeyboard_ = false;
    // Where the pointer entered, while it has not moved since: the panel
    // may still be growing under it.
    std::optional<QPointF> restingEntry_;
};

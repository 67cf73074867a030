#pragma once

#include "ui/Font.h"
#include "ui/View.h"

#include <QColor>

#include <functional>

class QGraphicsTextItem;

namespace ui {

// What the text controls share: the focus, reported also while the window is
// inactive, and the edit actions, reachable for whichever control has the
// focus (cut, copy and paste go through the platform pasteboard).
class TextInput : public View {
    Q_OBJECT
public:
    explicit TextInput(QGraphicsItem* parent = nullptr) : View(parent) {}
    ~TextInput() override;

    virtual QString text() const = 0;
    // Sets the text without reporting it as the user's edit.
    virtual void setText(const QString& text) = 0;
    void setOnChange(std::function<void(const QString&)> onChange) { onChange_ = std::move(onChange); }
    void setOnFocusChange(std::function<void(bool)> onFocusChange) { onFocusChange_ = std::move(onFocusChange); }

    // The control has the focus (also while its window is inactive).
    bool isFocused() const { return focused_; }
    virtual void setFocused(bool focused) = 0;
    // The control that has the focus, if any.
    static TextInput* focusedField();
    // Hears a control take or give up the focus, also while its window is not
    // active (the window then takes the keyboard so typing reaches it).
    static void setKeyboardRequestHandler(std::function<void(bool wantsKeyboard)> handler);

    virtual void cut() = 0;
    virtual void copy() = 0;
    void paste();
    virtual void selectAll() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Types text at the cursor as the user would.
    virtual void insert(const QString& text) = 0;
    virtual QString selectedText() const = 0;

protected:
    void report(bool focused);
    // The focus events of the item that takes the keys. A focus the scene
    // hands back after it was given up while inactive, the item gives up again.
    void focusGained(QGraphicsItem* item, QFocusEvent* event);
    void focusLost(QFocusEvent* event);
    void changed(const QString& text) const
    {
        if (onChange_)
            onChange_(text);
    }

private:
    bool focused_ = false;
    std::function<void(const QString&)> onChange_;
    std::function<void(bool)> onFocusChange_;
};

// A single-line text field: plain text only (pasted or typed line breaks
// become spaces), a placeholder while empty, Return submits. Flexible in
// width, one line tall.
class TextField : public TextInput {
    Q_OBJECT
public:
    explicit TextField(const QString& placeholder = {}, QGraphicsItem* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;
    void setPlaceholder(const QString& placeholder);
    void setFont(const Font& font);
    void setTextColor(QColor color);
    void setPlaceholderColor(QColor color);

    void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }

    void setFocused(bool focused) override;

    void cut() override;
    void copy() override;
    void selectAll() override;
    void undo() override;
    void redo() override;
    void insert(const QString& text) override;
    QString selectedText() const override;

    QGraphicsTextItem* editor() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override;
    bool hasFlexibleContent(Qt::Orientation o) const override { return o == Qt::Horizontal; }
    void layoutContent(const QRectF& rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Editor;
    friend class Editor;
    void contentsChanged();
    void ensureCursorVisible();
    void submit();

    Editor* editor_;
    QString placeholder_;
    Font font_;
    QColor placeholderColor_ = QColor(255, 255, 255, 110);
    QString lastText_;
    bool programmatic_ = false;
    qreal scroll_ = 0;
    std::function<void()> onSubmit_;
};

} // namespace ui

#pragma once

#include "ui/Font.h"
#include "ui/View.h"

#include <QColor>

#include <functional>
#include <memory>

class QGraphicsTextItem;

namespace ui {

// A single-line text field: plain text only (pasted or typed line breaks
// become spaces), a placeholder while empty, Return submits. The edit
// actions (cut, copy, paste through the platform pasteboard, select all,
// undo, redo) are reachable for whichever field has the focus. Flexible in
// width, one line tall.
class TextField : public View {
    Q_OBJECT
public:
    explicit TextField(const QString& placeholder = {}, QGraphicsItem* parent = nullptr);
    ~TextField() override;

    QString text() const;
    // Sets the text without reporting it as the user's edit. A multi-line
    // text of some length arrives over several turns, read only meanwhile.
    void setText(const QString& text);
    bool isLoading() const { return loading_; }
    void setPlaceholder(const QString& placeholder);
    void setFont(const Font& font);
    void setTextColor(QColor color);
    void setPlaceholderColor(QColor color);

    void setOnChange(std::function<void(const QString&)> onChange) { onChange_ = std::move(onChange); }
    void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }
    void setOnFocusChange(std::function<void(bool)> onFocusChange) { onFocusChange_ = std::move(onFocusChange); }

    // The field has the focus (also while its window is inactive).
    bool isFocused() const;
    void setFocused(bool focused);
    // The field that has the focus, if any.
    static TextField* focusedField();
    // Hears a field take or give up the focus, also while its window is not
    // active (the window then takes the keyboard so typing reaches the field).
    static void setKeyboardRequestHandler(std::function<void(bool wantsKeyboard)> handler);

    void cut();
    void copy();
    void paste();
    void selectAll();
    void undo();
    void redo();
    // Types text at the cursor as the user would.
    void insert(const QString& text);
    QString selectedText() const;

    QGraphicsTextItem* editor() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // multiline: line breaks are kept, Return starts a new line, the text
    // wraps at the field's width and scrolls vertically.
    TextField(const QString& placeholder, bool multiline, QGraphicsItem* parent);

    QSizeF contentSize() const override;
    bool hasFlexibleContent(Qt::Orientation o) const override { return multiline_ || o == Qt::Horizontal; }
    void layoutContent(const QRectF& rect) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Editor;
    friend class Editor;
    void contentsChanged();
    void ensureCursorVisible();
    void placeEditor();
    void load(std::shared_ptr<const QString> text, qsizetype from, quint64 generation);
    QString clean(const QString& text) const;
    void report(bool focused);
    void submit();

    Editor* editor_;
    QString placeholder_;
    Font font_;
    QColor placeholderColor_ = QColor(255, 255, 255, 110);
    QString lastText_;
    bool programmatic_ = false;
    bool focused_ = false;
    bool multiline_ = false;
    bool loading_ = false;
    quint64 loadGeneration_ = 0;
    static constexpr qsizetype kLoadChunk = 8 * 1024;
    qreal scroll_ = 0;
    std::function<void(const QString&)> onChange_;
    std::function<void()> onSubmit_;
    std::function<void(bool)> onFocusChange_;
};

// A multi-line text editor: a text field whose text keeps its line breaks,
// wraps at its width and scrolls vertically. Flexible in both directions.
class TextEditor : public TextField {
    Q_OBJECT
public:
    explicit TextEditor(QGraphicsItem* parent = nullptr) : TextField(QString(), true, parent) {}
};

} // namespace ui

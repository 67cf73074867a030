#pragma once

#include "ui/Font.h"
#include "ui/TextField.h"

#include <QColor>
#include <QInputMethodEvent>
#include <QString>
#include <QTextLayout>

#include <map>
#include <memory>
#include <vector>

namespace ui {

// A multi-line text editor: plain text whose line breaks are kept, wrapped
// at the editor's width and scrolled vertically. Its text is one string with
// an index of where each line starts; only the lines in sight are laid out,
// so a text of tens of megabytes opens and takes keys as fast as a short one.
// A line longer than a few thousand characters is laid out in pieces, each
// starting a row of its own. Flexible in both directions.
class TextEditor : public TextInput {
    Q_OBJECT
public:
    explicit TextEditor(QGraphicsItem* parent = nullptr);
    ~TextEditor() override;

    QString text() const override { return text_; }
    // Shown from the top, the cursor at the start, with nothing to undo.
    void setText(const QString& text) override;
    void setFont(const Font& font);
    void setTextColor(QColor color);
    // Shown dimmed while there is no text.
    void setPlaceholder(const QString& placeholder);

    void setFocused(bool focused) override;

    void cut() override;
    void copy() override;
    void selectAll() override;
    void undo() override;
    void redo() override;
    void insert(const QString& text) override;
    QString selectedText() const override;

    qsizetype cursorPosition() const { return cursor_; }
    void setCursorPosition(qsizetype position);
    // Lines laid out now (the ones in sight and a few near them).
    int laidOutCount() const { return static_cast<int>(layouts_.size()); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    QSizeF contentSize() const override;
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    struct Edit {
        qsizetype at = 0;
        QString removed;
        QString inserted;
    };

    // ---- the text and its index
    qsizetype blockCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype blockStart(qsizetype block) const { return starts_[static_cast<size_t>(block)]; }
    // Where the block's text ends (before its line break, if any).
    qsizetype blockEnd(qsizetype block) const;
    qsizetype blockOf(qsizetype position) const;
    // Block starts from `from` on, up to the stop position (exclusive).
    void scan(qsizetype from, qsizetype stop, std::vector<qsizetype>& out) const;
    void replace(qsizetype at, qsizetype length, const QString& with, bool typing);
    void apply(const Edit& edit);
    // Takes the newest edit of `from` back (or makes it again) and keeps it in `to`.
    void step(std::vector<Edit>& from, std::vector<Edit>& to, bool back);
    void ownCopy(quint64 version);

    // ---- layout
    QTextLayout* layout(qsizetype block) const;
    qreal blockHeight(qsizetype block) const;
    void forgetLayouts();
    void trimLayouts() const;
    qreal width() const;
    qreal lineHeight() const;

    // ---- cursor and scrolling
    void moveTo(qsizetype position, bool select);
    qsizetype hit(QPointF at) const;
    qsizetype verticalStep(qsizetype position, int lines) const;
    qsizetype lineEdge(qsizetype position, bool end) const;
    qsizetype characterStep(qsizetype position, int direction, bool words) const;
    void scrollBy(qreal dy);
    void ensureCursorVisible();
    // The cursor's rectangle in the editor's coordinates, if it is in sight.
    QRectF cursorRect() const;
    void edited();
    // Shows what an input method is composing at the cursor; empty ends it.
    void setPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes = {});

    QString text_;
    // Counts the edits, so a copy made meanwhile is known to be stale.
    quint64 version_ = 0;
    // Where each block starts: after each line break, and within lines too
    // long to lay out at once.
    std::vector<qsizetype> starts_{0};
    mutable std::map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    mutable qreal laidOutWidth_ = -1;
    Font font_;
    QColor color_ = Qt::white;
    QString placeholder_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    qreal preferredX_ = -1;
    // The first block in sight and how far its top lies above the content's.
    qsizetype topBlock_ = 0;
    qreal topOffset_ = 0;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool typing_ = false;
    bool dragging_ = false;
    // What an input method composes lies in the layout of the cursor's block
    // only, never in the text, until the input method commits it.
    QString preedit_;
    qsizetype preeditBlock_ = -1;
    int preeditCursor_ = 0;
    bool preeditCursorShown_ = true;
    QList<QTextLayout::FormatRange> preeditFormats_;
};

} // namespace ui

#include "ui/TextField.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/ScrollEvent.h"
#include "ui/Text.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace ui {

namespace {

QPointer<TextField>& focused()
{
    static QPointer<TextField> field;
    return field;
}

std::function<void(bool)>& keyboardRequests()
{
    static std::function<void(bool)> handler;
    return handler;
}

} // namespace

class TextField::Editor : public QGraphicsTextItem {
public:
    explicit Editor(TextField* field) : QGraphicsTextItem(field), field_(field)
    {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        setAcceptDrops(false);
        document()->setDocumentMargin(0);
        document()->setUndoRedoEnabled(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !field_->multiline_) {
            event->accept();
            field_->submit();
            return;
        }
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            event->ignore();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            field_->paste();
        } else if (event->matches(QKeySequence::Cut)) {
            field_->cut();
        } else if (event->matches(QKeySequence::Copy)) {
            field_->copy();
        } else {
            QGraphicsTextItem::keyPressEvent(event);
        }
        event->accept();
        field_->ensureCursorVisible();
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        QGraphicsTextItem::inputMethodEvent(event);
        field_->ensureCursorVisible();
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsTextItem::mousePressEvent(event);
        // A click while the window is inactive brings no focus event.
        field_->setFocused(true);
        field_->ensureCursorVisible();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusInEvent(event);
        if (event->reason() == Qt::ActiveWindowFocusReason && !field_->focused_) {
            // The scene hands back a focus given up while it was inactive.
            clearFocus();
            return;
        }
        field_->report(true);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusOutEvent(event);
        // The window going inactive leaves the field the focused one in it.
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            field_->report(false);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsTextItem::mouseMoveEvent(event);
        field_->ensureCursorVisible();
    }

    // The toolkit's own paste paths (a middle click, the context menu's Paste
    // entry) ask the clipboard's owner on the main thread, which may never
    // answer; pasting goes through the pasteboard layer alone.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QGraphicsTextItem::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override { event->ignore(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // A plain field: no dashed focus frame around the text.
        QStyleOptionGraphicsItem plain(*option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QGraphicsTextItem::paint(painter, &plain, widget);
    }

public:
    // A press in the field beside the text (a single-line field's text is only
    // as wide as itself): the caret goes to the nearest position, as if the
    // press had landed on the text.
    void pressBeside(QGraphicsSceneMouseEvent* event) { besideText(event, &Editor::mousePressEvent); }
    void moveBeside(QGraphicsSceneMouseEvent* event) { besideText(event, &Editor::mouseMoveEvent); }
    void releaseBeside(QGraphicsSceneMouseEvent* event) { besideText(event, &Editor::mouseReleaseEvent); }
    void doubleClickBeside(QGraphicsSceneMouseEvent* event) { besideText(event, &Editor::mouseDoubleClickEvent); }

private:
    void besideText(QGraphicsSceneMouseEvent* event, void (Editor::*handler)(QGraphicsSceneMouseEvent*))
    {
        const QPointF given = event->pos();
        const QPointF down = event->buttonDownPos(Qt::LeftButton);
        event->setPos(nearestOnText(mapFromItem(field_, given)));
        event->setButtonDownPos(Qt::LeftButton, nearestOnText(mapFromItem(field_, down)));
        (this->*handler)(event);
        event->setPos(given);
        event->setButtonDownPos(Qt::LeftButton, down);
    }

    QPointF nearestOnText(QPointF at) const
    {
        const QSizeF size = document()->size();
        // Just inside the last line, so a press below the text lands on it.
        return {std::clamp<qreal>(at.x(), 0, std::max<qreal>(0, size.width())),
            std::clamp<qreal>(at.y(), 0, std::max<qreal>(0, size.height() - 1))};
    }

    TextField* field_;
};

TextField::TextField(const QString& placeholder, QGraphicsItem* parent) : TextField(placeholder, false, parent) {}

TextField::TextField(const QString& placeholder, bool multiline, QGraphicsItem* parent)
    : View(parent), editor_(new Editor(this)), placeholder_(placeholder), multiline_(multiline)
{
    setFlag(ItemHasNoContents, false);
    setFlag(ItemClipsChildrenToShape, true);
    // The whole field takes presses, and a click gives the text the focus
    // without the scene first taking it away.
    setAcceptedMouseButtons(Qt::LeftButton);
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(editor_);
    setFont(Font::system(13));
    setTextColor(Qt::white);
    connect(editor_->document(), &QTextDocument::contentsChanged, this, &TextField::contentsChanged);
}

TextField::~TextField()
{
    if (focused() == this)
        focused() = nullptr;
}

QGraphicsTextItem* TextField::editor() const
{
    return editor_;
}

QString TextField::text() const
{
    return editor_->toPlainText();
}

QString TextField::clean(const QString& text) const
{
    return multiline_ ? text : Text::oneLine(text);
}

void TextField::setText(const QString& text)
{
    const QString clean = this->clean(text);
    ++loadGeneration_;
    if (clean == this->text() && !loading_)
        return;
    if (multiline_ && clean.size() > kLoadChunk) {
        // Laid out a piece per turn, so a long text never freezes the panel.
        programmatic_ = true;
        editor_->setPlainText(QString());
        programmatic_ = false;
        loading_ = true;
        editor_->setTextInteractionFlags(Qt::NoTextInteraction);
        editor_->document()->setUndoRedoEnabled(false);
        load(std::make_shared<const QString>(clean), 0, loadGeneration_);
        return;
    }
    loading_ = false;
    programmatic_ = true;
    editor_->setPlainText(clean);
    programmatic_ = false;
    lastText_ = clean;
    QTextCursor c = editor_->textCursor();
    c.movePosition(multiline_ ? QTextCursor::Start : QTextCursor::End);
    editor_->setTextCursor(c);
    ensureCursorVisible();
    update();
}

void TextField::load(std::shared_ptr<const QString> text, qsizetype from, quint64 generation)
{
    if (generation != loadGeneration_)
        return;
    qsizetype end = std::min(text->size(), from + kLoadChunk);
    // Pieces end at a line break where one is near, so no paragraph is laid out twice.
    if (end < text->size()) {
        const qsizetype lineEnd = text->indexOf(QLatin1Char('\n'), end);
        if (lineEnd >= 0 && lineEnd - end < kLoadChunk)
            end = lineEnd + 1;
    }
    QTextCursor c(editor_->document());
    c.movePosition(QTextCursor::End);
    programmatic_ = true;
    c.insertText(text->mid(from, end - from));
    programmatic_ = false;
    if (end < text->size()) {
        platform::get<platform::Scheduler>().async([self = QPointer<TextField>(this), text, end, generation] {
            if (self)
                self->load(text, end, generation);
        });
        return;
    }
    loading_ = false;
    lastText_ = *text;
    editor_->document()->setUndoRedoEnabled(true);
    editor_->setTextInteractionFlags(Qt::TextEditorInteraction);
    QTextCursor start(editor_->document());
    editor_->setTextCursor(start);
    ensureCursorVisible();
}

void TextField::setPlaceholder(const QString& placeholder)
{
    if (placeholder_ == placeholder)
        return;
    placeholder_ = placeholder;
    setNeedsLayout();
    update();
}

void TextField::setFont(const Font& font)
{
    font_ = font;
    editor_->setFont(font.toQFont());
    editor_->document()->setDefaultFont(font.toQFont());
    setNeedsLayout();
    update();
}

void TextField::setTextColor(QColor color)
{
    editor_->setDefaultTextColor(color);
}

void TextField::setPlaceholderColor(QColor color)
{
    if (placeholderColor_ == color)
        return;
    placeholderColor_ = color;
    update();
}

void TextField::contentsChanged()
{
    if (loading_) {
        update();
        return;
    }
    QTextDocument* doc = editor_->document();
    if (!multiline_ && doc->blockCount() > 1) {
        // A line break came in (an input method, a middle-click paste): keep one line.
        QTextCursor c(doc);
        c.joinPreviousEditBlock();
        while (doc->blockCount() > 1) {
            c.setPosition(doc->firstBlock().position() + doc->firstBlock().length() - 1);
            c.deleteChar();
            c.insertText(QStringLiteral(" "));
        }
        c.endEditBlock();
        return; // the edit above reports the change again
    }
    const QString now = text();
    update();
    ensureCursorVisible();
    if (now == lastText_)
        return;
    lastText_ = now;
    if (!programmatic_ && onChange_)
        onChange_(now);
}

void TextField::ensureCursorVisible()
{
    const QRectF area = contentRect();
    if (multiline_) {
        editor_->setTextWidth(std::max<qreal>(1, area.width()));
        const QTextCursor cursor = editor_->textCursor();
        const QTextBlock block = cursor.block();
        if (block.isValid() && block.layout()) {
            const QTextLine line = block.layout()->lineForTextPosition(cursor.positionInBlock());
            if (line.isValid()) {
                const qreal top = block.layout()->position().y() + line.y();
                if (top < scroll_)
                    scroll_ = top;
                if (top + line.height() > scroll_ + area.height())
                    scroll_ = top + line.height() - area.height();
            }
        }
        placeEditor();
        return;
    }
    const QTextCursor cursor = editor_->textCursor();
    const QTextBlock block = cursor.block();
    qreal x = 0;
    if (block.isValid() && block.layout() && block.layout()->lineCount() > 0)
        x = block.layout()->lineAt(0).cursorToX(cursor.positionInBlock());
    const qreal width = editor_->document()->idealWidth();
    if (width <= area.width()) {
        scroll_ = 0;
    } else {
        if (x - scroll_ > area.width() - 2)
            scroll_ = x - area.width() + 2;
        if (x - scroll_ < 0)
            scroll_ = x;
        scroll_ = std::clamp<qreal>(scroll_, 0, width - area.width() + 2);
    }
    const qreal lineHeight = QFontMetricsF(font_.toQFont()).height();
    editor_->setPos(area.left() - scroll_, area.top() + (area.height() - lineHeight) / 2);
}

void TextField::placeEditor()
{
    const QRectF area = contentRect();
    const qreal most = std::max<qreal>(0, editor_->document()->size().height() - area.height());
    scroll_ = std::clamp<qreal>(scroll_, 0, most);
    editor_->setPos(area.left(), area.top() - scroll_);
}

void TextField::layoutContent(const QRectF&)
{
    ensureCursorVisible();
}

void TextField::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    editor_->pressBeside(event);
    event->accept();
}

void TextField::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    editor_->moveBeside(event);
}

void TextField::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    editor_->releaseBeside(event);
}

void TextField::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        editor_->doubleClickBeside(event);
}

void TextField::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (!multiline_) {
        event->ignore();
        return;
    }
    const qreal before = scroll_;
    scroll_ -= platform::ScrollEvent::from(*event).pointDeltas().y();
    placeEditor();
    event->setAccepted(scroll_ != before);
}

QSizeF TextField::contentSize() const
{
    const QFontMetricsF fm(font_.toQFont());
    if (multiline_)
        return {0, std::ceil(fm.height())};
    return {std::max(fm.horizontalAdvance(placeholder_), editor_->document()->idealWidth()), std::ceil(fm.height())};
}

void TextField::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!editor_->document()->isEmpty() || placeholder_.isEmpty())
        return;
    const QRectF area = contentRect();
    const QFont f = font_.toQFont();
    const QFontMetricsF fm(f);
    painter->setFont(f);
    painter->setPen(placeholderColor_);
    painter->drawText(QPointF(area.left(), area.top() + (area.height() - fm.height()) / 2 + fm.ascent()),
        fm.elidedText(placeholder_, Qt::ElideRight, area.width()));
}

bool TextField::isFocused() const
{
    return focused_;
}

void TextField::setFocused(bool focused)
{
    if (focused == focused_)
        return;
    if (focused)
        editor_->setFocus(Qt::OtherFocusReason);
    else
        editor_->clearFocus();
    report(focused);
}

TextField* TextField::focusedField()
{
    TextField* field = focused();
    return field && field->isFocused() ? field : nullptr;
}

void TextField::setKeyboardRequestHandler(std::function<void(bool)> handler)
{
    keyboardRequests() = std::move(handler);
}

void TextField::report(bool now)
{
    if (now == focused_)
        return;
    focused_ = now;
    if (now)
        focused() = this;
    else if (focused() == this)
        focused() = nullptr;
    if (const auto handler = keyboardRequests())
        handler(now);
    if (onFocusChange_) {
        const auto onFocusChange = onFocusChange_;
        onFocusChange(now);
    }
}

void TextField::submit()
{
    if (onSubmit_) {
        const auto submit = onSubmit_;
        submit();
    }
}

QString TextField::selectedText() const
{
    QString selected = editor_->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return clean(selected);
}

void TextField::copy()
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        platform::get<platform::Pasteboard>().writeString(selected);
}

void TextField::cut()
{
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        return;
    copy();
    c.removeSelectedText();
    editor_->setTextCursor(c);
    ensureCursorVisible();
}

void TextField::paste()
{
    const auto text = platform::get<platform::Pasteboard>().string();
    if (text && !text->isEmpty())
        insert(*text);
}

void TextField::insert(const QString& text)
{
    QTextCursor c = editor_->textCursor();
    c.insertText(clean(text));
    editor_->setTextCursor(c);
    ensureCursorVisible();
}

void TextField::selectAll()
{
    QTextCursor c(editor_->document());
    c.select(QTextCursor::Document);
    editor_->setTextCursor(c);
}

void TextField::undo()
{
    QTextCursor c = editor_->textCursor();
    editor_->document()->undo(&c);
    editor_->setTextCursor(c);
    ensureCursorVisible();
}

void TextField::redo()
{
    QTextCursor c = editor_->textCursor();
    editor_->document()->redo(&c);
    editor_->setTextCursor(c);
    ensureCursorVisible();
}

} // namespace ui

/*
 * A single-line text field: a child QGraphicsTextItem (Editor) holds the document and does the
 * editing, while the field around it clips it, scrolls it sideways and paints the placeholder
 * while it is empty. The Editor passes Return, clipboard shortcuts and focus changes back to the
 * field, and presses on the field away from the text are moved onto the nearest text position
 * before the Editor handles them. Every document change, typed or set, goes through
 * contentsChanged, which folds extra lines into one, rescrolls, and reports only user edits
 * through changed. Focus is tracked in TextInput by report, which keeps one file-wide pointer to
 * the focused control and tells the keyboard handler and onFocusChange.
 */
#include "ui/TextField.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/ScrollEvent.h"
#include "ui/Text.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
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

// The control that last reported taking the focus. A QPointer turns null when that object is
// destroyed, and report and ~TextInput also clear it. focusedField reads it only together with
// isFocused.
QPointer<TextInput>& focused()
{
    static QPointer<TextInput> field;
    return field;
}

// The single handler installed by setKeyboardRequestHandler; while it is empty, report skips it.
std::function<void(bool)>& keyboardRequests()
{
    static std::function<void(bool)> handler;
    return handler;
}

} // namespace

// The item that holds the document and receives keys. It keeps field_ so it can send Return, Tab,
// clipboard shortcuts, focus changes and caret moves back to the field that owns it.
class TextField::Editor : public QGraphicsTextItem {
public:
    explicit Editor(TextField* field) : QGraphicsTextItem(field), field_(field)
    {
        // A document margin of 0 puts the first character at the item's origin, which the x
        // positions in ensureCursorVisible and nearestOnText depend on. Drops are refused, so text
        // can only arrive by typing, input methods or the field's own methods.
        setTextInteractionFlags(Qt::TextEditorInteraction);
        setAcceptDrops(false);
        document()->setDocumentMargin(0);
        document()->setUndoRedoEnabled(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return submits and is accepted, so no new block is inserted and the key goes no further.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            field_->submit();
            return;
        }
        // Tab is ignored rather than typed, so the event passes on to the scene, which can use it
        // to move the focus.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            event->ignore();
            return;
        }
        // Clipboard shortcuts use the field's pasteboard-based cut, copy and paste, not the
        // toolkit's own clipboard handling.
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
        // Any key can move the caret, so the field rescrolls after each one to keep the caret in
        // view.
        field_->ensureCursorVisible();
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Composed input-method text can move the caret in the same way a key press does.
        QGraphicsTextItem::inputMethodEvent(event);
        field_->ensureCursorVisible();
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsTextItem::mousePressEvent(event);
        // A click while the window is inactive brings no focus event.
        field_->setFocused(true);
        // The press may have put the caret past the visible area, so the field rescrolls.
        field_->ensureCursorVisible();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusInEvent(event);
        // focusGained may take the focus away again when it comes back only because the window was
        // activated.
        field_->focusGained(this, event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusOutEvent(event);
        field_->focusLost(event);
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
        // The middle-button release is swallowed here, so the base class never pastes from it.
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QGraphicsTextItem::mouseReleaseEvent(event);
    }

    // Ignoring the event means the built-in menu, and its Paste entry, never appears; the event
    // goes on to other items.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override { event->ignore(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // A plain field: no dashed focus frame around the text.
        QStyleOptionGraphicsItem plain(*option);
        // Only the copy of the option is changed; all other style state reaches the base painter
        // unchanged.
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
    // Moves the event's position and left-button down position into editor coordinates, clamped
    // onto the text, calls the Editor's own handler, then restores both values so the field's
    // caller still sees the event it sent. The down position is clamped too, because a drag
    // selection extends from it. Example: the editor sits at field x 8 and a press lands at field
    // x 3, which maps to editor x -5 and is clamped to 0, so the caret goes to the start of the
    // text.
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
        // Clamps x into [0, width] and y into [0, height - 1]. Example: for a 120×17 document,
        // (150, 30) becomes (120, 16). The max with 0 keeps the upper bound at or above the lower
        // bound when the document is empty or thinner than 1, which std::clamp needs.
        const QSizeF size = document()->size();
        // Just inside the last line, so a press below the text lands on it.
        return {std::clamp<qreal>(at.x(), 0, std::max<qreal>(0, size.width())),
            std::clamp<qreal>(at.y(), 0, std::max<qreal>(0, size.height() - 1))};
    }

    // The owning field; this item is its child, so it is deleted together with the field.
    TextField* field_;
};

TextField::TextField(const QString& placeholder, QGraphicsItem* parent)
    : TextInput(parent), editor_(new Editor(this)), placeholder_(placeholder)
{
    // The field paints its own placeholder, so it has to be drawn; View starts every item with no
    // contents.
    setFlag(ItemHasNoContents, false);
    // Text scrolled left or right of the field is cut off at the field's shape.
    setFlag(ItemClipsChildrenToShape, true);
    // The whole field takes presses, and a click gives the text the focus
    // without the scene first taking it away.
    setAcceptedMouseButtons(Qt::LeftButton);
    setFocusPolicy(Qt::ClickFocus);
    // Focusing the field focuses the Editor, which takes the key events.
    setFocusProxy(editor_);
    setFont(Font::system(13));
    setTextColor(Qt::white);
    // Every document change, typed or from setText, runs contentsChanged.
    connect(editor_->document(), &QTextDocument::contentsChanged, this, &TextField::contentsChanged);
}

TextInput::~TextInput()
{
    // Clears the shared pointer while the View and QObject parts of this object are still intact;
    // the QPointer itself turns null only later, when the QObject part is destroyed.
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

void TextField::setText(const QString& text)
{
    // Line breaks are made one line before the text is stored. Passing the same text again returns
    // early and leaves the caret and selection as they are.
    const QString clean = Text::oneLine(text);
    if (clean == this->text())
        return;
    // The flag is raised while setPlainText runs, so contentsChanged records the new text in
    // lastText_ but does not call changed.
    programmatic_ = true;
    editor_->setPlainText(clean);
    programmatic_ = false;
    lastText_ = clean;
    QTextCursor c = editor_->textCursor();
    // After the text is set, the caret goes to the end and the field scrolls to it.
    c.movePosition(QTextCursor::End);
    editor_->setTextCursor(c);
    ensureCursorVisible();
    update();
}

void TextField::setPlaceholder(const QString& placeholder)
{
    if (placeholder_ == placeholder)
        return;
    placeholder_ = placeholder;
    // contentSize uses the wider of the placeholder and the text, so a new placeholder can change
    // the ideal size.
    setNeedsLayout();
    update();
}

void TextField::setFont(const Font& font)
{
    font_ = font;
    editor_->setFont(font.toQFont());
    // Both the item font and the document's default font are set, so existing text and newly typed
    // text use the same font.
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

// Runs for every change to the document, including the edits made inside this method. It joins the
// document back into one block, updates the drawing and the scroll, and calls changed only when
// the plain text differs from lastText_ and the change did not come from setText.
void TextField::contentsChanged()
{
    QTextDocument* doc = editor_->document();
    if (doc->blockCount() > 1) {
        // A line break came in (an input method, a middle-click paste): keep one line.
        QTextCursor c(doc);
        // joinPreviousEditBlock merges this clean-up into the edit that brought in the break, so a
        // single undo removes both.
        c.joinPreviousEditBlock();
        while (doc->blockCount() > 1) {
            // A block's length includes its separator, so this is the position of the break that
            // ends the first block. Example: "ab" and "cd" as two blocks gives position 0 + 3 - 1
            // = 2; deleting there joins them into "abcd", and the inserted space makes it "ab cd".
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
    // A change that leaves the plain text as it was, such as a change of formatting, is not
    // reported.
    if (now == lastText_)
        return;
    lastText_ = now;
    if (!programmatic_)
        changed(now);
}

// Works out the caret's x from the first line of its block and scrolls only when the text is wider
// than the content area. The caret is kept between 0 and area width - 2 of the visible part, and
// the scroll between 0 and text width - area width + 2. Example: area 100, text 300, caret x 250,
// scroll 0 gives 250 > 98, so the scroll becomes 152 (the maximum is 202) and the caret shows at x
// 98. The editor is also centred vertically on one line height.
void TextField::ensureCursorVisible()
{
    const QRectF area = contentRect();
    const QTextCursor cursor = editor_->textCursor();
    const QTextBlock block = cursor.block();
    qreal x = 0;
    // Until the block has been laid out it has no lines, and the caret is treated as being at x 0.
    if (block.isValid() && block.layout() && block.layout()->lineCount() > 0)
        x = block.layout()->lineAt(0).cursorToX(cursor.positionInBlock());
    const qreal width = editor_->document()->idealWidth();
    if (width <= area.width()) {
        scroll_ = 0;
    } else {
        // When the caret is past the right edge (less 2 px so it stays visible), the text scrolls
        // until the caret sits on that edge.
        if (x - scroll_ > area.width() - 2)
            scroll_ = x - area.width() + 2;
        // When the caret is left of the visible part, the text scrolls until the caret sits on the
        // left edge.
        if (x - scroll_ < 0)
            scroll_ = x;
        scroll_ = std::clamp<qreal>(scroll_, 0, width - area.width() + 2);
    }
    const qreal lineHeight = QFontMetricsF(font_.toQFont()).height();
    editor_->setPos(area.left() - scroll_, area.top() + (area.height() - lineHeight) / 2);
}

void TextField::layoutContent(const QRectF&)
{
    // The rect given is the content rect, which ensureCursorVisible reads again itself.
    ensureCursorVisible();
}

void TextField::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Non-left presses are ignored, so they go on to items below. Accepting the left button makes
    // the field the mouse grabber, so its move and release also come here.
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
    // A left double-click selects the same way it would have if it had landed on the text.
    if (event->button() == Qt::LeftButton)
        editor_->doubleClickBeside(event);
}

// The width is the wider of the placeholder and the text; the height is one line, rounded up.
// Example: a 90 px placeholder, 40 px of text and a 16.4 px line give 90×17.
QSizeF TextField::contentSize() const
{
    const QFontMetricsF fm(font_.toQFont());
    return {std::max(fm.horizontalAdvance(placeholder_), editor_->document()->idealWidth()), std::ceil(fm.height())};
}

void TextField::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The Editor child paints the text, so the field paints only the placeholder, and only while
    // the document is empty.
    if (!editor_->document()->isEmpty() || placeholder_.isEmpty())
        return;
    const QRectF area = contentRect();
    const QFont f = font_.toQFont();
    const QFontMetricsF fm(f);
    painter->setFont(f);
    painter->setPen(placeholderColor_);
    // The baseline uses the same vertical centring as the editor's position in
    // ensureCursorVisible, so the placeholder sits where typed text will appear; it is cut short
    // with an ellipsis to fit the width.
    painter->drawText(QPointF(area.left(), area.top() + (area.height() - fm.height()) / 2 + fm.ascent()),
        fm.elidedText(placeholder_, Qt::ElideRight, area.width()));
}

void TextField::setFocused(bool focused)
{
    // Compares with the reported state, not the item's focus. report is called directly after the
    // change, and any focus events that repeat it do nothing because report returns when the state
    // already matches.
    if (focused == isFocused())
        return;
    if (focused)
        editor_->setFocus(Qt::OtherFocusReason);
    else
        editor_->clearFocus();
    report(focused);
}

TextInput* TextInput::focusedField()
{
    TextInput* field = focused();
    // A control only counts while it still holds the focus by its own state.
    return field && field->isFocused() ? field : nullptr;
}

void TextInput::setKeyboardRequestHandler(std::function<void(bool)> handler)
{
    keyboardRequests() = std::move(handler);
}

void TextInput::report(bool now)
{
    // Only real changes go on to the shared pointer and callbacks, so repeated reports from focus
    // events and setFocused are harmless.
    if (now == focused_)
        return;
    focused_ = now;
    // The shared pointer is updated before any callback runs, so focusedField already gives the
    // new answer inside the callbacks.
    if (now)
        focused() = this;
    else if (focused() == this)
        focused() = nullptr;
    // Each callback is copied before it is called, so it stays alive while it runs even if it
    // replaces the handler it came from.
    if (const auto handler = keyboardRequests())
        handler(now);
    if (onFocusChange_) {
        const auto onFocusChange = onFocusChange_;
        onFocusChange(now);
    }
}

void TextInput::focusGained(QGraphicsItem* item, QFocusEvent* event)
{
    // When window activation hands the focus back to an item whose control is not focused, the
    // item gives it up again; every other gain is reported.
    if (event->reason() == Qt::ActiveWindowFocusReason && !focused_)
        item->clearFocus();
    else
        report(true);
}

// Only the window going inactive and a popup opening leave the focus reported as held; any other
// loss is reported.
void TextInput::focusLost(QFocusEvent* event)
{
    // The window going inactive leaves the control the focused one in it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        report(false);
}

void TextInput::paste()
{
    // An absent or empty pasteboard string pastes nothing; any other string goes through insert,
    // which makes it one line.
    const auto text = platform::get<platform::Pasteboard>().string();
    if (text && !text->isEmpty())
        insert(*text);
}

void TextField::submit()
{
    // The callback is copied first, so it can replace onSubmit_ while it is running.
    if (onSubmit_) {
        const auto submit = onSubmit_;
        submit();
    }
}

QString TextField::selectedText() const
{
    // Like any text entering the field, the selection passes through Text::oneLine on its way out.
    QString selected = editor_->textCursor().selectedText();
    return Text::oneLine(selected);
}

void TextField::copy()
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        platform::get<platform::Pasteboard>().writeString(selected);
}

void TextField::cut()
{
    // With no selection, cut does nothing. Otherwise the text is copied before it is removed, so
    // it reaches the pasteboard before it leaves the document.
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        return;
    copy();
    c.removeSelectedText();
    editor_->setTextCursor(c);
    ensureCursorVisible();
}

void TextField::insert(const QString& text)
{
    QTextCursor c = editor_->textCursor();
    // insertText replaces any selection; the text is made one line first, so a multi-line insert
    // never needs contentsChanged to join blocks.
    c.insertText(Text::oneLine(text));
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
    // The document undoes into a copy of the caret, so the caret lands where the undone edit was,
    // and the field then scrolls to it.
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

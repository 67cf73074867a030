#include "ui/TextEditor.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/ScrollEvent.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Longer lines are laid out in pieces of about this many characters: a line
// of megabytes laid out whole would take seconds.
constexpr qsizetype kLongestBlock = 4096;
constexpr qsizetype kCopiedAtOnce = qsizetype(16) << 20;
// Layouts kept beyond the lines in sight, for scrolling back.
constexpr qsizetype kLayoutsBefore = 64;
constexpr qsizetype kLayoutsAfter = 256;

const QColor kSelection(10, 132, 255, 110);

} // namespace

TextEditor::TextEditor(QGraphicsItem* parent) : TextInput(parent)
{
    setFlag(ItemHasNoContents, false);
    setFlag(ItemIsFocusable, true);
    setFlag(ItemAcceptsInputMethod, true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);
    setFont(Font::system(13));
}

TextEditor::~TextEditor() = default;

// ---- the text and its index

qsizetype TextEditor::blockEnd(qsizetype block) const
{
    if (block + 1 >= blockCount())
        return text_.size();
    const qsizetype next = blockStart(block + 1);
    return text_.at(next - 1) == QLatin1Char('\n') ? next - 1 : next;
}

qsizetype TextEditor::blockOf(qsizetype position) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return std::max<qsizetype>(0, static_cast<qsizetype>(after - starts_.begin()) - 1);
}

void TextEditor::scan(qsizetype from, qsizetype stop, std::vector<qsizetype>& out) const
{
    const qsizetype size = text_.size();
    for (qsizetype at = from;;) {
        out.push_back(at);
        const qsizetype limit = std::min(size, at + kLongestBlock);
        const qsizetype newline = QStringView(text_).sliced(at, limit - at).indexOf(QLatin1Char('\n'));
        qsizetype next = 0;
        if (newline >= 0) {
            next = at + newline + 1;
        } else if (limit < size) {
            next = limit;
            if (text_.at(next - 1).isHighSurrogate())
                --next;
        } else {
            return;
        }
        if (next >= stop)
            return;
        at = next;
    }
}

// Typing into a text shared with its owner copies all of it at the first key,
// and into one without room to spare at many keys: the text gets a copy of
// its own with room to grow. Beyond some megabytes the copy takes longer than
// an opening may, so it is made on a worker and taken if still unedited (a
// key typed before it comes copies the text then).
void TextEditor::ownCopy(quint64 version)
{
    if (text_.size() <= kCopiedAtOnce) {
        text_.reserve(text_.size() + kLongestBlock);
        return;
    }
    std::shared_ptr<platform::Scheduler> queue = platform::shared<platform::Scheduler>();
    queue->background([self = QPointer<TextEditor>(this), shared = text_, version, queue] {
        QString own;
        own.reserve(shared.size() + kLongestBlock);
        own.append(shared);
        queue->async([self, own = std::move(own), version]() mutable {
            if (self && self->version_ == version)
                self->text_ = std::move(own);
        });
    });
}

void TextEditor::apply(const Edit& edit)
{
    ++version_;
    const qsizetype delta = edit.inserted.size() - edit.removed.size();
    const qsizetype oldEnd = edit.at + edit.removed.size();
    // From the block before the edit (a removed line break joins it to the
    // next) to the first block after it that starts a line, which stays.
    qsizetype first = blockOf(edit.at);
    if (first > 0)
        --first;
    auto after = std::upper_bound(starts_.begin(), starts_.end(), oldEnd);
    text_.replace(edit.at, edit.removed.size(), edit.inserted);
    while (after != starts_.end() && text_.at(*after + delta - 1) != QLatin1Char('\n'))
        ++after;
    const qsizetype stop = after != starts_.end() ? *after + delta : text_.size() + 1;
    std::vector<qsizetype> fresh;
    scan(blockStart(first), stop, fresh);
    for (auto it = after; it != starts_.end(); ++it)
        *it += delta;
    const auto from = starts_.begin() + first;
    const bool sameCount = static_cast<qsizetype>(fresh.size()) == after - from;
    const auto last = starts_.erase(from, after);
    starts_.insert(last, fresh.begin(), fresh.end());
    if (sameCount) {
        for (qsizetype b = first; b < first + static_cast<qsizetype>(fresh.size()); ++b)
            layouts_.erase(b);
    } else {
        forgetLayouts();
    }
    topBlock_ = std::min(topBlock_, blockCount() - 1);
}

void TextEditor::replace(qsizetype at, qsizetype length, const QString& with, bool typing)
{
    if (length == 0 && with.isEmpty())
        return;
    Edit edit{at, text_.mid(at, length), with};
    apply(edit);
    redo_.clear();
    // Letters typed one after the other are undone together.
    Edit* previous = undo_.empty() ? nullptr : &undo_.back();
    if (typing && typing_ && previous && length == 0 && previous->at + previous->inserted.size() == at)
        previous->inserted += with;
    else
        undo_.push_back(std::move(edit));
    cursor_ = anchor_ = at + with.size();
    typing_ = typing;
    preferredX_ = -1;
    edited();
}

void TextEditor::edited()
{
    ensureCursorVisible();
    update();
    changed(text_);
}

void TextEditor::setText(const QString& text)
{
    text_ = text;
    ownCopy(++version_);
    starts_.clear();
    scan(0, text_.size() + 1, starts_);
    preedit_.clear();
    preeditBlock_ = -1;
    forgetLayouts();
    cursor_ = anchor_ = 0;
    topBlock_ = 0;
    topOffset_ = 0;
    preferredX_ = -1;
    undo_.clear();
    redo_.clear();
    typing_ = false;
    update();
}

void TextEditor::setFont(const Font& font)
{
    font_ = font;
    forgetLayouts();
    setNeedsLayout();
    update();
}

void TextEditor::setTextColor(QColor color)
{
    color_ = color;
    update();
}

void TextEditor::setPlaceholder(const QString& placeholder)
{
    placeholder_ = placeholder;
    update();
}

// ---- layout

qreal TextEditor::width() const
{
    return std::max<qreal>(1, contentRect().width());
}

qreal TextEditor::lineHeight() const
{
    return QFontMetricsF(font_.toQFont()).height();
}

void TextEditor::forgetLayouts()
{
    layouts_.clear();
}

void TextEditor::trimLayouts() const
{
    if (static_cast<qsizetype>(layouts_.size()) <= kLayoutsBefore + kLayoutsAfter)
        return;
    layouts_.erase(layouts_.begin(), layouts_.lower_bound(topBlock_ - kLayoutsBefore));
    layouts_.erase(layouts_.upper_bound(topBlock_ + kLayoutsAfter), layouts_.end());
}

QTextLayout* TextEditor::layout(qsizetype block) const
{
    const qreal w = width();
    if (laidOutWidth_ != w) {
        layouts_.clear();
        laidOutWidth_ = w;
    }
    auto& slot = layouts_[block];
    if (slot)
        return slot.get();
    const qsizetype start = blockStart(block);
    slot = std::make_unique<QTextLayout>(text_.mid(start, blockEnd(block) - start), font_.toQFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    slot->setTextOption(option);
    slot->setCacheEnabled(true);
    if (block == preeditBlock_)
        slot->setPreeditArea(static_cast<int>(cursor_ - start), preedit_);
    slot->beginLayout();
    qreal y = 0;
    for (QTextLine line = slot->createLine(); line.isValid(); line = slot->createLine()) {
        line.setLineWidth(w);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    slot->endLayout();
    return slot.get();
}

qreal TextEditor::blockHeight(qsizetype block) const
{
    const QTextLayout* l = layout(block);
    if (l->lineCount() == 0)
        return lineHeight();
    const QTextLine last = l->lineAt(l->lineCount() - 1);
    return last.y() + last.height();
}

QSizeF TextEditor::contentSize() const
{
    return {0, std::ceil(lineHeight())};
}

void TextEditor::layoutContent(const QRectF&)
{
    scrollBy(0);
    update();
}

void TextEditor::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    trimLayouts();
    const QRectF area = contentRect();
    painter->save();
    painter->setClipRect(area);
    if (text_.isEmpty() && preedit_.isEmpty() && !placeholder_.isEmpty()) {
        const QFont f = font_.toQFont();
        const QFontMetricsF fm(f);
        QColor dim = color_;
        dim.setAlphaF(color_.alphaF() * 0.43f);
        painter->setFont(f);
        painter->setPen(dim);
        painter->drawText(area.topLeft() + QPointF(0, fm.ascent()), fm.elidedText(placeholder_, Qt::ElideRight, area.width()));
    }
    painter->setPen(color_);
    const qsizetype from = std::min(cursor_, anchor_);
    const qsizetype to = std::max(cursor_, anchor_);
    const qsizetype cursorBlock = blockOf(cursor_);
    qreal y = area.top() - topOffset_;
    for (qsizetype b = topBlock_; b < blockCount() && y < area.bottom(); ++b) {
        QTextLayout* l = layout(b);
        const qsizetype start = blockStart(b);
        const qsizetype end = blockEnd(b);
        QList<QTextLayout::FormatRange> selections;
        if (to > from && from <= end && to >= start) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(std::max(from, start) - start);
            range.length = static_cast<int>(std::min(to, end) - start) - range.start;
            range.format.setBackground(kSelection);
            if (range.length > 0)
                selections << range;
        }
        int cursorAt = static_cast<int>(cursor_ - start);
        bool cursorShown = isFocused() && b == cursorBlock;
        if (b == preeditBlock_) {
            for (QTextLayout::FormatRange range : preeditFormats_) {
                range.start += cursorAt;
                selections << range;
            }
            cursorAt += preeditCursor_;
            cursorShown = cursorShown && preeditCursorShown_;
        }
        const QPointF at(area.left(), y);
        l->draw(painter, at, selections);
        if (cursorShown)
            l->drawCursor(painter, at, cursorAt, 1);
        y += blockHeight(b);
    }
    painter->restore();
}

// ---- cursor and scrolling

void TextEditor::moveTo(qsizetype position, bool select)
{
    cursor_ = std::clamp<qsizetype>(position, 0, text_.size());
    if (!select)
        anchor_ = cursor_;
    typing_ = false;
    ensureCursorVisible();
    update();
}

void TextEditor::setCursorPosition(qsizetype position)
{
    preferredX_ = -1;
    moveTo(position, false);
}

qsizetype TextEditor::hit(QPointF at) const
{
    const QRectF area = contentRect();
    qreal y = area.top() - topOffset_;
    qsizetype b = topBlock_;
    for (; b + 1 < blockCount(); ++b) {
        const qreal h = blockHeight(b);
        if (at.y() < y + h)
            break;
        y += h;
    }
    const QTextLayout* l = layout(b);
    for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        if (at.y() < y + line.y() + line.height() || i + 1 == l->lineCount())
            return blockStart(b) + line.xToCursor(at.x() - area.left());
    }
    return blockStart(b);
}

qsizetype TextEditor::verticalStep(qsizetype position, int lines) const
{
    qsizetype b = blockOf(position);
    const QTextLayout* l = layout(b);
    const int inBlock = static_cast<int>(position - blockStart(b));
    int index = l->lineForTextPosition(inBlock).lineNumber();
    const qreal x = preferredX_;
    for (; lines > 0; --lines) {
        if (index + 1 < l->lineCount()) {
            ++index;
        } else if (b + 1 < blockCount()) {
            l = layout(++b);
            index = 0;
        } else {
            return text_.size();
        }
    }
    for (; lines < 0; ++lines) {
        if (index > 0) {
            --index;
        } else if (b > 0) {
            l = layout(--b);
            index = l->lineCount() - 1;
        } else {
            return 0;
        }
    }
    return blockStart(b) + l->lineAt(index).xToCursor(x);
}

qsizetype TextEditor::lineEdge(qsizetype position, bool end) const
{
    const qsizetype b = blockOf(position);
    const QTextLine line = layout(b)->lineForTextPosition(static_cast<int>(position - blockStart(b)));
    if (!end)
        return blockStart(b) + line.textStart();
    qsizetype edge = blockStart(b) + line.textStart() + line.textLength();
    // A wrapped row ends before the space it broke at, so the cursor stays on it.
    if (edge < blockEnd(b) && edge > blockStart(b) + line.textStart() && text_.at(edge - 1).isSpace())
        --edge;
    return edge;
}

qsizetype TextEditor::characterStep(qsizetype position, int direction, bool words) const
{
    const QTextLayout::CursorMode mode = words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const qsizetype b = blockOf(position);
    const qsizetype start = blockStart(b);
    if (direction > 0) {
        if (position >= blockEnd(b))
            return b + 1 < blockCount() ? blockStart(b + 1) : position;
        return start + layout(b)->nextCursorPosition(static_cast<int>(position - start), mode);
    }
    if (position > start)
        return start + layout(b)->previousCursorPosition(static_cast<int>(position - start), mode);
    if (b == 0)
        return 0;
    if (text_.at(position - 1) == QLatin1Char('\n'))
        return position - 1;
    const qsizetype before = blockStart(b - 1);
    return before + layout(b - 1)->previousCursorPosition(static_cast<int>(position - before), mode);
}

void TextEditor::scrollBy(qreal dy)
{
    topOffset_ += dy;
    while (topOffset_ < 0 && topBlock_ > 0)
        topOffset_ += blockHeight(--topBlock_);
    topOffset_ = std::max<qreal>(0, topOffset_);
    while (topBlock_ + 1 < blockCount() && topOffset_ >= blockHeight(topBlock_))
        topOffset_ -= blockHeight(topBlock_++);
    // Never past the end: the last row stays at the bottom or below it.
    const qreal visible = contentRect().height();
    qreal below = -topOffset_;
    for (qsizetype b = topBlock_; b < blockCount() && below < visible; ++b)
        below += blockHeight(b);
    if (below < visible) {
        topOffset_ -= visible - below;
        while (topOffset_ < 0 && topBlock_ > 0)
            topOffset_ += blockHeight(--topBlock_);
        topOffset_ = std::max<qreal>(0, topOffset_);
    }
}

void TextEditor::ensureCursorVisible()
{
    const qreal visible = contentRect().height();
    if (visible <= 0)
        return;
    const qsizetype b = blockOf(cursor_);
    const QTextLine line = layout(b)->lineForTextPosition(static_cast<int>(cursor_ - blockStart(b)));
    const qreal top = line.y();
    const qreal bottom = top + line.height();
    if (b < topBlock_ || (b == topBlock_ && top < topOffset_)) {
        topBlock_ = b;
        topOffset_ = top;
        return;
    }
    qreal y = -topOffset_;
    qsizetype k = topBlock_;
    for (; k < b && y <= visible; ++k)
        y += blockHeight(k);
    if (k < b) {
        // Far below: the cursor's row goes to the bottom.
        topBlock_ = b;
        topOffset_ = 0;
        scrollBy(bottom - visible);
    } else if (y + bottom > visible) {
        scrollBy(y + bottom - visible);
    }
}

QRectF TextEditor::cursorRect() const
{
    const QRectF area = contentRect();
    const qsizetype b = blockOf(cursor_);
    if (b < topBlock_)
        return {};
    qreal y = area.top() - topOffset_;
    for (qsizetype k = topBlock_; k < b; ++k) {
        y += blockHeight(k);
        if (y > area.bottom())
            return {};
    }
    int inBlock = static_cast<int>(cursor_ - blockStart(b));
    if (b == preeditBlock_)
        inBlock += preeditCursor_;
    const QTextLine line = layout(b)->lineForTextPosition(inBlock);
    return {area.left() + line.cursorToX(inBlock), y + line.y(), 1, line.height()};
}

// ---- editing

QString TextEditor::selectedText() const
{
    const qsizetype from = std::min(cursor_, anchor_);
    return text_.mid(from, std::max(cursor_, anchor_) - from);
}

void TextEditor::insert(const QString& text)
{
    const qsizetype from = std::min(cursor_, anchor_);
    replace(from, std::max(cursor_, anchor_) - from, text, false);
}

void TextEditor::copy()
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        platform::get<platform::Pasteboard>().writeString(selected);
}

void TextEditor::cut()
{
    if (cursor_ == anchor_)
        return;
    copy();
    insert(QString());
}

void TextEditor::selectAll()
{
    anchor_ = 0;
    cursor_ = text_.size();
    typing_ = false;
    update();
}

void TextEditor::undo()
{
    step(undo_, redo_, true);
}

void TextEditor::redo()
{
    step(redo_, undo_, false);
}

void TextEditor::step(std::vector<Edit>& from, std::vector<Edit>& to, bool back)
{
    if (from.empty())
        return;
    Edit edit = std::move(from.back());
    from.pop_back();
    const Edit made = back ? Edit{edit.at, edit.inserted, edit.removed} : edit;
    apply(made);
    cursor_ = anchor_ = made.at + made.inserted.size();
    to.push_back(std::move(edit));
    typing_ = false;
    edited();
}

// ---- input

void TextEditor::keyPressEvent(QKeyEvent* event)
{
    using Key = QKeySequence::StandardKey;
    const qsizetype pageLines = std::max<qsizetype>(1, static_cast<qsizetype>(contentRect().height() / lineHeight()) - 1);
    const auto vertical = [&](int lines, bool select) {
        if (preferredX_ < 0) {
            const qsizetype b = blockOf(cursor_);
            const int inBlock = static_cast<int>(cursor_ - blockStart(b));
            preferredX_ = layout(b)->lineForTextPosition(inBlock).cursorToX(inBlock);
        }
        const qreal x = preferredX_;
        moveTo(verticalStep(cursor_, lines), select);
        preferredX_ = x;
    };
    const auto remove = [&](qsizetype other) {
        if (cursor_ != anchor_) {
            insert(QString());
            return;
        }
        const qsizetype from = std::min(cursor_, other);
        replace(from, std::max(cursor_, other) - from, QString(), false);
    };
    struct Move {
        Key move;
        Key select;
        std::function<qsizetype()> to;
    };
    const Move moves[] = {
        {Key::MoveToNextChar, Key::SelectNextChar, [&] { return characterStep(cursor_, 1, false); }},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar, [&] { return characterStep(cursor_, -1, false); }},
        {Key::MoveToNextWord, Key::SelectNextWord, [&] { return characterStep(cursor_, 1, true); }},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord, [&] { return characterStep(cursor_, -1, true); }},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, [&] { return lineEdge(cursor_, false); }},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine, [&] { return lineEdge(cursor_, true); }},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, [] { return qsizetype(0); }},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, [&] { return text_.size(); }},
    };
    for (const Move& m : moves) {
        if (event->matches(m.move) || event->matches(m.select)) {
            preferredX_ = -1;
            moveTo(m.to(), event->matches(m.select));
            return;
        }
    }
    if (event->matches(Key::MoveToNextLine) || event->matches(Key::SelectNextLine))
        vertical(1, event->matches(Key::SelectNextLine));
    else if (event->matches(Key::MoveToPreviousLine) || event->matches(Key::SelectPreviousLine))
        vertical(-1, event->matches(Key::SelectPreviousLine));
    else if (event->matches(Key::MoveToNextPage) || event->matches(Key::SelectNextPage))
        vertical(static_cast<int>(pageLines), event->matches(Key::SelectNextPage));
    else if (event->matches(Key::MoveToPreviousPage) || event->matches(Key::SelectPreviousPage))
        vertical(-static_cast<int>(pageLines), event->matches(Key::SelectPreviousPage));
    else if (event->matches(Key::SelectAll))
        selectAll();
    else if (event->matches(Key::Copy))
        copy();
    else if (event->matches(Key::Cut))
        cut();
    else if (event->matches(Key::Paste))
        paste();
    else if (event->matches(Key::Undo))
        undo();
    else if (event->matches(Key::Redo))
        redo();
    else if (event->matches(Key::DeleteStartOfWord))
        remove(characterStep(cursor_, -1, true));
    else if (event->matches(Key::DeleteEndOfWord))
        remove(characterStep(cursor_, 1, true));
    else if (event->key() == Qt::Key_Backspace)
        remove(characterStep(cursor_, -1, false));
    else if (event->matches(Key::Delete))
        remove(characterStep(cursor_, 1, false));
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        replace(std::min(cursor_, anchor_), std::abs(cursor_ - anchor_), QStringLiteral("\n"), false);
    else if (!event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        replace(std::min(cursor_, anchor_), std::abs(cursor_ - anchor_), event->text(), true);
    else {
        // Tab and Escape belong to the panel.
        event->ignore();
        return;
    }
    event->accept();
}

void TextEditor::inputMethodEvent(QInputMethodEvent* event)
{
    setPreedit(QString());
    // What is committed or composed takes the selection's place.
    qsizetype at = std::min(cursor_, anchor_);
    qsizetype length = std::abs(cursor_ - anchor_);
    if (length == 0 && event->replacementLength() > 0) {
        at = std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
        length = std::min<qsizetype>(event->replacementLength(), text_.size() - at);
    }
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty() || event->replacementLength() > 0)
        replace(at, length, event->commitString(), true);
    setPreedit(event->preeditString(), event->attributes());
    event->accept();
}

void TextEditor::setPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes)
{
    if (text.isEmpty() && preeditBlock_ < 0)
        return;
    if (preeditBlock_ >= 0)
        layouts_.erase(preeditBlock_);
    preedit_ = text;
    preeditBlock_ = text.isEmpty() ? -1 : blockOf(cursor_);
    preeditCursor_ = static_cast<int>(text.size());
    preeditCursorShown_ = true;
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& a : attributes) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = std::clamp(a.start, 0, static_cast<int>(text.size()));
            preeditCursorShown_ = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid() && a.length > 0)
                preeditFormats_.append({a.start, a.length, format});
        }
    }
    if (preeditBlock_ >= 0)
        layouts_.erase(preeditBlock_);
    ensureCursorVisible();
    update();
}

QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font_.toQFont();
    case Qt::ImSurroundingText: {
        const qsizetype b = blockOf(cursor_);
        return text_.mid(blockStart(b), blockEnd(b) - blockStart(b));
    }
    case Qt::ImCursorPosition:
        return static_cast<int>(cursor_ - blockStart(blockOf(cursor_)));
    case Qt::ImAnchorPosition: {
        const qsizetype b = blockOf(cursor_);
        return static_cast<int>(std::clamp(anchor_, blockStart(b), blockEnd(b)) - blockStart(b));
    }
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return TextInput::inputMethodQuery(query);
    }
}

void TextEditor::setFocused(bool focused)
{
    if (focused == isFocused())
        return;
    if (focused)
        setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
    report(focused);
    update();
}

void TextEditor::focusInEvent(QFocusEvent* event)
{
    TextInput::focusInEvent(event);
    focusGained(this, event);
    update();
}

void TextEditor::focusOutEvent(QFocusEvent* event)
{
    TextInput::focusOutEvent(event);
    setPreedit(QString());
    focusLost(event);
    update();
}

void TextEditor::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click ends a composition as the input method would, keeping it.
    if (!preedit_.isEmpty()) {
        QGuiApplication::inputMethod()->commit();
        setPreedit(QString());
    }
    // A click while the window is inactive brings no focus event.
    setFocused(true);
    preferredX_ = -1;
    moveTo(hit(event->pos()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    event->accept();
}

void TextEditor::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragging_)
        moveTo(hit(event->pos()), true);
}

void TextEditor::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    dragging_ = false;
    event->accept();
}

void TextEditor::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = hit(event->pos());
    const qsizetype b = blockOf(at);
    const qsizetype start = blockStart(b);
    const QString line = text_.mid(start, blockEnd(b) - start);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, line);
    words.setPosition(at - start);
    const qsizetype from = words.isAtBoundary() ? at - start : words.toPreviousBoundary();
    words.setPosition(at - start);
    const qsizetype to = words.toNextBoundary();
    anchor_ = start + std::max<qsizetype>(0, from);
    cursor_ = to < 0 ? blockEnd(b) : start + to;
    typing_ = false;
    update();
    event->accept();
}

void TextEditor::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    const qsizetype block = topBlock_;
    const qreal offset = topOffset_;
    scrollBy(-platform::ScrollEvent::from(*event).pointDeltas().y());
    const bool moved = block != topBlock_ || offset != topOffset_;
    if (moved)
        update();
    event->setAccepted(moved);
}

void TextEditor::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->ignore();
}

} // namespace ui

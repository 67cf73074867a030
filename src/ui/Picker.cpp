/*
 * A pop-up button that shows the chosen title, or the placeholder, and on a click opens a Popup
 * menu of every entry, placed so the checked row lies over the button. The setters keep selected_
 * inside items_ and refresh the title after each change. A press is accepted so the release comes
 * back here, and a release inside the button calls openMenu. openMenu builds the rows in makeMenu
 * and gives Popup a placement closure. A row tap reaches choose through a guarded pointer; choose
 * closes the menu, stores the index and calls onSelect.
 */
#include "ui/Picker.h"

#include "ui/Colors.h"
#include "ui/Popup.h"
#include "ui/Shadow.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

#include <QGraphicsSceneMouseEvent>

namespace ui {

namespace {

constexpr qreal menuPadding = 4;
constexpr qreal checkColumn = 14;
// Shared by the button's row padding and the menu placement, so the menu title can line up with
// the button title.
constexpr qreal titleInset = 8;

// One entry of the open menu, as wide as the menu: lit while the pointer is over it.
View* menuRow(const QString& title, bool checked, std::function<void()> choose)
{
    // Layout inside a row: 6 of left padding, the 14-wide check column, 6 of spacing, then the
    // title. openMenu's x offset counts these same numbers.
    auto* row = new HStack(6);
    row->setFrame(std::nullopt, Picker::rowHeight);
    row->setPadding(QMarginsF(6, 0, 12, 0));
    auto* holder = new View;
    holder->setFrame(checkColumn, std::nullopt);
    if (checked)
        holder->addSubview(new Symbol(QStringLiteral("checkmark"), Font::system(10, Font::Weight::bold), Qt::white));
    row->addSubview(holder);
    row->addSubview(new Text(title, Font::system(13), colors::primary()));
    row->addSpacer(0);
    auto* lit = Shape::roundedRectangle(4);
    lit->setFill(colors::blue());
    lit->setVisible(false);
    row->setBackground(lit);
    row->setOnHover([lit](bool inside) { lit->setVisible(inside); });
    row->setOnTap(std::move(choose));
    return row;
}

} // namespace

Picker::Picker(QGraphicsItem* parent) : View(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFrame(std::nullopt, height);

    auto* bezel = Shape::roundedRectangle(5);
    bezel->setFill(colors::withOpacity(Qt::white, 0.14));
    bezel->setStroke(colors::withOpacity(Qt::white, 0.08), 0.5);
    setBackground(bezel);

    auto* row = new HStack(4);
    row->setPadding(QMarginsF(titleInset, 0, 3, 0));
    title_ = new Text(QString(), Font::system(13), colors::primary());
    row->addSubview(title_);
    row->addSpacer(0);
    auto* chevrons = new ZStack;
    chevrons->setFrame(16, 16);
    auto* tile = Shape::roundedRectangle(4);
    tile->setFill(colors::blue());
    chevrons->addSubview(tile);
    chevrons->addSubview(new Symbol(QStringLiteral("chevron.up.chevron.down"), Font::system(9, Font::Weight::bold), Qt::white));
    row->addSubview(chevrons);
    row->setFlexible(true, true);
    addSubview(row);
}

void Picker::setItems(const QStringList& titles)
{
    if (items_ == titles)
        return;
    items_ = titles;
    // The index is kept as a number when the titles change, and dropped only when it falls outside
    // the new list.
    if (selected_ && (*selected_ < 0 || *selected_ >= items_.size()))
        selected_.reset();
    refreshTitle();
}

void Picker::setSelectedIndex(std::optional<int> index)
{
    // An index out of range counts as no choice; for example, 5 on three items shows the
    // placeholder.
    if (index && (*index < 0 || *index >= items_.size()))
        index.reset();
    if (selected_ == index)
        return;
    selected_ = index;
    refreshTitle();
}

void Picker::setPlaceholder(const QString& text)
{
    if (placeholder_ == text)
        return;
    placeholder_ = text;
    refreshTitle();
}

void Picker::refreshTitle()
{
    // at() does not go out of range, because both setters keep selected_ within items_.
    title_->setText(selected_ ? items_.at(*selected_) : placeholder_);
}

void Picker::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press is what makes the release come to this item.
    event->accept();
}

void Picker::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A release that lands outside the button opens nothing.
    if (rect().contains(event->pos()))
        openMenu();
}

View* Picker::makeMenu()
{
    auto* list = new VStack(0, Qt::AlignLeft);
    list->setPadding(menuPadding);
    std::vector<View*> rows;
    // Starts at the button's width minus the list padding on both sides, so the menu is never
    // narrower than the button; wider rows then widen it.
    qreal width = size().width() - 2 * menuPadding;
    for (int i = 0; i < items_.size(); ++i) {
        // The menu lives in the host and can outlast the picker, so a tap checks that the picker
        // still exists.
        QPointer<Picker> self(this);
        View* row = menuRow(items_.at(i), selected_ == i, [self, i] {
            if (self)
                self->choose(i);
        });
        row->setObjectName(objectName() + QStringLiteral(".item.") + QString::number(i));
        width = std::max(width, row->idealSize().width());
        rows.push_back(row);
    }
    // Every row gets the common width, so a row's highlight spans the whole menu.
    for (View* row : rows) {
        row->setFrame(width, rowHeight);
        list->addSubview(row);
    }
    auto* card = Shape::roundedRectangle(7);
    card->setFill(QColor(38, 38, 40, 250));
    card->setStroke(colors::withOpacity(Qt::white, 0.14), 0.5);
    card->setShadow(Shadow(QColor(0, 0, 0, 110), 8, QPointF(0, 3)));
    list->setBackground(card);
    // Presses on the menu's own edges stay in the menu.
    list->setAcceptedMouseButtons(Qt::LeftButton);
    return list;
}

void Picker::openMenu()
{
    if (items_.isEmpty())
        return;
    QPointer<Picker> self(this);
    View* content = makeMenu();
    content->setObjectName(objectName() + QStringLiteral(".menu"));
    // The chosen entry lies over the button, its title over the button's title.
    const int row = selected_.value_or(0);
    menu_ = Popup::open(this, content, [self, row](const QRectF&, const QSizeF&) {
        // If the picker is gone, the point is (0, 0), and Popup's clamping moves the menu into the
        // host's top left.
        if (!self)
            return QPointF();
        View* host = Popup::hostOf(self);
        const QPointF origin = self->mapToItem(host, QPointF(0, 0));
        // The title sits 4 + 6 + 14 + 6 = 30 into the menu and 8 into the button, so the menu
        // starts 22 points left of the button.
        const qreal x = origin.x() + titleInset - menuPadding - 6 - checkColumn - 6;
        // For row 2: y = origin.y + 0 - 4 - 44, which puts that row's top level with the button's
        // top. Near the host's edges, Popup's clamping can shift the menu.
        const qreal y = origin.y() + (height - rowHeight) / 2 - menuPadding - row * rowHeight;
        return QPointF(x, y);
    });
}

void Picker::choose(int index)
{
    // menu_ becomes null once the popup is deleted. The menu is closed before the range check, so
    // any call to choose closes it.
    if (menu_)
        menu_->close();
    if (index < 0 || index >= items_.size())
        return;
    setSelectedIndex(index);
    // Copying the closure keeps it alive while it runs, even if it calls setOnSelect.
    if (const auto onSelect = onSelect_)
        onSelect(index);
}

} // namespace ui

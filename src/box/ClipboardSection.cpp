#include "box/ClipboardSection.h"

#include "box/BoxManager.h"
#include "box/BoxRowParts.h"
#include "platform/Platform.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/Text.h"

#include <QPointer>

ClipboardSection::ClipboardSection(BoxManager& boxManager, std::function<void()> onOpenEditor, QGraphicsItem* parent)
    : ui::View(parent), boxManager_(boxManager), onOpenEditor_(std::move(onOpenEditor))
{
    setObjectName(QStringLiteral("ClipboardSection"));
    setFlexible(true, false);
    setFrame(std::nullopt, collapsedHeight);

    // The whole section takes the double click, over a black fill.
    area_ = new ui::TapArea;
    area_->setObjectName(QStringLiteral("clipboardArea"));
    auto* fill = ui::Shape::rectangle();
    fill->setFill(QColor(0, 0, 0, qRound(255 * 0.2)));
    area_->setBackground(fill);
    area_->setOnDoubleTap([this] {
        const auto open = onOpenEditor_;
        open();
    });
    setBackground(area_);

    auto* label = new ui::Text(QStringLiteral("CLIPBOARD"), ui::Font::system(9, ui::Font::Weight::bold), boxrow::white(0.4));
    label->setObjectName(QStringLiteral("clipboardLabel"));
    auto* save = new ui::Button(
        new ui::Symbol(QStringLiteral("arrow.up.circle.fill"), ui::Font::system(14), boxrow::white(0.6)), [this] { saveToBox(); });
    save->setObjectName(QStringLiteral("saveToBox"));
    save->setPadding(QMarginsF(0, 0, 10, 0));
    auto* header = new ui::HStack;
    header->setFlexible(true, false);
    header->setPadding(QMarginsF(15, 8, 15, 0));
    header->addSubview(label);
    header->addSpacer();
    header->addSubview(save);

    text_ = new ui::Text(QString(), ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::monospaced),
        boxrow::white(0.7));
    text_->setObjectName(QStringLiteral("clipboardText"));
    text_->setLineLimit(0);
    text_->setFlexible(true, false);
    text_->setFrameAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setPadding(QMarginsF(15, 0, 15, 10));
    scroll_ = new ui::ScrollView;
    scroll_->setShowsIndicators(true);
    scroll_->setContent(text_);

    auto* column = new ui::VStack(5, Qt::AlignLeft);
    column->setFlexible(true, true);
    column->setFrameAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addSubview(header);
    column->addSubview(scroll_);
    addSubview(column);
    column_ = column;

    setOnHover([this](bool entered) { hover(entered); });
    connect(&boxManager_, &BoxManager::clipboardContentChanged, this, &ClipboardSection::refresh);
    refresh();
}

ClipboardSection::~ClipboardSection()
{
    hoverTimer_.cancel();
}

void ClipboardSection::refresh()
{
    const QString content = boxManager_.clipboardContent();
    text_->setText(content.size() > shownCharacters ? content.left(shownCharacters) + QStringLiteral("…") : content);
}

const QString& ClipboardSection::shownText() const
{
    return text_->text();
}

void ClipboardSection::layoutContent(const QRectF& rect)
{
    // The text wraps at the width it is given, inside its padding.
    text_->setWrapWidth(std::max<qreal>(1, rect.width() - 30));
    ui::View::layoutContent(rect);
}

void ClipboardSection::setRoom(qreal room)
{
    // Exactly the room, not a spring of its own: the list above never moves
    // while the panel grows or shrinks a moment after the section asked.
    room = std::max<qreal>(0, room);
    if (frameHeight() != room)
        setFrame(std::nullopt, room);
}

void ClipboardSection::hover(bool entered)
{
    hoverTimer_.cancel();
    if (!entered) {
        hoverTimer_ = {};
        setExpanded(false);
        return;
    }
    hoverTimer_ = platform::get<platform::Scheduler>().after(hoverDelay, [self = QPointer<ClipboardSection>(this)] {
        if (self)
            self->setExpanded(true);
    });
}

void ClipboardSection::setExpanded(bool expanded)
{
    const bool changed = expanded != isExpanded_;
    isExpanded_ = expanded;
    if (changed && onExpandedChanged_) {
        const auto handler = onExpandedChanged_;
        handler(expanded);
    }
}

void ClipboardSection::setBottomInset(qreal inset)
{
    // Outside the scroll view, which draws its text up to its own edges.
    column_->setPadding(QMarginsF(0, 0, 0, inset));
}

void ClipboardSection::saveToBox()
{
    const QString content = boxManager_.clipboardContent();
    if (content.isEmpty() || !boxManager_.hasClipboardText())
        return;
    boxManager_.addText(content);
}

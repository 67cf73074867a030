#include "box/ClipboardEditorOverlay.h"

#include "box/BoxRowParts.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/TextEditor.h"
#include "ui/VisualEffectView.h"
#include "ui/ZStack.h"

namespace {

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}

// A symbol of size 24 on a filled circle.
ui::Button* circleButton(const QString& symbol, QColor color, QColor disc, const QString& help, std::function<void()> action)
{
    auto* label = new ui::ZStack;
    auto* circle = ui::Shape::circle();
    circle->setFill(disc);
    label->setBackground(circle);
    label->addSubview(new ui::Symbol(symbol, ui::Font::system(24), color));
    auto* button = new ui::Button(label, std::move(action));
    button->setHelp(help);
    return button;
}

} // namespace

ClipboardEditorOverlay::ClipboardEditorOverlay(
    ui::Binding<QString> text, std::function<void()> onSave, std::function<void()> onCancel, QGraphicsItem* parent)
    : ui::View(parent), text_(std::move(text)), onSave_(std::move(onSave)), onCancel_(std::move(onCancel))
{
    setObjectName(QStringLiteral("ClipboardEditorOverlay"));
    setFlexible(true, true);

    auto* backdrop = new ui::TapArea;
    backdrop->setObjectName(QStringLiteral("editorBackdrop"));
    backdrop->setFlexible(true, true);
    auto* dim = ui::Shape::rectangle();
    dim->setFill(black(0.4));
    backdrop->setBackground(dim);
    backdrop->setOnTap([this] {
        keepText();
        const auto cancel = onCancel_;
        cancel();
    });

    editor_ = new ui::TextEditor;
    editor_->setObjectName(QStringLiteral("clipboardEditor"));
    editor_->setFont(ui::Font::system(13, ui::Font::Weight::regular, ui::Font::Design::monospaced));
    editor_->setTextColor(Qt::white);
    editor_->setPadding(10);
    editor_->setText(text_());

    auto* cancel = circleButton(QStringLiteral("xmark.circle.fill"), boxrow::white(0.8), black(0.2), QStringLiteral("Cancel"),
        [this] {
            keepText();
            const auto cancel = onCancel_;
            cancel();
        });
    cancel->setObjectName(QStringLiteral("editorCancel"));
    auto* save = circleButton(QStringLiteral("checkmark.circle.fill"), ui::colors::green(), boxrow::white(0.2),
        QStringLiteral("Save to Clipboard"), [this] {
            keepText();
            const auto save = onSave_;
            save();
        });
    save->setObjectName(QStringLiteral("editorSave"));
    auto* buttons = new ui::HStack(15);
    buttons->setPadding(QMarginsF(0, 5, 0, 15));
    buttons->addSubview(cancel);
    buttons->addSubview(save);

    auto* card = new ui::VStack;
    card->setObjectName(QStringLiteral("editorCard"));
    card->setFlexible(true, true);
    card->addSubview(editor_);
    card->addSubview(buttons);
    auto* background = new ui::ZStack;
    // The card's empty parts take the click, so only the backdrop beyond the
    // card cancels; the click leaves the keys with the text, as one below its
    // last line would.
    auto* catcher = new ui::TapArea;
    catcher->setObjectName(QStringLiteral("editorCardArea"));
    catcher->setFlexible(true, true);
    catcher->setOnTap([this] { editor_->setFocused(true); });
    background->addSubview(catcher);
    auto* fill = ui::Shape::roundedRectangle(12);
    fill->setFill(black(0.4));
    fill->setShadow(ui::Shadow(black(0.5), 20, QPointF(0, 10)));
    background->addSubview(fill);
    auto* blur = new VisualEffectView(VisualEffectView::Material::hudWindow, VisualEffectView::BlendingMode::behindWindow);
    blur->setOutline([](const QRectF& r) {
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        return path;
    });
    background->addSubview(blur);
    card->setBackground(background);
    card->setClipShape([](const QRectF& r) {
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        return path;
    });
    auto* outline = ui::Shape::roundedRectangle(12);
    outline->setStroke(boxrow::white(0.1), 1);
    card->addOverlay(outline);

    auto* stack = new ui::ZStack;
    stack->setFlexible(true, true);
    stack->addSubview(backdrop);
    stack->addSubview(card);
    addSubview(stack);
}

ClipboardEditorOverlay::~ClipboardEditorOverlay()
{
    // Taken down while open: the panel folded.
    if (!closed_)
        keepText();
}

void ClipboardEditorOverlay::keepText()
{
    closed_ = true;
    text_.set(editor_->text());
}

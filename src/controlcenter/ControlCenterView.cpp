#include "controlcenter/ControlCenterView.h"

#include "controlcenter/ProfileEngine.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "settings/SettingsManager.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Toggle.h"
#include "ui/ZStack.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

using Profile = settings::AppProfile;
using ui::colors::withOpacity;

namespace {

// The platform's default padding.
constexpr qreal kPadding = 16;
// How far right a drag must end to close the tab.
constexpr qreal kDismissDrag = 50;

QMarginsF horizontal(qreal amount)
{
    return QMarginsF(amount, 0, amount, 0);
}

// The platform's indeterminate circular progress indicator: spokes whose
// brightness turns around the circle. It ticks only while it exists.
class ProgressIndicator : public ui::View {
public:
    static constexpr int spokes = 12;

    ProgressIndicator()
    {
        setObjectName(QStringLiteral("ProgressIndicator"));
        setFlag(ItemHasNoContents, false);
        setFrame(32, 32);
        start();
    }
    ~ProgressIndicator() override { tick_.cancel(); }

    bool isTicking() const { return tick_.isActive(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = contentRect();
        const qreal radius = std::min(r.width(), r.height()) / 2;
        painter->translate(r.center());
        for (int i = 0; i < spokes; ++i) {
            const int age = (lead_ - i + spokes) % spokes;
            painter->setPen(QPen(withOpacity(Qt::white, 1.0 - 0.75 * age / (spokes - 1)), radius * 0.16, Qt::SolidLine,
                Qt::RoundCap));
            painter->drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.92));
            painter->rotate(360.0 / spokes);
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // It ticks only while it can be seen.
        if (change == ItemVisibleHasChanged) {
            if (value.toBool())
                start();
            else
                tick_.cancel();
        }
        return ui::View::itemChange(change, value);
    }

private:
    void start()
    {
        if (tick_.isActive())
            return;
        tick_ = platform::get<platform::Scheduler>().every(1.0 / spokes, [this] {
            lead_ = (lead_ + 1) % spokes;
            update();
        });
    }

    platform::TimerHandle tick_;
    int lead_ = 0;
};

// Takes a view out of the card. It may be the one whose switch is still
// handling the click that replaced it, so it is hidden now and deleted once
// the event is over.
void retire(ui::View* view)
{
    view->setLeaving(true);
    view->hide();
    view->deleteLater();
}

ui::Text* caption(const QString& text)
{
    auto* label = new ui::Text(text, ui::Font::system(10, ui::Font::Weight::bold), withOpacity(Qt::white, 0.5));
    label->setPadding(QMarginsF(0, 0, 0, 2));
    return label;
}

} // namespace

ToggleRow::ToggleRow(const QString& title, ui::Binding<bool> isOn, QGraphicsItem* parent)
    : ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter, parent), isOn_(std::move(isOn))
{
    setObjectName(QStringLiteral("ToggleRow"));
    addSubview(new ui::Text(title, ui::Font::system(12), Qt::white));
    addSpacer();
    toggle_ = new ui::Toggle(ui::Toggle::Style::switch_);
    toggle_->setObjectName(title);
    toggle_->setTint(ui::colors::blue());
    toggle_->setScaleEffect(0.8, 0.8);
    toggle_->setOn(isOn_.get());
    // The store is the one truth; the panel shows what it then holds.
    toggle_->setOnChange([isOn = isOn_](bool on) { isOn.set(on); });
    addSubview(toggle_);
}

void ToggleRow::refresh()
{
    toggle_->setOn(isOn_.get());
}

ProfileButton::ProfileButton(const QString& title, const QString& icon, bool isActive, std::function<void()> action,
    QGraphicsItem* parent)
    : ui::Button(nullptr, std::move(action), parent)
{
    setObjectName(title);
    auto* label = new ui::VStack;
    icon_ = new ui::Symbol(icon, ui::Font::system(30));
    title_ = new ui::Text(title, ui::Font::system(12, ui::Font::Weight::bold));
    label->addSubview(icon_);
    label->addSubview(title_);
    label->setFlexible(true, false);
    label->setFrame(std::nullopt, 100);
    setLabel(label);
    setFlexible(true, false);

    fill_ = ui::Shape::roundedRectangle(12);
    setBackground(fill_);
    outline_ = ui::Shape::roundedRectangle(12);
    addOverlay(outline_);
    isActive_ = !isActive;
    setActive(isActive);
}

void ProfileButton::setActive(bool isActive)
{
    if (isActive_ == isActive)
        return;
    isActive_ = isActive;
    const QColor ink = isActive ? QColor(Qt::white) : withOpacity(Qt::white, 0.3);
    icon_->setColor(ink);
    title_->setColor(ink);
    fill_->setFill(isActive ? withOpacity(ui::colors::blue(), 0.3) : withOpacity(Qt::white, 0.05));
    outline_->setStroke(isActive ? ui::colors::blue() : QColor(Qt::transparent), 2);
}

QSizeF ProfileButton::contentSize() const
{
    // A tile takes its share of the row, whatever the width of its title.
    return QSizeF(0, ui::Button::contentSize().height());
}

StatusRow::StatusRow(const QString& icon, const QString& text, QColor color, QGraphicsItem* parent)
    : ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter, parent)
{
    setObjectName(QStringLiteral("StatusRow"));
    addSubview(new ui::Symbol(icon, ui::Font{}, color));
    addSubview(new ui::Text(text, ui::Font{}, ui::colors::primary()));
    addSpacer();
}

ControlCenterView::ControlCenterView(SettingsManager& settingsManager, std::function<void()> onDismiss,
    QGraphicsItem* parent)
    : ui::VStack(20, Qt::AlignHCenter, parent), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss)),
      engine_(std::make_shared<ProfileEngine>(settingsManager))
{
    setObjectName(QStringLiteral("ControlCenterView"));
    setFlexible(true, true);
    // It draws nothing, but its whole rectangle takes the pointer for the dismiss drag.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);

    auto* header = new ui::HStack;
    header->setObjectName(QStringLiteral("header"));
    header->addSubview(
        new ui::Text(QStringLiteral("Control Center"), ui::Font::system(16, ui::Font::Weight::bold), Qt::white));
    header->addSpacer();
    auto* close = new ui::Button(
        new ui::Symbol(QStringLiteral("xmark.circle.fill"), ui::Font::system(18), withOpacity(Qt::white, 0.6)),
        [this] { dismiss(); });
    close->setObjectName(QStringLiteral("close"));
    header->addSubview(close);
    header->setPadding(QMarginsF(kPadding, 20, kPadding, 0));
    addSubview(header);
    header_ = header;

    // The tab is shorter than the Presentation options: all below the header
    // scrolls, the header stays.
    scroll_ = new ui::ScrollView(Qt::Vertical);
    scroll_->setObjectName(QStringLiteral("content"));
    scroll_->setShowsIndicators(true);
    auto* content = new ui::VStack(20, Qt::AlignHCenter);
    content->setFlexible(true, false);

    auto* tiles = new ui::HStack(15);
    tiles->setObjectName(QStringLiteral("tiles"));
    defaultTile_ = new ProfileButton(QStringLiteral("Default"), QStringLiteral("desktopcomputer"), false,
        [this] { applyProfile(Profile::default_); });
    presentationTile_ = new ProfileButton(QStringLiteral("Presentation"), QStringLiteral("person.2.fill"), false,
        [this] { applyProfile(Profile::presentation); });
    tiles->addSubview(defaultTile_);
    tiles->addSubview(presentationTile_);
    tiles->setPadding(horizontal(kPadding));
    content->addSubview(tiles);

    card_ = new ui::VStack(8, Qt::AlignLeft);
    card_->setObjectName(QStringLiteral("card"));
    card_->setFlexible(true, false);
    card_->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    card_->setPadding(kPadding);
    auto* cardFill = ui::Shape::roundedRectangle(10);
    cardFill->setFill(withOpacity(Qt::white, 0.05));
    card_->setBackground(cardFill);
    auto* cardHolder = new ui::HStack;
    cardHolder->addSubview(card_);
    // Twice the standard inset: the card's own and the one around it.
    cardHolder->setPadding(horizontal(2 * kPadding));
    content->addSubview(cardHolder);

    auto* demoLabel = new ui::HStack;
    demoLabel->addSubview(new ui::Symbol(QStringLiteral("play.circle.fill"), ui::Font{}, Qt::white));
    demoLabel->addSubview(
        new ui::Text(QStringLiteral("Run App Demo"), ui::Font::system(13, ui::Font::Weight::semibold), Qt::white));
    demoLabel->setPadding(kPadding);
    demoLabel->setFlexible(true, false);
    auto* demoFill = ui::Shape::roundedRectangle(12);
    demoFill->setFill(withOpacity(ui::colors::blue(), 0.8));
    demoLabel->setBackground(demoFill);
    auto* demo = new ui::Button(demoLabel, [this] { runDemo(); });
    demo->setObjectName(QStringLiteral("Run App Demo"));
    demo_ = demo;
    demo->setPadding(horizontal(kPadding));
    content->addSubview(demo);
    // Scrolled to the end, this margin lifts the button clear of the panel's lower edge.
    content->addSpacer();
    scroll_->setContent(content);
    addSubview(scroll_);

    connect(engine_.get(), &ProfileEngine::changed, this, &ControlCenterView::refresh);
    refresh();
    measure();
}

ControlCenterView::~ControlCenterView() = default;

bool ControlCenterView::isApplying() const
{
    return engine_->isApplying();
}

const QStringList& ControlCenterView::corners() const
{
    return ProfileEngine::corners();
}

void ControlCenterView::applyProfile(Profile profile)
{
    engine_->applyProfile(profile);
}

void ControlCenterView::refresh()
{
    const Profile profile = settingsManager_.selectedProfile();
    defaultTile_->setActive(profile == Profile::default_);
    presentationTile_->setActive(profile == Profile::presentation);
    showOptions();
    for (ToggleRow* row : rows_)
        row->refresh();
}

ToggleRow* ControlCenterView::addToggle(ui::VStack* list, const QString& title, bool (SettingsManager::*get)() const,
    void (SettingsManager::*set)(bool), std::optional<Profile> apply)
{
    SettingsManager& s = settingsManager_;
    auto* row = new ToggleRow(title, ui::Binding<bool>([&s, get] { return (s.*get)(); },
        [this, &s, get, set, apply](bool on) {
            const bool changed = (s.*get)() != on;
            (s.*set)(on);
            refresh();
            if (changed && apply)
                applyProfile(*apply);
        }));
    list->addSubview(row);
    rows_.push_back(row);
    return row;
}

void ControlCenterView::showOptions()
{
    const Options wanted = engine_->isApplying() ? Options::progress
        : settingsManager_.selectedProfile() == Profile::presentation ? Options::presentation
                                                                       : Options::default_;
    if (wanted == kind_)
        return;
    kind_ = wanted;
    ui::View::Batch batch;
    rows_.clear();
    if (shown_)
        retire(shown_);
    shown_ = makeOptions(wanted);
    card_->addSubview(shown_);
}

ui::View* ControlCenterView::makeOptions(Options kind)
{
    if (kind == Options::progress) {
        auto* progress = new ProgressIndicator;
        progress->setScaleEffect(0.5, 0.5);
        // The padding goes around the indicator, outside its own frame.
        auto* holder = new ui::ZStack;
        holder->setObjectName(QStringLiteral("progress"));
        holder->addSubview(progress);
        holder->setPadding(kPadding);
        return holder;
    }
    auto* list = new ui::VStack(12, Qt::AlignLeft);
    list->setFlexible(true, false);
    if (kind == Options::presentation) {
        list->setObjectName(QStringLiteral("Presentation Settings"));
        list->addSubview(caption(QStringLiteral("Presentation Settings")));
        addToggle(list, QStringLiteral("Disable Hot Corners"), &SettingsManager::presentationDisableHotCorners,
            &SettingsManager::setPresentationDisableHotCorners, Profile::presentation);
        addToggle(list, QStringLiteral("Flip Scrolling (Natural)"), &SettingsManager::presentationFlipScrolling,
            &SettingsManager::setPresentationFlipScrolling, Profile::presentation);
        addToggle(list, QStringLiteral("Force 2s Hover Delay"), &SettingsManager::presentationForceDelay,
            &SettingsManager::setPresentationForceDelay, std::nullopt);
    } else {
        list->setObjectName(QStringLiteral("Default Settings"));
        list->addSubview(caption(QStringLiteral("Default Settings")));
        addToggle(list, QStringLiteral("Restore Scrolling (Natural)"), &SettingsManager::defaultRestoreScrolling,
            &SettingsManager::setDefaultRestoreScrolling, Profile::default_);
        auto* note = new ui::Text(QStringLiteral("When active, System Defaults are applied."), ui::Font::system(10),
            withOpacity(Qt::white, 0.4));
        note->setPadding(QMarginsF(0, 4, 0, 0));
        list->addSubview(note);
    }
    return list;
}

void ControlCenterView::measure()
{
    // The tallest options the card may hold, so the panel need not change
    // its size while a profile is applied.
    qreal tallest = 0;
    for (const Options kind : {Options::progress, Options::presentation, Options::default_}) {
        const std::vector<ToggleRow*> shownRows = rows_;
        std::unique_ptr<ui::View> options(makeOptions(kind));
        rows_ = shownRows;
        tallest = std::max(tallest, options->idealSize().height());
    }
    const qreal shown = shown_ ? shown_->idealSize().height() : 0;
    fittingHeight_ = header_->idealSize().height() + spacing() + scroll_->content()->idealSize().height() - shown + tallest;
}

void ControlCenterView::dismiss()
{
    // Closing may delete this panel while the callback runs.
    const auto onDismiss = onDismiss_;
    if (onDismiss)
        onDismiss();
}

void ControlCenterView::runDemo()
{
    // The counter is raised whether or not the panel still exists by then.
    SettingsManager* settings = &settingsManager_;
    auto scheduler = platform::shared<platform::Scheduler>();
    dismiss();
    scheduler->after(0.5, [settings] { settings->setDemoTrigger(settings->demoTrigger() + 1); });
}

void ControlCenterView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
}

void ControlCenterView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A drag taken over from a tile is held until here.
    if (scene() && scene()->mouseGrabberItem() == this)
        ungrabMouse();
    // From where the press was in the scene: one on a tile was recorded in the tile's own coordinates.
    const QPointF translation = event->pos() - mapFromScene(event->buttonDownScenePos(Qt::LeftButton));
    if (translation.x() > kDismissDrag)
        dismiss();
}

QVariant ControlCenterView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A drag that starts on a tile or on the demo button is the tab's, as
    // anywhere else, and never a tap. Filters hold only within a scene.
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>()) {
        for (ui::View* target : std::initializer_list<ui::View*>{defaultTile_, presentationTile_, demo_})
            target->installSceneEventFilter(this);
    }
    return ui::VStack::itemChange(change, value);
}

bool ControlCenterView::sceneEventFilter(QGraphicsItem*, QEvent* event)
{
    if (event->type() != QEvent::GraphicsSceneMouseMove)
        return false;
    const auto* move = static_cast<QGraphicsSceneMouseEvent*>(event);
    if (!(move->buttons() & Qt::LeftButton))
        return false;
    const QPointF moved = move->screenPos() - move->buttonDownScreenPos(Qt::LeftButton);
    if (moved.manhattanLength() < QApplication::startDragDistance())
        return false;
    // The button lets go (undimmed, its click forgotten); the rest of the
    // drag and its end come here.
    grabMouse();
    return true;
}

#include "app/NotchWindow.h"

#include "box/BoxView.h"
#include "panel/NotchBody.h"
#include "panel/NotchRow.h"
#include "panel/NotchView.h"
#include "panel/PanelContent.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/QtInputEvents.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "ui/TextField.h"
#include "ui/VisualEffectView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

QString frameText(const QRectF& r)
{
    using platform::numberText;
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(numberText(r.x()), numberText(r.y()), numberText(r.width()), numberText(r.height()));
}

} // namespace

NotchWindow::NotchWindow() : scene_(new QGraphicsScene(0, 0, width, height, this)), root_(new NotchView)
{
    setObjectName(QStringLiteral("NotchWindow"));
    // A borderless panel above other windows that does not take the keyboard on its own.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(true);
    setScene(scene_);
    setSceneRect(0, 0, width, height);

    scene_->addItem(root_);
    root_->setGeometry(0, 0, width, height);
    // The services come with the root view's first installation, then its body.
    root_->installServices();
    body_ = new NotchBody(*root_);
    body_->row()->content()->setUndoManager(&undoManager_);
    connect(root_, &NotchView::dropFiled, this, &NotchWindow::followPointer);
    connect(body_, &NotchBody::panelAreaChanged, this, [this] {
        setPanelArea(body_->hitArea(), body_->outline());
        if (!body_->derived().panelExpanded)
            setClicked(false);
        // The panel grows under a pointer that rests where it came in (the
        // window took it as the input region grew): the views it now lies
        // over hear of it as they reach it, as they would of a move.
        if (restingEntry_)
            hoverFromEntry();
    });
    input_ = new platform::QtInputEvents(this, viewport(), this);

    ui::TextInput::setKeyboardRequestHandler([this](bool wantsKeyboard) { keyboardRequest(wantsKeyboard); });

    auto& system = platform::get<platform::WindowSystem>();
    winId();
    system.configure(windowHandle());
    connect(&system, &platform::WindowSystem::compositorChanged, this, &NotchWindow::applyShape);
    VisualEffectView::setBehindWindowBlur(system.offersBlurBehind());

    updateFrame();
    setPanelArea(body_->hitArea(), body_->outline());
    show();
    raise();
    root_->appear();

    connect(&platform::get<platform::Screens>(), &platform::Screens::changed, this, &NotchWindow::screenParametersChanged);
}

NotchWindow::~NotchWindow()
{
    ui::TextInput::setKeyboardRequestHandler({});
}

void NotchWindow::screenParametersChanged()
{
    QPointer<NotchWindow> self(this);
    platform::get<platform::Scheduler>().async([self]() {
        if (self)
            self->updateFrame();
    });
}

void NotchWindow::updateFrame()
{
    const auto screens = platform::get<platform::Screens>().screens();
    if (screens.isEmpty())
        return; // nothing to stand on until the next change
    const platform::Screens::Screen* chosen = nullptr;
    for (const auto& s : screens) {
        if (s.name.contains(QLatin1String("Built-in"))) {
            chosen = &s;
            break;
        }
    }
    const platform::Screens::Screen* primary = nullptr;
    for (const auto& s : screens) {
        if (s.primary) {
            primary = &s;
            break;
        }
    }
    if (!chosen)
        chosen = primary ? primary : &screens.first();
    if (!primary)
        primary = &screens.first();

    const QRectF screen = chosen->frame;
    const QRect frame(qRound(screen.center().x() - width / 2.0), qRound(screen.top()), width, height);
    setGeometry(frame);
    // A tall box tab stops where the screen's free area ends.
    const QRectF free = chosen->available.isEmpty() ? screen : chosen->available;
    root_->visibleHeight.set(std::clamp<double>(free.bottom() - frame.top(), 0, height));

    // Reported the system's way: origin at the primary display's bottom left, y growing upward.
    const QRectF reported(frame.x() - primary->frame.left(), primary->frame.bottom() - (frame.y() + height) + 0.0, width, height);
    platform::log(QStringLiteral("Updated Notch Frame: ") + frameText(reported) + QStringLiteral(" on Screen: ") + chosen->name);
}

void NotchWindow::setPanelArea(const QRegion& hitArea, const QPainterPath& outline)
{
    const QRegion clipped = hitArea.intersected(QRect(0, 0, width, height));
    const bool hitChanged = clipped != hitArea_;
    const bool outlineChanged = outline != outline_;
    hitArea_ = clipped;
    outline_ = outline;
    if (hitChanged)
        platform::get<platform::WindowSystem>().setInputRegion(windowHandle(), hitArea_);
    if (hitChanged || outlineChanged)
        applyShape();
}

void NotchWindow::applyShape()
{
    auto& system = platform::get<platform::WindowSystem>();
    VisualEffectView::setBehindWindowBlur(system.offersBlurBehind());
    const QRegion visible = QRegion(outline_.toFillPolygon().toPolygon()).intersected(QRect(0, 0, width, height));
    // Without a compositor transparent pixels come out black: cut the window
    // to what shows. The cut also takes the pointer away from the rest of the
    // hit area (the ears, the margin), which then takes it beside the cut.
    const bool cut = !system.hasCompositor();
    system.setShape(windowHandle(), cut ? visible : QRegion());
    system.setInputBesideShape(windowHandle(), cut ? hitArea_ - visible : QRegion());
    if (system.offersBlurBehind())
        system.setBlurRegion(windowHandle(), visible);
}

void NotchWindow::keyboardRequest(bool wantsKeyboard)
{
    fieldFocused_ = wantsKeyboard;
    updateKeyboard();
}

void NotchWindow::setClicked(bool clicked)
{
    clicked_ = clicked;
    updateKeyboard();
}

void NotchWindow::updateKeyboard()
{
    const bool wanted = clicked_ || fieldFocused_;
    if (wanted == holdsKeyboard_)
        return;
    holdsKeyboard_ = wanted;
    auto& system = platform::get<platform::WindowSystem>();
    if (wanted)
        system.takeKeyboard(windowHandle());
    else
        system.releaseKeyboard(windowHandle());
}

bool NotchWindow::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        setClicked(true);
        break;
    case QEvent::Enter: {
        // A pointer that left in one jump and comes back to the spot it left
        // from brings no motion the toolkit passes on (same position), so
        // the views under it would never hear of it: hover from the entry.
        restingEntry_ = static_cast<QEnterEvent*>(event)->position();
        hoverFromEntry();
        break;
    }
    case QEvent::MouseMove:
        restingEntry_.reset();
        break;
    case QEvent::Drop: {
        const bool handled = QGraphicsView::viewportEvent(event);
        followPointer();
        return handled;
    }
    case QEvent::Leave:
        restingEntry_.reset();
        // The pointer went to another window: so do the keys, unless a field is being typed into.
        if (QApplication::activePopupWidget()) {
            // Our own menu took the pointer and the keys: ungrabbing now would
            // take the keys from the menu, which then closes at once. The menu
            // hands them back when it closes.
            clicked_ = false;
            holdsKeyboard_ = false;
            break;
        }
        setClicked(false);
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

void NotchWindow::hoverFromEntry()
{
    const QPointF at = *restingEntry_;
    QMouseEvent move(QEvent::MouseMove, at, at, viewport()->mapToGlobal(at), Qt::NoButton, QGuiApplication::mouseButtons(),
        QGuiApplication::keyboardModifiers());
    QGraphicsView::mouseMoveEvent(&move);
}

void NotchWindow::followPointer()
{
    restingEntry_.reset();
    // A drag holds the pointer: no crossing or motion reaches the panel while
    // it lasts, and none may come when it ends. Where the pointer is decides.
    const QPointF global = platform::get<platform::Screens>().pointerLocation();
    const QPointF at = viewport()->mapFromGlobal(global);
    if (hitArea_.contains(at.toPoint())) {
        // Over the panel: the views hear of it, so leaving later is heard too.
        // No button: the drag is over, and a move with one held is no hover.
        QMouseEvent move(QEvent::MouseMove, at, at, global, Qt::NoButton, Qt::NoButton, QGuiApplication::keyboardModifiers());
        QGraphicsView::mouseMoveEvent(&move);
        return;
    }
    // Gone: views still counting it as over them hear it leave, and the panel's collapse starts either way.
    const bool heard = body_->frameView()->isHovered();
    QEvent leave(QEvent::Leave);
    QGraphicsView::viewportEvent(&leave);
    if (!heard)
        root_->panelHover(false);
}

bool NotchWindow::event(QEvent* event)
{
    // The frame has nothing to draw and the viewport covers it: each frame
    // of the panel would otherwise style and draw it under the viewport.
    if (event->type() == QEvent::Paint)
        return true;
    return QGraphicsView::event(event);
}

void NotchWindow::undo()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->undo();
    else
        undoManager_.undo();
}

void NotchWindow::redo()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->redo();
    else
        undoManager_.redo();
}

void NotchWindow::cut()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->cut();
}

void NotchWindow::copy()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->copy();
}

void NotchWindow::paste()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->paste();
    else if (BoxView* box = BoxView::shownPanel())
        box->paste();
}

void NotchWindow::selectAll()
{
    if (ui::TextInput* field = ui::TextInput::focusedField())
        field->selectAll();
}

void NotchWindow::closeEvent(QCloseEvent* event)
{
    // The panel is never closed; only quitting ends it.
    event->ignore();
}

void NotchWindow::drawBackground(QPainter*, const QRectF&)
{
    // Nothing: what is not panel stays transparent.
}

#include "platform/QtInputEvents.h"

#include "platform/Platform.h"
#include "platform/ScrollEvent.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>
#include <QWheelEvent>

namespace platform {

namespace {

int keyCodeFromQt(int key)
{
    switch (key) {
    case Qt::Key_A:
        return keycode::a;
    case Qt::Key_X:
        return keycode::x;
    case Qt::Key_C:
        return keycode::c;
    case Qt::Key_V:
        return keycode::v;
    case Qt::Key_Escape:
        return keycode::escape;
    case Qt::Key_Left:
        return keycode::leftArrow;
    default:
        return keycode::unknown;
    }
}

} // namespace

QtInputEvents::QtInputEvents(QObject* keySource, QObject* scrollSource, QObject* parent)
    : QObject(parent), keySource_(keySource), scrollSource_(scrollSource), wheelGestures_(scrollSource)
{
    keySource->installEventFilter(this);
    if (scrollSource != keySource)
        scrollSource->installEventFilter(this);
}

KeyEvent QtInputEvents::keyEvent(const QKeyEvent& event)
{
    KeyEvent e;
    // An X11 key code is the Linux input code plus 8; without one, the key symbol says where it is.
    const quint32 scan = event.nativeScanCode();
    e.keyCode = scan >= 8 ? keyCodeFromEvdev(static_cast<int>(scan) - 8) : keycode::unknown;
    if (e.keyCode == keycode::unknown)
        e.keyCode = keyCodeFromQt(event.key());
    // Control turns letters into control characters; the characters are the key's own then.
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint())
        e.characters = text;
    else if (event.key() >= 0x20 && event.key() < 0x7f)
        e.characters = QString(QChar(event.key())).toLower();
    e.modifiers = modifierFlags(event.modifiers());
    return e;
}

bool QtInputEvents::triggerKeyEquivalent(const QKeyEvent& event) const
{
    // The menu's shortcuts, matched here rather than by the toolkit, which
    // asks for an active window: the panel never activates.
    const auto* widget = qobject_cast<const QWidget*>(keySource_);
    if (!widget || event.isAutoRepeat())
        return false;
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event.key()));
    for (QAction* action : widget->actions()) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& sequence : action->shortcuts()) {
            if (sequence.count() == 1 && sequence[0] == pressed) {
                action->trigger();
                return true;
            }
        }
    }
    return false;
}

bool QtInputEvents::eventFilter(QObject* watched, QEvent* event)
{
    auto& hub = get<EventMonitorHub>();
    if (watched == keySource_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Delivered id{key->timestamp(), key->key(), key->nativeScanCode(), true};
        const bool same = delivered_ && delivered_->timestamp == id.timestamp && delivered_->key == id.key
            && delivered_->scanCode == id.scanCode;
        if (event->type() == QEvent::KeyPress && same) {
            // Delivered at the shortcut check; the answer stands.
            const bool passed = delivered_->passed;
            delivered_.reset();
            return !passed;
        }
        Delivered now = id;
        now.passed = hub.deliverKeyDown(keyEvent(*key)) && !triggerKeyEquivalent(*key);
        if (event->type() == QEvent::ShortcutOverride) {
            delivered_ = now;
            // Claiming the key keeps a shortcut from firing; its key press is then eaten.
            if (now.passed)
                return false;
            event->accept();
            return true;
        }
        delivered_.reset();
        return !now.passed;
    }
    if (watched == scrollSource_ && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Taken events come back as gesture events, which the monitors see.
        if (wheelGestures_.take(*wheel))
            return true;
        const platform::ScrollEvent scroll = platform::ScrollEvent::from(*wheel);
        return !hub.deliverScrollWheel(scroll);
    }
    return false;
}

} // namespace platform

/*
 * Owns the panel window and the two menus, which have no parent. applicationDidFinishLaunching
 * must create the window before the menus, since add attaches each action to the window only when
 * one exists, and that attachment is what lets its shortcut work. The edit actions call the
 * window's slots by name.
 */
#include "app/AppDelegate.h"

#include "app/NotchWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The menus have no parent, so nothing else deletes them.
    delete applicationMenu_;
    delete editMenu_;
}

void AppDelegate::setWindow(std::unique_ptr<NotchWindow> window)
{
    window_ = std::move(window);
}

void AppDelegate::applicationDidFinishLaunching()
{
    setWindow(std::make_unique<NotchWindow>());
    createMainMenu();
}

QAction* AppDelegate::add(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::function<void()> action)
{
    auto* a = menu->addAction(title);
    a->setShortcut(shortcut);
    // The shortcut works only inside the window that carries the action.
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [action = std::move(action)]() { action(); });
    // Without a window, the action's shortcut has nothing to act in.
    if (window_)
        window_->addAction(a);
    return a;
}

void AppDelegate::createMainMenu()
{
    // Rebuilding deletes the old menus, and with them the actions they created, so no shortcut is
    // registered twice.
    delete applicationMenu_;
    delete editMenu_;
    applicationMenu_ = new QMenu;
    add(applicationMenu_, QStringLiteral("Quit ZORIM"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] {
        // At once: quit() would first ask the windows to close, and the panel never closes.
        QCoreApplication::exit(0);
    });

    editMenu_ = new QMenu(QStringLiteral("Edit"));
    add(editMenu_, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { sendAction(QStringLiteral("undo:")); });
    add(editMenu_, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { sendAction(QStringLiteral("redo:")); });
    editMenu_->addSeparator();
    add(editMenu_, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { sendAction(QStringLiteral("cut:")); });
    add(editMenu_, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { sendAction(QStringLiteral("copy:")); });
    add(editMenu_, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { sendAction(QStringLiteral("paste:")); });
    add(editMenu_, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { sendAction(QStringLiteral("selectAll:")); });
}

void AppDelegate::sendAction(const QString& action)
{
    // The menu's shortcuts work in the panel's window; it hands the action to what has the keyboard there.
    if (!window_)
        return;
    // Dropping the trailing colon gives the slot name, e.g. "selectAll:" becomes "selectAll",
    // which must match one of NotchWindow's slots.
    const QByteArray slot = action.left(action.size() - 1).toLatin1();
    QMetaObject::invokeMethod(window_.get(), slot.constData());
}

#pragma once

#include <QObject>

#include <memory>

class NotchWindow;
class QAction;
class QMenu;

// Creates the one window when launching has finished, then the main menu:
// "Quit ZORIM" and the Edit menu, as window actions with their shortcuts
// (Control takes Command's place).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    NotchWindow* window() const { return window_.get(); }
    void setWindow(std::unique_ptr<NotchWindow> window);

    void applicationDidFinishLaunching();
    void createMainMenu();

    QMenu* applicationMenu() const { return applicationMenu_; }
    QMenu* editMenu() const { return editMenu_; }

private:
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::function<void()> action);
    // An edit action for whatever has the keyboard focus.
    void sendAction(const QString& action);

    std::unique_ptr<NotchWindow> window_;
    QMenu* applicationMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
};

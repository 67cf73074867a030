#pragma once

#include "ui/Binding.h"
#include "ui/Menu.h"
#include "ui/View.h"

#include <QList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class FileRowView;
class SettingsManager;
namespace ui {
class Symbol;
class TapArea;
class Text;
class VStack;
} // namespace ui

// The row of a group of files: a header with a disclosure chevron, a folder
// symbol and the name with the file count, a menu and a remove button; while
// expanded, a nested file row per file. Dragging the header drags a folder
// holding copies of the files. Every change to the box goes through the
// callbacks of its owner.
class GroupRowView : public ui::View {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    GroupRowView(const QUuid& id, const QString& name, const QList<QUrl>& files, SettingsManager& settingsManager,
        bool isSelected, Action onSelect, ui::Binding<std::optional<QString>> selectedId, Action onSaveGroup,
        Action onUngroup, Action onRemove, std::function<void(const QList<QUrl>&)> onUpdate, Action onCompress,
        Action onPreview, ui::Binding<bool> isExpanded, QGraphicsItem* parent = nullptr);

    // The same group (same identity) with a new name, files or selection.
    void update(const QString& name, const QList<QUrl>& files, bool isSelected);
    // The selection moved: the header and the nested rows follow it.
    void selectionChanged(bool isSelected);

    bool isExpanded() const { return isExpanded_(); }
    void toggleExpanded();
    // The header's title: the name with the number of files.
    static QString title(const QString& name, int count);
    // Builds the drag folder off the main thread, then drags it out.
    void dragOut(QWidget* source);

private:
    void rebuildNested();
public:
    // The menu's items as they are now (the menu button shows them).
    std::vector<ui::MenuItem> menuItems();

private:
    QString name_;
    QList<QUrl> files_;
    SettingsManager& settingsManager_;
    bool isSelected_;
    Action onSelect_;
    ui::Binding<std::optional<QString>> selectedId_;
    Action onSaveGroup_;
    Action onUngroup_;
    Action onRemove_;
    std::function<void(const QList<QUrl>&)> onUpdate_;
    Action onCompress_;
    Action onPreview_;
    ui::Binding<bool> isExpanded_;

    View* header_ = nullptr;
    ui::Symbol* chevron_ = nullptr;
    ui::Text* title_ = nullptr;
    ui::VStack* nested_ = nullptr;
};

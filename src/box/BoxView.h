#pragma once

#include "box/BoxItem.h"
#include "platform/Scheduler.h"
#include "platform/ScrollEvent.h"
#include "ui/OutlineDip.h"
#include "ui/View.h"
#include "ui/ZStack.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BoxItemList;
class BoxManager;
class BoxRows;
class ClipboardEditorOverlay;
class ClipboardSection;
class SendTile;
class SettingsManager;
class Sharer;
namespace platform {
class ItemProvider;
class UndoManager;
} // namespace platform
namespace ui {
class Button;
class Shape;
} // namespace ui

// The file box tab: a header with "Clear All", the send tile beside the list
// of the box's items, the clipboard section below them while the setting is
// on, and the clipboard editor over everything while it is open. It keeps
// only view state; the box changes through the store alone. Pasted text
// becomes a note; a sideways swipe closes the tab (onDismiss). Its edits
// register with the undo manager the panel's window offers.
class BoxView : public ui::View {
    Q_OBJECT
public:
    using Providers = QList<std::shared_ptr<platform::ItemProvider>>;

    BoxView(BoxManager& boxManager, SettingsManager& settingsManager, std::function<void()> onDismiss,
        platform::UndoManager* undoManager = nullptr, QGraphicsItem* parent = nullptr);
    ~BoxView() override;

    // ---- view state
    std::optional<QString> selectedId() const { return selectedId_; }
    void setSelectedId(std::optional<QString> id);
    // Selects the row of the key, or clears the selection when it is selected.
    void toggleSelection(const QString& key);
    bool isSkinnyDropTargeted() const { return isSkinnyDropTargeted_; }
    void setSkinnyDropTargeted(bool value);
    bool isDraggingOverAirDrop() const { return isDraggingOverAirDrop_; }
    void setDraggingOverAirDrop(bool value);
    QList<QUrl> sharingItems() const { return sharingItems_; }
    void setSharingItems(const QList<QUrl>& items);

    // ---- actions
    // Files pasted text as a note.
    void paste();
    // The send tile: a click offers the box's files in the share picker, a
    // double click opens the send-to-device window.
    void shareBox();
    void openAirDrop();
    // Drops on the tile are offered in the picker; drops on the list are filed.
    void dropOnTile(const Providers& providers);
    void dropOnList(const Providers& providers);
    void openEditor();
    void saveEditor();
    void cancelEditor();
    // Saves a copy of the group's files into a new folder, named after it, in
    // a folder the user chooses.
    void saveGroup(const QString& name, const QList<QUrl>& files);

    // The URLs a share offers: each file, and each group's files, in list order.
    static QList<QUrl> shareCollection(const QList<BoxItem>& items);
    static void loadUrls(const Providers& providers, std::function<void(const QList<QUrl>&)> completion);
    // The send window's frame on a desktop of that size: 800 x 600, centred,
    // its top a quarter down less half its height (50 when that is negative).
    static QRect sendWindowFrame(const QSize& desktop);
    // The swipe rule of the panel's scroll monitor: more than 20 points
    // sideways, less than half that across, at the start of a gesture.
    static bool isDismissSwipe(const platform::ScrollEvent& event);

    // The box panel on screen, if any (it takes the Paste command when no text field does).
    static BoxView* shownPanel();

    // The height the panel gives the header and the list, above the
    // clipboard's divider, as it will be once the panel has moved there;
    // without it, the size rule's height for the box's entries.
    void setListHeight(qreal height);

    static constexpr qreal outlineDip = ui::outlineDip;
    // How far above the panel's bottom the clipboard text ends: clear of the
    // slanted edges and of the rounded corners where the text begins.
    static constexpr qreal clipboardTextClearance = outlineDip + 2;

    BoxItemList* itemList() const { return list_; }
    BoxRows* rows() const { return rows_; }
    SendTile* sendTile() const { return tile_; }
    Sharer* sharer() const { return sharer_; }
    ClipboardSection* clipboardSection() const { return section_; }
    ClipboardEditorOverlay* editorOverlay() const { return editor_; }
    ui::Button* clearAllButton() const { return clearAll_; }
    ui::View* content() const { return content_; }

Q_SIGNALS:
    // The clipboard section starts to grow or shrink, or goes with its setting.
    void clipboardExpandedChanged(bool expanded);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void layoutContent(const QRectF& rect) override;

private:
    void build();
    ui::View* makeRow(const BoxItem& item);
    void refreshRow(ui::View* view, const BoxItem& item);
    void filesChanged();
    void settingsChanged();
    void editingChanged();
    void appear();
    void disappear();
    bool swipeMonitor(const platform::ScrollEvent& event);

    BoxManager& boxManager_;
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
    QPointer<platform::UndoManager> undoManager_;

    std::optional<QString> selectedId_;
    bool isSkinnyDropTargeted_ = false;
    bool isDraggingOverAirDrop_ = false;
    QList<QUrl> sharingItems_;
    platform::TimerHandle airDropTimer_;
    // Which groups are open, by identity; kept while the panel lives.
    QHash<QString, bool> expandedGroups_;
    std::optional<qreal> listHeight_;

    ui::ZStack* content_ = nullptr;
    ui::View* header_ = nullptr;
    ui::Button* clearAll_ = nullptr;
    SendTile* tile_ = nullptr;
    Sharer* sharer_ = nullptr;
    BoxRows* rows_ = nullptr;
    BoxItemList* list_ = nullptr;
    ui::View* column_ = nullptr;
    ui::Shape* divider_ = nullptr;
    ClipboardSection* section_ = nullptr;
    ClipboardEditorOverlay* editor_ = nullptr;
};

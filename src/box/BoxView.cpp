#include "box/BoxView.h"

#include "box/BoxItemList.h"
#include "box/BoxManager.h"
#include "box/BoxNames.h"
#include "box/BoxRowParts.h"
#include "box/BoxRows.h"
#include "box/BoxTabSize.h"
#include "box/ClipboardEditorOverlay.h"
#include "box/ClipboardSection.h"
#include "box/FileRowView.h"
#include "box/GroupRowView.h"
#include "box/SendTile.h"
#include "box/Sharer.h"
#include "box/TextRowView.h"
#include "platform/FileOperations.h"
#include "platform/InputMonitors.h"
#include "platform/ItemProvider.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Sharing.h"
#include "platform/UndoManager.h"
#include "platform/Workspace.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/ScrollGestureView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/Transition.h"
#include "ui/VisualEffectView.h"
#include "ui/ZStack.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsScene>

#include <cmath>

using ui::Animation;

namespace {

platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

// One scroll monitor serves every box panel there will be: it is installed
// once in each monitor hub and acts only for the panel on screen, so a panel
// that has gone can never close a tab or empty the box.
struct SwipeMonitor {
    std::weak_ptr<platform::InputMonitors> installedIn;
    QPointer<BoxView> shown;
};

SwipeMonitor& monitorState()
{
    static SwipeMonitor monitor;
    return monitor;
}

ui::View* emptyState()
{
    auto* state = new ui::VStack(5);
    state->setObjectName(QStringLiteral("emptyState"));
    state->setFlexible(true, false);
    state->addSubview(new ui::Symbol(QStringLiteral("shippingbox"), ui::Font::system(24), boxrow::white(0.2)));
    state->addSubview(new ui::Text(QStringLiteral("Held Files"), ui::Font::system(12), boxrow::white(0.3)));
    return state;
}

} // namespace

BoxView::BoxView(BoxManager& boxManager, SettingsManager& settingsManager, std::function<void()> onDismiss,
    platform::UndoManager* undoManager, QGraphicsItem* parent)
    : ui::View(parent), boxManager_(boxManager), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss)),
      undoManager_(undoManager)
{
    setObjectName(QStringLiteral("BoxView"));
    setFlexible(true, true);
    ui::View::Batch batch;
    build();
    filesChanged();
    settingsChanged();
    editingChanged();
    connect(&boxManager_, &BoxManager::droppedFilesChanged, this, &BoxView::filesChanged);
    connect(&boxManager_, &BoxManager::isEditingClipboardChanged, this, &BoxView::editingChanged);
    connect(&settingsManager_, &SettingsManager::changed, this, &BoxView::settingsChanged);
}

BoxView::~BoxView()
{
    airDropTimer_.cancel();
    disappear();
}

void BoxView::build()
{
    // Backgrounds: a black fill under the blurred material.
    auto* backgrounds = new ui::ZStack;
    auto* black = ui::Shape::rectangle();
    black->setFill(QColor::fromRgbF(0, 0, 0, 0.4f));
    backgrounds->addSubview(black);
    auto* material = new VisualEffectView(VisualEffectView::Material::hudWindow, VisualEffectView::BlendingMode::behindWindow);
    material->setOpacity(0.95);
    backgrounds->addSubview(material);
    setBackground(backgrounds);

    content_ = new ui::ZStack;
    content_->setObjectName(QStringLiteral("boxContent"));
    content_->setFlexible(true, true);
    QPointer<BoxView> self(this);
    const auto dismiss = [self] {
        if (self && self->onDismiss_) {
            const auto onDismiss = self->onDismiss_;
            onDismiss();
        }
    };
    content_->addSubview(new ScrollGestureView([](const platform::ScrollEvent&) {}, {}, dismiss, dismiss));

    // Header: "Clear All" at the trailing end while the box holds anything.
    clearAll_ = new ui::Button(new ui::Text(QStringLiteral("Clear All"), ui::Font::system(10), boxrow::white(0.6)),
        [this] { boxManager_.clearFiles(); });
    clearAll_->setObjectName(QStringLiteral("clearAll"));
    auto* header = new ui::HStack;
    header->setObjectName(QStringLiteral("boxHeader"));
    header->setFlexible(true, false);
    header->setPadding(QMarginsF(15, 10, 15, 5));
    header->addSpacer();
    header->addSubview(clearAll_);
    header_ = header;

    sharer_ = new Sharer(ui::Binding<QList<QUrl>>([this] { return sharingItems_; },
        [this](QList<QUrl> items) { sharingItems_ = std::move(items); }));
    tile_ = new SendTile(sharer_,
        {[this] { shareBox(); }, [this] { openAirDrop(); }, [this](bool over) { setDraggingOverAirDrop(over); },
            [this](const Providers& providers) { dropOnTile(providers); }});

    rows_ = new BoxRows({[this](const BoxItem& item) { return makeRow(item); },
                            [this](ui::View* view, const BoxItem& item) { refreshRow(view, item); }},
        emptyState());
    list_ = new BoxItemList(rows_,
        {[this](const Providers& providers) { dropOnList(providers); }, [this](bool over) { setSkinnyDropTargeted(over); },
            [this](const Providers& providers) { dropOnList(providers); }, dismiss});

    auto* mainRow = new ui::HStack(0);
    mainRow->setObjectName(QStringLiteral("boxMainRow"));
    mainRow->setFlexible(true, true);
    // Short of room, the main row gives way and the tile overflows it, centred.
    mainRow->setCompressible(true);
    // Squeezed by the grown clipboard, the row hides what no longer fits
    // instead of drawing the tile over the clipboard.
    mainRow->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    mainRow->addSubview(tile_);
    mainRow->addSubview(list_);

    auto* column = new ui::VStack(0);
    column->setFlexible(true, true);
    column->setPadding(QMarginsF(0, 38, 0, 0));
    column->addSubview(header_);
    column->addSubview(mainRow);
    column_ = column;
    content_->addSubview(column);
    addSubview(content_);
}

// ---- view state

void BoxView::setSelectedId(std::optional<QString> id)
{
    selectedId_ = std::move(id);
    rows_->refreshRows();
}

void BoxView::toggleSelection(const QString& key)
{
    setSelectedId(selectedId_ == key ? std::nullopt : std::optional<QString>(key));
}

void BoxView::setSkinnyDropTargeted(bool value)
{
    isSkinnyDropTargeted_ = value;
    list_->setSkinnyTargeted(value);
}

void BoxView::setDraggingOverAirDrop(bool value)
{
    if (isDraggingOverAirDrop_ == value)
        return;
    isDraggingOverAirDrop_ = value;
    tile_->setDraggingOver(value);
    // A drag that rests on the tile for half a second opens the send window.
    airDropTimer_.cancel();
    if (value) {
        airDropTimer_ = scheduler().after(0.5, [self = QPointer<BoxView>(this)] {
            if (self)
                self->openAirDrop();
        });
    }
}

void BoxView::setSharingItems(const QList<QUrl>& items)
{
    sharingItems_ = items;
    sharer_->itemsChanged();
}

// ---- rows

ui::View* BoxView::makeRow(const BoxItem& item)
{
    QPointer<BoxView> self(this);
    const QString key = item.id();
    auto select = [self, key] {
        if (self)
            self->toggleSelection(key);
    };
    auto remove = [self, item] {
        if (self)
            self->boxManager_.remove(item, self->undoManager_.data());
    };
    const bool selected = selectedId_ == key;
    if (const BoxItem::File* file = item.asFile())
        return new FileRowView(file->url, settingsManager_, selected, select, remove);
    if (const BoxItem::Group* group = item.asGroup()) {
        const QUuid id = group->id;
        const QString name = group->name;
        return new GroupRowView(id, name, group->files, settingsManager_, selected, select,
            ui::Binding<std::optional<QString>>([self] { return self ? self->selectedId_ : std::nullopt; },
                [self](std::optional<QString> value) {
                    if (self)
                        self->setSelectedId(std::move(value));
                }),
            [self, item] {
                if (self)
                    self->saveGroup(item.asGroup()->name, item.asGroup()->files);
            },
            [self, item] {
                if (self)
                    self->boxManager_.ungroup(item);
            },
            remove,
            [self, item](const QList<QUrl>& files) {
                if (self) {
                    const BoxItem::Group* old = item.asGroup();
                    self->boxManager_.replace(item, BoxItem::group(old->id, old->name, files), self->undoManager_.data());
                }
            },
            [self, item] {
                if (self)
                    self->boxManager_.compressGroup(item);
            },
            [files = group->files] {
                for (const QUrl& url : files)
                    platform::get<platform::Workspace>().openUrl(url);
            },
            ui::Binding<bool>([self, key] { return self && self->expandedGroups_.value(key); },
                [self, key](bool expanded) {
                    if (self)
                        self->expandedGroups_.insert(key, expanded);
                }));
    }
    const BoxItem::Text* text = item.asText();
    return new TextRowView(text->content, remove, [self, item](const QString& content) {
        if (self)
            self->boxManager_.replace(item, BoxItem::text(item.asText()->id, content), nullptr);
    });
}

void BoxView::refreshRow(ui::View* view, const BoxItem& item)
{
    const bool selected = selectedId_ == item.id();
    if (auto* file = dynamic_cast<FileRowView*>(view))
        file->setSelected(selected);
    else if (auto* group = dynamic_cast<GroupRowView*>(view); group && item.asGroup())
        group->update(item.asGroup()->name, item.asGroup()->files, selected);
    else if (auto* text = dynamic_cast<TextRowView*>(view); text && item.asText())
        text->setContent(item.asText()->content);
}

// ---- store and settings

void BoxView::filesChanged()
{
    ui::View::Batch batch;
    const QList<BoxItem> items = boxManager_.droppedFiles();
    clearAll_->setVisible(!items.isEmpty());
    rows_->setItems(items);
}

void BoxView::layoutContent(const QRectF& rect)
{
    if (section_) {
        // The header and the list keep the height the panel gives them; the
        // section has what the panel adds below that, so while the panel
        // springs to a new height only the section moves.
        const qreal above = listHeight_.value_or(BoxTabSize::boxHeight(static_cast<int>(boxManager_.droppedFiles().size())));
        section_->setRoom(rect.height() - above - BoxTabSize::dividerHeight);
    }
    ui::View::layoutContent(rect);
}

void BoxView::setListHeight(qreal height)
{
    if (listHeight_ == height)
        return;
    listHeight_ = height;
    setNeedsLayout();
}

void BoxView::settingsChanged()
{
    const bool wanted = settingsManager_.enableClipboardBox();
    if (wanted == (section_ != nullptr))
        return;
    ui::View::Batch batch;
    // The panel's outline dips to a point below its sides: without the
    // clipboard's dark band there, rows would run under the slanted edges.
    column_->setPadding(QMarginsF(0, 38, 0, wanted ? 0 : outlineDip));
    if (wanted) {
        divider_ = ui::Shape::rectangle();
        divider_->setObjectName(QStringLiteral("clipboardDivider"));
        divider_->setFill(boxrow::white(0.1));
        divider_->setFrame(std::nullopt, 1);
        section_ = new ClipboardSection(boxManager_, [this] { openEditor(); });
        section_->setBottomInset(clipboardTextClearance);
        section_->setOnExpandedChanged([this](bool expanded) { Q_EMIT clipboardExpandedChanged(expanded); });
        column_->addSubview(divider_);
        column_->addSubview(section_);
    } else {
        const bool wasExpanded = section_->isExpanded();
        column_->removeSubview(section_);
        column_->removeSubview(divider_);
        section_ = nullptr;
        divider_ = nullptr;
        if (wasExpanded)
            Q_EMIT clipboardExpandedChanged(false);
    }
}

void BoxView::editingChanged()
{
    const bool editing = boxManager_.isEditingClipboard();
    if (editing) {
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(5);
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        content_->setGraphicsEffect(blur);
    } else {
        content_->setGraphicsEffect(nullptr);
    }
    const Animation animation = Animation::standard();
    if (editing && !editor_) {
        // The working copy is the store's, so an editor built again after a
        // fold goes on with what the last one held. The editor hands its text
        // over as it goes, which may be after the panel, or the store, went.
        QPointer<BoxManager> store(&boxManager_);
        editor_ = new ClipboardEditorOverlay(
            ui::Binding<QString>([store] { return store ? store->tempClipboardText() : QString(); },
                [store](QString text) {
                    if (store)
                        store->setTempClipboardText(text);
                }),
            [this] { saveEditor(); }, [this] { cancelEditor(); });
        // Opened on no text, it says why it is empty.
        if (!boxManager_.hasClipboardText())
            editor_->editor()->setPlaceholder(boxManager_.clipboardContent());
        addSubview(editor_);
        ui::Transition::insert(editor_, ui::Transition::opacityAndScale(0.95), animation);
    } else if (!editing && editor_) {
        ClipboardEditorOverlay* leaving = editor_;
        editor_ = nullptr;
        ui::Transition::remove(leaving, ui::Transition::opacityAndScale(0.95), animation, [leaving] { delete leaving; });
    }
}

// ---- actions

void BoxView::paste()
{
    // Only text is taken; an image alone files nothing.
    const std::optional<QString> text = platform::get<platform::Pasteboard>().string();
    if (!text)
        return;
    scheduler().async([self = QPointer<BoxView>(this), text = *text] {
        if (self)
            self->boxManager_.addText(text);
    });
}

QList<QUrl> BoxView::shareCollection(const QList<BoxItem>& items)
{
    QList<QUrl> urls;
    for (const BoxItem& item : items) {
        if (const BoxItem::File* file = item.asFile())
            urls << file->url;
        else if (const BoxItem::Group* group = item.asGroup())
            urls << group->files;
    }
    return urls;
}

void BoxView::shareBox()
{
    const QList<QUrl> urls = shareCollection(boxManager_.droppedFiles());
    if (!urls.isEmpty())
        setSharingItems(urls);
}

QRect BoxView::sendWindowFrame(const QSize& desktop)
{
    constexpr int width = 800;
    constexpr int height = 600;
    const double left = (desktop.width() - width) / 2.0;
    double top = desktop.height() * 0.25 - height / 2.0;
    if (top < 0)
        top = 50;
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), width, height};
}

void BoxView::openAirDrop()
{
    platform::log(QStringLiteral("DEBUG: opening AirDrop..."));
    std::shared_ptr<platform::Sharing> sharing = platform::shared<platform::Sharing>();
    if (!sharing->openSendWindow(shareCollection(boxManager_.droppedFiles())))
        return;
    // Placed a moment later, once the window has had time to appear.
    scheduler().after(0.3, [sharing] {
        if (const std::optional<QString> error = sharing->placeSendWindow(sendWindowFrame(sharing->desktopSize())))
            platform::log(QStringLiteral("AirDrop Resize Error: ") + *error);
    });
}

void BoxView::loadUrls(const Providers& providers, std::function<void(const QList<QUrl>&)> completion)
{
    platform::ItemProvider::loadFileUrls(providers, std::move(completion));
}

void BoxView::dropOnTile(const Providers& providers)
{
    loadUrls(providers, [self = QPointer<BoxView>(this)](const QList<QUrl>& urls) {
        if (self && !urls.isEmpty())
            self->setSharingItems(urls);
    });
}

void BoxView::dropOnList(const Providers& providers)
{
    // The store outlives the panel: files dropped just before it closes still arrive.
    BoxManager* store = &boxManager_;
    QPointer<BoxManager> alive(store);
    loadUrls(providers, [alive](const QList<QUrl>& urls) {
        if (alive)
            alive->addFiles(urls);
    });
}

void BoxView::openEditor()
{
    boxManager_.beginClipboardEdit();
    boxManager_.setIsEditingClipboard(true);
}

void BoxView::saveEditor()
{
    if (editor_)
        editor_->keepText();
    boxManager_.saveClipboardEdit();
    boxManager_.setIsEditingClipboard(false);
}

void BoxView::cancelEditor()
{
    if (editor_)
        editor_->keepText();
    boxManager_.setIsEditingClipboard(false);
}

void BoxView::saveGroup(const QString& name, const QList<QUrl>& files)
{
    const QString folderName = boxnames::folderName(name);
    platform::get<platform::OpenPanel>().chooseFolder([folderName, files](std::optional<QString> chosen) {
        if (!chosen)
            return;
        const QString target = *chosen + QLatin1Char('/') + folderName;
        std::shared_ptr<platform::FileOperations> operations = platform::shared<platform::FileOperations>();
        // Copies run on a worker; one that fails (a name already there, a
        // file gone) is skipped, and nothing is ever replaced.
        platform::get<platform::Scheduler>().background([operations, target, files] {
            operations->makeFolder(target);
            for (const QUrl& url : files) {
                if (url.isLocalFile() && !url.fileName().isEmpty())
                    operations->copy(url.toLocalFile(), target + QLatin1Char('/') + url.fileName());
            }
        });
    });
}

// ---- swipe monitor and appearance

bool BoxView::isDismissSwipe(const platform::ScrollEvent& event)
{
    const double dx = std::abs(event.deltaX);
    const double dy = std::abs(event.deltaY);
    using Phase = platform::ScrollEvent::Phase;
    return dx > 20 && 2 * dy < dx && (event.phase == Phase::began || event.momentumPhase == Phase::began);
}

bool BoxView::swipeMonitor(const platform::ScrollEvent& event)
{
    for (QGraphicsItem* item = this; item; item = item->parentItem()) {
        auto* view = dynamic_cast<ui::View*>(item);
        if (view && view->isLeaving())
            return true;
    }
    if (!scene() || !isVisible() || !isDismissSwipe(event))
        return true;
    scheduler().async([self = QPointer<BoxView>(this)] {
        if (self && self->onDismiss_) {
            const auto onDismiss = self->onDismiss_;
            onDismiss();
        }
    });
    return false;
}

void BoxView::appear()
{
    SwipeMonitor& monitor = monitorState();
    if (platform::has<platform::InputMonitors>()) {
        std::shared_ptr<platform::InputMonitors> hub = platform::shared<platform::InputMonitors>();
        if (monitor.installedIn.lock() != hub) {
            hub->addLocalScrollWheelMonitor([](const platform::ScrollEvent& event) {
                BoxView* shown = monitorState().shown;
                return shown ? shown->swipeMonitor(event) : true;
            });
            monitor.installedIn = hub;
        }
    }
    monitor.shown = this;
}

void BoxView::disappear()
{
    SwipeMonitor& monitor = monitorState();
    if (monitor.shown == this)
        monitor.shown = nullptr;
}

BoxView* BoxView::shownPanel()
{
    BoxView* shown = monitorState().shown;
    return shown && shown->scene() && shown->isVisible() ? shown : nullptr;
}

QVariant BoxView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene*>())
            appear();
        else
            disappear();
    }
    return ui::View::itemChange(change, value);
}

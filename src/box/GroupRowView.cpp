#include "box/GroupRowView.h"

#include "box/BoxRowParts.h"
#include "box/DragFolder.h"
#include "box/FileRowView.h"
#include "platform/DragSource.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/QtPasteboard.h"
#include "platform/Scheduler.h"
#include "ui/Button.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/Text.h"
#include "ui/Transition.h"

#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace {

const QColor kYellow(255, 214, 10);

QString keyOf(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded());
}

} // namespace

GroupRowView::GroupRowView(const QUuid&, const QString& name, const QList<QUrl>& files, SettingsManager& settingsManager,
    bool isSelected, Action onSelect, ui::Binding<std::optional<QString>> selectedId, Action onSaveGroup,
    Action onUngroup, Action onRemove, std::function<void(const QList<QUrl>&)> onUpdate, Action onCompress,
    Action onPreview, ui::Binding<bool> isExpanded, QGraphicsItem* parent)
    : ui::View(parent), name_(name), files_(files), settingsManager_(settingsManager), isSelected_(isSelected),
      onSelect_(onSelect ? std::move(onSelect) : [] {}), selectedId_(std::move(selectedId)),
      onSaveGroup_(std::move(onSaveGroup)), onUngroup_(std::move(onUngroup)), onRemove_(std::move(onRemove)),
      onUpdate_(std::move(onUpdate)), onCompress_(std::move(onCompress)), onPreview_(std::move(onPreview)),
      isExpanded_(std::move(isExpanded))
{
    setObjectName(QStringLiteral("GroupRowView"));
    setFlexible(true, false);

    chevron_ = new ui::Symbol(QString(), ui::Font::system(10, ui::Font::Weight::bold), boxrow::white(0.5));
    auto* folder = new ui::Symbol(QStringLiteral("folder.fill"), ui::Font::system(14), QColor(kYellow.red(), kYellow.green(),
        kYellow.blue(), qRound(255 * 0.8)));
    title_ = new ui::Text(QString(), ui::Font::system(11, ui::Font::Weight::semibold), boxrow::white(0.9));
    title_->setObjectName(QStringLiteral("groupTitle"));
    title_->setLineLimit(0);
    title_->setWrapWidth(150);
    auto* label = new ui::HStack;
    label->addSubview(chevron_);
    label->addSubview(folder);
    label->addSubview(title_);
    auto* expand = new ui::Button(label, [this] { toggleExpanded(); });
    expand->setObjectName(QStringLiteral("expandButton"));

    auto* disclosureContent = new ui::HStack;
    disclosureContent->setFlexible(true, false);
    disclosureContent->addSubview(expand);
    disclosureContent->addSpacer();
    auto* disclosure = new ui::TapArea;
    disclosure->setObjectName(QStringLiteral("disclosureArea"));
    disclosure->setFlexible(true, false);
    disclosure->setCompressible(true);
    disclosure->addSubview(disclosureContent);
    disclosure->setOnTap([this] {
        const auto select = onSelect_;
        select();
    });
    disclosure->setOnDrag([this](QGraphicsSceneMouseEvent* event) { dragOut(event->widget()); });

    auto* row = new ui::HStack(0);
    row->addSubview(disclosure);
    row->addSubview(boxrow::menuButton([this] { return menuItems(); }));
    row->addSubview(boxrow::removeButton([this] {
        const auto remove = onRemove_;
        remove();
    }));
    header_ = boxrow::frame(row, boxrow::white(isSelected_ ? 0.15 : 0.1));
    header_->setObjectName(QStringLiteral("groupHeader"));

    nested_ = new ui::VStack(4);
    nested_->setObjectName(QStringLiteral("nestedRows"));
    nested_->setFlexible(true, false);
    nested_->setVisible(isExpanded_());

    auto* column = new ui::VStack(0);
    column->setFlexible(true, false);
    column->addSubview(header_);
    column->addSubview(nested_);
    addSubview(column);
    update(name, files, isSelected);
}

QString GroupRowView::title(const QString& name, int count)
{
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

void GroupRowView::update(const QString& name, const QList<QUrl>& files, bool isSelected)
{
    ui::View::Batch batch;
    const bool filesChanged = files != files_ || nested_->subviews().empty() != files.isEmpty();
    name_ = name;
    files_ = files;
    title_->setText(title(name_, static_cast<int>(files_.size())));
    chevron_->setName(isExpanded_() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    selectionChanged(isSelected);
    if (filesChanged || nested_->subviews().size() != static_cast<size_t>(files_.size()))
        rebuildNested();
}

void GroupRowView::selectionChanged(bool isSelected)
{
    isSelected_ = isSelected;
    boxrow::setFill(header_, boxrow::white(isSelected_ ? 0.15 : 0.1));
    const std::optional<QString> selected = selectedId_();
    for (ui::View* view : nested_->subviews()) {
        if (auto* row = dynamic_cast<FileRowView*>(view))
            row->setSelected(selected && *selected == keyOf(row->url()));
    }
}

void GroupRowView::rebuildNested()
{
    while (!nested_->subviews().empty())
        nested_->removeSubview(nested_->subviews().back());
    const std::optional<QString> selected = selectedId_();
    for (const QUrl& url : files_) {
        const QString key = keyOf(url);
        auto onSelect = [this, key] {
            // The list's selection moves to the file, away from anything else.
            selectedId_.set(selectedId_() == key ? std::nullopt : std::optional<QString>(key));
        };
        auto onRemove = [this, url] {
            QList<QUrl> remaining = files_;
            const qsizetype index = remaining.indexOf(url);
            if (index < 0)
                return;
            remaining.removeAt(index);
            const auto update = onUpdate_;
            update(remaining);
        };
        auto* row = new FileRowView(url, settingsManager_, selected && *selected == key, onSelect, onRemove, true);
        row->setPadding(QMarginsF(24, 0, 0, 0));
        nested_->addSubview(row);
    }
}

void GroupRowView::toggleExpanded()
{
    const bool expanded = !isExpanded_();
    isExpanded_.set(expanded);
    chevron_->setName(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    const ui::Animation animation = ui::Animation::standard();
    if (expanded) {
        ui::Transition::insert(nested_, ui::Transition::opacity(), animation);
    } else {
        QPointer<ui::VStack> nested(nested_);
        ui::Transition::remove(nested_, ui::Transition::opacity(), animation, [nested] {
            if (nested) {
                nested->setVisible(false);
                nested->setLeaving(false);
            }
        });
    }
}

std::vector<ui::MenuItem> GroupRowView::menuItems()
{
    const auto call = [](const Action& action) { return [action] { action(); }; };
    return {
        {QStringLiteral("Preview Files"), QStringLiteral("eye"), call(onPreview_)},
        {QStringLiteral("Compress Images"), QStringLiteral("arrow.down.right.and.arrow.up.left"), call(onCompress_)},
        ui::MenuItem::separator(),
        {QStringLiteral("Save to New Folder"), QStringLiteral("folder.badge.plus"), call(onSaveGroup_)},
        {QStringLiteral("Copy Files"), QStringLiteral("doc.on.doc.fill"), [files = files_] {
             platform::get<platform::Pasteboard>().writeFileUrls(files);
         }},
        {QStringLiteral("Ungroup"), QStringLiteral("tray.full"), call(onUngroup_)},
        {QStringLiteral("Remove"), QStringLiteral("trash"), call(onRemove_)},
    };
}

void GroupRowView::dragOut(QWidget* source)
{
    // The copies are made on a worker, so a large group never stalls the
    // panel; the drag starts when the folder is ready.
    std::shared_ptr<platform::Scheduler> scheduler = platform::shared<platform::Scheduler>();
    std::shared_ptr<platform::FileOperations> files = platform::shared<platform::FileOperations>();
    std::shared_ptr<platform::DragSource> drags = platform::shared<platform::DragSource>();
    scheduler->background([scheduler, files, drags, name = name_, urls = files_, source = QPointer<QWidget>(source)] {
        const dragfolder::Result built = dragfolder::build(name, urls, *files);
        scheduler->async([drags, built, source] {
            auto* data = new QMimeData;
            if (built.error) {
                platform::log(QStringLiteral("Failed to create drag group: ") + built.error->description);
            } else {
                delete data;
                data = platform::QtPasteboard::fileUrlMimeData({QUrl::fromLocalFile(built.folder)});
            }
            drags->drag(data, QImage(), source);
        });
    });
}

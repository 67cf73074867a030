#include "box/FileRowView.h"

#include "box/BoxNames.h"
#include "box/BoxRowParts.h"
#include "box/CopyJob.h"
#include "box/FileThumbnailView.h"
#include "platform/DragSource.h"
#include "platform/FileOperations.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/PosixPaths.h"
#include "platform/QtPasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDirs.h"
#include "platform/Workspace.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/Stack.h"
#include "ui/TapArea.h"
#include "ui/Text.h"

#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>

using settings::BoxClickAction;

namespace {

QColor fillFor(bool selected, bool nested)
{
    return boxrow::white(selected ? 0.15 : nested ? 0 : 0.05);
}

} // namespace

FileRowView::FileRowView(const QUrl& url, SettingsManager& settingsManager, bool isSelected, std::function<void()> onSelect,
    std::function<void()> onRemove, bool isNested, QGraphicsItem* parent)
    : ui::View(parent), url_(url), settingsManager_(settingsManager), isSelected_(isSelected), isNested_(isNested),
      onSelect_(onSelect ? std::move(onSelect) : [] {}), onRemove_(std::move(onRemove))
{
    setObjectName(QStringLiteral("FileRowView"));
    setFlexible(true, false);

    thumbnail_ = new FileThumbnailView(url);
    thumbnail_->setFrame(20, 20);
    auto* name = new ui::Text(url.fileName(), ui::Font::system(11), boxrow::white(0.9));
    name->setObjectName(QStringLiteral("fileName"));
    name->setTruncation(Qt::ElideMiddle);
    name->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setPadding(QMarginsF(8, 0, 0, 0));
    auto* clickContent = new ui::HStack;
    clickContent->addSubview(thumbnail_);
    clickContent->addSubview(name);
    clickContent->addSpacer();

    clickArea_ = new ui::TapArea;
    clickArea_->setObjectName(QStringLiteral("clickArea"));
    clickArea_->setFlexible(true, false);
    clickArea_->setCompressible(true);
    clickArea_->addSubview(clickContent);
    clickContent->setFlexible(true, false);
    // Read at each click, so a changed setting applies to rows already shown.
    clickArea_->setOnTap([this] { performAction(settingsManager_.boxSingleClickAction(), url_, onSelect_); });
    clickArea_->setOnDoubleTap([this] { performAction(settingsManager_.boxDoubleClickAction(), url_, onSelect_); });
    clickArea_->setOnDrag([this](QGraphicsSceneMouseEvent* event) { dragOut(event->widget()); });

    const QUrl file = url;
    auto* menu = boxrow::menuButton([file, remove = onRemove_] {
        return std::vector<ui::MenuItem>{
            {QStringLiteral("Open"), QStringLiteral("arrow.up.right.square"),
                [file] { performAction(BoxClickAction::open, file, {}); }},
            {QStringLiteral("Copy File"), QStringLiteral("doc.on.doc"),
                [file] { performAction(BoxClickAction::copy, file, {}); }},
            {QStringLiteral("Save to Downloads"), QStringLiteral("arrow.down.circle"), [file] { saveToDownloads(file); }},
            {QStringLiteral("Remove"), QStringLiteral("trash"), remove},
        };
    });
    auto* row = new ui::HStack(0);
    row->addSubview(clickArea_);
    row->addSubview(menu);
    row->addSubview(boxrow::removeButton([this] {
        const auto remove = onRemove_;
        remove();
    }));
    frame_ = boxrow::frame(row, fillFor(isSelected_, isNested_), isNested_);
    addSubview(frame_);
}

void FileRowView::setSelected(bool isSelected)
{
    if (isSelected_ == isSelected)
        return;
    isSelected_ = isSelected;
    boxrow::setFill(frame_, fillFor(isSelected_, isNested_));
}

void FileRowView::performAction(BoxClickAction action, const QUrl& url, const std::function<void()>& onSelect)
{
    // A file deleted or renamed while its row shows: say so rather than hand
    // a dead path to the file manager, a browser or the next paste.
    const bool touchesFile = action == BoxClickAction::open || action == BoxClickAction::reveal || action == BoxClickAction::copy;
    if (touchesFile && url.isLocalFile() && !platform::get<platform::FileOperations>().exists(platform::localPath(url))) {
        const QString verb = action == BoxClickAction::open ? QStringLiteral("open")
            : action == BoxClickAction::reveal              ? QStringLiteral("show")
                                                            : QStringLiteral("copy");
        platform::log(QStringLiteral("Failed to %1 file: it is no longer there (%2)").arg(verb, url.toLocalFile()));
        return;
    }
    switch (action) {
    case BoxClickAction::open:
        platform::get<platform::Workspace>().openUrl(url);
        break;
    case BoxClickAction::reveal:
        platform::get<platform::Workspace>().revealFiles({url});
        break;
    case BoxClickAction::copy:
        platform::get<platform::Pasteboard>().writeFileUrls({url});
        break;
    case BoxClickAction::select:
        if (onSelect)
            onSelect();
        break;
    case BoxClickAction::none:
        break;
    }
}

void FileRowView::saveToDownloads(const QUrl& url)
{
    const QString failure = QStringLiteral("Failed to save to Downloads: ");
    if (!url.isLocalFile())
        return;
    const std::optional<QString> downloads = platform::downloadsFolder();
    if (!downloads) {
        platform::log(failure + QStringLiteral("there is no Downloads folder (%1)").arg(url.fileName()));
        return;
    }
    // As the box files a drop: made whole under a hidden name, on a thread of
    // its own (the file may be a link to a share), then given its name, or
    // a free one when that is taken; never in place of a file.
    CopyJob::Hooks hooks;
    hooks.failure = failure;
    hooks.copy = [folder = *downloads, clock = platform::shared<platform::Scheduler>(),
                     files = platform::shared<platform::FileOperations>()](qsizetype, const QByteArray& source,
                     const std::shared_ptr<platform::CopyWatch>& watch, const std::function<bool()>& mayPlace) {
        if (!files->exists(folder))
            files->makeFolder(folder);
        const platform::Staging staged = files->stageCopy(source, folder, watch);
        if (staged.error)
            return CopyJob::Outcome{false, staged.error};
        if (!mayPlace())
            return CopyJob::Outcome{};
        const QByteArray name = platform::posix::nameOf(source);
        const platform::FileResult error = boxnames::placeFree(QFile::encodeName(folder), name,
            clock->now().toSecsSinceEpoch(), [&](const QByteArray& path) { return staged.copy->place(path); },
            platform::isTemporaryName(name))
                                               .error;
        return CopyJob::Outcome{!error, error};
    };
    hooks.placed = [] {};
    hooks.finished = [] {};
    hooks.ended = [](qsizetype) {};
    CopyJob::start({platform::localPath(url)}, *downloads, std::move(hooks));
}

void FileRowView::dragOut(QWidget* source)
{
    if (!platform::get<platform::FileOperations>().exists(platform::localPath(url_))) {
        platform::log(QStringLiteral("Failed to drag file: it is no longer there (%1)").arg(url_.toLocalFile()));
        return;
    }
    platform::get<platform::DragSource>().drag(
        platform::QtPasteboard::fileUrlMimeData({url_}), thumbnail_->picture(), source);
}

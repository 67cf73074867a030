#pragma once

#include "settings/SettingsOptions.h"
#include "ui/View.h"

#include <QUrl>

#include <functional>

class FileThumbnailView;
class SettingsManager;
namespace ui {
class HStack;
class TapArea;
class Text;
} // namespace ui

// One file of the box list: its preview and name, a menu ("Open", "Copy
// File", "Save to Downloads", "Remove") and a remove button. A click and a
// double click run the actions chosen in the settings store, read at the
// moment of the click; dragging the row drags the file itself out of the
// panel. It never touches the box: selection and removal belong to its owner.
class FileRowView : public ui::View {
    Q_OBJECT
public:
    FileRowView(const QUrl& url, SettingsManager& settingsManager, bool isSelected, std::function<void()> onSelect,
        std::function<void()> onRemove, bool isNested = false, QGraphicsItem* parent = nullptr);

    const QUrl& url() const { return url_; }
    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }

    // Runs one click action on a file.
    static void performAction(settings::BoxClickAction action, const QUrl& url, const std::function<void()>& onSelect);
    // Copies the file into the Downloads folder on a thread of its own, under
    // no name the folder shows until it is whole; when the name is taken it
    // takes a free one as the box does (report_<seconds>.pdf), and an
    // existing file is never replaced.
    static void saveToDownloads(const QUrl& url);
    // Drags the file out, offered as a file URL (and as copied files, for file managers).
    void dragOut(QWidget* source);

    ui::TapArea* clickArea() const { return clickArea_; }

private:
    QUrl url_;
    SettingsManager& settingsManager_;
    bool isSelected_;
    bool isNested_;
    std::function<void()> onSelect_;
    std::function<void()> onRemove_;
    View* frame_ = nullptr;
    ui::TapArea* clickArea_ = nullptr;
    FileThumbnailView* thumbnail_ = nullptr;
};

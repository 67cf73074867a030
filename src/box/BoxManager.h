#pragma once

#include "box/BoxItem.h"
#include "platform/Scheduler.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class CopyJob;
class PasteboardPoll;
namespace platform {
class FileOperations;
class UndoManager;
} // namespace platform

// The file box: the folder "ZORIM Box" on the Desktop, listed into
// droppedFiles, filled by drops, notes and copied images, emptied into the
// Trash. It also keeps the last copied text and offers list edits that the
// next listing of the folder overwrites.
class BoxManager : public QObject {
    Q_OBJECT
public:
    // What clipboardContent holds until the first text is copied.
    inline static const QString kWaitingForCopy = QStringLiteral("Waiting for copy...");
    // What it holds once a text too large to take was copied: never an older
    // text, which the clipboard no longer holds.
    inline static const QString kTextTooLarge = QStringLiteral("Text too large to show");

    BoxManager();
    ~BoxManager() override;

    QString clipboardContent() const { return clipboardContent_; }
    // Sets a text the user copied (or edited).
    void setClipboardContent(const QString& value);
    // clipboardContent is a copied text, not one of the notices above.
    bool hasClipboardText() const { return hasClipboardText_; }
    QList<BoxItem> droppedFiles() const { return droppedFiles_; }
    void setDroppedFiles(const QList<BoxItem>& value);
    bool isEditingClipboard() const { return isEditingClipboard_; }
    void setIsEditingClipboard(bool value);
    // The clipboard editor's working copy. It lives beside the editing flag,
    // so an editor built again (the panel folded and opened) goes on with it.
    QString tempClipboardText() const { return tempClipboardText_; }
    void setTempClipboardText(const QString& value) { tempClipboardText_ = value; }
    // The working copy starts as the copied text, or empty when there is
    // none: a notice is no clipboard content.
    void beginClipboardEdit();
    // The editor's save. The working copy goes on the pasteboard when the
    // user changed it, or when the pasteboard still holds it (saved as it
    // is, it is copied anew); left as it opened, it never replaces contents
    // it does not hold (an image, a text too large to take, a later copy).
    void saveClipboardEdit();

    // Copies each file into the box, each drop on a thread of its own, so a
    // source that never answers holds up no other drop (its copy is given up
    // after a minute without progress); each copy takes its name only once
    // it is whole, and a name two drops share goes to the earlier drop. The
    // folder is listed as copies land and once after the drop's last file.
    void addFiles(const QList<QUrl>& urls);
    // Dropped files are still being copied: the box is about to hold them.
    bool isCopying() const { return !copies_.isEmpty(); }
    // Writes the text as a note file and lists the folder.
    void addText(const QString& text);
    // Puts edited text back on the pasteboard.
    void updateClipboard(const QString& text);
    // Stores a copied image as a PNG file and lists the folder; the work is
    // done on a worker, and the listing follows on the main thread.
    void saveClipboardImage(const QImage& image);

    // List edits: they change droppedFiles alone, never the folder.
    void remove(const BoxItem& item, platform::UndoManager* undoManager = nullptr);
    void insert(const BoxItem& item, int index, platform::UndoManager* undoManager = nullptr);
    void replace(const BoxItem& oldItem, const BoxItem& newItem, platform::UndoManager* undoManager = nullptr);
    // JPEG copies of a group's images, made in the background; then the group
    // is replaced by one that names them.
    void compressGroup(const BoxItem& item);
    void ungroup(const BoxItem& item);
    void removeFile(const QUrl& url);

    // Moves every entry of the box to the Trash and lists the folder.
    void clearFiles();

Q_SIGNALS:
    void changed();
    void clipboardContentChanged();
    void droppedFilesChanged();
    void isEditingClipboardChanged();

private:
    QString boxDirectory() const;
    void setupBoxDirectory();
    void sweepLeftovers();
    void loadBoxContent();
    void publish(QList<BoxItem> items);
    void startClipboardMonitor();
    void startRetentionMonitor();
    void cleanupOldFiles();
    void checkClipboard();
    void showClipboardNotice(const QString& notice);
    void saveNextImage();
    void askListing();
    static std::optional<QUrl> compressImage(const QUrl& url, platform::FileOperations& files);

    QString clipboardContent_ = kWaitingForCopy;
    bool hasClipboardText_ = false;
    QList<BoxItem> droppedFiles_;
    bool isEditingClipboard_ = false;
    QString tempClipboardText_;
    // What the working copy started as.
    QString clipboardEditStart_;
    std::unique_ptr<PasteboardPoll> poll_;
    platform::TimerHandle cleanupTimer_;
    int lastChangeCount_ = 0;
    struct PendingImage {
        QImage image;
        qint64 seconds = 0;
    };
    QList<PendingImage> imagesToSave_;
    bool savingImage_ = false;
    // The drops being copied, in the order made.
    QList<std::shared_ptr<CopyJob>> copies_;
    struct NameOrder;
    std::shared_ptr<NameOrder> nameOrder_;
    bool listingAsked_ = false;
};

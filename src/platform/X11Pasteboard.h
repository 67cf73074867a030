#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

struct xcb_connection_t;

namespace platform {

// What one owner of the clipboard offered, as far as it answered.
struct PasteboardContents {
    // The formats on offer (MIME types and X11 target names); empty when the
    // clipboard has no owner, or one that did not answer.
    QStringList formats;
    std::optional<QString> text;
    std::optional<QImage> image;
    QList<QUrl> fileUrls;
    bool concealed = false;
    // A text was on offer but larger than the reader keeps.
    bool textTooLarge = false;
};

// The X11 clipboard read on a worker thread over a connection of its own: on
// each change of owner (XFixes tells) it asks for TARGETS, then for the one
// text, image and file-list type it takes, each wait bounded by a short
// timeout after which that owner is given up for the change. Every transfer
// it starts is taken to its end, also one it no longer wants (too large, or
// overtaken by a newer copy): an owner sending pieces waits for each to be
// taken and may serve no other program meanwhile. The main thread only ever
// sees finished contents. Writes go through the toolkit's clipboard.
class X11Pasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Absent when the display cannot be reached or lacks XFixes. The toolkit's
    // own connection, when given, tells our own writes apart.
    static std::shared_ptr<X11Pasteboard> open(const QByteArray& display, double timeoutSeconds = kDefaultTimeout,
        xcb_connection_t* toolkitConnection = nullptr, qint64 maxTransferBytes = kMaxTransferBytes);
    ~X11Pasteboard() override;

    static constexpr double kDefaultTimeout = 1.0;
    // The most of one transfer that is kept; the rest of a larger one is
    // taken from its owner and dropped.
    static constexpr qint64 kMaxTransferBytes = 64 << 20;

    int changeCount() const override { return changeCount_; }
    bool isReading() const override { return launchPending_; }
    std::optional<QString> string() const override { return contents_.text; }
    std::optional<QImage> image() const override { return contents_.image; }
    QList<QUrl> fileUrls() const override { return contents_.fileUrls; }
    bool isConcealed() const override { return contents_.concealed; }
    bool isTextTooLarge() const override { return contents_.textTooLarge; }
    void writeString(const QString& text) override;
    void writeFileUrls(const QList<QUrl>& urls) override;

    const PasteboardContents& contents() const { return contents_; }

Q_SIGNALS:
    // After each change has been read (also one that counted as none).
    void contentsArrived();

private:
    class Reader;
    X11Pasteboard(xcb_connection_t* connection, double timeoutSeconds, xcb_connection_t* toolkitConnection,
        qint64 maxTransferBytes);
    void arrive(int generation, bool launch, PasteboardContents contents);
    void wrote(PasteboardContents contents);
    void replaceContents(PasteboardContents contents);

    std::unique_ptr<Reader> reader_;
    std::thread thread_;
    // Raised before each of our own writes, so reads that started earlier are dropped.
    std::atomic<int> writeGeneration_{0};
    int changeCount_ = 0;
    bool launchPending_ = false;
    PasteboardContents contents_;
};

} // namespace platform

#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

class QMimeData;

namespace platform {

// The clipboard selection through QClipboard, for sessions without X11 (and
// the offscreen platform); the change count counts its dataChanged
// notifications that leave something on the clipboard.
class QtPasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    int changeCount() const override { return changeCount_; }
    bool isReading() const override { return false; }
    std::optional<QString> string() const override;
    std::optional<QImage> image() const override;
    QList<QUrl> fileUrls() const override;
    bool isConcealed() const override;
    // The toolkit takes any text whole.
    bool isTextTooLarge() const override { return false; }
    void writeString(const QString& text) override;
    void writeFileUrls(const QList<QUrl>& urls) override;

    // The MIME form of a file-reference copy, shared with drags out of the panel.
    static QMimeData* fileUrlMimeData(const QList<QUrl>& urls);

private:
    int changeCount_ = 0;
};

} // namespace platform

#include "platform/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {
const QMimeData* contents()
{
    auto* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

// Only the list of formats: no owner is asked for data.
bool holdsSomething()
{
    const QMimeData* data = contents();
    return data && !data->formats().isEmpty();
}
} // namespace

QtPasteboard::QtPasteboard(QObject* parent) : QObject(parent)
{
    // What the clipboard holds at start is one change.
    if (holdsSomething())
        changeCount_ = 1;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            // An owner that quits empties the clipboard; that is no copy.
            if (mode == QClipboard::Clipboard && holdsSomething()) {
                ++changeCount_;
                notifyObservers();
            }
        });
    }
}

std::optional<QString> QtPasteboard::string() const
{
    const QMimeData* data = contents();
    // QMimeData::hasText() also answers for bare URL lists; only real text counts.
    if (!data || !data->hasFormat(QStringLiteral("text/plain")))
        return std::nullopt;
    return data->text();
}

std::optional<QImage> QtPasteboard::image() const
{
    const QMimeData* data = contents();
    if (!data || !data->hasImage())
        return std::nullopt;
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return std::nullopt;
    return image;
}

QList<QUrl> QtPasteboard::fileUrls() const
{
    const QMimeData* data = contents();
    QList<QUrl> out;
    if (!data)
        return out;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            out.append(url);
    }
    return out;
}

bool QtPasteboard::isConcealed() const
{
    const QMimeData* data = contents();
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}

void QtPasteboard::writeString(const QString& text)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

QMimeData* QtPasteboard::fileUrlMimeData(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    QByteArray gnome = "copy";
    for (const QUrl& url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

void QtPasteboard::writeFileUrls(const QList<QUrl>& urls)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(fileUrlMimeData(urls), QClipboard::Clipboard);
}

} // namespace platform

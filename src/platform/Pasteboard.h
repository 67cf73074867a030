#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

namespace platform {

// The general pasteboard (the desktop's clipboard). Every replacement of its
// contents, by any application including this one, raises the change count;
// content already there when the pasteboard is made counts as one change, and
// a change that leaves the clipboard empty (its owner quit) counts as none.
// Reads answer at once from what has already arrived: none of them waits for
// the application that owns the clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual int changeCount() const = 0;
    // True while the contents of the latest counted change are still on their
    // way from their owner; a reader that wants them asks again later.
    virtual bool isReading() const = 0;
    // The plain-text string, when the contents offer one (an empty one counts).
    virtual std::optional<QString> string() const = 0;
    // The first image the contents offer.
    virtual std::optional<QImage> image() const = 0;
    // Local files offered as file URLs, in order.
    virtual QList<QUrl> fileUrls() const = 0;
    // True when the copying application marked the contents as secret
    // (a password manager's copy).
    virtual bool isConcealed() const = 0;
    // True when the contents offer a text too large to be taken: string()
    // then has none, though the clipboard holds one.
    virtual bool isTextTooLarge() const = 0;

    // Each replaces the contents.
    virtual void writeString(const QString& text) = 0;
    // As file references only (no plain-text form), so file managers paste the files.
    virtual void writeFileUrls(const QList<QUrl>& urls) = 0;

    // Observers hear, on the main thread, each rise of the change count and
    // each end of a read, so a poll may sleep while the pasteboard is still.
    int observe(std::function<void()> observer);
    void unobserve(int id);

protected:
    void notifyObservers();

private:
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
};

} // namespace platform

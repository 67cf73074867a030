#pragma once

#include "platform/Pasteboard.h"

#include <QStringList>

// A pasteboard whose contents the test sets, counting as the X11 layer does:
// each copy that leaves something on the clipboard is one change, an owner
// that quits empties it without a change, and content whose owner has not
// answered yet is counted but not readable.
class FakePasteboard : public platform::Pasteboard {
public:
    int changeCount() const override { return changeCount_; }
    bool isReading() const override { return reading_; }
    std::optional<QString> string() const override { return text_; }
    std::optional<QImage> image() const override { return image_; }
    QList<QUrl> fileUrls() const override { return urls_; }
    bool isConcealed() const override { return concealed_; }
    bool isTextTooLarge() const override { return textTooLarge_; }
    void writeString(const QString& text) override;
    void writeFileUrls(const QList<QUrl>& urls) override;

    // A copy by another application, read at once.
    void copyText(const QString& text, bool concealed = false);
    // A text larger than the reader takes: on the clipboard, but not readable.
    void copyTextTooLarge();
    void copyImage(const QImage& image, std::optional<QString> alsoText = std::nullopt);
    // Formats that are neither text nor image.
    void copyNothingReadable();
    // The copying application quits and takes its copy along.
    void ownerQuits();
    // A copy there before launch whose owner has not answered yet; it arrives
    // with answer().
    void copyAwaitingAnswer();
    void answer(const QString& text);

    QStringList writes; // what the system wrote, in order ("text:...", "files:n")

private:
    void replace(const QString& format);
    int changeCount_ = 0;
    bool reading_ = false;
    std::optional<QString> text_;
    std::optional<QImage> image_;
    QList<QUrl> urls_;
    bool concealed_ = false;
    bool textTooLarge_ = false;
};

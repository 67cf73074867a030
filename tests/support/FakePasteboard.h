#pragma once

#include "platform/Pasteboard.h"

// A pasteboard whose contents the test sets; each set is one change.
class FakePasteboard : public platform::Pasteboard {
public:
    int changeCount() const override { return changeCount_; }
    std::optional<QString> string() const override { return text_; }
    std::optional<QImage> image() const override { return image_; }
    QList<QUrl> fileUrls() const override { return urls_; }
    bool isConcealed() const override { return concealed_; }
    void writeString(const QString& text) override;
    void writeFileUrls(const QList<QUrl>& urls) override;

    // A copy by another application.
    void copyText(const QString& text, bool concealed = false);
    void copyImage(const QImage& image, std::optional<QString> alsoText = std::nullopt);
    void copyNothingReadable();

    QStringList writes; // what the system wrote, in order ("text:...", "files:n")

private:
    void replace();
    int changeCount_ = 0;
    std::optional<QString> text_;
    std::optional<QImage> image_;
    QList<QUrl> urls_;
    bool concealed_ = false;
};

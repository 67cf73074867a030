#include "FakePasteboard.h"

void FakePasteboard::replace()
{
    ++changeCount_;
    text_.reset();
    image_.reset();
    urls_.clear();
    concealed_ = false;
}

void FakePasteboard::writeString(const QString& text)
{
    replace();
    text_ = text;
    writes << QStringLiteral("text:") + text;
}

void FakePasteboard::writeFileUrls(const QList<QUrl>& urls)
{
    replace();
    urls_ = urls;
    writes << QStringLiteral("files:%1").arg(urls.size());
}

void FakePasteboard::copyText(const QString& text, bool concealed)
{
    replace();
    text_ = text;
    concealed_ = concealed;
}

void FakePasteboard::copyImage(const QImage& image, std::optional<QString> alsoText)
{
    replace();
    image_ = image;
    text_ = std::move(alsoText);
}

void FakePasteboard::copyNothingReadable()
{
    replace();
}

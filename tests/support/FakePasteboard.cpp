#include "FakePasteboard.h"

void FakePasteboard::replace(const QString& format)
{
    text_.reset();
    image_.reset();
    urls_.clear();
    concealed_ = false;
    textTooLarge_ = false;
    reading_ = false;
    if (!format.isEmpty()) {
        ++changeCount_;
        notifyObservers();
    }
}

void FakePasteboard::writeString(const QString& text)
{
    replace(QStringLiteral("text/plain"));
    text_ = text;
    writes << QStringLiteral("text:") + text;
}

void FakePasteboard::writeFileUrls(const QList<QUrl>& urls)
{
    replace(QStringLiteral("text/uri-list"));
    urls_ = urls;
    writes << QStringLiteral("files:%1").arg(urls.size());
}

void FakePasteboard::copyText(const QString& text, bool concealed)
{
    replace(QStringLiteral("text/plain"));
    text_ = text;
    concealed_ = concealed;
}

void FakePasteboard::copyTextTooLarge()
{
    replace(QStringLiteral("text/plain"));
    textTooLarge_ = true;
}

void FakePasteboard::copyImage(const QImage& image, std::optional<QString> alsoText)
{
    replace(QStringLiteral("image/png"));
    image_ = image;
    text_ = std::move(alsoText);
}

void FakePasteboard::copyNothingReadable()
{
    replace(QStringLiteral("application/x-private"));
}

void FakePasteboard::ownerQuits()
{
    replace({});
}

void FakePasteboard::copyAwaitingAnswer()
{
    replace(QStringLiteral("text/plain"));
    reading_ = true;
}

void FakePasteboard::answer(const QString& text)
{
    text_ = text;
    reading_ = false;
    notifyObservers();
}

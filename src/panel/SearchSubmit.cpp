/*
 * Decides what a submitted search text opens: an http or https address, one of four fixed place
 * names, or a web search results URL.
 */
#include "panel/SearchSubmit.h"

#include <QStringList>

namespace panel {

QUrl webSearchUrl(const QString& text)
{
    // Only unreserved characters stay, so "C++" and "AT&T" reach the engine whole.
    const QByteArray encoded = QUrl::toPercentEncoding(text);
    return QUrl(QStringLiteral("https://www.google.com/search?q=") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

SearchTarget classifySearch(const QString& text)
{
    if (text.startsWith(QLatin1String("http"))) {
        // StrictMode rejects text with characters a URL may not hold, so such text goes on to the
        // place and web search checks.
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
            return {SearchTarget::Kind::address, url, {}};
    }
    static const QStringList places{QStringLiteral("Finder"), QStringLiteral("System Settings"),
        QStringLiteral("Applications"), QStringLiteral("Downloads")};
    // The match is exact and case-sensitive: "finder" or " Finder" becomes a web search.
    if (places.contains(text))
        return {SearchTarget::Kind::place, {}, text};
    return {SearchTarget::Kind::webSearch, webSearchUrl(text), {}};
}

} // namespace panel

#pragma once

#include <QString>
#include <QUrl>

namespace panel {

// What a submitted search text opens.
struct SearchTarget {
    enum class Kind { address, place, webSearch };
    Kind kind = Kind::webSearch;
    // The address, or the web search's results page (invalid when it did not parse).
    QUrl url;
    // "Finder", "System Settings", "Applications" or "Downloads".
    QString place;
};

// An address when the text begins with "http" (case-sensitive) and parses as
// an http or https URL with a host; a place when it is exactly one of the four
// names; else a web search with the whole text percent-encoded as "q".
SearchTarget classifySearch(const QString& text);

// The results page of a web search for the text.
QUrl webSearchUrl(const QString& text);

} // namespace panel

#pragma once

#include "ui/Font.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <functional>

class QPainter;

namespace ui {

// Every symbol name the views use, mapped to one image: a symbolic icon of
// the Adwaita theme where one fits, else a small glyph painted here. A name
// keeps its image everywhere; an unknown name draws a hollow square and is
// logged once.
class SymbolTable {
public:
    // Paints a glyph in the box with the given line width; the pen and brush are set.
    using Glyph = std::function<void(QPainter*, const QRectF& box, qreal line)>;

    static SymbolTable& instance();

    bool contains(const QString& name) const;
    QStringList names() const;
    // The Adwaita icon behind a name, or empty for a painted glyph.
    QString iconFile(const QString& name) const;

    // The symbol as an image of the given side in points, weight and colour,
    // for a device pixel ratio. Cached.
    QImage image(const QString& name, qreal side, Font::Weight weight, QColor color, qreal ratio = 1.0);

    // The folder the symbolic icons come from (tests may point it elsewhere).
    static QString iconRoot();

private:
    SymbolTable();
    QImage render(const QString& name, int pixels, Font::Weight weight, QColor color);

    struct Entry {
        QString icon;
        Glyph glyph;
    };
    QHash<QString, Entry> entries_;
    QHash<QString, QImage> cache_;
    QSet<QString> reported_;
};

} // namespace ui

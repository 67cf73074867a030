/*
 * Maps symbol names either to an SVG icon file under iconRoot() or to a glyph drawn with QPainter,
 * and renders them into square images on demand. image() caches results by name, pixel size,
 * weight and colour. render() draws the shape in black. For an unknown name or an unreadable file
 * it draws a small outlined square instead. It then recolours every drawn pixel with SourceIn.
 * Glyph coordinates are fractions of the box and the stroke width follows the font weight, so one
 * entry serves every size.
 */
#include "ui/SymbolTable.h"

#include "platform/Log.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace ui {

namespace {

using P = QPointF;

// Glyph coordinates are fractions of the box.
P at(const QRectF& b, qreal x, qreal y)
{
    // In a 20-pixel box at the origin, the fractions (0.25, 0.5) give the point (5, 10).
    return {b.left() + x * b.width(), b.top() + y * b.height()};
}

// Strokes an open path with the painter's current pen, so its width, caps and joins come from
// render() or from whatever the caller set. The brush plays no part here.
void strokePolyline(QPainter* p, const QRectF& b, std::initializer_list<std::pair<qreal, qreal>> points)
{
    QPainterPath path;
    bool first = true;
    for (const auto& [x, y] : points) {
        // The first point starts the path and every later point extends it.
        if (first)
            path.moveTo(at(b, x, y));
        else
            path.lineTo(at(b, x, y));
        first = false;
    }
    p->strokePath(path, p->pen());
}

void fillPolygon(QPainter* p, const QRectF& b, std::initializer_list<std::pair<qreal, qreal>> points)
{
    QPolygonF poly;
    for (const auto& [x, y] : points)
        poly << at(b, x, y);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    // The polygon is filled with the current brush.
    p->fillPath(path, p->brush());
    // Rounded corners the way the system glyphs have them.
    QPen soft = p->pen();
    // Its edge is then stroked with a copy of the pen at 6% of the box width. Given the round
    // joins render() sets, this rounds the corners and grows the shape by half that width.
    soft.setWidthF(b.width() * 0.06);
    p->strokePath(path, soft);
}

void xmark(QPainter* p, const QRectF& b)
{
    // Two diagonals across the middle 52% of the box.
    strokePolyline(p, b, {{0.24, 0.24}, {0.76, 0.76}});
    strokePolyline(p, b, {{0.76, 0.24}, {0.24, 0.76}});
}

void checkmark(QPainter* p, const QRectF& b)
{
    strokePolyline(p, b, {{0.2, 0.53}, {0.42, 0.75}, {0.82, 0.27}});
}

void plus(QPainter* p, const QRectF& b)
{
    strokePolyline(p, b, {{0.5, 0.2}, {0.5, 0.8}});
    strokePolyline(p, b, {{0.2, 0.5}, {0.8, 0.5}});
}

void play(QPainter* p, const QRectF& b)
{
    fillPolygon(p, b, {{0.26, 0.16}, {0.84, 0.5}, {0.26, 0.84}});
}

void waveform(QPainter* p, const QRectF& b)
{
    // Bar heights as fractions of the box, one for each of the n bars.
    static const qreal heights[] = {0.3, 0.55, 0.85, 0.45, 0.7, 0.35, 0.55};
    const int n = 7;
    // Seven bars share 84% of the width starting at 0.08, each centred in its slot of 0.12. The
    // first bar sits at 0.08 + 0.06 = 0.14.
    const qreal step = 0.84 / n;
    QPen pen = p->pen();
    // Round caps give each bar rounded ends. The pen is set on the painter because strokePolyline
    // reads it from there.
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < n; ++i) {
        const qreal x = 0.08 + step * (i + 0.5);
        const qreal h = heights[i];
        p->setPen(pen);
        strokePolyline(p, b, {{x, 0.5 - h / 2}, {x, 0.5 + h / 2}});
    }
}

// A filled disc with a mark cut out of it.
SymbolTable::Glyph discWith(std::function<void(QPainter*, const QRectF&)> mark)
{
    return [mark](QPainter* p, const QRectF& b, qreal) {
        // The disc, inset by 4% per side, is filled with render()'s black brush and outlined with
        // its pen.
        p->drawEllipse(b.adjusted(b.width() * 0.04, b.height() * 0.04, -b.width() * 0.04, -b.height() * 0.04));
        p->save();
        // In Clear mode anything painted erases to transparency, so the mark becomes a hole that
        // stays empty after the SourceIn tint. save() and restore() confine this mode to the mark.
        p->setCompositionMode(QPainter::CompositionMode_Clear);
        QPen pen = p->pen();
        pen.setColor(Qt::black);
        p->setPen(pen);
        p->setBrush(Qt::black);
        // The mark gets the box inset by 20% on each side.
        mark(p, b.adjusted(b.width() * 0.2, b.height() * 0.2, -b.width() * 0.2, -b.height() * 0.2));
        p->restore();
    };
}

// A stroked ring with a mark inside it.
SymbolTable::Glyph ringWith(std::function<void(QPainter*, const QRectF&)> mark)
{
    return [mark](QPainter* p, const QRectF& b, qreal line) {
        p->save();
        // The brush is removed only for the ring, so filled marks drawn after restore() still use
        // the black brush.
        p->setBrush(Qt::NoBrush);
        // Insetting by half the line width keeps the whole stroke of the ring inside the box.
        p->drawEllipse(b.adjusted(line / 2 + b.width() * 0.04, line / 2 + b.height() * 0.04, -line / 2 - b.width() * 0.04,
            -line / 2 - b.height() * 0.04));
        p->restore();
        // The mark is drawn normally inside the box inset by 22% per side, not cut out as in
        // discWith.
        mark(p, b.adjusted(b.width() * 0.22, b.height() * 0.22, -b.width() * 0.22, -b.height() * 0.22));
    };
}

qreal lineFactor(Font::Weight w)
{
    // Returns the line width as a fraction of the pixel size, rising with weight.
    switch (w) {
    case Font::Weight::ultraLight:
        return 0.05;
    case Font::Weight::thin:
        return 0.06;
    case Font::Weight::light:
        return 0.075;
    case Font::Weight::regular:
        return 0.09;
    case Font::Weight::medium:
        return 0.1;
    case Font::Weight::semibold:
        return 0.115;
    case Font::Weight::bold:
        return 0.13;
    case Font::Weight::heavy:
        return 0.15;
    case Font::Weight::black:
        return 0.17;
    }
    // Any value not covered by the switch gets the regular factor.
    return 0.09;
}

} // namespace

QString SymbolTable::iconRoot()
{
    // Every icon entry's file is a path relative to this directory.
    return QStringLiteral("/usr/share/icons/Adwaita/scalable/");
}

SymbolTable& SymbolTable::instance()
{
    // A function-local static, built once on first use and shared by every caller.
    static SymbolTable table;
    return table;
}

SymbolTable::SymbolTable()
{
    // An icon entry has a file and no glyph; a glyph entry has an empty file. render() tells the
    // two kinds apart by that empty file. Each alias in a list becomes its own entry pointing at
    // the same file or glyph.
    const auto icon = [this](std::initializer_list<const char*> names, const char* file) {
        for (const char* n : names)
            entries_.insert(QString::fromLatin1(n), {QString::fromLatin1(file), {}});
    };
    const auto glyph = [this](std::initializer_list<const char*> names, Glyph g) {
        for (const char* n : names)
            entries_.insert(QString::fromLatin1(n), {QString(), g});
    };

    icon({"gearshape.fill", "gear"}, "emblems/emblem-system-symbolic.svg");
    icon({"mic.fill"}, "devices/audio-input-microphone-symbolic.svg");
    icon({"speaker.wave.2.fill"}, "status/audio-volume-high-symbolic.svg");
    icon({"speaker.slash.fill"}, "status/audio-volume-muted-symbolic.svg");
    icon({"sun.max.fill", "sun.max"}, "status/display-brightness-symbolic.svg");
    icon({"keyboard"}, "devices/input-keyboard-symbolic.svg");
    icon({"arrow.triangle.2.circlepath"}, "actions/view-refresh-symbolic.svg");
    icon({"shippingbox", "shippingbox.fill"}, "mimetypes/package-x-generic-symbolic.svg");
    icon({"bell.slash.fill"}, "status/notifications-disabled-symbolic.svg");
    icon({"calendar"}, "mimetypes/x-office-calendar-symbolic.svg");
    icon({"clock", "clock.fill"}, "legacy/preferences-system-time-symbolic.svg");
    icon({"timer", "timer.circle"}, "status/alarm-symbolic.svg");
    icon({"stopwatch.fill"}, "status/appointment-soon-symbolic.svg");
    icon({"clock.arrow.circlepath"}, "actions/document-open-recent-symbolic.svg");
    icon({"camera", "camera.fill"}, "devices/camera-photo-symbolic.svg");
    icon({"music.note"}, "emblems/emblem-music-symbolic.svg");
    icon({"music.note.list"}, "mimetypes/audio-x-generic-symbolic.svg");
    icon({"star"}, "status/non-starred-symbolic.svg");
    icon({"star.fill"}, "status/starred-symbolic.svg");
    icon({"magnifyingglass"}, "actions/system-search-symbolic.svg");
    icon({"plus.magnifyingglass"}, "actions/zoom-in-symbolic.svg");
    icon({"folder.fill"}, "places/folder-symbolic.svg");
    icon({"folder.badge.plus"}, "actions/folder-new-symbolic.svg");
    icon({"trash", "trash.fill"}, "places/user-trash-symbolic.svg");
    icon({"doc.on.doc", "doc.on.doc.fill"}, "actions/edit-copy-symbolic.svg");
    icon({"doc.on.clipboard.fill"}, "actions/edit-paste-symbolic.svg");
    icon({"doc.text.fill"}, "mimetypes/text-x-generic-symbolic.svg");
    icon({"note.text"}, "legacy/accessories-text-editor-symbolic.svg");
    icon({"text.alignleft"}, "actions/format-justify-left-symbolic.svg");
    icon({"arrow.down.doc.fill"}, "places/folder-download-symbolic.svg");
    icon({"arrow.up.right.square"}, "actions/go-jump-symbolic.svg");
    icon({"arrow.up.left.and.arrow.down.right"}, "actions/view-fullscreen-symbolic.svg");
    icon({"arrow.down.right.and.arrow.up.left"}, "actions/view-restore-symbolic.svg");
    icon({"arrow.left.to.line"}, "actions/go-first-symbolic.svg");
    icon({"arrow.right.to.line"}, "actions/go-last-symbolic.svg");
    icon({"antenna.radiowaves.left.and.right"}, "devices/network-wireless-symbolic.svg");
    icon({"person.2.fill"}, "legacy/system-users-symbolic.svg");
    icon({"mappin.and.ellipse"}, "actions/mark-location-symbolic.svg");
    icon({"sunrise.fill"}, "status/daytime-sunrise-symbolic.svg");
    icon({"sunset.fill"}, "status/daytime-sunset-symbolic.svg");
    icon({"hand.tap.fill"}, "devices/input-touchpad-symbolic.svg");
    icon({"switch.2"}, "categories/preferences-system-symbolic.svg");
    icon({"tray.full"}, "places/folder-documents-symbolic.svg");
    icon({"exclamationmark.circle"}, "status/dialog-warning-symbolic.svg");
    icon({"power"}, "actions/system-shutdown-symbolic.svg");
    icon({"desktopcomputer"}, "devices/computer-symbolic.svg");
    icon({"house"}, "places/user-home-symbolic.svg");
    icon({"globe"}, "legacy/web-browser-symbolic.svg");
    icon({"photo"}, "mimetypes/image-x-generic-symbolic.svg");
    icon({"eye"}, "actions/view-reveal-symbolic.svg");
    icon({"envelope"}, "status/mail-unread-symbolic.svg");
    icon({"iphone"}, "devices/phone-symbolic.svg");

    // Glyphs draw with the black pen and brush that render() sets up. The real colour is applied
    // afterwards.
    glyph({"xmark"}, [](QPainter* p, const QRectF& b, qreal) { xmark(p, b); });
    glyph({"plus"}, [](QPainter* p, const QRectF& b, qreal) { plus(p, b); });
    glyph({"minus"}, [](QPainter* p, const QRectF& b, qreal) { strokePolyline(p, b, {{0.2, 0.5}, {0.8, 0.5}}); });
    glyph({"checkmark"}, [](QPainter* p, const QRectF& b, qreal) { checkmark(p, b); });
    glyph({"chevron.up"}, [](QPainter* p, const QRectF& b, qreal) { strokePolyline(p, b, {{0.2, 0.66}, {0.5, 0.34}, {0.8, 0.66}}); });
    glyph({"chevron.down"}, [](QPainter* p, const QRectF& b, qreal) { strokePolyline(p, b, {{0.2, 0.34}, {0.5, 0.66}, {0.8, 0.34}}); });
    glyph({"chevron.left"}, [](QPainter* p, const QRectF& b, qreal) { strokePolyline(p, b, {{0.66, 0.2}, {0.34, 0.5}, {0.66, 0.8}}); });
    // Two chevrons in one box, one pointing up at the top and one pointing down at the bottom.
    glyph({"chevron.up.chevron.down"}, [](QPainter* p, const QRectF& b, qreal) {
        strokePolyline(p, b, {{0.3, 0.38}, {0.5, 0.2}, {0.7, 0.38}});
        strokePolyline(p, b, {{0.3, 0.62}, {0.5, 0.8}, {0.7, 0.62}});
    });
    glyph({"chevron.right"}, [](QPainter* p, const QRectF& b, qreal) { strokePolyline(p, b, {{0.34, 0.2}, {0.66, 0.5}, {0.34, 0.8}}); });
    glyph({"play.fill"}, [](QPainter* p, const QRectF& b, qreal) { play(p, b); });
    glyph({"pause.fill"}, [](QPainter* p, const QRectF& b, qreal) {
        // Two bars, each 19% of the box wide, with corner radii of 5% of the width.
        const qreal r = b.width() * 0.05;
        p->drawRoundedRect(QRectF(at(b, 0.22, 0.16), at(b, 0.41, 0.84)), r, r);
        p->drawRoundedRect(QRectF(at(b, 0.59, 0.16), at(b, 0.78, 0.84)), r, r);
    });
    glyph({"backward.fill"}, [](QPainter* p, const QRectF& b, qreal) {
        fillPolygon(p, b, {{0.5, 0.24}, {0.08, 0.5}, {0.5, 0.76}});
        fillPolygon(p, b, {{0.92, 0.24}, {0.5, 0.5}, {0.92, 0.76}});
    });
    glyph({"forward.fill"}, [](QPainter* p, const QRectF& b, qreal) {
        fillPolygon(p, b, {{0.08, 0.24}, {0.5, 0.5}, {0.08, 0.76}});
        fillPolygon(p, b, {{0.5, 0.24}, {0.92, 0.5}, {0.5, 0.76}});
    });
    glyph({"circle"}, [](QPainter* p, const QRectF& b, qreal line) {
        p->setBrush(Qt::NoBrush);
        // The inset of half the line plus one pixel keeps the whole stroke inside the image.
        p->drawEllipse(b.adjusted(line / 2 + 1, line / 2 + 1, -line / 2 - 1, -line / 2 - 1));
    });
    glyph({"ellipsis"}, [](QPainter* p, const QRectF& b, qreal) {
        const qreal r = b.width() * 0.08;
        for (qreal x : {0.2, 0.5, 0.8})
            p->drawEllipse(at(b, x, 0.5), r, r);
    });
    glyph({"line.3.horizontal"}, [](QPainter* p, const QRectF& b, qreal) {
        for (qreal y : {0.28, 0.5, 0.72})
            strokePolyline(p, b, {{0.16, y}, {0.84, y}});
    });
    glyph({"waveform"}, [](QPainter* p, const QRectF& b, qreal) { waveform(p, b); });
    glyph({"waveform.slash"}, [](QPainter* p, const QRectF& b, qreal line) {
        waveform(p, b);
        p->save();
        // A slash three lines wide is first cleared out of the bars, then a normal slash is
        // stroked on top. This leaves a transparent gap along each side of the slash.
        p->setCompositionMode(QPainter::CompositionMode_Clear);
        QPen gap = p->pen();
        gap.setWidthF(line * 3);
        p->setPen(gap);
        strokePolyline(p, b, {{0.12, 0.12}, {0.88, 0.88}});
        p->restore();
        strokePolyline(p, b, {{0.12, 0.12}, {0.88, 0.88}});
    });
    glyph({"xmark.circle.fill"}, discWith([](QPainter* p, const QRectF& b) { xmark(p, b); }));
    glyph({"checkmark.circle.fill"}, discWith([](QPainter* p, const QRectF& b) { checkmark(p, b); }));
    glyph({"plus.circle.fill"}, discWith([](QPainter* p, const QRectF& b) { plus(p, b); }));
    // The triangle is nudged right by 8% of the mark's box.
    glyph({"play.circle.fill"}, discWith([](QPainter* p, const QRectF& b) { play(p, b.adjusted(b.width() * 0.08, 0, 0, 0)); }));
    glyph({"arrow.up.circle.fill"}, discWith([](QPainter* p, const QRectF& b) {
        strokePolyline(p, b, {{0.5, 0.85}, {0.5, 0.15}});
        strokePolyline(p, b, {{0.2, 0.45}, {0.5, 0.15}, {0.8, 0.45}});
    }));
    glyph({"magnifyingglass.circle.fill"}, discWith([](QPainter* p, const QRectF& b) {
        // The lens is drawn unfilled, so under discWith's Clear mode only its rim and the handle
        // are cut out of the disc.
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRectF(at(b, 0.12, 0.12), at(b, 0.66, 0.66)));
        strokePolyline(p, b, {{0.6, 0.6}, {0.88, 0.88}});
    }));
    // Two chain links across the diagonal; the theme's own link icon reads as an arrow.
    glyph({"link"}, [](QPainter* p, const QRectF& b, qreal line) {
        p->save();
        p->setBrush(Qt::NoBrush);
        // The origin is moved to the centre and the axes turned 45 degrees counter-clockwise, so
        // the links below lie along the diagonal.
        p->translate(b.center());
        p->rotate(-45);
        // The two rounded rectangles have the same size. The first spans -0.92w to 0.08w and the
        // second -0.08w to 0.92w, so they overlap by 0.16w around the centre. h is reduced by half
        // the line width so the stroke stays within 30% of the box height.
        const qreal w = b.width() * 0.52, h = b.height() * 0.3 - line / 2;
        p->drawRoundedRect(QRectF(-w * 0.92, -h / 2, w, h), h / 2, h / 2);
        p->drawRoundedRect(QRectF(-w * 0.08, -h / 2, w, h), h / 2, h / 2);
        p->restore();
    });
    // A dot sending waves both ways; the theme has no such icon.
    glyph({"dot.radiowaves.left.and.right"}, [](QPainter* p, const QRectF& b, qreal) {
        const qreal dot = b.width() * 0.09;
        p->drawEllipse(b.center(), dot, dot);
        p->save();
        p->setBrush(Qt::NoBrush);
        for (const qreal radius : {0.24, 0.42}) {
            const QRectF ring(at(b, 0.5 - radius, 0.5 - radius), at(b, 0.5 + radius, 0.5 + radius));
            // Qt measures arc angles in sixteenths of a degree. This call draws the right quarter
            // from -45 to 45 degrees, and the next draws the left quarter from 135 to 225 degrees.
            p->drawArc(ring, -45 * 16, 90 * 16);
            p->drawArc(ring, 135 * 16, 90 * 16);
        }
        p->restore();
    });
    glyph({"checkmark.circle"}, ringWith([](QPainter* p, const QRectF& b) { checkmark(p, b); }));
    glyph({"arrow.down.circle"}, ringWith([](QPainter* p, const QRectF& b) {
        strokePolyline(p, b, {{0.5, 0.12}, {0.5, 0.85}});
        strokePolyline(p, b, {{0.2, 0.55}, {0.5, 0.85}, {0.8, 0.55}});
    }));
}

bool SymbolTable::contains(const QString& name) const
{
    return entries_.contains(name);
}

QStringList SymbolTable::names() const
{
    QStringList names = entries_.keys();
    // Sorted alphabetically, whatever order the container returns its keys in.
    names.sort();
    return names;
}

QString SymbolTable::iconFile(const QString& name) const
{
    const auto it = entries_.constFind(name);
    // Returns an empty string both for unknown names and for drawn glyphs, which have no file.
    return it == entries_.constEnd() || it->icon.isEmpty() ? QString() : iconRoot() + it->icon;
}

QImage SymbolTable::image(const QString& name, qreal side, Font::Weight weight, QColor color, qreal ratio)
{
    // Rounds the side times the pixel ratio to whole pixels, with at least 1. A side of 16 at
    // ratio 1.5 gives 24 pixels.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * ratio)));
    // The key covers everything that changes the pixels. The ratio enters only through the pixel
    // count, so two ratios that give the same count share one cached image, which keeps the ratio
    // set when it was first made.
    const QString key = name + QLatin1Char('|') + QString::number(pixels) + QLatin1Char('|')
        + QString::number(static_cast<int>(weight)) + QLatin1Char('|') + QString::number(color.rgba(), 16);
    const auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    // Colours and sizes are few; a runaway caller must not grow this forever.
    if (cache_.size() > 1024)
        cache_.clear();
    QImage image = render(name, pixels, weight, color);
    // With the ratio set, the image's logical size is about side, which is what a drawing call
    // without a target rect uses.
    image.setDevicePixelRatio(ratio);
    cache_.insert(key, image);
    return image;
}

QImage SymbolTable::render(const QString& name, int pixels, Font::Weight weight, QColor color)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so only what is drawn survives the SourceIn tint.
    image.fill(Qt::transparent);
    const auto it = entries_.constFind(name);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, pixels, pixels);
    bool drawn = false;
    if (it != entries_.constEnd() && !it->icon.isEmpty()) {
        // The file is read on each render, and cache_ in image() is what keeps the result.
        QSvgRenderer svg(iconRoot() + it->icon);
        if (svg.isValid()) {
            svg.render(&p, box);
            drawn = true;
        }
    } else if (it != entries_.constEnd()) {
        // The line width comes from the weight, with at least one pixel: 24 pixels at regular
        // weight gives 2.16.
        const qreal line = std::max<qreal>(1.0, pixels * lineFactor(weight));
        QPen pen(Qt::black, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::black);
        it->glyph(&p, box, line);
        drawn = true;
    }
    if (!drawn) {
        // reported_ remembers each missing name, so it is logged only once, even though the
        // placeholder is drawn each time.
        if (!reported_.contains(name)) {
            reported_.insert(name);
            platform::log(QStringLiteral("SymbolTable: no image for symbol \"%1\"").arg(name));
        }
        // A square outline over the middle 60% of the box. Its line is a tenth of the pixel size
        // by integer division, with at least 1.
        p.setPen(QPen(Qt::black, std::max(1, pixels / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(pixels * 0.2, pixels * 0.2, -pixels * 0.2, -pixels * 0.2));
    }
    // SourceIn keeps each pixel's alpha and replaces its colour. Black strokes, coloured SVG parts
    // and antialiased edges therefore all take the requested colour with their coverage intact,
    // and cleared holes stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(box, color);
    return image;
}

} // namespace ui

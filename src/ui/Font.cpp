/*
 * Turns a Font description into a QFont. The design picks the base font, the size becomes a pixel
 * size and the weight is mapped to the nearest QFont weight.
 */
#include "ui/Font.h"

#include <QFontDatabase>

namespace ui {

namespace {

QFont::Weight qtWeight(Font::Weight w)
{
    // A one-to-one mapping, so ultraLight becomes ExtraLight and heavy becomes ExtraBold.
    switch (w) {
    case Font::Weight::ultraLight:
        return QFont::ExtraLight;
    case Font::Weight::thin:
        return QFont::Thin;
    case Font::Weight::light:
        return QFont::Light;
    case Font::Weight::regular:
        return QFont::Normal;
    case Font::Weight::medium:
        return QFont::Medium;
    case Font::Weight::semibold:
        return QFont::DemiBold;
    case Font::Weight::bold:
        return QFont::Bold;
    case Font::Weight::heavy:
        return QFont::ExtraBold;
    case Font::Weight::black:
        return QFont::Black;
    }
    // Reached only for a value outside the enum.
    return QFont::Normal;
}

} // namespace

QFont Font::toQFont() const
{
    QFont font;
    switch (design) {
    case Design::monospaced:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    case Design::serif:
        font.setStyleHint(QFont::Serif);
        font.setFamily(QStringLiteral("serif"));
        break;
    // The standard and rounded designs both take the general system font.
    default:
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    }
    // Sizes are rounded to whole pixels with at least one, so 12.6 gives 13 and 0.3 gives 1.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(qtWeight(weight));
    // Digits of equal width keep running times from jittering.
    if (design == Design::monospaced)
        font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace ui

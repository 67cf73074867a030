#pragma once

#include <QFont>

namespace ui {

// The system font at a point size with a weight and a design, as the views
// name their fonts. One point is one device-independent pixel.
struct Font {
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, monospaced, rounded, serif };

    qreal size = 13;
    Weight weight = Weight::regular;
    Design design = Design::standard;
    // Every digit as wide as the widest (.monospacedDigit()), so running
    // times do not shift sideways.
    bool monospacedDigits = false;

    static Font system(qreal size, Weight weight = Weight::regular, Design design = Design::standard)
    {
        return {size, weight, design, false};
    }
    Font withMonospacedDigits() const
    {
        Font font = *this;
        font.monospacedDigits = true;
        return font;
    }

    QFont toQFont() const;
    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace ui

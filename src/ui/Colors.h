#pragma once

#include <QColor>

namespace ui {

// The platform's named colours as the panel's dark appearance shows them.
namespace colors {

inline QColor red()
{
    return {255, 69, 58};
}
inline QColor orange()
{
    return {255, 159, 10};
}
inline QColor yellow()
{
    return {255, 214, 10};
}
inline QColor green()
{
    return {48, 209, 88};
}
inline QColor blue()
{
    return {10, 132, 255};
}
inline QColor purple()
{
    return {191, 90, 242};
}
inline QColor pink()
{
    return {255, 55, 95};
}
inline QColor brown()
{
    return {172, 142, 104};
}
inline QColor gray()
{
    return {142, 142, 147};
}
// The red that marks a ringing timer.
inline QColor gmailRed()
{
    return {234, 67, 53};
}
// The primary label colour: what text and glyphs take when nothing sets theirs.
inline QColor primary()
{
    return {255, 255, 255, 217};
}
// A colour at an opacity (.opacity(_:) on a colour).
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace colors
} // namespace ui

#pragma once

#include "ui/Stack.h"

#include <QColor>

// One row of a settings card: a coloured icon tile, the title, and the
// row's control pushed to the trailing edge.
class SettingsRow : public ui::HStack {
    Q_OBJECT
public:
    SettingsRow(const QString& icon, QColor color, const QString& label, ui::View* value, QGraphicsItem* parent = nullptr);

    ui::View* value() const { return value_; }

    // The tile is 26 points wide: titles start 50 points in (padding 12, tile 26, spacing 12).
    static constexpr qreal tileSide = 26;

private:
    ui::View* value_;
};

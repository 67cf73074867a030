#pragma once

#include "ui/View.h"

// The thin line between two rows of a card, starting under the row titles.
class SettingsDivider : public ui::View {
    Q_OBJECT
public:
    explicit SettingsDivider(QGraphicsItem* parent = nullptr);

    static constexpr qreal leadingInset = 50;
};

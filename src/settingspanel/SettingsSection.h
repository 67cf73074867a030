#pragma once

#include "ui/Stack.h"

#include <QList>

#include <optional>

namespace ui {
class Text;
}

// A settings card: an optional caption in capitals above a rounded, faintly
// outlined column of rows.
class SettingsSection : public ui::VStack {
    Q_OBJECT
public:
    SettingsSection(std::optional<QString> title, const QList<ui::View*>& content, QGraphicsItem* parent = nullptr);

    const std::optional<QString>& title() const { return title_; }
    ui::Text* caption() const { return caption_; }
    ui::VStack* card() const { return card_; }

private:
    std::optional<QString> title_;
    ui::Text* caption_ = nullptr;
    ui::VStack* card_;
};

#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <QList>
#include <QUrl>

// The anchor of the share picker. It draws nothing; when its items become a
// non-empty list it shows, on the next turn, a menu of the desktop's sharing
// services for those files at its lower edge, then empties the list.
class Sharer : public ui::View {
    Q_OBJECT
public:
    explicit Sharer(ui::Binding<QList<QUrl>> items, QGraphicsItem* parent = nullptr);

    // The items changed. Not named update(), which clang cannot tell from the
    // graphics item's repaint with its default argument.
    void itemsChanged();

    // Shown when no sharing service is installed.
    static QString noServicesText() { return QStringLiteral("No Sharing Services"); }

private:
    void showPicker();

    ui::Binding<QList<QUrl>> items_;
};

#include "platform/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace platform {

QtScreens::QtScreens()
{
    auto* app = qGuiApp;
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        Q_EMIT changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &Screens::changed);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
    const auto all = QGuiApplication::screens();
    for (QScreen* s : all)
        watch(s);
}

void QtScreens::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Screens::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &Screens::changed);
}

QString QtScreens::displayName(const QString& connector, const QString& manufacturer, const QString& model)
{
    static const char* const embedded[] = {"eDP", "LVDS", "DSI"};
    for (const char* prefix : embedded) {
        if (connector.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return QStringLiteral("Built-in Display");
    }
    const QString named = (manufacturer + QLatin1Char(' ') + model).trimmed();
    return named.isEmpty() ? connector : named;
}

QPointF QtScreens::pointerLocation() const
{
    // Asks the display server, so it is right even when no pointer event has come lately.
    return QCursor::pos();
}

QList<Screens::Screen> QtScreens::screens() const
{
    QList<Screen> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto all = QGuiApplication::screens();
    for (const QScreen* s : all)
        out.append({displayName(s->name(), s->manufacturer(), s->model()), s->geometry(), s == primary, s->availableGeometry()});
    return out;
}

} // namespace platform

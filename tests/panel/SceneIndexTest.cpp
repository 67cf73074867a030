#include "TestPlatform.h"

#include "media/PulseView.h"
#include "panel/HUDBar.h"
#include "status/HardwareMonitor.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/VisualEffectView.h"
#include "ui/ZStack.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

void render(QGraphicsScene& scene)
{
    QImage image(450, 320, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 450, 320), QRectF(0, 0, 450, 320));
}

} // namespace

// Views that draw beyond their rectangle (shadows, strokes, rings) must leave
// the scene's index whole when deleted: an entry left behind for the part
// beyond the rectangle points at freed memory, and the next paint crashes.
TEST(SceneIndex, ViewsDrawingBeyondTheirRectangleLeaveNoTraceWhenDeleted)
{
    HardwareMonitor monitor;
    const struct {
        const char* name;
        std::function<ui::View*()> make;
    } cases[] = {
        {"shape with a shadow",
            [] {
                auto* s = ui::Shape::roundedRectangle(12);
                s->setFill(Qt::gray);
                s->setShadow(ui::Shadow(ui::colors::withOpacity(Qt::black, 0.33), 20));
                return s;
            }},
        {"shape with a wide stroke",
            [] {
                auto* s = ui::Shape::circle();
                s->setStroke(Qt::white, 40);
                return s;
            }},
        {"blurred background with a shadow",
            [] {
                auto* v = new VisualEffectView;
                v->setShadow(ui::Shadow(QColor(0, 0, 0, 84), 20));
                return v;
            }},
        {"level ring", [] { return new PulseView(0.5f); }},
        {"HUD bar", [&monitor] { return new HUDBar(monitor); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QGraphicsScene scene(0, 0, 450, 320);
        auto* root = new ui::ZStack;
        scene.addItem(root);
        root->setGeometry(QRectF(0, 0, 450, 320));
        // Enough neighbours for the index to cut the scene into small cells.
        for (int i = 0; i < 60; ++i) {
            auto* filler = ui::Shape::rectangle();
            filler->setFrame(10, 10);
            root->addSubview(filler);
        }
        auto* holder = new ui::ZStack;
        holder->setFrame(300, 250);
        ui::View* view = c.make();
        view->setFlexible(true, true);
        holder->addSubview(view);
        root->addSubview(holder);
        render(scene);
        delete holder;
        render(scene);
        EXPECT_EQ(scene.items().size(), 61);
    }
}

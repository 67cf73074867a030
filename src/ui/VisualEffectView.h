#pragma once

#include "ui/Shadow.h"
#include "ui/View.h"

#include <QImage>
#include <QTransform>

// The panel's translucent dark background. The desktop blurs what lies
// behind the window where it can (the window asks for that); elsewhere the
// fill is darker so the panel reads as solid. It fills its outline (its
// rectangle unless one is set) and takes the size it is offered.
class VisualEffectView : public ui::View {
    Q_OBJECT
public:
    enum class Material { hudWindow };
    enum class BlendingMode { behindWindow, withinWindow };
    enum class State { active };
    enum class Appearance { vibrantDark };

    explicit VisualEffectView(Material material = Material::hudWindow, BlendingMode blendingMode = BlendingMode::behindWindow,
        QGraphicsItem* parent = nullptr);
    ~VisualEffectView() override;

    Material material() const { return material_; }
    BlendingMode blendingMode() const { return blendingMode_; }
    State state() const { return state_; }
    Appearance appearance() const { return appearance_; }
    // An update: material, then blending mode; state and appearance stay as created.
    void update(Material material, BlendingMode blendingMode);
    using ui::View::update;

    // The outline to fill (the clip it is drawn with), antialiased.
    void setOutline(PathFunction outline);
    void outlineChanged();
    void setShadow(const ui::Shadow& shadow);

    // Whether the desktop blurs behind the window; decides the fill.
    static void setBehindWindowBlur(bool available);
    static bool behindWindowBlur();
    QColor fillColor() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }

private:
    QPainterPath outline() const;

    Material material_;
    BlendingMode blendingMode_;
    State state_ = State::active;
    Appearance appearance_ = Appearance::vibrantDark;
    PathFunction outline_;
    ui::Shadow shadow_;
    quint64 revision_ = 1;
    // The fill as last drawn, in device pixels, and what it was drawn for.
    QImage fill_;
    quint64 fillRevision_ = 0;
    QTransform fillTransform_;
    QColor fillColor_;
    QRect fillPixels_;
};

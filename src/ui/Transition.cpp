/*
 * Animates views in and out of the layout through a TransitionState attached to each view. It
 * moves a presence value between 0 (gone) and 1 (shown) and applies opacity, offset and scale from
 * it according to the Transition's flags. When the motion stops at its target, finish restores
 * full presence after an arrival and runs the callback for that run. Because insert and remove
 * find the existing state, a removal that is interrupted by an insert carries on from where the
 * view currently is.
 */
#include "ui/Transition.h"

#include "ui/AnimatedValue.h"
#include "ui/View.h"

#include <QPointer>

namespace ui {

namespace {

// Rides on the view (a child object) so it dies with it.
class TransitionState : public QObject {
public:
    // Presence starts at 1, so a view that has never been through a transition counts as fully
    // shown. The listener reapplies the effects on every change of value.
    explicit TransitionState(View* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("ui.transition"));
        presence_.setListener([this](double) { apply(); });
    }

    static TransitionState* of(View* view)
    {
        // A view has at most one state, found by its object name among its direct children; one is
        // created on first use.
        auto* state = view->findChild<TransitionState*>(QStringLiteral("ui.transition"), Qt::FindDirectChildrenOnly);
        return state ? state : new TransitionState(view);
    }

    void run(const Transition& t, double target, const Animation& a, std::function<void()> done)
    {
        // Each run replaces the transition and the callback, so the callback of a run that is cut
        // short never runs.
        transition_ = t;
        done_ = std::move(done);
        // Landing at once may finish the removal and delete the view with us.
        QPointer<QObject> alive(this);
        presence_.set(target, a);
        if (alive)
            apply();
    }

    bool isMoving() const { return presence_.isAnimating(); }

    void start(double from)
    {
        // jump sets the value without animating, and is used before an insert so the view comes in
        // from 0.
        presence_.jump(from);
    }
    double presence() const { return presence_.value(); }

private:
    void apply()
    {
        // Example: moveFromTop with a bottom edge at 40 and p = 0.25 gives an offset of -30;
        // scaleFrom 0.8 at p = 0.5 gives a scale of 0.9.
        const double p = presence_.value();
        if (transition_.fade)
            view_->setOpacity(p);
        if (transition_.moveFromTop) {
            const qreal distance = view_->geometry().bottom();
            view_->setOffset(QPointF(0, -(1 - p) * distance));
        }
        if (transition_.scaleFrom != 1) {
            const qreal s = transition_.scaleFrom + (1 - transition_.scaleFrom) * p;
            view_->setScaleEffect(s, s);
        }
        if (transition_.moveFromLeading) {
            const qreal distance = view_->geometry().right();
            view_->setOffset(QPointF(-(1 - p) * distance, 0));
        }
        if (!presence_.isAnimating())
            finish();
    }

    void finish()
    {
        // It does nothing until the value has reached its target. On arrival at 1, the exact full
        // values are set, so no rounding error from the animation remains.
        if (presence_.value() != presence_.target())
            return;
        if (presence_.target() >= 1) {
            view_->setOpacity(1);
            view_->setOffset({});
            if (transition_.scaleFrom != 1)
                view_->setScaleEffect(1, 1);
        }
        if (done_) {
            // The callback is moved out and cleared before it is called, so a new run started from
            // inside it keeps its own callback.
            auto done = std::move(done_);
            done_ = {};
            done();
        }
    }

    View* view_;
    AnimatedValue presence_{1};
    Transition transition_;
    std::function<void()> done_;
};

} // namespace

void Transition::insert(View* view, const Transition& transition, const Animation& animation)
{
    if (!view)
        return;
    TransitionState* state = TransitionState::of(view);
    // A view counts as shown when it is visible and not leaving. Clearing leaving gives it back
    // its place in the parent's layout.
    const bool shown = view->isVisible() && !view->isLeaving();
    view->setLeaving(false);
    view->setVisible(true);
    // A view that was hidden starts from 0, or from 1 when there is no animation. A view still
    // moving, such as one part way through leaving, goes on from its current presence.
    if (!shown && !state->isMoving())
        state->start(animation.isNone() ? 1 : 0);
    state->run(transition, 1, animation, {});
}

void Transition::remove(View* view, const Transition& transition, const Animation& animation, std::function<void()> removed)
{
    if (!view)
        return;
    // Leaving is set first, so the parent's layout drops the view at once while it animates out.
    // The guard lets removed run only if the view still exists when the run finishes.
    view->setLeaving(true);
    QPointer<View> guard(view);
    TransitionState::of(view)->run(transition, 0, animation, [guard, removed = std::move(removed)]() {
        if (guard && removed)
            removed();
    });
}

} // namespace ui

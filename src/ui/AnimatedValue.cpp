/*
 * Animates one double toward a target and passes each new value to a listener. set either jumps,
 * when there is no animation or the animator is disabled, or starts or retargets a run registered
 * with the shared Animator. step samples a cubic timing curve or a spring at the given time, emits
 * changes, and settles exactly on the target when the run ends. Retargeting mid-run samples the
 * current value and velocity first, so a spring carries its motion into the new run.
 */
#include "ui/AnimatedValue.h"

#include "ui/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// The toolkit's default animation.
constexpr double standardDuration = 0.35;

// Control points (x1, y1) and (x2, y2) of a curve whose end points are fixed at (0, 0) and (1, 1).
struct Bezier {
    double x1, y1, x2, y2;
};

double bezierCoordinate(double t, double p1, double p2)
{
    const double u = 1 - t;
    // One coordinate of that cubic at parameter t, with the start at 0 and the end at 1.
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// Progress of a cubic timing curve at the fraction x of its duration.
double bezierProgress(const Bezier& b, double x)
{
    // Newton's method on x(t) = x from t = x, for at most 8 rounds, stopping once the error or the
    // slope is negligible. The y of the found t is the progress. For easeInOut at x = 0.5, t = 0.5
    // is exact at once and gives 0.5.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezierCoordinate(t, b.x1, b.x2) - x;
        const double slope = bezierSlope(t, b.x1, b.x2);
        if (std::abs(error) < 1e-7 || std::abs(slope) < 1e-7)
            break;
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    return bezierCoordinate(t, b.y1, b.y2);
}

double curveProgress(Animation::Kind kind, double x)
{
    switch (kind) {
    case Animation::Kind::linear:
        return x;
    case Animation::Kind::easeIn:
        return bezierProgress({0.42, 0, 1, 1}, x);
    case Animation::Kind::easeOut:
        return bezierProgress({0, 0, 0.58, 1}, x);
    case Animation::Kind::easeInOut:
    // standard and any kind not listed, spring included, share the easeInOut curve.
    case Animation::Kind::standard:
    default:
        return bezierProgress({0.42, 0, 0.58, 1}, x);
    }
}

double curveDuration(const Animation& a)
{
    // standard ignores its duration field and uses 0.35 s; a negative duration counts as 0.
    return a.kind == Animation::Kind::standard ? standardDuration : std::max(a.duration, 0.0);
}

// Displacement from the target and its velocity, t seconds into a spring
// released at displacement x0 with velocity v0.
void springAt(const Animation& a, double x0, double v0, double t, double& x, double& v)
{
    // response is the spring's period in seconds, floored at 1 ms. For example, 0.5 s gives w0 ≈
    // 12.57 rad/s. A negative damping fraction counts as 0.
    const double w0 = 2 * std::numbers::pi / std::max(a.response, 1e-3);
    const double zeta = std::max(a.dampingFraction, 0.0);
    // Below 1 the motion is a decaying oscillation, exactly 1 is the critically damped case, and
    // above 1 it is the sum of two decaying exponentials.
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double decay = zeta * w0;
        const double A = x0;
        const double B = (v0 + decay * x0) / wd;
        const double e = std::exp(-decay * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x = e * (A * c + B * s);
        v = e * ((-decay * A + wd * B) * c + (-decay * B - wd * A) * s);
    } else if (zeta == 1) {
        const double e = std::exp(-w0 * t);
        const double B = v0 + w0 * x0;
        x = e * (x0 + B * t);
        v = e * (v0 - w0 * B * t);
    } else {
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = r1 * c1 * std::exp(r1 * t) + r2 * c2 * std::exp(r2 * t);
    }
}

} // namespace

AnimatedValue::AnimatedValue(double value, Listener listener) : value_(value), target_(value), listener_(std::move(listener))
{
}

AnimatedValue::~AnimatedValue()
{
    // Unregisters from the animator, which would otherwise keep stepping a destroyed value.
    if (running_)
        Animator::instance().stop(this);
}

void AnimatedValue::set(double target, const Animation& animation)
{
    // A non-finite target is ignored and leaves any run under way untouched.
    if (!std::isfinite(target))
        return;
    if (animation.isNone() || !Animator::isEnabled()) {
        jump(target);
        return;
    }
    // Repeating the target of a run, or the value already at rest, keeps the run's clock instead
    // of restarting it.
    if (target == target_ && (running_ || value_ == target))
        return;
    Animator& animator = Animator::instance();
    const double now = animator.now();
    if (running_) {
        // Carry the motion under way into the new one.
        sample(now, value_, velocity_);
    } else {
        velocity_ = 0;
    }
    target_ = target;
    animation_ = animation;
    from_ = value_;
    // Timed curves always start from rest; only springs inherit the current velocity.
    fromVelocity_ = animation.kind == Animation::Kind::spring ? velocity_ : 0;
    startTime_ = now;
    // Registers with the animator once per run; a retarget only resets the start values.
    if (!running_) {
        running_ = true;
        animator.start(this);
    }
}

void AnimatedValue::jump(double value)
{
    if (!std::isfinite(value))
        return;
    // The listener hears of a jump only when the value actually changes.
    const bool changed = value_ != value;
    if (running_) {
        running_ = false;
        Animator::instance().stop(this);
    }
    value_ = value;
    target_ = value;
    velocity_ = 0;
    if (changed)
        emit();
}

void AnimatedValue::sample(double now, double& value, double& velocity) const
{
    const double t = std::max(0.0, now - startTime_);
    if (animation_.kind == Animation::Kind::spring) {
        double x = 0;
        springAt(animation_, from_ - target_, fromVelocity_, t, x, velocity);
        value = target_ + x;
        return;
    }
    const double duration = curveDuration(animation_);
    // A zero duration, or time past the end, lands exactly on the target.
    if (duration <= 0 || t >= duration) {
        value = target_;
        velocity = 0;
        return;
    }
    const double x = t / duration;
    const double p = curveProgress(animation_.kind, x);
    value = from_ + (target_ - from_) * p;
    // Velocity is a forward difference over 1e-4 of the fraction, scaled to units per second; near
    // the end, x + h is capped at 1.
    constexpr double h = 1e-4;
    const double p2 = curveProgress(animation_.kind, std::min(1.0, x + h));
    velocity = (target_ - from_) * (p2 - p) / (h * duration);
}

bool AnimatedValue::step(double now)
{
    if (!running_)
        return false;
    double value = 0;
    double velocity = 0;
    sample(now, value, velocity);
    bool done = false;
    if (animation_.kind == Animation::Kind::spring) {
        // The tolerances scale with the distance travelled, which counts as at least 1. Moving 0
        // to 200 ends within 0.2 of the target at under 2 units per second.
        const double span = std::max(std::abs(from_ - target_), 1.0);
        done = std::abs(value - target_) <= 1e-3 * span && std::abs(velocity) <= 1e-2 * span;
    } else {
        done = now - startTime_ >= curveDuration(animation_);
    }
    if (done) {
        // Snaps to the target, and returning false reports that the run is over.
        settle();
        return false;
    }
    velocity_ = velocity;
    if (value != value_) {
        value_ = value;
        emit();
    }
    return true;
}

void AnimatedValue::settle()
{
    running_ = false;
    velocity_ = 0;
    if (value_ != target_) {
        value_ = target_;
        emit();
    }
}

void AnimatedValue::emit()
{
    if (listener_) {
        // The listener may retarget or destroy nothing of ours but its own state.
        const Listener listener = listener_;
        listener(value_);
    }
}

double timedProgress(const Animation& animation, double fraction)
{
    // The fraction is clamped first, so 1.3 counts as 1. A spring animation gets the easeInOut
    // curve here.
    return curveProgress(animation.kind, std::clamp(fraction, 0.0, 1.0));
}

double durationOf(const Animation& animation)
{
    // Example: the standard animation gives 0.35 whatever its duration field holds.
    return curveDuration(animation);
}

} // namespace ui

/*
 * Builds the now-playing panel: artwork, title and artist, transport buttons, a position slider
 * with times, and a volume slider with mute. refresh reads everything from MediaManager and
 * HardwareMonitor on each of their changed signals, so the view keeps no copy of playback state
 * beyond its widgets and the visualizer. Taps, clicks, drags and scrolls go straight back to those
 * two as commands, and the next changed signal redraws.
 */
#include "media/NowPlayingView.h"

#include "media/ArtworkView.h"
#include "media/MediaManager.h"
#include "media/WaveformVisualizer.h"
#include "platform/ScrollEvent.h"
#include "status/HardwareMonitor.h"
#include "ui/Button.h"
#include "ui/ScrollGestureView.h"
#include "ui/Shape.h"
#include "ui/Slider.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>
#include <limits>

namespace {

using ui::Font;

const QColor kGray(142, 142, 147);
const QColor kYellow(255, 204, 0);
const QColor kRed(255, 59, 48);

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

// A view that runs an action on a single tap (press and release inside),
// without the dimming of a button.
template <class Base>
class Tappable : public Base {
public:
    using Base::Base;
    // Limits the view to the left button; without an action it takes no mouse input.
    void setOnTap(std::function<void()> action)
    {
        action_ = std::move(action);
        this->setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    // A press accepted only when an action is set, since the item receives the release only after
    // accepting the press.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->setAccepted(bool(action_)); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Fires only when released inside the view, so dragging out before release cancels the
        // tap.
        if (action_ && this->boundingRect().contains(event->pos()))
            action_();
    }

private:
    std::function<void()> action_;
};

// Text squeezes across its column only when the column itself gives way.
class TitleBlock : public ui::VStack {
public:
    using ui::VStack::VStack;
    bool isCompressible() const override { return true; }
};

// Hands the symbol back through the reference so the caller can restyle it later, as refresh does
// with the star, play and mute symbols.
ui::Button* symbolButton(ui::Symbol*& symbol, const QString& name, Font font, QColor color,
    std::function<void()> action, const QString& objectName)
{
    symbol = new ui::Symbol(name, font, color);
    auto* button = new ui::Button(symbol, std::move(action));
    button->setObjectName(objectName);
    return button;
}

} // namespace

NowPlayingView::NowPlayingView(MediaManager& mediaManager, HardwareMonitor& hardwareMonitor, QGraphicsItem* parent)
    : ui::View(parent), mediaManager_(mediaManager), hardwareMonitor_(hardwareMonitor)
{
    setObjectName(QStringLiteral("NowPlayingView"));
    build();
    // Fills the widgets once before listening, so the first frame already shows current state.
    refresh();
    connect(&mediaManager_, &MediaManager::changed, this, &NowPlayingView::refresh);
    connect(&hardwareMonitor_, &HardwareMonitor::changed, this, &NowPlayingView::refresh);
}

// Drops the fraction and splits into minutes and two-digit seconds: 125.7 gives 125, then "2:05".
// Infinite or NaN input shows "0:00".
QString NowPlayingView::formatTime(double seconds)
{
    qint64 whole = 0;
    const double truncated = std::trunc(seconds);
    // 2^63 itself does not fit; anything not finite counts as 0.
    if (std::isfinite(truncated) && truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)
        whole = static_cast<qint64>(truncated);
    const qint64 minutes = whole / 60;
    const qint64 rest = whole - 60 * minutes;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

double NowPlayingView::seekTarget(double position, double duration, double deltaY)
{
    // Two seconds per unit of vertical scroll, clamped to the track: at 30 s, a delta of 3 gives
    // 36; a large negative delta stops at 0.
    return std::min(duration, std::max(0.0, position + deltaY * 2.0));
}

double NowPlayingView::volumeTarget(double volume, double deltaY)
{
    // 0.005 per unit of scroll, clamped to 0–1: at 0.5, a delta of 10 gives 0.55.
    return std::min(1.0, std::max(0.0, volume + deltaY * 0.005));
}

void NowPlayingView::positionScrolled(const platform::ScrollEvent& event)
{
    // Every scroll event sends a seek; MediaManager collapses the ones still queued.
    mediaManager_.seek(seekTarget(mediaManager_.currentPosition(), mediaManager_.trackDuration(), event.deltaY));
}

void NowPlayingView::volumeScrolled(const platform::ScrollEvent& event)
{
    hardwareMonitor_.setVolume(volumeTarget(hardwareMonitor_.currentVolume(), event.deltaY), false);
}

void NowPlayingView::build()
{
    ui::View::Batch batch;
    setFlexible(true, true);
    setFrameAlignment(Qt::AlignBottom | Qt::AlignHCenter);

    auto* column = new ui::VStack(5);
    column->setObjectName(QStringLiteral("controls"));
    column->setPadding(QMarginsF(20, 40, 20, 15));
    // The controls sit above the visualizer, which refresh inserts at z 0.
    column->setZValue(1);

    // Track row.
    auto* trackRow = new ui::HStack(15);
    // A 50 × 50 frame that opens the album on tap; the flexible ArtworkView inside fills it.
    auto* artwork = new Tappable<ui::ZStack>();
    artwork->setObjectName(QStringLiteral("artwork"));
    artwork->setFrame(50, 50);
    artwork->setOnTap([this]() { mediaManager_.revealAlbum(); });
    // The factory runs each time the artwork has no image, building a fresh gradient tile and note
    // symbol.
    artwork_ = new ArtworkView(8, [] {
        auto* placeholder = new ui::ZStack();
        auto* tile = ui::Shape::roundedRectangle(8);
        QLinearGradient gradient(0, 0, 1, 1);
        // Gradient points 0,0 to 1,1 are relative to the tile, so it runs corner to corner at any
        // size.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor from = kGray;
        from.setAlphaF(0.3f);
        QColor to = kGray;
        to.setAlphaF(0.1f);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        tile->setFill(gradient);
        placeholder->addSubview(tile);
        placeholder->addSubview(new ui::Symbol(QStringLiteral("music.note"), Font::system(20), white(0.8)));
        return placeholder;
    });
    artwork->addSubview(artwork_);
    trackRow->addSubview(artwork);

    auto* titleBlock = new TitleBlock(4, Qt::AlignLeft);
    titleBlock->setObjectName(QStringLiteral("titleBlock"));
    titleBlock->setFlexible(true, false);
    titleBlock->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* title = new Tappable<ui::Text>(QString(), Font::system(13, Font::Weight::bold), Qt::white);
    title->setObjectName(QStringLiteral("title"));
    title->setOnTap([this]() { mediaManager_.revealTrack(); });
    auto* artist = new Tappable<ui::Text>(QString(), Font::system(11, Font::Weight::medium), white(0.7));
    artist->setObjectName(QStringLiteral("artist"));
    artist->setOnTap([this]() { mediaManager_.revealArtist(); });
    // Both lines stretch across the block and align left, so long text squeezes instead of
    // widening the row.
    for (ui::Text* line : {static_cast<ui::Text*>(title), static_cast<ui::Text*>(artist)}) {
        line->setFlexible(true, false);
        line->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        titleBlock->addSubview(line);
    }
    title_ = title;
    artist_ = artist;
    trackRow->addSubview(titleBlock);

    auto* buttons = new ui::HStack(15);
    buttons->setObjectName(QStringLiteral("buttons"));
    // These receive their symbols but are never restyled, so they stay local.
    ui::Symbol* plus = nullptr;
    ui::Symbol* backward = nullptr;
    ui::Symbol* forward = nullptr;
    auto* add = symbolButton(plus, QStringLiteral("plus"), Font::system(14, Font::Weight::semibold), white(0.7),
        [this]() { mediaManager_.addToLibrary(); }, QStringLiteral("addToLibrary"));
    add->setHelp(QStringLiteral("Add to Library"));
    buttons->addSubview(add);
    buttons->addSubview(symbolButton(star_, QStringLiteral("star"), Font::system(14), white(0.6),
        [this]() { mediaManager_.toggleLoved(); }, QStringLiteral("love")));
    buttons->addSubview(symbolButton(backward, QStringLiteral("backward.fill"), Font::system(16), Qt::white,
        [this]() { mediaManager_.previousTrack(); }, QStringLiteral("previous")));
    buttons->addSubview(symbolButton(playPause_, QStringLiteral("play.fill"), Font::system(24), Qt::white,
        [this]() { mediaManager_.togglePlayPause(); }, QStringLiteral("playPause")));
    buttons->addSubview(symbolButton(forward, QStringLiteral("forward.fill"), Font::system(16), Qt::white,
        [this]() { mediaManager_.nextTrack(); }, QStringLiteral("next")));
    trackRow->addSubview(buttons);
    column->addSubview(trackRow);

    // Position row.
    const Font timeFont = Font::system(9, Font::Weight::regular, Font::Design::monospaced);
    auto* positionRow = new ui::HStack(10);
    positionRow->setObjectName(QStringLiteral("positionRow"));
    elapsed_ = new ui::Text(QString(), timeFont, white(0.6));
    elapsed_->setObjectName(QStringLiteral("elapsed"));
    elapsed_->setFrame(35, std::nullopt);
    elapsed_->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    positionRow->addSubview(elapsed_);
    auto* positionControl = new ui::ZStack();
    // The range starts at 0–1; refresh resets it to the track's duration.
    position_ = new ui::Slider(0, 1);
    position_->setObjectName(QStringLiteral("position"));
    position_->setAccentColor(Qt::white);
    position_->setOnChange([this](double value) { mediaManager_.seek(value); });
    positionControl->addSubview(position_);
    // A nearly transparent layer over the slider that turns scroll into seeks; the volume control
    // stacks its catcher in the opposite order.
    auto* positionCatcher = new ScrollGestureView([this](const platform::ScrollEvent& e) { positionScrolled(e); });
    positionCatcher->setObjectName(QStringLiteral("positionScroll"));
    positionCatcher->setOpacity(0.001);
    positionControl->addSubview(positionCatcher);
    positionRow->addSubview(positionControl);
    duration_ = new ui::Text(QString(), timeFont, white(0.6));
    duration_->setObjectName(QStringLiteral("duration"));
    duration_->setFrame(35, std::nullopt);
    duration_->setFrameAlignment(Qt::AlignRight | Qt::AlignVCenter);
    positionRow->addSubview(duration_);
    column->addSubview(positionRow);

    // Volume block.
    auto* volumeBlock = new ui::VStack(5);
    volumeBlock->setPadding(QMarginsF(0, 5, 0, 0));
    auto* volumeControl = new ui::ZStack();
    auto* volumeCatcher = new ScrollGestureView([this](const platform::ScrollEvent& e) { volumeScrolled(e); });
    volumeCatcher->setObjectName(QStringLiteral("volumeScroll"));
    volumeControl->addSubview(volumeCatcher);
    volume_ = new ui::Slider(0, 1);
    volume_->setObjectName(QStringLiteral("volume"));
    volume_->setAccentColor(white(0.5));
    volume_->setFrame(180, 10);
    volume_->setOnChange([this](double value) { hardwareMonitor_.setVolume(value, false); });
    volumeControl->addSubview(volume_);
    volumeBlock->addSubview(volumeControl);
    volumeBlock->addSubview(symbolButton(mute_, QStringLiteral("speaker.wave.2.fill"), Font::system(12), white(0.6),
        [this]() { hardwareMonitor_.toggleMute(false); }, QStringLiteral("mute")));
    column->addSubview(volumeBlock);

    addSubview(column);
}

void NowPlayingView::showArtwork()
{
    artwork_->show(mediaManager_.albumArt());
}

void NowPlayingView::refresh()
{
    ui::View::Batch batch;
    const bool playing = mediaManager_.isPlaying();
    // The visualizer exists only while playing; inserted at index 0 it lies behind the controls.
    if (playing && !visualizer_) {
        visualizer_ = new WaveformVisualizer(true);
        visualizer_->setFrameAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        visualizer_->setZValue(0);
        insertSubview(0, visualizer_);
    } else if (!playing && visualizer_) {
        removeSubview(visualizer_);
        visualizer_ = nullptr;
    }

    // ArtworkView skips the rebuild when the image is unchanged, so calling this on every change
    // is cheap.
    showArtwork();
    title_->setText(mediaManager_.trackName());
    const QString artist = mediaManager_.artistName();
    artist_->setText(artist.isEmpty() ? QStringLiteral("Unknown Artist") : artist);

    const bool loved = mediaManager_.isLoved();
    star_->setName(loved ? QStringLiteral("star.fill") : QStringLiteral("star"));
    star_->setColor(loved ? kYellow : white(0.6));
    playPause_->setName(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));

    elapsed_->setText(formatTime(mediaManager_.currentPosition()));
    duration_->setText(formatTime(mediaManager_.trackDuration()));
    // The range is updated before the value, so the position is set against the current track's
    // duration.
    position_->setRange(0, mediaManager_.trackDuration());
    position_->setValue(mediaManager_.currentPosition());

    volume_->setValue(hardwareMonitor_.currentVolume());
    const bool muted = hardwareMonitor_.isMuted();
    mute_->setName(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
    mute_->setColor(muted ? kRed : white(0.6));
}

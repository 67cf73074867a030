/*
 * Builds the clock face once: a time row, a date line and a sun row that may be hidden. refresh
 * rereads the engine's time and sun times and rewrites the texts. It runs at construction, on the
 * engine's time and sun signals, and when the sun row is switched. The static text functions turn
 * a moment into the shown strings in local time without needing a view.
 */
#include "clock/ClockModeView.h"

#include "clock/ClockManager.h"
#include "ui/Colors.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

namespace {

// Qt's "h" counts 0 to 23 unless a marker shares its format, so the 12-hour
// value is worked out here.
int hour12(const QTime& time)
{
    // Both 0 and 12 become 12, so 00:30 shows hour 12 and 13:05 shows hour 1.
    const int hour = time.hour() % 12;
    return hour == 0 ? 12 : hour;
}

} // namespace

ClockModeView::ClockModeView(ClockManager& clockManager, bool showSunInfo, QGraphicsItem* parent)
    : ui::VStack(8, Qt::AlignHCenter, parent), clockManager_(clockManager), showSunInfo_(showSunInfo)
{
    setObjectName(QStringLiteral("ClockModeView"));
    ui::View::Batch batch;
    setPadding(QMarginsF(0, 20, 0, 0));

    auto* timeRow = new ui::HStack(4, Qt::AlignTop);
    time_ = new ui::Text(QString(), ui::Font::system(48, ui::Font::Weight::thin, ui::Font::Design::rounded).withMonospacedDigits(),
        Qt::white);
    time_->setObjectName(QStringLiteral("ClockModeView.time"));
    period_ = new ui::Text(QStringLiteral("AM"), ui::Font::system(20, ui::Font::Weight::light),
        ui::colors::withOpacity(Qt::white, 0.6));
    period_->setObjectName(QStringLiteral("ClockModeView.period"));
    // The two texts share their first baseline.
    time_->setText(QStringLiteral("12:00:00"));
    // Sample digits are set first so the baselines are measured on real text. The marker is pushed
    // down by the difference, and by nothing when its baseline already sits lower.
    period_->setPadding(QMarginsF(0, std::max<qreal>(0, time_->firstBaseline() - period_->firstBaseline()), 0, 0));
    timeRow->addSubview(time_);
    timeRow->addSubview(period_);
    addSubview(timeRow);

    date_ = new ui::Text(QString(), ui::Font::system(14, ui::Font::Weight::medium), ui::colors::withOpacity(Qt::white, 0.5));
    date_->setObjectName(QStringLiteral("ClockModeView.date"));
    addSubview(date_);

    const ui::Font sunFont = ui::Font::system(12, ui::Font::Weight::medium);
    const QColor sunColor = ui::colors::withOpacity(Qt::white, 0.7);
    sunRow_ = new ui::HStack(20);
    sunRow_->setObjectName(QStringLiteral("ClockModeView.sun"));
    sunRow_->setPadding(QMarginsF(0, 10, 0, 0));
    // Each group is a tinted symbol followed by an empty text, which is returned so refresh can
    // fill it.
    const auto group = [&](const QString& symbol, QColor tint, const QString& name) {
        auto* g = new ui::HStack(4);
        g->addSubview(new ui::Symbol(symbol, sunFont, ui::colors::withOpacity(tint, 0.8)));
        auto* text = new ui::Text(QString(), sunFont, sunColor);
        text->setObjectName(name);
        g->addSubview(text);
        sunRow_->addSubview(g);
        return text;
    };
    sunrise_ = group(QStringLiteral("sunrise.fill"), ui::colors::orange(), QStringLiteral("ClockModeView.sunrise"));
    sunset_ = group(QStringLiteral("sunset.fill"), ui::colors::purple(), QStringLiteral("ClockModeView.sunset"));
    // The row is built even while hidden, so showing it later needs only visibility and a refresh.
    sunRow_->setVisible(showSunInfo_);
    addSubview(sunRow_);

    // Only what these texts show; the engine publishes other changes up to a hundred times a second.
    connect(&clockManager_, &ClockManager::currentTimeChanged, this, &ClockModeView::refresh);
    connect(&clockManager_, &ClockManager::sunriseChanged, this, &ClockModeView::refresh);
    connect(&clockManager_, &ClockManager::sunsetChanged, this, &ClockModeView::refresh);
    refresh();
}

void ClockModeView::setShowSunInfo(bool showSunInfo)
{
    // Passing the same value causes no refresh.
    if (showSunInfo_ == showSunInfo)
        return;
    showSunInfo_ = showSunInfo;
    sunRow_->setVisible(showSunInfo);
    refresh();
}

QString ClockModeView::timeText(const QDateTime& moment)
{
    const QTime time = moment.toLocalTime().time();
    // 14:05:09 gives "2:05:09", with the hour unpadded.
    return QString::asprintf("%d:%02d:%02d", hour12(time), time.minute(), time.second());
}

QString ClockModeView::periodText(const QDateTime& moment, const QLocale& locale)
{
    // Hours below 12 get the locale's text for before noon.
    return moment.toLocalTime().time().hour() < 12 ? locale.amText() : locale.pmText();
}

QString ClockModeView::dateText(const QDateTime& moment, const QLocale& locale)
{
    return locale.toString(moment.toLocalTime().date(), QStringLiteral("dddd, MMMM d"));
}

QString ClockModeView::sunText(const std::optional<QDateTime>& moment, const QLocale& locale)
{
    if (!moment || !moment->isValid())
        return QStringLiteral("--:--");
    const QTime time = moment->toLocalTime().time();
    // 18:42 gives "6:42 " followed by the locale's marker for after noon.
    return QString::asprintf("%d:%02d ", hour12(time), time.minute()) + periodText(*moment, locale);
}

void ClockModeView::refresh()
{
    ui::View::Batch batch;
    // One reading of the time for all three texts.
    const QDateTime now = clockManager_.currentTime();
    time_->setText(timeText(now));
    period_->setText(periodText(now));
    date_->setText(dateText(now));
    // While the row is hidden its texts go stale; setShowSunInfo's refresh updates them when the
    // row is shown again.
    if (showSunInfo_) {
        sunrise_->setText(sunText(clockManager_.sunrise()));
        sunset_->setText(sunText(clockManager_.sunset()));
    }
}

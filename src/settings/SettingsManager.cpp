/*
 * Holds the user's preferences both in memory and in the user-defaults store that platform::shared
 * supplies. The constructor loads each published preference once and falls back to a built-in
 * value when a key is absent or unreadable. Each setter then updates the field, writes the store
 * and calls announce, which emits the property's own signal followed by changed(). View-storage
 * preferences have no fields or signals and go to the store on every read and write. Maps, alarm
 * dates and the city are stored as compact JSON bytes, and the *FromJson functions reject the
 * whole value on any bad member; the launch-at-login flag lives in LoginItemManager rather than
 * the store.
 */
#include "settings/SettingsManager.h"

#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "settings/LoginItemManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Keys of the view-storage preferences, which are plain property names, unlike the k-prefixed keys
// of the published ones.
const QString kSelectedProfileKey = QStringLiteral("selectedProfile");
const QString kPresentationDisableHotCornersKey = QStringLiteral("presentationDisableHotCorners");
const QString kPresentationFlipScrollingKey = QStringLiteral("presentationFlipScrolling");
const QString kPresentationForceDelayKey = QStringLiteral("presentationForceDelay");
const QString kDefaultRestoreScrollingKey = QStringLiteral("defaultRestoreScrolling");
const QString kEnableHUDKey = QStringLiteral("enableHUD");
const QString kEnableHUDVolumeKey = QStringLiteral("enableHUDVolume");
const QString kEnableHUDBrightnessKey = QStringLiteral("enableHUDBrightness");
const QString kEnableHUDKeyboardKey = QStringLiteral("enableHUDKeyboard");
// This is a different key from SettingsManager::kEnableHotZones; the value under that key only
// seeds the fallback for this one.
const QString kEnableHotZonesKey = QStringLiteral("enableHotZones");

// Used only when the store holds no button order at all; a stored order is patched by
// loadButtonOrder instead of being replaced.
QStringList defaultButtonOrder()
{
    return {QStringLiteral("mirror"), QStringLiteral("clock"), QStringLiteral("box"), QStringLiteral("calendar"),
        QStringLiteral("control")};
}

// Shared by the constructor's fallback and resetDefaults, so a fresh store and a reset give the
// same order.
QStringList defaultClockModeOrder()
{
    return {QStringLiteral("Clock"), QStringLiteral("Timer"), QStringLiteral("Stopwatch")};
}

// All three modes are on, matching the three entries of defaultClockModeOrder.
QMap<QString, bool> defaultEnabledClockModes()
{
    return {{QStringLiteral("Clock"), true}, {QStringLiteral("Timer"), true}, {QStringLiteral("Stopwatch"), true}};
}

// Fallback and reset value for timerPresets; the constructor and resetDefaults both use it.
QList<double> defaultTimerPresets()
{
    return {60, 300, 600, 1500};
}

// Any parse error gives nullopt, so callers treat malformed bytes like a missing key and use their
// fallback; a valid document of the wrong shape is checked by each caller.
std::optional<QJsonDocument> parse(const QByteArray& data)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// Compact output keeps the stored bytes free of indentation and newlines.
QByteArray compact(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact);
}

} // namespace

// defaults_ is bound in the initializer list because every load in the body reads through it;
// fields with no initializer in the header get their values only here.
SettingsManager::SettingsManager() : defaults_(platform::shared<platform::Defaults>())
{
    // A value stored under the k-prefixed key becomes the fallback of the view key enableHotZones;
    // with neither key stored, hot zones read as true.
    if (const auto stored = defaults_->boolean(kEnableHotZones))
        hotZonesDefault_ = *stored;
    // loadChoice gives xl both when the key is missing and when the stored string names no
    // MirrorSize.
    mirrorSize_ = loadChoice(kMirrorSize, MirrorSize::xl);
    homeEmptyDelay_ = loadNumber(kHomeEmptyDelay, 0);
    homeSearchDelay_ = loadNumber(kHomeSearchDelay, 30);
    musicDelay_ = loadNumber(kMusicDelay, 0);
    settingsDelay_ = loadNumber(kSettingsDelay, 3);
    mirrorDelay_ = loadNumber(kMirrorDelay, 1);
    clockDelay_ = loadNumber(kClockDelay, 3);
    boxDelay_ = loadNumber(kBoxDelay, 60);
    boxEmptyDelay_ = loadNumber(kBoxEmptyDelay, 0.5);
    showMirrorButton_ = loadSwitch(kShowMirrorButton, true);
    showClockButton_ = loadSwitch(kShowClockButton, true);
    showBoxButton_ = loadSwitch(kShowBoxButton, true);
    showControlCenterButton_ = loadSwitch(kShowControlCenterButton, true);
    showCalendarButton_ = loadSwitch(kShowCalendarButton, true);
    enableClipboardBox_ = loadSwitch(kBoxClipboardEnabled, true);
    boxRetentionHours_ = loadNumber(kBoxRetentionHours, 8);
    clearBoxOnExit_ = loadSwitch(kBoxClearOnExit, false);
    // Unlike the other lists, the button order is completed with any missing items rather than
    // taken as stored.
    buttonOrder_ = loadButtonOrder();
    searchGoogle_ = loadSwitch(kSearchGoogle, true);
    useWaveformForDictation_ = loadSwitch(kUseWaveformForDictation, true);
    searchFiles_ = loadSwitch(kSearchFiles, true);
    searchSystem_ = loadSwitch(kSearchSystem, true);
    boxSingleClickAction_ = loadChoice(kBoxSingleClickAction, BoxClickAction::select);
    boxDoubleClickAction_ = loadChoice(kBoxDoubleClickAction, BoxClickAction::copy);
    showMediaRow_ = loadSwitch(kShowMediaRow, true);
    leftNotchAction_ = loadChoice(kLeftNotchAction, NotchHotCornerAction::none);
    rightNotchAction_ = loadChoice(kRightNotchAction, NotchHotCornerAction::none);
    // The loadJson overload is chosen by the fallback's type, and that choice decides which parser
    // reads the bytes.
    savedHotCorners_ = loadJson(kSavedHotCorners, QMap<QString, qint64>{});
    windowScale_ = loadNumber(kWindowScale, 1.0);
    clockModeOrder_ = loadTextList(kClockModeOrder, defaultClockModeOrder());
    defaultClockMode_ = loadText(kDefaultClockMode, QStringLiteral("Clock"));
    enabledClockModes_ = loadJson(kEnabledClockModes, defaultEnabledClockModes());
    showSunriseSunset_ = loadSwitch(kShowSunriseSunset, true);
    timerPresets_ = loadNumberList(kTimerPresets, defaultTimerPresets());
    internalAlarms_ = loadJson(kInternalAlarms, QList<QDateTime>{});
    selectedCity_ = loadJson(kSelectedCity, defaultCity());
    // Read from the system's registration rather than the store, so a change made outside the app
    // shows up at the next construction.
    launchAtLogin_ = LoginItemManager::shared().isEnabled();
}

SettingsManager::~SettingsManager() = default;

// signal is a pointer to one of this class's signals; it fires first, and changed() fires after it
// for every announcement.
void SettingsManager::announce(void (SettingsManager::*signal)())
{
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

// ---- view storage

bool SettingsManager::viewBool(const QString& key, bool fallback) const
{
    // Reads the store on every call with no cached field, so a value written by another holder of
    // the store is seen at once.
    return defaults_->boolean(key).value_or(fallback);
}

SettingsManager::AppProfile SettingsManager::selectedProfile() const
{
    // A missing key or a string that fromRawValue does not recognise both give
    // AppProfile::default_.
    return settings::fromRawValue<AppProfile>(defaults_->string(kSelectedProfileKey).value_or(QString()))
        .value_or(AppProfile::default_);
}

void SettingsManager::setSelectedProfile(AppProfile value)
{
    // Writes the enum's raw string without touching any field or signal; readers pick up the value
    // on their next call.
    defaults_->setString(kSelectedProfileKey, settings::rawValue(value));
}

bool SettingsManager::presentationDisableHotCorners() const
{
    return viewBool(kPresentationDisableHotCornersKey, true);
}

void SettingsManager::setPresentationDisableHotCorners(bool value)
{
    defaults_->setBool(kPresentationDisableHotCornersKey, value);
}

bool SettingsManager::presentationFlipScrolling() const
{
    return viewBool(kPresentationFlipScrollingKey, true);
}

void SettingsManager::setPresentationFlipScrolling(bool value)
{
    defaults_->setBool(kPresentationFlipScrollingKey, value);
}

bool SettingsManager::presentationForceDelay() const
{
    return viewBool(kPresentationForceDelayKey, true);
}

void SettingsManager::setPresentationForceDelay(bool value)
{
    defaults_->setBool(kPresentationForceDelayKey, value);
}

bool SettingsManager::defaultRestoreScrolling() const
{
    return viewBool(kDefaultRestoreScrollingKey, false);
}

void SettingsManager::setDefaultRestoreScrolling(bool value)
{
    defaults_->setBool(kDefaultRestoreScrollingKey, value);
}

bool SettingsManager::enableHUD() const
{
    return viewBool(kEnableHUDKey, true);
}

void SettingsManager::setEnableHUD(bool value)
{
    defaults_->setBool(kEnableHUDKey, value);
}

bool SettingsManager::enableHUDVolume() const
{
    return viewBool(kEnableHUDVolumeKey, true);
}

void SettingsManager::setEnableHUDVolume(bool value)
{
    defaults_->setBool(kEnableHUDVolumeKey, value);
}

bool SettingsManager::enableHUDBrightness() const
{
    return viewBool(kEnableHUDBrightnessKey, true);
}

void SettingsManager::setEnableHUDBrightness(bool value)
{
    defaults_->setBool(kEnableHUDBrightnessKey, value);
}

bool SettingsManager::enableHUDKeyboard() const
{
    return viewBool(kEnableHUDKeyboardKey, true);
}

void SettingsManager::setEnableHUDKeyboard(bool value)
{
    defaults_->setBool(kEnableHUDKeyboardKey, value);
}

bool SettingsManager::enableHotZones() const
{
    // The fallback is hotZonesDefault_, fixed at construction, not a constant: a value under
    // kEnableHotZones can make an unset view key read false.
    return viewBool(kEnableHotZonesKey, hotZonesDefault_);
}

void SettingsManager::setEnableHotZones(bool value)
{
    // Writes only the view key; the k-prefixed key that seeded hotZonesDefault_ stays as it was.
    defaults_->setBool(kEnableHotZonesKey, value);
}

// ---- counters

void SettingsManager::setDemoTrigger(qint64 value)
{
    // The demo counters are kept only in memory; nothing reaches the store.
    demoTrigger_ = value;
    announce(&SettingsManager::demoTriggerChanged);
}

void SettingsManager::setDemoStep(qint64 value)
{
    demoStep_ = value;
    announce(&SettingsManager::demoStepChanged);
}

// ---- published preferences

void SettingsManager::setMirrorSize(MirrorSize value)
{
    // Field, store and signal are updated in that order, even when value equals the current one,
    // so listeners hear repeated assignments too.
    mirrorSize_ = value;
    // Enums are stored as their raw string, the form loadChoice parses back.
    defaults_->setString(kMirrorSize, settings::rawValue(value));
    announce(&SettingsManager::mirrorSizeChanged);
}

void SettingsManager::setHomeEmptyDelay(double value)
{
    homeEmptyDelay_ = value;
    // Delays are stored as doubles with no range check; any value, including negatives, is kept
    // and announced.
    defaults_->setDouble(kHomeEmptyDelay, value);
    announce(&SettingsManager::homeEmptyDelayChanged);
}

void SettingsManager::setHomeSearchDelay(double value)
{
    homeSearchDelay_ = value;
    defaults_->setDouble(kHomeSearchDelay, value);
    announce(&SettingsManager::homeSearchDelayChanged);
}

void SettingsManager::setMusicDelay(double value)
{
    musicDelay_ = value;
    defaults_->setDouble(kMusicDelay, value);
    announce(&SettingsManager::musicDelayChanged);
}

void SettingsManager::setSettingsDelay(double value)
{
    settingsDelay_ = value;
    defaults_->setDouble(kSettingsDelay, value);
    announce(&SettingsManager::settingsDelayChanged);
}

void SettingsManager::setMirrorDelay(double value)
{
    mirrorDelay_ = value;
    defaults_->setDouble(kMirrorDelay, value);
    announce(&SettingsManager::mirrorDelayChanged);
}

void SettingsManager::setClockDelay(double value)
{
    clockDelay_ = value;
    defaults_->setDouble(kClockDelay, value);
    announce(&SettingsManager::clockDelayChanged);
}

void SettingsManager::setBoxDelay(double value)
{
    boxDelay_ = value;
    defaults_->setDouble(kBoxDelay, value);
    announce(&SettingsManager::boxDelayChanged);
}

void SettingsManager::setBoxEmptyDelay(double value)
{
    boxEmptyDelay_ = value;
    defaults_->setDouble(kBoxEmptyDelay, value);
    announce(&SettingsManager::boxEmptyDelayChanged);
}

void SettingsManager::setShowMirrorButton(bool value)
{
    showMirrorButton_ = value;
    defaults_->setBool(kShowMirrorButton, value);
    announce(&SettingsManager::showMirrorButtonChanged);
}

void SettingsManager::setShowClockButton(bool value)
{
    showClockButton_ = value;
    defaults_->setBool(kShowClockButton, value);
    announce(&SettingsManager::showClockButtonChanged);
}

void SettingsManager::setShowBoxButton(bool value)
{
    showBoxButton_ = value;
    defaults_->setBool(kShowBoxButton, value);
    announce(&SettingsManager::showBoxButtonChanged);
}

void SettingsManager::setShowControlCenterButton(bool value)
{
    showControlCenterButton_ = value;
    defaults_->setBool(kShowControlCenterButton, value);
    announce(&SettingsManager::showControlCenterButtonChanged);
}

void SettingsManager::setShowCalendarButton(bool value)
{
    showCalendarButton_ = value;
    defaults_->setBool(kShowCalendarButton, value);
    announce(&SettingsManager::showCalendarButtonChanged);
}

void SettingsManager::setEnableClipboardBox(bool value)
{
    enableClipboardBox_ = value;
    defaults_->setBool(kBoxClipboardEnabled, value);
    announce(&SettingsManager::enableClipboardBoxChanged);
}

void SettingsManager::setBoxRetentionHours(double value)
{
    boxRetentionHours_ = value;
    defaults_->setDouble(kBoxRetentionHours, value);
    announce(&SettingsManager::boxRetentionHoursChanged);
}

void SettingsManager::setClearBoxOnExit(bool value)
{
    clearBoxOnExit_ = value;
    defaults_->setBool(kBoxClearOnExit, value);
    announce(&SettingsManager::clearBoxOnExitChanged);
}

void SettingsManager::setButtonOrder(const QStringList& value)
{
    buttonOrder_ = value;
    // Stored exactly as given; if calendar or control is absent, loadButtonOrder appends it at the
    // next construction.
    defaults_->setStringList(kButtonOrder, value);
    announce(&SettingsManager::buttonOrderChanged);
}

void SettingsManager::setSearchGoogle(bool value)
{
    searchGoogle_ = value;
    defaults_->setBool(kSearchGoogle, value);
    announce(&SettingsManager::searchGoogleChanged);
}

void SettingsManager::setUseWaveformForDictation(bool value)
{
    useWaveformForDictation_ = value;
    defaults_->setBool(kUseWaveformForDictation, value);
    announce(&SettingsManager::useWaveformForDictationChanged);
}

void SettingsManager::setSearchFiles(bool value)
{
    searchFiles_ = value;
    defaults_->setBool(kSearchFiles, value);
    announce(&SettingsManager::searchFilesChanged);
}

void SettingsManager::setSearchSystem(bool value)
{
    searchSystem_ = value;
    defaults_->setBool(kSearchSystem, value);
    announce(&SettingsManager::searchSystemChanged);
}

void SettingsManager::setBoxSingleClickAction(BoxClickAction value)
{
    boxSingleClickAction_ = value;
    // Stored as the raw string; an unknown string read back later falls to select.
    defaults_->setString(kBoxSingleClickAction, settings::rawValue(value));
    announce(&SettingsManager::boxSingleClickActionChanged);
}

void SettingsManager::setBoxDoubleClickAction(BoxClickAction value)
{
    boxDoubleClickAction_ = value;
    defaults_->setString(kBoxDoubleClickAction, settings::rawValue(value));
    announce(&SettingsManager::boxDoubleClickActionChanged);
}

void SettingsManager::setShowMediaRow(bool value)
{
    showMediaRow_ = value;
    defaults_->setBool(kShowMediaRow, value);
    announce(&SettingsManager::showMediaRowChanged);
}

void SettingsManager::setLeftNotchAction(NotchHotCornerAction value)
{
    leftNotchAction_ = value;
    defaults_->setString(kLeftNotchAction, settings::rawValue(value));
    announce(&SettingsManager::leftNotchActionChanged);
}

void SettingsManager::setRightNotchAction(NotchHotCornerAction value)
{
    rightNotchAction_ = value;
    defaults_->setString(kRightNotchAction, settings::rawValue(value));
    announce(&SettingsManager::rightNotchActionChanged);
}

void SettingsManager::setSavedHotCorners(const QMap<QString, qint64>& value)
{
    savedHotCorners_ = value;
    // Stored as JSON bytes rather than a native map; hotCornersFromJson must accept every form
    // toJson writes.
    writeJson(kSavedHotCorners, toJson(value));
    announce(&SettingsManager::savedHotCornersChanged);
}

void SettingsManager::setWindowScale(double value)
{
    windowScale_ = value;
    defaults_->setDouble(kWindowScale, value);
    announce(&SettingsManager::windowScaleChanged);
}

void SettingsManager::setClockModeOrder(const QStringList& value)
{
    clockModeOrder_ = value;
    defaults_->setStringList(kClockModeOrder, value);
    announce(&SettingsManager::clockModeOrderChanged);
}

void SettingsManager::setDefaultClockMode(const QString& value)
{
    defaultClockMode_ = value;
    defaults_->setString(kDefaultClockMode, value);
    // Any string is accepted and stored as is.
    announce(&SettingsManager::defaultClockModeChanged);
}

void SettingsManager::setEnabledClockModes(const QMap<QString, bool>& value)
{
    enabledClockModes_ = value;
    // Stored as a JSON object of booleans, the form clockModesFromJson insists on.
    writeJson(kEnabledClockModes, toJson(value));
    announce(&SettingsManager::enabledClockModesChanged);
}

void SettingsManager::setShowSunriseSunset(bool value)
{
    showSunriseSunset_ = value;
    defaults_->setBool(kShowSunriseSunset, value);
    announce(&SettingsManager::showSunriseSunsetChanged);
}

void SettingsManager::setTimerPresets(const QList<double>& value)
{
    timerPresets_ = value;
    // Stored as a native number list and read back by loadNumberList.
    defaults_->setNumberList(kTimerPresets, value);
    announce(&SettingsManager::timerPresetsChanged);
}

void SettingsManager::setInternalAlarms(const QList<QDateTime>& value)
{
    internalAlarms_ = value;
    // Each date is written as a number of seconds from platform::secondsSinceReferenceDate, the
    // form datesFromJson reads back.
    writeJson(kInternalAlarms, toJson(value));
    announce(&SettingsManager::internalAlarmsChanged);
}

void SettingsManager::setSelectedCity(const City& value)
{
    selectedCity_ = value;
    // City writes its own members through City::toJson; cityFromJson must be able to read them
    // back.
    writeJson(kSelectedCity, toJson(value));
    announce(&SettingsManager::selectedCityChanged);
}

void SettingsManager::setLaunchAtLogin(bool value)
{
    // Set and announced before the system call, so listeners see the new value at once. Example:
    // value true and registration fails: listeners hear true, the error is logged, isEnabled
    // returns false, and a second launchAtLoginChanged carries false.
    launchAtLogin_ = value;
    announce(&SettingsManager::launchAtLoginChanged);
    // setIsEnabled returns nothing; isEnabled is the only way to learn whether the switch took.
    LoginItemManager::shared().setIsEnabled(value);
    const bool actual = LoginItemManager::shared().isEnabled();
    if (actual != value) {
        // Nothing is written to the store, because the system registration is the only record.
        launchAtLogin_ = actual;
        announce(&SettingsManager::launchAtLoginChanged);
    }
}

void SettingsManager::resetDefaults()
{
    // Each call goes through the public setter, so each published reset writes the store and emits
    // its own signal and changed(), 27 times in all. Properties that are not set here, such as
    // mirrorSize, buttonOrder, the box click actions, boxRetentionHours, showControlCenterButton,
    // showCalendarButton, savedHotCorners, internalAlarms and launchAtLogin, keep their values.
    setHomeEmptyDelay(0);
    setHomeSearchDelay(30);
    setMusicDelay(0);
    setSettingsDelay(3);
    setMirrorDelay(1);
    setClockDelay(3);
    setBoxDelay(60);
    setBoxEmptyDelay(0.5);
    setShowMirrorButton(true);
    setShowClockButton(true);
    setShowBoxButton(true);
    setEnableClipboardBox(true);
    setClearBoxOnExit(false);
    setShowMediaRow(true);
    // enableHUD and enableHotZones are view storage, so these two writes emit nothing; the HUD
    // volume, brightness and keyboard switches are not set here.
    setEnableHUD(true);
    // Writes true under the view key, which from then on takes precedence over hotZonesDefault_.
    setEnableHotZones(true);
    setLeftNotchAction(NotchHotCornerAction::none);
    setRightNotchAction(NotchHotCornerAction::none);
    setUseWaveformForDictation(true);
    setSearchGoogle(true);
    setSearchFiles(true);
    setSearchSystem(true);
    setWindowScale(1.0);
    setClockModeOrder(defaultClockModeOrder());
    setDefaultClockMode(QStringLiteral("Clock"));
    setEnabledClockModes(defaultEnabledClockModes());
    setShowSunriseSunset(true);
    setTimerPresets(defaultTimerPresets());
    setSelectedCity(defaultCity());
}

SettingsManager::City SettingsManager::defaultCity()
{
    // The first city whose id is Current wins; cities.value(0) gives a default-constructed City
    // when the list is empty, so the lookup never indexes out of range.
    const auto& cities = availableCities();
    for (const City& city : cities) {
        if (city.id == QLatin1String("Current"))
            return city;
    }
    return cities.value(0);
}

// ---- loading

double SettingsManager::loadNumber(const QString& key, double fallback) const
{
    // Like the other load helpers, returns fallback whenever the store's accessor yields nothing
    // for key.
    return defaults_->number(key).value_or(fallback);
}

bool SettingsManager::loadSwitch(const QString& key, bool fallback) const
{
    return defaults_->boolean(key).value_or(fallback);
}

QStringList SettingsManager::loadTextList(const QString& key, const QStringList& fallback) const
{
    return defaults_->stringArray(key).value_or(fallback);
}

QList<double> SettingsManager::loadNumberList(const QString& key, const QList<double>& fallback) const
{
    return defaults_->numberArray(key).value_or(fallback);
}

QString SettingsManager::loadText(const QString& key, const QString& fallback) const
{
    return defaults_->string(key).value_or(fallback);
}

template <class T>
T SettingsManager::loadChoice(const QString& key, T fallback) const
{
    // A missing key is replaced by the fallback's raw string before parsing, so a missing value
    // and an unrecognised stored string both end in fallback.
    const QString text = defaults_->string(key).value_or(settings::rawValue(fallback));
    return settings::fromRawValue<T>(text).value_or(fallback);
}

QMap<QString, qint64> SettingsManager::loadJson(const QString& key, const QMap<QString, qint64>& fallback) const
{
    const auto data = defaults_->data(key);
    // Absent data and bytes that fail hotCornersFromJson both give the fallback; the bad bytes are
    // neither reported nor overwritten.
    return data ? hotCornersFromJson(*data).value_or(fallback) : fallback;
}

QMap<QString, bool> SettingsManager::loadJson(const QString& key, const QMap<QString, bool>& fallback) const
{
    const auto data = defaults_->data(key);
    return data ? clockModesFromJson(*data).value_or(fallback) : fallback;
}

QList<QDateTime> SettingsManager::loadJson(const QString& key, const QList<QDateTime>& fallback) const
{
    const auto data = defaults_->data(key);
    return data ? datesFromJson(*data).value_or(fallback) : fallback;
}

SettingsManager::City SettingsManager::loadJson(const QString& key, const City& fallback) const
{
    const auto data = defaults_->data(key);
    return data ? cityFromJson(*data).value_or(fallback) : fallback;
}

// A missing key gives the full default order; a stored list keeps its order and gains calendar,
// then control, at the end when absent. Example: ["clock","mirror"] becomes
// ["clock","mirror","calendar","control"], while a stored empty list becomes
// ["calendar","control"] with mirror, clock and box still missing. The patched list is not written
// back.
QStringList SettingsManager::loadButtonOrder() const
{
    auto order = defaults_->stringArray(kButtonOrder);
    if (!order)
        return defaultButtonOrder();
    // Older stores predate these two launcher items.
    if (!order->contains(QStringLiteral("calendar")))
        order->append(QStringLiteral("calendar"));
    if (!order->contains(QStringLiteral("control")))
        order->append(QStringLiteral("control"));
    return *order;
}

// ---- JSON forms

void SettingsManager::writeJson(const QString& key, const QByteArray& json)
{
    // Every JSON-valued preference is stored through here as raw bytes.
    defaults_->setData(key, json);
}

QByteArray SettingsManager::toJson(const QMap<QString, qint64>& value)
{
    QJsonObject object;
    // QMap iterates in key order and QJsonObject keeps its keys sorted, so equal maps serialise to
    // identical bytes.
    for (auto it = value.begin(); it != value.end(); ++it)
        object.insert(it.key(), QJsonValue(it.value()));
    return compact(QJsonDocument(object));
}

QByteArray SettingsManager::toJson(const QMap<QString, bool>& value)
{
    QJsonObject object;
    for (auto it = value.begin(); it != value.end(); ++it)
        object.insert(it.key(), it.value());
    return compact(QJsonDocument(object));
}

QByteArray SettingsManager::toJson(const QList<QDateTime>& value)
{
    QJsonArray array;
    // The list order is kept, and each date becomes a single number.
    for (const QDateTime& date : value)
        array.append(platform::secondsSinceReferenceDate(date));
    return compact(QJsonDocument(array));
}

QByteArray SettingsManager::toJson(const City& value)
{
    return compact(QJsonDocument(value.toJson()));
}

// A non-object document, or any member that is not a whole number within qint64, rejects the
// entire map, so the caller's fallback replaces all entries rather than only the bad one.
std::optional<QMap<QString, qint64>> SettingsManager::hotCornersFromJson(const QByteArray& data)
{
    const auto document = parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    QMap<QString, qint64> out;
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (!v.isDouble())
            return std::nullopt;
        // An integer member: whole and within 64 bits (1.5 and true are refused).
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        const qint64 integer = v.toInteger(sentinel);
        if (integer == sentinel && v.toDouble() != static_cast<double>(sentinel))
            return std::nullopt;
        out.insert(it.key(), integer);
    }
    return out;
}

std::optional<QMap<QString, bool>> SettingsManager::clockModesFromJson(const QByteArray& data)
{
    const auto document = parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    QMap<QString, bool> out;
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A number such as 1 or a string such as "true" is refused; only JSON true or false
        // passes.
        if (!it.value().isBool())
            return std::nullopt;
        out.insert(it.key(), it.value().toBool());
    }
    return out;
}

std::optional<QList<QDateTime>> SettingsManager::datesFromJson(const QByteArray& data)
{
    const auto document = parse(data);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<QDateTime> out;
    for (const QJsonValue& v : document->array()) {
        // Each element must be a finite number, and one bad element rejects the whole list.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return std::nullopt;
        out.append(platform::dateFromReferenceSeconds(v.toDouble()));
    }
    return out;
}

std::optional<SettingsManager::City> SettingsManager::cityFromJson(const QByteArray& data)
{
    const auto document = parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    // Only the top-level shape is checked here; member checks are left to City::fromJson.
    return City::fromJson(document->object());
}

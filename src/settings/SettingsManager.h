/*
 * Declares the shared preference object: each published preference has a cached field, a getter, a
 * write-through setter and its own signal, while view-storage preferences have only a getter and
 * setter over the store. The store keys, the JSON converters and the default city are public
 * statics, usable without an instance. Private load helpers fill the fields once in the
 * constructor, and announce pairs every property signal with changed().
 */
#pragma once

#include "settings/SettingsOptions.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
// Forward-declared, because the class holds it only through std::shared_ptr.
class Defaults;
}

// The one store of the user's preferences. Published preferences are written
// through to the user-defaults store on every assignment (also of an unchanged
// value) and announce themselves; view-storage preferences read and write
// their key directly and announce nothing on the store.
class SettingsManager : public QObject {
    Q_OBJECT
public:
    using AppProfile = settings::AppProfile;
    using BoxClickAction = settings::BoxClickAction;
    using NotchHotCornerAction = settings::NotchHotCornerAction;
    using MirrorSize = settings::MirrorSize;
    using City = settings::City;

    // Loads every published preference from the store and queries the login-item state once;
    // nothing is reloaded later, so store writes made elsewhere do not reach the cached fields.
    SettingsManager();
    ~SettingsManager() override;

    // Forwards to settings::availableCities; defaultCity picks from this same list.
    static const QList<City>& availableCities() { return settings::availableCities(); }

    // View storage, under the property's own name.
    AppProfile selectedProfile() const;
    // Setters in this group write only the store and emit no signal, so code that shows these
    // values has to read them again to see a change.
    void setSelectedProfile(AppProfile value);
    bool presentationDisableHotCorners() const;
    void setPresentationDisableHotCorners(bool value);
    bool presentationFlipScrolling() const;
    void setPresentationFlipScrolling(bool value);
    bool presentationForceDelay() const;
    void setPresentationForceDelay(bool value);
    bool defaultRestoreScrolling() const;
    void setDefaultRestoreScrolling(bool value);
    bool enableHUD() const;
    void setEnableHUD(bool value);
    bool enableHUDVolume() const;
    void setEnableHUDVolume(bool value);
    bool enableHUDBrightness() const;
    void setEnableHUDBrightness(bool value);
    bool enableHUDKeyboard() const;
    void setEnableHUDKeyboard(bool value);
    // When the view key is unset, falls back to the value stored under kEnableHotZones at
    // construction, and then to true.
    bool enableHotZones() const;
    void setEnableHotZones(bool value);

    // The scripted demo's counters; not stored.
    qint64 demoTrigger() const { return demoTrigger_; }
    // Announces even when the value is unchanged; the counter lives only as long as this object.
    void setDemoTrigger(qint64 value);
    qint64 demoStep() const { return demoStep_; }
    void setDemoStep(qint64 value);

    // Published preferences, written through.
    MirrorSize mirrorSize() const { return mirrorSize_; }
    // Each published setter assigns, writes the store and announces in that order, with no
    // equality check.
    void setMirrorSize(MirrorSize value);
    double homeEmptyDelay() const { return homeEmptyDelay_; }
    void setHomeEmptyDelay(double value);
    double homeSearchDelay() const { return homeSearchDelay_; }
    void setHomeSearchDelay(double value);
    double musicDelay() const { return musicDelay_; }
    void setMusicDelay(double value);
    double settingsDelay() const { return settingsDelay_; }
    void setSettingsDelay(double value);
    double mirrorDelay() const { return mirrorDelay_; }
    void setMirrorDelay(double value);
    double clockDelay() const { return clockDelay_; }
    void setClockDelay(double value);
    double boxDelay() const { return boxDelay_; }
    void setBoxDelay(double value);
    double boxEmptyDelay() const { return boxEmptyDelay_; }
    void setBoxEmptyDelay(double value);
    bool showMirrorButton() const { return showMirrorButton_; }
    void setShowMirrorButton(bool value);
    bool showClockButton() const { return showClockButton_; }
    void setShowClockButton(bool value);
    bool showBoxButton() const { return showBoxButton_; }
    void setShowBoxButton(bool value);
    bool showControlCenterButton() const { return showControlCenterButton_; }
    void setShowControlCenterButton(bool value);
    bool showCalendarButton() const { return showCalendarButton_; }
    void setShowCalendarButton(bool value);
    bool enableClipboardBox() const { return enableClipboardBox_; }
    void setEnableClipboardBox(bool value);
    double boxRetentionHours() const { return boxRetentionHours_; }
    void setBoxRetentionHours(double value);
    bool clearBoxOnExit() const { return clearBoxOnExit_; }
    void setClearBoxOnExit(bool value);
    QStringList buttonOrder() const { return buttonOrder_; }
    // At the next construction, the stored list gains calendar and control if either is missing.
    void setButtonOrder(const QStringList& value);
    bool searchGoogle() const { return searchGoogle_; }
    void setSearchGoogle(bool value);
    bool useWaveformForDictation() const { return useWaveformForDictation_; }
    void setUseWaveformForDictation(bool value);
    bool searchFiles() const { return searchFiles_; }
    void setSearchFiles(bool value);
    bool searchSystem() const { return searchSystem_; }
    void setSearchSystem(bool value);
    BoxClickAction boxSingleClickAction() const { return boxSingleClickAction_; }
    void setBoxSingleClickAction(BoxClickAction value);
    BoxClickAction boxDoubleClickAction() const { return boxDoubleClickAction_; }
    void setBoxDoubleClickAction(BoxClickAction value);
    bool showMediaRow() const { return showMediaRow_; }
    void setShowMediaRow(bool value);
    NotchHotCornerAction leftNotchAction() const { return leftNotchAction_; }
    void setLeftNotchAction(NotchHotCornerAction value);
    NotchHotCornerAction rightNotchAction() const { return rightNotchAction_; }
    void setRightNotchAction(NotchHotCornerAction value);
    QMap<QString, qint64> savedHotCorners() const { return savedHotCorners_; }
    // Values are whole 64-bit numbers; on load, a single non-integer member discards the whole
    // stored map.
    void setSavedHotCorners(const QMap<QString, qint64>& value);
    double windowScale() const { return windowScale_; }
    void setWindowScale(double value);
    QStringList clockModeOrder() const { return clockModeOrder_; }
    void setClockModeOrder(const QStringList& value);
    QString defaultClockMode() const { return defaultClockMode_; }
    void setDefaultClockMode(const QString& value);
    QMap<QString, bool> enabledClockModes() const { return enabledClockModes_; }
    // Stored as JSON booleans; loading needs every member to be true or false.
    void setEnabledClockModes(const QMap<QString, bool>& value);
    bool showSunriseSunset() const { return showSunriseSunset_; }
    void setShowSunriseSunset(bool value);
    QList<double> timerPresets() const { return timerPresets_; }
    // Stored as a number list; a missing list loads as the four built-in presets.
    void setTimerPresets(const QList<double>& value);
    QList<QDateTime> internalAlarms() const { return internalAlarms_; }
    // Each date is stored as one finite number of seconds counted by
    // platform::secondsSinceReferenceDate.
    void setInternalAlarms(const QList<QDateTime>& value);
    City selectedCity() const { return selectedCity_; }
    // Stored as City's JSON object; a missing or unparsable entry loads as defaultCity().
    void setSelectedCity(const City& value);

    // Kept in the system's login-item registration; an assignment reads the
    // real state back, so a failed switch never shows as on.
    bool launchAtLogin() const { return launchAtLogin_; }
    // May emit launchAtLoginChanged twice: once for value, and again if the state read back
    // differs.
    void setLaunchAtLogin(bool value);

    // Restores built-in values for most published preferences plus enableHUD and enableHotZones,
    // one setter at a time, each emitting its own signals.
    void resetDefaults();

    // The keys of the user-defaults store.
    inline static const QString kHomeEmptyDelay = QStringLiteral("kHomeEmptyDelay");
    // Each key names one published preference's stored value; changing a string leaves values
    // already stored under the old one unread.
    inline static const QString kHomeSearchDelay = QStringLiteral("kHomeSearchDelay");
    inline static const QString kMusicDelay = QStringLiteral("kMusicDelay");
    inline static const QString kSettingsDelay = QStringLiteral("kSettingsDelay");
    inline static const QString kMirrorDelay = QStringLiteral("kMirrorDelay");
    inline static const QString kClockDelay = QStringLiteral("kClockDelay");
    inline static const QString kBoxDelay = QStringLiteral("kBoxDelay");
    inline static const QString kBoxEmptyDelay = QStringLiteral("kBoxEmptyDelay");
    inline static const QString kShowMirrorButton = QStringLiteral("kShowMirrorButton");
    inline static const QString kShowClockButton = QStringLiteral("kShowClockButton");
    inline static const QString kShowBoxButton = QStringLiteral("kShowBoxButton");
    inline static const QString kShowCalendarButton = QStringLiteral("kShowCalendarButton");
    inline static const QString kShowControlCenterButton = QStringLiteral("kShowControlCenterButton");
    inline static const QString kBoxClipboardEnabled = QStringLiteral("kBoxClipboardEnabled");
    inline static const QString kBoxClearOnExit = QStringLiteral("kBoxClearOnExit");
    inline static const QString kBoxSingleClickAction = QStringLiteral("kBoxSingleClickAction");
    inline static const QString kBoxDoubleClickAction = QStringLiteral("kBoxDoubleClickAction");
    inline static const QString kBoxRetentionHours = QStringLiteral("kBoxRetentionHours");
    inline static const QString kShowMediaRow = QStringLiteral("kShowMediaRow");
    // Read only at construction, to seed the fallback of the view key enableHotZones; no setter
    // here writes it.
    inline static const QString kEnableHotZones = QStringLiteral("kEnableHotZones");
    inline static const QString kButtonOrder = QStringLiteral("kButtonOrder");
    inline static const QString kSearchGoogle = QStringLiteral("kSearchGoogle");
    inline static const QString kSearchFiles = QStringLiteral("kSearchFiles");
    inline static const QString kSearchSystem = QStringLiteral("kSearchSystem");
    inline static const QString kUseWaveformForDictation = QStringLiteral("kUseWaveformForDictation");
    inline static const QString kLeftNotchAction = QStringLiteral("kLeftNotchAction");
    inline static const QString kRightNotchAction = QStringLiteral("kRightNotchAction");
    inline static const QString kSavedHotCorners = QStringLiteral("kSavedHotCorners");
    inline static const QString kWindowScale = QStringLiteral("kWindowScale");
    inline static const QString kMirrorSize = QStringLiteral("kMirrorSize");
    inline static const QString kClockModeOrder = QStringLiteral("kClockModeOrder");
    inline static const QString kEnabledClockModes = QStringLiteral("kEnabledClockModes");
    inline static const QString kShowSunriseSunset = QStringLiteral("kShowSunriseSunset");
    inline static const QString kTimerPresets = QStringLiteral("kTimerPresets");
    inline static const QString kInternalAlarms = QStringLiteral("kInternalAlarms");
    inline static const QString kSelectedCity = QStringLiteral("kSelectedCity");
    inline static const QString kDefaultClockMode = QStringLiteral("kDefaultClockMode");

    // The JSON forms of the stored maps, lists and the city.
    static QByteArray toJson(const QMap<QString, qint64>& value);
    // Each toJson writes compact JSON that the matching *FromJson function reads back; the
    // FromJson forms return nullopt rather than a partial value.
    static QByteArray toJson(const QMap<QString, bool>& value);
    static QByteArray toJson(const QList<QDateTime>& value);
    static QByteArray toJson(const City& value);
    // Refuses anything but an object whose members are all whole numbers within qint64.
    static std::optional<QMap<QString, qint64>> hotCornersFromJson(const QByteArray& data);
    static std::optional<QMap<QString, bool>> clockModesFromJson(const QByteArray& data);
    // Refuses anything but an array whose elements are all finite numbers.
    static std::optional<QList<QDateTime>> datesFromJson(const QByteArray& data);
    // Requires a JSON object; further checks belong to City::fromJson.
    static std::optional<City> cityFromJson(const QByteArray& data);

    // The first city with id "Current", else the first city.
    static City defaultCity();

Q_SIGNALS:
    // After every assignment of a published property.
    void changed();
    // Both demo counters also trigger changed() through announce, though neither is stored.
    void demoTriggerChanged();
    void demoStepChanged();
    void mirrorSizeChanged();
    void homeEmptyDelayChanged();
    void homeSearchDelayChanged();
    void musicDelayChanged();
    void settingsDelayChanged();
    void mirrorDelayChanged();
    void clockDelayChanged();
    void boxDelayChanged();
    void boxEmptyDelayChanged();
    void showMirrorButtonChanged();
    void showClockButtonChanged();
    void showBoxButtonChanged();
    void showControlCenterButtonChanged();
    void showCalendarButtonChanged();
    void enableClipboardBoxChanged();
    void boxRetentionHoursChanged();
    void clearBoxOnExitChanged();
    void buttonOrderChanged();
    void searchGoogleChanged();
    void useWaveformForDictationChanged();
    void searchFilesChanged();
    void searchSystemChanged();
    void boxSingleClickActionChanged();
    void boxDoubleClickActionChanged();
    void showMediaRowChanged();
    void leftNotchActionChanged();
    void rightNotchActionChanged();
    void savedHotCornersChanged();
    void windowScaleChanged();
    void clockModeOrderChanged();
    void defaultClockModeChanged();
    void enabledClockModesChanged();
    void showSunriseSunsetChanged();
    void timerPresetsChanged();
    void internalAlarmsChanged();
    void selectedCityChanged();
    // Sent through announce, so changed() follows it, including after the corrective second
    // emission.
    void launchAtLoginChanged();

private:
    // Emits *signal, then changed(); every published setter and both demo counters go through it.
    void announce(void (SettingsManager::*signal)());
    // Same lookup as loadSwitch, but made on each read rather than once at construction.
    bool viewBool(const QString& key, bool fallback) const;
    // Stores the bytes unchanged under key.
    void writeJson(const QString& key, const QByteArray& json);

    // These helpers run only from the constructor, and each returns its fallback when the store
    // yields nothing.
    double loadNumber(const QString& key, double fallback) const;
    bool loadSwitch(const QString& key, bool fallback) const;
    QStringList loadTextList(const QString& key, const QStringList& fallback) const;
    QList<double> loadNumberList(const QString& key, const QList<double>& fallback) const;
    QString loadText(const QString& key, const QString& fallback) const;
    // For enums that have settings::rawValue and settings::fromRawValue forms; an unknown stored
    // string gives fallback.
    template <class T>
    T loadChoice(const QString& key, T fallback) const;
    // Overloads chosen by the fallback's type; each returns the fallback when the key is absent or
    // the bytes fail its parser.
    QMap<QString, qint64> loadJson(const QString& key, const QMap<QString, qint64>& fallback) const;
    QMap<QString, bool> loadJson(const QString& key, const QMap<QString, bool>& fallback) const;
    QList<QDateTime> loadJson(const QString& key, const QList<QDateTime>& fallback) const;
    City loadJson(const QString& key, const City& fallback) const;
    // Patches a stored order by appending missing items rather than replacing it.
    QStringList loadButtonOrder() const;

    // Shared through platform::shared; all reads and writes go through it, so it is set before any
    // load runs.
    std::shared_ptr<platform::Defaults> defaults_;
    // Fallback for enableHotZones(); a value stored under kEnableHotZones replaces it in the
    // constructor.
    bool hotZonesDefault_ = true;
    // Both counters start at zero on each construction.
    qint64 demoTrigger_ = 0;
    qint64 demoStep_ = 0;
    // Fields without an initializer here get their values in the constructor body.
    MirrorSize mirrorSize_;
    double homeEmptyDelay_;
    double homeSearchDelay_;
    double musicDelay_;
    double settingsDelay_;
    double mirrorDelay_;
    double clockDelay_;
    double boxDelay_;
    double boxEmptyDelay_;
    bool showMirrorButton_;
    bool showClockButton_;
    bool showBoxButton_;
    bool showControlCenterButton_;
    bool showCalendarButton_;
    bool enableClipboardBox_;
    double boxRetentionHours_;
    bool clearBoxOnExit_;
    QStringList buttonOrder_;
    bool searchGoogle_;
    bool useWaveformForDictation_;
    bool searchFiles_;
    bool searchSystem_;
    BoxClickAction boxSingleClickAction_;
    BoxClickAction boxDoubleClickAction_;
    bool showMediaRow_;
    NotchHotCornerAction leftNotchAction_;
    NotchHotCornerAction rightNotchAction_;
    QMap<QString, qint64> savedHotCorners_;
    double windowScale_;
    QStringList clockModeOrder_;
    QString defaultClockMode_;
    QMap<QString, bool> enabledClockModes_;
    bool showSunriseSunset_;
    QList<double> timerPresets_;
    QList<QDateTime> internalAlarms_;
    City selectedCity_;
    // Holds the login-item state as last read back or assigned; it is never read from or written
    // to the store.
    bool launchAtLogin_ = false;
};

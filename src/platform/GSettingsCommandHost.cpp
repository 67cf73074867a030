#include "platform/GSettingsCommandHost.h"

#include "platform/JsonDefaults.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"

#include <QSet>

#include <gio/gio.h>
// The backend interface, to tell a desktop that stores nothing.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

namespace {
const char* const kInterface = "org.gnome.desktop.interface";
const char* const kHotCorners = "enable-hot-corners";
const char* const kTouchpad = "org.gnome.desktop.peripherals.touchpad";
const char* const kMouse = "org.gnome.desktop.peripherals.mouse";
const char* const kNaturalScroll = "natural-scroll";

const QStringList& cornerKeys()
{
    return HostCommand::cornerKeys();
}

std::optional<qint32> wholeNumber(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value) || *value != std::trunc(*value) || *value < std::numeric_limits<qint32>::min()
        || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}
} // namespace

// The desktop's Boolean settings, touched only on one worker at a time, in
// the order the main thread asked for them.
class GSettingsCommandHost::Desktop : public std::enable_shared_from_this<Desktop> {
public:
    using ReadDone = std::function<void(std::optional<bool>)>;

    Desktop(Scheduler& scheduler, GSettingsBackend* backend, GSettingsSchemaSource* schemas, QString domainPath)
        : scheduler_(scheduler), backend_(backend ? G_SETTINGS_BACKEND(g_object_ref(backend)) : nullptr),
          schemas_(schemas ? g_settings_schema_source_ref(schemas) : nullptr), domainPath_(std::move(domainPath))
    {
    }

    ~Desktop()
    {
        if (backend_)
            g_object_unref(backend_);
        if (schemas_)
            g_settings_schema_source_unref(schemas_);
    }

    void set(const char* schema, const char* key, bool value) { enqueue({schema, key, value, {}}); }
    void read(const char* schema, const char* key, ReadDone done) { enqueue({schema, key, false, std::move(done)}); }

private:
    struct Job {
        const char* schema;
        const char* key;
        bool value;
        ReadDone readDone;
    };

    void enqueue(Job job)
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (draining_)
            return;
        draining_ = true;
        scheduler_.background([self = shared_from_this()] { self->drain(); });
    }

    void drain()
    {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    draining_ = false;
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            apply(job);
        }
    }

    void apply(const Job& job)
    {
        GSettings* settings = usable() ? open(job.schema, job.key) : nullptr;
        if (job.readDone) {
            job.readDone(settings ? std::optional<bool>(g_settings_get_boolean(settings, job.key)) : std::nullopt);
        } else if (settings) {
            g_settings_set_boolean(settings, job.key, job.value);
        }
        if (settings)
            g_object_unref(settings);
    }

    // False, with one log line, where the desktop keeps no settings to follow.
    bool usable()
    {
        if (checked_)
            return usable_;
        checked_ = true;
        QString missing;
        if (!schemas_ && !g_settings_schema_source_get_default()) {
            missing = QStringLiteral("no settings schemas are installed");
        } else if (!backend_) {
            GSettingsBackend* standard = g_settings_backend_get_default();
            const QByteArray type = G_OBJECT_TYPE_NAME(standard);
            if (type == "GMemorySettingsBackend" || type == "GNullSettingsBackend")
                missing = QStringLiteral("no settings backend stores them");
            g_object_unref(standard);
        }
        if (!missing.isEmpty()) {
            usable_ = false;
            log(QStringLiteral("CommandHost: Desktop settings are not followed (%1); hot corners are kept in %2 alone")
                    .arg(missing, domainPath_));
        }
        return usable_;
    }

    // The settings object of a schema that exists and holds the key as a
    // Boolean; looking first keeps a missing schema from aborting the process.
    GSettings* open(const char* schemaId, const char* key)
    {
        GSettingsSchemaSource* source = schemas_ ? schemas_ : g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
        bool fits = false;
        if (schema && g_settings_schema_has_key(schema, key)) {
            GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
            fits = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN);
            g_settings_schema_key_unref(schemaKey);
        }
        GSettings* settings = fits ? g_settings_new_full(schema, backend_, nullptr) : nullptr;
        if (schema)
            g_settings_schema_unref(schema);
        const QString name = QString::fromLatin1(schemaId) + QLatin1Char(' ') + QString::fromLatin1(key);
        if (!settings && !reported_.contains(name)) {
            reported_.insert(name);
            log(QStringLiteral("CommandHost: The desktop has no setting %1; left alone").arg(name));
        }
        return settings;
    }

    Scheduler& scheduler_;
    GSettingsBackend* const backend_;
    GSettingsSchemaSource* const schemas_;
    const QString domainPath_;

    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool draining_ = false;

    // Worker side, one drain at a time.
    bool checked_ = false;
    bool usable_ = true;
    QSet<QString> reported_;
};

struct GSettingsCommandHost::Refresh {
    std::function<void()> ready;
    TimerHandle patience;
    quint64 writesBefore = 0;
    bool done = false;

    void finish()
    {
        if (done)
            return;
        done = true;
        patience.cancel();
        if (ready)
            ready();
    }
};

GSettingsCommandHost::GSettingsCommandHost(QString domainPath, Scheduler& scheduler, GSettingsBackend* backend,
    GSettingsSchemaSource* schemas)
    : scheduler_(scheduler), domain_(std::make_unique<JsonDefaults>(domainPath, scheduler)),
      desktop_(std::make_shared<Desktop>(scheduler, backend, schemas, domainPath))
{
    // The desktop's hot corner may have been switched while we were away.
    refreshCorners({});
}

GSettingsCommandHost::~GSettingsCommandHost() = default;

QString GSettingsCommandHost::standardPath()
{
    return configHome() + QStringLiteral("/zorim/dock.json");
}

void GSettingsCommandHost::refreshCorners(std::function<void()> ready)
{
    auto refresh = std::make_shared<Refresh>();
    refresh->ready = std::move(ready);
    refresh->writesBefore = cornerWrites_;
    const std::weak_ptr<bool> alive = alive_;
    refresh->patience = scheduler_.after(desktopPatience, [this, alive, refresh] {
        if (!alive.lock() || refresh->done)
            return;
        cornersKnown_ = false;
        log(QStringLiteral("CommandHost: The desktop did not tell its hot corner in time; the corners are left as they are"));
        refresh->finish();
    });
    // The answer comes on the worker, and is taken on the main thread.
    desktop_->read(kInterface, kHotCorners, [this, &scheduler = scheduler_, alive, refresh](std::optional<bool> on) {
        scheduler.async([this, alive, refresh, on] {
            if (!alive.lock())
                return;
            // Our own writes since the read was asked for are newer than its answer.
            if (refresh->writesBefore == cornerWrites_) {
                cornersKnown_ = true;
                if (on)
                    followDesktopHotCorner(*on);
            }
            refresh->finish();
        });
    });
}

void GSettingsCommandHost::followDesktopHotCorner(bool on)
{
    const bool active = std::any_of(cornerKeys().begin(), cornerKeys().end(),
        [this](const QString& key) { return wholeNumber(domain_->number(key)).value_or(0) != 0; });
    if (on && !active) {
        // The desktop's one hot corner is the top-left one and opens the
        // overview; recorded as such, a backup and restore bring it back.
        domain_->setDouble(cornerKeys().first(), 2);
    } else if (!on && active) {
        for (const QString& key : cornerKeys()) {
            if (wholeNumber(domain_->number(key)).value_or(0) != 0)
                domain_->setDouble(key, 0);
        }
    }
}

CommandAnswer GSettingsCommandHost::run(const QString& text)
{
    const auto command = HostCommand::parse(text);
    if (!command)
        return CommandAnswer::refused(text);
    switch (command->kind) {
    case HostCommand::Kind::readCorner: {
        if (!cornersKnown_)
            return CommandAnswer::failure();
        const QVariant stored = domain_->object(command->key);
        // A corner never written has no action.
        if (!stored.isValid())
            return CommandAnswer::success("0\n");
        const auto value = wholeNumber(domain_->number(command->key));
        if (!value) {
            log(QStringLiteral("CommandHost: %1 in %2 is not a whole number").arg(command->key, domain_->path()));
            return CommandAnswer::failure();
        }
        return CommandAnswer::success(QByteArray::number(*value) + '\n');
    }
    case HostCommand::Kind::writeCorner: {
        domain_->setDouble(command->key, command->value);
        ++cornerWrites_;
        const bool active = std::any_of(cornerKeys().begin(), cornerKeys().end(),
            [this](const QString& key) { return wholeNumber(domain_->number(key)).value_or(0) != 0; });
        desktop_->set(kInterface, kHotCorners, active);
        return CommandAnswer::success();
    }
    case HostCommand::Kind::writeScrollDirection:
        desktop_->set(kTouchpad, kNaturalScroll, command->natural);
        desktop_->set(kMouse, kNaturalScroll, command->natural);
        return CommandAnswer::success();
    case HostCommand::Kind::restartDock:
        return CommandAnswer::success();
    }
    return CommandAnswer::failure();
}

} // namespace platform

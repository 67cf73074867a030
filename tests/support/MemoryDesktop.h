#pragma once

#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <gtest/gtest.h>

// The desktop's settings in memory, read and written the way the desktop's
// own settings panel does.
struct MemoryDesktop {
    GSettingsBackend* backend = g_memory_settings_backend_new();
    ~MemoryDesktop() { g_object_unref(backend); }

    bool get(const char* schemaId, const char* key) const
    {
        GSettings* settings = open(schemaId);
        const bool value = settings && g_settings_get_boolean(settings, key);
        if (settings)
            g_object_unref(settings);
        return value;
    }
    void set(const char* schemaId, const char* key, bool value)
    {
        if (GSettings* settings = open(schemaId)) {
            g_settings_set_boolean(settings, key, value);
            g_object_unref(settings);
        }
    }

    // The one hot corner of the desktop.
    bool hotCorner() const { return get("org.gnome.desktop.interface", "enable-hot-corners"); }
    void setHotCorner(bool on) { set("org.gnome.desktop.interface", "enable-hot-corners", on); }

private:
    GSettings* open(const char* schemaId) const
    {
        GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schemaId, TRUE);
        if (!schema) {
            ADD_FAILURE() << "schema not installed: " << schemaId;
            return nullptr;
        }
        GSettings* settings = g_settings_new_full(schema, backend, nullptr);
        g_settings_schema_unref(schema);
        return settings;
    }
};

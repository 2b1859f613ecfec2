#pragma once

// Preference keys that more than one area reads or writes, each declared once with the type
// it is stored as and what a missing value counts as.
#include "platform/preference_store.h"

#include <QString>
#include <QStringList>

namespace hz::platform {

template <typename T>
struct PrefKey {
  const char* name;  // the stored key
  T fallback;        // what a missing value (or one of another type) reads as

  QString key() const { return QString::fromUtf8(name); }
};

inline bool prefValue(const PreferenceStore& store, const PrefKey<bool>& k) { return store.getBool(k.key()).value_or(k.fallback); }
inline qint64 prefValue(const PreferenceStore& store, const PrefKey<qint64>& k) {
  return store.getInt(k.key()).value_or(k.fallback);
}
inline QString prefValue(const PreferenceStore& store, const PrefKey<QString>& k) {
  return store.getString(k.key()).value_or(k.fallback);
}
inline QStringList prefValue(const PreferenceStore& store, const PrefKey<QStringList>& k) {
  return store.getStringList(k.key()).value_or(k.fallback);
}

inline bool setPref(PreferenceStore& store, const PrefKey<bool>& k, bool value) { return store.setBool(k.key(), value); }
inline bool setPref(PreferenceStore& store, const PrefKey<qint64>& k, qint64 value) { return store.setInt(k.key(), value); }
inline bool setPref(PreferenceStore& store, const PrefKey<QString>& k, const QString& value) {
  return store.setString(k.key(), value);
}
inline bool setPref(PreferenceStore& store, const PrefKey<QStringList>& k, const QStringList& value) {
  return store.setStringList(k.key(), value);
}

namespace prefs {

// Background sync of notes; a missing value counts as on.
inline constexpr PrefKey<bool> kAutoSync{"auto_sync_enabled", true};
// Local time of the last finished full sync (ISO 8601); per account, cleared on sign-out.
inline const PrefKey<QString> kLastSync{"last_sync_timestamp", QString()};
// Set by the profile set-up of a new account; the home page consumes it once.
inline constexpr PrefKey<bool> kJustRegistered{"qelt_just_registered", false};
// Large media (pictures, attachments) waits for Wi-Fi; a missing value counts as on.
inline constexpr PrefKey<bool> kWifiOnlySync{"wifi_only_sync", true};
// Knowledge trees are built whole on the server; a missing value counts as on.
inline constexpr PrefKey<bool> kServerTreeBuild{"use_server_build_v2", true};
// Desktop notices of the system and of finished AI replies.
inline constexpr PrefKey<bool> kSystemNotices{"system_push_enabled", true};
inline constexpr PrefKey<bool> kAiReplyNotices{"ai_reply_push_enabled", false};
// Seconds between the mind-map editor's autosaves.
inline constexpr PrefKey<qint64> kMindMapAutoSaveSeconds{"editor_mind_map_autosave_interval", 60};
// Seconds between the card-document editor's autosaves; 0 or less: no autosave.
inline constexpr PrefKey<qint64> kFlashcardAutoSaveSeconds{"editor_flashcard_autosave_interval", 60};

// The user's own keys of commands, in place of their defaults: one entry "id=key" per key
// (Qt's portable key text), "id=" for a command left without a key.
inline const PrefKey<QStringList> kCustomShortcuts{"custom_shortcuts", QStringList()};

}  // namespace prefs

}  // namespace hz::platform

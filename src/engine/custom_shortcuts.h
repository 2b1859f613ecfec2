#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace hz::platform { class PreferenceStore; }

namespace hz::engine {

class CommandRegistry;

// The user's own keys of commands as the preferences keep them, by command id. Entries that
// name no command or no readable key are skipped.
QHash<QString, QList<QKeySequence>> readCustomShortcuts(const platform::PreferenceStore& prefs);
// Keeps `keys` as the command's own keys (an empty list: no key); false when the store
// refused the write.
bool storeCustomShortcut(platform::PreferenceStore& prefs, const QString& id, const QList<QKeySequence>& keys);
// Gives the command its default keys again.
bool clearCustomShortcut(platform::PreferenceStore& prefs, const QString& id);
// Applies the stored keys to the registry now and whenever they change.
void followCustomShortcuts(platform::PreferenceStore& prefs, CommandRegistry& registry, QObject* context);

}  // namespace hz::engine

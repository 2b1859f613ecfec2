/*
 * Keeps the user's keys in one preference, a list of "id=key" entries, and feeds them to a
 * registry. A command with several keys has several entries; one with nothing after the "=" means
 * no key, while no entry at all leaves the defaults. Both writers drop the command's old entries
 * first, and a change of the preference leads to a full reread.
 */
#include "engine/custom_shortcuts.h"

#include "engine/command_registry.h"
#include "platform/pref_keys.h"

#include <QObject>

namespace hz::engine {

namespace {

using platform::prefs::kCustomShortcuts;

// The "=" in the prefix keeps "save" from also removing "saveAs=F12".
QStringList withoutCommand(const QStringList& entries, const QString& id) {
  const QString prefix = id + QLatin1Char('=');
  QStringList kept;
  for (const QString& e : entries) {
    if (!e.startsWith(prefix)) kept << e;
  }
  return kept;
}

}  // namespace

QHash<QString, QList<QKeySequence>> readCustomShortcuts(const platform::PreferenceStore& prefs) {
  QHash<QString, QList<QKeySequence>> keys;
  for (const QString& entry : platform::prefValue(prefs, kCustomShortcuts)) {
    // The first "=" splits, so "zoom=Ctrl+=" still gives the key "Ctrl+=".
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString id = entry.left(eq);
    const QString text = entry.mid(eq + 1);
    // Creates the entry even when no key follows, since an empty list is what takes the defaults
    // away.
    QList<QKeySequence>& list = keys[id];
    if (text.isEmpty()) continue;
    const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Qt reads what it cannot name as some other key; only a text that reads back the same
    // names a key.
    if (key.isEmpty() || key.toString(QKeySequence::PortableText).compare(text, Qt::CaseInsensitive) != 0) {
      // Left behind, the empty list would mean "no key" instead of the defaults.
      if (list.isEmpty()) keys.remove(id);
      continue;
    }
    if (!list.contains(key)) list << key;
  }
  return keys;
}

bool storeCustomShortcut(platform::PreferenceStore& prefs, const QString& id, const QList<QKeySequence>& keys) {
  // An id holding "=" would be cut short when read back.
  if (id.isEmpty() || id.contains(QLatin1Char('='))) return false;
  QStringList entries = withoutCommand(platform::prefValue(prefs, kCustomShortcuts), id);
  if (keys.isEmpty()) entries << id + QLatin1Char('=');
  for (const QKeySequence& k : keys) entries << id + QLatin1Char('=') + k.toString(QKeySequence::PortableText);
  return platform::setPref(prefs, kCustomShortcuts, entries);
}

bool clearCustomShortcut(platform::PreferenceStore& prefs, const QString& id) {
  return platform::setPref(prefs, kCustomShortcuts, withoutCommand(platform::prefValue(prefs, kCustomShortcuts), id));
}

void followCustomShortcuts(platform::PreferenceStore& prefs, CommandRegistry& registry, QObject* context) {
  registry.setCustomShortcuts(readCustomShortcuts(prefs));
  std::weak_ptr<void> alive = registry.lifetime();
  CommandRegistry* r = &registry;
  platform::PreferenceStore* store = &prefs;
  // Destroying `context` ends the connection; the weak pointer covers a registry that goes first.
  QObject::connect(&prefs, &platform::PreferenceStore::changed, context, [r, store, alive](const QString& key) {
    if (key == kCustomShortcuts.key() && !alive.expired()) r->setCustomShortcuts(readCustomShortcuts(*store));
  });
}

}  // namespace hz::engine

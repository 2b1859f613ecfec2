#pragma once

#include "base/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

enum class MnemonicCategoryType { homophone, association, keyword, story, jingle };

// The kind named by a type word (MnemonicCategoryTypeExtension.fromString).
MnemonicCategoryType mnemonicCategoryFromString(const QString& word);

// A memory aid for a medical term.
struct QeltMnemonic {
  QString id;
  QString keyword;
  QString content;
  QString specialty;
  QStringList aliases;
  QString mnemonicType = QStringLiteral("jingle");

  base::Json toJson() const;
  // Requires id, keyword, content and specialty as texts; throws std::runtime_error otherwise.
  static QeltMnemonic fromJson(const base::Json& json);
  // The text contains the keyword or a non-empty alias (case-sensitive, nothing normalised).
  bool matches(const QString& text) const;
  MnemonicCategoryType categoryType() const { return mnemonicCategoryFromString(mnemonicType); }
};

// The built-in library form ({"libraries": [{"specialty", "entries": [...]}]}); throws
// std::runtime_error on a structural error.
std::vector<QeltMnemonic> parseMnemonicLibraries(const base::Json& json);

// The built-in library (the downloaded copy, else the shipped file) and the account's own
// list in the preference store.
class QeltMnemonicService {
 public:
  // `scope` gives the current account scope: each account has its own list.
  QeltMnemonicService(platform::PreferenceStore& prefs, std::function<QString()> scope, QString appSupportDir,
                      QString shippedLibraryPath);

  // The first built-in, then the first user record that matches the trimmed text; none for
  // a blank text. Throws when the user's list does not decode.
  std::optional<QeltMnemonic> matchMnemonicForNode(const QString& text);
  // The account's records in stored order; throws when one does not decode.
  std::vector<QeltMnemonic> getAllMnemonics() const;
  // Replaces the record with the same id in place, or appends.
  void saveMnemonic(const QeltMnemonic& mnemonic);
  void deleteMnemonic(const QString& id);
  // Fills an empty list with five examples.
  void loadMockData();
  // Whether the account's list was ever written (an emptied list was).
  bool hasStoredList() const;

  // The built-in list, loaded once. The first load of a run asks for a download through
  // `startBackgroundSync`, when one is set (the network layer sets it).
  const std::vector<QeltMnemonic>& builtInMnemonics();
  // A downloaded library body: checked first, then stored crash-safely as the synced copy;
  // the next match uses it. False when it does not parse or cannot be stored.
  bool acceptDownloadedLibrary(const QByteArray& body);
  QString syncedLibraryPath() const;
  QString userListKey() const;

  std::function<void()> startBackgroundSync;

 private:
  platform::PreferenceStore& prefs_;
  std::function<QString()> scope_;
  QString appSupportDir_;
  QString shippedPath_;
  std::optional<std::vector<QeltMnemonic>> builtIn_;
  bool syncStarted_ = false;
};

}  // namespace hz::mindmap

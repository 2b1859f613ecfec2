#pragma once

// One bank's catalog (parsed once, indexed by id, with the user's own items merged in) and
// the user's state of the bank: favourites, the last answer to every question and the last
// study position, kept in the preference store.
#include "banks/core/bank_records.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::banks {

class UserItemStore;

// A loaded catalog; never changed once built, so a holder keeps it across a reload.
struct BankCatalog {
  std::vector<BankCategory> systems;
  QHash<QString, const BankQuestion*> index;  // into `systems`; the later of two equal ids
  const BankQuestion* find(const QString& id) const { return index.value(id, nullptr); }
  qint64 totalQuestions() const;
};

// Whether a player's list may become the bank's resume point. Runs over a part the user did
// not choose as a study list (favourites, one topic, the mistake book, the user's own
// pictures) leave the resume point of the bank's last study list alone.
enum class ProgressScope { BankPosition, ThisListOnly };

// A group of wrong questions for the mistake book: one per system and topic.
struct WrongGroup {
  QString title;  // "<system> · <topic>"
  QStringList questionIds;
};

class BankService {
 public:
  struct Options {
    QString dataFile;             // empty: the shipped catalog
    std::function<qint64()> now;  // milliseconds since the epoch
  };
  BankService(BankKind kind, platform::PreferenceStore& prefs, UserItemStore& userItems, Options options);
  BankService(BankKind kind, platform::PreferenceStore& prefs, UserItemStore& userItems);

  BankKind kind() const { return kind_; }

  // The catalog; read and parsed only when none is held. Never fails: an unreadable bank
  // gives an empty catalog (and is tried again next time).
  std::shared_ptr<const BankCatalog> loadCatalog();
  // The catalog held now, if any; never reads.
  std::shared_ptr<const BankCatalog> catalog() const { return catalog_; }
  // Forgets the catalog (after the user's items changed); the user state stays.
  void invalidateCache();
  // How often the data file has been read (for tests of the cache).
  int dataReads() const { return dataReads_; }

  // Lists over the held catalog; empty before a load.
  std::vector<BankQuestion> wrongQuestions() const;
  std::vector<BankQuestion> favoriteQuestions() const;
  // The questions of the ids in their order; unknown ids skipped.
  std::vector<BankQuestion> resolveQuestions(const QStringList& ids) const;
  std::vector<WrongGroup> wrongGroups() const;

  bool isFavorite(const QString& id) const;
  // True when the question is a favourite afterwards.
  bool toggleFavorite(const QString& id);
  void recordAnswer(const QString& id, bool correct);
  // Stores the position of a player's list (nothing for an empty list or a list that is
  // not the bank's position).
  void saveProgress(qint64 currentIndex, const QString& mode, const std::vector<BankQuestion>& questions,
                    const QString& title, ProgressScope scope = ProgressScope::BankPosition);
  const std::optional<BankProgress>& lastProgress() const { return lastProgress_; }

  // The answers in the order first given (id, right).
  const std::vector<std::pair<QString, bool>>& answers() const { return answers_; }

 private:
  void readUserState();
  std::vector<BankCategory> readSystems();
  void writeAnswers();

  BankKind kind_;
  platform::PreferenceStore& prefs_;
  UserItemStore& userItems_;
  Options options_;
  std::shared_ptr<const BankCatalog> catalog_;
  int dataReads_ = 0;

  bool userStateRead_ = false;
  QStringList favorites_;
  QSet<QString> favoriteSet_;
  std::vector<std::pair<QString, bool>> answers_;
  QHash<QString, size_t> answerAt_;
  std::optional<BankProgress> lastProgress_;
};

// The catalog that ships with the application, as the data file has it (not regrouped).
// Throws BankReadError.
std::vector<BankCategory> shippedCatalog(BankKind kind);

// The imaging atlas's seven body systems from whatever categories the data file holds.
std::vector<BankCategory> consolidateAtlasSystems(const std::vector<BankCategory>& categories);

}  // namespace hz::banks

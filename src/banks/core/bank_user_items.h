#pragma once

// Pictures the user adds to a bank: the stored items, their copies, their conversion into
// bank questions and their merge into the bank's catalog.
#include "banks/core/bank_records.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::banks {

struct UserItem {
  BankKind kind = BankKind::Ecg;
  QString id;
  QString localImagePath;
  QString originalFileName;
  QString systemKey;
  QString systemDisplayName;
  QString topicName;
  QString diseaseDiagnosis;
  QString featureName;
  QString question;
  std::vector<BankOption> options;
  QString clinicalAnalysis;
  QString userNotes;
  qint64 createdAt = 0;

  // Missing fields take the bank's defaults (a new id, the current time); a value of the
  // wrong type throws BankReadError.
  static UserItem fromJson(BankKind kind, const base::Json& json, qint64 nowMs);
  base::Json toJson() const;
  BankQuestion toQuestion() const;
};

// What the user confirmed for a new item.
struct UserItemFields {
  QString systemKey;
  QString systemDisplayName;
  QString topicName;
  QString diseaseDiagnosis;
  QString featureName;
  QString question;
  std::vector<BankOption> options;
  QString clinicalAnalysis;
  QString userNotes;
};

// The system of items that name none the bank has and carry no name of their own.
inline const QString kUncategorizedKey = QStringLiteral("uncategorized");
inline const QString kUncategorizedName = QStringLiteral("未归类");

// Joins the items (newest first) into the systems (taken over: pass a copy to keep them).
// No item is left out: one of a system the bank lacks gets a system of its own.
std::vector<BankCategory> mergeUserItems(BankKind kind, std::vector<BankCategory> systems,
                                         const std::vector<UserItem>& items);

// One bank's store of user items: one preference value and one folder of picture copies.
class UserItemStore {
 public:
  // `folder` holds the copies; `now` gives milliseconds since the epoch (tests pass theirs).
  UserItemStore(BankKind kind, platform::PreferenceStore& prefs, QString folder,
                std::function<qint64()> now = {});

  BankKind kind() const { return kind_; }
  const QString& folder() const { return folder_; }

  // The items: imaging as stored (newest first, read once), ECG and pathology newest first.
  // Never fails.
  std::vector<UserItem> loadItems();
  // Copies the picked picture into the folder and stores the new item. Throws
  // std::runtime_error when the copy or the write fails.
  UserItem addItem(const UserItemFields& fields, const QString& pickedFile);
  // Removes the item and its copy (only a copy inside the folder is deleted). Imaging: false
  // when no item has the id; ECG and pathology: true unless the store could not be written.
  bool deleteItem(const QString& id);

 private:
  std::vector<UserItem> readList();
  bool writeList(const std::vector<UserItem>& items);
  void deleteCopy(const QString& path) const;

  BankKind kind_;
  platform::PreferenceStore& prefs_;
  QString folder_;
  std::function<qint64()> now_;
  std::optional<std::vector<UserItem>> held_;  // imaging: the list read first
  bool unreadable_ = false;                    // imaging: the stored value did not read
  QStringList undecodedEntries_;               // ECG, pathology: kept through rewrites
};

}  // namespace hz::banks

#pragma once

#include "base/task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class AccountHooks;
class AccountScopedDb;
class AvatarService;

// Whose data a purge removes: the account scope and the raw user id, and the account's
// e-mail and phone as the sign-in knew them (for the quick-login keys).
struct PurgeTarget {
  QString scope;
  QString userId;
  QString email;
  QString phone;
};

// Everything of one account that the account purge removes on this computer. The accounts
// area lists its own data; every area that keeps data per account adds its part in its
// registration function, into one of the purge's steps.
class AccountPurgeList {
 public:
  enum class Step { CloseDatabaseHandles, DeleteSqliteDatabases, ClearUserLocalFiles };
  using Job = std::function<base::Task<>(const PurgeTarget& target)>;
  using KeyRule = std::function<bool(const QString& key, const PurgeTarget& target)>;
  struct Entry {
    Step step;
    QString name;
    Job job;
  };
  struct Rule {
    QString name;
    KeyRule owns;
  };

  // A job run in `step` (after the ones added earlier); it throws when it could not finish.
  void addJob(Step step, QString name, Job job) { jobs_.push_back(Entry{step, std::move(name), std::move(job)}); }
  // Preference keys that belong to the account.
  void addKeyRule(QString name, KeyRule owns) { rules_.push_back(Rule{std::move(name), std::move(owns)}); }

  const std::vector<Entry>& jobs() const { return jobs_; }
  const std::vector<Rule>& keyRules() const { return rules_; }

 private:
  std::vector<Entry> jobs_;
  std::vector<Rule> rules_;
};

// A local purge that did not finish every step; the steps that failed, in order.
class AccountLocalCleanupException : public std::runtime_error {
 public:
  AccountLocalCleanupException(QStringList failedSteps, QStringList errors);
  static QString message() { return QStringLiteral("账号本地私有数据清理未完全成功"); }
  const QStringList& failedSteps() const { return failedSteps_; }
  const QStringList& errors() const { return errors_; }
  // "AccountLocalCleanupException: <message> | 失败步骤: a, b | 详细错误: [e1, e2]"
  QString text() const;

 private:
  QStringList failedSteps_;
  QStringList errors_;
};

// Removes what a deleted account left on this computer: its database handles and files, its
// preference keys, its local avatar and every file an area registered. Best effort: every
// step runs, the failures are reported together at the end.
class AccountLocalCleanupService {
 public:
  AccountLocalCleanupService(platform::PreferenceStore& prefs, AccountScopedDb& databases, AvatarService& avatars,
                             AccountHooks& hooks, AccountPurgeList& list)
      : prefs_(prefs), databases_(databases), avatars_(avatars), hooks_(hooks), list_(list) {}

  static QStringList stepNames();
  // Keys the account owns by name: its scope or user id in the known key forms.
  static bool isKeyOwnedByAccount(const QString& key, const QString& scope, const QString& userId);
  // The profile cache and account-wide caches of the signed-in user.
  static QStringList fixedKeys();
  // Whether a key belongs to the target: by name, as a quick-login key of its e-mail or
  // phone, or by a rule an area added.
  bool ownsKey(const QString& key, const PurgeTarget& target) const;

  // Does nothing for an empty scope or user id. Throws AccountLocalCleanupException after
  // all steps ran when any failed.
  base::Task<> purgeAccountLocalData(PurgeTarget target);

 private:
  platform::PreferenceStore& prefs_;
  AccountScopedDb& databases_;
  AvatarService& avatars_;
  AccountHooks& hooks_;
  AccountPurgeList& list_;
};

}  // namespace hz::accounts

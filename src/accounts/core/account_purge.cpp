/*
 * Removes one account's local data in four ordered steps: closing databases, deleting them,
 * removing preference keys and clearing files. A failing step is logged and recorded while the
 * later ones still run, and one exception at the end names the failed steps with their errors.
 * Other areas take part through `list_`, which supplies extra jobs for a step and extra rules for
 * recognising keys. Closing comes first so that databases are not deleted while still open.
 */
#include "accounts/core/account_purge.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_cache.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "net/auth_types.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

namespace hz::accounts {

namespace {

const QString kPasskeyEnabled = QStringLiteral("passkey_enabled_");

}  // namespace

namespace {

QString cleanupText(const QStringList& steps, const QStringList& errors) {
  return QStringLiteral("AccountLocalCleanupException: ") + AccountLocalCleanupException::message() +
         QStringLiteral(" | 失败步骤: ") + steps.join(QStringLiteral(", ")) + QStringLiteral(" | 详细错误: [") +
         errors.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// The base class is initialised before the members, so the text is built from both lists before
// they are moved from.
AccountLocalCleanupException::AccountLocalCleanupException(QStringList failedSteps, QStringList errors)
    : std::runtime_error(cleanupText(failedSteps, errors).toStdString()), failedSteps_(std::move(failedSteps)),
      errors_(std::move(errors)) {}

QString AccountLocalCleanupException::text() const { return cleanupText(failedSteps_, errors_); }

// The order is fixed: purgeAccountLocalData passes the positions 0 to 3 to `fail`, which looks the
// name up here.
QStringList AccountLocalCleanupService::stepNames() {
  return {QStringLiteral("close_database_handles"), QStringLiteral("delete_sqlite_databases"),
          QStringLiteral("purge_shared_preferences"), QStringLiteral("clear_user_local_files")};
}

// ownsKey passes the account's scope as `s` and its user id as `u`. Exact names are tried first,
// then prefixes that contain the scope, then a known prefix combined with an id at the end. Both
// values must be non-empty, or the patterns would shrink to bare underscores and match keys of
// other accounts.
bool AccountLocalCleanupService::isKeyOwnedByAccount(const QString& key, const QString& s, const QString& u) {
  const QStringList exact = {QStringLiteral("recent_local_qmind_records_v1_") + s,
                             QStringLiteral("recent_local_qmind_records_v1_") + u,
                             QStringLiteral("recent_files_") + u,
                             QStringLiteral("recent_files_") + s,
                             QStringLiteral("ai_data_upload_permission_v2_") + u,
                             QStringLiteral("qelt_cached_user_uid_") + u,
                             QStringLiteral("user_draft_") + u,
                             QStringLiteral("localAvatarPath_") + u,
                             QStringLiteral("localAvatarPath_") + s,
                             QStringLiteral("has_init_medical_english_terms_v2_") + s,
                             QStringLiteral("qelt_bookmarks_") + s};
  if (exact.contains(key)) return true;
  // The closing underscore keeps similar scopes apart: for scope "12" the prefix "qelt_submap_12_"
  // does not match "qelt_submap_123_x".
  const QStringList prefixes = {QStringLiteral("mind_map_content_u_") + s + QLatin1Char('_'),
                                QStringLiteral("mind_map_content_") + s + QLatin1Char('_'),
                                QStringLiteral("qelt_submap_") + s + QLatin1Char('_')};
  for (const QString& prefix : prefixes) {
    if (key.startsWith(prefix)) return true;
  }
  // An id at the end is not enough by itself. With user id "42", "qelt_cached_x_42" is owned,
  // "theme_42" is not for lack of a known prefix, and "qelt_cached_x_142" is not because the
  // underscore is part of the suffix.
  const bool suffix = key.endsWith(QLatin1Char('_') + s) || key.endsWith(QLatin1Char('_') + u);
  if (!suffix) return false;
  for (const QString& prefix : {QStringLiteral("qelt_cached_"), QStringLiteral("localAvatarPath_"),
                                QStringLiteral("recent_"), QStringLiteral("user_draft_")}) {
    if (key.startsWith(prefix)) return true;
  }
  return false;
}

// These names carry no account id, so the key cannot show whose value it is; the purge removes
// them whichever account it is given.
QStringList AccountLocalCleanupService::fixedKeys() {
  return {ProfileCache::keyNickname(),
          ProfileCache::keyAvatarUrl(),
          ProfileCache::keyEmail(),
          ProfileCache::keyGender(),
          platform::prefs::kLastSync.key(),
          QStringLiteral("tokenRefreshed"),
          QStringLiteral("qelt_cached_recent_mind_maps_v2"),
          QStringLiteral("qelt_cached_recent_docs_v2"),
          // What the list above forgets: the cached major and whose the cache was.
          ProfileCache::keyMajor(),
          ProfileCache::keyOwner()};
}

bool AccountLocalCleanupService::ownsKey(const QString& key, const PurgeTarget& t) const {
  if (isKeyOwnedByAccount(key, t.scope, t.userId)) return true;
  // The quick-login keys of the account's e-mail or phone, and the remembered account.
  net::AuthUser user;
  // Only the e-mail and phone are filled in, which lets the purge use the matching rule of
  // PasskeyService instead of a second one.
  user.email = t.email;
  user.phone = t.phone;
  if (key.startsWith(kPasskeyEnabled) && PasskeyService::userMatchesAccount(user, key.mid(kPasskeyEnabled.size())))
    return true;
  // This key has one fixed name, so its value decides: it is removed only when the remembered
  // account is the one being purged.
  if (key == PasskeyService::lastAccountKey()) {
    const auto remembered = prefs_.getString(key);
    if (remembered && PasskeyService::userMatchesAccount(user, *remembered)) return true;
  }
  for (const auto& rule : list_.keyRules())
    if (rule.owns(key, t)) return true;
  return false;
}

base::Task<> AccountLocalCleanupService::purgeAccountLocalData(PurgeTarget target) {
  // Without both ids the key patterns could match foreign data, so nothing is touched and no error
  // is raised.
  if (target.scope.isEmpty() || target.userId.isEmpty()) co_return;
  base::logLine(QStringLiteral("[AccountLocalCleanup] 🚀 开始物理清理注销账号本地私有数据: uid=%1, scope=%2")
                    .arg(target.userId, target.scope));
  QStringList failedSteps;
  QStringList errors;
  const QStringList names = stepNames();
  // Called at most once per step, since each step joins its failures first; that keeps
  // `failedSteps` and `errors` the same length and in the same order.
  auto fail = [&](int step, const QString& prefix, const QString& error) {
    base::logLine(prefix + error);
    failedSteps << names[step];
    errors << error;
  };
  // Runs the jobs that areas added to a step, after the step's own work; all of them run.
  auto runAdded = [this, &target](AccountPurgeList::Step step) -> base::Task<QStringList> {
    // The captures live in the lambda object, not in the coroutine it starts. They stay valid
    // because each call is awaited while `runAdded` is still in scope.
    QStringList failures;
    for (const auto& entry : list_.jobs()) {
      if (entry.step != step) continue;
      try {
        co_await entry.job(target);
      } catch (...) {
        failures << entry.name + QStringLiteral(": ") + base::describeException(std::current_exception());
      }
    }
    co_return failures;
  };

  // close_database_handles
  {
    QStringList failures;
    try {
      // The checked variant is needed here: the other one only logs, and a database that failed to
      // close would not show up among the failed steps.
      co_await hooks_.runAccountSwitchHooksChecked();
    } catch (...) {
      failures << base::describeException(std::current_exception());
    }
    failures += co_await runAdded(AccountPurgeList::Step::CloseDatabaseHandles);
    if (!failures.isEmpty())
      fail(0, QStringLiteral("[AccountLocalCleanup] 关闭数据库连接异常: "), failures.join(QStringLiteral("; ")));
  }
  // delete_sqlite_databases
  {
    QStringList failures;
    try {
      // Attempted even when closing failed, so one stuck handle does not keep the remaining steps
      // from running.
      databases_.deleteDatabasesForScope(target.scope);
    } catch (...) {
      failures << base::describeException(std::current_exception());
    }
    failures += co_await runAdded(AccountPurgeList::Step::DeleteSqliteDatabases);
    if (!failures.isEmpty())
      fail(1, QStringLiteral("[AccountLocalCleanup] 物理删除数据库异常: "), failures.join(QStringLiteral("; ")));
  }
  // purge_shared_preferences
  try {
    int removed = 0;
    // The key list is taken before the first removal, so the loop does not depend on a store that
    // changes under it.
    const QStringList snapshot = prefs_.keys();
    for (const QString& key : snapshot) {
      if (!ownsKey(key, target)) continue;
      // The first key that cannot be removed ends this step and leaves the later keys in place;
      // the file step below still runs.
      if (!prefs_.remove(key)) throw std::runtime_error("cannot remove " + key.toStdString());
      ++removed;
    }
    for (const QString& key : fixedKeys()) {
      // Skips keys that are absent or went in the first pass, so `removed` counts each key once.
      if (!prefs_.containsKey(key)) continue;
      if (!prefs_.remove(key)) throw std::runtime_error("cannot remove " + key.toStdString());
      ++removed;
    }
    base::logLine(QStringLiteral("[AccountLocalCleanup] ✅ 已清除该账号专属 Prefs 键值 %1 项").arg(removed));
  } catch (...) {
    fail(2, QStringLiteral("[AccountLocalCleanup] 清理 Prefs 异常: "), base::describeException(std::current_exception()));
  }
  // clear_user_local_files
  {
    QStringList failures;
    try {
      co_await avatars_.clearLocalAvatar(target.userId);
    } catch (...) {
      failures << base::describeException(std::current_exception());
    }
    failures += co_await runAdded(AccountPurgeList::Step::ClearUserLocalFiles);
    if (!failures.isEmpty())
      fail(3, QStringLiteral("[AccountLocalCleanup] 清理用户专属文件异常: "), failures.join(QStringLiteral("; ")));
  }

  if (!failedSteps.isEmpty()) {
    base::logLine(QStringLiteral("[AccountLocalCleanup] ❌ 本地清理未完全成功，失败步骤: [") +
                  failedSteps.join(QStringLiteral(", ")) + QLatin1Char(']'));
    // Thrown only after each step has been tried, so the caller learns of a partial purge once
    // everything else that could be removed is gone.
    throw AccountLocalCleanupException(failedSteps, errors);
  }
  base::logLine(QStringLiteral("[AccountLocalCleanup] 🏁 账号本地私有存储彻底清理完成: scope=") + target.scope);
}

}  // namespace hz::accounts

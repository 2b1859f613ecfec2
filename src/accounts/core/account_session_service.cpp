/*
 * Runs the two ways an account leaves this computer, each as a fixed sequence of awaited steps.
 * Sign-out is best effort: its upload, server and hook steps each log their own exceptions, so the
 * cached keys are still removed at the end. Deletion stops at the first failure as long as the
 * remote account exists, and treats what goes wrong in the local sign-out and purge as a log line
 * or a warning. Both do the work that needs the signed-in user before client_.signOut.
 */
#include "accounts/core/account_session_service.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_purge.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/cloud_storage_cleanup.h"
#include "accounts/core/profile_cache.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notify/core/push_registration_service.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

namespace hz::accounts {

namespace {

// The local purge's exception is picked out first because its text() names the failed steps;
// everything else gets the general description. Call it with a current exception, since rethrowing
// a null pointer is undefined.
QString describe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const AccountLocalCleanupException& x) {
    return x.text();
  } catch (...) {
  }
  return describeCleanupFailure(e);
}

}  // namespace

QStringList AccountSessionService::signOutKeys() {
  QStringList keys = ProfileCache::keys();
  keys << platform::prefs::kLastSync.key();
  return keys;
}

// A store name without a label here is shown as the server sent it, so a new store still appears
// in the message.
QString AccountSessionService::storeLabel(const QString& store) {
  if (store == QLatin1String("oss")) return QStringLiteral("云端笔记与批注");
  if (store == QLatin1String("chat_history")) return QStringLiteral("聊天记录");
  if (store == QLatin1String("vectors")) return QStringLiteral("笔记检索索引");
  if (store == QLatin1String("profile")) return QStringLiteral("账号资料");
  return store;
}

// For {"stores":{"oss":{"status":"done"},"vectors":{"status":"error"}}} the result is
// "未完成：笔记检索索引（error）". A store without a status counts as unfinished and is listed with empty
// brackets.
QString AccountSessionService::describeIncompleteDeletion(const QByteArray& body) {
  const auto json = base::parseJson(body);
  if (!json || !json->is_object()) return {};
  auto stores = json->find("stores");
  if (stores == json->end() || !stores->is_object()) return {};
  QStringList items;
  for (const auto& [name, value] : stores->items()) {
    const QString status = value.is_object() && value.contains("status") ? base::jsonValueText(value["status"]) : QString();
    if (status == QLatin1String("done")) continue;
    items << storeLabel(QString::fromStdString(name)) + QStringLiteral("（") + status + QStringLiteral("）");
  }
  if (items.isEmpty()) return {};
  return QStringLiteral("未完成：") + items.join(QStringLiteral("、"));
}

base::Task<> AccountSessionService::signOut() {
  // 1. Notes not uploaded yet go first.
  if (hooks_.pendingSyncCount && hooks_.syncLocalToCloud) {
    try {
      const int pending = co_await hooks_.pendingSyncCount();
      if (pending > 0) {
        base::logLine(QStringLiteral("[退出登录] 发现 %1 条待同步笔记，尝试快速同步...").arg(pending));
        co_await hooks_.syncLocalToCloud();
      }
    } catch (...) {
      base::logLine(QStringLiteral("[退出登录] 尝试退出前同步非致命异常: ") + describe(std::current_exception()));
    }
  }
  // 2.
  if (push_) co_await push_->unregisterBeforeSignOut();
  // 3. The local sign-out stands even when the server does not hear of it.
  try {
    // Local scope ends the session of this device and leaves the user's other sessions alone.
    co_await client_.signOut(net::SignOutScope::Local);
  } catch (...) {
    base::logLine(QStringLiteral("[退出登录] 通知服务端退出失败（本地已退出）: ") + describe(std::current_exception()));
  }
  // 4.
  try {
    // Awaited here, so that the hooks have finished or failed before the preference keys below are
    // removed, and a failure can be logged.
    co_await hooks_.runAccountSwitchHooksChecked();
    if (hooks_.clearRecentLists) hooks_.clearRecentLists();
  } catch (...) {
    base::logLine(QStringLiteral("[退出登录] 切换账号作用域异常: ") + describe(std::current_exception()));
  }
  // 5.
  for (const QString& key : signOutKeys()) prefs_.remove(key);
}

// The order is the contract: the server's data, then the cloud files, then the auth user, then
// everything local. Each failure up to delete_user returns Failed while the user is still signed
// in, so the deletion can be started again from the top.
base::Task<DeletionOutcome> AccountSessionService::deleteAccount() {
  const auto user = client_.currentUser();
  if (!user) co_return DeletionOutcome{};
  // Taken while signed in: after the sign-out the scope is the guest's.
  PurgeTarget target{scope_.currentScope(), user->id, user->email, user->phone};
  auto failed = [](QString message) { return DeletionOutcome{DeletionOutcome::Kind::Failed, std::move(message), {}}; };

  const auto headers = auth_.jsonHeaders();
  if (!headers) co_return failed(QStringLiteral("登录状态已失效，请重新登录后再注销"));

  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(client_.config().baseUrl + QStringLiteral("/api/user/delete_account"));
  request.headers = *headers;
  request.body = "{}";
  request.timeoutMs = kDeletionTimeoutMs;
  net::HttpResponse response;
  // A failed request can show up as a flag on the response or as an exception; both end in this
  // one text.
  QString networkFailure;
  try {
    response = co_await transport_.send(request);
    if (response.networkError) networkFailure = response.errorText;
  } catch (...) {
    networkFailure = describe(std::current_exception());
  }
  if (!networkFailure.isEmpty())
    co_return failed(QStringLiteral("无法连接服务器，账号未注销。请稍后重试。\n(") + networkFailure + QLatin1Char(')'));
  if (response.status != 200)
    co_return failed(QStringLiteral("服务端数据未能全部删除，账号未注销。\n") + describeIncompleteDeletion(response.body) +
                     QStringLiteral("\n请稍后重试或联系支持。"));

  // The two texts choose between two messages. An exception other than StorageCleanupException
  // goes into userFailure, which also skips the delete_user call below.
  QString cloudFailure;
  QString userFailure;
  try {
    co_await cloud_.purgeUserCloudStorage(user->id);
  } catch (const StorageCleanupException& e) {
    cloudFailure = e.text();
  } catch (...) {
    userFailure = describe(std::current_exception());
  }
  if (!cloudFailure.isEmpty())
    co_return failed(QStringLiteral("云端存储数据清理失败，账号未注销。请稍后重试。\n(") + cloudFailure + QLatin1Char(')'));
  if (userFailure.isEmpty()) {
    try {
      co_await client_.rpc(QStringLiteral("delete_user"));
    } catch (...) {
      userFailure = describe(std::current_exception());
    }
  }
  if (!userFailure.isEmpty())
    co_return failed(QStringLiteral("云端存储已清理，但删除账号本身失败，账号未注销。\n(") + userFailure + QLatin1Char(')'));

  // The remote account is gone from here on, so the outcome stays Deleted whatever the sign-out or
  // the purge throws.
  if (push_) co_await push_->unregisterBeforeSignOut();
  try {
    co_await client_.signOut(net::SignOutScope::Local);
  } catch (...) {
    base::logLine(QStringLiteral("[AccountDeletion] 退出登录异常（远端账号已注销）: ") + describe(std::current_exception()));
  }
  DeletionOutcome done{DeletionOutcome::Kind::Deleted, {}, {}};
  try {
    // Works from the target captured at the start, because scope_ no longer names the deleted
    // account once the sign-out is done.
    co_await local_.purgeAccountLocalData(target);
  } catch (...) {
    done.localWarning = describe(std::current_exception());
    base::logLine(QStringLiteral("[AccountDeletion] 本地数据清理告警（远端账号已注销成功）: ") + done.localWarning);
  }
  co_return done;
}

}  // namespace hz::accounts

#include "accounts/core/account_hooks.h"

#include "base/log.h"

namespace hz::accounts {

base::Task<> AccountHooks::runAccountSwitchHooks() {
  const auto hooks = switchHooks_;
  for (const auto& hook : hooks) {
    try {
      co_await hook();
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[AccountHooks] 账号切换清理失败: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      base::logLine(QStringLiteral("[AccountHooks] 账号切换清理失败"));
    }
  }
}

base::Task<> AccountHooks::runAccountPurgeHooks(QString scope, QString userId) {
  const auto hooks = purgeHooks_;
  std::exception_ptr first;
  for (const auto& hook : hooks) {
    try {
      co_await hook(scope, userId);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[AccountHooks] 账号数据清理失败: ") + QString::fromUtf8(e.what()));
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace hz::accounts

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

}  // namespace hz::accounts

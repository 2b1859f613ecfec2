/*
 * Runs the registered account-switch jobs one after another and catches what each throws, so the
 * rest still run; one runner logs the failures, the other throws them joined at the end.
 */
#include "accounts/core/account_hooks.h"

#include "base/log.h"

#include <QStringList>

#include <stdexcept>

namespace hz::accounts {

base::Task<> AccountHooks::runAccountSwitchHooks() {
  // Iterating over a copy stays valid if a hook is added while a job is suspended.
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

base::Task<> AccountHooks::runAccountSwitchHooksChecked() {
  const auto hooks = switchHooks_;
  QStringList failures;
  for (const auto& hook : hooks) {
    try {
      co_await hook();
    } catch (const std::exception& e) {
      failures << QString::fromUtf8(e.what());
    } catch (...) {
      failures << QStringLiteral("unknown error");
    }
  }
  if (!failures.isEmpty()) throw std::runtime_error(failures.join(QStringLiteral("; ")).toStdString());
}

}  // namespace hz::accounts

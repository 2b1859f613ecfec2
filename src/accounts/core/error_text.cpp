/*
 * Rethrows a stored exception to learn its type and picks the matching text, with a fixed one for
 * anything outside std::exception.
 */
#include "accounts/core/error_text.h"

#include "net/auth_types.h"

namespace hz::accounts {

QString errorText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const net::ServiceError& x) {
    return x.message();
  } catch (const net::NetworkError& x) {
    return x.message();
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

}  // namespace hz::accounts

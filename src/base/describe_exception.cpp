/*
 * Turns a captured exception into text by rethrowing it and letting the matching handler choose
 * the wording.
 */
#include "base/describe_exception.h"

namespace hz::base {

QString describeException(std::exception_ptr error, const QString& fallback) {
  if (!error) return fallback;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& s) {
    return s;
  } catch (...) {
  }
  return fallback;
}

}  // namespace hz::base

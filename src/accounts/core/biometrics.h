#pragma once

#include "base/task.h"

#include <QString>

#include <stdexcept>

namespace hz::accounts {

// A failure of the platform's local authentication facility.
class BiometricPlatformError : public std::runtime_error {
 public:
  explicit BiometricPlatformError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The platform's local authentication facility (face or fingerprint check).
class BiometricAuthenticator {
 public:
  virtual ~BiometricAuthenticator() = default;
  virtual base::Task<bool> canCheckBiometrics() = 0;
  virtual base::Task<bool> isDeviceSupported() = 0;
  // Shows the system prompt with the reason; true when the user passed it.
  virtual base::Task<bool> authenticate(QString reason) = 0;
};

// This computer has no biometric prompt: every question answers "not supported".
class UnsupportedBiometrics : public BiometricAuthenticator {
 public:
  base::Task<bool> canCheckBiometrics() override { co_return false; }
  base::Task<bool> isDeviceSupported() override { co_return false; }
  base::Task<bool> authenticate(QString) override { co_return false; }
};

}  // namespace hz::accounts

#pragma once

#include <QString>

#include <QCoroTask>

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
  virtual QCoro::Task<bool> canCheckBiometrics() = 0;
  virtual QCoro::Task<bool> isDeviceSupported() = 0;
  // Shows the system prompt with the reason; true when the user passed it.
  virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

// This computer has no biometric prompt: every question answers "not supported".
class UnsupportedBiometrics : public BiometricAuthenticator {
 public:
  QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
  QCoro::Task<bool> isDeviceSupported() override { co_return false; }
  QCoro::Task<bool> authenticate(QString) override { co_return false; }
};

}  // namespace hz::accounts

#pragma once

#include "accounts/core/account_profile_service.h"
#include "base/task.h"

#include <QString>

namespace hz::net { class BackendClient; }

namespace hz::accounts {

enum class PhoneVerificationMode { Bind, Change, Verify };
// "PhoneVerificationMode.bind", …
QString modeText(PhoneVerificationMode mode);

// Binding, changing or re-verifying the account's mainland mobile number by an SMS code.
class PhoneVerificationService {
 public:
  explicit PhoneVerificationService(net::BackendClient& client) : client_(client) {}

  // True when the signed-in account has a verified number of its own. Metadata the user
  // can write never counts.
  bool isPhoneBound() const;
  // False without a session; else whether no number is bound.
  bool shouldPromptBindPhone() const;

  // Checks the number and requests the code; done when it was sent.
  base::Task<ActionOutcome> sendCode(PhoneVerificationMode mode, QString number, QString oldPhone);
  // Checks the fields and verifies the code; done when the number is verified.
  base::Task<ActionOutcome> verify(PhoneVerificationMode mode, QString number, QString code);

 private:
  // Another account's row holding the number; a failing query lets the service decide.
  base::Task<bool> boundElsewhere(QString number);

  net::BackendClient& client_;
};

}  // namespace hz::accounts

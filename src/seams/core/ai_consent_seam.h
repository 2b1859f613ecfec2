#pragma once

// The account's AI-data consent, as the note store asks it. Provided by the accounts area.
#include <QString>

namespace hz::seams {

// The account's consent to send note texts to the AI services.
class AiConsentSeam {
 public:
  virtual ~AiConsentSeam() = default;
  virtual bool isAiDataUploadAllowed(const QString& userId) = 0;
};

}  // namespace hz::seams

#pragma once

// The extension centre's one request: a user-made automation or skill sent to the maker's
// editors for adoption ("扩展收编") through the feedback route, with the session's token when
// signed in (the server trusts the token, not the e-mail in the body).
#include "base/task.h"
#include "extensions/core/extension_item.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace hz::net { class HttpTransport; }

namespace hz::extensions {

class ExtensionApiClient {
 public:
  static constexpr int kTimeoutMs = 8000;
  ExtensionApiClient(net::HttpTransport& transport, QString baseUrl, std::function<std::optional<QString>()> accessToken,
                     std::function<QDateTime()> now = {});

  // True when the server answered 200 or 201; false for any other answer or error.
  base::Task<bool> submitFeedbackForReview(QString userEmail, ExtensionItem item, QString remark);

 private:
  net::HttpTransport& transport_;
  QString baseUrl_;
  std::function<std::optional<QString>()> accessToken_;
  std::function<QDateTime()> now_;
};

}  // namespace hz::extensions

#pragma once

#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::net {
class BackendClient;
class HttpTransport;
}  // namespace hz::net

namespace hz::pdf {

// Sends a picture of the single-page editor to the backend's picture route with the
// session's token, under "users/<uid>/valuable_pdf_images", and answers the address it gives
// back: a signed address of a private object. Without a session nothing is sent; a failure
// gives none (logged). Study pictures never go to a public bucket.
class PdfPageEditorPictures {
 public:
  static constexpr int kUploadTimeoutMs = 25000;

  PdfPageEditorPictures(net::BackendClient& client, net::HttpTransport& http, QString apiBase);
  base::Task<std::optional<QString>> upload(QString path);

 private:
  net::BackendClient& client_;
  net::HttpTransport& http_;
  QString apiBase_;
};

}  // namespace hz::pdf

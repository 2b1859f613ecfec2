#pragma once

// Streams a signed address into a file with progress; a body shorter than its announced
// length is an error, so a cut connection never passes as a whole file.
#include "base/task.h"

#include <QString>

#include <functional>
#include <stdexcept>

class QNetworkAccessManager;

namespace hz::materials {

using ByteProgress = std::function<void(qint64 received, qint64 total)>;

// A download that did not give the whole file.
class DownloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DownloadLimits {
  int connectMs = 15000;  // until the answer's head
  int receiveMs = 60000;  // between two pieces of the body
};

// Writes the body of a 2xx answer to `file` (replacing it); throws DownloadError on any
// other status, a network failure or a body cut short.
using DownloadToFile = std::function<base::Task<>(QString url, QString file, ByteProgress progress)>;

base::Task<> streamToFile(QNetworkAccessManager& nam, QString url, QString file, ByteProgress progress,
                          DownloadLimits limits);

}  // namespace hz::materials

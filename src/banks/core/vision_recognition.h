#pragma once

// AI recognition of one medical picture into a proposal for the user's own bank item: the
// kind of picture, its system or chapter, a topic, the diagnosis, findings and a question.
#include "banks/core/bank_records.h"
#include "banks/core/vision_channel.h"
#include "base/task.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::net { class HttpTransport; }

namespace hz::banks {

struct VisionResult {
  QString systemKey;
  QString systemDisplayName;
  QString topicName;
  QString diagnosis;
  QString features;
  QString question;
  std::vector<BankOption> options;
  QString analysis;
  double confidence = 0.95;
  bool isEcg = false;
  std::optional<QString> ecgSystemKey;
  std::optional<QString> ecgSystemDisplayName;
  bool isPathology = false;
  std::optional<QString> pathologySystemKey;
  std::optional<QString> pathologySystemDisplayName;

  // The bank the picture belongs to.
  BankKind bank() const { return isEcg ? BankKind::Ecg : isPathology ? BankKind::Pathology : BankKind::Atlas; }
};

// The model's reply text (a JSON object, possibly fenced or wrapped in prose) read and
// classified; none when it does not read. A failure is logged without the reply, which is
// about the user's picture.
std::optional<VisionResult> parseVisionReply(const QString& reply);

// The classifiers, over the texts as described by their tables.
QString resolveSystemKey(const QString& displayName);
QString resolveSystemDisplayName(const QString& key);
std::pair<QString, QString> resolveEcgChapter(const QString& lowerText);        // key, name
std::pair<QString, QString> resolvePathologyChapter(const QString& lowerText);  // key, name

// A picture ready to send: at most `maxSide` pixels on its longer side and `maxBytes` in
// size, with the media type of its bytes ("image/png", ...).
struct PreparedPicture {
  QByteArray bytes;
  QByteArray mediaType;
  QSize size;
};
std::optional<PreparedPicture> preparePicture(const QString& file, int maxSide, qint64 maxBytes);

// The system prompt and the texts sent with a picture.
QString visionSystemPrompt();
QString officialClinicalHint(const std::optional<QString>& hint);
QString customUserText(const std::optional<QString>& hint);

class VisionRecognition {
 public:
  static constexpr int kTimeoutMs = 45000;
  static constexpr int kMaxSide = 2048;  // what the providers take without scaling themselves
  static constexpr qint64 kMaxBytes = 4 << 20;

  struct Deps {
    VisionChannelSettings* settings = nullptr;
    net::HttpTransport* transport = nullptr;
    QString backendBaseUrl;
    std::function<std::optional<QString>()> accessToken;
  };
  explicit VisionRecognition(Deps deps);

  // Throws VisionNotConfigured, or std::runtime_error with the message to show.
  base::Task<VisionResult> analyzeImage(QString file, std::optional<QString> hint);

 private:
  base::Task<VisionResult> official(PreparedPicture picture, std::optional<QString> hint);
  base::Task<VisionResult> custom(VisionChannelConfig config, PreparedPicture picture, std::optional<QString> hint);
  Deps deps_;
};

}  // namespace hz::banks

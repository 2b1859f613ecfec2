/*
 * Turns chosen files and form text into a JSON report, posts it, and keeps a reduced copy in the
 * preferences. takeAttachments builds each accepted file through FeedbackAttachment::of, so name,
 * bytes and base64 always belong together, and its two flags drive intakeWarning. feedbackBody
 * then copies the base64 text into the body that sendFeedback posts. localCopy strips the file
 * contents from that same body before keepLocalReport stores it. The functions share no state:
 * each result is passed on by the caller.
 */
#include "personal/core/feedback_report.h"

#include "base/log.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace hz::personal {

// Judges by the name's ending in any letter case, never by the bytes: "A.PNG" counts, a picture
// without an extension does not.
bool FeedbackAttachment::isImage() const {
  const QString n = filename.toLower();
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".gif"})
    if (n.endsWith(QLatin1String(ext))) return true;
  return false;
}

base::Json FeedbackAttachment::toPayloadJson() const {
  base::Json j = base::Json::object();
  j["filename"] = filename.toStdString();
  j["base64"] = base64.toStdString();
  return j;
}

FeedbackAttachment FeedbackAttachment::of(QString filename, QByteArray bytes) {
  FeedbackAttachment a;
  a.filename = QFileInfo(filename).fileName();
  // Must be encoded before the bytes are moved away on the next line.
  a.base64 = QString::fromLatin1(bytes.toBase64());
  a.bytes = std::move(bytes);
  return a;
}

AttachmentIntake takeAttachments(const std::vector<FeedbackAttachment>& current, const std::vector<PickedFile>& picked) {
  AttachmentIntake out;
  out.list = current;
  for (const PickedFile& f : picked) {
    // The limit counts the files already attached. With 2 attached and 3 picked, the first usable
    // one takes the third place and the rest only set overCount; those are no longer checked for
    // size.
    if (static_cast<int>(out.list.size()) >= kMaxFeedbackAttachments) {
      out.overCount = true;
      continue;
    }
    QByteArray bytes;
    // Bytes handed over win even when they are empty; the path is then not tried.
    if (f.bytes) {
      bytes = *f.bytes;
    } else if (!f.path.isEmpty()) {
      QFile file(f.path);
      // Larger files are not read: their size decides.
      if (QFileInfo(f.path).size() > kMaxFeedbackAttachmentBytes) {
        out.tooLarge = true;
        continue;
      }
      if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    // Catches an empty file, a failed open and a pick with neither bytes nor path. None of them
    // sets a flag, so no warning follows.
    if (bytes.isEmpty()) continue;
    // Needed although the path branch has checked already: bytes that came with the pick have not
    // been measured yet. Exactly 15 MiB (15728640 bytes) still passes.
    if (bytes.size() > kMaxFeedbackAttachmentBytes) {
      out.tooLarge = true;
      continue;
    }
    out.list.push_back(FeedbackAttachment::of(f.name.isEmpty() ? f.path : f.name, std::move(bytes)));
  }
  return out;
}

QString intakeWarning(const AttachmentIntake& intake) {
  if (intake.overCount)
    return QStringLiteral("最多只能上传 %1 个文件，超出部分未添加；更多文件请发邮件至 ").arg(kMaxFeedbackAttachments) + kSupportEmail;
  if (intake.tooLarge) return QStringLiteral("部分文件超过 15MB 已跳过，较大附件请直接发邮件至 ") + kSupportEmail;
  return {};
}

base::Json feedbackBody(const FeedbackSender& sender, const QString& contact, const QString& type, const QString& description,
                        const std::vector<FeedbackAttachment>& attachments, const QString& clientVersion) {
  const QString trimmedContact = contact.trimmed();
  QString email = trimmedContact;
  // A typed contact wins, then the account's email, then its phone, so `user_email` can hold a
  // phone number or be empty.
  if (email.isEmpty()) email = !sender.email.isEmpty() ? sender.email : sender.phone;
  base::Json b = base::Json::object();
  b["user_id"] = sender.userId.toStdString();
  b["user_uid"] = sender.displayUid.toStdString();
  b["user_email"] = email.toStdString();
  b["user_phone"] = sender.phone.toStdString();
  b["module"] = "系统设置 · 帮助与反馈";
  b["item_title"] = type.toStdString();
  b["issue_type"] = type.toStdString();
  b["content"] = description.trimmed().toStdString();
  // The first attachment is sent twice: here in the single-screenshot fields and again as the
  // first element of `attachments`.
  b["screenshot_base64"] = attachments.empty() ? std::string() : attachments.front().base64.toStdString();
  b["screenshot_filename"] = attachments.empty() ? std::string() : attachments.front().filename.toStdString();
  base::Json list = base::Json::array();
  for (const FeedbackAttachment& a : attachments) list.push_back(a.toPayloadJson());
  b["attachments"] = std::move(list);
  b["platform"] = "Linux";
  b["client_version"] = clientVersion.toStdString();
  return b;
}

base::Json localCopy(const base::Json& body) {
  base::Json copy = body;
  // `screenshot_filename` stays, so the copy still tells the name of the first file.
  copy.erase("screenshot_base64");
  copy.erase("attachments");
  return copy;
}

void keepLocalReport(platform::PreferenceStore& prefs, const base::Json& copy) {
  try {
    QStringList list = prefs.getStringList(kLocalReportsKey).value_or(QStringList());
    // The oldest entries sit at the front: with 50 stored, this makes 51 and the first is dropped.
    list << QString::fromStdString(copy.dump());
    while (list.size() > kMaxLocalReports) list.removeFirst();
    prefs.setStringList(kLocalReportsKey, list);
  } catch (...) {
    // The report's outcome is told either way.
  }
}

// The endpoint and body are taken by value so that they live in the coroutine across the wait;
// `http` is a reference and must outlive the task.
base::Task<bool> sendFeedback(net::HttpTransport& http, FeedbackEndpoint endpoint, base::Json body) {
  net::HttpRequest r;
  r.method = "POST";
  r.url = QUrl(endpoint.baseUrl + QStringLiteral("/api/feedback"));
  r.headers = {{"Content-Type", "application/json"}, {"apikey", endpoint.anonKey.toUtf8()}};
  if (endpoint.accessToken && !endpoint.accessToken->isEmpty())
    r.headers.append({"Authorization", "Bearer " + endpoint.accessToken->toUtf8()});
  r.body = QByteArray::fromStdString(body.dump());
  r.timeoutMs = endpoint.timeoutMs;
  const net::HttpResponse reply = co_await http.send(r);
  // Checked before the status, so a failed connection is told with its own reason and not as a
  // status code.
  if (reply.networkError) throw std::runtime_error(reply.errorText.toStdString());
  if (reply.status < 200 || reply.status >= 300)
    throw std::runtime_error(QStringLiteral("服务端返回状态码: %1").arg(reply.status).toStdString());
  co_return true;
}

}  // namespace hz::personal

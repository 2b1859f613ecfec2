/*
 * Fills the export agreement for a user, records that it was accepted, finds that record again,
 * and names and logs exports. Accepting builds the text, hashes it and writes a flag and the
 * record to the preferences, then sends a copy to the cloud in the background. Looking it up reads
 * the preferences first and asks the cloud only when nothing is stored there, keeping what it
 * finds. Storage keys and the cloud node contain the agreement version, so each version is signed
 * and found separately.
 */
#include "pdf/export/pdf_export_agreement.h"

#include "base/hash.h"
#include "base/json_members.h"
#include "base/log.h"
#include "notes/core/cloud_storage_service.h"
#include "platform/preference_store.h"

#include <QRegularExpression>

#include <stdexcept>

namespace hz::pdf {

namespace {

const QString kTag = QStringLiteral("[PdfExportAgreementService] ");

// The pattern prints no zone, so the time is converted to UTC first and the Z added by hand: 08:00
// at UTC+8 is written as 00:00:00.000Z.
QString utcIsoText(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The agreement's fixed template; its three placeholders are filled per account.
const char* const kTemplate = R"MD(# 衡知册数字知识产权保护与个人研学授权协议

> **协议版本号**：KV-IP-1.0  
> **法定效力**：依据《中华人民共和国民法典》《著作权法》《电子签名法》依法存证订立  
> **授权性质**：个人有限非商业研学许可

---

### ⚠️ 特别提示

本协议由衡知册平台用户（以下称“被许可人”或“您”）与衡知册的开发运营方上海澜岳数联科技有限公司（以下称“许可人”）就授权资料的访问、导出、个人研学使用、知识产权与技术保护措施以及违约责任等事项订立。您在使用导出功能之前应当阅读并遵守本协议，**对加粗条款请您特别留意**。

您勾选确认、完成电子签署并点击“确认并导出”按钮，即表示您已阅读、理解并接受本协议全部内容。您的账户信息、用户唯一标识 (UID)、协议版本、协议文本哈希、签署记录与时间、设备与网络信息、导出记录、文件哈希以及水印数据，**均可作为认定事实的电子证据**。

---

### 第一条 定义

#### 1.1 衡知册平台

指许可人开发并运营的衡知册应用程序、相关网站、服务器及其提供的全部服务。

#### 1.2 授权资料

指您经衡知册平台访问或导出的下列学习资料：

1. 许可人自行编写的讲义、考点总结与笔记；
2. 许可人整理的表格、图解与思维导图；
3. 平台内的题目、解析与案例；
4. 平台收录的精选笔记与手写笔记；
5. 平台提供的课程配套资料；
6. 经许可人加工、编排的其他学习内容；
7. 上述资料的任何片段、摘录或衍生版本。

#### 1.3 导出文件

指通过衡知册导出功能生成的 PDF 文件或其他格式的文件。

#### 1.4 用户唯一标识

指您账户的 8 位用户号 (UID) 及其他可识别您账户的标识信息。

---

### 第二条 知识产权归属

2.1 许可人自有授权资料的著作权及相关知识产权归许可人所有。

2.2 授权资料中引用的第三方内容，其权利归原权利人所有。

2.3 您访问或导出授权资料，**不取得任何著作权、所有权、再许可权、发行权或商业使用权**。

---

### 第三条 个人研学使用许可

#### 3.1 授权性质

许可人授予您的许可是：

- 个人的；
- 有限的；
- 非独占的；
- 不可转让的；
- 不可再许可的；
- 非商业性的研学许可。

#### 3.2 合法使用范围

您可以在本人的设备和本人的笔记软件中，将导出文件用于本人的日常学习、复习与批注。

#### 3.3 个人设备上的合理展示

您可以在本人设备上临时展示导出文件的内容，但不得复制、转发或以其他方式向他人提供。

---

### 第四条 禁止行为

未经许可人书面同意，您不得实施下列行为：

#### 4.1 向第三方提供文件

不得通过即时通讯工具、电子邮件、隔空投送、网盘链接、移动存储介质或其他任何方式，向任何第三方提供导出文件。

#### 4.2 网络传播

不得将导出文件上传至论坛、社交媒体、短视频平台、文库网站、二手交易平台、资源分享群组或其他任何公开平台。

#### 4.3 商业使用

不得以出售、转售、拼单、有偿分享、培训收费、打印售卖或其他任何方式将授权资料用于商业目的。

#### 4.4 账号及权限共享

不得出借、出租、转让或与他人共用账号及导出权限。

#### 4.5 技术保护规避

不得删除、遮盖、裁切或篡改导出文件中的版权声明、UID、显性水印、隐形水印及其他技术保护措施。

#### 4.6 人工智能及数据库用途

不得将授权资料用于模型训练、向量数据库、语料整理、自动化抓取或其他数据化用途。

---

### 第五条 文件水印、数字指纹与技术保护

#### 5.1 显性标识

导出文件载有您的 UID、版权声明、倾斜的可见水印、导出编号与时间标记。

#### 5.2 数字指纹与隐形水印

导出文件还载有不易察觉的数字指纹与隐形水印，用于识别文件来源。

#### 5.3 溯源说明

任何外流的导出文件，均可依据上述标识追溯至导出它的账户。

---

### 第六条 电子签署与电子数据存证

#### 6.1 电子签署

您在导出前的勾选确认，与您的签名具有同等法律效力。

#### 6.2 签署记录

许可人保存您的 UID、协议版本、协议文本哈希、勾选时间以及设备与网络信息。

---

### 第七条 用户对导出文件的保管义务

7.1 您应妥善保管您的账号、设备与导出文件。

7.2 您应避免因共用密码、公开云盘目录等原因造成导出文件外泄。

---

### 第八条 违约行为的分级处理

8.1 对违约行为，许可人可视情节采取警告、限制导出、暂停账号等措施。

8.2 情节严重的，许可人可终止服务，并依法追究民事乃至刑事责任。

---

### 第九条 违约责任与损害赔偿

9.1 您违反本协议给许可人造成损失的，应当依法承担赔偿责任。

9.2 许可人为维权支出的合理费用，包括调查取证费与律师费，由违约方承担。

---

### 第十条 涉嫌违法犯罪情形

大规模、以营利为目的侵犯著作权的，许可人将向公安机关报案。

---

### 第十一条 个人信息与数据保护

许可人依法处理签署数据，仅用于权利保护与来源追溯。

---

### 第十二条 法律适用与争议解决

本协议适用中华人民共和国法律；因本协议产生的争议，由许可人所在地人民法院管辖。

---

### 📋 被许可人确权确认单

- [x] 我已完整阅读并充分理解本协议全部条款
- [x] 我承诺导出的授权资料仅限本人个人自用研学，绝不扩散、转售或用于商业目的
- [x] 我知悉并同意导出文档嵌入我的专属 8 位 UID 与防伪水印标识

| 确权项目 | 存证数据 |
|---|---|
| **被授权人 UID** | `{USER_UID}` |
| **授权协议版本** | `{AGREEMENT_VERSION}` |
| **电子存证效力** | 已完成实名身份勾选确认 |
| **确认签署时间** | `{SIGN_TIME}` |
| **授权许可人** | 上海澜岳数联科技有限公司 |
)MD";

// A string hash kept in 30 bits: Jenkins one-at-a-time over UTF-16 units, 0 made 1.
quint32 stringHash30(const QString& text) {
  quint32 h = 0;
  for (const QChar c : text) {
    h += c.unicode();
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  // Keeps the lower 30 bits, so the result lies between 1 and 1073741823 once 0 has been replaced.
  h &= 0x3FFFFFFFu;
  return h == 0 ? 1 : h;
}

// The length is tested on the text, so "1234567" and "123456789" both fail, and a number with
// leading zeros such as "00001234" passes and is later used unchanged.
bool isEightDigits(const QString& s) {
  if (s.size() != 8) return false;
  bool ok = false;
  s.toLongLong(&ok);
  return ok;
}

// Tries the form with milliseconds, then the one without. Text that fits neither yields the time
// of reading, so callers get a valid time in each case.
QDateTime parseStoredTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  return t.isValid() ? t : QDateTime::currentDateTime();
}

}  // namespace

// ---- the record

base::Json PdfExportAgreement::toMap() const {
  base::Json m = base::Json::object();
  m["id"] = base::toStd(id);
  m["user_id"] = base::toStd(userId);
  m["signature_url"] = base::toStd(signatureUrl);
  m["agreement_version"] = base::toStd(agreementVersion);
  m["agreement_title"] = base::toStd(agreementTitle);
  m["agreement_hash"] = base::toStd(agreementHash);
  // An absent value is written as null rather than left out, so the record has the same members
  // whether or not these two are known.
  m["client_ip"] = clientIp ? base::Json(base::toStd(*clientIp)) : base::Json();
  m["device_info"] = deviceInfo ? base::Json(base::toStd(*deviceInfo)) : base::Json();
  // Records made by recordAgreementAck are in UTC and take the first form, with milliseconds and
  // Z; a time in another zone keeps its own clock reading.
  m["signed_at"] = base::toStd(signedAt.timeSpec() == Qt::UTC ? utcIsoText(signedAt) : signedAt.toString(Qt::ISODateWithMs));
  return m;
}

QString PdfExportAgreement::toJson() const { return base::dumpJsonText(toMap()); }

// The counterpart of toMap: the member names must match on both sides, or records already stored
// lose that value. A missing version or title leaves the member's initial value, and a missing
// signing time becomes the time of reading.
PdfExportAgreement PdfExportAgreement::fromMap(const base::Json& map) {
  PdfExportAgreement a;
  a.id = base::jsonFieldText(map, "id");
  a.userId = base::jsonFieldText(map, "user_id");
  a.signatureUrl = base::jsonFieldText(map, "signature_url");
  if (auto v = base::jsonOptionalText(map, "agreement_version")) a.agreementVersion = *v;
  if (auto v = base::jsonOptionalText(map, "agreement_title")) a.agreementTitle = *v;
  a.agreementHash = base::jsonFieldText(map, "agreement_hash");
  a.clientIp = base::jsonOptionalText(map, "client_ip");
  a.deviceInfo = base::jsonOptionalText(map, "device_info");
  const auto at = base::jsonOptionalText(map, "signed_at");
  a.signedAt = at ? parseStoredTime(*at) : QDateTime::currentDateTime();
  return a;
}

// Throws for text that is not a JSON object; getSignedAgreement catches that and answers that
// there is no agreement.
PdfExportAgreement PdfExportAgreement::fromJson(const QString& text) {
  const auto parsed = base::parseJsonObject(text);
  if (!parsed) throw std::runtime_error("the stored agreement is not a JSON object");
  return fromMap(*parsed);
}

// ---- the service

PdfExportAgreementService::PdfExportAgreementService(Deps deps)
    : d_(std::move(deps)), work_(base::AsyncScope::loggingAs(kTag)) {}

PdfExportAgreementService::~PdfExportAgreementService() = default;

// The explicit number wins if it has eight digits after trimming; otherwise it is ignored and the
// account id gets the same test. Other ids are hashed, so the same id gives the same number each
// time without anything being stored.
QString PdfExportAgreementService::format8DigitUid(const QString& userId, const std::optional<QString>& explicitUid) {
  if (explicitUid) {
    const QString e = explicitUid->trimmed();
    if (isEightDigits(e)) return e;
  }
  const QString id = userId.trimmed();
  if (isEightDigits(id)) return id;
  if (id.isEmpty()) return QStringLiteral("88888888");
  // The remainder is at most 89999999, so the sum stays between 10000000 and 99999999 and has
  // eight digits. A hash of 90000005, for example, gives 10000005.
  return QString::number(10000000u + stringHash30(id) % 90000000u);
}

// The result is what gets hashed, so each character counts. Producing the same text again takes
// the same account, explicit number, signing time to the second and local time zone.
QString PdfExportAgreementService::personalizedAgreementText(const QString& userId,
                                                             const std::optional<QString>& explicitUid,
                                                             const QDateTime& signTime) {
  const QString number = format8DigitUid(userId, explicitUid);
  QString body = QString::fromUtf8(kTemplate);
  body.replace(QStringLiteral("{USER_UID}"), number);
  body.replace(QStringLiteral("{AGREEMENT_VERSION}"), QString::fromLatin1(kVersion));
  body.replace(QStringLiteral("{SIGN_TIME}"), signTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  const QString identity =
      QStringLiteral("> **【被授权人身份认证】** 账户唯一标识 (UID): `%1`  \n").arg(number) +
      QStringLiteral("> **【研学授权许可状态】** 仅限本人个人研学使用，严禁公开传播或转售\n\n---\n\n");
  // The identity lines are put in front after the placeholders are filled, and they are part of
  // the hashed text as well.
  return identity + body;
}

QString PdfExportAgreementService::computeAgreementHash(const QString& text) { return base::sha256Hex(text.toUtf8()); }

// Contains the version, so after kVersion changes the flag of an earlier version is not found
// under the new key.
QString PdfExportAgreementService::signedKey(const QString& userId) {
  return QStringLiteral("pdf_agreement_signed_%1_%2").arg(userId, QString::fromLatin1(kVersion));
}

// Holds the whole record as JSON; getSignedAgreement reads this entry and not the flag.
QString PdfExportAgreementService::payloadKey(const QString& userId) {
  return QStringLiteral("pdf_agreement_payload_%1_%2").arg(userId, QString::fromLatin1(kVersion));
}

namespace {
const QString kAgreementBook = QStringLiteral("__legal_agreements__");
// One node per version under the user: accepting the same version again saves to the same place.
QString agreementNode() { return QStringLiteral("agreement_") + QString::fromLatin1(PdfExportAgreementService::kVersion); }
}  // namespace

// Returns once the local record is written and does not wait for the cloud. The task fails with an
// exception if the local record cannot be stored.
base::Task<PdfExportAgreement> PdfExportAgreementService::recordAgreementAck(QString userId) {
  // Taken once, so that the id, the time inside the hashed text and signedAt all describe the same
  // moment.
  const QDateTime at = now();
  PdfExportAgreement a;
  a.id = QStringLiteral("ag_%1_%2").arg(userId).arg(at.toMSecsSinceEpoch());
  a.userId = userId;
  a.signatureUrl = QStringLiteral("electronic_ack_checkbox");
  a.agreementVersion = QString::fromLatin1(kVersion);
  a.agreementTitle = agreementTitle();
  // Hashed without an explicit number, so checking the hash later means building the text without
  // one too, and with this signing time.
  a.agreementHash = computeAgreementHash(personalizedAgreementText(userId, std::nullopt, at));
  a.clientIp = QStringLiteral("client_direct");
  a.deviceInfo = QStringLiteral("macos");
  a.signedAt = at.toUTC();
  // The local record is the one that counts: without preferences, or when either write fails, this
  // throws before anything is sent to the cloud.
  if (!d_.prefs || !d_.prefs->setBool(signedKey(userId), true) || !d_.prefs->setString(payloadKey(userId), a.toJson()))
    throw std::runtime_error("本地存证写入失败");
  if (d_.cloud) {
    // The values go in as parameters because the coroutine outlives the lambda expression;
    // captures would be gone after its first suspension. A failed upload only changes the log
    // line, and the agreement stays recorded.
    work_.spawn([](notes::CloudStorageService* cloud, QString user, base::Json content) -> base::Task<> {
      base::Task<bool> saving = cloud->saveContent(kAgreementBook, user, agreementNode(), std::move(content));
      const bool ok = co_await std::move(saving);
      base::logLine(kTag + (ok ? QStringLiteral("协议存证已同步至云端") : QStringLiteral("协议云端存证未完成，本地存证仍有效")));
    }(d_.cloud, userId, a.toMap()));
  }
  base::logLine(kTag + QStringLiteral("recorded agreement for %1 (%2)").arg(userId, a.agreementVersion));
  co_return a;
}

// An empty id, no record and an error caught here all give the same answer, none, so a caller
// cannot tell them apart; the error appears only in the log.
base::Task<std::optional<PdfExportAgreement>> PdfExportAgreementService::getSignedAgreement(QString userId) {
  if (userId.isEmpty()) co_return std::nullopt;
  try {
    if (d_.prefs) {
      const std::optional<QString> local = d_.prefs->getString(payloadKey(userId));
      // A stored record ends the search here, so the cloud is asked only if the entry is missing
      // or empty.
      if (local && !local->isEmpty()) co_return PdfExportAgreement::fromJson(*local);
    }
    if (!d_.cloud) co_return std::nullopt;
    base::Task<std::optional<base::Json>> loading = d_.cloud->loadContent(kAgreementBook, userId, agreementNode());
    const std::optional<base::Json> cloud = co_await std::move(loading);
    // An empty object counts as no record; converting it would yield an agreement with blank
    // fields that looks signed.
    if (!cloud || !cloud->is_object() || cloud->empty()) co_return std::nullopt;
    PdfExportAgreement a = PdfExportAgreement::fromMap(*cloud);
    // Kept under the local key so that the next call needs no cloud. The result of the write is
    // not checked, since the record is returned either way.
    if (d_.prefs) d_.prefs->setString(payloadKey(userId), a.toJson());
    co_return a;
  } catch (const std::exception& e) {
    base::logLine(kTag + QStringLiteral("获取签署协议异常: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

// Milliseconds since the epoch, then at most eight characters of the id in upper case:
// 1700000000000 and "abc123xyz9" give "EXP-1700000000000-ABC123XY". A shorter id is used whole.
QString PdfExportAgreementService::exportToken(const QDateTime& at, const QString& userId) {
  return QStringLiteral("EXP-%1-%2").arg(at.toMSecsSinceEpoch()).arg(userId.left(8).toUpper());
}

QString PdfExportAgreementService::exportFileName(const QString& title) {
  static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|])"));
  // A title of unsafe characters and blanks alone names nothing.
  if (QString(title).remove(unsafe).trimmed().isEmpty()) return QStringLiteral("衡知册研学讲义.pdf");
  QString name = title;
  // Each character is replaced on its own, so "A/B: 1" becomes "A_B_ 1.pdf"; blanks at the ends
  // are trimmed afterwards.
  name.replace(unsafe, QStringLiteral("_"));
  return name.trimmed() + QStringLiteral(".pdf");
}

// Built from the arguments alone. The token is passed in, not made here, so the caller must give
// the one that belongs to this export.
base::Json PdfExportAgreementService::exportLogRecord(const QString& agreementId, const QString& documentId,
                                                      const QString& documentTitle, const QString& token,
                                                      const QString& userId, const QDateTime& at) {
  base::Json r = base::Json::object();
  r["user_id"] = base::toStd(userId);
  r["agreement_id"] = base::toStd(agreementId);
  r["document_id"] = base::toStd(documentId);
  r["document_title"] = base::toStd(documentTitle);
  r["export_token"] = base::toStd(token);
  r["exported_at"] = base::toStd(utcIsoText(at));
  r["device_info"] = "macos";
  return r;
}

// Does nothing without a cloud service. The save runs in the background, so the caller does not
// wait for it.
void PdfExportAgreementService::logExportEvent(const QString& agreementId, const QString& documentId,
                                               const QString& documentTitle, const QString& token,
                                               const QString& userId) {
  if (!d_.cloud) return;
  try {
    const QDateTime at = now();
    base::Json record = exportLogRecord(agreementId, documentId, documentTitle, token, userId, at);
    // The same moment names the node and fills exported_at, so an entry can be matched to its
    // time.
    const QString node = QStringLiteral("log_%1").arg(at.toMSecsSinceEpoch());
    work_.spawn([](notes::CloudStorageService* cloud, QString user, QString node, base::Json record) -> base::Task<> {
      base::Task<bool> saving = cloud->saveContent(QStringLiteral("__export_logs__"), user, node, std::move(record));
      // The answer is awaited but not looked at: a log entry that was not saved changes nothing
      // for the export.
      co_await std::move(saving);
    }(d_.cloud, userId, node, std::move(record)));
  } catch (const std::exception& e) {
    base::logLine(kTag + QStringLiteral("记录单篇导出日志异常: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace hz::pdf

/*
 * Keeps the AI upload consent as one boolean per account in the preference store and supplies the
 * texts shown when asking for it. Reading and writing both get their key from resolveStorageKey,
 * so a change of account changes the consent in force without copying anything.
 */
#include "accounts/core/privacy_service.h"

#include "net/backend_client.h"
#include "platform/preference_store.h"

namespace hz::accounts {

QString PrivacyService::keyFor(const QString& userId) {
  return keyPrefix() + (userId.isEmpty() ? QStringLiteral("guest") : userId);
}

// A null or uninitialised client gives the guest's key. So does a client without a signed-in user,
// because keyFor turns an empty id into "guest".
QString PrivacyService::resolveStorageKey(const QString& userId) const {
  if (!userId.isEmpty()) return keyFor(userId);
  if (!client_ || !client_->isInitialized()) return keyFor({});
  return keyFor(client_->currentUserId());
}

bool PrivacyService::isAiDataUploadAllowed(const QString& userId) const {
  return prefs_.getBool(resolveStorageKey(userId)).value_or(false);
}

// Takes no user id: the value goes to whoever is current at the time of the call. A consent given
// as guest is therefore not carried over to the account that signs in later.
void PrivacyService::setAiDataUploadAllowed(bool allowed) { prefs_.setBool(resolveStorageKey(), allowed); }

QString PrivacyService::disclosureText() {
  return QStringLiteral(
      "为了向您提供芮可医学问答、思维导图 AI 节点改写、课件与文档结构化建树、试题智能解析，以及个人笔记与课件批注的语义检索向量化功能，衡知册需要将您主动输入的文本、选中的导图节点、导入的课件切片或保存的笔记批注文本，安全传输至合作的大模型服务商（阿里云百炼平台）进行实时推理与向量索引。\n\n"
      "【数据使用与隐私安全说明】\n"
      "1. 最小必要原则：仅在您主动发起 AI 操作或开启同步向量化时，传输当前功能所必需的文本内容，绝不上传个人通讯录、相册无涉照片、设备标识符或任何身份敏感数据；\n"
      "2. 商用接口数据隔离：应用调用各服务商的企业商用标准 API 接口。根据各供应商开发者商用服务协议，传输的数据仅用于当前请求的实时推理计算与向量匹配，不用于公开大模型的公共训练；\n"
      "3. 随时撤回与全链路物理阻断：您可随时在「我的」-「设置」-「隐私与安全」中撤回该授权。撤回后，应用内所有涉及云端 AI 的请求（包含芮可问答、节点改写、文档解析，以及后台笔记与批注的云端向量化传输）将在发起网络传输前被客户端物理阻断，不会产生任何云端 AI 数据上传。");
}

QStringList PrivacyService::providers() {
  return {QStringLiteral("阿里云百炼平台（DashScope 通义千问与 DeepSeek 大模型及文本向量化 Embedding 接口）")};
}

}  // namespace hz::accounts

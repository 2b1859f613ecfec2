/*
 * Hashes and checks entered passwords, and holds the open document's lock as an optional digest.
 * Changes made through lock(), setDigest() and unlock() update hash_ first and then hand the same
 * value to apply_, if one was given.
 */
#include "mindmap/lock/editor_password_lock.h"

#include <QCryptographicHash>

namespace hz::mindmap {

QString passwordDigest(const QString& password) {
  return QString::fromLatin1(
      QCryptographicHash::hash(password.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

NewPasswordCheck checkNewPassword(const QString& password, const QString& confirmation) {
  const QString p = password.trimmed();
  // The length counts after trimming: "  abc  " has 3 units left and is refused.
  if (p.size() < 4) return {std::nullopt, PasswordLockTexts::tooShort()};
  if (confirmation.trimmed() != p) return {std::nullopt, PasswordLockTexts::mismatch()};
  return {passwordDigest(p), QString()};
}

bool passwordOpens(const QString& entered, const QString& digest) {
  // toHex() yields lowercase, so a digest stored in uppercase must be lowered to match; an empty
  // digest matches no entry.
  return !digest.isEmpty() && passwordDigest(entered) == digest.toLower();
}

QString PasswordLockTexts::setExplanation() {
  return QStringLiteral("设置密码后，在本应用中再次打开这份导图时需要先验证密码。\n"
                        "这不是加密：导图内容仍以原样保存在笔记、云端、备份和导出的文件里，"
                        "密码只挡住在本应用中直接打开。");
}

QString PasswordLockTexts::protectionBody() {
  return QStringLiteral("当前导图已设置访问密码，在本应用中打开时需要验证（内容本身没有加密）。\n"
                        "您可以解除访问密码；要换一个密码，请先解除再重新设置。");
}

NewPasswordCheck EditorPasswordLock::lock(const QString& password, const QString& confirmation) {
  NewPasswordCheck check = checkNewPassword(password, confirmation);
  // A refused entry returns here, so the current lock and the document stay as they were.
  if (!check.digest) return check;
  hash_ = check.digest;
  if (apply_) apply_(hash_);
  return check;
}

void EditorPasswordLock::setDigest(const QString& digest) {
  hash_ = digest;
  if (apply_) apply_(hash_);
}

void EditorPasswordLock::unlock() {
  hash_.reset();
  if (apply_) apply_(std::nullopt);
}

}  // namespace hz::mindmap

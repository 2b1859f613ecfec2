#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace hz::mindmap {

// The document's access password. It guards opening the map in this application only: the
// document keeps a digest of the password in `passwordHash`, and its content stays readable
// text wherever it is stored. The digest format is the stored one: SHA-256 of the UTF-8
// bytes of the trimmed password, 64 lowercase hexadecimal characters.
QString passwordDigest(const QString& password);

// The outcome of "set password": the digest, or the warning to show with the dialog kept open.
struct NewPasswordCheck {
  std::optional<QString> digest;
  QString warning;
};
// At least 4 UTF-16 code units after trimming; the confirmation must equal it exactly.
NewPasswordCheck checkNewPassword(const QString& password, const QString& confirmation);

// Whether an entered password opens a document locked with `digest`.
bool passwordOpens(const QString& entered, const QString& digest);

// Whether a stored `passwordHash` value asks for a password.
inline bool isLocked(const std::optional<QString>& hash) { return hash && !hash->isEmpty(); }

// The texts of the lock's dialogs and toasts.
struct PasswordLockTexts {
  static QString setTitle() { return QStringLiteral("设置导图访问密码"); }
  static QString setExplanation();
  static QString setConfirm() { return QStringLiteral("确定加锁"); }
  static QString protectionTitle() { return QStringLiteral("导图访问密码已开启"); }
  static QString protectionBody();
  static QString tooShort() { return QStringLiteral("密码长度不能少于 4 位"); }
  static QString mismatch() { return QStringLiteral("两次输入的密码不一致"); }
  static QString locked() { return QStringLiteral("已成功为当前导图设置密码保护"); }
  static QString unlocked() { return QStringLiteral("已解除当前导图的密码保护"); }
  static QString promptTitle() { return QStringLiteral("这份导图设有访问密码"); }
  static QString wrongPassword() { return QStringLiteral("密码不正确，请重试"); }
};

// The lock state of the open document. It is the user's last choice and lives beside the
// undo history: restoring an older snapshot (undo, redo) keeps the current lock, so an undo
// right after locking never unlocks silently; loading another document takes that
// document's lock.
class EditorPasswordLock {
 public:
  // `apply` writes a hash (or none) into the document and marks it modified.
  explicit EditorPasswordLock(std::function<void(std::optional<QString> hash)> apply) : apply_(std::move(apply)) {}

  const std::optional<QString>& hash() const { return hash_; }
  bool locked() const { return isLocked(hash_); }

  // A document was opened, replaced by a file, a draft or a cloud version.
  void adoptLoaded(std::optional<QString> hash) { hash_ = std::move(hash); }
  // The lock to keep after a snapshot was restored: the current one, whatever the snapshot
  // carried. The caller writes it into the restored document.
  const std::optional<QString>& hashAfterRestore(const std::optional<QString>& restored) const {
    (void)restored;
    return hash_;
  }

  // "确定加锁" with the two entries: the digest set, or the warning to show.
  NewPasswordCheck lock(const QString& password, const QString& confirmation);
  // The same with a digest the dialog already checked.
  void setDigest(const QString& digest);
  // "解除密码保护".
  void unlock();

 private:
  std::function<void(std::optional<QString>)> apply_;
  std::optional<QString> hash_;
};

}  // namespace hz::mindmap

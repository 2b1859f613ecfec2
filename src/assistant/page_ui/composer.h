#pragma once

// The chat's composer: the question input with its send button, the "+" attachment menu,
// the strip of files waiting to go with the next question (a drop zone for files), the
// chip of the active skill, the selected-source count and the fixed disclaimer. Buttons do
// not act themselves: they ask the page to run its command (`commandRequested`).
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace hz::assistant {

// Command ids the composer asks for.
namespace commands {
inline const QString kSend = QStringLiteral("tovik_send");
inline const QString kAttachMenu = QStringLiteral("tovik_attachment_menu");
inline const QString kPickAlbum = QStringLiteral("tovik_pick_album_image");
inline const QString kPickCamera = QStringLiteral("tovik_pick_camera_image");
inline const QString kPickDocument = QStringLiteral("tovik_pick_document");
inline const QString kRemoveAttachment = QStringLiteral("tovik_remove_attachment");
inline const QString kClearSkill = QStringLiteral("tovik_clear_skill");
}  // namespace commands

struct ComposerSkill {
  QString id;
  QString name;
  QString icon;  // the glyph drawn before the name
};

class ComposerBox;

class Composer : public QWidget {
  Q_OBJECT
 public:
  explicit Composer(QWidget* parent = nullptr);

  QPlainTextEdit* input() const { return input_; }
  QString text() const;
  void setText(const QString& text);
  // The trimmed input is not empty: the send button's look and whether it acts.
  bool canSend() const;

  // Files waiting for the next question, in the order added.
  const QStringList& attachments() const { return attachments_; }
  void setAttachments(const QStringList& paths);
  // A file picked through the menu: added even when already pending.
  void addPicked(const QString& path);
  // Dropped files: each added unless a pending file has its path. Returns how many were added.
  int addDropped(const QStringList& paths);
  void removeAttachment(int index);

  void setActiveSkill(std::optional<ComposerSkill> skill);
  const std::optional<ComposerSkill>& activeSkill() const { return skill_; }
  // The "N 个来源" count; 0 hides it.
  void setSourceCount(int count);

  bool isAttachmentMenuOpen() const;
  void setAttachmentMenuOpen(bool open);
  bool isDraggingFiles() const;

  // A popup shown above the box (the skill mention popup); nullptr removes it.
  void setMentionPopup(QWidget* popup);
  QWidget* mentionPopup() const { return mentionPopup_; }
  // Sees key presses of the input before the composer's own rules; true consumes the key.
  void setKeyHandler(std::function<bool(QKeyEvent*)> handler) { keyHandler_ = std::move(handler); }

  // The disclaimer under the box.
  static QString disclaimerText() { return QStringLiteral("AI 生成内容仅供医学教学与学习参考，不能替代临床执业医师诊断"); }
  static QString hintFor(const std::optional<ComposerSkill>& skill);
  // Pending tiles show pictures only for these exact lower-case endings.
  static bool tileShowsPicture(const QString& path);
  // The capitalised text after the last "." of the file name; empty without one.
  static QString tileExtension(const QString& path);

 Q_SIGNALS:
  // A button asks the page to run a command; `index` names the tile for a removal, else -1.
  void commandRequested(const QString& id, int index);
  void textChanged();
  void attachmentsChanged();
  // Files dropped onto the box were added (count > 0).
  void filesDropped(int count);
  // The attachment menu opened or closed (an open menu closes the skill mention popup).
  void attachmentMenuToggled(bool open);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class ComposerBox;
  void rebuildStrip();
  void updateInputHeight();
  void updateSendLook();
  void updateSkillChip();
  QWidget* buildAttachmentMenu();

  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> mentionPopup_;
  QWidget* attachMenu_ = nullptr;
  ComposerBox* box_ = nullptr;
  QLabel* dragHint_ = nullptr;
  QWidget* strip_ = nullptr;
  QHBoxLayout* stripRow_ = nullptr;
  QToolButton* plus_ = nullptr;
  QToolButton* skillChip_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QLabel* sourceCount_ = nullptr;
  QPushButton* send_ = nullptr;
  QLabel* disclaimer_ = nullptr;
  QStringList attachments_;
  std::optional<ComposerSkill> skill_;
  std::function<bool(QKeyEvent*)> keyHandler_;
};

// The rounded box that takes file drops and shows the drag look.
class ComposerBox : public QFrame {
  Q_OBJECT
 public:
  explicit ComposerBox(Composer* owner);
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void setDragging(bool dragging);
  Composer* owner_;
  bool dragging_ = false;
  double look_ = 0;  // 0 resting … 1 the drag look
  QVariantAnimation* lookAnimation_ = nullptr;
};

}  // namespace hz::assistant

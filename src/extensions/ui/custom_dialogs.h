#pragma once

// The dialogs in which the user makes extensions of their own: the create dialog of the
// extension centre (a private skill or automation) and the custom skill editor in its two
// wordings (the extension centre's and the skill page's).
#include "extensions/core/extension_item.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace hz::extensions {

class ExtensionManager;

enum class SkillEditorVariant { centre, skillPage };

// The custom skill editor: name, summary, tags and prompt. An edited skill keeps its
// description and its own bookkeeping.
class CustomSkillEditor : public QWidget {
  Q_OBJECT
 public:
  CustomSkillEditor(ExtensionManager& manager, std::optional<ExtensionItem> initial,
                    std::function<void(const QString& text, bool error)> toast,
                    SkillEditorVariant variant = SkillEditorVariant::skillPage, QWidget* parent = nullptr);
  static QString defaultPrompt();
  SkillEditorVariant variant() const { return variant_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* summaryField() const { return summary_; }
  QLineEdit* tagsField() const { return tags_; }
  QPlainTextEdit* promptField() const { return prompt_; }
  QAbstractButton* saveButton() const { return save_; }
  // Validates and saves; true when the skill was saved.
  bool save();

 Q_SIGNALS:
  void finished(bool saved);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ExtensionManager& manager_;
  std::optional<ExtensionItem> initial_;
  std::function<void(const QString&, bool)> toast_;
  SkillEditorVariant variant_;
  QLineEdit* name_ = nullptr;
  QLineEdit* summary_ = nullptr;
  QLineEdit* tags_ = nullptr;
  QPlainTextEdit* prompt_ = nullptr;
  QAbstractButton* save_ = nullptr;
};

// "创建自用能力 (仅本人私有)": a private skill (its prompt) or automation (its aim), kept
// among the user's own items.
class CreateCustomDialog : public QWidget {
  Q_OBJECT
 public:
  CreateCustomDialog(ExtensionManager& manager, std::function<void(const QString& text, bool error)> toast,
                     bool canvasAvailable, QWidget* parent = nullptr);
  ExtensionCategory type() const { return type_; }
  void setType(ExtensionCategory type);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* summaryField() const { return summary_; }
  QPlainTextEdit* bodyField() const { return body_; }
  // Validates and saves; true when the item was made.
  bool create();

 Q_SIGNALS:
  void finished(bool created);
  // The user would rather build the automation on the canvas (nothing typed is kept).
  void canvasAsked();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyType();

  ExtensionManager& manager_;
  std::function<void(const QString&, bool)> toast_;
  ExtensionCategory type_ = ExtensionCategory::skill;
  QAbstractButton* skillChip_ = nullptr;
  QAbstractButton* automationChip_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* summary_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QAbstractButton* canvas_ = nullptr;
};

// Opens the editor in a glass dialog that a stray tap does not close; the editor, for a
// test to drive. `saved` runs after a save, before the dialog closes.
CustomSkillEditor* openCustomSkillEditor(QWidget* context, ExtensionManager& manager, std::optional<ExtensionItem> item,
                                         std::function<void(const QString& text, bool error)> toast, SkillEditorVariant variant,
                                         std::function<void()> saved = {});

}  // namespace hz::extensions

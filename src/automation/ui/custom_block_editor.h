#pragma once

// The editor of one custom block: its name, icon, category, data sources, subject, count,
// focus topic, instruction, output and notice, with three side operations (a draft from one
// sentence by the AI, a preview of what the sources deliver now, one real trial run) and the
// save into the account's library, which hands the saved block back.
#include "automation/core/custom_block.h"
#include "automation/core/custom_block_runner.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QVBoxLayout;

namespace hz::automation {

class WorkflowEngine;

namespace ui {

struct BlockIcon {
  QString key;
  QString label;
};
const std::vector<BlockIcon>& customBlockIcons();
const QStringList& customBlockSubjects();
const std::vector<int>& customBlockCounts();
QColor categoryAccent(WorkflowNodeCategory category);

class CustomBlockEditor : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    WorkflowEngine* engine = nullptr;
    CustomBlockService* store = nullptr;
    std::function<qint64()> nowMillis;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // Shows a result dialog (the preview, the trial) with one action "关闭" over the editor.
    std::function<void(QWidget* over, const QString& title, QWidget* content)> showDialog;
  };
  CustomBlockEditor(std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> initialCategory, Deps deps,
                    QWidget* parent = nullptr);
  ~CustomBlockEditor() override;

  bool isNew() const { return !original_; }
  QString title() const;
  bool isBusy() const { return generating_ || previewing_ || trialRunning_; }

  // The form, for the people who drive it.
  QLineEdit* nameField() const { return name_; }
  QLineEdit* descriptionField() const { return description_; }
  QPlainTextEdit* instructionField() const { return instruction_; }
  QLineEdit* topicField() const { return topic_; }
  QLineEdit* aiField() const { return aiInput_; }
  WorkflowNodeCategory category() const { return category_; }
  void setCategory(WorkflowNodeCategory category);
  const QStringList& slots() const { return slots_; }
  void toggleSlot(const QString& key);
  QString iconName() const { return icon_; }
  void setIconName(const QString& key);
  QString subject() const { return subject_; }
  void setSubject(const QString& subject);
  int count() const { return count_; }
  void setCount(int count);
  QString outputMode() const { return outputMode_; }
  void setOutputMode(const QString& mode);
  bool notify() const { return notify_; }
  void setNotify(bool on);
  void insertPlaceholder(const QString& tag);
  QString summaryText() const;
  bool saveEnabled() const;

  Json currentParams() const;
  CustomBlockRequest currentRequest() const;
  WorkflowNode blockToSave(qint64 nowMillis) const;

  base::Task<> generate(QString description);
  base::Task<> preview();
  base::Task<> trialRun();
  base::Task<> save();

 Q_SIGNALS:
  // The saved block; the dialog closes with it.
  void saved(const hz::automation::WorkflowNode& block);
  void formChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void refresh();
  void rebuildSlots();
  void toast(const QString& text, kit::ToastKind kind);

  std::optional<WorkflowNode> original_;
  Deps deps_;
  WorkflowNodeCategory category_ = WorkflowNodeCategory::learning;
  QString icon_ = QStringLiteral("smart_toy");
  Json customParams_ = Json::object();
  QStringList slots_;
  QString outputMode_ = QStringLiteral("text");
  bool notify_ = false;
  QString subject_ = QStringLiteral("医学综合");
  int count_ = 5;
  bool generating_ = false;
  bool previewing_ = false;
  bool trialRunning_ = false;
  bool instructionFocused_ = false;

  QLabel* title_ = nullptr;
  QLineEdit* aiInput_ = nullptr;
  QPushButton* generate_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* iconBox_ = nullptr;
  std::vector<QPushButton*> categoryChips_;
  QVBoxLayout* slotArea_ = nullptr;
  QLabel* summary_ = nullptr;
  QComboBox* subjectBox_ = nullptr;
  QComboBox* countBox_ = nullptr;
  QLineEdit* topic_ = nullptr;
  QPlainTextEdit* instruction_ = nullptr;
  std::vector<QPushButton*> tagChips_;
  std::vector<QPushButton*> outputChips_;
  QCheckBox* notifySwitch_ = nullptr;
  QLineEdit* description_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* trial_ = nullptr;
  QLabel* quizNote_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  base::AsyncScope scope_;
};

// Opens the editor in a glass dialog over `context`; the saved block, or none when it was
// closed without saving.
base::Task<std::optional<WorkflowNode>> showCustomBlockEditorDialog(QWidget* context, CustomBlockEditor::Deps deps,
                                                                    std::optional<WorkflowNode> block,
                                                                    std::optional<WorkflowNodeCategory> initialCategory);

}  // namespace ui
}  // namespace hz::automation

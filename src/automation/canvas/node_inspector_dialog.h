#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "workflow/workflow_definition.h"

#include <QDate>
#include <QDialog>
#include <QTime>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace hz::automation::canvas {

// The block inspector: name, note and the parameter section of the block's type, over a
// working copy of its parameters. Only "保存配置" hands the edited block back (`saved`);
// every other way of closing drops the copy. A key is written only when its control is used.
class NodeInspectorDialog : public QDialog {
  Q_OBJECT
 public:
  using TimePicker = std::function<base::Task<std::optional<QTime>>(QWidget* context, QTime initial)>;
  using DatePicker = std::function<base::Task<std::optional<QDate>>(QWidget* context, QDate first, QDate initial, QDate last)>;

  static const QStringList& subjects();
  static const QStringList& departments();

  explicit NodeInspectorDialog(WorkflowNode node, QWidget* parent = nullptr);

  // The pickers (the glass ones unless replaced).
  void setPickers(TimePicker time, DatePicker date);
  const Json& workingParams() const { return params_; }
  // Which section the block gets ("flashcard", "schedule", "custom", "default" …).
  static QString sectionOf(const WorkflowNode& node);
  // The schedule block's summary line for the working copy.
  static QString cycleSummary(const Json& params);
  // The edited block `saved` would hand back now.
  WorkflowNode editedNode() const;
  void submit();

 Q_SIGNALS:
  void saved(const hz::automation::WorkflowNode& node);

 private:
  void rebuild();
  void buildSection(const QString& section);
  // Shared controls; each writes `key` of the working copy when used.
  void addTitle(const QString& text);
  void addSlider(const QString& label, const QString& unit, int min, int max, int divisions, const char* key,
                 int fallback);
  void addDropdown(const QString& label, const char* key, const QStringList& values, const QString& fallback,
                   bool showOutsideValue);
  void addChips(const QString& label, const char* key, const std::vector<std::pair<QString, QString>>& chips,
                const QString& fallback, std::optional<QString> selected = std::nullopt);
  void addSwitch(const QString& label, const QString& detail, const char* key, bool fallback);
  void addText(const QString& label, const char* key, const QString& hint, bool trim, bool multiLine,
               const QString& fallback);
  void addTimeRow(const QString& label, const QString& fallback, int fallbackHour, int fallbackMinute,
                  const QString& detail);
  void addInfo(const QString& text);
  void addWeekdays();
  void addDateRow();
  void addDeliveryName();
  void addThreshold();
  void addCustomSummary();

  QString text(const char* key, const QString& fallback) const;
  void store(const char* key, Json value, bool rebuildAfter);

  WorkflowNode node_;
  Json params_;
  QLineEdit* name_ = nullptr;
  QLineEdit* desc_ = nullptr;
  QWidget* sectionHost_ = nullptr;
  QVBoxLayout* section_ = nullptr;
  TimePicker pickTime_;
  DatePicker pickDate_;
  bool submitted_ = false;
  base::AsyncScope scope_;
};

}  // namespace hz::automation::canvas

#pragma once

#include "base/task.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class AppGlassTextField; }
namespace hz::kit {
class SettingsRow;
class SwitchRow;
}  // namespace hz::kit

namespace hz::ai {

// "AI 设置": the assistant's switches, and the ways to the skills and the custom instruction.
class AiSettingsPage : public QWidget {
  Q_OBJECT
 public:
  AiSettingsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  // Reads the switches and the current instruction again.
  void loadSettings();
  bool switchValue(const QString& key) const;
  // Turns one switch: the screen first, then the stored value.
  void setSwitch(const QString& key, bool on);
  QString instructionSubtitle() const;
  // Opens the custom instruction page; the settings are read again when it closes.
  void openCustomInstruction();
  void openSkills();
  // The skills row's count (the extension manager's active skills; 0 until it exists).
  void setActiveSkillCount(int n);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QHash<QString, kit::SwitchRow*> switches_;
  kit::SettingsRow* skills_ = nullptr;
  kit::SettingsRow* instruction_ = nullptr;
};

// "自定义指令": the instruction the assistant puts before its system prompt, with a history.
class AiCustomInstructionPage : public QWidget {
  Q_OBJECT
 public:
  AiCustomInstructionPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  QString fieldText() const;
  void setFieldText(const QString& text);
  QStringList savedInstructions() const { return saved_; }
  // The history entry texts as shown, and which one is marked.
  QStringList shownEntries() const;
  QString markedEntry() const;
  // Saves and closes with a success toast.
  void saveCurrentInstruction();
  // Asks, then deletes one history entry.
  base::Task<> confirmDelete(QString entry);
  void pickEntry(const QString& entry);

 Q_SIGNALS:
  // The page closed after a save (the result true).
  void saved();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuildList();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  kit::AppGlassTextField* field_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QStringList saved_;
};

// "专属 Prompt 管理": one knowledge-organisation prompt per medical subject.
class PromptSettingsPage : public QWidget {
  Q_OBJECT
 public:
  PromptSettingsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  QStringList subjects() const;
  QString shownPrompt(const QString& subject) const;
  // The edit dialog of one subject; "保存" stores the text unchanged.
  base::Task<> showEditDialog(QString subject);
  void savePrompt(const QString& subject, const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QHash<QString, QString> prompts_;
  QHash<QString, QLabel*> promptLabels_;
};

}  // namespace hz::ai

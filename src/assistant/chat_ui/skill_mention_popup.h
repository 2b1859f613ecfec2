#pragma once

// The "@" skill popup above the chat input, and the controller that keeps it in step with
// the input: it opens, narrows and closes with the typed mention, takes the arrow keys,
// Enter and Escape while open, and mounts the chosen skill while removing the mention.
#include "assistant/chat/skill_engine.h"
#include "assistant/chat/skill_mention.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace hz::assistant {

class SkillMentionRow;

class SkillMentionPopup : public QWidget {
  Q_OBJECT
 public:
  explicit SkillMentionPopup(QWidget* parent = nullptr);

  // The skills offered for `query` (already filtered), the highlighted row (clamped to the
  // list) and the mounted skill's id.
  void setContent(const QString& query, std::vector<AssistantSkill> skills, int highlighted,
                  std::optional<QString> activeSkillId);

  QString statusText() const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  SkillMentionRow* row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
  // The text shown without matches (empty while there are rows).
  QString emptyText() const;
  QPushButton* manageButton() const { return manage_; }
  QPushButton* resetButton() const { return reset_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void skillChosen(const QString& skillId);
  void manageRequested();
  void resetFilterRequested();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* status_;
  QPushButton* manage_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QWidget* empty_;
  QLabel* emptyLabel_;
  QPushButton* reset_;
  std::vector<SkillMentionRow*> rows_;
};

// One skill of the popup: icon, name and summary; tinted when mounted or highlighted.
class SkillMentionRow : public QWidget {
  Q_OBJECT
 public:
  SkillMentionRow(AssistantSkill skill, bool tinted, QWidget* parent = nullptr);
  const AssistantSkill& skill() const { return skill_; }
  bool isTinted() const { return tinted_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  AssistantSkill skill_;
  bool tinted_;
};

// Binds a popup to the chat input (a QPlainTextEdit or QTextEdit).
class SkillMentionController : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    std::function<std::vector<AssistantSkill>()> enabledSkills;   // the enabled skills, in order
    std::function<std::vector<AssistantSkill>()> officialSkills;  // offered when none is enabled
    std::function<std::optional<QString>()> activeSkillId;
    std::function<void(std::optional<QString>)> selectSkill;      // mounts (none: clears) and stores
    std::function<void()> openManagement;                         // the skills management page
    // Backspace in an empty input clears the mounted skill (off where the input's owner
    // already does that itself).
    bool clearSkillOnBackspace = true;
  };

  SkillMentionController(QWidget* input, SkillMentionPopup* popup, Deps deps, QObject* parent = nullptr);

  const SkillMentionState& state() const { return state_; }
  std::vector<AssistantSkill> filteredSkills() const;
  // Mounts the skill, takes the mention out of the input and gives the input the focus.
  void select(const AssistantSkill& skill);
  // Shows the popup again from the current state (after the skills or the mounted one changed).
  void refresh();
  // The popup's keys (arrows, Enter, Escape; Backspace in an empty input); true when taken.
  // The controller sees the input's keys itself; a composer with its own key hook may call it.
  bool handleKey(const QKeyEvent& key);

 Q_SIGNALS:
  // The popup opened, closed or changed; the composer places it.
  void stateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void onInputChanged();
  void setState(SkillMentionState state);
  QString text() const;
  InputSelection selection() const;
  void setTextAndCaret(const QString& text, int caret);

  QPointer<QWidget> input_;
  QPointer<SkillMentionPopup> popup_;
  Deps deps_;
  SkillMentionState state_;
  bool rewriting_ = false;
};

// The controller's skills: the engine's active ones, the official ones, its mounted skill.
SkillMentionController::Deps skillMentionDepsFor(SkillEngine& skills, std::function<void()> openManagement);

// Installs the popup on a chat input: `showPopup` receives the popup once (the composer
// places it above its box); it shows only while a mention is open and follows the engine's
// changes. Lives with the input.
SkillMentionController* attachSkillMentions(QPlainTextEdit* input, SkillEngine& skills,
                                            const std::function<void(QWidget* popup)>& showPopup,
                                            std::function<void()> openManagement, bool clearSkillOnBackspace = true);

}  // namespace hz::assistant

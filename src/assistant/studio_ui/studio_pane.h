#pragma once

// The studio pane (工作室): the six generator buttons, the banner of the run in progress and
// the active space's artifacts as links, newest first, with their unread marks.
#include "assistant/notebooks/notebook.h"
#include "assistant/studio/studio_runs.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/ui/app_toast.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::kit { class FitOrHideText; }

namespace hz::assistant {

class AssistantChat;
class NotebookStore;

namespace studio_commands {
// One per generator: "tovik_studio_" + the kind's type.
inline QString generate(const QString& type) { return QStringLiteral("tovik_studio_") + type; }
inline const QString kOpen = QStringLiteral("tovik_studio_open");
inline const QString kDelete = QStringLiteral("tovik_studio_delete");
}  // namespace studio_commands

struct StudioPaneDeps {
  AssistantChat* chat = nullptr;   // required: the active space, the spaces, the model
  NotebookStore* store = nullptr;  // required: every change of the list goes through it
  engine::CommandRegistry* commands = nullptr;  // the window's (required)
  // The material of a space, the consent dialog and the AI (see StudioRunsDeps).
  std::function<base::Task<StudioPrepared>(Notebook, std::function<void(int, int)>)> prepare;
  std::function<base::Task<bool>(QString feature)> requestConsent;
  std::function<base::Task<QString>(QString prompt, QString systemPrompt, QString model)> textAi;
  // The quiz and flashcard flows (their dialogs and runs); the pane's runs hold the label.
  std::function<void(StudioRuns& runs)> startQuiz;
  std::function<void(StudioRuns& runs)> startFlashcards;
  // Opening a quiz or a card set (the quiz window, the review page).
  std::function<void(const NotebookStudioArtifact&)> openQuiz;
  std::function<void(const NotebookStudioArtifact&)> openFlashcards;
  // Default: the artifact viewer over the pane.
  std::function<void(const NotebookStudioArtifact&)> openViewer;
  // Default: the window's toasts.
  std::function<void(kit::ToastKind, const QString&)> toast;
};

// One artifact link of the list.
class StudioArtifactRow : public QWidget {
  Q_OBJECT
 public:
  StudioArtifactRow(const NotebookStudioArtifact& artifact, const QDateTime& now, QWidget* parent);
  const QString& artifactId() const { return id_; }
  QLabel* title() const { return title_; }
  // One line, drawn only when it fits the width.
  kit::FitOrHideText* subtitle() const { return subtitle_; }
  QWidget* unreadDot() const { return dot_; }
  QToolButton* moreButton() const { return more_; }
  // The "more" menu's entries as (value, text).
  static QList<std::pair<QString, QString>> menuEntries();

 Q_SIGNALS:
  void tapped(const QString& id);
  void menuChosen(const QString& id, const QString& value);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QString id_;
  QColor border_;
  QLabel* title_ = nullptr;
  kit::FitOrHideText* subtitle_ = nullptr;
  QWidget* dot_ = nullptr;
  QToolButton* more_ = nullptr;
};

class StudioPane : public QWidget {
  Q_OBJECT
 public:
  explicit StudioPane(StudioPaneDeps deps, QWidget* parent = nullptr);
  ~StudioPane() override;

  StudioRuns& runs() const { return *runs_; }
  engine::CommandScope& commands() const { return *commands_; }

  // ---- What the pane shows ----
  QPushButton* kindButton(const QString& type) const;
  QLabel* banner() const { return banner_; }
  QLabel* heading() const { return heading_; }
  QWidget* placeholder() const { return placeholder_; }
  // The artifacts listed; their rows are made as they scroll into view (row() makes it now).
  int rowCount() const { return static_cast<int>(shown_.size()); }
  StudioArtifactRow* row(int i);
  int builtRowCount() const { return static_cast<int>(rows_.size()); }

  // ---- What its controls do (through the commands) ----
  void tapKind(const QString& type);
  void openRow(const QString& artifactId);
  void removeRow(const QString& artifactId);

  // Marks the artifact read (saved), then shows it where its kind opens.
  base::Task<> openArtifact(NotebookStudioArtifact artifact);

  // Runs work (a quiz or flashcard flow) in the pane's scope: it ends before the runs go.
  void spawn(base::Task<> task) { scope_.spawn(std::move(task), this); }

 Q_SIGNALS:
  // After an artifact was opened (the viewer shown or the quiz/card flow called).
  void artifactOpened(const QString& id);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Rows are at least this high; the list's height before it is laid out; made ahead.
  static constexpr int kRowEstimate = 44;
  static constexpr int kFirstFill = 600;
  static constexpr int kFillAhead = 200;

  void buildCommands(engine::CommandRegistry* commands);
  void rebuild();
  void fillRows();
  void buildRows(int count);
  void syncRunning();
  void showToast(kit::ToastKind kind, const QString& text);
  std::optional<NotebookStudioArtifact> artifactById(const QString& id) const;
  base::Task<> removeArtifact(QString artifactId);

  StudioPaneDeps deps_;
  std::unique_ptr<engine::CommandScope> commands_;
  StudioRuns* runs_ = nullptr;
  QString actionArtifact_;
  std::vector<std::pair<QString, QPushButton*>> kindButtons_;
  QLabel* banner_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QScrollArea* listArea_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::vector<NotebookStudioArtifact> shown_;
  QDateTime shownAt_;
  std::vector<StudioArtifactRow*> rows_;  // the first rows of shown_
  base::AsyncScope scope_;  // last: runs end before the pane's parts go
};

}  // namespace hz::assistant

#pragma once

// The studio's runs: the kinds it offers, the text generators (report, data tables,
// presentation, infographic) and the one-run-at-a-time label the pane shows. UI-free; the
// page owns the object and spawns the runs into its own scope, so closing it drops them.
#include "assistant/notebooks/notebook.h"
#include "assistant/sources/studio_content.h"
#include "base/json.h"
#include "base/task.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::assistant {

class NotebookStore;

// One generator button of the pane, in the order the pane shows them.
struct StudioKind {
  QString type;
  QString label;
  std::optional<QString> badge;
  quint32 argb = 0;  // 0: the application's primary colour
};

const std::vector<StudioKind>& studioActionKinds();
// The kind colour of any artifact type; unknown types (notes) get slate. 0 means primary.
quint32 studioKindColor(const QString& type);
bool isStudioTextKind(const QString& type);
// The kind's prompt without the material; empty for a type that is no text kind.
QString studioTextPrompt(const QString& type);
QString studioSystemPrompt();
// The first selected source's title without its first "【导图】" and its trailing extension.
QString studioBaseName(const QString& sourceTitle);
// "刚刚", "<n> 分钟前", "<n> 小时前" or "<n> 天前".
QString studioRelativeTime(const QDateTime& createdAt, const QDateTime& now);
// The grey line under an artifact's title.
QString studioArtifactSubtitle(const NotebookStudioArtifact& artifact, const QDateTime& now);
// Removes every artifact with that id; answers how many went.
int removeStudioArtifact(std::vector<NotebookStudioArtifact>& artifacts, const QString& id);

// Where a quiz or card set artifact opens: the note place its questions or cards belong to.
struct StudioOpenPlace {
  QString book;
  QString chapter;
  QString node;
};
// A quiz: book, else the space's title, else the page's book, else "医学综合"; chapter, else
// the page's chapter, else "默认章节"; node, else the title. Empty texts count as missing.
StudioOpenPlace studioQuizPlace(const NotebookStudioArtifact& artifact, const std::optional<QString>& spaceTitle,
                                const QString& pageBook, const QString& pageChapter);
// A card set: book, else the space's title, else "医学综合"; chapter, else "默认章节"; node,
// else the title.
StudioOpenPlace studioFlashcardPlace(const NotebookStudioArtifact& artifact, const std::optional<QString>& spaceTitle);
// The question list a quiz artifact carries itself: its content when that is a JSON array.
std::optional<base::Json> studioQuizContent(const NotebookStudioArtifact& artifact);

enum class StudioToast { Info, Success, Warning, Error };

struct StudioRunsDeps {
  NotebookStore* store = nullptr;
  // The material of a space (StudioContent::prepareStudioContent); throws.
  std::function<base::Task<StudioPrepared>(Notebook, std::function<void(int, int)>)> prepare;
  // The consent dialog for a feature; true when the account agrees.
  std::function<base::Task<bool>(QString feature)> requestConsent;
  // The AI's reply to (prompt, system prompt, model); throws with the gateway's text.
  std::function<base::Task<QString>(QString prompt, QString systemPrompt, QString model)> textAi;
  std::function<QString()> selectedModel;
  std::function<std::optional<Notebook>()> activeNotebook;
  std::function<void(StudioToast, QString)> toast;
};

class StudioRuns : public QObject {
  Q_OBJECT

 public:
  explicit StudioRuns(StudioRunsDeps deps, QObject* parent = nullptr) : QObject(parent), deps_(std::move(deps)) {}

  // The label of the run in progress; empty when idle.
  QString label() const { return label_; }
  bool running() const { return !label_.isEmpty(); }

  // Holds the label for one run and clears it when destroyed, on every way out (also when
  // the run's scope is closed). Empty (`held()` false) when another run is in progress.
  // Runs live in a scope that closes before this object goes, so frames hold it raw.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& o) noexcept : runs_(o.runs_) { o.runs_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    ~Hold();
    bool held() const { return runs_ != nullptr; }
    // Clears the label now.
    void release() {
      if (runs_) runs_->setLabel({});
      runs_ = nullptr;
    }

   private:
    friend class StudioRuns;
    explicit Hold(StudioRuns* runs) : runs_(runs) {}
    StudioRuns* runs_ = nullptr;
  };
  Hold begin(const QString& label);

  // The material text of the space's selected sources; shows 整理资料 progress while the
  // material is condensed and puts the run's label back afterwards.
  base::Task<QString> prepareStudioText(Notebook space);

  // One text run; the stored artifact, or none when it ended early or failed (with a toast).
  base::Task<std::optional<NotebookStudioArtifact>> generateText(QString type, QString label);

 Q_SIGNALS:
  void labelChanged(const QString& label);
  // After a text run stored its artifact: the reloaded list, the space and the new artifact.
  void artifactStored(const std::vector<hz::assistant::Notebook>& notebooks, const hz::assistant::Notebook& space,
                      const hz::assistant::NotebookStudioArtifact& artifact);

 private:
  void setLabel(const QString& label);
  void toast(StudioToast kind, const QString& text) const {
    if (deps_.toast) deps_.toast(kind, text);
  }

  StudioRunsDeps deps_;
  QString label_;
};

}  // namespace hz::assistant

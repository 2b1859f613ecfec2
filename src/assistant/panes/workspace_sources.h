#pragma once

// What the workspace's source pane does with the active space's sources: selection,
// removal, the preview's text, and the four ways of adding sources (files, a link, pasted
// text, mind maps of the note store). It reads and writes the space through the page's chat
// state; whatever it started ends silently with it (the page's lifetime).
#include "assistant/notebooks/notebook.h"
#include "assistant/panes/source_adding.h"
#include "assistant/sources/notebook_sources.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace hz::assistant {

class AssistantChat;
class NotebookStore;
class WebSourceFetcher;

class WorkspaceSources : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    AssistantChat* chat = nullptr;        // required: the page's state
    NotebookStore* store = nullptr;       // required
    NotebookSources* sources = nullptr;   // required
    WebSourceFetcher* fetcher = nullptr;  // none: links cannot be added
    ConsentAsk askConsent;
    // Reloads the space of that title as the active one; false when it could not (then, as
    // without it, the list is loaded again and the space found by id).
    std::function<base::Task<bool>(QString subject, QString spaceId)> loadWorkspaceNotebook;
    // The note store's records that hold a valid mind map; the cloud's records (none when
    // signed out); whether a record holds a valid map.
    std::function<base::Task<std::vector<base::Json>>()> loadLocalMindMaps;
    std::function<base::Task<std::optional<base::Json>>()> loadCloudContent;
    std::function<bool(const base::Json&)> isValidMindMap;
    // Runs work that must finish even when the page goes (clearing queued rows).
    std::function<void(base::Task<>)> detach;
    std::function<QDateTime()> now;
  };

  inline static const QString kConsentWarning = QStringLiteral("没有添加：需要先在设置里开启 AI 数据授权");

  explicit WorkspaceSources(Deps deps, QObject* parent = nullptr);
  ~WorkspaceSources() override;

  bool isAddingSource() const { return adding_; }
  AssistantChat& chat() const { return *deps_.chat; }

  // ---- Selection and removal ----
  base::Task<> toggleSource(QString sourceId);
  base::Task<> toggleAll(bool value);
  base::Task<> removeSource(NotebookSourceItem source);
  // The preview's text (empty when nothing can be read or without an active space).
  base::Task<QString> previewText(NotebookSourceItem source);

  // ---- Adding ----
  // The active space, or the default study space without one.
  base::Task<Notebook> space();
  base::Task<> addFiles(std::vector<source_adding::PickedFile> files);
  base::Task<> addLink(QString pastedText);
  base::Task<> addPastedText(QString title, QString body);
  // The picker's first candidates: the note store's, or the cloud's when it has none.
  base::Task<std::vector<base::Json>> mindMapCandidates();
  // The candidates after "刷新云空间"; throws when the cloud cannot be read.
  base::Task<std::vector<base::Json>> refreshedCandidates(std::vector<base::Json> candidates);
  base::Task<> addMindMaps(std::vector<base::Json> records);

  // Starts an operation in this object's scope.
  void run(base::Task<> task);

 Q_SIGNALS:
  void addingChanged(bool adding);
  void toast(hz::kit::ToastKind kind, const QString& text);

 private:
  void setAdding(bool on);
  base::Task<> reloadSpace(const Notebook& space);
  QDateTime now() const;

  Deps deps_;
  bool adding_ = false;
  base::AsyncScope scope_;
};

}  // namespace hz::assistant

#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/qelt_ai/qelt_live_apply.h"
#include "mindmap/qelt_ai/qelt_live_source.h"
#include "mindmap/qelt_ai_ui/qelt_generate_dialog.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>

namespace hz::ai { class MedicalAiParserService; }

namespace hz::mindmap {

class RavelMindMapEditor;
class QeltMnemonicService;
class QeltLiveChip;

// What the AI annotations of a page use from its window; each may be missing.
struct QeltAiServices {
  ai::MedicalAiParserService* gateway = nullptr;
  // The engine's live hub of background generations.
  QeltLiveSource* live = nullptr;
  QeltMnemonicService* mnemonics = nullptr;
  // The note store's sub-map keys.
  std::function<base::Task<>(QString subMapId, QString json)> saveSubMap;
  // Builds a sub-map tree from a generated chain text.
  SubMapBuilder buildSubMap;
  // An empty card of the kind on the topic, opened for typing (自己手写).
  std::function<void(const QString& nodeId, QeltType kind)> addAnnotation;
  // Opens a ravel annotation's sub-map.
  std::function<void(const QString& annotationId)> openSubMap;
  // The card being typed into, which a live update never takes back.
  std::function<QString()> editingAnnotationId;
  // Toasts; the kit's toast of the page without one.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
};

// The AI side of one editor page's study annotations: the generation commands with their
// dialog, and the live updates of background generations, applied one at a time in arrival
// order, each one undo step through the page's edit entry. A read-only page shows what
// arrives without storing it (no undo step, no sub-map written); when it turns writable it
// drops what it only showed and takes the hub's catch-up instead.
class QeltAiPage : public QObject {
  Q_OBJECT
 public:
  QeltAiPage(RavelMindMapEditor& page, QeltAiServices services);
  ~QeltAiPage() override;

  // The command ids: the dialog with a kind choice, and one per kind.
  static QString commandId();
  static QString commandId(QeltType kind);

  // The dialog for a topic, then what the user chose.
  base::Task<> showGenerateDialog(QString nodeId, QeltType kind);
  // The user's choice carried out: a card written by hand, a library mnemonic, or the AI.
  // The task uses this object: it must not outlive the page (startGeneration's does not).
  base::Task<> generate(QString nodeId, QeltDialogChoice choice);
  // The same, owned by the page: closing the page ends it without a toast or a change.
  void startGeneration(const QString& nodeId, const QeltDialogChoice& choice);

  // One update of the hub, queued behind the earlier ones.
  void onLiveUpdate(const QeltLiveUpdate& update);
  // No update waits or is being applied.
  bool isLiveIdle() const { return !draining_ && queue_.empty(); }
  // Cards that a read-only page shows without storing them.
  bool showsUnstoredCards() const { return shownBase_.has_value(); }
  // The progress chip of the map's background run over the canvas (none without a hub).
  QeltLiveChip* liveChip() const;

 private:
  void registerCommands();
  base::Task<> drainLive();
  // One update merged; what it did (nothing when it was not for this map).
  QeltLiveMerge applyLive(const QeltLiveUpdate& update);
  void becameWritable();
  void catchUp();
  void toast(const QString& text, kit::ToastKind kind);
  bool pageAlive() const;
  // The chip shows the status of this map's run (a change for another map leaves it).
  void refreshChip(const QString& changedMapId = {});

  QPointer<RavelMindMapEditor> page_;
  QeltAiServices services_;
  std::deque<QeltLiveUpdate> queue_;
  bool draining_ = false;
  std::shared_ptr<void> subscription_;
  std::shared_ptr<void> statusSubscription_;
  QPointer<QeltLiveChip> chip_;
  // The topics and sub-maps before a read-only page showed unstored cards.
  std::optional<RavelNode> shownBase_;
  SubMaps shownBaseSubMaps_;
  base::AsyncScope scope_;
};

// Gives the page its AI annotations (a child of the page, living as long as it does).
QeltAiPage* attachQeltAi(RavelMindMapEditor& page, QeltAiServices services);

}  // namespace hz::mindmap

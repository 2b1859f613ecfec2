#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "mindmap/ai_rewrite_ui/ai_rewrite_dialogs.h"
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/model/mind_map_document.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace hz::mindmap {

class RavelMindMapEditor;

// What the AI rewrite of a page uses from its window.
struct AiRewriteServices {
  AiRewriteCall call;       // the rewrite route
  AiConsentAsk askConsent;  // the account's AI-data consent, asked with its dialog
  // Toasts; the page's own (through its edit entry) without one.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
};

// An editor page's AI rewrite of chosen topics and AI restructure of the whole map, each
// previewed in its dialog and applied as one undo step through the page's edit entry; the
// last restructure can be reverted to the map as it was before it.
class AiRewritePage : public QObject {
  Q_OBJECT
 public:
  AiRewritePage(RavelMindMapEditor& page, AiRewriteServices services);
  ~AiRewritePage() override;

  static QString rewriteCommandId() { return QStringLiteral("ai_rewrite"); }
  static QString restructureCommandId() { return QStringLiteral("ai_restructure"); }
  static QString revertCommandId() { return QStringLiteral("ai_restructure_revert"); }

  // The passed topic (a menu's or the compact toolbar's), else the selection.
  base::Task<> rewriteSelection(QString passedNodeId);
  base::Task<> openRestructure();
  bool canRevertRestructure() const;
  base::Task<> revertRestructure();

 private:
  void registerCommands();
  bool pageAlive() const;
  // The page's undo key as the dialogs' notes name it; empty without one.
  QString undoKey() const;
  void toast(const QString& text, kit::ToastKind kind);

  QPointer<RavelMindMapEditor> page_;
  AiRewriteServices services_;
  // The map before the last applied restructure, the state right after it, and its root.
  std::optional<MindMapDocument> restructureBefore_;
  SnapshotPtr restructureAfter_;
  QString restructureRootId_;
  base::AsyncScope scope_;
};

// Gives the page its AI rewrite (a child of the page, living as long as it does).
AiRewritePage* attachAiRewrite(RavelMindMapEditor& page, AiRewriteServices services);

}  // namespace hz::mindmap

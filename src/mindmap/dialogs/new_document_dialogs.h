#pragma once

#include "base/task.h"
#include "engine/ui/document_types.h"
#include "kit/core/toast_kind.h"
#include "mindmap/export/new_document_rules.h"
#include "mindmap/dialogs/new_document_parts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::kit { class GlassDialogRoute; }

namespace hz::mindmap {

enum class CreateMindMapChoice { newEmpty, aiImport, openLocalQmind };
enum class ImportDocumentChoice { asTextDocument, aiImport };

// How a map is to be made: blank, by AI import, or from a local .qmind file.
class CreateMindMapDialog : public DocDialogCard {
  Q_OBJECT
 public:
  explicit CreateMindMapDialog(kit::GlassDialogRoute& route);
  static base::Task<std::optional<CreateMindMapChoice>> show(QPointer<QWidget> context);
  // The new-map dialog: a title and a place; `initialFolder` is the cloud folder on screen.
  static base::Task<std::optional<MindMapCreationConfig>> showNewConfig(QPointer<QWidget> context, QString initialFolder,
                                                                        NewDocumentServices services);
  QList<BigOptionCard*> options() const { return options_; }

 private:
  QList<BigOptionCard*> options_;
};

// A title and a place for a new map.
class NewMindMapConfigDialog : public DocDialogCard {
  Q_OBJECT
 public:
  NewMindMapConfigDialog(kit::GlassDialogRoute& route, const QString& initialFolder, NewDocumentServices services,
                         std::shared_ptr<std::optional<MindMapCreationConfig>> result);
  DocPlacePage* page() const { return page_; }
  DocPlaceState& state() const { return *state_; }
  void submit();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QPointer<kit::GlassDialogRoute> route_;
  DocPlaceState* state_ = nullptr;
  DocPlacePage* page_ = nullptr;
  std::shared_ptr<std::optional<MindMapCreationConfig>> result_;
};

// Asks what to create (a Word note or a map), how to name it and where to keep it. For a
// local Word note it creates the empty file.
class NewDocumentWizardDialog : public DocDialogCard {
  Q_OBJECT
 public:
  enum class Step { chooseType, mindMapSettings, textDocSettings };
  NewDocumentWizardDialog(kit::GlassDialogRoute& route, NewDocumentServices services,
                          std::shared_ptr<std::optional<NewDocumentChoice>> result);
  static base::Task<std::optional<NewDocumentChoice>> show(QPointer<QWidget> context, NewDocumentServices services);

  Step step() const { return step_; }
  void goTo(Step step);
  BigOptionCard* wordCard() const { return wordCard_; }
  BigOptionCard* mapCard() const { return mapCard_; }
  DocPlacePage* mapPage() const { return mapPage_; }
  DocPlacePage* wordPage() const { return wordPage_; }
  DocPlaceState& state() const { return *state_; }
  void submitMindMap();
  void submitTextDoc();

 private:
  QPointer<kit::GlassDialogRoute> route_;
  std::shared_ptr<std::optional<NewDocumentChoice>> result_;
  DocPlaceState* state_ = nullptr;
  Step step_ = Step::chooseType;
  QWidget* choosePage_ = nullptr;
  QWidget* mapPane_ = nullptr;
  QWidget* wordPane_ = nullptr;
  BigOptionCard* wordCard_ = nullptr;
  BigOptionCard* mapCard_ = nullptr;
  DocPlacePage* mapPage_ = nullptr;
  DocPlacePage* wordPage_ = nullptr;
};

// A document a "new ..." entry made: its kind, what it was asked for, and its page, not yet
// shown.
struct NewDocumentMade {
  QString kind;
  engine::ui::NewDocumentRequest request;
  std::unique_ptr<QWidget> page;
};

using NewDocumentToast = std::function<void(const QString& text, kit::ToastKind kind)>;

// The page of the maker the area owning `kind` registered; null when none is registered
// (`toast` says that `entry`, as the user saw it, is not available yet), when the maker failed
// (`toast` says why) or made no page.
base::Task<std::unique_ptr<QWidget>> makeNewDocument(const engine::ui::DocumentTypeRegistry* types, QString kind,
                                                     QString entry, engine::ui::NewDocumentRequest request,
                                                     NewDocumentToast toast);

// What a new map's configuration asks its maker for.
engine::ui::NewDocumentRequest newMapRequest(const MindMapCreationConfig& config);

// The new-document wizard, then the maker registered for the kind chosen in it: what it
// made, or nothing (closed, not available, failed).
base::Task<std::optional<NewDocumentMade>> runNewDocumentWizard(QPointer<QWidget> context, NewDocumentServices services,
                                                                const engine::ui::DocumentTypeRegistry* types,
                                                                NewDocumentToast toast);

// Keep a Word file as a text document, or let the AI make a map of a document.
class ImportDocumentChoiceDialog : public DocDialogCard {
  Q_OBJECT
 public:
  explicit ImportDocumentChoiceDialog(kit::GlassDialogRoute& route);
  static base::Task<std::optional<ImportDocumentChoice>> show(QPointer<QWidget> context);
  QList<BigOptionCard*> options() const { return options_; }

 private:
  QList<BigOptionCard*> options_;
};

// The window's services for these dialogs: folders from the note store when it is there, the
// account's folder under the documents folder, and the system's folder chooser.
NewDocumentServices defaultNewDocumentServices(std::function<base::Task<std::optional<base::Json>>()> loadFolders,
                                               std::function<QString()> accountScope);

}  // namespace hz::mindmap

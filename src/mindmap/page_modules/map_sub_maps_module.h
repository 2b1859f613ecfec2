#pragma once

// Logic sub-maps on the page: a ravel annotation's sub-map opened as an editor page above
// this one, its saves brought back into the document, the note store and the annotation,
// and the sub-maps of a loaded document copied into the store.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

struct EditorPageServices;

class MapSubMapsModule : public QObject, public editing::EditorModule {
 public:
  // Makes the page of a sub-map opened above this one, of the map page's own kind: the
  // window's (it places it in its navigator), or, `laidOver`, one laid over this page that
  // removes only itself when it leaves.
  using PageMaker = std::function<std::unique_ptr<editing::EditorPageFrame>(seams::MindMapEditorParams params, bool laidOver)>;
  struct Context {
    const MapPageContext& page;
    const EditorPageServices& services;
    const seams::MindMapEditorParams& params;
    PageMaker makePage;
  };
  explicit MapSubMapsModule(Context context);

  // The title bar's delete button of a sub-map's page.
  void buildChrome(QHBoxLayout* row);
  void addCommands(engine::CommandScope& scope) override;
  // Copies the sub-maps the document brought into the note store once the page is writable.
  void readOnlyChanged(bool readOnly) override;
  // Shows the delete button where the page is a writable sub-map's.
  void updateChrome();
  QAbstractButton* deleteButton() const { return deleteButton_; }
  // The sub-map page opened last, while it is open.
  editing::EditorPageFrame* page() const { return above_.data(); }
  // Opens the sub-map of a ravel annotation as an editor page above this one in the same
  // window; an annotation without one gets it built from its text (and stored) first. The
  // sub-map page's saves come back into the document's sub-maps, the note store and the
  // annotation's text; leaving it shows this page again.
  void open(const QString& annotationId);
  base::Task<> openTask(QString annotationId);
  // A sub-map page's save, taken into this page's document and the note store; why not.
  base::Task<std::optional<QString>> takeSave(QString annotationId, QString json);
  // On a sub-map's page: asks whether to delete the sub-map and then runs onDeleteSubMap.
  void confirmDelete();
  // Copies the sub-maps a loaded document brought into the note store once the page is writable.
  void adoptLoaded();
  // The note store's copies of sub-maps whose cards went (not awaited).
  void forgetStored(const QStringList& ids);

 private:
  base::Task<> deleteSubMap(QString annotationId);
  // A sub-map page laid over this one covers it.
  bool eventFilter(QObject* watched, QEvent* event) override;

  Context context_;
  const MapPageContext& page_;
  const EditorPageServices& services_;
  const seams::MindMapEditorParams& params_;
  QPointer<editing::EditorPageFrame> above_;
  QAbstractButton* deleteButton_ = nullptr;
  QSet<QString> adopted_;
};

}  // namespace hz::mindmap

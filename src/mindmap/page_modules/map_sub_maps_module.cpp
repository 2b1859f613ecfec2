/*
 * Opens a ravel annotation's sub-map as an editor page above its map, and brings that page's saves
 * and deletion back into the map. openTask takes the tree from the document's table, else from the
 * note store, else builds it from the annotation's text, and passes it up with a NestedMapStore
 * and an onDeleteSubMap callback. The module works at both ends: below, takeSave and deleteSubMap
 * change the note store first and the document after; above, a set params_.onDeleteSubMap enables
 * the delete button and command. The coroutines that await the store hold a QPointer to the module
 * and test it before touching members again.
 */
#include "mindmap/page_modules/map_sub_maps_module.h"

#include "base/log.h"
#include "editing/core/document_store.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "kit/ui/flat_tool_button.h"
#include "kit/ui/glass_dialog.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/submaps/sub_map_builder.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

#include <exception>

namespace hz::mindmap {

// A logic sub-map opened over its map: stored into that map's document, which saves it.
namespace {

// Holds the lower module weakly, since the sub-map's page may still save after that module is
// gone. A returned text is the reason a save failed; nullopt means it was taken.
class NestedMapStore : public editing::DocumentStore {
 public:
  NestedMapStore(MapSubMapsModule* below, QString annotationId) : below_(below), annotationId_(std::move(annotationId)) {}
  // Nothing to load: openTask already put the tree into the page's params as `content`.
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  base::Task<std::optional<QString>> save(QString text) override {
    if (!below_) co_return QStringLiteral("原导图已关闭");
    base::Task<std::optional<QString>> taking = below_->takeSave(annotationId_, std::move(text));
    co_return co_await std::move(taking);
  }

 private:
  QPointer<MapSubMapsModule> below_;
  QString annotationId_;
};

const QColor kSubMapTheme = QColor::fromRgba(0xFF00796B);

// Only the nearest navigator above the page counts. When it does not hold this very page, the
// result is null and the search goes no higher, so openTask lays the sub-map over the page
// instead.
engine::ui::Navigator* navigatorAbove(QWidget* page) {
  for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) return nav->indexOf(page) >= 0 ? nav : nullptr;
  }
  return nullptr;
}

}  // namespace

// The references are bound from context_, not from the parameter, which has been moved from by
// then; this relies on context_ being declared before them. The page, services and params referred
// to must outlive the module.
MapSubMapsModule::MapSubMapsModule(Context context)
    : context_(std::move(context)), page_(context_.page), services_(context_.services), params_(context_.params) {
  page_.page().installEventFilter(this);
  // A loaded document's sub-maps reach the note store (a new document replaced later too).
  connect(&page_.state, &EditorDocumentState::documentReplaced, this, &MapSubMapsModule::adoptLoaded);
  connect(&page_.editing, &MapDocumentEditing::chromeDue, this, &MapSubMapsModule::updateChrome);
}

bool MapSubMapsModule::eventFilter(QObject* watched, QEvent* event) {
  // A sub-map page laid over this one (no navigator holds them) covers it.
  if (watched == &page_.page() && event->type() == QEvent::Resize && above_ && above_->parentWidget() == &page_.page())
    above_->setGeometry(page_.page().rect());
  // The resize is only observed, never consumed, so the page still handles it itself.
  return QObject::eventFilter(watched, event);
}

// The flag is ignored because adoptLoaded asks the page itself; a page turning read-only makes it
// return at once.
void MapSubMapsModule::readOnlyChanged(bool) { adoptLoaded(); }

void MapSubMapsModule::open(const QString& annotationId) { page_.scope().spawn(openTask(annotationId)); }

base::Task<> MapSubMapsModule::openTask(QString annotationId) {
  QPointer<MapSubMapsModule> self(this);
  const FoundAnnotation found = findAnnotation(page_.document(), annotationId);
  if (!found || found.annotation->type != QeltType::ravel || page_.left()) co_return;
  const QString nodeText = found.node->text;
  // Copied, because the store calls below suspend and the document may change meanwhile, leaving
  // `found` pointing at nothing valid.
  const QeltAnnotation annotation = *found.annotation;

  std::optional<QString> json;
  if (annotation.subMapId) {
    const QString id = *annotation.subMapId;
    // The document's own copy wins over the note store's; the store is asked only for an id
    // missing from the table. A failed read is logged and leaves `json` empty, so the tree may
    // still be built from the text.
    if (const QString* held = findSubMap(page_.document().subMaps, id)) {
      json = *held;
    } else if (services_.subMaps && isSubMapId(id)) {
      try {
        json = co_await services_.subMaps.load(id);
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[SubMaps] 逻辑导图读取失败: ") + QString::fromUtf8(e.what()));
      }
      if (!self) co_return;
      if (json && !page_.readOnly()) {
        // The table is kept beside the history, as the lock is: no undo step.
        putSubMap(page_.document().subMaps, id, *json);
        page_.editing.changedOutsideHistory();
      }
    }
  }

  const QString source = annotation.content.trimmed();
  if (!json && !source.isEmpty()) {
    if (std::optional<RavelNode> tree = buildSubMapFromContent(nodeText, source)) {
      const QString built = QString::fromUtf8(tree->toJsonText());
      json = built;
      // A read-only page shows what the text builds and stores nothing.
      if (!page_.readOnly()) {
        const QString id = subMapIdFor(annotation);
        if (services_.subMaps) {
          try {
            co_await services_.subMaps.save(id, built);
          } catch (const std::exception& e) {
            base::logLine(QStringLiteral("[SubMaps] 逻辑导图写入失败: ") + QString::fromUtf8(e.what()));
          }
          if (!self) co_return;
        }
        // The annotation is looked up again by id inside the edit, as it may have gone during the
        // store's write; then nothing changes. The table entry and the annotation's subMapId are
        // set in one edit, so neither appears without the other.
        page_.applyEdit([annotationId, id, built](MindMapDocument& doc, editing::SelectionOwner&) {
          const FoundAnnotation f = findAnnotation(doc, annotationId);
          if (!f) return EditOutcome::none();
          putSubMap(doc.subMaps, id, built);
          f.annotation->subMapId = id;
          return EditOutcome::changedWith();
        });
      }
    }
  }
  if (!self || page_.left()) co_return;

  seams::MindMapEditorParams p;
  p.content = json;
  p.title = QStringLiteral("机制推导: ") + nodeText;
  p.themeColor = kSubMapTheme;
  p.readOnly = page_.readOnly();
  p.isLocalFile = false;
  p.isFavorite = false;
  p.isNewGeneratedPreview = false;
  // The page above may outlive this one in no navigator, but never its save: a save that
  // finds this page gone reports it.
  p.store = std::make_shared<NestedMapStore>(this, annotationId);
  // Deletion runs in the lower page's scope, so the task does not depend on the sub-map page that
  // it closes at its end.
  p.onDeleteSubMap = [self, annotationId] {
    if (self) self->page_.scope().spawn(self->deleteSubMap(annotationId));
  };
  engine::ui::Navigator* nav = navigatorAbove(&page_.page());
  // Laid over this page when no navigator holds it: leaving removes just that layer.
  std::unique_ptr<editing::EditorPageFrame> made = context_.makePage ? context_.makePage(std::move(p), !nav) : nullptr;
  if (!made) co_return;
  editing::EditorPageFrame* page = made.release();  // the navigator or this page takes it below
  above_ = page;
  if (nav) {
    nav->push(page);
  } else {
    page->setParent(&page_.page());
    page->setGeometry(page_.page().rect());
    page->show();
    page->raise();
  }
}

// The note store is written before the document: when that write throws, its message is returned
// and the document stays as it was.
base::Task<std::optional<QString>> MapSubMapsModule::takeSave(QString annotationId, QString json) {
  QPointer<MapSubMapsModule> self(this);
  if (page_.readOnly()) co_return QStringLiteral("原导图为只读，逻辑导图未保存");
  const FoundAnnotation found = findAnnotation(page_.document(), annotationId);
  if (!found) co_return QStringLiteral("逻辑导图所属的标注已不存在");
  const QString id = subMapIdFor(*found.annotation);
  if (services_.subMaps) {
    try {
      co_await services_.subMaps.save(id, json);
    } catch (const std::exception& e) {
      co_return QString::fromUtf8(e.what());
    }
    if (!self) co_return std::nullopt;
  }
  page_.applyEdit([annotationId, id, json](MindMapDocument& doc, editing::SelectionOwner&) {
    const FoundAnnotation f = findAnnotation(doc, annotationId);
    if (!f) return EditOutcome::none();
    takeSavedSubMap(doc.subMaps, *f.annotation, id, json);
    return EditOutcome::changedWith();
  });
  co_return std::nullopt;
}

// A store failure here is only logged, and the document still loses the sub-map and its
// annotation.
base::Task<> MapSubMapsModule::deleteSubMap(QString annotationId) {
  QPointer<MapSubMapsModule> self(this);
  if (page_.readOnly()) co_return;
  const FoundAnnotation found = findAnnotation(page_.document(), annotationId);
  const std::optional<QString> id = found ? found.annotation->subMapId : std::nullopt;
  if (id && isSubMapId(*id) && services_.subMaps.remove) {
    try {
      co_await services_.subMaps.remove(*id);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[SubMaps] 逻辑导图删除失败: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
  }
  page_.applyEdit([annotationId, id](MindMapDocument& doc, editing::SelectionOwner&) {
    bool changed = id && removeSubMap(doc.subMaps, *id);
    // Each pass erases at least the annotation it found, so the loop ends. With the id on two
    // topics, two passes erase them and the third lookup finds nothing.
    for (FoundAnnotation f = findAnnotation(doc, annotationId); f; f = findAnnotation(doc, annotationId)) {
      std::erase_if(f.node->qeltAnnotations, [&annotationId](const QeltAnnotation& a) { return a.id == annotationId; });
      changed = true;
    }
    return changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
  if (above_) above_->leave();
}

void MapSubMapsModule::buildChrome(QHBoxLayout* row) {
  QToolButton* button = kit::flatToolButton(QStringLiteral("删除此机制推导图"), QStringLiteral("删除此机制推导图"), row->parentWidget());
  QPalette red = button->palette();
  red.setColor(QPalette::ButtonText, QColor::fromRgba(0xFFE53935));
  button->setPalette(red);
  // Stays hidden until updateChrome finds a writable page that has an onDeleteSubMap.
  button->hide();
  connect(button, &QAbstractButton::clicked, this, [this] {
    if (page_.commands()) page_.commands()->run(QStringLiteral("delete_sub_map"));
  });
  row->addWidget(button);
  deleteButton_ = button;
}

void MapSubMapsModule::updateChrome() {
  if (!deleteButton_) return;
  deleteButton_->setVisible(!page_.readOnly() && !page_.awaitingPassword() && params_.onDeleteSubMap);
}

void MapSubMapsModule::addCommands(engine::CommandScope& scope) {
  engine::Command c;
  c.id = QStringLiteral("delete_sub_map");
  c.label = QStringLiteral("删除此机制推导图");
  c.enabled = [this] { return page_.writable() && params_.onDeleteSubMap; };
  c.run = [this] { confirmDelete(); };
  scope.add(std::move(c));
}

void MapSubMapsModule::confirmDelete() {
  if (!params_.onDeleteSubMap || page_.readOnly()) return;
  QPointer<MapSubMapsModule> self(this);
  kit::openAppGlassModalPopup(&page_.page(), [self](kit::GlassSheetRoute&) -> QWidget* {
    // Each action closes the sheet first.
    auto* remove = new kit::AppGlassActionSheetAction(QStringLiteral("删除"), [self] {
      // Tested again at the click: the page may have closed or turned read-only while the sheet
      // was open.
      if (self && !self->page_.readOnly() && self->params_.onDeleteSubMap) self->params_.onDeleteSubMap();
    }, true);
    auto* cancel = new kit::AppGlassActionSheetAction(QStringLiteral("取消"), [] {});
    return new kit::AppGlassActionSheet(
        QStringLiteral("删除此机制推导图？"),
        QStringLiteral("删除后这张逻辑子导图的内容将无法恢复，原节点上的「推」标注也会一并移除。"), {remove}, cancel);
  });
}

// Can be called repeatedly, as adopted_ remembers the ids already handed over. After a document
// with sub-maps a and b, one with a, b and c sends only c. A read-only page returns before marking
// anything, so its sub-maps are still sent once it becomes writable.
void MapSubMapsModule::adoptLoaded() {
  if (page_.readOnly() || !services_.subMaps) return;
  SubMaps fresh;
  for (const auto& [id, json] : page_.document().subMaps) {
    if (adopted_.contains(id)) continue;
    adopted_.insert(id);
    fresh.emplace_back(id, json);
  }
  if (fresh.empty()) return;
  // The maps and the store are passed as parameters, not captured: a coroutine keeps its
  // parameters in its own frame, while captures would die with the temporary lambda at the end of
  // this statement.
  page_.scope().spawn([](SubMaps maps, SubMapStore store) -> base::Task<> {
    co_await storeLoadedSubMaps(std::move(maps), std::move(store));
  }(std::move(fresh), services_.subMaps));
}

void MapSubMapsModule::forgetStored(const QStringList& ids) {
  if (!services_.subMaps.remove) return;
  // Each id gets a task of its own, so one removal does not wait for another.
  for (const QString& id : ids) page_.scope().spawn(services_.subMaps.remove(id));
}

}  // namespace hz::mindmap

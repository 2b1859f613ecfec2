// Logic sub-maps on the page: a ravel annotation's sub-map opened as an editor page above
// this one, its saves brought back into the document, the note store and the annotation,
// and the sub-maps of a loaded document copied into the store.
#include "base/log.h"
#include "editing/core/document_store.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "kit/ui/glass_dialog.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/submaps/sub_map_builder.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <exception>

namespace hz::mindmap {

// A logic sub-map opened over its map: stored into that map's document, which saves it.
class NestedMapStore : public editing::DocumentStore {
 public:
  NestedMapStore(RavelMindMapEditor* below, QString annotationId) : below_(below), annotationId_(std::move(annotationId)) {}
  // Nothing is loaded through the store: the page above receives its map as params.content.
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  // An empty result means the save was taken; a text is the reason why it was not. With the page
  // below gone there is no document to save into, so the reason is returned at once.
  base::Task<std::optional<QString>> save(QString text) override {
    if (!below_) co_return QStringLiteral("原导图已关闭");
    base::Task<std::optional<QString>> taking = below_->takeSubMapSave(annotationId_, std::move(text));
    co_return co_await std::move(taking);
  }

 private:
  QPointer<RavelMindMapEditor> below_;
  QString annotationId_;
};

namespace {

const QColor kSubMapTheme = QColor::fromRgba(0xFF00796B);

engine::ui::Navigator* navigatorAbove(QWidget* page) {
  for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
    // Only the nearest navigator counts, and only if this page is one of its own pages. A page
    // merely embedded somewhere inside a navigator gets null and is treated as having none.
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) return nav->indexOf(page) >= 0 ? nav : nullptr;
  }
  return nullptr;
}

}  // namespace

void RavelMindMapEditor::openRavelSubMap(const QString& annotationId) { scope_.spawn(openRavelSubMapTask(annotationId)); }

// The id is taken by value because the coroutine runs on after the caller's string may be gone.
// The map is looked for in three places in turn: the document's table, the store, and the
// annotation's own text.
base::Task<> RavelMindMapEditor::openRavelSubMapTask(QString annotationId) {
  QPointer<RavelMindMapEditor> self(this);
  const FoundAnnotation found = findAnnotation(document(), annotationId);
  if (!found || found.annotation->type != QeltType::ravel || left_) co_return;
  const QString nodeText = found.node->text;
  // Copies, since the document can change during the waits below and pointers into it would no
  // longer hold.
  const QeltAnnotation annotation = *found.annotation;

  std::optional<QString> json;
  if (annotation.subMapId) {
    const QString id = *annotation.subMapId;
    if (const QString* held = findSubMap(document().subMaps, id)) {
      json = *held;
    } else if (services_.subMaps && isSubMapId(id)) {
      try {
        // A failed load is only logged and json stays empty, so the annotation's text is tried
        // next.
        json = co_await services_.subMaps.load(id);
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[SubMaps] 逻辑导图读取失败: ") + QString::fromUtf8(e.what()));
      }
      if (!self) co_return;
      if (json && !readOnly_) {
        // The table is kept beside the history, as the lock is: no undo step.
        putSubMap(document().subMaps, id, *json);
        state_.changedOutsideHistory();
        if (session_) {
          session_->recordHistoryStep();
          session_->markDraftDirty();
        }
      }
    }
  }

  const QString source = annotation.content.trimmed();
  // With neither a stored map nor any text, json stays empty and the page is opened without
  // content.
  if (!json && !source.isEmpty()) {
    if (std::optional<RavelNode> tree = buildSubMapFromContent(nodeText, source)) {
      const QString built = QString::fromUtf8(tree->toJsonText());
      json = built;
      // A read-only page shows what the text builds and stores nothing.
      if (!readOnly_) {
        const QString id = subMapIdFor(annotation);
        if (services_.subMaps) {
          try {
            // A failure here does not stop the opening: the built map still goes into the document
            // through the edit below.
            co_await services_.subMaps.save(id, built);
          } catch (const std::exception& e) {
            base::logLine(QStringLiteral("[SubMaps] 逻辑导图写入失败: ") + QString::fromUtf8(e.what()));
          }
          if (!self) co_return;
        }
        applyEdit([annotationId, id, built](MindMapDocument& doc, EditSelection&) {
          // Searched again, because the annotation may have been deleted while the store was
          // writing. The table entry and the annotation's id are set in one edit, so they cannot
          // come apart.
          const FoundAnnotation f = findAnnotation(doc, annotationId);
          if (!f) return EditOutcome::none();
          putSubMap(doc.subMaps, id, built);
          f.annotation->subMapId = id;
          return EditOutcome::changedWith();
        });
      }
    }
  }
  if (!self || left_) co_return;

  seams::MindMapEditorParams p;
  p.content = json;
  p.title = QStringLiteral("机制推导: ") + nodeText;
  p.themeColor = kSubMapTheme;
  p.readOnly = readOnly_;
  p.isLocalFile = false;
  p.isFavorite = false;
  p.isNewGeneratedPreview = false;
  // The page above may outlive this one in no navigator, but never its save: a save that
  // finds this page gone reports it.
  p.store = std::make_shared<NestedMapStore>(this, annotationId);
  p.onDeleteSubMap = [self, annotationId] {
    if (self) self->scope_.spawn(self->deleteSubMap(annotationId));
  };
  engine::ui::Navigator* nav = navigatorAbove(this);
  RavelMindMapEditor* page = nullptr;
  if (nav && services_.createPage) {
    page = services_.createPage(std::move(p));
  } else {
    // Built here with this page's own services if there is no navigator or no page factory. The
    // close handler is replaced only without a navigator, so that leaving does not call the one
    // meant for the page below.
    EditorPageServices s = services_;
    // Laid over this page when no navigator holds it: leaving removes just that layer.
    if (!nav) s.close = [](QWidget* w) { w->deleteLater(); };
    page = new RavelMindMapEditor(std::move(p), std::move(s));
  }
  if (!page) co_return;
  subMapPage_ = page;
  if (nav) {
    nav->push(page);
  } else {
    // The parent comes first, since setParent hides a widget, and show must follow it. Later
    // resizes are passed on by resizeEvent through subMapPage_.
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
  }
}

// Called by NestedMapStore when the page above saves. It returns nothing on success, or the reason
// that page is to report.
base::Task<std::optional<QString>> RavelMindMapEditor::takeSubMapSave(QString annotationId, QString json) {
  QPointer<RavelMindMapEditor> self(this);
  if (readOnly_) co_return QStringLiteral("原导图为只读，逻辑导图未保存");
  const FoundAnnotation found = findAnnotation(document(), annotationId);
  if (!found) co_return QStringLiteral("逻辑导图所属的标注已不存在");
  const QString id = subMapIdFor(*found.annotation);
  if (services_.subMaps) {
    try {
      co_await services_.subMaps.save(id, json);
    } catch (const std::exception& e) {
      // The store is written before the document. If it fails, the document stays as it was and
      // the page above learns that its save did not go through.
      co_return QString::fromUtf8(e.what());
    }
    if (!self) co_return std::nullopt;
  }
  applyEdit([annotationId, id, json](MindMapDocument& doc, EditSelection&) {
    const FoundAnnotation f = findAnnotation(doc, annotationId);
    if (!f) return EditOutcome::none();
    takeSavedSubMap(doc.subMaps, *f.annotation, id, json);
    return EditOutcome::changedWith();
  });
  co_return std::nullopt;
}

base::Task<> RavelMindMapEditor::deleteSubMap(QString annotationId) {
  QPointer<RavelMindMapEditor> self(this);
  if (readOnly_) co_return;
  const FoundAnnotation found = findAnnotation(document(), annotationId);
  // The id is copied before the wait, because the annotation it comes from may have changed or
  // gone by the time the store answers.
  const std::optional<QString> id = found ? found.annotation->subMapId : std::nullopt;
  if (id && isSubMapId(*id) && services_.subMaps.remove) {
    try {
      co_await services_.subMaps.remove(*id);
    } catch (const std::exception& e) {
      // A store failure is only logged; the map and its annotation are still removed from the
      // document.
      base::logLine(QStringLiteral("[SubMaps] 逻辑导图删除失败: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
  }
  applyEdit([annotationId, id](MindMapDocument& doc, EditSelection&) {
    bool changed = id && removeSubMap(doc.subMaps, *id);
    // The same annotation id can sit on more than one topic. Each pass removes all its copies from
    // the topic found, so the search finally comes back empty and the loop ends.
    for (FoundAnnotation f = findAnnotation(doc, annotationId); f; f = findAnnotation(doc, annotationId)) {
      std::erase_if(f.node->qeltAnnotations, [&annotationId](const QeltAnnotation& a) { return a.id == annotationId; });
      changed = true;
    }
    return changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
  if (subMapPage_) subMapPage_->leave();
}

void RavelMindMapEditor::buildSubMapChrome(QHBoxLayout* row) {
  auto* button = new QToolButton(row->parentWidget());
  button->setText(QStringLiteral("删除此机制推导图"));
  button->setToolTip(QStringLiteral("删除此机制推导图"));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  QPalette red = button->palette();
  red.setColor(QPalette::ButtonText, QColor::fromRgba(0xFFE53935));
  button->setPalette(red);
  button->hide();
  connect(button, &QAbstractButton::clicked, this, [this] {
    // Goes through the command and not straight to the question, so the button and the command
    // share one path.
    if (commands_) commands_->run(QStringLiteral("delete_sub_map"));
  });
  row->addWidget(button);
  deleteSubMapButton_ = button;
}

void RavelMindMapEditor::buildSubMapCommands() {
  engine::Command c;
  c.id = QStringLiteral("delete_sub_map");
  c.label = QStringLiteral("删除此机制推导图");
  // Only a page opened over another map is given onDeleteSubMap, so on an ordinary map the command
  // stays disabled.
  c.enabled = [this] { return canvas_ && !awaitingPassword_ && !readOnly_ && params_.onDeleteSubMap; };
  c.run = [this] { confirmDeleteMechanismSubMap(); };
  commands_->add(std::move(c));
}

void RavelMindMapEditor::confirmDeleteMechanismSubMap() {
  if (!params_.onDeleteSubMap || readOnly_) return;
  QPointer<RavelMindMapEditor> self(this);
  kit::openAppGlassModalPopup(this, [self](kit::GlassSheetRoute&) -> QWidget* {
    // Each action closes the sheet first.
    auto* remove = new kit::AppGlassActionSheetAction(QStringLiteral("删除"), [self] {
      // Checked again at the press, since the page can close or turn read-only while the question
      // is open.
      if (self && !self->readOnly_ && self->params_.onDeleteSubMap) self->params_.onDeleteSubMap();
    }, true);
    auto* cancel = new kit::AppGlassActionSheetAction(QStringLiteral("取消"), [] {});
    return new kit::AppGlassActionSheet(
        QStringLiteral("删除此机制推导图？"),
        QStringLiteral("删除后这张逻辑子导图的内容将无法恢复，原节点上的「推」标注也会一并移除。"), {remove}, cancel);
  });
}

// Can be called again after another load: adoptedSubMaps_ remembers the ids already handed over,
// so each is copied to the store at most once by this page.
void RavelMindMapEditor::adoptLoadedSubMaps() {
  if (readOnly_ || !services_.subMaps) return;
  SubMaps fresh;
  for (const auto& [id, json] : document().subMaps) {
    if (adoptedSubMaps_.contains(id)) continue;
    adoptedSubMaps_.insert(id);
    fresh.emplace_back(id, json);
  }
  if (fresh.empty()) return;
  // The lambda captures nothing and takes its data as parameters, which live in the coroutine's
  // frame. Captures would be lost with the temporary lambda at the first wait.
  scope_.spawn([](SubMaps maps, SubMapStore store) -> base::Task<> {
    co_await storeLoadedSubMaps(std::move(maps), std::move(store));
  }(std::move(fresh), services_.subMaps));
}

}  // namespace hz::mindmap

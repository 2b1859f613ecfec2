#pragma once

// Opens the mind map a citation or a mind-map source names: the toast while it looks, the
// lookup, the picker that binds a renamed note to the cited title, and the editor pushed
// over the whole window, focused on the cited topic.
#include "assistant/citations/note_resolver.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "engine/engine_fwd.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace hz::engine::ui { class DocumentTypeRegistry; }

class QLabel;
class QVBoxLayout;

namespace hz::kit {
class AppGlassTextField;
class GlassSheetRoute;
}  // namespace hz::kit
namespace hz::flashcards { class NoteCardStores; }
namespace hz::notes { class NoteDocuments; }
namespace hz::seams { class MindMapEditorSeam; }

namespace hz::assistant {

class NoteMappingPicker;

class NoteNavigator : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    notes::StorageService* store = nullptr;  // required
    // The stores of the notes it opens; without them an opened map is not saved.
    notes::NoteDocuments* documents = nullptr;
    notes::NoteAliasService* aliases = nullptr;  // required
    notes::CloudStorageService* cloud = nullptr;
    // Where the cards made from an opened map are kept; without them the map keeps none.
    flashcards::NoteCardStores* cards = nullptr;
    seams::MindMapEditorSeam* editors = nullptr;  // none: the editor is not available
    // Puts the editor over the whole window (the root navigator).
    std::function<void(QWidget* editor)> pushEditor;
    // Opens a page another area registered (the flashcard review); false when none.
    std::function<bool(const QString& name, const base::Json& args)> openPage;
    // What a cited note of another kind than a map (a Word note) opens as.
    const engine::ui::DocumentTypeRegistry* types = nullptr;
  };
  // The window's note store, aliases, cloud, cards and editor; the root navigator.
  static Deps depsFor(engine::Engine& engine, engine::ui::WindowUi& ui);

  // Lives as long as `page`; nothing it started shows anything after the page is gone.
  NoteNavigator(QWidget* page, Deps deps);

  // Starts a lookup; two calls run two independent lookups.
  void openNote(QString book, QString chapter, QString node, std::optional<QString> targetNodeText = std::nullopt);
  base::Task<> openNoteTask(QString book, QString chapter, QString node, std::optional<QString> targetNodeText);

  // The sheet that lets the user say which map a lost citation meant.
  NoteMappingPicker* showMappingPicker(std::vector<base::Json> notes, QString preferredBook, QString citedNode,
                                       std::optional<QString> targetNodeText);

  // Pushes the editor for a note; nullptr when the page is gone or no editor is available.
  // `openedRecord` is the record the text was read from (the saves keep its other parts).
  QWidget* navigateToMindMapEditor(QString book, QString chapter, QString content, QString node,
                                   std::optional<QString> focus, base::Json openedRecord);

 Q_SIGNALS:
  void pickerShown(hz::assistant::NoteMappingPicker* picker);
  void editorOpened(QWidget* editor);

 private:
  base::Task<> pick(base::Json record, QString preferredBook, QString citedNode, std::optional<QString> target);
  void toast(const QString& text, int kind);

  QPointer<QWidget> page_;
  Deps deps_;
  NoteResolver resolver_;
  base::AsyncScope scope_;
};

// The picker's content: search field and the usable notes, the preferred book first.
class NoteMappingPicker : public QWidget {
  Q_OBJECT
 public:
  NoteMappingPicker(std::vector<base::Json> notes, QString preferredBook, QString citedNode, QWidget* parent = nullptr);

  void setQuery(const QString& query);
  // The notes listed for the current query, in order.
  const std::vector<base::Json>& shown() const { return shown_; }
  QString explanation() const;
  // "暂无匹配的思维导图" while nothing matches, else empty.
  QString emptyText() const;
  kit::AppGlassTextField* searchField() const { return search_; }
  // What a tap on the row does.
  void choose(int row);

 Q_SIGNALS:
  void chosen(const base::Json& record);

 private:
  void rebuild();

  std::vector<base::Json> notes_;
  QString preferredBook_;
  QString query_;
  std::vector<base::Json> shown_;
  QLabel* explanation_;
  kit::AppGlassTextField* search_;
  QWidget* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QLabel* empty_;
};

}  // namespace hz::assistant

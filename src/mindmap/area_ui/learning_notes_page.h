#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/core/note_store_seam.h"
#include "seams/ui/home_tab_page.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace hz::seams {
class NoteStoreSeam;
class MindMapWindowSeam;
}

namespace hz::notes { class NoteDocuments; }

namespace hz::mindmap {

// One mind-map note of the account.
struct LearningNoteEntry {
  QString book;
  QString chapter;
  QString node;
};

// The learning tab's first page while it has no workspace of its own: "新建" with the
// new-document wizard and a plain list of the account's mind-map notes, each opening the
// editor page with a save back into the note store.
class LearningNotesPage : public QWidget, public seams::HomeTabPage {
  Q_OBJECT
 public:
  struct Deps {
    seams::NoteStoreSeam* store = nullptr;
    // The stores of the notes it opens; without them an opened map is not saved.
    notes::NoteDocuments* documents = nullptr;
    std::function<base::Task<std::vector<LearningNoteEntry>>()> listNotes;
    seams::MindMapEditorSeam* editors = nullptr;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, bool error)> toast;
    // The new-document wizard and the maker of the kind chosen: what it made (a page not yet
    // shown), or nothing (closed, not available, failed: it told the user). Without it "新建"
    // does nothing.
    std::function<base::Task<std::optional<NewDocumentMade>>(QWidget* context)> newDocument;
    // "导入": how to import a document; without it the page has no such button.
    std::function<void(QWidget* context)> importDocument;
    // Mind-map windows of their own; without it a row has no "在新窗口打开".
    seams::MindMapWindowSeam* windows = nullptr;
  };
  explicit LearningNotesPage(Deps deps, QWidget* parent = nullptr);

  void refreshTab(bool force) override;
  base::Task<> reload();
  base::Task<> open(LearningNoteEntry entry);
  base::Task<> createMap();
  // Opens the note in a mind-map window of its own, with its stored text.
  base::Task<bool> openInNewWindow(LearningNoteEntry entry);
  // The row's menu ("在新窗口打开"); for tests.
  QMenu* rowMenu(int row);
  const std::vector<LearningNoteEntry>& entries() const { return entries_; }
  QList<QAbstractButton*> rows() const { return rows_; }
  QAbstractButton* newButton() const { return new_; }
  QAbstractButton* importButton() const { return import_; }

 Q_SIGNALS:
  void listed();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void rebuildRows();
  // Rows in the theme's text colour (the palette's button text, the theme colour, does not
  // read on the dark page).
  void applyColours();
  QWidget* openEditor(const LearningNoteEntry& entry, std::optional<QString> content);

  Deps deps_;
  std::vector<LearningNoteEntry> entries_;
  QList<QAbstractButton*> rows_;
  QAbstractButton* new_ = nullptr;
  QAbstractButton* import_ = nullptr;
  QLabel* empty_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  base::AsyncScope scope_;
};

}  // namespace hz::mindmap

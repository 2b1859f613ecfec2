#pragma once

// The library tab: the search field with its history, the folder list merged from the
// backend and the local notes, and the search results that open the note they found.
#include "base/async_scope.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "engine/ui/document_types.h"
#include "kit/core/toast_kind.h"
#include "library/core/library_folders.h"
#include "library/core/library_search.h"
#include "library/core/note_opening.h"
#include "library/ui/search_history_overlay.h"
#include "seams/ui/home_tab_page.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class QMenu;

namespace hz::library {

class PullToSync;

// What a hit opens as: the document kind of each plan, and the entry the "not available"
// message names while no area registered that kind.
struct HitKind {
  OpenKind plan;
  QString kind;
  QString entry;
};
const std::vector<HitKind>& hitKinds();
// The name the user knows the page of a note kind by.
QString noteKindEntry(const QString& kind);

// A stored note opened through the kind its record and category plan, as the kind's area
// registered it: the kind it opened as, or the "not available" message when none did.
struct StoredNoteOpening {
  QString openedKind;  // empty: nothing opened
  QString failure;     // the message for the user when nothing opened
};
StoredNoteOpening openStoredNote(const engine::ui::DocumentTypeRegistry* types, const engine::ui::NoteOpenRequest& request,
                                 const QString& category);

class LearningPage : public QWidget, public seams::HomeTabPage {
  Q_OBJECT
 public:
  struct Deps {
    LibraryFolders::Deps folders;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The folder page of a folder; reloads the list when it goes.
    std::function<std::unique_ptr<QWidget>(const QString& folder)> folderPage;
    // What a note opens as, by kind, as the areas that own the kinds registered it.
    const engine::ui::DocumentTypeRegistry* types = nullptr;
    // Pushes a page by name with its arguments; false when no area has registered it.
    std::function<bool(const QString& name, const Json& args)> openPage;
    // Uploads, pulls and syncs the account's notes; throws on errors. None: no pull.
    std::function<base::Task<>()> fullSync;
    // The window's commands: the folders' menu entries are commands of the page's scope.
    engine::CommandRegistry* commands = nullptr;
  };
  explicit LearningPage(Deps deps, QWidget* parent = nullptr);
  ~LearningPage() override;

  void refreshTab(bool force) override;
  base::Task<> fetchFolders(bool silent);
  base::Task<> performSearch(QString query);
  base::Task<> openHit(SearchHit hit);
  base::Task<> createFolder();
  base::Task<> renameFolder(Json entry);
  base::Task<> deleteFolder(Json entry);
  void togglePin(const Json& entry);
  // The menu of a folder tile, built from the page's command ids; null without the window's
  // commands.
  QMenu* folderMenu(const Json& entry);
  engine::CommandScope* commands() const { return commands_.get(); }
  void setSort(SortType sort);
  void setCategories(const QSet<QString>& categories);
  void setDisplayCondition(const QString& condition);

  // What the page shows (tests).
  QStringList folderTitles() const;
  QList<QPushButton*> folderTiles() const;
  QList<QPushButton*> hitCards() const { return hitCards_; }
  // The hits shown, in the order shown (those not shown yet without their snippets).
  std::vector<SearchHit> currentResults() const;
  // How many hit cards the list makes at a time, more as it scrolls to its end.
  static constexpr int kHitPage = 30;
  bool searchMode() const { return searchMode_; }
  QLineEdit* searchField() const { return field_; }
  // The search history over the window while it is shown, else nullptr.
  SearchHistoryOverlay* historyPopup() const { return history_; }
  QLabel* emptyText() const { return empty_; }
  PullToSync* pull() const { return pull_; }
  QLabel* syncStatus() const { return syncStatus_; }

 Q_SIGNALS:
  void foldersShown();
  void resultsShown();

 private:
  void rebuild();
  void rebuildFolders();
  void rebuildResults();
  // The positions in `results_` of the hits shown, in the order shown.
  std::vector<std::size_t> resultOrder() const;
  // Completes the rows the list is to show, then shows them.
  base::Task<> completeShown();
  void showHistory();
  void closeHistory();
  void onTextChanged(const QString& text);
  bool eventFilter(QObject* watched, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void toast(const QString& text, kit::ToastKind kind);
  QPushButton* makeCard(const QString& title, const QString& subtitle, unsigned colour);
  void clearList();

  Deps deps_;
  LibraryFolders folders_;
  std::unique_ptr<LibrarySearch> search_;
  SearchHistory historyStore_;
  LibraryPrefs prefs_;
  std::vector<Json> folderList_;
  std::vector<SearchRow> results_;
  QString resultQuery_;
  quint64 resultGeneration_ = 0;
  int shownHits_ = kHitPage;
  bool completing_ = false;
  QSet<QString> categories_;
  QString displayCondition_ = QStringLiteral("category");
  bool loading_ = true;
  bool searchMode_ = false;

  QLineEdit* field_ = nullptr;
  QPointer<SearchHistoryOverlay> history_;
  QWidget* folderHead_ = nullptr;
  QWidget* searchHead_ = nullptr;
  QComboBox* sortBox_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  QComboBox* conditionBox_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* newFolder_ = nullptr;
  QLabel* syncStatus_ = nullptr;
  PullToSync* pull_ = nullptr;
  QList<QPushButton*> tiles_;
  QList<QPushButton*> hitCards_;
  // The folder the open menu is about.
  Json menuEntry_;
  std::unique_ptr<engine::CommandScope> commands_;
  base::AsyncScope scope_;
};

}  // namespace hz::library

#pragma once

// The workspace tab (工作台): new and imported documents at the top, then the recent mind
// maps (ten to a page) or the recent documents, painted at once from the last lists and
// refreshed in the background.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "library/workspace/workspace_recents.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/export/mind_map_file.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/ui/home_tab_page.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::net { class NetworkConnectivityService; }
namespace hz::notes {
class NoteDocuments;
class StorageService;
}  // namespace hz::notes
namespace hz::platform { class PreferenceStore; }
namespace hz::seams {
class KnowledgeAbsorberSeam;
class MindMapWindowSeam;
}  // namespace hz::seams

namespace hz::flashcards { class NoteCardStores; }

namespace hz::library {

class RecentFilesService;

enum class WorkspaceRecentTab { mindMap, document };

class WorkspacePage : public QWidget, public seams::HomeTabPage {
  Q_OBJECT
 public:
  // A plug-in tool of the header: its command id and its label (the button's tooltip).
  struct Tool {
    QString id;
    QString label;
  };
  struct Deps {
    WorkspaceRecents::Deps recents;
    notes::StorageService* store = nullptr;
    // The stores of the notes it opens; without them an opened map is not saved.
    notes::NoteDocuments* documents = nullptr;
    // Where the cards made from an opened map are kept; without them the map keeps none.
    flashcards::NoteCardStores* cards = nullptr;
    platform::PreferenceStore* prefs = nullptr;
    RecentFilesService* recentFiles = nullptr;
    seams::MindMapEditorSeam* editors = nullptr;
    seams::MindMapWindowSeam* windows = nullptr;
    // Where opened pages go.
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The new-document wizard and the maker of the kind chosen: what it made (a page not yet
    // shown), or nothing (closed, not available, failed: it told the user).
    std::function<base::Task<std::optional<mindmap::NewDocumentMade>>(QWidget* context)> newDocument;
    // Opens a local file in the editor of its kind (and records it); false when it could not.
    std::function<base::Task<bool>(QWidget* context, QString path)> openLocalFile;
    // The import choice: nothing (dismissed), true for the AI import, false for a Word file.
    std::function<base::Task<std::optional<bool>>(QWidget* context)> askImportKind;
    // "导入为文本文档": picks a Word file and opens it; true when one was opened.
    std::function<base::Task<bool>(QWidget* context)> importWordFile;
    // The file chooser of the AI import dialog (accepted extensions only), or nothing.
    std::function<std::optional<QString>(QWidget* context)> pickImportFile;
    // The import settings of a supported document (the AI import job).
    std::function<void(QWidget* context, QString path, QString name)> openImportSettings;
    std::function<void()> openPromptSettings;
    // Opens a card document's editor; answers the page (gone when it closes), or nothing.
    std::function<QWidget*(const QString& docId)> openFlashcardDoc;
    // Opens a Word note of the store in the document editor; answers whether it opened.
    std::function<base::Task<bool>(notes::NoteAddress note, QString title)> openWordNote;
    // The offline banner's state and its "检测网络"; none: no banner.
    net::NetworkConnectivityService* connectivity = nullptr;
    // Uploads, pulls and syncs the account's notes; throws on errors.
    std::function<base::Task<>()> fullSync;
    // What is not built yet says so.
    std::function<void(const QString& entry)> notAvailable;
    // The knowledge absorber's button, shown while its plugin is switched on; none: no button.
    seams::KnowledgeAbsorberSeam* absorber = nullptr;
    // The plug-in tools to offer now (each a window command), and running one.
    std::function<QList<Tool>()> tools;
    std::function<void(const QString& id)> runTool;
  };
  static QStringList acceptedImportExtensions();
  static constexpr int kMapsPerPage = 10;

  explicit WorkspacePage(Deps deps, QWidget* parent = nullptr);
  QToolButton* absorberButton() const { return absorber_; }
  ~WorkspacePage() override;

  void refreshTab(bool force) override;
  // The guided tour of the header and the lists, shown even when seen before; waits up to
  // five frames for the header to be laid out.
  void showWorkspaceOnboarding() override { showOnboarding(0); }
  void showOnboarding(int retryCount);
  // "检测网络": a forced check; once online, a full sync and a forced refresh.
  base::Task<> checkNetwork();
  QWidget* offlineBanner() const { return offline_; }
  WorkspaceRecents& recents() { return *recents_; }

  // The header's actions.
  base::Task<> newDocument();
  base::Task<> importDocument();
  // Opens the AI import file dialog (returns at once).
  void showAiImportFileDialog();
  // Routes a picked or dropped file by its extension; false when it is not supported (the
  // dialog stays open).
  bool handleSelectedFile(const QString& path, const QString& name);
  // A Markdown file made into a map, stored as a note and opened in the editor.
  base::Task<> importMarkdown(QString path, QString name);

  // The recent lists' actions.
  base::Task<> openMap(RecentMapItem item);
  base::Task<> toggleBookmark(RecentMapItem item);
  base::Task<> removeMapRecord(RecentMapItem item);
  base::Task<> deleteMap(RecentMapItem item);
  base::Task<> openDocument(RecentDocItem item);
  base::Task<> deleteDocument(RecentDocItem item);
  QMenu* mapMenu(int index);
  QMenu* documentMenu(int index);

  void setRecentTab(WorkspaceRecentTab tab);
  WorkspaceRecentTab recentTab() const { return tab_; }
  void setMapPage(int page);
  int mapPage() const { return mapPage_; }
  // The page shown: the stored page clamped into the list.
  int shownMapPage() const;
  int mapPageCount() const;

  // For tests and the tour.
  QAbstractButton* newDocumentButton() const { return newButton_; }
  QAbstractButton* importDocumentButton() const { return importButton_; }
  QWidget* recentTabs() const { return tabs_; }
  QComboBox* sortBox() const { return sort_; }
  QLabel* statusLabel() const { return statusText_; }
  QList<QAbstractButton*> cards() const { return cards_; }
  // The header's buttons of the plug-in tools offered at the last refresh.
  QList<QAbstractButton*> toolButtons() const { return toolButtons_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QAbstractButton* previousPageButton() const { return prev_; }
  QAbstractButton* nextPageButton() const { return next_; }
  QLabel* emptyLabel() const { return emptyTitle_; }
  // The room kept above the title for the window's import banner while it lies over the top.
  int bannerRoom() const;

 Q_SIGNALS:
  // The lists on screen were rebuilt.
  void listsShown();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Finds the window's import banner and keeps room above the title while the banner lies
  // over the page's top.
  void watchBanner();
  void updateBannerRoom();
  QWidget* buildHeader();
  void rebuildTools();
  QWidget* buildSection();
  void rebuildList();
  void updateStatus();
  void applyColours();
  QWidget* openEditor(seams::MindMapEditorParams params, std::function<void()> onClosed);
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  base::Task<bool> confirm(QString title, QString text, QString ok);

  Deps deps_;
  std::unique_ptr<WorkspaceRecents> recents_;
  WorkspaceRecentTab tab_ = WorkspaceRecentTab::mindMap;
  int mapPage_ = 0;
  QAbstractButton* newButton_ = nullptr;
  QAbstractButton* importButton_ = nullptr;
  QWidget* tabs_ = nullptr;
  QPushButton* mapTab_ = nullptr;
  QPushButton* docTab_ = nullptr;
  QComboBox* sort_ = nullptr;
  QWidget* offline_ = nullptr;
  QWidget* status_ = nullptr;
  QLabel* statusText_ = nullptr;
  QPushButton* retryStatus_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QList<QAbstractButton*> cards_;
  QHBoxLayout* toolRow_ = nullptr;
  QList<QAbstractButton*> toolButtons_;
  QList<QWidget*> listWidgets_;
  QLabel* emptyTitle_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QAbstractButton* prev_ = nullptr;
  QAbstractButton* next_ = nullptr;
  QWidget* bannerRoom_ = nullptr;
  QToolButton* absorber_ = nullptr;
  QPointer<QWidget> banner_;
  base::AsyncScope scope_;
};

}  // namespace hz::library

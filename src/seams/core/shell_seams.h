#pragma once

// What the shell reaches of later areas, without widgets. Each is an engine service that
// its area provides in its own registration function; while none is provided, the shell
// treats the feature as not available (a log line, nothing opens), never as done.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::engine { class ServiceRegistry; }

namespace hz::seams {

// The note store, as far as mind-map windows use it.
class NoteStoreSeam {
 public:
  virtual ~NoteStoreSeam() = default;
  // The `ravel` part of the note (a map encoded as JSON text), or nothing. Throws on errors.
  virtual base::Task<std::optional<QString>> loadRavel(QString book, QString chapter, QString node) = 0;
  // Stores `ravel` as the note's mind map (hasRavel true). Every other part and flag of the
  // stored record is kept as it is. Throws on errors.
  virtual base::Task<> saveRavel(QString book, QString chapter, QString node, QString ravel) = 0;
};

// The knowledge-base folders of the note store (the choice of a new cloud map's folder).
class NoteFoldersSeam {
 public:
  virtual ~NoteFoldersSeam() = default;
  // The folder records (objects with a "name"), or nothing when none could be had. Throws
  // on errors.
  virtual base::Task<std::optional<base::Json>> loadFolders() = 0;
};

// The list of recently opened files.
class RecentFilesSeam {
 public:
  virtual ~RecentFilesSeam() = default;
  virtual base::Task<> recordFileOpen(QString path) = 0;
};

// Window commands of the plug-in tools that the workspace tab offers while they can run.
namespace workspace_tools {
inline constexpr const char* kImageArchiver = "banks.imageArchiver";
}

// The extension centre's registry of official plug-ins, as the areas that use their data or
// tools reach it.
class ExtensionSeam {
 public:
  virtual ~ExtensionSeam() = default;
  // Installed, switched on, and its package is on disk.
  virtual bool isOfficialPluginInstalled(const QString& pluginId) = 0;
  // Fetches, checks and unpacks an official plug-in's package and records it in the
  // registry, so the centre lists it as installed; reports 0..1. Throws with the user's
  // message (the working install stays).
  virtual base::Task<> installOfficialPlugin(QString pluginId, std::function<void(double)> progress) = 0;
};

// The knowledge absorber plugin: whether it is switched on now, and its dialog; `changed`
// when that may have changed.
class KnowledgeAbsorberSeam : public QObject {
  Q_OBJECT
 public:
  ~KnowledgeAbsorberSeam() override = default;
  virtual bool isEnabled() = 0;
  virtual void open(QWidget* context) = 0;

 Q_SIGNALS:
  void changed();
};

// Mind-map windows of their own, as the note lists open them.
class MindMapWindowSeam {
 public:
  virtual ~MindMapWindowSeam() = default;
  // Opens the map in a new window: a note by its address (with its text when known) or a
  // local file by its path. False when the window could not be opened.
  virtual base::Task<bool> openMindMapInNewWindow(QString title, std::optional<QString> bookTitle,
                                                  std::optional<QString> chapterTitle,
                                                  std::optional<QString> nodeTitle,
                                                  std::optional<QString> contentJson,
                                                  std::optional<QString> filePath, bool isLocal) = 0;
};

// The text of a new, empty mind-map file.
class QmindTemplateSeam {
 public:
  virtual ~QmindTemplateSeam() = default;
  virtual QString createInitialQmindString(const QString& title) = 0;
};

// The home frame's operations that other parts of the shell use.
class HomeFrame {
 public:
  virtual ~HomeFrame() = default;
  virtual void switchToTab(int index) = 0;
  // Selects the tab, returns its navigator to its first page and pushes the named page.
  virtual void pushOnTab(int index, const QString& pageName, const base::Json& args) = 0;
  virtual void navigateToHandwrittenNotes() = 0;
  // Opens the learning tab's folder page of a book; an empty title does nothing.
  virtual void navigateToLearningFolder(const QString& bookTitle) = 0;
  // Re-reads the cached profile keys (the personal-centre pages call it after edits).
  virtual void refreshProfile() = 0;
  // Closes the assistant's chat-history drawer.
  virtual void closeDrawer() = 0;
};

// Cloud sync of the note store, as the home frame drives it.
class CloudSyncSeam : public QObject {
  Q_OBJECT
 public:
  // Pulls cloud changes unless the last pull is younger than `minIntervalMs`. Throws on errors.
  virtual base::Task<> quickPull(int minIntervalMs) = 0;
  // Pulls every 60 s while the application is in the foreground; later calls do nothing.
  virtual void startAutoPull() = 0;
  // Uploads pending notes, pulls, syncs the snapshots. Throws on errors.
  virtual base::Task<> fullSync() = 0;
  // Moves legacy unscoped note records to the account once.
  virtual base::Task<> migrateLegacyIfNeeded() = 0;

 Q_SIGNALS:
  // A pull applied cloud changes to local notes.
  void cloudChangesApplied();
  // A user-facing text about a sync result.
  void syncNotice(const QString& text);
};

// The home frame of this window while it exists. The frame attaches itself when it is
// built; `lifetime` is the frame's own object, so a destroyed frame is never returned.
class HomeFrameRef {
 public:
  void attach(HomeFrame* frame, QObject* lifetime) {
    frame_ = frame;
    lifetime_ = lifetime;
  }
  void detach(HomeFrame* frame) {
    if (frame_ == frame) {
      frame_ = nullptr;
      lifetime_ = nullptr;
    }
  }
  HomeFrame* current() const { return lifetime_ ? frame_ : nullptr; }

 private:
  HomeFrame* frame_ = nullptr;
  QPointer<QObject> lifetime_;
};

// Tabs of the home frame.
namespace tabs {
inline constexpr int kLearning = 0;
inline constexpr int kReview = 1;
inline constexpr int kWorkspace = 2;
inline constexpr int kAssistant = 3;
inline constexpr int kPersonal = 4;
}  // namespace tabs

// Pages the shell opens by name; their areas register them in the window's page table.
namespace pages {
inline const QString kHandwrittenNotesCatalog = QStringLiteral("handwritten_notes_catalog");
inline const QString kAutomationRunHistory = QStringLiteral("automation_run_history");
inline const QString kAbgQuiz = QStringLiteral("abg_quiz");
// The flashcard centre: {category?} (absent or empty: every category).
inline const QString kFlashcardHub = QStringLiteral("flashcard_hub");
// The one card review screen: a note, a card document, an explicit card list or, with none
// of them, today's queue. {bookTitle, chapterTitle, nodeTitle} for a note's due cards (an
// empty chapter is looked up); {docId} for every card of a card document; {cards: [card
// maps]} for an explicit list; {reviewAhead: true} with no other key for the cards not yet
// due; {direction: "forward" | "reverse"} to skip the question of two-way cards. Every key
// optional.
inline const QString kFlashcardReview = QStringLiteral("flashcard_review");
// A card document to write, or a new one: {doc: a card document object (id, title, category,
// content, …), stored or not yet} or {docId: a stored document's id} or {category: the
// category of a new document, "未分类" when absent}.
inline const QString kFlashcardDocEditor = QStringLiteral("flashcard_doc_editor");
// Generated cards to look over before they are stored: {cards: [review item maps, keys as
// the card record writes them], bookTitle, nodeTitle}; the ticked ones join the review plan.
inline const QString kFlashcardPreview = QStringLiteral("flashcard_preview");
// The association cards of one subject's notes reviewed with their own scheduler: {bookTitle}.
inline const QString kVokReview = QStringLiteral("vok_review");
// The subjects whose notes hold cards or questions: {kind: "flashcard" | "quiz"}.
inline const QString kReviewSubjectList = QStringLiteral("review_subject_list");
inline const QString kFeaturedNotesCatalog = QStringLiteral("featured_notes_catalog");
inline const QString kMistakeBook = QStringLiteral("mistake_book");
// The entry page of the question bank.
inline const QString kQuizHub = QStringLiteral("quiz_hub");
// The question search of the bank.
inline const QString kQuizSearch = QStringLiteral("quiz_search");
// One note's own question list: {bookTitle, chapterTitle, nodeTitle}, and optionally
// {title (default: the node title), questions: the list as the opener holds it (absent: read
// from the note), displayLastN: show only the newest N, embedded: true inside a window of its
// own (no back arrow)}.
inline const QString kQuizSheet = QStringLiteral("quiz_sheet");
// {bookTitle}
inline const QString kFolderDetail = QStringLiteral("folder_detail");
inline const QString kSettings = QStringLiteral("settings");
inline const QString kAbout = QStringLiteral("about");
// The privacy settings (隐私与安全).
inline const QString kPrivacySecurity = QStringLiteral("privacy_security");
// The network and sync settings (网络与同步).
inline const QString kNetworkSync = QStringLiteral("network_sync");
// The account's mind-map backup versions.
inline const QString kMindMapBackups = QStringLiteral("mind_map_backups");
}  // namespace pages

// Declares the seams above, and those of seams/core/first_frame_hooks.h, study_seams.h,
// table_seams.h and update_seams.h, as "not built yet": looking one up answers nothing until
// its area provides it, instead of being reported as a wiring mistake.
void declareCoreSeams(engine::ServiceRegistry& services);

}  // namespace hz::seams

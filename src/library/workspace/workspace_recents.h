#pragma once

// The workspace tab's recent lists as they are shown: painted first from the window's
// memory cache or the preference snapshot, then refreshed in the background. A refresh
// loads both lists under one time limit; only the newest refresh may change what is shown.
#include "base/async_scope.h"
#include "base/task.h"
#include "library/workspace/recent_lists.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::library {

// The account's flashcard store as far as the document list uses it (counts, and the cards
// a scan finds in a document), and the text of Word documents that a scan reads. Provided by
// the document area over the card store; without it every document shows 0 cards and
// nothing is scanned.
class DocumentCardsSeam {
 public:
  struct CardDocument {
    QString id;
    QString title;
    QString category;
    qint64 updatedAt = 0;
    int cardCount = 0;
    qint64 textLength = 0;
  };
  virtual ~DocumentCardsSeam() = default;
  virtual base::Task<int> countCards(QString documentId) = 0;
  // The cards the card syntax gives in `text` (a JSON list; empty when none).
  virtual base::Json parseDocument(const QString& text, const QString& bookTitle, const QString& documentId,
                                   const QString& title) = 0;
  // Replaces the stored cards of the document.
  virtual base::Task<> syncDocCards(QString documentId, base::Json cards) = 0;
  // Card documents, newest first.
  virtual base::Task<std::vector<CardDocument>> allDocuments() = 0;
  // The plain text of a Word file (.docx); empty when it gives none.
  virtual base::Task<QString> wordFileText(QString path) = 0;
  // The plain text of a stored Word note's document; the stored text itself when it is not
  // a document's JSON.
  virtual QString wordNoteText(const QString& stored) = 0;
};

// The lists of the last refresh, shared by every workspace page of the window.
struct RecentsCache {
  std::optional<std::vector<RecentMapItem>> maps;
  std::optional<std::vector<RecentDocItem>> documents;
  std::optional<qint64> refreshedAtMs;
  void clear() { *this = RecentsCache{}; }
};

// The document list: local files, Word notes and card documents, with their card counts.
class RecentDocumentLoader {
 public:
  struct Deps {
    std::function<std::vector<LocalFileRecord>()> recentFiles;
    std::function<base::Task<std::vector<notes::NoteMeta>>()> noteMeta;
    // The stored text of a Word note (its `ravel` part), read only to scan it for cards.
    std::function<base::Task<std::optional<QString>>(notes::NoteAddress)> noteText;
    DocumentCardsSeam* cards = nullptr;
  };
  static constexpr qint64 kScanLimitBytes = 15 * 1024 * 1024;
  // Whether a text holds any of the card syntax's markers.
  static bool hasCardMarkers(const QString& text);

  explicit RecentDocumentLoader(Deps deps) : deps_(std::move(deps)) {}
  // Never fails. `stillWanted` answers false once the list is discarded (a newer refresh, or
  // the time limit): from then on nothing is written to the card store.
  base::Task<std::vector<RecentDocItem>> load(SortType sort, std::function<bool()> stillWanted);
  // Cards found in a local file and stored under its path; 0 when none (or discarded).
  base::Task<int> scanLocalFile(QString path, QString title, std::function<bool()> stillWanted);
  base::Task<int> scanWordNote(QString documentId, QString title, QString text, std::function<bool()> stillWanted);

 private:
  base::Task<int> storeFound(QString documentId, base::Json cards, std::function<bool()> stillWanted);
  Deps deps_;
};

class WorkspaceRecents : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    RecentsCache* cache = nullptr;
    // Fails when a store read fails.
    std::function<base::Task<std::vector<RecentMapItem>>(SortType)> loadMaps;
    // Never fails.
    std::function<base::Task<std::vector<RecentDocItem>>(SortType, std::function<bool()> stillWanted)> loadDocuments;
    // Runs `fn` after `ms` (the refresh's time limit); a QTimer when not given.
    std::function<void(int ms, std::function<void()> fn)> after;
    std::function<qint64()> nowMs;
    int timeoutMs = 8000;
  };
  static QString timeoutText() { return QStringLiteral("加载超时，请检查网络后点击重试"); }
  static QString failureText() { return QStringLiteral("加载失败，请点击重试"); }

  explicit WorkspaceRecents(Deps deps, QObject* parent = nullptr);

  // The page's start: the cache or the snapshot at once, then a refresh, then the stored
  // sort order and a forced refresh that overtakes the first.
  void start();
  void fetch(bool force);
  // A refresh asked for from outside: skipped within 5 s of the last one while maps show.
  void refreshRecentMindMaps(bool force);
  // Stores the order and refreshes.
  void setSortType(SortType sort);

  SortType sortType() const { return sort_; }
  const std::vector<RecentMapItem>& maps() const { return maps_; }
  const std::vector<RecentDocItem>& documents() const { return documents_; }
  bool isFetching() const { return fetching_; }
  bool isRefreshing() const { return refreshing_; }
  bool isInitialLoading() const { return initialLoading_; }
  bool loadFailed() const { return loadFailed_; }
  std::optional<QString> loadErrorText() const { return errorText_; }
  int generation() const { return generation_; }

 Q_SIGNALS:
  void changed();

 private:
  struct Run;
  void settle(int generation, const std::shared_ptr<Run>& run);
  void fail(int generation, const QString& error, bool timedOut);
  void finishRun(int generation);

  Deps deps_;
  SortType sort_ = SortType::newToOld;
  std::vector<RecentMapItem> maps_;
  std::vector<RecentDocItem> documents_;
  bool fetching_ = false;
  bool refreshing_ = true;
  bool initialLoading_ = true;
  bool loadFailed_ = false;
  std::optional<QString> errorText_;
  int generation_ = 0;
  base::AsyncScope scope_;
};

}  // namespace hz::library

#pragma once

// The subject spaces of the assistant's workspace: one notebook per medical subject, made
// by themselves for the books of the user's notes and the flashcard categories, plus those
// the user creates. Builds the list, picks the active space and switches, creates, renames
// and deletes spaces on the chat's state. UI-free: the top bar and the switcher call these.
#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook.h"
#include "base/async_scope.h"
#include "base/task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::engine { class Engine; }
namespace hz::flashcards { class FlashcardService; }
namespace hz::notes { class StorageService; }
namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

class NotebookStore;

// Where subjects come from. Either may be empty (no subjects of that kind) and may throw.
struct SubjectSources {
  // The book titles of the account's notes that are not deleted, in the store's order.
  std::function<base::Task<QStringList>()> noteBooks;
  // The flashcard categories, ascending.
  std::function<QStringList()> cardCategories;
};

// The sources over the window's note store and card store (either may be null).
SubjectSources subjectSourcesFrom(notes::StorageService* notes, flashcards::FlashcardService* cards);

class SubjectSpaces : public QObject {
  Q_OBJECT
 public:
  static inline const QString kDefaultSubject = QStringLiteral("医学综合");
  static inline const QString kLegacySpaceTitle = QStringLiteral("芮可研读空间");
  static inline const QString kDescriptionSuffix = QStringLiteral(" · 专属医学研读空间");
  static inline const QString kPrefActive = QStringLiteral("tovik_active_subject_space");
  // + the account scope: titles of spaces the user deleted, not to be made again by themselves.
  static inline const QString kPrefDeletedPrefix = QStringLiteral("tovik_deleted_subject_spaces_");

  struct Deps {
    AssistantChat* chat = nullptr;               // required
    NotebookStore* store = nullptr;              // required
    platform::PreferenceStore* prefs = nullptr;  // null: nothing remembered
    SubjectSources sources;
    // The account's storage scope; default "guest".
    std::function<QString()> accountScope;
    std::function<QDateTime()> now;              // default: the clock
    // Run before the first load: settles queued sources an earlier run left unfinished.
    std::function<base::Task<>()> settleQueued;
  };

  SubjectSpaces(Deps deps, QObject* parent = nullptr);
  ~SubjectSpaces() override;

  // ---- Rules ----
  // Whether a book title (trimmed) names a subject: not empty, not a settings or card book,
  // not made only of ASCII letters and underscores.
  static bool isSubjectBook(const QString& book);
  static bool isSubjectCategory(const QString& category);
  // Books first, then categories; trimmed, in first-seen order without duplicates.
  static QStringList collectSubjects(const QStringList& books, const QStringList& categories);
  // The subject shown for a space: its trimmed title, or "医学综合" for none or a blank one.
  static QString shownTitle(const std::optional<Notebook>& space);
  // A new space of a subject: fresh id, the subject's description, created now.
  Notebook newSpace(const QString& subject) const;

  // ---- Operations (each awaited by tests; the start* forms run them in this object's scope) ----
  // Builds the space list, picks the active space, stores its title and shows both.
  base::Task<> loadWorkspaceNotebook(std::optional<QString> switchToSubject = std::nullopt);
  // Makes that space active; ends all-subjects mode; the chat's subject becomes its title.
  base::Task<> switchTo(Notebook space);
  // The create dialog's answer: the space of that title (reused when it exists), switched to.
  base::Task<> createSpace(QString subject);
  // The rename dialog's answer; blank or unchanged does nothing.
  base::Task<> renameSpace(Notebook space, QString newTitle);
  // Deletes the space and reloads; true when it is gone from the list.
  base::Task<bool> deleteSpace(Notebook space);

  void startLoad(std::optional<QString> switchToSubject = std::nullopt);
  void startSwitch(Notebook space);
  void startCreate(QString subject);
  void startRename(Notebook space, QString newTitle);
  void startDelete(Notebook space);

  // Subjects of deleted spaces, kept per account until the user makes that space again.
  QStringList deletedSubjects() const;
  QString deletedSubjectsKey() const;

 Q_SIGNALS:
  void toast(hz::assistant::ChatToastKind kind, const QString& text);

 private:
  // `avoid`: a subject that must not be the target (the space just deleted).
  base::Task<> load(std::optional<QString> switchToSubject, std::optional<QString> avoid);
  base::Task<QStringList> collect();
  void rememberDeleted(const QString& subject);
  void forgetDeleted(const QString& subject);
  QDateTime now() const;
  QString storedActive() const;
  void storeActive(const QString& title);

  Deps deps_;
  QPointer<AssistantChat> chat_;
  // Only the newest load or switch shows its result.
  quint64 generation_ = 0;
  base::AsyncScope scope_;  // last: pending operations end first
};

// The dependencies from a window's services (what a reduced engine leaves out stays empty).
SubjectSpaces::Deps subjectSpacesDeps(engine::Engine& engine, AssistantChat& chat);

}  // namespace hz::assistant

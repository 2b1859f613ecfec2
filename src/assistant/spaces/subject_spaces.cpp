/*
 * Works out which subject spaces the user should have, keeps the stored notebook list in step with
 * them and picks the one the chat shows. A load gathers subjects from the sources, drops the ones
 * remembered as deleted, edits the stored list in one modify call and then hands list and active
 * space to the chat. Create and rename change the store first and end in a switch; delete ends in
 * another load. Loads and switches share generation_, so a result overtaken by a later one is not
 * shown. The start methods run the same coroutines in scope_, which logs what they throw.
 */
#include "assistant/spaces/subject_spaces.h"

#include "accounts/core/account_scope.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/sources/notebook_sources.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/engine.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace hz::assistant {

namespace {

const QString kSpacesTag = QStringLiteral("SubjectSpaces");

void logSpaces(const QString& text) { base::logLine(kSpacesTag, text); }

// The stored title is trimmed for the comparison but the argument is not, so pass it trimmed. The
// first match wins. The pointer leads into the list and is dead once that vector is changed or
// moved, so callers copy the notebook out when they need it longer.
const Notebook* findTitled(const std::vector<Notebook>& list, const QString& title) {
  for (const Notebook& n : list)
    if (n.title.trimmed() == title) return &n;
  return nullptr;
}

const Notebook* findId(const std::vector<Notebook>& list, const QString& id) {
  for (const Notebook& n : list)
    if (n.id == id) return &n;
  return nullptr;
}

}  // namespace

// A null service leaves its function empty, and collect skips an empty function. The noteBooks
// lambda is a coroutine with a capture, so the std::function holding it must outlive the running
// task; kept in deps_, it does.
SubjectSources subjectSourcesFrom(notes::StorageService* notes, flashcards::FlashcardService* cards) {
  SubjectSources s;
  if (notes) {
    // The listing's columns say whether a note is deleted; no record is parsed.
    s.noteBooks = [notes]() -> base::Task<QStringList> {
      QStringList books;
      for (const notes::MetaEntry& m : co_await notes->getAllLocalContentMeta())
        if (!m.isDeleted) books << m.address.bookTitle;
      co_return books;
    };
  }
  if (cards) s.cardCategories = [cards] { return cards->getAllCategories(); };
  return s;
}

// The initializers read deps_.chat, not deps.chat, because the parameter has been moved from by
// then; this needs deps_ declared before chat_. The handler given to scope_ is where exceptions
// from the start methods end up, as nobody awaits those.
SubjectSpaces::SubjectSpaces(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), chat_(deps_.chat),
      scope_([](std::exception_ptr e) { logSpaces(base::describeException(e)); }) {
  if (chat_) {
    // A loaded chat of one subject brings its space (made when missing).
    connect(chat_, &AssistantChat::subjectSwitchRequested, this,
            [this](const QString& subject) { startLoad(subject); });
  }
}

SubjectSpaces::~SubjectSpaces() { scope_.close(); }

// ---- Rules ----

bool SubjectSpaces::isSubjectBook(const QString& book) {
  // For example "anatomy_notes" is refused, while "内科学" and "ICU 2" pass: one character outside
  // the class, here a space or a digit, is enough.
  static const QRegularExpression latinOnly(QStringLiteral("^[a-zA-Z_]+$"));
  const QString t = book.trimmed();
  if (t.isEmpty() || t == QLatin1String("_settings_") || t == QLatin1String("_settings") ||
      t == QStringLiteral("闪卡笔记"))
    return false;
  return !latinOnly.match(t).hasMatch();
}

// Unlike book titles, categories in plain Latin letters count, so a category "Anatomy" gets a
// space while a book of that name does not. The two refused words are labels for uncategorised and
// all cards.
bool SubjectSpaces::isSubjectCategory(const QString& category) {
  const QString t = category.trimmed();
  return !t.isEmpty() && t != QStringLiteral("未分类") && t != QStringLiteral("全部");
}

// Books {" 内科学 ", "notes", "内科学"} with categories {"外科学", "未分类", "内科学"} give {"内科学", "外科学"}. The
// order matters to load, which gives the first entry to a space that still has the legacy title.
QStringList SubjectSpaces::collectSubjects(const QStringList& books, const QStringList& categories) {
  QStringList out;
  for (const QString& b : books) {
    const QString t = b.trimmed();
    if (isSubjectBook(t) && !out.contains(t)) out << t;
  }
  for (const QString& c : categories) {
    const QString t = c.trimmed();
    if (isSubjectCategory(t) && !out.contains(t)) out << t;
  }
  return out;
}

QString SubjectSpaces::shownTitle(const std::optional<Notebook>& space) {
  if (!space || space->title.trimmed().isEmpty()) return kDefaultSubject;
  return space->title.trimmed();
}

// Only builds the value; the caller has to store it. The clock is read once, so both stamps of a
// new space are equal.
Notebook SubjectSpaces::newSpace(const QString& subject) const {
  Notebook n;
  n.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  n.title = subject;
  n.description = subject + kDescriptionSuffix;
  n.createdAt = now();
  n.updatedAt = n.createdAt;
  return n;
}

QDateTime SubjectSpaces::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

// ---- Remembered titles ----

QString SubjectSpaces::deletedSubjectsKey() const {
  // The scope is asked for on each call, so the list follows a change of account. An empty scope
  // counts as none and gives "tovik_deleted_subject_spaces_guest".
  QString scope = deps_.accountScope ? deps_.accountScope() : QString();
  if (scope.isEmpty()) scope = QStringLiteral("guest");
  return kPrefDeletedPrefix + scope;
}

QStringList SubjectSpaces::deletedSubjects() const {
  if (!deps_.prefs) return {};
  return deps_.prefs->getStringList(deletedSubjectsKey()).value_or(QStringList());
}

// Stores the trimmed title, because load compares it with the trimmed subjects from collect. Blank
// titles and titles already in the list write nothing.
void SubjectSpaces::rememberDeleted(const QString& subject) {
  const QString t = subject.trimmed();
  if (!deps_.prefs || t.isEmpty()) return;
  QStringList list = deletedSubjects();
  if (list.contains(t)) return;
  list << t;
  deps_.prefs->setStringList(deletedSubjectsKey(), list);
}

void SubjectSpaces::forgetDeleted(const QString& subject) {
  if (!deps_.prefs) return;
  QStringList list = deletedSubjects();
  if (list.removeAll(subject.trimmed()) > 0) deps_.prefs->setStringList(deletedSubjectsKey(), list);
}

QString SubjectSpaces::storedActive() const {
  return deps_.prefs ? deps_.prefs->getString(kPrefActive).value_or(QString()).trimmed() : QString();
}

void SubjectSpaces::storeActive(const QString& title) {
  if (deps_.prefs) deps_.prefs->setString(kPrefActive, title);
}

// ---- Loading ----

base::Task<QStringList> SubjectSpaces::collect() {
  QStringList books, categories;
  // A failing source ends the collection; what was found so far counts.
  try {
    if (deps_.sources.noteBooks) books = co_await deps_.sources.noteBooks();
    if (deps_.sources.cardCategories) categories = deps_.sources.cardCategories();
  } catch (const std::exception& e) {
    logSpaces(QStringLiteral("科目收集失败: ") + QString::fromUtf8(e.what()));
  }
  // If the notes fail, both lists are empty; if the categories fail, the books remain. Either way
  // load goes on with the spaces already stored.
  co_return collectSubjects(books, categories);
}

base::Task<> SubjectSpaces::loadWorkspaceNotebook(std::optional<QString> switchToSubject) {
  co_await load(std::move(switchToSubject), std::nullopt);
}

base::Task<> SubjectSpaces::load(std::optional<QString> switchToSubject, std::optional<QString> avoid) {
  if (!deps_.store) co_return;
  // Taken before the first wait. Each later load or switch raises generation_ again, which is how
  // this one notices at the end that it has been overtaken.
  const quint64 generation = ++generation_;
  if (deps_.settleQueued) {
    // Emptied before the wait, so a second load that starts meanwhile does not run it again. The
    // local also keeps the function's captures alive until its task is done.
    auto settle = std::exchange(deps_.settleQueued, nullptr);
    co_await settle();
  }
  // 1. The target: the asked subject, else the page's book, else the stored space.
  QString target;
  bool chosen = false;  // the target was asked for, not merely remembered
  if (switchToSubject && !switchToSubject->trimmed().isEmpty()) {
    target = switchToSubject->trimmed();
    // A chosen target may bring back a deleted space; a remembered one may not. That difference
    // decides targetDeleted and the forgetDeleted call below.
    chosen = true;
  } else if (chat_ && chat_->bookTitle() && !chat_->bookTitle()->trimmed().isEmpty() &&
             (!avoid || chat_->bookTitle()->trimmed() != *avoid)) {
    target = chat_->bookTitle()->trimmed();
    chosen = true;
  } else {
    target = storedActive();
  }
  // Covers the stored title too, which the chat branch's own check does not reach.
  if (avoid && target == *avoid) target.clear();

  // 2. Subjects, without those whose space the user deleted.
  const QStringList deleted = deletedSubjects();
  QStringList subjects = co_await collect();
  subjects.erase(std::remove_if(subjects.begin(), subjects.end(), [&](const QString& s) { return deleted.contains(s); }),
                 subjects.end());
  // A remembered title of a deleted space does not make it again.
  const bool targetDeleted = !chosen && deleted.contains(target);
  // This title is used only where there is no subject to name a legacy space after, or no space at
  // all.
  const QString fallback = target.isEmpty() || targetDeleted ? kDefaultSubject : target;

  // 3.–6. One read-modify-write of the stored list.
  const QString legacyName = !subjects.isEmpty() ? subjects.first() : fallback;
  const QDateTime stamp = now();
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  auto change = [&](std::vector<Notebook>& notebooks) {
    bool changed = false;
    // Renaming comes before adding. With subjects {内科学, 外科学} and one legacy space, that space
    // becomes 内科学 and only 外科学 is added; the other way round there would be two spaces called 内科学.
    for (Notebook& n : notebooks) {
      if (n.title.trimmed() != kLegacySpaceTitle) continue;
      n.title = legacyName;
      n.updatedAt = stamp;
      changed = true;
    }
    for (const QString& s : subjects) {
      if (findTitled(notebooks, s)) continue;
      notebooks.push_back(newSpace(s));
      changed = true;
    }
    // Reached with no stored space and no subject left, for instance on a first start without
    // notes or cards. It makes sure there is a space to activate.
    if (notebooks.empty()) {
      notebooks.push_back(newSpace(fallback));
      changed = true;
    }
    return changed;
  };
  std::vector<Notebook> list = co_await deps_.store->modify(change);
  // With the target cleared, the lookup and the creation below are both skipped and the first
  // space of the list becomes active.
  if (targetDeleted && !findTitled(list, target)) target.clear();

  // 7. The active space.
  std::optional<Notebook> active;
  if (!target.isEmpty()) {
    if (const Notebook* n = findTitled(list, target)) active = *n;
  }
  // The target has no space yet, such as a title asked for that no book or category names. The
  // list is read again because the store has just gained a space.
  if (!active && !target.isEmpty()) {
    active = co_await deps_.store->getOrCreateSubjectNotebook(target);
    if (chosen) forgetDeleted(target);
    list = co_await deps_.store->loadNotebooks();
  }
  if (!active && !list.empty()) active = list.front();
  // The changes to the stored list stay even when this load was overtaken; only the remembered
  // title and the chat are left to the newer one.
  if (generation != generation_ || !active) co_return;

  // 8.–9.
  storeActive(active->title);
  if (!chat_) co_return;
  chat_->setSpaces(std::move(list), std::move(active));
}

// ---- Switch, create, rename, delete ----

base::Task<> SubjectSpaces::switchTo(Notebook space) {
  if (!deps_.store) co_return;
  const quint64 generation = ++generation_;
  // Stored before the wait, so the choice is remembered even if a later load or switch takes over
  // the display.
  storeActive(space.title);
  std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
  // The caller's copy may be older than the store, so the stored one replaces it. If the id is no
  // longer listed, the copy is used as it is.
  if (const Notebook* n = findId(list, space.id)) space = *n;
  if (generation != generation_ || !chat_) co_return;
  const QString title = space.title;
  chat_->setSpaces(std::move(list), space);
  chat_->setAllSubjectsMode(false);
  chat_->setSessionScope(title, false);
  Q_EMIT toast(ChatToastKind::success, QStringLiteral("已切换至「") + title + QStringLiteral("」研读空间"));
}

base::Task<> SubjectSpaces::createSpace(QString subject) {
  subject = subject.trimmed();
  if (subject.isEmpty() || !deps_.store) co_return;
  Notebook space = co_await deps_.store->getOrCreateSubjectNotebook(subject);
  // Without this a title deleted earlier would stay on the list, and load would go on leaving that
  // subject out.
  forgetDeleted(subject);
  co_await switchTo(std::move(space));
}

base::Task<> SubjectSpaces::renameSpace(Notebook space, QString newTitle) {
  newTitle = newTitle.trimmed();
  if (newTitle.isEmpty() || newTitle == space.title || !deps_.store) co_return;
  space.title = newTitle;
  co_await deps_.store->updateNotebook(space);
  // The new title may be one whose space was deleted before; now that a space bears it again, it
  // must leave the deleted list.
  forgetDeleted(newTitle);
  co_await switchTo(std::move(space));
}

base::Task<bool> SubjectSpaces::deleteSpace(Notebook space) {
  if (!deps_.store) co_return false;
  const QString title = space.title.trimmed();
  co_await deps_.store->deleteNotebook(space.id);
  // Gone from the list is what counts: a failed server-side delete is only logged.
  const std::vector<Notebook> remaining = co_await deps_.store->loadNotebooks();
  if (findId(remaining, space.id)) {
    logSpaces(QStringLiteral("删除科目空间失败: ") + space.id);
    Q_EMIT toast(ChatToastKind::error, QStringLiteral("删除「") + title + QStringLiteral("」空间失败，请稍后重试"));
    co_return false;
  }
  // Its title stays deleted, and the next start opens a space that remains.
  if (!findTitled(remaining, title)) rememberDeleted(title);
  if (storedActive() == title || (chat_ && chat_->activeNotebook() && chat_->activeNotebook()->id == space.id)) {
    // Skips spaces with the deleted title, since the active space is remembered by title and not
    // by id.
    const auto other = std::find_if(remaining.begin(), remaining.end(),
                                    [&](const Notebook& n) { return n.title.trimmed() != title; });
    if (other != remaining.end()) {
      storeActive(other->title);
    } else if (deps_.prefs) {
      deps_.prefs->remove(kPrefActive);
    }
  }
  // The chat may still have the deleted subject as its book. With A and B stored and A deleted,
  // avoid = "A" makes load pass over the chat's book and take the stored title B.
  co_await load(std::nullopt, title);
  Q_EMIT toast(ChatToastKind::info, QStringLiteral("已删除「") + title + QStringLiteral("」空间"));
  co_return true;
}

void SubjectSpaces::startLoad(std::optional<QString> switchToSubject) {
  scope_.spawn(loadWorkspaceNotebook(std::move(switchToSubject)));
}
void SubjectSpaces::startSwitch(Notebook space) { scope_.spawn(switchTo(std::move(space))); }
void SubjectSpaces::startCreate(QString subject) { scope_.spawn(createSpace(std::move(subject))); }
void SubjectSpaces::startRename(Notebook space, QString newTitle) {
  scope_.spawn(renameSpace(std::move(space), std::move(newTitle)));
}
void SubjectSpaces::startDelete(Notebook space) {
  // The wrapper drops the bool, so that the scope gets a plain Task<>. It captures nothing: self
  // and the space are parameters, which live in the coroutine's frame, while captures would die
  // with the temporary lambda.
  scope_.spawn([](SubjectSpaces* self, Notebook s) -> base::Task<> { co_await self->deleteSpace(std::move(s)); }(
      this, std::move(space)));
}

namespace {

}  // namespace

// Services the engine lacks come back as null and leave their function empty. The lambdas hold
// plain pointers to engine services, so those must outlive the SubjectSpaces built from this.
SubjectSpaces::Deps subjectSpacesDeps(engine::Engine& engine, AssistantChat& chat) {
  SubjectSpaces::Deps d;
  d.chat = &chat;
  d.store = engine.tryGet<NotebookStore>();
  d.prefs = &engine.preferences();
  d.sources = subjectSourcesFrom(engine.tryGet<notes::StorageService>(),
                                 engine.tryGet<flashcards::FlashcardService>());
  if (auto* scope = engine.tryGet<accounts::AccountScopedDb>())
    d.accountScope = [scope] { return scope->currentScope(); };
  if (auto* sources = engine.tryGet<NotebookSources>())
    d.settleQueued = [sources]() -> base::Task<> { co_await sources->settleInterrupted(); };
  return d;
}

}  // namespace hz::assistant

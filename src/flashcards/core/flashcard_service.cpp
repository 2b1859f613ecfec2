/*
 * Wraps the account's card database so that changes are stored locally first and then schedule a
 * debounced snapshot push. A rating computes the next SM-2 state, stores it and, for a card of a
 * note, starts a background task that copies the note's rows back into the note. Saving or
 * deleting a document also updates its mirror note, and the shipped deck takes the same document
 * path. Pushes, note write-backs and mirrors read what the database holds, so the database write
 * has to come first.
 */
#include "flashcards/core/flashcard_service.h"

#include "flashcards/core/map_card_import.h"

#include "review/core/snapshot_reader.h"

#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "base/log.h"
#include "flashcards/core/card_syntax.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include "base/describe_exception.h"

#include <QFile>

// Outside every namespace: the resource's initialiser is a global function.
static void initFlashcardAssets() { Q_INIT_RESOURCE(flashcards_assets); }

namespace hz::flashcards {

namespace {

const QString kDailyLimitKey = QStringLiteral("flashcard_daily_review_limit");
constexpr int kDefaultDailyLimit = 20;
// Shared by sync_ and cloudPathFor, which must name the same object.
const QString kSnapshotObject = QStringLiteral("flashcards/flashcards_backup.json");

QByteArray shippedDeck() {
  // Qt resources linked in from a static library are not registered by themselves, so this has to
  // run before the ":/" path is opened.
  initFlashcardAssets();
  QFile f(QStringLiteral(":/flashcards/medical_english_terms.json"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the medical-English deck is missing");
  return f.readAll();
}

QString cardListText(const std::vector<RecallItem>& cards) {
  base::Json list = base::Json::array();
  for (const auto& c : cards) list.push_back(c.toJson());
  return base::dumpJsonText(list);
}

}  // namespace

// Members are initialised in the order the class declares them, so options_ is filled before db_
// and sync_ read from it. The snapshot callbacks hold `this` and a reference to `scope`, which
// must therefore outlive the service.
FlashcardService::FlashcardService(platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope,
                                   net::BackendClient* client, notes::StorageService* notes, Options options)
    : prefs_(prefs), scope_(scope), notes_(notes), options_(std::move(options)),
      db_(scope, options_.clock),
      sync_(client, kSnapshotObject, QStringLiteral("[FlashcardDb]"),
            {[this] { return db_.beginSnapshotMerge(); }, [this] { return db_.exportBytes(); },
             [&scope] { return scope.currentScope(); }, options_.commits},
            options_.pushDelay),
      tasks_([](std::exception_ptr e) { base::logLine(QStringLiteral("[FlashcardDb] ") + base::describeException(e)); }) {
  connect(&sync_, &review::SnapshotSync::revisionChanged, this, &FlashcardService::syncRevisionChanged);
  connect(&sync_, &review::SnapshotSync::passEnded, this, &FlashcardService::syncEnded);
}

// Default options mean a push delay of 3000 ms and no commits lane, so commitRating works on the
// calling thread.
FlashcardService::FlashcardService(platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope,
                                   net::BackendClient* client, notes::StorageService* notes)
    : FlashcardService(prefs, scope, client, notes, Options{}) {}

// The body runs before the members are destroyed, so the write-back tasks, which hold a plain
// pointer to the service, are closed while db_ and notes_ can still be used.
FlashcardService::~FlashcardService() { tasks_.close(); }

// ---- Reads ----

base::Json FlashcardService::noteCardRows(const QString& bookTitle, const QString& nodeTitle) {
  return db_.noteCardRows(bookTitle, nodeTitle);
}

// ---- Writes ----

void FlashcardService::insertCards(const std::vector<RecallItem>& cards, bool addToReview) {
  // Unlike the other writes, this one schedules a push only when the database returns true.
  if (db_.insertCards(cards, addToReview)) pushToCloud();
}

void FlashcardService::updateCardState(const RecallItem& card) {
  db_.updateCardState(card);
  pushToCloud();
}

// The titles are taken by value so that the coroutine's frame owns them. The delete and the
// scheduling happen without suspending.
base::Task<> FlashcardService::deleteMapCards(QString bookTitle, QString nodeTitle) {
  db_.deleteMapCards(bookTitle, nodeTitle);
  pushToCloud();
  co_return;
}

base::Task<> FlashcardService::renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) {
  db_.renameNodeTitle(bookTitle, newNodeTitle, oldNodeTitle);
  pushToCloud();
  co_return;
}

std::optional<int> FlashcardService::setInReview(bool state, const QString& docId, const QString& bookTitle,
                                                 const QString& nodeTitle) {
  auto n = db_.setInReview(state, docId, bookTitle, nodeTitle);
  // Tests whether there is a count, not its size: a count of 0 still schedules a push.
  if (n) pushToCloud();
  return n;
}

void FlashcardService::saveDoc(const FlashcardDoc& doc) {
  db_.saveDoc(doc);
  pushToCloud();
}

void FlashcardService::syncDocCards(const QString& docId, const std::vector<RecallItem>& cards) {
  db_.syncDocCards(docId, cards);
  pushToCloud();
}

void FlashcardService::recalibrateDocCardsIfNeeded() {
  db_.recalibrateDocCardsIfNeeded();
  pushToCloud();
}

bool FlashcardService::storeNoteCardList(const QString& cardsJson, const QString& bookTitle, const QString& nodeTitle) {
  try {
    const auto list = base::parseJson(cardsJson);
    if (!list || !list->is_array()) throw std::runtime_error("the card list is not a JSON list");
    std::vector<RecallItem> cards;
    for (const auto& card : *list) {
      // Entries that are not objects are skipped, while an object that fromJson throws on ends the
      // whole call before anything is inserted.
      if (!card.is_object()) continue;
      // Works on a copy because the parsed list is const here; the note's titles replace any the
      // card carried.
      base::Json map = card;
      map["bookTitle"] = base::toStd(bookTitle);
      map["nodeTitle"] = base::toStd(nodeTitle);
      cards.push_back(RecallItem::fromJson(map));
    }
    insertCards(cards);
    // Tells whether the list held cards, not whether the insert changed the database.
    return !cards.empty();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Failed to sync merged flashcards to DB: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- Daily limit ----

int FlashcardService::getDailyLimit() const {
  // The default applies only when nothing is stored, so a stored 0 stays 0 and means no limit.
  return static_cast<int>(prefs_.getInt(kDailyLimitKey).value_or(kDefaultDailyLimit));
}

void FlashcardService::setDailyLimit(int limit) { prefs_.setInt(kDailyLimitKey, limit < 0 ? 0 : limit); }

std::optional<int> FlashcardService::getRemainingDailyQuota() {
  const int limit = getDailyLimit();
  if (limit < 1) return std::nullopt;
  // With a limit of 20 and 25 cards reviewed the result is 0, a used-up quota, which differs from
  // nullopt, no limit at all.
  return std::max(0, limit - db_.getReviewedTodayCount());
}

std::vector<RecallItem> FlashcardService::getTodayQueue() { return db_.getTodayQueue(getRemainingDailyQuota()); }

int FlashcardService::getTodayQueueCount() { return db_.getTodayQueueCount(getRemainingDailyQuota()); }

// ---- Rating ----

RecallItem FlashcardService::rateCard(const RecallItem& card, review::ReviewGrade grade) {
  // The step starts from the state in `card`, not from a fresh read, so callers must pass the
  // latest copy, such as the one the previous rating returned.
  const RecallItem next = review::SM2Algorithm::calculateNextState(card, review::qualityOf(grade), db_.now());
  updateCardState(next);
  // Comes after the store because the write-back reads the note's rows from the database again.
  writeBackAfterRating(card);
  return next;
}

base::Task<RecallItem> FlashcardService::commitRating(RecallItem card, review::ReviewGrade grade) {
  // Without a lane the rating is stored on this thread, with the same result.
  if (!options_.commits) co_return rateCard(card, grade);
  const RecallItem next = review::SM2Algorithm::calculateNextState(card, review::qualityOf(grade), db_.now());
  // The path and the time are read here, and the job captures them by value with the new state, so
  // it never touches db_ from the other thread.
  const QString path = db_.openFile();
  const QString now = db_.nowText();
  QFuture<void> writing = options_.commits->run([path, next, now] { CardDatabase::updateCardStateAt(path, next, now); });
  // Holds back the push and the note write-back until the job has finished, as both work from the
  // stored rows.
  co_await base::waitFor(std::move(writing));
  pushToCloud();
  writeBackAfterRating(card);
  co_return next;
}

void FlashcardService::writeBackAfterRating(const RecallItem& card) {
  // A card with a docId belongs to a document and is left out; without both titles the note could
  // not be found.
  if (card.docId.isEmpty() && !card.bookTitle.isEmpty() && !card.nodeTitle.isEmpty()) {
    // The lambda captures nothing and gets its values as parameters, which are kept in the
    // coroutine's frame. Captures would die with the temporary lambda while the task may still be
    // suspended.
    tasks_.spawn([](FlashcardService* s, QString book, QString node) -> base::Task<> {
      try {
        co_await s->writeBackToNote(book, node);
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("Sync failed: ") + QString::fromUtf8(e.what()));
      }
    }(this, card.bookTitle, card.nodeTitle));
  }
}

base::Task<bool> FlashcardService::writeBackToNote(QString bookTitle, QString nodeTitle) {
  if (!notes_) co_return false;
  const std::optional<QString> chapter = noteChapter(bookTitle, nodeTitle);
  if (!chapter) co_return false;
  notes::NotePatch patch;
  // The rows are put in as one JSON string holding the list's text, not as a nested array, the
  // same form saveDocument gives the mirror note.
  patch.flashcards = base::Json(base::toStd(base::dumpJsonText(db_.noteCardRows(bookTitle, nodeTitle))));
  co_await notes_->mergeSaveContent(bookTitle, *chapter, nodeTitle, std::move(patch));
  co_return true;
}

std::optional<QString> FlashcardService::noteChapter(const QString& bookTitle, const QString& nodeTitle) {
  if (!notes_) return std::nullopt;
  // Looked up by the titles the note is stored under; a key-prefix scan would take "_"
  // inside titles for the separator and could pick another note.
  for (const auto& note : notes_->database().listBookMeta(bookTitle))
    if (note.address.nodeTitle == nodeTitle && !note.isDeleted) return note.address.chapterTitle;
  return std::nullopt;
}

// ---- Documents ----

base::Task<FlashcardDoc> FlashcardService::saveDocument(FlashcardDoc doc, std::vector<RecallItem> cards, bool vectorize) {
  doc.title = doc.title.trimmed();
  if (doc.title.isEmpty()) doc.title = kUntitledDoc;
  // The category is trimmed only for the blank test and is otherwise stored as given;
  // kAllCategories is not accepted as a category of its own.
  if (doc.category.trimmed().isEmpty() || doc.category == kAllCategories) doc.category = kUncategorised;
  doc.cardCount = static_cast<int>(cards.size());
  // Read before saveDoc overwrites the row, or a changed title or category could no longer be
  // noticed below.
  const auto before = db_.getDocById(doc.id);
  saveDoc(doc);
  syncDocCards(doc.id, cards);
  if (notes_) {
    notes::NoteContent mirror;
    mirror.ravel = base::Json(base::toStd(doc.content));
    mirror.flashcards = base::Json(base::toStd(cardListText(cards)));
    mirror.triggerVectorization = vectorize;
    // The note under the new titles is saved before the old one is marked, so if this save throws,
    // the old note is left as it was.
    co_await notes_->saveContent(kMirrorBook, doc.category, doc.title, std::move(mirror));
    // A renamed or re-filed document takes its note along: no note is left under the old titles.
    if (before && (before->title != doc.title || before->category != doc.category))
      co_await markMirrorDeleted(before->category, before->title, doc.id);
  }
  co_return doc;
}

base::Task<> FlashcardService::deleteDocument(QString docId) {
  // The titles are needed to find the mirror note and are gone once the row is deleted, so the
  // document is read first.
  const auto doc = db_.getDocById(docId);
  db_.deleteDoc(docId);
  pushToCloud();
  if (doc && notes_) {
    try {
      co_await markMirrorDeleted(doc->category, doc->title, docId);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("Cloud delete mark error: ") + QString::fromUtf8(e.what()));
    }
  }
}

base::Task<> FlashcardService::markMirrorDeleted(QString category, QString title, QString keepForDocId) {
  const QString chapter = category.isEmpty() ? kUncategorised : category;
  // Another document under the same titles still owns the note.
  for (const auto& other : db_.getAllDocs())
    if (other.id != keepForDocId && other.title == title && (other.category.isEmpty() ? kUncategorised : other.category) == chapter)
      co_return;
  notes::NoteContent gone;
  // The note is marked through an ordinary save that sets just this flag.
  gone.isDeleted = true;
  co_await notes_->saveContent(kMirrorBook, chapter, title, std::move(gone));
}

// ---- The medical-English deck ----

void FlashcardService::ensureMedicalEnglish() {
  try {
    // The key includes the account scope, so the deck is seeded once per account.
    const QString flagKey = QStringLiteral("has_init_medical_english_terms_v2_") + scope_.currentScope();
    const bool done = prefs_.getBool(flagKey).value_or(false);
    const auto stored = db_.getDocById(kMedicalEnglishDocId);
    // The deck is loaded and parsed on every call, even after seeding, because its card count is
    // needed for the test below.
    const QByteArray file = options_.loadDeckFile ? options_.loadDeckFile() : shippedDeck();
    const auto json = base::parseJson(file);
    QString content;
    if (json && json->is_object()) content = base::jsonString(*json, "markdownContent");
    const auto cards = parseDocument(content, kMedicalEnglishBook, kMedicalEnglishDocId, kMedicalEnglishTitle, db_.now());
    const int n = static_cast<int>(cards.size());
    // Stops only when the flag, the stored document and a nonzero count all agree. Counts are
    // compared, not text: 720 stored against 721 parsed writes the deck again.
    if (done && stored && stored->cardCount == n && n > 0) return;
    FlashcardDoc deck;
    deck.id = kMedicalEnglishDocId;
    deck.title = kMedicalEnglishTitle;
    deck.category = kMedicalEnglishBook;
    deck.content = content;
    deck.cardCount = n;
    // A refresh keeps the original creation time and moves only updatedAt.
    deck.createdAt = stored ? stored->createdAt : db_.now();
    deck.updatedAt = db_.now();
    saveDoc(deck);
    syncDocCards(deck.id, cards);
    // Set last, so a throw in either store call leaves the flag unset and the next call tries
    // again.
    prefs_.setBool(flagKey, true);
    base::logLine(QStringLiteral("MedicalEnglishService: 成功校准并同步 %1 张专业英语闪卡").arg(n));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("MedicalEnglishService.ensureInitialized error: ") + QString::fromUtf8(e.what()));
  }
}

// ---- Cloud snapshot ----

std::optional<QString> FlashcardService::cloudPathFor(const QString& userId) {
  return review::SnapshotSync::pathFor(userId, kSnapshotObject);
}

void FlashcardService::pushToCloud() { sync_.schedule(); }

base::Task<bool> FlashcardService::syncWithCloud() { return sync_.run(); }

void FlashcardService::closeForAccountSwitch() {
  // Cancelled before the database closes, because the snapshot callbacks work on db_.
  sync_.cancel();
  db_.close();
}

std::map<QString, int> FlashcardService::nodeInReviewCounts(const QString& subject) {
  return db_.getNodeInReviewCounts(subject);
}

base::Task<int> FlashcardService::setNoteInReview(QString subject, QString chapter, QString title, bool add) {
  // Imports the note's cards first, so that the switch below has rows to act on. `chapter` serves
  // only this step.
  if (add) co_await importMapCards(*this, subject, chapter, title);
  std::optional<QString> docId;
  // Takes the first document whose title matches, whatever its category.
  for (const FlashcardDoc& doc : db_.getAllDocs())
    if (doc.title == title) {
      docId = doc.id;
      break;
    }
  std::optional<int> n;
  if (docId) n = setInReview(add, *docId);
  // Falls back to the note's own cards, with an empty docId, when no document matched, or when the
  // one that did gave no count or 0.
  if (!n || *n == 0) n = setInReview(add, QString(), subject, title);
  co_return n.value_or(0);
}

}  // namespace hz::flashcards

/*
 * Connects the flashcard service to the engine: it registers the factories, the startup sync, the
 * account-switch hook and the named operations that reach cards without a page. Handlers check
 * their JSON arguments, throw OperationError on a wrong shape, and only then use the store. The
 * two adding operations take a function that returns the service instead of the service itself, so
 * it is looked up when an operation runs. Lambdas that outlive registration keep a pointer to the
 * engine, which must outlive them.
 */
#include "flashcards/core/flashcards_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "base/subject_fit.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/startup_sequence.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/note_card_store.h"
#include "net/backend_client.h"
#include "notes/core/storage_service.h"

#include <QUuid>

namespace hz::flashcards {

namespace {

using base::Json;

using engine::textArgument;

// Both parameters are by value, so the coroutine's frame owns the accessor and the arguments for
// as long as it lives.
base::Task<Json> addCard(std::function<FlashcardService&()> cards, Json arguments) {
  RecallItem card;
  card.question = textArgument(arguments, "question", true);
  card.answer = textArgument(arguments, "answer", true);
  // Only the question is tested for blank text here; an answer of spaces passes this check.
  if (card.question.trimmed().isEmpty()) throw engine::OperationError("the card has no question");
  card.bookTitle = textArgument(arguments, "bookTitle", false);
  card.nodeTitle = textArgument(arguments, "nodeTitle", false);
  card.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // `true` puts the card into the review plan along with storing it, and the store is looked up
  // only after the checks have passed.
  cards().insertCards({card}, true);
  co_return Json{{"id", base::toStd(card.id)}};
}

// Every card is read before any is stored, so a list with one it cannot take stores none.
base::Task<Json> addCards(std::function<FlashcardService&()> cards, Json arguments) {
  if (!arguments.is_object() || !arguments.contains("cards") || !arguments.at("cards").is_array())
    throw engine::OperationError("the argument cards is not a list");
  const QString book = textArgument(arguments, "bookTitle", false);
  const QString node = textArgument(arguments, "nodeTitle", false);
  // Cards gather here and reach the store in a single call after the loop, so a throw at the third
  // card leaves the first two unstored as well.
  std::vector<RecallItem> chosen;
  Json ids = Json::array();
  for (const Json& c : arguments.at("cards")) {
    if (!c.is_object()) throw engine::OperationError("the argument cards holds a value that is not a card");
    RecallItem card;
    try {
      card = RecallItem::fromJson(c);
    } catch (const std::exception& e) {
      // Turns a read failure into the error type the other argument checks use, keeping the reason
      // in its text.
      throw engine::OperationError(std::string("a card of the argument cards cannot be read: ") + e.what());
    }
    // An id that came with the card is kept; a new one is made only for an empty id.
    if (card.id.isEmpty()) card.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The titles given for the list replace those inside the card, even when they are empty, so
    // the whole list lands under one note.
    card.bookTitle = book;
    card.nodeTitle = node;
    // The card is stored as a plain card of a note: its type is reset and its link to a document
    // dropped. Its own inReview value is dropped too, since insertCards is told below to add the
    // cards to the plan.
    card.cardType = QStringLiteral("basic");
    card.docId.clear();
    card.docTitle.clear();
    card.inReview = false;
    // The id is copied out before the card is moved into the list; after the move its text could
    // no longer be relied on. The returned ids follow the order of the input.
    ids.push_back(base::toStd(card.id));
    chosen.push_back(std::move(card));
  }
  cards().insertCards(chosen, true);
  co_return Json{{"ids", std::move(ids)}};
}

// What automations and extensions may ask of the card store without a page.
void registerOperations(engine::Engine& engine) {
  // The handlers copy this pointer. Capturing the reference parameter by value would try to copy
  // the engine itself.
  engine::Engine* e = &engine;
  auto& ops = engine.get<engine::OperationRegistry>();
  ops.add({QStringLiteral("flashcards.dueCards"), QStringLiteral("today's queue of cards under the daily limit"),
           [e](Json arguments) -> base::Task<Json> {
             // -1 stands for no limit given. A caller cannot pass it, as negative numbers are
             // refused below, while 0 is accepted and returns an empty list.
             qint64 limit = -1;
             if (arguments.is_object() && arguments.contains("limit")) {
               if (!arguments.at("limit").is_number_integer() || arguments.at("limit").get<qint64>() < 0)
                 throw engine::OperationError("the argument limit is not a count");
               limit = arguments.at("limit").get<qint64>();
             }
             Json cards = Json::array();
             // The queue already respects the daily quota, so the argument can only shorten it:
             // with 12 cards queued, a limit of 5 returns the first 5 and a limit of 50 returns
             // all 12.
             for (const RecallItem& c : e->get<FlashcardService>().getTodayQueue()) {
               if (limit >= 0 && qint64(cards.size()) >= limit) break;
               cards.push_back(c.toJson());
             }
             co_return Json{{"cards", std::move(cards)}};
           }});
  ops.add({QStringLiteral("flashcards.dueCardsBefore"),
           QStringLiteral("the cards in review due by a moment (ms since the epoch), of one book when bookTitle is given, "
                          "of the books that fit a subject when subject is given"),
           [e](Json arguments) -> base::Task<Json> {
             // `before` is required and must be a whole number; a fraction or a number sent as
             // text is refused.
             if (!arguments.is_object() || !arguments.contains("before") || !arguments.at("before").is_number_integer())
               throw engine::OperationError("the argument before is not a moment");
             const auto at = base::Timestamp::fromMillis(arguments.at("before").get<qint64>());
             const QString subject = textArgument(arguments, "subject", false);
             Json cards = Json::array();
             // The book narrows the database query, while the subject is matched afterwards
             // against the title of each card's book. With no subject, all the cards found are
             // returned.
             for (const RecallItem& c : e->get<FlashcardService>().db().getDueCards(at, textArgument(arguments, "bookTitle", false)))
               if (subject.isEmpty() || base::titleFitsSubject(c.bookTitle, subject)) cards.push_back(c.toJson());
             co_return Json{{"cards", std::move(cards)}};
           }});
  ops.add({QStringLiteral("flashcards.cardsByIds"), QStringLiteral("the cards of the given ids, in their order"),
           [e](Json arguments) -> base::Task<Json> {
             if (!arguments.is_object() || !arguments.contains("ids") || !arguments.at("ids").is_array())
               throw engine::OperationError("the argument ids is not a list");
             std::vector<QString> ids;
             for (const Json& id : arguments.at("ids")) {
               // One entry that is not a text fails the whole call before the database is asked.
               if (!id.is_string()) throw engine::OperationError("the argument ids holds a value that is not a text");
               ids.push_back(base::toQt(id.get<std::string>()));
             }
             Json cards = Json::array();
             for (const RecallItem& c : e->get<FlashcardService>().db().getCardsByIds(ids)) cards.push_back(c.toJson());
             co_return Json{{"cards", std::move(cards)}};
           }});
  ops.add({QStringLiteral("flashcards.counts"), QStringLiteral("the cards in review due now and all cards"),
           [e](Json) -> base::Task<Json> {
             auto& db = e->get<FlashcardService>().db();
             co_return Json{{"due", db.getDueCardsCount()}, {"total", db.getTotalCardsCount()}};
           }});
  // The return type must be spelled out: without it the lambda would return the service by value,
  // and a QObject cannot be copied.
  addCardOperations(ops, [e]() -> FlashcardService& { return e->get<FlashcardService>(); });
}

}  // namespace

// Each handler keeps its own copy of the accessor and passes another to the coroutine, so a caller
// may hand in a temporary function. The service behind it must still be there when an operation
// runs.
void addCardOperations(engine::OperationRegistry& operations, std::function<FlashcardService&()> cards) {
  operations.add({QStringLiteral("flashcards.addCard"), QStringLiteral("adds a card to the store and the review plan"),
                  [cards](Json arguments) { return addCard(cards, std::move(arguments)); }});
  operations.add({kAddCardsOperation,
                  QStringLiteral("adds cards of a note {cards, bookTitle?, nodeTitle?} to the store and the review plan"),
                  [cards](Json arguments) { return addCards(cards, std::move(arguments)); }});
}

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<FlashcardService>([](engine::Engine& e) {
    FlashcardService::Options options;
    // The same lane also reads the database for the cloud snapshot.
    options.commits = &e.executor().io();  // ratings commit off the window's thread
    return std::make_unique<FlashcardService>(e.preferences(), e.get<accounts::AccountScopedDb>(),
                                              &e.get<net::BackendClient>(), &e.get<notes::StorageService>(),
                                              std::move(options));
  });
  // Callers that know only a seam are led to the FlashcardService provided above, so they work on
  // the same cards and the same pending push.
  services.provideAs<seams::FlashcardStoreSeam, FlashcardService>();
  services.provideAs<seams::CardReviewPlanSeam, FlashcardService>();
  services.provide<NoteCardStores>([](engine::Engine& e) {
    return std::make_unique<NoteCardStores>(e.get<notes::StorageService>(), &e.get<FlashcardService>());
  });
  engine.startup().set(engine::StartupStep::FlashcardCloudSync, [](engine::Engine& e) -> base::Task<> {
    // The pass's true or false result is dropped, so an incomplete sync is not reported as a
    // failed startup step.
    co_await e.get<FlashcardService>().syncWithCloud();
  });
  engine::Engine* e = &engine;
  engine.get<accounts::AccountHooks>().addAccountSwitchHook([e]() -> base::Task<> {
    // Uses find and tests for null, so an account switch with no card service present has nothing
    // to close.
    if (auto* cards = e->find<FlashcardService>()) cards->closeForAccountSwitch();
    co_return;
  });
  registerOperations(engine);
}

}  // namespace hz::flashcards

// Today's queue of a card store written by flashcards_bench (HZ_BENCH_CARDS_DB_OUT), read by a
// process of its own as the application's first look at the deck reads it: the store opened on
// the file, the day's queue counted and read. The application's side of the process-to-process
// comparison with Mnemosyne in bench/compare_queue.sh, which gives it a fresh copy of the file
// each run, as Mnemosyne opens a fresh copy of its deck (linked into the new account's folder).
//
//   hz_today_queue DECK.db DAILY_LIMIT
//
// Prints one JSON line: the queue, its count, and the milliseconds from the store's opening to
// the queue read (t_open_and_queue_ms), the part Mnemosyne's own figure times in its process.
#include "account_file.h"
#include "accounts/core/account_scope.h"
#include "flashcards/core/card_database.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/notes_fixture.h"

#include <QElapsedTimer>
#include <QCoreApplication>

#include <cstdio>

using namespace hz;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: hz_today_queue DECK.db DAILY_LIMIT\n");
    return 2;
  }
  test::NotesFixture fx;
  fx.signIn();
  auto& scope = fx.engine().get<accounts::AccountScopedDb>();
  if (!bench::placeAccountFile(args[1], flashcards::CardDatabase(scope).pathFor(scope.currentScope()))) {
    std::fprintf(stderr, "cannot place %s in the account's folder\n", qPrintable(args[1]));
    return 1;
  }
  QElapsedTimer t;
  t.start();
  flashcards::FlashcardService::Options o;
  o.pushDelay = std::chrono::hours(1);
  flashcards::FlashcardService cards(fx.prefs(), scope, &fx.client(), &fx.store(), o);
  cards.setDailyLimit(args[2].toInt());
  const int count = cards.getTodayQueueCount();
  const std::vector<flashcards::RecallItem> queue = cards.getTodayQueue();
  const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  std::printf("{\"queue\": %zu, \"count\": %d, \"daily_limit\": %d, \"t_open_and_queue_ms\": %.3f}\n", queue.size(), count,
              args[2].toInt(), ms);
  return queue.empty() || static_cast<size_t>(count) != queue.size() ? 1 : 0;
}

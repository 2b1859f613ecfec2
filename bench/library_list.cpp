// The library's search as a process of its own, as `rg -lF` is run: the notes file written by
// library_bench opened in a new account's folder (linked there, so that every run starts on
// the same file) and every note the query hits listed from the index, one note's key a line,
// as rg lists its files. library_bench starts it beside rg, on the same texts and queries.
//
//   hz_library_list NOTES.db QUERY
#include "account_file.h"
#include "bench_run.h"
#include "library/core/library_search.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>


using namespace hz;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: hz_library_list NOTES.db QUERY\n");
    return 2;
  }
  test::NotesFixture fx;
  fx.signIn();
  notes::NoteDatabase& db = fx.store().database();
  db.close();
  if (!bench::placeAccountFile(args[1], db.pathFor(db.scope()))) {
    std::fprintf(stderr, "cannot place %s in the account's folder\n", qPrintable(args[1]));
    return 1;
  }
  library::LibrarySearch search(fx.store());
  const auto rows = bench::run(search.list(args[2]));
  if (!rows) return 1;
  // One line a note, as rg writes one a file: a note hit in several places is listed once.
  QByteArray out;
  QSet<QString> listed;
  for (const library::SearchRow& r : *rows)
    if (!listed.contains(r.key)) {
      listed.insert(r.key);
      out += r.key.toUtf8() + '\n';
    }
  std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
  return 0;
}

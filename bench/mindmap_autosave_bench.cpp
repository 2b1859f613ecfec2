// The autosave of a 10,000-topic map as the UI thread pays for it: the autosave tick, the
// document's JSON text, the save session's bookkeeping (modified check against the stored
// text) and the hand-over to the note store, until the save has finished. The CPU column is
// the UI thread's own time; the note store's worker is not counted in it.
#include "fake_editor_clock.h"
#include "canvas_samples.h"
#include "editing/core/editor_save_session.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::mindmap;
using namespace hz::editing;

namespace {

constexpr int kTopics = 10000;

struct AutosavePage {
  test::NotesFixture store;
  test::FakeEditorClock clock;
  MindMapDocument doc = samples::generatedMap(kTopics);
  QString prepared;  // the document's text as a background serialiser would hand it over
  QString stored;
  bool exportOnUiThread;
  bool intoNoteStore;
  std::unique_ptr<EditorSaveSession> session;

  AutosavePage(bool exportNow, bool noteStore) : exportOnUiThread(exportNow), intoNoteStore(noteStore) {
    EditorSaveHost h;
    h.currentText = [this] { return exportOnUiThread ? QString::fromUtf8(doc.toJsonText()) : prepared; };
    h.isModified = [this] { return (exportOnUiThread ? QString::fromUtf8(doc.toJsonText()) : prepared) != stored; };
    h.markSaved = [this](const QString& s) { stored = s; };
    h.accountScope = [this] { return store.store().currentScope(); };
    EditorSaveOptions o;
    o.onSave = [this](QString json) -> base::Task<std::optional<QString>> {
      if (!intoNoteStore) co_return std::nullopt;  // an opener that stores elsewhere
      notes::NotePatch patch;
      patch.ravel = base::toStd(json);
      patch.hasRavel = true;
      co_await store.store().mergeSaveContent(QStringLiteral("内科"), QString(), QStringLiteral("心血管"), patch);
      co_return std::nullopt;
    };
    o.backupScope = store.store().currentScope();
    session = std::make_unique<EditorSaveSession>(h, o, clock);
    session->setAutoSaveInterval(60);
  }

  // One topic changes (outside the measured time), as a user's edit would.
  void edit(int i) {
    doc.rootNode.children[0].text = QStringLiteral("改过 %1").arg(i);
    if (!exportOnUiThread) prepared = QString::fromUtf8(doc.toJsonText());
  }

  // The next tick saves; the event loop runs until the save is done.
  void autosave() {
    const int before = session->saveCounter();
    clock.advance(60'000);
    if (session->saveCounter() == before) {
      QEventLoop loop;
      QObject::connect(session.get(), &EditorSaveSession::statusChanged, &loop, [&] {
        if (session->saveCounter() != before) loop.quit();
      });
      loop.exec();
    }
  }
};

void runAutosave(benchmark::State& state, bool exportOnUiThread, bool intoNoteStore = true) {
  AutosavePage page(exportOnUiThread, intoNoteStore);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    page.edit(++i);
    state.ResumeTiming();
    page.autosave();
  }
  if (page.stored.isEmpty() || page.session->lastSavedContent() != page.stored) state.SkipWithError("not saved");
  state.counters["bytes"] = static_cast<double>(page.stored.toUtf8().size());
}

// The editor's own share: the text is already there and the opener answers at once.
void BM_Autosave10kTopicsSessionOnly(benchmark::State& state) { runAutosave(state, false, false); }
BENCHMARK(BM_Autosave10kTopicsSessionOnly)->Unit(benchmark::kMillisecond)->Iterations(30);

// The document text is already there (serialised off the UI thread after the last commit).
void BM_Autosave10kTopics(benchmark::State& state) { runAutosave(state, false); }
BENCHMARK(BM_Autosave10kTopics)->Unit(benchmark::kMillisecond)->Iterations(30);

// Worst case: the text is serialised on the UI thread, twice (the export and the modified
// check after the save).
void BM_Autosave10kTopicsExportingOnUiThread(benchmark::State& state) { runAutosave(state, true); }
BENCHMARK(BM_Autosave10kTopicsExportingOnUiThread)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

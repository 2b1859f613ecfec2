// The editor page at scale: a map read ahead as its opener's worker reads it, the window's
// thread from the page's making to its first frame (and to its layout checked); a stored
// 10,000-topic note read from the note store, the page built on it and its first frame
// painted; one commit on it; a key typed into a topic of maps of 5,000 to 50,000 topics.
//
//   mindmap_editor_page_bench [benchmark flags]      (run with QT_QPA_PLATFORM=offscreen)

#include "engine/command_registry.h"
#include "canvas_samples.h"
#include "base/lanes.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_text_reading.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/notes_fixture.h"
#include "seams/core/note_store_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "support/await_task.h"
#include "support/callback_store.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

// The lanes of the window the bench stands for, made once: a window's lanes and their
// threads live as long as it does.
hz::base::Executor& windowLanes() {
  static auto* lanes = new hz::base::Executor;
  return *lanes;
}

const QSize kWindow(1400, 900);
const QString kBook = QStringLiteral("内科");
const QString kNode = QStringLiteral("大导图");

hz::test::NotesFixture& fixture(int topics) {
  static std::unique_ptr<hz::test::NotesFixture> f;
  static int stored = 0;
  if (!f) f = std::make_unique<hz::test::NotesFixture>();
  if (stored != topics) {
    const QString text = QString::fromUtf8(samples::generatedMap(topics).toJsonText());
    hz::test::awaitTask(f->engine().get<hz::seams::NoteStoreSeam>().saveRavel(kBook, QString(), kNode, text));
    stored = topics;
  }
  return *f;
}

std::unique_ptr<RavelMindMapEditor> openPage(hz::test::NotesFixture& f) {
  auto& store = f.engine().get<hz::seams::NoteStoreSeam>();
  const std::optional<QString> content = hz::test::awaitTask(store.loadRavel(kBook, QString(), kNode));
  hz::seams::MindMapEditorParams p;
  p.content = content;
  p.title = kNode;
  p.bookTitle = kBook;
  p.store = hz::test::storeOf([&store](QString json) -> hz::base::Task<std::optional<QString>> {
    co_await store.saveRavel(kBook, QString(), kNode, json);
    co_return std::nullopt;
  });
  // The window's registry, which every page takes.
  static hz::engine::CommandRegistry windowCommands;
  EditorPageServices services;
  services.commands = &windowCommands;
  auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(services));
  page->resize(kWindow);
  return page;
}

// Note store → document → page with its canvas → the first painted frame.
void BM_OpenStoredNoteToFirstFrame(benchmark::State& state) {
  hz::test::NotesFixture& f = fixture(static_cast<int>(state.range(0)));
  QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto page = openPage(f);
    QPainter p(&image);
    page->render(&p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();  // closing the page is not part of opening
    page.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenStoredNoteToFirstFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The page at start-up, taking a map its opener read ahead on a worker (the reading is made
// outside the timing): the page built on it and its first frame painted, and with
// `untilChecked` on until the layout made ahead is checked against the page's document (the
// check runs on the window's thread right after the first frame, before the next events).
// `dropWrittenText`: the text written with the reading is dropped, so the page writes the
// opened text itself.
void openReadAhead(benchmark::State& state, bool dropWrittenText, bool untilChecked) {
  hz::base::Executor& lanes = windowLanes();
  // The window's registry, which every page takes.
  static hz::engine::CommandRegistry windowCommands;
  EditorPageServices services;
  services.commands = &windowCommands;
  services.canvas.layout = &lanes.layout();
  const QString text = QString::fromUtf8(samples::generatedMap(static_cast<int>(state.range(0))).toJsonText());
  QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  static bool warmed = false;
  if (!warmed) {
    // The first page of the process fills the font and style caches: not part of a figure.
    warmed = true;
    hz::seams::MindMapEditorParams p;
    p.content = text;
    p.title = kNode;
    RavelMindMapEditor page(std::move(p), services);
    page.resize(kWindow);
    QPainter painter(&image);
    page.render(&painter);
  }
  for (auto _ : state) {
    state.PauseTiming();
    hz::seams::MindMapEditorParams p;
    p.content = text;
    p.title = kNode;
    p.bookTitle = kBook;
    OpenOptions o;
    o.title = kNode;
    auto reading = std::make_shared<MapTextReading>(text, o, &lanes);
    if (dropWrittenText) reading->takeWrittenText();
    p.reading = reading;
    state.ResumeTiming();
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), services);
    page->resize(kWindow);
    QPainter painter(&image);
    page->render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    if (untilChecked) {
      while (page->canvas()->treeLayout().walks() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
}

// Arg 1: 1 drops the text written with the reading.
void BM_OpenReadAheadToFirstFrame(benchmark::State& state) { openReadAhead(state, state.range(1) == 1, false); }
BENCHMARK(BM_OpenReadAheadToFirstFrame)->Args({10000, 0})->Args({10000, 1})->Args({50000, 0})->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenReadAheadToLayoutChecked(benchmark::State& state) { openReadAhead(state, false, true); }
BENCHMARK(BM_OpenReadAheadToLayoutChecked)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the opener's worker does before the page is built: the map read from its text, its
// cards' texts measured over the machine's cores, its first layout made and its text written.
// Arg 1: 1 when the reading is also handed the file's UTF-8 bytes, as the file opener does.
void BM_ReadAhead(benchmark::State& state) {
  hz::base::Executor& lanes = windowLanes();
  const QByteArray utf8 = samples::generatedMap(static_cast<int>(state.range(0))).toJsonText();
  const QString text = QString::fromUtf8(utf8);
  OpenOptions o;
  o.title = kNode;
  for (auto _ : state) {
    state.PauseTiming();
    // The reading frees the bytes it is handed, as the opener's are: a copy of its own.
    QByteArray handed;
    if (state.range(1) == 1) handed = QByteArray(utf8.constData(), utf8.size());
    state.ResumeTiming();
    auto reading = std::make_unique<MapTextReading>(text, o, &lanes, std::move(handed));
    benchmark::DoNotOptimize(reading.get());
    state.PauseTiming();  // freeing the reading is not part of it
    reading.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadAhead)->Args({10000, 0})->Args({10000, 1})->Args({50000, 0})->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// One edit recorded as an undo step on the open page.
void BM_CommitOnPage(benchmark::State& state) {
  hz::test::NotesFixture& f = fixture(static_cast<int>(state.range(0)));
  auto page = openPage(f);
  RavelNode& topic = page->document().rootNode.children.front();
  int n = 0;
  for (auto _ : state) {
    topic.text = QStringLiteral("改 %1").arg(++n);
    page->commit();
  }
}
BENCHMARK(BM_CommitOnPage)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int painted = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++painted;
    return false;
  }
};

// One key typed into a topic as the user types it: the key through the window (the shortcut
// check, the page's filters, the in-place editor), the topic's markup, the layout of its path,
// what the page does after a keystroke, then the events the key left queued and the window's
// repaint of what changed. It must not grow with the map.
void BM_KeystrokeOnPage(benchmark::State& state) {
  hz::test::NotesFixture& f = fixture(static_cast<int>(state.range(0)));
  auto page = openPage(f);
  page->show();
  QCoreApplication::processEvents();
  MindMapCanvas* canvas = page->canvas();
  // A topic deep in the map, on screen once editing starts.
  page->startEditing(QStringLiteral("n1234"));
  NodeTextEditor* editor = canvas->editor();
  if (!editor || canvas->editingId() != QStringLiteral("n1234")) {
    state.SkipWithError("the topic did not start editing");
    return;
  }
  editor->setFocus();
  PaintCounter counter;
  editor->installEventFilter(&counter);
  QCoreApplication::processEvents();
  int typed = 0;
  int unpainted = 0;
  for (auto _ : state) {
    if (++typed % 30 == 0) {
      // Keep the title from growing without bound.
      state.PauseTiming();
      editor->selectAll();
      editor->textCursor().removeSelectedText();
      QCoreApplication::processEvents();
      state.ResumeTiming();
    }
    const int before = counter.painted;
    QTest::keyClick(editor, Qt::Key_A);
    QCoreApplication::processEvents();
    if (counter.painted == before) ++unpainted;
  }
  state.counters["built"] = canvas->treeLayout().lastStats().built;
  state.counters["repainted"] = static_cast<double>(canvas->lastPaintedPixels());
  state.counters["unpainted"] = unpainted;
}
BENCHMARK(BM_KeystrokeOnPage)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

// A key press through the editor's key bindings, up to the point where a command would
// run: the registry's decision alone, and the page's key filter on a 10,000-topic map (its
// state read, the table walked, the command looked up) for a key that walks every row.
// Goal: under 0.1 ms a key.
//
//   mindmap_keys_bench [benchmark flags]      (run with QT_QPA_PLATFORM=offscreen)

#include "engine/command_registry.h"
#include "canvas_samples.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/keys/editor_key_table.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

// A letter with nothing selected: no binding takes it, so all of them are tried, in the
// registry the page registers the table's rows in.
void BM_TableDecision(benchmark::State& state) {
  hz::engine::CommandRegistry registry;
  hz::engine::CommandScope scope(registry, QStringLiteral("mind_map_editor"));
  for (const keys::KeyRow& r : keys::editorKeyTable()) {
    if (r.intent.isEmpty() || scope.owns(r.intent)) continue;
    hz::engine::Command c;
    c.id = r.intent;
    c.run = [] {};
    scope.add(std::move(c));
  }
  const keys::KeyState nothing;
  keys::bindEditorKeys(
      scope, [&](keys::KeyCondition c) { return keys::conditionHolds(c, nothing); },
      [&](keys::KeyPhase p) { return p != keys::KeyPhase::editing; });
  for (auto _ : state) benchmark::DoNotOptimize(scope.matchKey(Qt::Key_Q, Qt::NoModifier, false));
}
BENCHMARK(BM_TableDecision);

// Ctrl+Shift+J on a selected topic: every row of the page is asked and none takes the key, so
// nothing runs and the map stays as it is.
void BM_PageKeyFilter(benchmark::State& state) {
  hz::seams::MindMapEditorParams p;
  p.content = QString::fromUtf8(samples::generatedMap(10000).toJsonText());
  p.title = QStringLiteral("大导图");
  hz::engine::CommandRegistry windowCommands;
  EditorPageServices services;
  services.commands = &windowCommands;
  RavelMindMapEditor page(std::move(p), std::move(services));
  page.resize(1400, 900);
  page.show();
  QApplication::processEvents();
  MindMapCanvas* canvas = page.canvas();
  const QString id = page.document().rootNode.children.front().id;
  canvas->selection().set({id}, id);
  QKeyEvent e(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
  for (auto _ : state) {
    e.setAccepted(false);
    QApplication::sendEvent(canvas, &e);
  }
  if (page.canUndo()) state.SkipWithError("the key changed the map");
}
BENCHMARK(BM_PageKeyFilter)->Unit(benchmark::kMicrosecond);

}  // namespace

// The ribbon's style commands on a large map: a gallery preset applied to every topic and
// committed as one undo step.
#include "canvas_samples.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/editor/editor_document_state.h"

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

// Two presets in turn, so that every run changes every topic; the commit compares and
// records the step as the page does.
void BM_ApplyStylePresetToWholeMap(benchmark::State& state) {
  EditorDocumentState doc;
  doc.replaceDocument(samples::generatedMap(static_cast<int>(state.range(0))), SavedState::saved);
  const StylePreset looks[] = {mindMapStylePresets()[1].toStylePreset(), mindMapStylePresets()[3].toStylePreset()};
  hz::editing::SelectionOwner none;
  int turn = 0;
  for (auto _ : state) {
    const EditOutcome out = applyStylePreset(doc.document(), none, looks[turn++ % 2], true);
    if (!out.changed) state.SkipWithError("the preset changed nothing");
    doc.commit();
  }
  state.counters["undo_steps"] = doc.undoCount();
}
BENCHMARK(BM_ApplyStylePresetToWholeMap)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

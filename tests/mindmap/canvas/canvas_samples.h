#pragma once

// Maps for the canvas's tests, host program and benchmarks.

#include "mindmap/model/mind_map_document.h"

#include <QString>

namespace hz::mindmap::samples {

// A small hand-made map that shows every kind of topic: palette and custom colours, the
// five shapes, styled and multi-line text, a fixed width, to-do box, link, tags, a picture
// (written into `pictureFolder`), a formula, a voice memo, a collapsed branch, a summary, a
// boundary, a floating topic and relationship lines of each curve type, and ink.
MindMapDocument featureMap(const QString& pictureFolder);

// A generated map of `topics` topics (all expanded) with `relations` relationship lines:
// ten main branches, titles of mixed Chinese and Latin text.
MindMapDocument generatedMap(int topics, int relations = 0, unsigned seed = 1, MindMapLayout layout = MindMapLayout::right);

// Ink for benchmarks: `strokes` strokes of `points` points each, spread over the map.
void addStrokes(MindMapDocument& doc, int strokes, int points, unsigned seed = 1);

}  // namespace hz::mindmap::samples

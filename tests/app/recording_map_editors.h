#pragma once

#include "seams/ui/mind_map_editor_seam.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace hz::test {

// The mind-map editors of a window, recorded: each opening's parameters and the plain page
// made for it (the test deletes what is left of them).
class RecordingMapEditors : public hz::seams::MindMapEditorSeam {
 public:
  std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams p) override {
    params.push_back(std::move(p));
    auto page = std::make_unique<QWidget>();
    pages.push_back(page.get());
    return page;
  }
  std::vector<hz::seams::MindMapEditorParams> params;
  std::vector<QPointer<QWidget>> pages;
};

}  // namespace hz::test

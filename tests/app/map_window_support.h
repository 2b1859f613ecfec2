#pragma once

#include "base/json.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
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

// A stored record without the times of its write, so that two writes compare equal.
inline std::optional<hz::base::Json> withoutWriteTimes(std::optional<hz::base::Json> r) {
  if (!r) return r;
  for (auto it = r->begin(); it != r->end();) {
    if (it.key() == "timestamp" || it.key().find("updated") != std::string::npos || it.key().find("_at") != std::string::npos)
      it = r->erase(it);
    else ++it;
  }
  return r;
}

}  // namespace hz::test

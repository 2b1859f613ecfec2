#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "mindmap/model/ravel_node.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace hz::docimport {

// A knowledge tree that cannot become a map.
class TreeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A model's tree text without its code fence, with bare quotes inside strings escaped.
QString cleanTreeJson(const QString& text);

// The map of a decoded knowledge tree ({root_title, nodes}, a bare node list, or one node
// object); `fileName` names the root when the tree does not. New v4 ids throughout.
mindmap::RavelNode buildTreeFromJson(const base::Json& tree, const QString& fileName);

// Decodes a model's tree text into a map; a text that does not decode goes to `repair` up to
// three times. Throws TreeFormatError "无法解析知识树数据格式" when nothing works.
using JsonRepair = std::function<base::Task<QString>(QString broken)>;
base::Task<mindmap::RavelNode> convertTreeText(QString treeText, QString fileName, JsonRepair repair);

}  // namespace hz::docimport

#pragma once

// Maps for the tests: one with every field set, and random ones.
#include "mindmap/model/mind_map_document.h"

#include <random>

namespace hz::mindmap::test {

// A node with every optional field set and every flag on.
RavelNode fullNode(const QString& id);
// A document with every key holding something other than its default.
MindMapDocument fullDocument();
// A random tree of about `count` nodes with random field values.
MindMapDocument randomDocument(std::mt19937& rng, int count);

}  // namespace hz::mindmap::test

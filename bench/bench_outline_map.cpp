// Turns an indented outline (one topic a line, two spaces a level, the first line the root)
// into a .qmind file written by the application's own file writer, with every topic
// expanded and the main branches on both sides: the map the start-to-drawn comparison
// (bench/compare_mindmap.sh) opens, the same tree the peers open.
//
//   hz_bench_outline_map OUTLINE.txt OUT.qmind

#include "mindmap/model/mind_map_document.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/model/node_ids.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <vector>

using namespace hz::mindmap;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: hz_bench_outline_map OUTLINE.txt OUT.qmind\n");
    return 2;
  }
  QFile in(args[1]);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
    return 1;
  }
  const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return 1;

  // Flat first (a child after its parent), joined at the end.
  struct Item {
    RavelNode node;
    std::vector<size_t> children;
  };
  std::vector<Item> items;
  items.push_back({RavelNode(newShortNodeId(), lines[0].trimmed()), {}});
  std::vector<size_t> open{0};  // the open ancestors, by depth
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    qsizetype spaces = 0;
    while (spaces < line.size() && line.at(spaces) == QLatin1Char(' ')) ++spaces;
    const size_t depth = static_cast<size_t>(std::max<qsizetype>(1, spaces / 2));
    while (open.size() > depth) open.pop_back();
    items.push_back({RavelNode(newShortNodeId(), line.trimmed()), {}});
    items[open.back()].children.push_back(items.size() - 1);
    open.push_back(items.size() - 1);
  }
  for (size_t i = items.size(); i-- > 0;) {
    for (size_t c : items[i].children) items[i].node.children.push_back(std::move(items[c].node));
  }
  MindMapDocument doc;
  doc.rootNode = std::move(items[0].node);
  doc.layout = MindMapLayout::balancedRight;
  doc.title = doc.rootNode.text;
  const QString text =
      MindMapExportService::generateQmindString(QString::fromUtf8(doc.toJsonText()), *doc.title, doc.rootNode);
  QString error;
  if (!writeExportFile(args[2], text.toUtf8(), &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args[2]), qPrintable(error));
    return 1;
  }
  return 0;
}

// A test-only host that shows the canvas with a map: for screenshots, for walking it with
// the mouse under Xvfb, and for timing how long a map takes to be drawn. Not part of the
// product: the editor page hosts the canvas there.
//
//   canvas_host [--dark] [--size WxH] [--screenshot OUT.png] [--fit] [--toolbar]
//               (--feature | --generate N | FILE)
//   canvas_host --generate N --write-qmind OUT.qmind [--write-vym OUT.xml]
//
// FILE is a .qmind, a document JSON or a Markdown outline. With --screenshot the host
// renders one frame into OUT.png and quits. --write-qmind and --write-vym write the map
// (as a .qmind file, and as the XML inside a vym map) and quit, for comparisons.

#include "canvas_host_theme.h"
#include "canvas_samples.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/export/mind_map_file.h"
#include "ink/ui/drawing_toolbar.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "richtext/core/formula_renderer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <cstdio>

using namespace hz::mindmap;
using hz::ink::DrawingToolbar;

namespace {

// The tree edits the editor page will make; here only enough to walk the canvas.
void dropAt(MindMapDocument& doc, const QStringList& ids, const SnapTarget& target) {
  // All ids are checked before anything moves, so a refused drop leaves the tree as it was.
  // Dropping a, b and c onto b, for instance, moves none of the three.
  for (const QString& id : ids) {
    if (id == target.nodeId) return;
    const RavelNode* moving = doc.findNode(id);
    if (!moving || moving->findNode(target.nodeId)) return;  // not into its own subtree
  }
  // The taken topics wait here, outside the document, in the order of ids. If a topic and its
  // descendant are both listed, the order matters: with the topic first, the descendant has left
  // the document with it, finds no parent and stays inside it; with the descendant first, the two
  // end up as siblings.
  std::vector<RavelNode> taken;
  for (const QString& id : ids) {
    RavelNode* parent = doc.findParent(id);
    if (!parent) continue;
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
      if (it->id != id) continue;
      // The topic is moved out with its whole subtree before its emptied slot is erased. The erase
      // invalidates the iterator, so the loop has to stop right after it.
      taken.push_back(std::move(*it));
      parent->children.erase(it);
      break;
    }
  }
  if (target.mode == SnapMode::child) {
    // The target is looked up only now, because the erasures above can shift topics in memory and
    // a pointer taken earlier could be stale.
    RavelNode* t = doc.findNode(target.nodeId);
    if (!t) return;
    t->isExpanded = true;
    for (RavelNode& n : taken) t->children.push_back(std::move(n));
    return;
  }
  RavelNode* parent = doc.findParent(target.nodeId);
  if (!parent) return;
  // The position is found after the removal, so moved siblings no longer count. With children A,
  // B, C and A dropped below B, the list is B, C at this point, the insertion point is C, and the
  // result is B, A, C.
  auto at = std::find_if(parent->children.begin(), parent->children.end(), [&](const RavelNode& n) { return n.id == target.nodeId; });
  // Any mode other than child and siblingBelow inserts in front of the target.
  if (target.mode == SnapMode::siblingBelow && at != parent->children.end()) ++at;
  parent->children.insert(at, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

// Writes a topic and its subtree depth first. Child branches are nested before the parent's end
// tag, so the XML nesting is the tree itself. Of each topic only the text is kept.
void writeVymBranch(QXmlStreamWriter& xml, const RavelNode& node, bool centre) {
  xml.writeStartElement(centre ? QStringLiteral("mapcenter") : QStringLiteral("branch"));
  xml.writeTextElement(QStringLiteral("heading"), node.text);
  for (const RavelNode& child : node.children) writeVymBranch(xml, child, false);
  xml.writeEndElement();
}

// An empty path skips that format. The first failed write ends the function with false, and a
// .qmind written before a failing vym file stays on disk.
bool writeOut(const MindMapDocument& doc, const QString& qmindPath, const QString& vymPath) {
  if (!qmindPath.isEmpty()) {
    const QString text = MindMapExportService::generateQmindString(QString::fromUtf8(doc.toJsonText()), QString(), doc.rootNode);
    if (!writeExportFile(qmindPath, text.toUtf8())) return false;
  }
  if (!vymPath.isEmpty()) {
    // The XML is built in memory and handed over in one piece once the document is closed.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE vymmap>"));
    xml.writeStartElement(QStringLiteral("vymmap"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.6.11"));
    // Only the tree under the root goes into this format; floating topics are left out.
    writeVymBranch(xml, doc.rootNode, true);
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!writeExportFile(vymPath, bytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Started ahead of QApplication, so the time printed at the end includes Qt's own start-up and
  // the loading or generating of the map.
  QElapsedTimer started;
  started.start();
  QApplication app(argc, argv);
  QCommandLineParser args;
  args.addHelpOption();
  args.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme.")});
  args.addOption({QStringLiteral("feature"), QStringLiteral("The hand-made map with every kind of topic.")});
  args.addOption({QStringLiteral("generate"), QStringLiteral("A generated map of N topics."), QStringLiteral("N")});
  args.addOption({QStringLiteral("relations"), QStringLiteral("Relationship lines of a generated map."), QStringLiteral("N")});
  args.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"), QStringLiteral("1400x900")});
  args.addOption({QStringLiteral("screenshot"), QStringLiteral("Render one frame to a PNG and quit."), QStringLiteral("file")});
  args.addOption({QStringLiteral("fit"), QStringLiteral("Fit the whole map into view.")});
  args.addOption({QStringLiteral("toolbar"), QStringLiteral("Show the drawing toolbar above the canvas.")});
  args.addOption({QStringLiteral("write-qmind"), QStringLiteral("Write the map as a .qmind file and quit."), QStringLiteral("file")});
  args.addOption({QStringLiteral("write-vym"), QStringLiteral("Write the map as a vym map's XML and quit."), QStringLiteral("file")});
  args.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A .qmind, document JSON or Markdown file."));
  args.process(app);

  // The directory is deleted when this object is destroyed, so it is declared at the top level of
  // main to outlast the event loop and any picture the feature map keeps there.
  QTemporaryDir pictures;
  MindMapDocument doc;
  // The sources are tried in a fixed order: --feature beats --generate, which beats a file. With
  // none of them the feature map is shown.
  if (args.isSet(QStringLiteral("feature"))) {
    doc = samples::featureMap(pictures.path());
  } else if (args.isSet(QStringLiteral("generate"))) {
    // A missing or non-numeric value becomes 0, so --generate 500 alone asks for 500 topics and no
    // relationship lines.
    doc = samples::generatedMap(args.value(QStringLiteral("generate")).toInt(), args.value(QStringLiteral("relations")).toInt());
  } else if (!args.positionalArguments().isEmpty()) {
    QFile file(args.positionalArguments().front());
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot open %s\n", qPrintable(file.fileName()));
      return 2;
    }
    OpenOptions options;
    // Only the last suffix is dropped: plan.v2.md gives the title plan.v2.
    options.title = QFileInfo(file.fileName()).completeBaseName();
    auto opened = openDocument(file.readAll(), options);
    if (!opened) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
      return 2;
    }
    doc = std::move(opened->document);
  } else {
    doc = samples::featureMap(pictures.path());
  }

  // Exporting ends here, before any widget is made. Exit code 1 means a failed write, 2 an
  // unreadable input.
  if (args.isSet(QStringLiteral("write-qmind")) || args.isSet(QStringLiteral("write-vym")))
    return writeOut(doc, args.value(QStringLiteral("write-qmind")), args.value(QStringLiteral("write-vym"))) ? 0 : 1;

  const QStringList size = args.value(QStringLiteral("size")).split(QLatin1Char('x'));
  QWidget window;
  window.setWindowTitle(QStringLiteral("衡知册 canvas host"));
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  hz::richtext::FormulaRenderer formulas;
  CanvasServices services;
  services.formulas = &formulas;
  auto* canvas = new MindMapCanvas(services, &window);
  samples::applyHostTheme(window, *canvas, args.isSet(QStringLiteral("dark")));
  if (args.isSet(QStringLiteral("toolbar"))) {
    auto* toolbar = new DrawingToolbar(*canvas, &window);
    column->addWidget(toolbar);
  }
  // The stretch factor gives the canvas all the height the toolbar doesn't need.
  column->addWidget(canvas, 1);

  // Shared by the undo messages and the ids of new children. After one drop prints step 1, adding
  // a child makes c2 and the next commit prints step 3.
  int commits = 0;
  CanvasHooks hooks;
  hooks.commit = [&] { std::fprintf(stderr, "[host] undo step %d\n", ++commits); };
  hooks.addFloatingNode = [&](QPointF at) {
    RavelNode n(QStringLiteral("f%1").arg(doc.floatingNodes.size() + 1), QString());
    n.position = at;
    doc.floatingNodes.push_back(n);
    // The canvas must learn of the new topic before it can be asked to edit it by id.
    canvas->documentChanged();
    canvas->startEditing(n.id);
  };
  hooks.dropNodes = [&](const QStringList& ids, const SnapTarget& target) {
    dropAt(doc, ids, target);
    canvas->documentChanged();
    hooks.commit();
  };
  hooks.addChild = [&](const QString& id) {
    RavelNode* n = doc.findNode(id);
    if (!n) return;
    // A collapsed parent is opened, otherwise the new child would be edited out of sight.
    n->isExpanded = true;
    n->children.push_back(RavelNode(QStringLiteral("c%1").arg(++commits), QString()));
    const QString child = n->children.back().id;
    canvas->documentChanged();
    canvas->startEditing(child);
  };
  hooks.showCanvasMenu = [&](QPoint global, QPointF) {
    QMenu menu;
    menu.addAction(QStringLiteral("自适应视野居中"), [&] { canvas->fitViewToCenter(); });
    menu.addAction(QStringLiteral("重置缩放"), [&] { canvas->zoomReset(); });
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(global);
  };
  hooks.showNodeMenu = [&](QPoint global, const QString& id) {
    QMenu menu;
    menu.addAction(QStringLiteral("编辑"), [&, id] { canvas->startEditing(id); });
    menu.exec(global);
  };
  canvas->setHooks(hooks);
  // The canvas and the hooks work on this same document, which is why each hook that edits it
  // calls documentChanged afterwards.
  canvas->setDocument(&doc);
  // Missing or non-numeric parts become 0 instead of failing: 800 alone gives width 800 and height
  // 0.
  window.resize(size.value(0).toInt(), size.value(1).toInt());

  if (args.isSet(QStringLiteral("screenshot"))) {
    // Set before show, so the window is laid out as if visible but never appears on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (args.isSet(QStringLiteral("fit"))) canvas->fitViewToCenter();
    else canvas->fitViewToCenter(doc.rootNode.id);
    // Let pictures and formulas arrive, then draw once.
    QTimer::singleShot(1500, &app, [&] {
      window.grab().save(args.value(QStringLiteral("screenshot")));
      app.quit();
    });
    return app.exec();
  }
  window.show();
  if (args.isSet(QStringLiteral("fit"))) canvas->fitViewToCenter();
  else canvas->fitViewToCenter(doc.rootNode.id);
  // A zero timer fires only once the event loop runs, so the figure also covers showing the window
  // and fitting the view.
  QTimer::singleShot(0, &app, [&] {
    std::fprintf(stderr, "[host] shown %lld ms after start\n", static_cast<long long>(started.elapsed()));
  });
  return app.exec();
}

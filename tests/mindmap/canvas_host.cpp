// A test-only host that shows the canvas with a map: for screenshots, for walking it with
// the mouse under Xvfb, and for timing how long a map takes to be drawn. Not part of the
// product: the editor page hosts the canvas there.
//
//   canvas_host [--dark] [--size WxH] [--screenshot OUT.png] [--fit] [--toolbar]
//               (--feature | --generate N | FILE)
//
// FILE is a .qmind, a document JSON or a Markdown outline. With --screenshot the host
// renders one frame into OUT.png and quits.

#include "canvas_samples.h"
#include "mindmap/core/document_reader.h"
#include "mindmap/ui/drawing_toolbar.h"
#include "mindmap/ui/mind_map_canvas.h"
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

#include <cstdio>

using namespace hz::mindmap;

namespace {

// The tree edits the editor page will make; here only enough to walk the canvas.
void dropAt(MindMapDocument& doc, const QStringList& ids, const SnapTarget& target) {
  // The whole selection is checked before anything is lifted out, so a refused drop leaves the
  // tree as it was.
  for (const QString& id : ids) {
    if (id == target.nodeId) return;
    const RavelNode* moving = doc.findNode(id);
    if (!moving || moving->findNode(target.nodeId)) return;  // not into its own subtree
  }
  // Subtrees are lifted out first and put back afterwards; they land in the order of ids, not in
  // the order they had in the tree.
  std::vector<RavelNode> taken;
  for (const QString& id : ids) {
    RavelNode* parent = doc.findParent(id);
    // An id listed after its own ancestor has no parent left in the tree, because it was lifted
    // out inside that ancestor; it is skipped and travels along.
    if (!parent) continue;
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
      if (it->id != id) continue;
      // The subtree is moved out before its emptied slot is erased. The erase invalidates the
      // iterator, so the loop has to stop right after it.
      taken.push_back(std::move(*it));
      parent->children.erase(it);
      break;
    }
  }
  if (target.mode == SnapMode::child) {
    // Looked up only after the lifting: an erase shifts the later siblings within their vector, so
    // a pointer taken earlier could point at another topic.
    RavelNode* t = doc.findNode(target.nodeId);
    if (!t) return;
    t->isExpanded = true;
    for (RavelNode& n : taken) t->children.push_back(std::move(n));
    return;
  }
  RavelNode* parent = doc.findParent(target.nodeId);
  if (!parent) return;
  // Searching after the lifting means the removed siblings no longer count. With a, b, c and a
  // dropped below c, the list is b, c by now; the place moves on from c to the end, and the result
  // is b, c, a.
  auto at = std::find_if(parent->children.begin(), parent->children.end(), [&](const RavelNode& n) { return n.id == target.nodeId; });
  if (target.mode == SnapMode::siblingBelow && at != parent->children.end()) ++at;
  parent->children.insert(at, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

}  // namespace

int main(int argc, char** argv) {
  // Started before QApplication, so the time printed at the end includes Qt's own start-up.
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
  args.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A .qmind, document JSON or Markdown file."));
  // Prints and exits by itself on --help or an unknown option, so the code below runs only with
  // options that parsed.
  args.process(app);

  // Declared at this level because the directory is deleted with the object, and the sample map is
  // given its path.
  QTemporaryDir pictures;
  MindMapDocument doc;
  // The sources have a fixed precedence: --feature, then --generate, then a file; with none of
  // them the feature map is shown.
  if (args.isSet(QStringLiteral("feature"))) {
    doc = samples::featureMap(pictures.path());
  } else if (args.isSet(QStringLiteral("generate"))) {
    // toInt gives 0 for text that is no number, and so for an absent --relations.
    doc = samples::generatedMap(args.value(QStringLiteral("generate")).toInt(), args.value(QStringLiteral("relations")).toInt());
  } else if (!args.positionalArguments().isEmpty()) {
    QFile file(args.positionalArguments().front());
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot open %s\n", qPrintable(file.fileName()));
      return 2;
    }
    OpenOptions options;
    // Only the last suffix is cut: heart.v2.qmind gives the title heart.v2.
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

  // "1400x900" splits into "1400" and "900". The parts are read with value() below, so a missing
  // height becomes 0 instead of an index out of range.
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
  const bool dark = args.isSet(QStringLiteral("dark"));
  canvas->setTheme(dark, 0xFF4C758F);
  if (args.isSet(QStringLiteral("toolbar"))) {
    // The toolbar takes the canvas by reference, so the canvas is created first although it goes
    // below the toolbar in the column.
    auto* toolbar = new DrawingToolbar(*canvas, &window);
    column->addWidget(toolbar);
  }
  // The stretch of 1 gives the canvas all the height the toolbar does not take.
  column->addWidget(canvas, 1);

  // Numbers the undo steps and also names new children: after a first child c1, the next commit
  // prints step 2.
  int commits = 0;
  // The hooks capture main's locals by reference, hooks itself included. That holds because the
  // event loop runs inside main, so these objects must stay in this scope.
  CanvasHooks hooks;
  hooks.commit = [&] { std::fprintf(stderr, "[host] undo step %d\n", ++commits); };
  hooks.addFloatingNode = [&](QPointF at) {
    RavelNode n(QStringLiteral("f%1").arg(doc.floatingNodes.size() + 1), QString());
    n.position = at;
    // The list gets a copy, so n.id can still be used after the canvas was told of the change.
    doc.floatingNodes.push_back(n);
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
    n->isExpanded = true;
    n->children.push_back(RavelNode(QStringLiteral("c%1").arg(++commits), QString()));
    // The id is copied out, so starting the edit does not rely on a pointer into the tree after
    // documentChanged.
    const QString child = n->children.back().id;
    canvas->documentChanged();
    canvas->startEditing(child);
  };
  hooks.showCanvasMenu = [&](QPoint global, QPointF) {
    QMenu menu;
    menu.addAction(QStringLiteral("自适应视野居中"), [&] { canvas->fitViewToCenter(); });
    menu.addAction(QStringLiteral("重置缩放"), [&] { canvas->zoomReset(); });
    // exec returns only once the menu is closed, which is why the menu can live on the stack.
    menu.exec(global);
  };
  hooks.showNodeMenu = [&](QPoint global, const QString& id) {
    QMenu menu;
    // The id is captured by value, so the action does not depend on the caller's string while the
    // menu runs its own event loop.
    menu.addAction(QStringLiteral("编辑"), [&, id] { canvas->startEditing(id); });
    menu.exec(global);
  };
  canvas->setHooks(hooks);
  // The canvas gets a pointer to the same document the hooks edit, so each of those edits is
  // followed by documentChanged.
  canvas->setDocument(&doc);
  window.resize(size.value(0).toInt(), size.value(1).toInt());

  if (args.isSet(QStringLiteral("screenshot"))) {
    // With this attribute show() still lays the widgets out but puts no window on the screen, so
    // the fit below works with real sizes.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (args.isSet(QStringLiteral("fit"))) canvas->fitViewToCenter();
    else canvas->fitViewToCenter(doc.rootNode.id);
    // Let pictures and formulas arrive, then draw once.
    QTimer::singleShot(1500, &app, [&] {
      // grab renders the window with its children, so the toolbar is in the picture when it was
      // asked for.
      window.grab().save(args.value(QStringLiteral("screenshot")));
      app.quit();
    });
    return app.exec();
  }
  window.show();
  if (args.isSet(QStringLiteral("fit"))) canvas->fitViewToCenter();
  else canvas->fitViewToCenter(doc.rootNode.id);
  // A zero timer fires from the event loop, not at this line, so the time also covers window
  // events that were already waiting.
  QTimer::singleShot(0, &app, [&] {
    std::fprintf(stderr, "[host] shown %lld ms after start\n", static_cast<long long>(started.elapsed()));
  });
  return app.exec();
}

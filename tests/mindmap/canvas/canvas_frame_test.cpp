// Frames that reuse the pixels of the last one (pans) against the same state drawn afresh:
// no stale pixel may survive an edit made before, during or after a pan.

#include "canvas_samples.h"
#include "base/lanes.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"

#include "mindmap/canvas/canvas_painter.h"
#include "mindmap/layout/connector_geometry.h"
#include "support/test_env.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace hz::mindmap {
namespace {

const QSize kView(640, 420);
constexpr int kShade = 3;

// One map shown in one canvas, seen at `scale` centred on a main branch.
struct Shown {
  explicit Shown(double scale, int relations = 40) : doc(samples::generatedMap(400, relations)) {
    canvas.resize(kView);
    canvas.setDocument(&doc);
    canvas.setViewTransform(
        hz::scene::viewport::centerOn({scale, 0, 0}, canvas.nodeSceneRect(QStringLiteral("n1"))->center(), QSizeF(kView), 0.2, 3.5));
  }
  // A topic whose card is on screen, other than the root.
  QString topicOnScreen() const {
    const QRectF visible = canvas.viewTransform().unmapRect(QRectF(QPointF(), QSizeF(kView))).adjusted(80, 60, -80, -60);
    for (const SceneCard& card : canvas.scene().cards())
      if (card.node->id != doc.rootNode.id && visible.contains(card.cardRect())) return card.node->id;
    return {};
  }
  // A relationship line that crosses the screen.
  int relationOnScreen() const {
    const QRectF visible = canvas.viewTransform().unmapRect(QRectF(QPointF(), QSizeF(kView)));
    for (const SceneRelation& r : canvas.scene().relations())
      if (visible.contains(r.geometry.bounds.center())) return r.connection;
    return -1;
  }
  QImage frame() { return canvas.grab().toImage(); }

  base::Lane bands{QStringLiteral("paint bands"), 3};  // a whole frame is shared out over these
  MindMapDocument doc;
  MindMapCanvas canvas{CanvasServices{.paintBands = &bands}};
};

using Action = std::function<void(Shown&)>;

Action pan(double dx, double dy) {
  return [dx, dy](Shown& s) { s.canvas.setViewTransform(s.canvas.viewTransform().translated(QPointF(dx, dy))); };
}

struct Step {
  Action act;
  bool edit = false;  // changes what is on screen where the view stays
};

TEST(CanvasFrameReuse, PannedFramesMatchTheSameStateDrawnAfresh) {
  const Action retitle = [](Shown& s) {
    const QString id = s.topicOnScreen();
    ASSERT_FALSE(id.isEmpty());
    s.doc.findNode(id)->text = QStringLiteral("改过的标题 and a much longer title than before");
    s.canvas.documentChanged();
  };
  const Action select = [](Shown& s) { s.canvas.selectSingleNode(s.topicOnScreen()); };
  const Action recolourLine = [](Shown& s) {
    const int line = s.relationOnScreen();
    ASSERT_GE(line, 0);
    s.doc.connections[static_cast<size_t>(line)].colorValue = 0xFFE11D48;
    s.doc.connections[static_cast<size_t>(line)].strokeWidth = 5;
    s.canvas.documentChanged();
  };
  const Action typeInEditor = [](Shown& s) {
    s.canvas.startEditing(s.topicOnScreen(), std::nullopt, false);
    s.canvas.editor()->textCursor().insertText(QStringLiteral("字字字字"));
  };
  const Action typeMore = [](Shown& s) { s.canvas.editor()->textCursor().insertText(QStringLiteral("再加几个字 and more")); };
  const Action darken = [](Shown& s) { s.canvas.setTheme(true, 0xFF4C758F); };
  const Action gridOn = [](Shown& s) { s.canvas.setShowGrid(1); };

  const struct {
    const char* name;
    double scale;
    std::vector<Step> steps;
    bool reused;  // the last frame kept part of the one before
  } cases[] = {
      {"small steps", 1, {{pan(13, 9)}, {pan(13, 9)}, {pan(-7, 22)}}, true},
      {"zoomed out", 0.35, {{pan(13, 9)}, {pan(-13, -9)}, {pan(0, 31)}}, true},
      {"one axis each way", 1, {{pan(-40, 0)}, {pan(0, -25)}, {pan(40, 0)}}, true},
      {"further than the screen", 1, {{pan(900, 0)}, {pan(0, -500)}}, false},
      {"part of a pixel", 1, {{pan(10.5, 3.25)}, {pan(0.5, 0)}}, false},
      {"topic retitled between pans", 1, {{pan(20, 10)}, {retitle, true}, {pan(-15, 12)}}, true},
      {"topic retitled at the pan's end", 1, {{pan(20, 10)}, {pan(-15, 12)}, {retitle, true}}, false},
      {"selection during the pan", 1, {{pan(20, 10)}, {select, true}, {pan(9, 9)}}, true},
      {"typing during the pan", 1, {{pan(-20, 14)}, {typeInEditor, true}, {pan(6, -8)}}, true},
      {"typing paints only what moved", 1, {{typeInEditor, true}, {typeMore, true}}, true},
      {"typing zoomed out", 0.35, {{pan(5, 5)}, {typeInEditor, true}, {typeMore, true}}, true},
      {"typing then a pan", 0.6, {{typeInEditor, true}, {typeMore, true}, {pan(-9, 17)}}, true},
      {"relationship line recoloured", 0.35, {{pan(20, 10)}, {recolourLine, true}, {pan(-11, 4)}}, true},
      {"theme changed", 0.6, {{pan(20, 10)}, {darken, true}, {pan(-11, 4)}}, true},
      {"grid shown", 0.6, {{pan(20, 10)}, {gridOn, true}, {pan(-11, 4)}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every step painted: pans reuse the frame before them.
    Shown stepped(c.scale);
    QImage last = stepped.frame();
    for (const Step& step : c.steps) {
      step.act(stepped);
      const QImage next = stepped.frame();
      if (step.edit) {
        EXPECT_NE(next, last) << "the edit shows nothing on screen";
      }
      last = next;
    }
    const qint64 all = qint64(kView.width()) * kView.height();
    if (c.reused) {
      EXPECT_LT(stepped.canvas.lastPaintedPixels(), all);
    } else {
      EXPECT_EQ(stepped.canvas.lastPaintedPixels(), all);
    }
    // The same steps painted once at the end.
    Shown fresh(c.scale);
    for (const Step& step : c.steps) step.act(fresh);
    ASSERT_EQ(fresh.canvas.viewTransform(), stepped.canvas.viewTransform());
    const QImage expected = fresh.frame();
    ASSERT_EQ(last.size(), expected.size());
    // Relationship lines are cut to the part of the frame being painted; where a cut falls
    // the rasteriser rounds an edge a shade differently. A stale pixel is far off.
    int wrong = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < last.height(); ++y)
      for (int x = 0; x < last.width(); ++x) {
        const QRgb a = last.pixel(x, y), b = expected.pixel(x, y);
        const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        if (off > kShade && wrong++ == 0) first = QPoint(x, y);
      }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first.x() << "," << first.y();
  }
}

// A long pan over dashed lines (each step reuses the frame before it): the dashes at the
// strips' edges are drawn uncut, so nothing builds up against the same view drawn afresh.
// Dense lines: a whole frame's page is painted in bands on several threads; the strips of
// the pans are painted by one. Either way the same view shows the same pixels.
TEST(CanvasFrameReuse, LongPanOverDashedLinesEqualsTheSameViewDrawnAfresh) {
  struct Case {
    double scale;
    int relations;
    bool bands;
  };
  const bool threads = QThread::idealThreadCount() > 1;
  for (const Case c : {Case{0.6, 120, false}, Case{1.4, 120, false}, Case{0.6, 1200, threads}}) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.relations);
    const double scale = c.scale;
    Shown stepped(scale, c.relations);
    stepped.frame();
    std::vector<QPointF> moves;
    for (int i = 0; i < 40; ++i) moves.emplace_back(i % 10 < 5 ? 13 : -7, i % 7 < 4 ? 9 : -11);
    for (const QPointF& m : moves) {
      pan(m.x(), m.y())(stepped);
      stepped.frame();
    }
    ASSERT_LT(stepped.canvas.lastPaintedPixels(), qint64(kView.width()) * kView.height());
    Shown fresh(scale, c.relations);
    for (const QPointF& m : moves) pan(m.x(), m.y())(fresh);
    ASSERT_EQ(fresh.canvas.viewTransform(), stepped.canvas.viewTransform());
    const QImage got = stepped.frame(), expected = fresh.frame();
    EXPECT_EQ(fresh.canvas.lastPageBands() > 1, c.bands) << fresh.canvas.lastPageBands();
    int off = 0;
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x) {
        const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
        off = std::max({off, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(off, kShade);
  }
}

// Pixels further apart than `shade` in any channel; the first one's place.
int wrongPixels(const QImage& got, const QImage& expected, QPoint* first, int shade) {
  int wrong = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
      const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      if (off > shade && wrong++ == 0) *first = QPoint(x, y);
    }
  return wrong;
}

// Strokes of every kind criss-crossing what the view shows and beyond its edges, some of
// them crossing themselves.
void inkOver(Shown& s, int count) {
  std::mt19937 rng(11);
  const QRectF visible = s.canvas.viewTransform().unmapRect(QRectF(QPointF(), QSizeF(kView)));
  std::uniform_real_distribution<double> x(visible.left() - 100, visible.right() + 100);
  std::uniform_real_distribution<double> y(visible.top() - 100, visible.bottom() + 100);
  std::uniform_real_distribution<double> step(-14, 14);
  for (int i = 0; i < count; ++i) {
    DrawingStroke stroke;
    stroke.id = QString::number(i);
    stroke.tool = i % 3 == 0 ? DrawingTool::highlighter : (i % 3 == 1 ? DrawingTool::marker : DrawingTool::pen);
    stroke.isHighlighter = stroke.tool == DrawingTool::highlighter;
    stroke.color = i % 2 ? 0xFF2563EB : 0xFFE11D48;
    stroke.strokeWidth = 2.5 + i % 5;
    QPointF at(x(rng), y(rng));
    const int points = i % 7 == 0 ? 1 : 40 + i % 60;
    for (int k = 0; k < points; ++k) {
      stroke.points.push_back(at);
      at += QPointF(step(rng) + (i % 2 ? 6 : -6), step(rng));
    }
    s.doc.drawingStrokes.push_back(stroke.toJson());
  }
  s.canvas.documentReplaced();
}

// A marker stroke across the middle of what the view shows.
void drawStrokeAcross(Shown& s) {
  const QRectF visible = s.canvas.viewTransform().unmapRect(QRectF(QPointF(), QSizeF(kView)));
  InkController& ink = s.canvas.ink();
  ink.selectTool(DrawingTool::marker);
  ink.pointerDown(visible.center(), false, false, 1);
  for (int i = 1; i <= 30; ++i) ink.pointerMove(visible.center() + QPointF(9 * i, (i % 5) * 7), false, false);
  ink.pointerUp(false);
  ink.selectTool(DrawingTool::none);
}

// The ink is kept as a layer between frames: a pan scrolls it and draws only what it
// uncovers, a stroke drawn since is added on top. Whatever the steps, the frame equals the
// same state drawn afresh.
TEST(CanvasFrameReuse, InkAfterPansEqualsTheSameInkDrawnAfresh) {
  auto erase = [](Shown& s) {
    const QRectF visible = s.canvas.viewTransform().unmapRect(QRectF(QPointF(), QSizeF(kView)));
    InkController& ink = s.canvas.ink();
    const size_t before = ink.strokes().size();
    ink.selectTool(DrawingTool::eraser);
    for (int i = 0; i < 40 && ink.strokes().size() == before; ++i) {
      ink.pointerDown(visible.center() + QPointF(10 * i, 5 * i), false, false, 1);
      ink.pointerUp(false);
    }
    ink.selectTool(DrawingTool::none);
    ASSERT_LT(ink.strokes().size(), before);
  };
  auto zoom = [](Shown& s) {
    if (auto t = hz::scene::viewport::zoomByFactor(s.canvas.viewTransform(), 1.1, QPointF(300, 200))) s.canvas.setViewTransform(*t);
  };
  const struct {
    const char* name;
    double scale;
    std::vector<Action> steps;
    bool reused;  // the last frame kept part of the ink before it
  } cases[] = {
      {"small steps", 1, {pan(13, 9), pan(13, 9), pan(-7, 22)}, true},
      {"zoomed out", 0.35, {pan(13, 9), pan(-13, -9), pan(0, 31)}, true},
      {"one axis each way", 0.6, {pan(-40, 0), pan(0, -25), pan(40, 0)}, true},
      {"further than the screen and back", 1, {pan(700, 0), pan(-700, 0)}, false},
      {"part of a pixel", 1, {pan(10.5, 3.25), pan(0.5, 0)}, false},
      {"a stroke drawn between pans", 0.6, {pan(20, 10), drawStrokeAcross, pan(-15, 12)}, true},
      {"a stroke drawn at the pan's end", 0.6, {pan(20, 10), pan(-15, 12), drawStrokeAcross}, true},
      {"a stroke erased between pans", 0.6, {pan(20, 10), erase, pan(-15, 12)}, true},
      // Only the erased stroke's area is drawn again.
      {"a stroke erased at the pan's end", 0.6, {pan(20, 10), erase}, true},
      {"a stroke erased unpanned", 1, {erase}, true},
      {"zoomed between pans", 0.6, {pan(20, 10), zoom, pan(-15, 12)}, true},
      {"zoomed at the pan's end", 0.6, {pan(20, 10), zoom}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown stepped(c.scale);
    inkOver(stepped, 160);
    QImage last = stepped.frame();
    for (const Action& step : c.steps) {
      step(stepped);
      last = stepped.frame();
    }
    const int drawn = stepped.canvas.lastInkStrokesDrawn();

    Shown fresh(c.scale);
    inkOver(fresh, 160);
    for (const Action& step : c.steps) step(fresh);
    ASSERT_EQ(fresh.canvas.viewTransform(), stepped.canvas.viewTransform());
    ASSERT_EQ(fresh.canvas.ink().strokes().size(), stepped.canvas.ink().strokes().size());
    const QImage expected = fresh.frame();
    // A reused layer draws a small part of what the whole layer takes; else all of it.
    const int whole = fresh.canvas.lastInkStrokesDrawn();
    ASSERT_GT(whole, 40);
    if (c.reused) {
      EXPECT_LT(drawn, whole / 3);
    } else {
      EXPECT_EQ(drawn, whole);
    }
    ASSERT_EQ(last.size(), expected.size());
    QPoint first(-1, -1);
    // A layer scrolled by whole pixels was drawn with the view's offset before the pan: an
    // edge may fall a 64th of a pixel apart from where the offset after it puts it, a few
    // shades on one pixel. A stale or missing stroke is tens of shades off.
    EXPECT_EQ(wrongPixels(last, expected, &first, 3 * kShade), 0) << "first wrong pixel at " << first.x() << "," << first.y();
  }
}

// Every shown card's place, as text.
QStringList placed(const MapScene& scene) {
  QStringList out;
  for (const SceneCard& c : scene.cards()) {
    const QRectF r = c.cardRect();
    out << QStringLiteral("%1 %2,%3 %4x%5").arg(c.node->id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  return out;
}

// Keys typed into a topic reach that topic and lay the map out as a fresh canvas does, also
// after the map changed around the topic while it was edited (an undo of another change, a
// reload): the topic is looked for again, never taken from where it was.
TEST(CanvasTyping, TypedKeysReachTheTopicAndPlaceItAsAFreshCanvas) {
  const struct {
    const char* name;
    void (*change)(MindMapDocument&);
  } cases[] = {
      {"nothing", [](MindMapDocument&) {}},
      {"a topic inserted before it",
       [](MindMapDocument& d) { d.rootNode.children.insert(d.rootNode.children.begin(), RavelNode(QStringLiteral("new"), QStringLiteral("新"))); }},
      {"its branch moved to the end",
       [](MindMapDocument& d) { std::rotate(d.rootNode.children.begin(), d.rootNode.children.begin() + 1, d.rootNode.children.end()); }},
      {"a floating topic added", [](MindMapDocument& d) { d.floatingNodes.push_back(RavelNode(QStringLiteral("f"), QStringLiteral("浮动"))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s(1);
    const QString id = s.topicOnScreen();
    ASSERT_FALSE(id.isEmpty());
    s.canvas.startEditing(id, std::nullopt, false);
    s.canvas.editor()->textCursor().insertText(QStringLiteral("甲乙"));
    s.frame();
    c.change(s.doc);
    s.canvas.documentReplaced();
    ASSERT_EQ(s.canvas.editingId(), id);
    s.canvas.editor()->textCursor().insertText(QStringLiteral("丙丁"));
    s.frame();
    ASSERT_TRUE(s.doc.findNode(id));
    EXPECT_TRUE(s.doc.findNode(id)->text.contains(QStringLiteral("甲乙丙丁"))) << s.doc.findNode(id)->text.toStdString();
    int typedInto = 0;
    std::function<void(const RavelNode&)> count = [&](const RavelNode& n) {
      if (n.text.contains(QStringLiteral("丙"))) ++typedInto;
      for (const RavelNode& child : n.children) count(child);
    };
    count(s.doc.rootNode);
    for (const RavelNode& f : s.doc.floatingNodes) count(f);
    EXPECT_EQ(typedInto, 1);

    MindMapDocument copy = s.doc;
    MindMapCanvas fresh;
    fresh.resize(kView);
    fresh.setDocument(&copy);
    fresh.startEditing(id, std::nullopt, false);
    EXPECT_EQ(placed(s.canvas.scene()), placed(fresh.scene()));
  }
}

// A key with its text, as an input method hands over a typed character.
void typeKey(QWidget* target, QChar key) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(key));
  QCoreApplication::sendEvent(target, &release);
}

// Keys typed into a topic of a shown canvas: the window repaints only what the keys changed,
// and what it then shows equals the whole canvas painted again. (A repaint of too small a
// part leaves the old card or its moved neighbours on screen.)
TEST(CanvasTyping, TheWindowShowsAfterEachKeyWhatAWholePaintShows) {
  // A steady text cursor: a blink between the two pictures is not what is compared.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
  const struct {
    const char* name;
    double scale;
    QString keys;  // typed one by one; '\b' erases one
    bool newLine;  // a line break at the end (the card grows taller, its neighbours move)
  } cases[] = {
      {"a word at 100 %", 1, QStringLiteral("加几个字 and more"), false},
      {"zoomed out", 0.35, QStringLiteral("加几个字 and more"), false},
      {"zoomed in", 1.7, QStringLiteral("字字字字字字"), false},
      {"erasing shrinks the card", 1, QStringLiteral("\b\b\b"), false},
      {"a second line", 0.6, QStringLiteral("甲乙"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s(c.scale);
    s.canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.canvas));
    const QString id = s.topicOnScreen();
    ASSERT_FALSE(id.isEmpty());
    s.canvas.startEditing(id, std::nullopt, false);
    QCoreApplication::processEvents();
    NodeTextEditor* editor = s.canvas.editor();
    ASSERT_TRUE(editor);
    editor->moveCursor(QTextCursor::End);
    const quint64 walksBefore = s.canvas.treeLayout().walks();
    auto shown = [&] {
      QCoreApplication::processEvents();
      return s.canvas.screen()->grabWindow(s.canvas.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = shown();
    auto check = [&](const QString& what) {
      SCOPED_TRACE(what.toStdString());
      const QImage onScreen = shown();
      const QImage whole = s.canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(onScreen.size(), whole.size());
      EXPECT_TRUE(onScreen == whole) << "the window shows something else than a whole paint";
    };
    for (const QChar key : c.keys) {
      if (key == QLatin1Char('\b')) QTest::keyClick(editor, Qt::Key_Backspace);
      else typeKey(editor, key);
      check(QString(key));
    }
    if (c.newLine) {
      QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
      for (const QChar key : QStringLiteral("第二行")) typeKey(editor, key);
      check(QStringLiteral("second line"));
    }
    EXPECT_NE(shown(), before) << "the keys show nothing";
    EXPECT_EQ(s.canvas.treeLayout().walks(), walksBefore) << "typing laid out the whole map";
    EXPECT_LT(s.canvas.lastPaintedPixels(), qint64(kView.width()) * kView.height());
  }
}

// A frame that shows nothing new paints nothing again; a resize paints it whole.
TEST(CanvasFrameReuse, UnchangedFrameIsReusedAndAResizePaintsAfresh) {
  Shown s(1);
  const QImage first = s.frame();
  EXPECT_EQ(s.frame(), first);
  EXPECT_EQ(s.canvas.lastPaintedPixels(), 0);
  s.canvas.resize(kView + QSize(50, 30));
  const QImage larger = s.frame();
  EXPECT_EQ(larger.size(), kView + QSize(50, 30));
  EXPECT_EQ(s.canvas.lastPaintedPixels(), qint64(larger.width()) * larger.height());
}

// The ink layer reaches past the viewport: a pan that runs on step by step past that margin
// draws nothing while the viewport stays inside it and a strip once it reaches the edge; a
// stroke drawn on the way lands on the part kept. Every frame equals the same ink drawn
// afresh. (A map without relationship lines: their dashes, cut to each strip of a long pan,
// may end a pixel apart from a frame painted whole.)
TEST(CanvasFrameReuse, InkOverALongPanEqualsTheSameInkDrawnAfresh) {
  std::vector<Action> steps;
  for (int i = 0; i < 8; ++i) steps.push_back(pan(-45, 0));
  steps.push_back(drawStrokeAcross);
  for (int i = 0; i < 8; ++i) steps.push_back(pan(7, 41));
  for (int i = 0; i < 6; ++i) steps.push_back(pan(60, -50));
  Shown stepped(0.6, 0);
  inkOver(stepped, 160);
  stepped.frame();
  int idle = 0, strips = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    steps[k](stepped);
    const QImage got = stepped.frame();
    const int drawn = stepped.canvas.lastInkStrokesDrawn();
    if (k % 4 != 3 && k + 1 != steps.size()) {
      idle += drawn == 0;
      continue;
    }
    Shown fresh(0.6, 0);
    inkOver(fresh, 160);
    for (size_t j = 0; j <= k; ++j) steps[j](fresh);
    ASSERT_EQ(fresh.canvas.viewTransform(), stepped.canvas.viewTransform());
    const QImage expected = fresh.frame();
    const int whole = fresh.canvas.lastInkStrokesDrawn();
    if (drawn == 0) ++idle;
    else if (drawn < whole) ++strips;
    QPoint first(-1, -1);
    EXPECT_EQ(wrongPixels(got, expected, &first, 3 * kShade), 0) << "first wrong pixel at " << first.x() << "," << first.y();
  }
  EXPECT_GT(idle, 8) << "pans inside the margin draw no ink";
  EXPECT_GT(strips, 0) << "a pan past the margin draws a strip, not the whole layer";
}

// The steps of a zoom gesture show the last frame scaled; the frame painted once the scale
// rests (or after any other change) is painted afresh and equals the same view drawn at once.
TEST(CanvasZoomGesture, RestingFrameEqualsTheSameViewDrawnAfresh) {
  const Action select = [](Shown& s) { s.canvas.selectSingleNode(s.topicOnScreen()); };
  const struct {
    const char* name;
    bool ink;
    std::vector<double> factors;
    int editBefore;  // the step before which a topic is selected, or -1
  } cases[] = {
      {"zooming in", false, {1.1, 1.1, 1.1, 1.1}, -1},
      {"zooming out", false, {0.9, 0.95, 0.95}, -1},
      {"in and out again", false, {1.1, 1.1, 0.9, 0.9}, -1},
      {"over ink", true, {1.1, 1.1, 0.9}, -1},
      {"a topic selected during the gesture", false, {1.1, 1.1, 1.1}, 2},
      {"far beyond the last frame", false, {1.6, 1.6, 1.6}, -1},
  };
  const qint64 all = qint64(kView.width()) * kView.height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 now = 1'000'000;
    auto zoom = [](Shown& s, double factor) {
      if (auto t = hz::scene::viewport::zoomByFactor(s.canvas.viewTransform(), factor, QPointF(300, 200))) s.canvas.setViewTransform(*t);
    };
    Shown stepped(0.6);
    stepped.canvas.setClock([&now] { return now; });
    if (c.ink) inkOver(stepped, 160);
    QImage last = stepped.frame();
    int scaled = 0;
    bool lastScaled = false;
    for (size_t k = 0; k < c.factors.size(); ++k) {
      now += 16'000;
      if (c.editBefore == static_cast<int>(k)) select(stepped);
      zoom(stepped, c.factors[k]);
      const QImage next = stepped.frame();
      EXPECT_NE(next, last) << "step " << k << " shows no zoom";
      last = next;
      lastScaled = stepped.canvas.lastPaintedPixels() == 0;
      if (lastScaled) {
        ++scaled;
        EXPECT_GT(k, 0u) << "the first step of a gesture is painted afresh";
        EXPECT_NE(c.editBefore, static_cast<int>(k)) << "a step after an edit is painted afresh";
      }
    }
    EXPECT_GT(scaled, 0) << "no step showed the last frame scaled";
    if (c.factors.front() > 1.5) {
      EXPECT_EQ(scaled, 1) << "a frame scaled past 2.5 times is painted afresh";
    }
    // The scale rests: the next frame is sharp (painted afresh after a scaled one).
    now += 16'000;
    const QImage rested = stepped.frame();
    if (lastScaled) {
      EXPECT_EQ(stepped.canvas.lastPaintedPixels(), all);
    }

    Shown fresh(0.6);
    if (c.ink) inkOver(fresh, 160);
    for (size_t k = 0; k < c.factors.size(); ++k) {
      if (c.editBefore == static_cast<int>(k)) select(fresh);
      zoom(fresh, c.factors[k]);
    }
    ASSERT_EQ(fresh.canvas.viewTransform(), stepped.canvas.viewTransform());
    const QImage expected = fresh.frame();
    QPoint first(-1, -1);
    EXPECT_EQ(wrongPixels(rested, expected, &first, 0), 0) << "first wrong pixel at " << first.x() << "," << first.y();
  }
}

// Relationship lines are drawn dash by dash as separate lines, cut once and kept while the
// view stays near; the frame shows what stroking the whole dashed path showed.
// Floating topics far apart joined by relationship lines of every curve and dash, so the
// lines run over the empty page between them.
MindMapDocument floatingLines() {
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("n0"), QStringLiteral("中心"));
  const QPointF places[] = {{-900, -500}, {900, 500}, {-900, 500}, {900, -500}, {0, -700}, {0, 700}};
  for (int i = 0; i < 6; ++i) {
    RavelNode n(QStringLiteral("f%1").arg(i), QStringLiteral("浮动 %1").arg(i));
    n.position = places[i];
    doc.floatingNodes.push_back(n);
  }
  const struct {
    const char* curve;
    const char* style;
    QPointF cp1, cp2;
    int from, to;
  } lines[] = {
      {"bezier", "dashed", {700, -300}, {-700, 300}, 0, 1},
      {"straight", "dashed", {}, {}, 2, 3},
      {"orthogonal", "dotted", {}, {}, 4, 5},
      {"bezier", "dotted", {-500, 900}, {500, -900}, 0, 3},
  };
  for (const auto& l : lines) {
    RavelConnection c;
    c.id = QStringLiteral("r%1").arg(doc.connections.size());
    c.startNodeId = QStringLiteral("f%1").arg(l.from);
    c.endNodeId = QStringLiteral("f%1").arg(l.to);
    c.curveType = QString::fromLatin1(l.curve);
    c.lineStyle = QString::fromLatin1(l.style);
    c.cp1 = l.cp1;
    c.cp2 = l.cp2;
    c.colorValue = 0xFF2563EB;
    doc.connections.push_back(c);
  }
  return doc;
}

TEST(CanvasRelationLines, DashesDrawnAsLinesShowWhatTheDashedPathShowed) {
  MindMapDocument doc = floatingLines();
  MindMapDocument bare = doc;
  bare.connections.clear();

  // Below 0.24 dashes are too fine to show and each stretch is drawn whole.
  for (const double scale : {0.2, 0.45, 1.0, 1.7, 2.6}) {
    SCOPED_TRACE(scale);
    auto shown = [scale](MindMapDocument& d, MindMapCanvas& canvas) {
      canvas.resize(kView);
      canvas.setDocument(&d);
      canvas.setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, QPointF(0, 0), QSizeF(kView), 0.2, 3.5));
      return canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    MindMapCanvas withLines, without;
    const QImage got = shown(doc, withLines);
    const QImage under = shown(bare, without);
    const hz::scene::ViewTransform view = withLines.viewTransform();

    // What was drawn before: each line's dashes as one path, stroked square-capped.
    QImage expected = under.copy();
    const QColor page = under.pixelColor(0, 0);
    ASSERT_EQ(page, under.pixelColor(kView.width() - 1, kView.height() - 1));
    auto over = [&page](QColor c, double a) {
      return QColor::fromRgbF(static_cast<float>(c.redF() * a + page.redF() * (1 - a)),
                              static_cast<float>(c.greenF() * a + page.greenF() * (1 - a)),
                              static_cast<float>(c.blueF() * a + page.blueF() * (1 - a)));
    };
    {
      QPainter p(&expected);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(view.toQTransform());
      for (const SceneRelation& r : withLines.scene().relations()) {
        const RelationGeometry& g = r.geometry;
        const QColor blue(0x25, 0x63, 0xEB);
        const bool whole = (g.dash + g.gap) * scale < 2.5;
        QPainterPath stroke;
        if (whole) appendDashes(stroke, g.polyline, g.strokeTo - g.strokeFrom, 0, g.strokeFrom, g.strokeTo);
        else stroke = relationStroke(g);
        p.setPen(QPen(over(blue, whole ? 0.75 * g.dash / (g.dash + g.gap) : 0.75), 2, Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stroke);
        p.setPen(Qt::NoPen);
        p.setBrush(over(blue, 0.75));
        p.drawPath(g.arrows);
      }
    }
    // Compared where only the page lay under the lines: cards and the zoom bar lie over them.
    QImage mask(kView, QImage::Format_Grayscale8);
    mask.fill(0);
    {
      QPainter m(&mask);
      for (int y = 0; y < kView.height(); ++y)
        for (int x = 0; x < kView.width(); ++x)
          if (under.pixelColor(x, y) != page) m.fillRect(QRect(x - 4, y - 4, 9, 9), Qt::white);
    }
    int linePixels = 0, off = 0, far = 0;
    for (int y = 0; y < kView.height(); ++y)
      for (int x = 0; x < kView.width(); ++x) {
        if (qGray(mask.pixel(x, y)) != 0) continue;
        const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
        if (b != under.pixel(x, y) || a != under.pixel(x, y)) ++linePixels;
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        if (d > 8) ++off;
        if (d > 64) ++far;
      }
    EXPECT_GT(linePixels, 400) << "the lines cross the compared area";
    // Where a dash turns a corner its two legs overlap a little at the edge.
    EXPECT_LE(off, linePixels / 100 + 2);
    EXPECT_EQ(far, 0);
  }
}

// Dashes that an opaque card paints over in full are left out of the frame; under a card
// that lets the page show (translucent, underlined) or near a card's rounded edge they stay.
// Cards of every shape sit across two dashed lines at heights from their middle to past
// their edges.
MindMapDocument cardsOverLines(std::optional<QString> shape, Argb fill) {
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("n0"), QStringLiteral("中心"));
  doc.rootNode.position = QPointF(0, 2000);
  const QPointF ends[] = {{-800, 0}, {800, 0}, {-800, -420}, {800, 420}};
  for (int i = 0; i < 4; ++i) {
    RavelNode n(QStringLiteral("e%1").arg(i), QStringLiteral("端"));
    n.position = ends[i];
    doc.floatingNodes.push_back(n);
  }
  for (int i = 0; i < 12; ++i) {
    RavelNode n(QStringLiteral("c%1").arg(i), QStringLiteral("盖在线上的主题"));
    const double along = -520 + 95.0 * i;
    // The horizontal line at y 0 meets these from their middle to past their top or bottom.
    n.position = QPointF(along, (i % 2 ? 1 : -1) * (i * 2.5) - 18 + (i % 3) * 5);
    n.shape = shape;
    n.fillColor = fill;
    doc.floatingNodes.push_back(n);
    RavelNode m(QStringLiteral("d%1").arg(i), QStringLiteral("斜线上"));
    m.position = QPointF(along + 40, along * 420 / 800 - 16 + (i % 4) * 6);
    m.shape = shape;
    m.fillColor = fill;
    doc.floatingNodes.push_back(m);
  }
  for (int k = 0; k < 2; ++k) {
    RavelConnection c;
    c.id = QStringLiteral("r%1").arg(k);
    c.startNodeId = QStringLiteral("e%1").arg(2 * k);
    c.endNodeId = QStringLiteral("e%1").arg(2 * k + 1);
    c.curveType = QStringLiteral("straight");
    c.lineStyle = QStringLiteral("dashed");
    c.colorValue = 0xFFE11D48;
    doc.connections.push_back(c);
  }
  return doc;
}

TEST(CanvasRelationLines, DashesUnderOpaqueCardsAreLeftOutUnseen) {
  const struct {
    const char* name;
    std::optional<QString> shape;
  } shapes[] = {{"rounded", std::nullopt},
                {"rect", QStringLiteral("rect")},
                {"ellipse", QStringLiteral("ellipse")},
                {"bubble", QStringLiteral("bubble")}};
  auto shown = [](MindMapDocument& d, double scale) {
    MindMapCanvas canvas;
    canvas.resize(kView);
    canvas.setDocument(&d);
    canvas.setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, QPointF(0, 0), QSizeF(kView), 0.2, 3.5));
    return canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  auto maxOff = [](const QImage& a, const QImage& b) {
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        off = std::max({off, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      }
    return off;
  };
  for (const double scale : {0.7, 1.0, 1.7, 2.6}) {
    for (const auto& s : shapes) {
      SCOPED_TRACE(testing::Message() << s.name << " at " << scale);
      // An opaque fill hides the dashes under it; one a shade short of opaque is painted
      // with every dash under it and shows them by no more than a shade.
      MindMapDocument opaque = cardsOverLines(s.shape, 0xFF2E7D32), almost = cardsOverLines(s.shape, 0xFE2E7D32);
      MindMapDocument bare = opaque;
      bare.connections.clear();
      const QImage got = shown(opaque, scale), expected = shown(almost, scale), under = shown(bare, scale);
      ASSERT_GT(maxOff(got, under), 64) << "the lines cross the view";
      EXPECT_LE(maxOff(got, expected), 3);
    }
  }
  // Cards the page shows through keep the lines under them in view.
  const struct {
    const char* name;
    std::optional<QString> shape;
    Argb fill;
  } seeThrough[] = {{"translucent", std::nullopt, 0x802E7D32}, {"underlined", QStringLiteral("underline"), 0xFF2E7D32}};
  for (const auto& c : seeThrough) {
    SCOPED_TRACE(c.name);
    MindMapDocument lined = cardsOverLines(c.shape, c.fill), bare = lined;
    bare.connections.clear();
    MindMapCanvas canvas;
    canvas.resize(kView);
    canvas.setDocument(&lined);
    canvas.setViewTransform(hz::scene::viewport::centerOn({1, 0, 0}, QPointF(0, 0), QSizeF(kView), 0.2, 3.5));
    const QImage got = canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32), under = shown(bare, 1);
    // Well inside the cards that the lines cross.
    QRegion inside;
    for (const RavelNode& n : lined.floatingNodes)
      if (!n.id.startsWith(QLatin1Char('e')))
        inside += canvas.viewTransform().mapRect(*canvas.nodeSceneRect(n.id)).toAlignedRect().adjusted(4, 4, -4, -4);
    int shownUnderCards = 0;
    for (const QRect& r : inside)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          if (!QRect(QPoint(), kView).contains(x, y)) continue;
          const QRgb a = got.pixel(x, y), b = under.pixel(x, y);
          if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 40)
            ++shownUnderCards;
        }
    EXPECT_GT(shownUnderCards, 300) << "dashes shown under the cards";
  }
}

// The dashes kept between frames follow every change of the line and of the zoom: each
// frame equals the same state drawn by a fresh canvas.
TEST(CanvasRelationLines, KeptDashesFollowTheLinesAndTheZoom) {
  using Change = std::function<void(MindMapDocument&, MindMapCanvas&)>;
  auto zoomTo = [](double scale) {
    return Change([scale](MindMapDocument&, MindMapCanvas& c) {
      c.setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, QPointF(0, 0), QSizeF(kView), 0.2, 3.5));
    });
  };
  // Both ends of the straight line move alike: the line keeps its length, not its place.
  const Change moveTopics = [](MindMapDocument& d, MindMapCanvas& c) {
    d.floatingNodes[2].position += QPointF(-60, 140);
    d.floatingNodes[3].position += QPointF(-60, 140);
    c.documentChanged();
  };
  const Change restyle = [](MindMapDocument& d, MindMapCanvas& c) {
    d.connections[0].lineStyle = QStringLiteral("dotted");
    d.connections[2].cp1 = QPointF(300, 0);
    c.documentChanged();
  };
  const Change select = [](MindMapDocument&, MindMapCanvas& c) { c.setSelectedConnection(1); };
  const struct {
    const char* name;
    Change change;
  } steps[] = {
      {"zoomed in", zoomTo(1.3)},     {"topics moved", moveTopics},      {"lines restyled", restyle},
      {"a line selected", select},    {"zoomed out to whole lines", zoomTo(0.2)},
      {"dashes again", zoomTo(0.45)}, {"far in", zoomTo(2.6)},
  };
  MindMapDocument doc = floatingLines();
  MindMapCanvas stepped;
  // Steps a second apart: each zoom is painted afresh, not as a gesture's scaled frame.
  qint64 now = 1'000'000;
  stepped.setClock([&now] { return now; });
  stepped.resize(kView);
  stepped.setDocument(&doc);
  zoomTo(0.7)(doc, stepped);
  stepped.grab();
  std::vector<const Change*> done;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    now += 1'000'000;
    step.change(doc, stepped);
    done.push_back(&step.change);
    const QImage got = stepped.grab().toImage();
    MindMapDocument same = floatingLines();
    MindMapCanvas fresh;
    fresh.resize(kView);
    fresh.setDocument(&same);
    zoomTo(0.7)(same, fresh);
    for (const Change* c : done) (*c)(same, fresh);
    ASSERT_EQ(fresh.viewTransform(), stepped.viewTransform());
    QPoint first(-1, -1);
    EXPECT_EQ(wrongPixels(got, fresh.grab().toImage(), &first, 0), 0) << "first wrong pixel at " << first.x() << "," << first.y();
  }
}

// Zoom steps far apart in time are each painted afresh; after the last step of a gesture
// the canvas paints its sharp frame by itself.
TEST(CanvasZoomGesture, SlowStepsArePaintedAfreshAndAGestureSettlesByItself) {
  qint64 now = 1'000'000;
  Shown s(0.6);
  s.canvas.setClock([&now] { return now; });
  s.frame();
  auto zoom = [&s](double factor) {
    if (auto t = hz::scene::viewport::zoomByFactor(s.canvas.viewTransform(), factor, QPointF(300, 200))) s.canvas.setViewTransform(*t);
  };
  const qint64 all = qint64(kView.width()) * kView.height();
  for (int i = 0; i < 3; ++i) {
    now += 400'000;
    zoom(1.1);
    s.frame();
    EXPECT_EQ(s.canvas.lastPaintedPixels(), all) << "step " << i;
  }

  s.canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.canvas));
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) {
    now += 16'000;
    zoom(0.95);
    s.canvas.repaint();
  }
  ASSERT_EQ(s.canvas.lastPaintedPixels(), 0) << "the gesture's steps were not scaled";
  hz::test::waitUntil([&] { return s.canvas.lastPaintedPixels() == all; }, 20 * CanvasPainter::kZoomSettleMs);
  ASSERT_EQ(s.canvas.lastPaintedPixels(), all);
}

}  // namespace
}  // namespace hz::mindmap

namespace hz::mindmap {
namespace {

// A canvas given the window's layout lane measures a new map's texts (its topics' and their
// annotation cards') ahead, shared with the lane: every card stands where a canvas without
// the lane puts it, and the frames show the same pixels.
TEST(CanvasLayoutLane, AMapMeasuredAheadOnTheLaneIsPlacedAndDrawnAsWithout) {
  MindMapDocument source = samples::generatedMap(1500, 40);
  int index = 0;
  std::vector<RavelNode*> stack{&source.rootNode};
  while (!stack.empty()) {
    RavelNode* n = stack.back();
    stack.pop_back();
    if (++index % 4 == 0)
      n->qeltAnnotations.push_back(QeltAnnotation::create(QeltType::tesk, QStringLiteral("要点 %1 **注释**").arg(index)));
    for (RavelNode& c : n->children) stack.push_back(&c);
  }
  base::Lane layout(QStringLiteral("layout"), 3);
  MindMapDocument laneDoc = source, plainDoc = source;
  MindMapCanvas withLane{CanvasServices{.layout = &layout}};
  MindMapCanvas without;
  for (MindMapCanvas* c : {&withLane, &without}) c->resize(kView);
  withLane.setDocument(&laneDoc);
  without.setDocument(&plainDoc);

  const auto& a = withLane.scene().cards();
  const auto& b = without.scene().cards();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 1000u);
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].node->id != b[i].node->id || a[i].cardRect() != b[i].cardRect() || a[i].origin != b[i].origin ||
        a[i].block->annotation != b[i].block->annotation)
      ++differing;
  }
  EXPECT_EQ(differing, 0);
  for (const double scale : {1.0, 0.4}) {
    SCOPED_TRACE(scale);
    for (MindMapCanvas* c : {&withLane, &without})
      c->setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, c->nodeSceneRect(QStringLiteral("n1"))->center(),
                                                        QSizeF(kView), 0.2, 3.5));
    EXPECT_TRUE(withLane.grab().toImage() == without.grab().toImage());
  }
}

}  // namespace
}  // namespace hz::mindmap

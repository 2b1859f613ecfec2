// The left pane driven offscreen: header, empty state and "全选", selection and removal as
// the store and the rows show them, rows made only as they scroll into view, the split and
// its preference, the preview and its links, and the narrow tab bar.
#include "panes_world.h"

#include "assistant/panes_ui/lazy_row_list.h"
#include "kit/ui/fit_text.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <cmath>

namespace hz::assistant::test {
namespace {

namespace wp = workspace_panes;

class LeftPane : public PanesWorld {};

TEST_F(LeftPane, HeaderEmptyStateAndSelectAllFollowTheSpace) {
  open();
  // No space at all.
  EXPECT_EQ(pane->headerText(), QStringLiteral("当前科目资料 (0)"));
  EXPECT_FALSE(pane->hasSelectAll());
  EXPECT_TRUE(pane->emptyState()->isVisible());
  EXPECT_EQ(pane->emptyText()->text(), QStringLiteral("点击上方「+ 添加来源」\n可上传外部课件或选择云空间思维导图"));

  activate(QStringLiteral("nb1"));
  EXPECT_EQ(pane->headerText(), QStringLiteral("内科学资料 (0)"));
  EXPECT_FALSE(pane->hasSelectAll());
  EXPECT_TRUE(pane->emptyState()->isVisible());

  setSources(QStringLiteral("nb1"), {source("a", "A"), source("b", "B", false), source("c", "C", true, "processing")});
  EXPECT_EQ(pane->headerText(), QStringLiteral("内科学资料 (3)"));
  EXPECT_TRUE(pane->hasSelectAll());
  EXPECT_FALSE(pane->emptyState()->isVisible());
  EXPECT_FALSE(pane->selectAllToggle()->isChecked());
  EXPECT_EQ(shownRows(), (QStringList{"A:on", "B:off", "C:ring"}));
  // A processing row offers neither removal nor selection.
  EXPECT_EQ(pane->row(2)->removeButton(), nullptr);
  EXPECT_EQ(pane->row(2)->toggle(), nullptr);
  ASSERT_NE(pane->row(0)->removeButton(), nullptr);
}

TEST_F(LeftPane, SelectionRulesChangeRowsAndStore) {
  activate(QStringLiteral("nb1"));
  setSources(QStringLiteral("nb1"), {source("a", "A"), source("b", "B"), source("c", "C", false, "error")});
  open();

  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList rows;
    QStringList storedRows;
    bool allChecked;
  };
  const std::vector<Step> steps = {
      {"one source off", [&] { QTest::mouseClick(pane->row(0)->toggle(), Qt::LeftButton); },
       {"A:off", "B:on", "C:off"}, {"A:ready-", "B:ready+", "C:error-"}, false},
      {"all on (not all were)", [&] { QTest::mouseClick(pane->selectAllToggle(), Qt::LeftButton); },
       {"A:on", "B:on", "C:on"}, {"A:ready+", "B:ready+", "C:error+"}, true},
      {"all off (all were), through the label", [&] { QTest::mouseClick(pane->selectAllLabel(), Qt::LeftButton); },
       {"A:off", "B:off", "C:off"}, {"A:ready-", "B:ready-", "C:error-"}, false},
      {"an error row toggles too", [&] { QTest::mouseClick(pane->row(2)->toggle(), Qt::LeftButton); },
       {"A:off", "B:off", "C:on"}, {"A:ready-", "B:ready-", "C:error+"}, false},
  };
  for (const Step& s : steps) {
    s.act();
    // The rows change at once; the store follows.
    EXPECT_EQ(shownRows(), s.rows) << s.what;
    EXPECT_TRUE(waitUntil([&] { return storedRows(QStringLiteral("nb1")) == s.storedRows; }))
        << s.what << ": " << storedRows(QStringLiteral("nb1")).join(u' ').toStdString();
    EXPECT_EQ(pane->selectAllToggle()->isChecked(), s.allChecked) << s.what;
  }
  std::vector<QString> selected;
  for (const auto& x : chat->selectedSources()) selected.push_back(x.title);
  EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("C")});
}

TEST_F(LeftPane, SelectionKeepsASourceAddedMeanwhile) {
  activate(QStringLiteral("nb1"));
  setSources(QStringLiteral("nb1"), {source("a", "A")});
  open();
  // Another flow stored a source the pane has not loaded yet.
  store->notebooks[0].sources.push_back(source("q", "Quick note"));
  QTest::mouseClick(pane->row(0)->toggle(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return storedRows(QStringLiteral("nb1")) == QStringList{"A:ready-", "Quick note:ready+"}; }))
      << storedRows(QStringLiteral("nb1")).join(u' ').toStdString();
}

TEST_F(LeftPane, RemovalSaysSoOnlyWhenItWorked) {
  activate(QStringLiteral("nb1"));
  open();
  // A real pasted source, with its files and chunks.
  hz::test::awaitTask(workspace->addPastedText(QStringLiteral("心衰要点"), QStringLiteral("射血分数降低的心衰")));
  ASSERT_EQ(shownRows(), QStringList{"心衰要点:on"});
  ASSERT_FALSE(index->chunksOf(QStringLiteral("nb1"), QStringLiteral("心衰要点")).empty());
  toasts.clear();

  // At the first tap of ×, without a dialog.
  QTest::mouseClick(pane->row(0)->removeButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList{"success|已移除资料「心衰要点」"});
  EXPECT_TRUE(stored(QStringLiteral("nb1")).sources.empty());
  EXPECT_EQ(pane->rowCount(), 0);
  EXPECT_TRUE(pane->emptyState()->isVisible());
  EXPECT_TRUE(index->chunksOf(QStringLiteral("nb1"), QStringLiteral("心衰要点")).empty());

  // A space whose folder cannot be named: nothing is removed and the toast says so.
  activate(QStringLiteral("bad id"), QStringLiteral("外科学"));
  setSources(QStringLiteral("bad id"), {source("x", "X")});
  toasts.clear();
  QTest::mouseClick(pane->row(0)->removeButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList{"error|移除资料「X」失败"});
  EXPECT_EQ(storedRows(QStringLiteral("bad id")), QStringList{"X:ready+"});
  EXPECT_EQ(shownRows(), QStringList{"X:on"});
}

// A thousand sources open without a thousand rows; the last one, scrolled to, acts on its
// own source.
TEST_F(LeftPane, AThousandSourcesMakeOnlyTheRowsInView) {
  activate(QStringLiteral("nb1"));
  std::vector<NotebookSourceItem> list;
  for (int i = 0; i < 1000; ++i) {
    NotebookSourceItem s = source(QStringLiteral("s%1").arg(i), QStringLiteral("资料 %1").arg(i));
    // Rows of one, two and three lines.
    if (i % 7 == 3) s.title += QStringLiteral("：心力衰竭的病理生理、分型、诊断标准与分级治疗原则总结");
    if (i % 5 == 4) {
      s.fileType = QStringLiteral("mindmap");
      s.bookTitle = QStringLiteral("内科学");
    }
    list.push_back(s);
  }
  setSources(QStringLiteral("nb1"), list);
  open();
  EXPECT_EQ(pane->headerText(), QStringLiteral("内科学资料 (1000)"));
  EXPECT_EQ(pane->rowCount(), 1000);
  const auto rowWidgets = [&] { return pane->findChildren<WorkspaceSourceRow*>().size(); };
  EXPECT_LT(rowWidgets(), 40);
  EXPECT_EQ(pane->builtRow(999), nullptr);

  LazyRowList* rows = pane->rowList();
  const QRect placeholder = rows->rowRect(999);
  QScrollBar* bar = rows->verticalScrollBar();
  const int end = bar->maximum();
  bar->setValue(end);
  settle();
  WorkspaceSourceRow* last = pane->builtRow(999);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->isVisible());
  EXPECT_EQ(last->geometry(), placeholder);
  EXPECT_EQ(bar->maximum(), end);
  EXPECT_LT(rowWidgets(), 40);
  EXPECT_EQ(pane->builtRow(0), nullptr);
  // Every row made fits its placeholder exactly: the whole title, and the subject line where it fits.
  for (int i = 0; i < pane->rowCount(); ++i) {
    WorkspaceSourceRow* r = pane->builtRow(i);
    if (!r) continue;
    auto* title = r->findChild<kit::AdaptiveTitleText*>(QStringLiteral("sourceTitle"));
    ASSERT_NE(title, nullptr);
    const int subject = r->subjectLabel() && r->subjectLabel()->isVisible() ? 2 + r->subjectLabel()->sizeHint().height() : 0;
    EXPECT_EQ(r->height(), 12 + std::max(22, title->heightForWidth(title->width()) + subject)) << i;
    EXPECT_GE(title->height(), title->heightForWidth(title->width())) << i;
    EXPECT_EQ(r->subjectLabel() != nullptr, i % 5 == 4) << i;
  }

  // Its toggle and its × act on its own source; the list stays where it was.
  QTest::mouseClick(last->toggle(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return !stored(QStringLiteral("nb1")).sources.at(999).isSelected; }));
  EXPECT_TRUE(stored(QStringLiteral("nb1")).sources.at(998).isSelected);
  settle();
  last = pane->builtRow(999);
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->toggle()->isChecked());
  EXPECT_EQ(bar->value(), end);
  EXPECT_LT(rowWidgets(), 40);
  toasts.clear();
  QTest::mouseClick(last->removeButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  const QString title = list.back().title;
  EXPECT_EQ(toasts, QStringList{QStringLiteral("success|已移除资料「%1」").arg(title)});
  ASSERT_EQ(stored(QStringLiteral("nb1")).sources.size(), 999u);
  EXPECT_EQ(stored(QStringLiteral("nb1")).sources.back().id, QStringLiteral("s998"));
  EXPECT_EQ(pane->rowCount(), 999);
}

// A long list is measured at the width the view has once its scroll bar shows: through a
// list growing past the view, a source renamed, the pane narrowed, the list shrinking below
// the view and the space going, every row made is as wide as the view and as high as its
// title at that width, and the bar shows exactly when the rows are taller than the view.
TEST_F(LeftPane, RowsFitTheViewAsTheListGrowsShrinksAndChanges) {
  activate(QStringLiteral("nb1"));
  const auto many = [](int n) {
    std::vector<NotebookSourceItem> list;
    for (int i = 0; i < n; ++i) {
      NotebookSourceItem s = source(QStringLiteral("s%1").arg(i), QStringLiteral("资料 %1：心力衰竭的分型与诊断").arg(i));
      if (i % 3 == 1) {
        s.fileType = QStringLiteral("mindmap");
        s.bookTitle = QStringLiteral("内科学");
      }
      list.push_back(s);
    }
    return list;
  };
  setSources(QStringLiteral("nb1"), many(3));
  open();
  LazyRowList* rows = pane->rowList();
  struct Step {
    const char* what;
    std::function<void()> act;
    int rows;
    bool bar;
    bool firstTaller = false;  // the first row higher than the third
  };
  const std::vector<Step> steps = {
      {"three rows", [] {}, 3, false},
      {"forty rows", [&] { setSources(QStringLiteral("nb1"), many(40)); }, 40, true},
      {"the first renamed to a long title", [&] {
         auto list = many(40);
         list[0].title = QStringLiteral("资料 0：心力衰竭的病理生理、分型、诊断标准与分级治疗原则以及常见并发症的处理总结");
         setSources(QStringLiteral("nb1"), list);
       }, 40, true, true},
      {"the pane narrowed", [&] { pane->setFixedWidth(260); }, 40, true},
      {"three rows again", [&] { setSources(QStringLiteral("nb1"), many(3)); }, 3, false},
      {"the pane widened", [&] { pane->setFixedWidth(400); }, 3, false},
  };
  for (const Step& step : steps) {
    step.act();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(pane->rowCount(), step.rows) << step.what;
    EXPECT_EQ(rows->verticalScrollBar()->isVisibleTo(rows), step.bar) << step.what;
    EXPECT_EQ(rows->widget()->height() > rows->viewport()->height(), step.bar) << step.what;
    EXPECT_EQ(rows->widget()->width(), rows->viewport()->width()) << step.what;
    int made = 0;
    for (int i = 0; i < pane->rowCount(); ++i) {
      WorkspaceSourceRow* r = pane->builtRow(i);
      if (!r) continue;
      ++made;
      EXPECT_EQ(r->geometry(), rows->rowRect(i)) << step.what << " row " << i;
      EXPECT_EQ(r->width(), rows->viewport()->width()) << step.what << " row " << i;
      auto* title = r->findChild<kit::AdaptiveTitleText*>(QStringLiteral("sourceTitle"));
      ASSERT_NE(title, nullptr);
      const int subject = r->subjectLabel() && r->subjectLabel()->isVisible() ? 2 + r->subjectLabel()->sizeHint().height() : 0;
      EXPECT_EQ(r->height(), 12 + std::max(22, title->heightForWidth(title->width()) + subject)) << step.what << " row " << i;
    }
    EXPECT_GT(made, 2) << step.what;
    EXPECT_EQ(pane->row(0)->height() > pane->row(2)->height(), step.firstTaller) << step.what;
  }

  // The space goes: no rows, the empty state.
  chat->setActiveNotebook(std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->rowCount(), 0);
  EXPECT_TRUE(pane->emptyState()->isVisible());
  EXPECT_TRUE(rows->builtRows().isEmpty());
}

TEST_F(LeftPane, SplitIsClampedDraggedAndRememberedOnce) {
  // Usable height 300: the history keeps 110..190 whatever is stored.
  prefs->setDouble(wp::kPrefSplit, 0.95);
  open(314);
  EXPECT_DOUBLE_EQ(pane->split(), 0.9);
  EXPECT_EQ(pane->historySection()->height(), 190);
  EXPECT_EQ(pane->splitter()->y(), 190);
  EXPECT_EQ(pane->sourcesSection()->y(), 204);
  EXPECT_EQ(pane->sourcesSection()->height(), 110);

  // A drag up by 30 from the shown height; the preference is written at its end only.
  QWidget* s = pane->splitter();
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(20, 7));
  EXPECT_TRUE(pane->splitter()->isDragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(20, -23), s->mapToGlobal(QPointF(20, -23)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(s, &move);
  EXPECT_DOUBLE_EQ(pane->split(), 160.0 / 300);
  EXPECT_EQ(pane->historySection()->height(), 160);
  EXPECT_DOUBLE_EQ(prefs->getDouble(wp::kPrefSplit).value_or(0), 0.95);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(20, -23));
  EXPECT_FALSE(pane->splitter()->isDragging());
  EXPECT_DOUBLE_EQ(prefs->getDouble(wp::kPrefSplit).value_or(0), 160.0 / 300);
}

TEST_F(LeftPane, SmallPaneSplitsByTheShareAlone) {
  open(214);  // usable 200, nothing stored: 5/11
  EXPECT_DOUBLE_EQ(pane->split(), 5.0 / 11);
  EXPECT_EQ(pane->historySection()->height(), 91);
  pane->dragSplit(1000);
  EXPECT_DOUBLE_EQ(pane->split(), 0.9);
  pane->dragSplit(-1000);
  EXPECT_DOUBLE_EQ(pane->split(), 0.1);
  EXPECT_EQ(pane->historySection()->height(), 20);
}

TEST_F(LeftPane, PreviewShowsTextGuideAndOnlySafeLinks) {
  activate(QStringLiteral("nb1"));
  open();
  hz::test::awaitTask(workspace->addPastedText(QStringLiteral("讲义"), QStringLiteral("心输出量 = 每搏量 × 心率")));
  const NotebookSourceItem pasted = chat->activeNotebook()->sources.at(0);

  NotebookSourceItem web = source("w", "指南", true, "ready", "web");
  web.url = QStringLiteral("https://example.org/guide");
  web.summary = QStringLiteral("心衰指南摘要");
  web.suggestedQuestions = {QStringLiteral("什么是 HFrEF？")};
  NotebookSourceItem hostile = source("h", "可疑", true, "processing", "web");
  hostile.url = QStringLiteral("file:///etc/passwd");
  NotebookSourceItem map = source("m", "【导图】生理学 · 心脏", true, "ready", "mindmap");
  map.bookTitle = QStringLiteral("生理学");
  map.nodeTitle = QStringLiteral("心脏");
  NotebookSourceItem mapWithoutNode = map;
  mapWithoutNode.id = QStringLiteral("m2");
  mapWithoutNode.nodeTitle = QString();
  setSources(QStringLiteral("nb1"), {pasted, web, hostile, map, mapWithoutNode});

  struct Case {
    int row;
    QString text;
    bool guide;
    QStringList actions;
  };
  const Case cases[] = {
      {0, QStringLiteral("心输出量 = 每搏量 × 心率"), false, {"关闭"}},
      {1, QStringLiteral("（暂无文本内容预览）"), true, {"关闭", "打开原链接"}},
      {2, QStringLiteral("（暂无文本内容预览）"), false, {"关闭", "打开原链接"}},  // a processing row opens too
      {3, QStringLiteral("（暂无文本内容预览）"), false, {"关闭", "打开导图编辑器"}},
      {4, QStringLiteral("（暂无文本内容预览）"), false, {"关闭"}},
  };
  for (const Case& c : cases) {
    SourcePreview* shown = nullptr;
    auto conn = QObject::connect(pane, &WorkspaceLeftPane::previewShown, [&](SourcePreview* p) { shown = p; });
    QTest::mouseClick(pane->row(c.row), Qt::LeftButton, {}, QPoint(60, 10));
    ASSERT_TRUE(waitUntil([&] { return shown != nullptr; })) << c.row;
    QObject::disconnect(conn);
    EXPECT_EQ(shown->textView()->toPlainText(), c.text) << c.row;
    EXPECT_TRUE(shown->textView()->isReadOnly());
    EXPECT_EQ(shown->guideSection() != nullptr, c.guide) << c.row;
    EXPECT_EQ(shown->actionLabels(), c.actions) << c.row;

    if (c.row == 1 || c.row == 2) {
      QTest::qWait(350);
      QTest::mouseClick(shown->findChild<QAbstractButton*>(QStringLiteral("previewOpenLink")), Qt::LeftButton);
    }
    if (c.row == 3) {
      QTest::qWait(350);
      QTest::mouseClick(shown->findChild<QAbstractButton*>(QStringLiteral("previewOpenMap")), Qt::LeftButton);
    } else {
      QTest::mouseClick(shown->findChild<QAbstractButton*>(QStringLiteral("previewCloseAction")), Qt::LeftButton);
    }
    QPointer<SourcePreview> gone(shown);
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); })) << c.row;
  }
  // Only the https link reached the browser; the file link was refused with a word.
  EXPECT_EQ(browsed, QStringList{"https://example.org/guide"});
  EXPECT_TRUE(toasts.contains(QStringLiteral("warning|只能打开网页链接")));
  EXPECT_EQ(openedMaps, QStringList{"生理学//心脏"});
}

TEST_F(LeftPane, SuggestedQuestionClosesThePreviewAndAsks) {
  activate(QStringLiteral("nb1"));
  NotebookSourceItem web = source("w", "指南", true, "ready", "web");
  web.suggestedQuestions = {QStringLiteral("什么是 HFrEF？")};
  setSources(QStringLiteral("nb1"), {web});
  open();
  SourcePreview* shown = nullptr;
  QObject::connect(pane, &WorkspaceLeftPane::previewShown, [&](SourcePreview* p) { shown = p; });
  pane->tapRow(QStringLiteral("w"));
  ASSERT_TRUE(waitUntil([&] { return shown != nullptr; }));
  QTest::qWait(350);
  QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("previewQuestion")), Qt::LeftButton);
  EXPECT_EQ(asked, QStringList{"什么是 HFrEF？"});
  QPointer<SourcePreview> gone(shown);
  EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
}

TEST_F(LeftPane, CreateNoteButtonRunsItsCommand) {
  open();
  EXPECT_EQ(pane->commands().label(pane_commands::kAddSource), QStringLiteral("添加来源"));
  EXPECT_TRUE(pane->commands().isEnabled(pane_commands::kAddSource));
  int notes = 0;
  QObject::connect(pane, &WorkspaceLeftPane::createNoteRequested, [&] { ++notes; });
  QTest::mouseClick(pane->createNoteButton(), Qt::LeftButton);
  EXPECT_EQ(notes, 1);
}

// A tile draws its kind's symbol in its middle at whatever size it has: an emoji tile drawn once at
// one size and then at others is never drawn from the picture of another size, and the same
// symbol keeps its own size.
TEST(SourceTypeTiles, TheSymbolSitsInTheMiddleAtEverySize) {
  kit::test::Host host(false, QSize(120, 120));
  const auto symbolBox = [](const QImage& img) {
    // The fill's colour beside the corner; the symbol is what differs from it.
    const QColor fill = img.pixelColor(img.width() / 2, 2);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 90)
          box |= QRect(x, y, 1, 1);
      }
    return box;
  };
  for (const char* type : {"web", "mindmap", "docx", "pdf", "txt"}) {
    auto* tile = new SourceTypeTile(QString::fromLatin1(type), &host);
    tile->show();
    QSize symbol;
    QPointF offset;  // of the symbol's middle from the tile's, as the glyph draws it
    for (const int size : {22, 40, 22, 31}) {
      tile->setFixedSize(size, size);
      const QRect box = symbolBox(tile->grab().toImage());
      ASSERT_FALSE(box.isEmpty()) << type << " at " << size;
      const QPointF off = QRectF(box).center() - QPointF(size / 2.0, size / 2.0);
      if (symbol.isEmpty()) {
        symbol = box.size();
        offset = off;
      }
      EXPECT_NEAR(off.x(), offset.x(), 1.0) << type << " at " << size;
      EXPECT_NEAR(off.y(), offset.y(), 1.0) << type << " at " << size;
      EXPECT_LE(std::abs(off.x()) + std::abs(off.y()), 6.0) << type << " at " << size;
      EXPECT_NEAR(box.width(), symbol.width(), 1) << type << " at " << size;
      EXPECT_NEAR(box.height(), symbol.height(), 1) << type << " at " << size;
    }
    delete tile;
  }
}

TEST(NarrowTabs, SegmentsSelectTheirTab) {
  kit::test::Host host(false, QSize(390, 80));
  auto* bar = new NarrowTabBar(&host);
  bar->resize(390, 50);
  bar->show();
  EXPECT_EQ(bar->labels(), (QStringList{"来源与历史", "对话", "工作室"}));
  EXPECT_EQ(bar->currentIndex(), 1);
  QList<int> tapped;
  QObject::connect(bar, &NarrowTabBar::tabTapped, [&](int i) { tapped << i; });
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(0).center());
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(2).center());
  EXPECT_EQ(tapped, (QList<int>{0, 2}));
  EXPECT_EQ(bar->currentIndex(), 2);
  // The white fill slides under the chosen segment.
  auto fillUnder = [&](int i) {
    const QRect seg = bar->segmentRect(i);
    return bar->grab().toImage().pixelColor(seg.left() + 10, seg.center().y()) == QColor(Qt::white);
  };
  EXPECT_TRUE(waitUntil([&] { return fillUnder(2); }));
  EXPECT_FALSE(fillUnder(0));
  EXPECT_FALSE(fillUnder(1));
}

}  // namespace
}  // namespace hz::assistant::test

// The mind-map editor page driven as a user drives it: keys and clicks on a small map, the
// note store behind it, leaving, read-only pages, the file commands and exports.
#include "mindmap/edit_samples.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "base/lanes.h"
#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/host/mind_map_save_panel.h"
#include "mindmap/area_ui/learning_notes_page.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_text_reading.h"
#include "mindmap/area_ui/mind_map_editor_pages.h"
#include "editing/core/editor_session.h"
#include "editing/ui/save_status_chip.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/core/note_store_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "notes/core/note_document_store.h"
#include "support/callback_store.h"
#include "support/held_lane.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace hz::mindmap;
using hz::base::Json;
using hz::channel::MessengerPair;
using hz::channel::MethodCall;
using hz::channel::MethodChannel;
using hz::channel::MethodReply;
using hz::channel::MethodResult;
using hz::test::awaitTask;
using hz::test::childTexts;
using hz::test::waitUntil;

namespace {

const QString kSmallMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]},"title":"心脏"})");

QByteArray readPageBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A map large enough to be read ahead: 12 chapters of 100 topics with marked-up texts.
MindMapDocument largeCirculationMap() {
  MindMapDocument map;
  map.rootNode = RavelNode("r", "循环系统");
  map.title = QStringLiteral("循环系统");
  for (int i = 0; i < 12; ++i) {
    RavelNode branch("b" + QString::number(i), "第 " + QString::number(i) + " 章");
    for (int j = 0; j < 100; ++j)
      branch.children.push_back(RavelNode(QString("t%1_%2").arg(i).arg(j), QString("*ACE* 抑制剂 %1-%2").arg(i).arg(j)));
    map.rootNode.children.push_back(std::move(branch));
  }
  return map;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(bytes);
  return path;
}

// A page inside a themed host window, with the toasts it showed.
struct PageHost {
  hz::kit::test::Host host{false, QSize(1000, 700)};
  QList<QPair<QString, hz::kit::ToastKind>> toasts;
  bool closed = false;

  EditorPageServices services() {
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts << qMakePair(t, k); };
    s.close = [this](QWidget*) { closed = true; };
    return s;
  }
  std::unique_ptr<RavelMindMapEditor> open(hz::seams::MindMapEditorParams p, EditorPageServices s) {
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    page->show();
    QTest::qWait(20);
    return page;
  }
  bool toasted(const QString& prefix) const {
    for (const auto& t : toasts) {
      if (t.first.startsWith(prefix)) return true;
    }
    return false;
  }
};

// The answer a dialog action gives, pressed once it is shown.
bool press(QWidget* in, const QString& label) { return hz::kit::test::pressAction(in->window(), label); }

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }

// The host's side of the save-panel channels, answering with a chosen path and format.
struct PagePanelHost {
  MessengerPair pair;
  QString path;
  QString format;
  int calls = 0;
  PagePanelHost() {
    for (const QString& name : {kDesktopSavePanelChannel, kMacSavePanelChannel}) {
      MethodChannel(pair.first(), name).setMethodCallHandler([this, name](const MethodCall&, MethodReply reply) {
        ++calls;
        if (name != kDesktopSavePanelChannel) return reply(MethodResult::notImplemented());
        QCborMap m{{QStringLiteral("path"), path}, {QStringLiteral("format"), format}};
        reply(MethodResult::success(m));
      });
    }
  }
};

}  // namespace

// The main road: the learning list opens a stored note, Tab and Return add topics that are
// typed into, two undos take back the second topic, Ctrl+S stores the map into the note.
TEST(EditorPageRoad, KeysAndClicksOnASmallMapReachTheNoteStore) {
  hz::test::NotesFixture f;
  f.signIn();
  auto& store = f.engine().get<hz::seams::NoteStoreSeam>();
  awaitTask(store.saveRavel(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏"), kSmallMap));

  hz::kit::test::Host host(false, QSize(1000, 700));
  auto* layout = new QVBoxLayout(&host);
  auto* nav = new hz::engine::ui::Navigator(&host);
  layout->addWidget(nav);
  hz::engine::ui::WindowUi ui(f.engine());
  MindMapEditorPages pages(f.engine(), ui);

  LearningNotesPage::Deps d;
  d.documents = &f.engine().get<hz::notes::NoteDocuments>();
  d.store = &store;
  d.listNotes = [&f]() -> hz::base::Task<std::vector<LearningNoteEntry>> {
    std::vector<LearningNoteEntry> out;
    for (const auto& m : co_await f.store().getAllLocalContentMeta()) {
      if (m.hasRavel && !m.isDeleted) out.push_back({m.address.bookTitle, m.address.chapterTitle, m.address.nodeTitle});
    }
    co_return out;
  };
  d.editors = &pages;
  d.push = [nav](QWidget* page) { nav->push(page); };
  auto* list = new LearningNotesPage(std::move(d));
  nav->push(list);
  ASSERT_TRUE(waitUntil([&] { return list->rows().size() == 1; }));
  EXPECT_EQ(list->rows()[0]->text(), QStringLiteral("内科 / 心脏"));

  QTest::mouseClick(list->rows()[0], Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav->depth() == 2; }));
  auto* page = qobject_cast<RavelMindMapEditor*>(nav->top());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(pages.openPages().size(), 1);
  MindMapCanvas* canvas = page->canvas();
  const RavelNode& root = page->document().rootNode;
  ASSERT_EQ(childTexts(root), QStringList({QStringLiteral("左心")}));
  EXPECT_FALSE(page->isModified());
  // The chip tells whether the stored note has reached the cloud.
  const auto record = awaitTask(f.store().loadContent(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏")));
  ASSERT_TRUE(record.has_value());
  const bool synced = (*record)["sync_status"] == 0;
  EXPECT_TRUE(waitUntil([&] {
    return page->frame().saveStatusText() == (synced ? QStringLiteral("已同步云端") : QStringLiteral("已保存，等待云端同步"));
  })) << page->frame().saveStatusText().toStdString();

  // Tab on the selected root: a child, open for typing.
  key(canvas, Qt::Key_Tab);
  ASSERT_EQ(page->document().rootNode.children.size(), 2u);
  const QString first = page->document().rootNode.children[1].id;
  ASSERT_EQ(canvas->editingId(), first);
  QTest::keyClicks(canvas->editor(), QStringLiteral("alpha"));
  // Return ends the typing and adds the next sibling.
  key(canvas->editor(), Qt::Key_Return);
  ASSERT_EQ(page->document().rootNode.children.size(), 3u);
  EXPECT_EQ(page->document().rootNode.children[1].text, QStringLiteral("alpha"));
  const QString second = page->document().rootNode.children[2].id;
  ASSERT_EQ(canvas->editingId(), second);
  QTest::keyClicks(canvas->editor(), QStringLiteral("beta"));
  EXPECT_EQ(page->document().findNode(second)->text, QStringLiteral("beta"));

  // The first undo steps back inside the typed text, the second ends the typing and removes
  // the topic in one step.
  key(canvas->editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(canvas->editingId(), second);
  EXPECT_EQ(page->document().findNode(second)->text, QString());
  key(canvas->editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(canvas->editingId().isEmpty());
  EXPECT_EQ(childTexts(page->document().rootNode), QStringList({QStringLiteral("左心"), QStringLiteral("alpha")}));
  EXPECT_TRUE(page->isModified());
  EXPECT_EQ(page->frame().saveStatusText(), QStringLiteral("编辑中"));

  key(canvas, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !page->isModified(); }));
  const std::optional<QString> stored =
      awaitTask(store.loadRavel(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏")));
  ASSERT_TRUE(stored.has_value());
  OpenOptions o;
  o.title = QStringLiteral("心脏");
  auto reopened = openDocument(*stored, o);
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(childTexts(reopened->document.rootNode), QStringList({QStringLiteral("左心"), QStringLiteral("alpha")}));

  // Saved: the back button leaves at once and the list is shown again.
  QTest::mouseClick(page->frame().backButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav->depth() == 1; }));
  EXPECT_TRUE(pages.openPages().isEmpty());
}

// An opener that reads a map text ahead (to learn whether it is a backup) reads it once: the
// page takes that document. A reading of another text or title is not taken.
TEST(EditorPageRoad, PageTakesTheDocumentItsOpenerRead) {
  const QString backupFile = QStringLiteral(
      R"({"format":"qmind","backup":{"v":1},"mindMap":{"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]}}})");
  struct Case {
    const char* name;
    QString readText;
    QString readTitle;
    QString pageText;
    bool backup;
    bool taken;
  };
  const Case cases[] = {
      {"the same text and title", kSmallMap, QStringLiteral("心脏"), kSmallMap, false, true},
      {"a backup file", backupFile, QStringLiteral("心脏"), backupFile, true, true},
      {"another title", kSmallMap, QStringLiteral("肺"), kSmallMap, false, false},
      {"another text", backupFile, QStringLiteral("心脏"), kSmallMap, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    OpenOptions o;
    o.title = c.readTitle;
    auto reading = std::make_shared<MapTextReading>(c.readText, o);
    EXPECT_EQ(reading->isBackup(), c.backup);
    hz::seams::MindMapEditorParams p;
    p.content = c.pageText;
    p.title = QStringLiteral("心脏");
    p.readOnly = true;
    p.reading = reading;
    auto page = h.open(std::move(p), h.services());
    EXPECT_EQ(reading->taken(), c.taken);
    // The text the reading wrote went with the document; the page's text is that document's.
    EXPECT_EQ(reading->takeWrittenText().isNull(), c.taken);
    EXPECT_EQ(page->currentText(), page->document().toJsonText());
    EXPECT_FALSE(page->hasUnsavedWork());
    EXPECT_EQ(page->document().rootNode.id, QStringLiteral("r"));
    EXPECT_EQ(childTexts(page->document().rootNode), QStringList({QStringLiteral("左心")}));
  }
}

// A large map read ahead comes with its first layout: the page lays out nothing of it again
// (but the card whose picture only a canvas knows, and the topics above it), and shows the map
// as a page that read the text itself shows it. So it is whether the reading was spread over
// the window's lanes, had them all held by other work (it does it all itself then) or found
// its layout lane stopped, as when its window closes meanwhile.
TEST(EditorPageRoad, ALargeMapReadAheadIsNotLaidOutAgain) {
  MindMapDocument doc = largeCirculationMap();
  struct Case {
    const char* name;
    bool picture;
    int built;  // the picture's topic, its branch and the root
  };
  const Case cases[] = {{"text only", false, 0}, {"with a picture", true, 3}};
  enum class Lanes { none, free, held, stopped };
  for (const Lanes lanesAre : {Lanes::none, Lanes::free, Lanes::held, Lanes::stopped})
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", lanes " << static_cast<int>(lanesAre));
    hz::base::Executor lanes;
    if (lanesAre == Lanes::stopped) lanes.layout().stop();
    std::optional<hz::test::HeldLane> heldLayout, heldFiles;
    if (lanesAre == Lanes::held) {
      heldLayout.emplace(lanes.layout());
      heldFiles.emplace(lanes.io());
    }
    MindMapDocument map = doc;
    if (c.picture) map.rootNode.children[4].children[7].imageUrl = QStringLiteral("missing-picture.png");
    const QString text = QString::fromUtf8(map.toJsonText());
    PageHost h;
    auto params = [&] {
      hz::seams::MindMapEditorParams p;
      p.content = text;
      p.title = QStringLiteral("循环系统");
      p.readOnly = true;
      return p;
    };
    OpenOptions o;
    o.title = QStringLiteral("循环系统");
    auto reading = std::make_shared<MapTextReading>(text, o, lanesAre == Lanes::none ? nullptr : &lanes);
    heldLayout.reset();
    heldFiles.reset();
    hz::seams::MindMapEditorParams withReading = params();
    withReading.reading = reading;
    EditorPageServices laidOver = h.services();
    if (lanesAre == Lanes::free) laidOver.canvas.layout = &lanes.layout();
    auto ahead = h.open(std::move(withReading), std::move(laidOver));
    auto itself = h.open(params(), h.services());
    ASSERT_TRUE(reading->taken());
    EXPECT_EQ(ahead->canvas()->treeLayout().lastStats().built, c.built);
    EXPECT_GT(itself->canvas()->treeLayout().lastStats().built, 1000);
    const auto& a = ahead->canvas()->scene().cards();
    const auto& b = itself->canvas()->scene().cards();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].cardRect(), b[i].cardRect()) << i;
    EXPECT_EQ(ahead->currentText(), itself->currentText());
    EXPECT_FALSE(ahead->hasUnsavedWork());
    // The draft version the reading took off the window's thread is the one the page takes.
    EXPECT_FALSE(ahead->editorSession().recoveryBaseVersion().isEmpty());
    EXPECT_EQ(ahead->editorSession().recoveryBaseVersion(), itself->editorSession().recoveryBaseVersion());
  }
}

// The first state of a large map read ahead is recorded beside its reading, off the window's
// thread: undoing the first edits gives the map back as it was opened, field for field, and as
// saved.
TEST(EditorPageRoad, UndoAfterTheFirstEditOfAMapReadAheadRestoresItAsOpened) {
  MindMapDocument map;
  map.rootNode = RavelNode("r", "循环系统");
  map.title = QStringLiteral("循环系统");
  for (int i = 0; i < 12; ++i) {
    RavelNode branch("b" + QString::number(i), "第 " + QString::number(i) + " 章");
    if (i == 5) branch.isExpanded = false;
    for (int j = 0; j < 100; ++j) {
      RavelNode leaf(QString("t%1_%2").arg(i).arg(j), QString("*ACE* 抑制剂 %1-%2").arg(i).arg(j));
      if (j % 17 == 0) leaf.tags = QStringList{QStringLiteral("考点")};
      if (j % 23 == 0) leaf.qeltAnnotations.push_back(QeltAnnotation::create(QeltType::vok, QStringLiteral("要点 %1").arg(j)));
      branch.children.push_back(std::move(leaf));
    }
    map.rootNode.children.push_back(std::move(branch));
  }
  map.floatingNodes.push_back(RavelNode("f", "浮动"));
  RavelSummary summary;
  summary.id = "s";
  summary.parentId = "b3";
  summary.startNodeId = "t3_0";
  summary.endNodeId = "t3_4";
  summary.summaryNode = RavelNode("st", "小结");
  map.summaries.push_back(summary);
  const QString text = QString::fromUtf8(map.toJsonText());
  OpenOptions o;
  o.title = QStringLiteral("循环系统");
  const QByteArray opened = openDocument(text, o)->document.toJsonText();

  PageHost h;
  auto reading = std::make_shared<MapTextReading>(text, o);
  hz::seams::MindMapEditorParams p;
  p.content = text;
  p.title = QStringLiteral("循环系统");
  p.store = hz::test::storeOf([](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; });
  p.reading = reading;
  auto page = h.open(std::move(p), h.services());
  ASSERT_TRUE(reading->taken());
  EXPECT_FALSE(reading->takeRecord());  // the page took it
  ASSERT_FALSE(page->isReadOnly());
  ASSERT_EQ(page->document().toJsonText(), opened);
  const int opening = page->state().undoCount();
  ASSERT_EQ(opening, 1);  // the state as opened, alone

  struct Edit {
    const char* name;
    std::function<void(MindMapDocument&)> change;
  };
  const Edit edits[] = {
      {"a topic's text", [](MindMapDocument& d) { d.rootNode.children[3].children[7].text = QStringLiteral("改过"); }},
      {"a topic added", [](MindMapDocument& d) { d.rootNode.children[9].children.push_back(RavelNode("new", "新")); }},
      {"a branch unfolded", [](MindMapDocument& d) { d.rootNode.children[5].isExpanded = true; }},
      {"a summary's topic", [](MindMapDocument& d) { d.summaries[0].summaryNode.text = QStringLiteral("总结"); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.change(page->document());
    page->state().commit();
    ASSERT_EQ(page->state().undoCount(), opening + 1);
    EXPECT_NE(page->document().toJsonText(), opened);
    EXPECT_TRUE(page->state().isModified());
    page->undo();
    EXPECT_EQ(page->state().undoCount(), opening);
    EXPECT_EQ(page->document().toJsonText(), opened);
    EXPECT_FALSE(page->state().isModified());
  }
}

// A large map read ahead is drawn first as laid out on the worker, its layout checked only
// after that frame: the frame is the one of a page that read the text itself, and what the
// user does right after (scroll to a far topic, type into it, save, undo) gives the same.
TEST(EditorPageRoad, AMapReadAheadShowsBeforeItsLayoutIsCheckedAndActsAsOneReadByThePage) {
  MindMapDocument map = largeCirculationMap();
  const QString text = QString::fromUtf8(map.toJsonText());
  const QString title = QStringLiteral("循环系统");
  OpenOptions o;
  o.title = title;
  const QByteArray opened = openDocument(text, o)->document.toJsonText();
  const QString far = QStringLiteral("t11_99");

  hz::base::Executor lanes;
  PageHost h;
  QStringList saved[2];
  auto open = [&](int which, std::shared_ptr<MapTextReading> reading) {
    hz::seams::MindMapEditorParams p;
    p.content = text;
    p.title = title;
    p.reading = std::move(reading);
    p.store = hz::test::storeOf([&saved, which](QString json) -> hz::base::Task<std::optional<QString>> {
      saved[which] << json;
      co_return std::nullopt;
    });
    EditorPageServices s = h.services();
    s.canvas.layout = &lanes.layout();
    // Not waited for: the first frame is the one grabbed below.
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &h.host);
    page->setGeometry(QRect(QPoint(0, 0), h.host.size()));
    page->show();
    return page;
  };
  auto placesOf = [](const MindMapCanvas& canvas) {
    std::vector<std::pair<QString, QRectF>> places;
    for (const auto& card : canvas.scene().cards()) places.emplace_back(card.node->id, card.cardRect());
    return places;
  };
  // The user acts before the check ran (every event of the page's first moments is still
  // queued), or after it.
  for (const bool checkedFirst : {false, true}) {
    SCOPED_TRACE(checkedFirst ? "after the check" : "before the check");
    for (QStringList& s : saved) s.clear();
    auto reading = std::make_shared<MapTextReading>(text, o, &lanes);
    auto ahead = open(0, reading);
    auto itself = open(1, nullptr);
    ASSERT_TRUE(reading->taken());
    ASSERT_EQ(ahead->canvas()->treeLayout().walks(), 0u);  // nothing laid out on the window's thread

    // A frame before the check, and the places once it ran: the check changes none.
    EXPECT_EQ(ahead->canvas()->grab().toImage(), itself->canvas()->grab().toImage());
    const auto shownFirst = placesOf(*ahead->canvas());
    ASSERT_EQ(shownFirst, placesOf(*itself->canvas()));
    if (checkedFirst) {
      ASSERT_TRUE(waitUntil([&] { return ahead->canvas()->treeLayout().walks() > 0; }));
      EXPECT_EQ(ahead->canvas()->treeLayout().lastStats().built, 0);
      EXPECT_EQ(placesOf(*ahead->canvas()), shownFirst);
    }

    // A far topic is placed, and drawn where the view is taken to.
    const auto& a = ahead->canvas()->scene();
    const auto& b = itself->canvas()->scene();
    ASSERT_GE(a.cardIndex(far), 0);
    EXPECT_EQ(a.cards()[static_cast<size_t>(a.cardIndex(far))].cardRect(),
              b.cards()[static_cast<size_t>(b.cardIndex(far))].cardRect());
    for (auto* page : {ahead.get(), itself.get()}) page->canvas()->fitViewToCenter(far);
    EXPECT_EQ(ahead->canvas()->grab().toImage(), itself->canvas()->grab().toImage());
    EXPECT_EQ(ahead->canvas()->treeLayout().walks() > 0, checkedFirst);

    // Typing into the far topic, then undoing it.
    for (auto* page : {ahead.get(), itself.get()}) {
      page->startEditing(far);
      QTest::keyClicks(page->canvas()->editor(), QStringLiteral(" and a much longer text"));
      page->finishEditing();
    }
    EXPECT_EQ(ahead->document().toJsonText(), itself->document().toJsonText());
    EXPECT_NE(ahead->document().toJsonText(), opened);
    EXPECT_EQ(placesOf(*ahead->canvas()), placesOf(*itself->canvas()));
    EXPECT_EQ(ahead->canvas()->grab().toImage(), itself->canvas()->grab().toImage());
    for (auto* page : {ahead.get(), itself.get()}) page->undo();
    EXPECT_EQ(ahead->document().toJsonText(), opened);
    EXPECT_EQ(itself->document().toJsonText(), opened);
    EXPECT_EQ(placesOf(*ahead->canvas()), shownFirst);
    EXPECT_EQ(ahead->canvas()->grab().toImage(), itself->canvas()->grab().toImage());

    // A save then writes the whole map.
    EXPECT_TRUE(awaitTask(ahead->save(false)));
    EXPECT_TRUE(awaitTask(itself->save(false)));
    ASSERT_EQ(saved[0].size(), 1);
    ASSERT_EQ(saved[1].size(), 1);
    EXPECT_EQ(saved[0][0], saved[1][0]);
    EXPECT_EQ(openDocument(saved[0][0], o)->document.toJsonText(), opened);
  }
}

// Quitting stores the text still being typed into every open writable page.
TEST(EditorPageRoad, EmergencyFlushStoresTheTextBeingTyped) {
  hz::test::NotesFixture f;
  hz::engine::ui::WindowUi ui(f.engine());
  MindMapEditorPages pages(f.engine(), ui);
  QStringList saved;
  hz::kit::test::Host host(false, QSize(900, 600));
  auto* layout = new QVBoxLayout(&host);
  hz::seams::MindMapEditorParams p;
  p.content = kSmallMap;
  p.title = QStringLiteral("心脏");
  p.store = hz::test::storeOf([&saved](QString json) -> hz::base::Task<std::optional<QString>> {
    saved << json;
    co_return std::nullopt;
  });
  hz::seams::MindMapEditorParams untouched = p;
  auto* page = static_cast<RavelMindMapEditor*>(pages.createEditor(std::move(p)).release());
  auto* other = static_cast<RavelMindMapEditor*>(pages.createEditor(std::move(untouched)).release());
  layout->addWidget(page);
  layout->addWidget(other);
  QTest::qWait(20);
  page->startEditing(QStringLiteral("a"));
  QTest::keyClicks(page->canvas()->editor(), QStringLiteral("xyz"));
  awaitTask(pages.flushAll());
  ASSERT_EQ(saved.size(), 1);  // the unchanged page stores nothing
  EXPECT_TRUE(saved[0].contains(QStringLiteral("左心xyz")));
  // Typing goes on after the flush.
  EXPECT_EQ(page->canvas()->editingId(), QStringLiteral("a"));
  delete page;
  delete other;
}

// Leaving: without changes at once; with changes the question, whose answers keep the page,
// drop the changes or store them (a failed store keeps the page).
TEST(EditorPageLeaving, AsksOnlyAboutUnsavedChangesAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    bool change;
    const char* answer;  // nullptr: no question expected
    bool saveFails;
    bool leaves;
    int saves;
  };
  const Case cases[] = {
      {"untouched", false, nullptr, false, true, 0},
      {"cancel", true, "取消", false, false, 0},
      {"discard", true, "不保存", false, true, 0},
      {"save", true, "保存并退出", false, true, 1},
      {"save fails", true, "保存并退出", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    int saves = 0;
    QString last;
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    p.store = hz::test::storeOf([&, fails = c.saveFails](QString json) -> hz::base::Task<std::optional<QString>> {
      ++saves;
      last = json;
      if (fails) co_return QStringLiteral("磁盘已满");
      co_return std::nullopt;
    });
    auto page = h.open(std::move(p), h.services());
    if (c.change) {
      page->edits().addChild(QStringLiteral("a"));
      QTest::keyClicks(page->canvas()->editor(), QStringLiteral("new"));
    }
    hz::kit::test::Running<bool> exit([](RavelMindMapEditor* pg) -> hz::base::Task<bool> {
      co_await pg->handleExitAttempt();
      co_return true;
    }(page.get()));
    if (c.answer) {
      ASSERT_TRUE(press(page.get(), QString::fromUtf8(c.answer)));
    }
    ASSERT_TRUE(exit.wait());
    EXPECT_EQ(h.closed, c.leaves);
    EXPECT_EQ(page->hasLeft(), c.leaves);
    EXPECT_EQ(saves, c.saves);
    if (c.saves && !c.saveFails) {
      EXPECT_TRUE(last.contains(QStringLiteral("\"new\"")));
    }
    if (c.saveFails) {
      EXPECT_TRUE(h.toasted(QStringLiteral("保存失败: 磁盘已满")));
    }
    // A page that stays keeps what was typed.
    if (!c.leaves && c.change) {
      EXPECT_TRUE(page->hasUnsavedWork());
    }
  }
}

// A read-only page takes no editing key, never stores and never asks on leaving; a stored
// map that does not read opens read-only rather than as an empty map a save would store.
TEST(EditorPageReadOnly, KeysDoNothingAndNothingIsStored) {
  struct Case {
    const char* name;
    QString content;
    bool readOnlyParam;
  };
  const Case cases[] = {
      {"opened read-only", kSmallMap, true},
      {"damaged map", QStringLiteral(R"({"rootNode":{"id":"r","text":5}})"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    int saves = 0;
    hz::seams::MindMapEditorParams p;
    p.content = c.content;
    p.title = QStringLiteral("心脏");
    p.readOnly = c.readOnlyParam;
    p.store = hz::test::storeOf([&](QString) -> hz::base::Task<std::optional<QString>> {
      ++saves;
      co_return std::nullopt;
    });
    auto page = h.open(std::move(p), h.services());
    ASSERT_TRUE(page->isReadOnly());
    EXPECT_EQ(page->openError().has_value(), !c.readOnlyParam);
    const QByteArray before = page->currentText();
    MindMapCanvas* canvas = page->canvas();
    canvas->selectSingleNode(page->document().rootNode.id);
    for (auto [k, m] : {std::pair{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier},
                        {Qt::Key_F2, Qt::NoModifier}, {Qt::Key_X, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
                        {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}}) {
      key(canvas, k, m);
    }
    QTest::qWait(50);
    EXPECT_EQ(page->currentText(), before);
    EXPECT_TRUE(canvas->editingId().isEmpty());
    page->edits().addChild(page->document().rootNode.id);
    EXPECT_EQ(page->currentText(), before);
    EXPECT_FALSE(awaitTask(page->save(true)));
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(h.toasted(QStringLiteral("文档已保存")));
    EXPECT_EQ(page->frame().saveStatusText(), QStringLiteral("只读"));
    EXPECT_TRUE(page->frame().readOnlyChip()->isVisible());
    EXPECT_FALSE(page->frame().undoButton()->isVisible());
    awaitTask(page->emergencyFlush());
    EXPECT_EQ(saves, 0);
    awaitTask(page->handleExitAttempt());
    EXPECT_TRUE(h.closed);
  }
}

// Keys that reach the canvas while a dialog covers the window (focus left behind it) belong
// to the dialog: nothing is added behind it; once it is closed the keys edit again.
TEST(EditorPageKeys, ADialogOverThePageTakesItsKeys) {
  PageHost h;
  hz::seams::MindMapEditorParams p;
  p.content = kSmallMap;
  p.title = QStringLiteral("心脏");
  auto page = h.open(std::move(p), h.services());
  MindMapCanvas* canvas = page->canvas();
  const QString first = page->document().rootNode.children[0].id;
  canvas->selectSingleNode(first);
  const QByteArray before = page->currentText();
  auto* route = new hz::kit::GlassRoute(page.get(), hz::kit::GlassRoute::Options{});
  route->open();
  ASSERT_EQ(hz::kit::GlassRoute::topRoute(page.get()), route);
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Delete}) key(canvas, k);
  EXPECT_EQ(page->currentText(), before);
  EXPECT_TRUE(canvas->editingId().isEmpty());
  delete route;
  key(canvas, Qt::Key_Return);
  EXPECT_EQ(page->document().rootNode.children.size(), 2u);
}

// Exports go through the host's save panel into the chosen file, in the chosen format, and
// leave the document's saved state alone; save-as writes the .qmind wrapper.
TEST(EditorPageExport, FilesThroughTheSavePanel) {
  QTemporaryDir dir;
  struct Case {
    const char* format;
    const char* file;
    QByteArray head;
    bool holdsText;
  };
  const Case cases[] = {
      {"png", "m.png", QByteArray("\x89PNG"), false},
      {"markdown", "m.md", QByteArray("# 心脏"), true},
      {"json", "m.json", QByteArray("{\n  \"rootNode\""), true},
      {"qmind", "m.qmind", QByteArray("{\n  \"format\": \"qmind\""), true},
      {"pdf", "m.pdf", QByteArray("%PDF"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    PageHost h;
    PagePanelHost panel;
    panel.path = dir.filePath(QString::fromLatin1(c.file));
    panel.format = QString::fromLatin1(c.format);
    EditorPageServices s = h.services();
    s.messenger = &panel.pair.second();
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    p.store = hz::test::storeOf([](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; });
    auto page = h.open(std::move(p), std::move(s));
    page->edits().addChild(QStringLiteral("a"));
    QTest::keyClicks(page->canvas()->editor(), QStringLiteral("export-me"));
    page->finishEditing();
    ASSERT_TRUE(page->isModified());
    awaitTask(page->files().openExport());
    EXPECT_EQ(panel.calls, 1);
    const QByteArray bytes = readPageBytes(panel.path);
    EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(24).toStdString();
    EXPECT_EQ(bytes.contains("export-me"), c.holdsText);
    EXPECT_EQ(page->files().lastWrittenPath(), panel.path);
    EXPECT_TRUE(page->isModified());
  }

  PageHost h;
  PagePanelHost panel;
  panel.path = dir.filePath(QStringLiteral("copy.qmind"));
  panel.format = QStringLiteral("qmind");
  EditorPageServices s = h.services();
  s.messenger = &panel.pair.second();
  hz::seams::MindMapEditorParams p;
  p.content = kSmallMap;
  p.title = QStringLiteral("心脏");
  auto page = h.open(std::move(p), std::move(s));
  page->edits().addChild(QStringLiteral("a"));
  QTest::keyClicks(page->canvas()->editor(), QStringLiteral("typed"));
  // Save-as while typing writes the typed text.
  awaitTask(page->files().saveAsQmind());
  const QByteArray file = readPageBytes(panel.path);
  EXPECT_TRUE(file.contains("\"format\": \"qmind\""));
  EXPECT_TRUE(file.contains("typed"));
  // The copy is not the note: the page still holds unsaved work.
  EXPECT_TRUE(page->hasUnsavedWork());
}

// The file commands: 新建 asks and starts a clean map; 打开 and 导入 replace the map and
// count as not yet saved into the note; an empty file changes nothing; e-mail.
TEST(EditorPageFiles, NewOpenImportAndMail) {
  QTemporaryDir dir;
  const QString locked = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"旧图","children":[{"id":"a","text":"甲"}]},"title":"旧图",)"
      R"("boundaries":[{"id":"b1","parentId":"r","startNodeId":"a","endNodeId":"a"}],"passwordHash":"%1","customThemeColor":4294901760,)"
      R"("isRainbowMode":true,"canvasGridStyle":2,"drawingStrokes":[{"id":"s1","points":[{"x":1,"y":2}],"color":4278190080,"strokeWidth":1,"tool":"pen","isHighlighter":false}]})")
                             .arg(passwordDigest(QStringLiteral("abcd")));

  // 新建: 取消 keeps everything, 确定新建 leaves nothing of the old map.
  for (const char* answer : {"取消", "确定新建"}) {
    SCOPED_TRACE(answer);
    PageHost h;
    hz::seams::MindMapEditorParams p;
    p.content = locked;
    p.title = QStringLiteral("旧图");
    auto page = h.open(std::move(p), h.services());
    // The map is locked: it opens with its password.
    hz::kit::AppGlassTextField* password = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (password = h.host.findChild<hz::kit::AppGlassTextField*>(QStringLiteral("passwordField"))) != nullptr;
    }));
    password->setText(QStringLiteral("abcd"));
    ASSERT_TRUE(press(page.get(), QStringLiteral("打开")));
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingPassword() && !h.host.findChild<hz::kit::AppGlassTextField*>(); }));
    const QByteArray before = page->currentText();
    hz::kit::test::Running<bool> run([](RavelMindMapEditor* pg) -> hz::base::Task<bool> {
      co_await pg->files().newMap();
      co_return true;
    }(page.get()));
    ASSERT_TRUE(press(page.get(), QString::fromUtf8(answer)));
    ASSERT_TRUE(run.wait());
    if (QString::fromUtf8(answer) == QStringLiteral("取消")) {
      EXPECT_EQ(page->currentText(), before);
      continue;
    }
    const MindMapDocument& d = page->document();
    EXPECT_EQ(d.rootNode.text, QStringLiteral("中心主题"));
    EXPECT_TRUE(d.rootNode.children.empty());
    EXPECT_TRUE(d.boundaries.empty());
    EXPECT_TRUE(d.drawingStrokes.empty());
    EXPECT_FALSE(d.passwordHash.has_value());
    EXPECT_FALSE(d.customThemeColor.has_value());
    EXPECT_FALSE(d.isRainbowMode);
    EXPECT_EQ(d.canvasGridStyle, 0);
    EXPECT_EQ(page->title(), QStringLiteral("中心主题"));
    EXPECT_FALSE(page->canUndo());
    EXPECT_TRUE(page->isModified());
    EXPECT_TRUE(h.toasted(QStringLiteral("已新建空白思维导图")));
  }

  struct OpenCase {
    const char* name;
    const char* file;
    QByteArray bytes;
    bool viaImport;
    const char* toast;
    QString rootText;  // empty: unchanged
  };
  const QByteArray qmind = MindMapExportService::generateQmindString(
                               QStringLiteral(R"({"rootNode":{"id":"q","text":"文件图"},"title":"文件图"})"),
                               QStringLiteral("文件图"), RavelNode())
                               .toUtf8();
  const OpenCase opens[] = {
      {"qmind", "a.b.qmind", qmind, false, "已打开衡知册思维簿: a.b.qmind", QStringLiteral("文件图")},
      {"blank", "blank.qmind", QByteArray(" \n\t "), false, "打开的思维簿文件为空", QString()},
      {"damaged", "bad.qmind", QByteArray(R"({"rootNode":{"text":7}})"), false, "打开思维簿失败: ", QString()},
      {"markdown import", "notes.md", QByteArray("# 肺\n## 肺泡\n"), true, "已成功导入: notes.md", QStringLiteral("肺")},
  };
  for (const OpenCase& c : opens) {
    SCOPED_TRACE(c.name);
    PageHost h;
    const QString path = writeFile(dir, QString::fromUtf8(c.file), c.bytes);
    EditorPageServices s = h.services();
    s.pickFile = [path](QWidget*, const QString&, const QString&) { return path; };
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    auto page = h.open(std::move(p), std::move(s));
    const QByteArray before = page->currentText();
    awaitTask(page->files().openPicked(c.viaImport));
    EXPECT_TRUE(h.toasted(QString::fromUtf8(c.toast)));
    if (c.rootText.isEmpty()) {
      EXPECT_EQ(page->currentText(), before);
      EXPECT_FALSE(page->isModified());
    } else {
      EXPECT_EQ(page->document().rootNode.text, c.rootText);
      // Not in the note yet: leaving asks and autosave stores it.
      EXPECT_TRUE(page->isModified());
      EXPECT_FALSE(page->canUndo());
    }
  }

  // E-mail: the mail application gets the encoded outline; without one the draft is copied.
  for (bool mailApp : {true, false}) {
    SCOPED_TRACE(mailApp);
    PageHost h;
    QUrl opened;
    QString copied;
    EditorPageServices s = h.services();
    s.openUrl = [&](const QUrl& u) {
      opened = u;
      return mailApp;
    };
    s.copyText = [&](const QString& t) { copied = t; };
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    auto page = h.open(std::move(p), std::move(s));
    page->files().sendEmail();
    ASSERT_EQ(opened.scheme(), QStringLiteral("mailto"));
    const QString query = QUrl::fromPercentEncoding(opened.query(QUrl::FullyEncoded).toUtf8());
    EXPECT_TRUE(query.startsWith(QStringLiteral("subject=衡知册思维导图: 心脏&body=以下是《心脏》的思维导图大纲：")));
    EXPECT_TRUE(query.contains(QStringLiteral("左心")));
    EXPECT_EQ(copied.isEmpty(), mailApp);
    if (!mailApp) {
      EXPECT_TRUE(copied.startsWith(QStringLiteral("主题：衡知册思维导图: 心脏\n\n")));
      EXPECT_TRUE(h.toasted(QStringLiteral("未检测到默认邮件客户端")));
    }
  }
}

// The view of a map comes back on its next opening; a stored scale out of range is clamped.
TEST(EditorPageView, RestoresTheStoredViewOfTheMap) {
  hz::test::NotesFixture f;
  hz::platform::PreferenceStore& prefs = f.prefs();
  const auto open = [&](PageHost& h) {
    EditorPageServices s = h.services();
    s.prefs = &prefs;
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    return h.open(std::move(p), std::move(s));
  };
  struct Case {
    double scale;
    double expectScale;
  };
  for (const Case& c : {Case{1.5, 1.5}, Case{0.0, 0.2}, Case{99, 3.5}, Case{-2, 0.2}}) {
    SCOPED_TRACE(c.scale);
    prefs.setDouble(QStringLiteral("map_scale_r"), c.scale);
    prefs.setDouble(QStringLiteral("map_dx_r"), 0);
    prefs.setDouble(QStringLiteral("map_dy_r"), 0);
    PageHost h;
    auto page = open(h);
    EXPECT_TRUE(waitUntil([&] { return std::abs(page->canvas()->viewTransform().s - c.expectScale) < 1e-9; }))
        << page->canvas()->viewTransform().s;
  }
  // Closing stores the view; the next opening shows the same one.
  hz::scene::ViewTransform left;
  {
    PageHost h;
    auto page = open(h);
    QTest::qWait(30);
    page->canvas()->zoomIn();
    left = page->canvas()->viewTransform();
  }
  EXPECT_EQ(prefs.getDouble(QStringLiteral("map_scale_r")), left.s);
  EXPECT_EQ(prefs.getDouble(QStringLiteral("map_dx_r")), left.tx);
  PageHost h;
  auto page = open(h);
  EXPECT_TRUE(waitUntil([&] { return page->canvas()->viewTransform() == left; }));
}

// Without a stored view a map opens with its root in the middle at the current scale, and
// says nothing: fitting the whole map, with its toast, is the canvas menu's and Ctrl+0's.
TEST(EditorPageView, WithoutAStoredViewTheRootIsCentredSilently) {
  hz::test::NotesFixture f;
  PageHost h;
  EditorPageServices s = h.services();
  s.prefs = &f.prefs();
  hz::seams::MindMapEditorParams p;
  p.content = kSmallMap;
  p.title = QStringLiteral("心脏");
  auto page = h.open(std::move(p), std::move(s));
  MindMapCanvas* canvas = page->canvas();
  const auto rootOffCentre = [&] {
    const auto root = canvas->nodeSceneRect(QStringLiteral("r"));
    if (!root) return 1e9;
    const QPointF seen = canvas->viewTransform().map(root->center());
    return std::hypot(seen.x() - canvas->width() / 2.0, seen.y() - canvas->height() / 2.0);
  };
  EXPECT_TRUE(waitUntil([&] { return rootOffCentre() < 0.5; })) << rootOffCentre();
  EXPECT_DOUBLE_EQ(canvas->viewTransform().s, 1.0);
  QTest::qWait(50);
  hz::kit::ToastCard* toast = hz::kit::ToastHost::of(canvas)->current();
  EXPECT_EQ(toast, nullptr) << (toast ? toast->message().toStdString() : std::string());
}

// The menu bar's commands reach the page: edits only on a writable page, the view on any.
TEST(EditorPageMenu, CommandsOfTheMenuBarDriveThePage) {
  struct Case {
    const char* name;
    bool readOnly;
    std::vector<const char*> events;
    QStringList childrenAfter;
    bool zoomed;
  };
  const Case cases[] = {
      // A sibling of the child just added and left empty takes that child back instead.
      {"child then sibling", false, {"insert_child_node", "insert_sibling_node"}, {"左心"}, false},
      {"child, text, then sibling", false, {"insert_child_node", "type", "insert_sibling_node"}, {"左心", "右心", ""}, false},
      {"undo and redo", false, {"insert_child_node", "undo", "undo", "redo"}, {"左心", ""}, false},
      {"read-only", true, {"insert_child_node", "insert_sibling_node", "zoom_in"}, {"左心"}, true},
      {"zoom", false, {"zoom_in"}, {"左心"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHost h;
    hz::seams::MindMapEditorParams p;
    p.content = kSmallMap;
    p.title = QStringLiteral("心脏");
    p.readOnly = c.readOnly;
    auto page = h.open(std::move(p), h.services());
    const double scale = page->canvas()->viewTransform().s;
    for (const char* e : c.events) {
      if (QLatin1String(e) == QLatin1String("type")) page->canvas()->textController().setMarkdownText(QStringLiteral("右心"));
      else page->commandsModule().handleMenuEvent(QString::fromLatin1(e));
    }
    EXPECT_EQ(childTexts(page->document().rootNode), c.childrenAfter);
    EXPECT_EQ(page->canvas()->viewTransform().s > scale, c.zoomed);
  }
}

namespace {
struct RecordingWindows : hz::seams::MindMapWindowSeam {
  struct Call {
    QString title;
    std::optional<QString> book, chapter, node, content, path;
    bool isLocal = true;
  };
  std::vector<Call> calls;
  hz::base::Task<bool> openMindMapInNewWindow(QString title, std::optional<QString> book, std::optional<QString> chapter,
                                              std::optional<QString> node, std::optional<QString> content,
                                              std::optional<QString> path, bool isLocal) override {
    calls.push_back({title, book, chapter, node, content, path, isLocal});
    co_return true;
  }
};
}  // namespace

// A note stored while a page lay over the list (an import finished, another window saved)
// is listed when the list shows again.
TEST(EditorPageRoad, TheListShowsNotesStoredWhileItWasCovered) {
  auto notes = std::make_shared<std::vector<LearningNoteEntry>>(
      std::vector<LearningNoteEntry>{{QString(), QString(), QStringLiteral("指南")}});
  hz::kit::test::Host host(false, QSize(800, 600));
  auto* layout = new QVBoxLayout(&host);
  auto* nav = new hz::engine::ui::Navigator(&host);
  layout->addWidget(nav);
  LearningNotesPage::Deps d;
  d.listNotes = [notes]() -> hz::base::Task<std::vector<LearningNoteEntry>> { co_return *notes; };
  auto* list = new LearningNotesPage(std::move(d));
  nav->push(list);
  ASSERT_TRUE(waitUntil([&] { return list->rows().size() == 1; }));
  nav->push(new QWidget);
  ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
  notes->push_back({QStringLiteral("综合医学"), QString(), QStringLiteral("心力衰竭讲义.pdf")});
  nav->pop();
  ASSERT_TRUE(waitUntil([&] { return list->rows().size() == 2; }));
  EXPECT_EQ(list->rows()[1]->text(), QStringLiteral("综合医学 / 心力衰竭讲义.pdf"));
}

// A row's "在新窗口打开" hands the note's address and stored text to a window of its own; a
// list without mind-map windows offers no menu.
TEST(EditorPageRoad, ARowOpensItsNoteInAWindowOfItsOwn) {
  hz::test::NotesFixture f;
  f.signIn();
  auto& store = f.engine().get<hz::seams::NoteStoreSeam>();
  awaitTask(store.saveRavel(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏"), kSmallMap));
  RecordingWindows windows;
  for (bool withWindows : {true, false}) {
    LearningNotesPage::Deps d;
    d.documents = &f.engine().get<hz::notes::NoteDocuments>();
    d.store = &store;
    d.listNotes = []() -> hz::base::Task<std::vector<LearningNoteEntry>> {
      co_return std::vector<LearningNoteEntry>{{QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏")}};
    };
    if (withWindows) d.windows = &windows;
    LearningNotesPage list(std::move(d));
    awaitTask(list.reload());
    ASSERT_EQ(list.rows().size(), 1);
    QMenu* menu = list.rowMenu(0);
    if (!withWindows) {
      EXPECT_EQ(menu, nullptr);
      EXPECT_EQ(list.rows()[0]->contextMenuPolicy(), Qt::DefaultContextMenu);
      continue;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("在新窗口打开"));
    menu->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return windows.calls.size() == 1; }));
    delete menu;
  }
  ASSERT_EQ(windows.calls.size(), 1u);
  const auto& c = windows.calls[0];
  EXPECT_EQ(c.title, QStringLiteral("心脏"));
  EXPECT_EQ(c.book, QStringLiteral("内科"));
  EXPECT_EQ(c.chapter, QStringLiteral("循环"));
  EXPECT_EQ(c.node, QStringLiteral("心脏"));
  EXPECT_EQ(c.content, awaitTask(store.loadRavel(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心脏"))));
  EXPECT_TRUE(c.content.has_value());
  EXPECT_FALSE(c.path.has_value());
  EXPECT_FALSE(c.isLocal);
}

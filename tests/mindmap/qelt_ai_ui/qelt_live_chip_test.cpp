// The progress chip of a background run over an open map: shown while the hub has a status
// for this map, with the texts of each state, gone with the status; never on a read-only page;
// clicks go through it to the canvas.
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "mindmap/qelt_ai_ui/qelt_live_chip.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace hz::mindmap {
namespace {

// The tests post statuses under "r", the id of this map's root node. The page is given no separate
// map id, so the root id is the key under which it has to look for its run.
const QString kChipMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]},"title":"心脏"})");

// The hub's statuses, set by the test.
class StatusLive : public QeltLiveSource {
 public:
  using Listener = std::function<void(const QString&)>;
  // These tests send no updates, so the callback is dropped. The handle is still non-null, so a
  // caller that checks or keeps it sees a live subscription.
  std::shared_ptr<void> subscribe(std::function<void(const QeltLiveUpdate&)>) override {
    return std::make_shared<int>(0);
  }
  std::optional<QeltLiveUpdate> catchUp(const QString&) const override { return std::nullopt; }
  std::optional<QeltLiveStatus> status(const QString& mapId) const override {
    const auto it = statuses.find(mapId);
    return it == statuses.end() ? std::nullopt : std::optional(it->second);
  }
  // The list keeps only a weak reference, so the returned handle is the sole owner of the
  // callback. A page that drops its handle stops being called, with no unsubscribe step.
  std::shared_ptr<void> subscribeStatus(Listener listener) override {
    auto handle = std::make_shared<Listener>(std::move(listener));
    listeners.push_back(handle);
    return handle;
  }
  // The map is changed before anyone is told, so a listener that calls status() from its callback
  // already reads the new value, or nullopt after an erase. Listeners hear only the map id. A
  // callback must not subscribe again, because growing the vector would invalidate this loop.
  void set(const QString& mapId, std::optional<QeltLiveStatus> s) {
    if (s) statuses[mapId] = *s;
    else statuses.erase(mapId);
    // Locking keeps a callback alive for the length of its own call, even if its owner drops the
    // handle meanwhile. Expired entries stay in the list and are passed over.
    for (const auto& weak : listeners)
      if (auto l = weak.lock()) (*l)(mapId);
  }
  // Public, so a test can plant a status without notifying anyone, as the read-only test does
  // before the page exists.
  std::map<QString, QeltLiveStatus> statuses;
  std::vector<std::weak_ptr<Listener>> listeners;
};

class QeltLiveChipPage : public ::testing::Test {
 protected:
  kit::test::Host host{false, QSize(1000, 700)};
  StatusLive live;
  std::unique_ptr<RavelMindMapEditor> page;
  QeltAiPage* ai = nullptr;

  // The chip part is attached last, once the canvas is visible, so the geometry checks run against
  // a canvas with its real size. An ASSERT that fails here leaves only this function, not the
  // calling test.
  void open(bool readOnly = false) {
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [](const QString&, kit::ToastKind) {};
    s.close = [](QWidget*) {};
    seams::MindMapEditorParams p;
    p.content = kChipMap;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    // A widget can have only one layout and Qt refuses a second one, so a layout the host already
    // has is reused.
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // A page added to a shown window is shown from the event loop.
    ASSERT_TRUE(hz::test::waitUntil([this] { return page->canvas()->isVisible(); }, 3000));
    QeltAiServices q;
    q.live = &live;
    q.toast = [](const QString&, kit::ToastKind) {};
    ai = attachQeltAi(*page, std::move(q));
  }
  // The page is a child of the host and is also owned by the unique_ptr. Destroying it while the
  // host still exists takes it off the host's child list, so the host does not delete it a second
  // time.
  void TearDown() override { page.reset(); }
  QeltLiveChip* chip() { return ai->liveChip(); }
};

TEST_F(QeltLiveChipPage, FollowsTheRunOfThisMapUntilItsStatusGoes) {
  open();
  ASSERT_TRUE(chip());
  EXPECT_FALSE(chip()->isVisible());
  struct Step {
    QeltLiveStatus status;
    const char* title;
    bool synced;
  };
  // The status fields are positional. The first two are the numbers of the progress title: 1 and 4
  // give "(1/4)", while 0 and 0 give the preparing text. The third ends the run, and the fourth
  // holds an error, absent in each of these steps.
  const Step steps[] = {
      {{0, 0, false, std::nullopt, {}, {}}, "智能学习准备中…", false},
      {{1, 4, false, std::nullopt, QStringLiteral("关联 1、要点 0、推理 0"), {}}, "智能学习正在深度构建知识网络 (1/4)", false},
      {{4, 4, true, std::nullopt, QStringLiteral("关联 3、要点 1、推理 1"), {}}, "智能学习深度解析已完成", true},
  };
  for (const Step& s : steps) {
    live.set(QStringLiteral("r"), s.status);
    ASSERT_TRUE(chip()->isVisible()) << s.title;
    ASSERT_TRUE(chip()->text());
    EXPECT_EQ(chip()->text()->title, QString::fromUtf8(s.title));
    EXPECT_EQ(chip()->text()->synced, s.synced);
    // At the top of the canvas, centred, 16 below its top, at most 580 wide.
    const QRect g = chip()->geometry();
    // geometry() is relative to the parent widget, so the checks of top and centre mean "within
    // the canvas" only because the canvas is the parent.
    EXPECT_EQ(chip()->parentWidget(), page->canvas());
    EXPECT_EQ(g.top(), 16);
    // One pixel of slack for integer rounding. A 580 wide chip at x 210 on a 1000 wide canvas
    // covers 210 to 789, so its centre is 499 and not 500.
    EXPECT_LE(std::abs(g.center().x() - page->canvas()->width() / 2), 1);
    EXPECT_LE(g.width(), 580);
  }
  // Another map's run leaves it as it is; this map's status going hides it.
  live.set(QStringLiteral("other"), QeltLiveStatus{0, 0, false, QStringLiteral("x"), {}, {}});
  // The other map's status carries an error, so a chip that took it over would no longer show the
  // finished title.
  EXPECT_EQ(chip()->text()->title, QStringLiteral("智能学习深度解析已完成"));
  live.set(QStringLiteral("r"), std::nullopt);
  EXPECT_FALSE(chip()->isVisible());
}

// This status is both finished and failed, and the error decides the badge. childAt() passes over
// widgets that are transparent for the mouse, but also over hidden ones, so its null result means
// something only after the check that the chip is visible.
TEST_F(QeltLiveChipPage, AFailedRunSaysSoAndClicksPassThrough) {
  open();
  live.set(QStringLiteral("r"), QeltLiveStatus{2, 4, true, QStringLiteral("boom"), {}, {}});
  ASSERT_TRUE(chip()->isVisible());
  EXPECT_EQ(chip()->text()->badge, QeltLiveChipText::Badge::error);
  EXPECT_EQ(chip()->text()->subtitle, QStringLiteral("导图本身不受影响，您可继续正常编辑"));
  // What lies under the chip is the canvas, for clicks.
  EXPECT_EQ(page->canvas()->childAt(chip()->geometry().center()), nullptr);
}

TEST_F(QeltLiveChipPage, AReadOnlyPageShowsNoChip) {
  // Planted before the page opens, so the page meets a run already under way. The later set()
  // covers the other path, a status that arrives while the page is open.
  live.statuses[QStringLiteral("r")] = QeltLiveStatus{1, 3, false, std::nullopt, {}, {}};
  open(true);
  ASSERT_TRUE(chip());
  EXPECT_FALSE(chip()->isVisible());
  live.set(QStringLiteral("r"), QeltLiveStatus{2, 3, false, std::nullopt, {}, {}});
  EXPECT_FALSE(chip()->isVisible());
}

// Screenshots of the chip in each state over a map, light and dark (HZ_SHOT_DIR).
TEST(QeltLiveChipShots, EveryStateInBothThemes) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  // The first of each pair becomes part of the file name. Four states in two themes give eight
  // pictures, for example live_chip_running_dark.png.
  const std::pair<const char*, QeltLiveStatus> states[] = {
      {"preparing", {0, 0, false, std::nullopt, {}, {}}},
      {"running", {3, 8, false, std::nullopt, QStringLiteral("关联 3、要点 1、推理 1"), {}}},
      {"finished", {8, 8, true, std::nullopt, QStringLiteral("关联 7、要点 4、推理 3"), {}}},
      {"failed", {2, 8, true, QStringLiteral("timeout"), {}, {}}},
  };
  for (const bool dark : {false, true}) {
    kit::test::Host host(dark, QSize(900, 420));
    StatusLive live;
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.close = [](QWidget*) {};
    seams::MindMapEditorParams p;
    p.content = kChipMap;
    p.title = QStringLiteral("心脏");
    // Declared after the host, so it is destroyed first at the end of each round and leaves the
    // host's child list before the host deletes its children.
    RavelMindMapEditor page(std::move(p), std::move(s), &host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
    ASSERT_TRUE(hz::test::waitUntil([&] { return page.canvas()->isVisible(); }, 3000));
    QeltAiServices q;
    q.live = &live;
    QeltAiPage* ai = attachQeltAi(page, std::move(q));
    for (const auto& [name, status] : states) {
      live.set(QStringLiteral("r"), status);
      // Lets the event loop run between the status change and the grab, so layout and painting
      // still pending are done before the picture is taken.
      QTest::qWait(120);
      ASSERT_TRUE(ai->liveChip()->isVisible());
      const QString path = QDir(dir).filePath(QStringLiteral("live_chip_%1_%2.png").arg(name, dark ? "dark" : "light"));
      // Only the top 110 pixels are saved: the chip starts 16 below the top of the canvas, and the
      // rest would be plain map.
      ASSERT_TRUE(page.canvas()->grab(QRect(0, 0, page.canvas()->width(), 110)).save(path)) << path.toStdString();
    }
    layout->removeWidget(&page);
  }
}

}  // namespace
}  // namespace hz::mindmap

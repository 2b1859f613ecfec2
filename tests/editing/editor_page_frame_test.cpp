#include "editing/ui/editor_page_frame.h"

#include "editing/core/edit_lease_client.h"
#include "editing/ui/save_status_chip.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "fake_document.h"
#include "map_kind.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using hz::editing::EditorPageFrame;
using hz::editing::FrameSlot;
using hz::editing::LeaveChoice;
using hz::test::FakeDocument;
using hz::test::awaitTask;

namespace {

// The opener's store: what it was given, and how often it was told the page left.
struct StoreLog {
  QStringList stored;
  int afterLeave = 0;
};

class LoggingStore final : public hz::editing::DocumentStore {
 public:
  explicit LoggingStore(StoreLog& log) : log_(log) {}
  hz::base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  hz::base::Task<std::optional<QString>> save(QString text) override {
    log_.stored.append(text);
    co_return std::nullopt;
  }
  void afterLeave() override { ++log_.afterLeave; }

 private:
  StoreLog& log_;
};

// A module that writes down what the frame asks of it.
class Recorder final : public hz::editing::EditorModule {
 public:
  Recorder(QString name, QStringList& calls) : name_(std::move(name)), calls_(calls) {}
  void addCommands(hz::engine::CommandScope&) override { calls_ << name_ + ":commands"; }
  void showCommands(const hz::engine::CommandScope&) override { calls_ << name_ + ":show"; }
  void statusChanged() override { calls_ << name_ + ":status"; }
  void readOnlyChanged(bool readOnly) override { calls_ << name_ + (readOnly ? ":readOnly" : ":writable"); }
  hz::base::Task<> firstShown() override {
    calls_ << name_ + ":firstShown";
    co_return;
  }
  void leaving() override { calls_ << name_ + ":leaving"; }

 private:
  QString name_;
  QStringList& calls_;
};

// The lease client of a window: grants (or refuses) every request and writes down what comes back.
class GrantingLease final : public hz::editing::EditLeaseClient {
 public:
  bool grant = true;
  QStringList released;
  hz::base::Task<bool> acquire(QString, QString) override { co_return grant; }
  hz::base::Task<> release(QString key, QString) override {
    released << key;
    co_return;
  }
  void releaseLater(const QString& key, const QString&) override { released << key; }
};

// An editor page on the frame: a fake document in the opener's store, the leave question's
// answer, the draft check's and the modules' calls written down.
class TestPage final : public EditorPageFrame {
 public:
  struct Setup {
    hz::engine::CommandRegistry* commands = nullptr;
    bool askOnEveryRoad = true;
    StoreLog* log = nullptr;
    std::optional<LeaveChoice> answer;
    QStringList* asked = nullptr;
    hz::editing::EditLeaseClient* lease = nullptr;
  };
  explicit TestPage(Setup setup) : EditorPageFrame(paramsOf(setup)), setup_(setup) {
    open(QStringLiteral("page/one"));
  }
  ~TestPage() override { closeFrame(); }

  void open(const QString& key) {
    hz::editing::DocumentSessionParams p;
    p.kind = hz::test::mapKind();
    p.title = QStringLiteral("心脏");
    p.documentKey = key;
    p.openedWithContent = true;
    p.openedText = doc.recorded;
    p.openedContent = doc.recorded;
    if (setup_.log) p.store = std::make_shared<LoggingStore>(*setup_.log);
    hz::editing::DocumentSessionServices s;
    s.lease = setup_.lease;
    Setup* setup = &setup_;
    s.askSave = [setup](QString name) -> hz::base::Task<std::optional<LeaveChoice>> {
      if (setup->asked) *setup->asked << name;
      co_return setup->answer;
    };
    openSession(std::move(p), doc, std::move(s));
  }

  FakeDocument doc;

 private:
  static hz::editing::EditorFrameParams paramsOf(const Setup& s) {
    hz::editing::EditorFrameParams p;
    p.commands = s.commands;
    p.scopeName = QStringLiteral("test_editor");
    p.askOnEveryRoad = s.askOnEveryRoad;
    p.checkDraftOnShow = false;
    p.close = [](QWidget* page) { hz::engine::ui::Navigator::popIfTop(page); };
    return p;
  }
  Setup setup_;
};

// A window with a navigator holding a first page and the editor above it.
struct Window {
  QWidget host;
  hz::engine::ui::Navigator* nav = nullptr;
  QPointer<TestPage> page;

  explicit Window(TestPage::Setup setup) {
    host.resize(800, 600);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    nav = new hz::engine::ui::Navigator(&host);
    layout->addWidget(nav);
    nav->push(new QLabel(QStringLiteral("root")));
    page = new TestPage(setup);
    nav->push(page);
    host.show();
  }
  bool pageGone() const { return nav->depth() == 1 && page.isNull(); }
};

// What opens the page: the window's commands, the store, and the leave question's answer.
struct Opener {
  hz::engine::CommandRegistry registry;
  StoreLog log;
  QStringList asked;
  std::optional<LeaveChoice> answer;
  bool everyRoad;
  Opener(std::optional<LeaveChoice> a, bool every) : answer(a), everyRoad(every) {}
  TestPage::Setup setup() {
    TestPage::Setup s;
    s.commands = &registry;
    s.log = &log;
    s.answer = answer;
    s.asked = &asked;
    s.askOnEveryRoad = everyRoad;
    return s;
  }
};

// The back command, a pop of the page's navigator and the window closing all run the one leave
// flow of the session: unsaved work is asked about once (the page stays while it asks and when
// told to stay), stored when told to save; and on every road out the store hears that the page
// left once it was saved, so a store that uploads after leaving does so however the page closes.
TEST(EditorPageFrame, EveryRoadAwayRunsTheOneLeaveFlow) {
  enum class Road { back, pop, windowClose };
  struct Answer {
    const char* name;
    bool savedBefore;  // saved once, nothing unsaved since
    bool edit;         // unsaved work at the end
    std::optional<LeaveChoice> answer;
    bool goes;
    int stores;
    int afterLeave;
  };
  const std::vector<Answer> answers = {
      {"nothing changed", false, false, std::nullopt, true, 0, 0},
      {"saved before", true, false, std::nullopt, true, 1, 1},
      {"unsaved, save", false, true, LeaveChoice::Save, true, 1, 1},
      {"unsaved, discard", false, true, LeaveChoice::Discard, true, 0, 0},
      {"unsaved, stay", false, true, LeaveChoice::Cancel, false, 0, 0},
  };
  for (Road road : {Road::back, Road::pop, Road::windowClose}) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::to_string(static_cast<int>(road)) + " / " + a.name);
      Opener opener(a.answer, true);
      StoreLog& log = opener.log;
      QStringList& asked = opener.asked;
      Window w(opener.setup());
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
      if (a.savedBefore) {
        w.page->doc.edit(QStringLiteral("{\"v\":1}"));
        ASSERT_EQ(awaitTask(w.page->session().save(false, false)), hz::editing::SaveOutcome::Saved);
      }
      if (a.edit) w.page->doc.edit(QStringLiteral("{\"v\":2}"));

      switch (road) {
        case Road::back:
          (void)awaitTask(w.page->handleExit());
          break;
        case Road::pop:
          EXPECT_EQ(w.nav->pop(), !a.edit) << "a page with unsaved work keeps itself while it asks";
          break;
        case Road::windowClose:
          EXPECT_EQ(w.host.close(), !a.edit) << "a page with unsaved work keeps the window while it asks";
          break;
      }
      const auto gone = [&] { return road == Road::windowClose ? !w.host.isVisible() : w.pageGone(); };
      // A page that stays is still there once every deferred deletion has run.
      if (!a.goes) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(a.goes ? QTest::qWaitFor(gone) : gone(), a.goes);
      if (!a.goes) {
        ASSERT_TRUE(w.page);
        EXPECT_FALSE(w.page->hasLeft());
      }
      EXPECT_EQ(asked.size(), a.edit ? 1 : 0);
      EXPECT_EQ(log.stored.size(), a.stores);
      EXPECT_EQ(log.afterLeave, a.afterLeave);
      if (w.page && !a.goes) {
        // Another road while the page stays asks again.
        (void)w.nav->pop();
        EXPECT_EQ(asked.size(), 2);
      }
    }
  }
}

// Without asking on every road only the back command asks: a pop passes at once.
TEST(EditorPageFrame, OnlyTheBackCommandAsksUnlessEveryRoadIsAsked) {
  Opener opener(LeaveChoice::Cancel, false);
  Window w(opener.setup());
  w.page->doc.edit(QStringLiteral("{\"v\":2}"));
  EXPECT_EQ(awaitTask(w.page->handleExit()), hz::editing::LeaveOutcome::Stayed);
  EXPECT_EQ(opener.asked.size(), 1);
  EXPECT_TRUE(w.nav->pop());
  EXPECT_EQ(opener.asked.size(), 1);
}

// The slots stand from top to bottom in their fixed order, whatever order they are filled in,
// with the side panel right of the body; a slot filled again holds only the new widget.
TEST(EditorPageFrame, TheChromeSlotsStandInTheirOrder) {
  hz::engine::CommandRegistry registry;
  TestPage::Setup setup;
  setup.commands = &registry;
  TestPage page(setup);
  std::map<FrameSlot, QWidget*> filled;
  for (FrameSlot slot : {FrameSlot::dock, FrameSlot::body, FrameSlot::titleBar, FrameSlot::side, FrameSlot::statusBar,
                         FrameSlot::toolbar}) {
    auto* w = new QLabel(QStringLiteral("slot"));
    w->setMinimumSize(40, 30);
    page.setSlot(slot, w);
    filled[slot] = w;
  }
  auto* replaced = new QLabel(QStringLiteral("ribbon"));
  replaced->setMinimumSize(40, 30);
  QPointer<QWidget> old = filled[FrameSlot::toolbar];
  page.setSlot(FrameSlot::toolbar, replaced);
  filled[FrameSlot::toolbar] = replaced;
  page.resize(600, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_FALSE(old && old->isVisible()) << "the replaced widget left the slot";
  EXPECT_EQ(page.slotWidget(FrameSlot::toolbar), replaced);
  const auto top = [&](FrameSlot s) { return filled[s]->geometry().top(); };
  EXPECT_LT(top(FrameSlot::titleBar), top(FrameSlot::toolbar));
  EXPECT_LT(top(FrameSlot::toolbar), top(FrameSlot::body));
  EXPECT_EQ(top(FrameSlot::body), top(FrameSlot::side));
  EXPECT_LT(filled[FrameSlot::body]->geometry().right(), filled[FrameSlot::side]->geometry().left());
  EXPECT_LT(top(FrameSlot::body), top(FrameSlot::statusBar));
  EXPECT_LT(top(FrameSlot::statusBar), top(FrameSlot::dock));
}

// The page's commands are the ones the window finds while it is shown; a key typed into a
// routed field runs its command and never reaches the field, and the field's compositions
// reach the session.
TEST(EditorPageFrame, ThePagesCommandsAndKeysWhileItIsShown) {
  hz::engine::CommandRegistry registry;
  TestPage::Setup setup;
  setup.commands = &registry;
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* page = new TestPage(setup);
  layout->addWidget(page);
  auto* field = new QLineEdit;
  page->setSlot(FrameSlot::body, field);
  int runs = 0;
  ASSERT_TRUE(page->addCommand(QStringLiteral("test_mark"), QStringLiteral("标记"), {QKeySequence(Qt::CTRL | Qt::Key_M)},
                               [&runs] { ++runs; }));
  page->routeKeys(field);
  page->finish();
  EXPECT_EQ(registry.activeScope(), hz::engine::CommandRegistry::kWindowScope);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(registry.activeScope(), page->commands().id());
  field->setFocus();
  QTest::keyClick(field, Qt::Key_M, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(field->text(), QStringLiteral("a"));

  QInputMethodEvent composing(QStringLiteral("xin"), {});
  QApplication::sendEvent(field, &composing);
  EXPECT_TRUE(page->session().isComposing());

  page->hide();
  EXPECT_EQ(registry.activeScope(), hz::engine::CommandRegistry::kWindowScope);
}

// The modules are asked for their commands in the order they were added, shown the session's
// state once the page is composed, run their first steps on the first showing and stop when
// the page leaves. A second document in the page gives the first one's lease back.
TEST(EditorPageFrame, ModulesFollowThePageAndASecondDocumentReturnsTheFirstLease) {
  hz::engine::CommandRegistry registry;
  GrantingLease lease;
  TestPage::Setup setup;
  setup.commands = &registry;
  setup.lease = &lease;
  Window w(setup);
  QStringList calls;
  w.page->addModule(std::make_unique<Recorder>(QStringLiteral("a"), calls));
  w.page->addModule(std::make_unique<Recorder>(QStringLiteral("b"), calls));
  w.page->finish();
  EXPECT_EQ(calls.mid(0, 4), (QStringList{"a:commands", "b:commands", "a:show", "b:show"}));
  EXPECT_TRUE(calls.contains(QStringLiteral("a:writable")));
  EXPECT_TRUE(calls.contains(QStringLiteral("b:status")));

  calls.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls.contains(QStringLiteral("b:firstShown")); }));
  EXPECT_EQ(calls.indexOf(QStringLiteral("a:firstShown")), calls.indexOf(QStringLiteral("b:firstShown")) - 1);

  w.page->open(QStringLiteral("page/two"));
  EXPECT_EQ(lease.released, QStringList{QStringLiteral("page/one")});

  calls.clear();
  w.page->leave();
  EXPECT_EQ(calls.filter(QStringLiteral(":leaving")), (QStringList{"a:leaving", "b:leaving"}));
  EXPECT_TRUE(w.page->hasLeft());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.pageGone(); }));
}

// The title bar's chips show the session's state: the save chip while the page may be written,
// the "只读" chip with its reason while another window holds the document, and the modules are
// shown the state of a second document put in the page.
TEST(EditorPageFrame, TheSessionChipsShowWhetherThePageMayBeWritten) {
  struct Case {
    const char* name;
    bool granted;
    bool readOnly;
    const char* tip;  // of the read-only chip
  };
  const Case cases[] = {
      {"the lease granted", true, false, nullptr},
      {"another window holds it", false, true, "此导图已在另一个窗口中编辑；关闭后重新打开可编辑"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::engine::CommandRegistry registry;
    GrantingLease lease;
    lease.grant = c.granted;
    TestPage::Setup setup;
    setup.commands = &registry;
    setup.lease = &lease;
    TestPage page(setup);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    const EditorPageFrame::SessionChips chips = page.addSessionChips(row);
    page.setSlot(FrameSlot::titleBar, bar);
    QStringList calls;
    page.addModule(std::make_unique<Recorder>(QStringLiteral("m"), calls));
    page.finish();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.isReadOnly(), c.readOnly);
    EXPECT_EQ(chips.chip->isVisible(), !c.readOnly);
    EXPECT_EQ(chips.readOnly->isVisible(), c.readOnly);
    if (c.readOnly) EXPECT_EQ(chips.readOnly->toolTip(), QString::fromUtf8(c.tip));
    EXPECT_EQ(chips.chip->inputs(), page.session().statusInputs());
    EXPECT_TRUE(calls.contains(c.readOnly ? QStringLiteral("m:readOnly") : QStringLiteral("m:writable")));

    calls.clear();
    lease.grant = true;
    page.open(QStringLiteral("page/two"));
    EXPECT_FALSE(page.isReadOnly());
    EXPECT_TRUE(chips.chip->isVisible());
    EXPECT_TRUE(calls.contains(QStringLiteral("m:writable")));
  }
}

}  // namespace

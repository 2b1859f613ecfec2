// The subject space switcher driven offscreen: its rows, counts, active mark and actions,
// where it opens, and each action through its glass dialog into the spaces.
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "spaces_world.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using namespace hz::assistant::test;
using hz::test::waitUntil;

namespace {

// Clicks the pill, waits for the switcher to have a route and then for that route to finish
// opening. Returns nullptr when either wait fails. It accepts whatever route the switcher holds,
// so an earlier popup must be gone before the next call.
SubjectSpaceSwitcherRoute* openSwitcher(SpacesWorld& w) {
  QTest::mouseClick(w.bar->subjectPill(), Qt::LeftButton);
  SubjectSpaceSwitcherRoute* route = nullptr;
  if (!waitUntil([&] { return (route = w.bar->switcher()->route()) != nullptr; })) return nullptr;
  return kit::test::routeOpen(route) ? route : nullptr;
}

// The dialog on top once its entrance has played, or nullptr.
kit::GlassRoute* openDialog(QWidget& host) {
  kit::GlassRoute* route = nullptr;
  // An action is chosen in the popup, which can still be the top route while the dialog is on its
  // way. The popup and a route that is closing are therefore passed over until another one is on
  // top.
  if (!waitUntil([&] {
        route = kit::GlassRoute::topRoute(&host);
        return route && !qobject_cast<SubjectSpaceSwitcherRoute*>(route) && !route->isClosing();
      }))
    return nullptr;
  return kit::test::routeOpen(route) ? route : nullptr;
}

// The texts of the labels of a route (or the window).
QStringList labelsOf(QWidget* in) {
  QStringList out;
  if (!in) return out;
  for (QLabel* l : in->findChildren<QLabel*>()) out << l->text();
  return out;
}
// Unlike labelsOf, this leaves out hidden labels, so a match means the text is visible in the
// window.
QStringList shownLabels(QWidget& host) {
  QStringList out;
  for (QLabel* l : host.findChildren<QLabel*>())
    if (l->isVisible()) out << l->text();
  return out;
}

// Takes nullptr as well, so one check on the field covers a dialog that never opened and a dialog
// without the field.
kit::AppGlassTextField* dialogField(kit::GlassRoute* dialog) {
  return dialog ? dialog->findChild<kit::AppGlassTextField*>(QStringLiteral("subjectSpaceField")) : nullptr;
}

}  // namespace

TEST(SubjectSpaceSwitcher, ListsEverySpaceWithItsCountsAndActions) {
  SpacesWorld w;
  // The active space is the middle one, so a mark that simply fell on the first row would fail.
  // The third space has no sources or artifacts and must still show both counts as 0.
  w.load({space("a", "内科学", 2, 1), space("b", "病理学", 0, 3), space("c", "外科学")}, QStringLiteral("病理学"));
  w.makeBar();
  SubjectSpaceSwitcherRoute* route = openSwitcher(w);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->options().barrierLabel, QStringLiteral("切换科目空间"));
  EXPECT_EQ(route->options().durationMs, 180);
  EXPECT_EQ(route->heading(), QStringLiteral("切换科目研读空间"));

  ASSERT_EQ(route->rows().size(), 3);
  const char* titles[] = {"内科学", "病理学", "外科学"};
  const char* counts[] = {"2 份资料 · 1 项成果", "0 份资料 · 3 项成果", "0 份资料 · 0 项成果"};
  for (int i = 0; i < 3; ++i) {
    SubjectSpaceRow* row = route->rows()[i];
    EXPECT_EQ(row->title(), QString::fromUtf8(titles[i]));
    EXPECT_EQ(row->countsText(), QString::fromUtf8(counts[i]));
    EXPECT_EQ(row->isActive(), i == 1) << titles[i];
    // The getter above could be right while nothing is drawn; this looks for the same text among
    // the visible labels of the window.
    EXPECT_TRUE(shownLabels(w.host).contains(QString::fromUtf8(counts[i])));
  }
  ASSERT_TRUE(route->createAction() && route->renameAction() && route->deleteAction());
  EXPECT_EQ(route->createAction()->text(), QStringLiteral("新建科目空间"));
  EXPECT_EQ(route->renameAction()->text(), QStringLiteral("重命名当前科目「病理学」"));
  EXPECT_EQ(route->deleteAction()->text(), QStringLiteral("删除当前科目空间"));
  EXPECT_TRUE(route->deleteAction()->isDestructive());

  // Under the pill: its left edge (at least 12), 6 below its bottom; 250 wide.
  const QRect pill(w.bar->subjectPill()->mapTo(&w.host, QPoint(0, 0)), w.bar->subjectPill()->size());
  const QRect panel = route->panel()->geometry();
  EXPECT_EQ(panel.left(), std::max(12, pill.left()));
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
  // the gap of 6. A pill at y 10 with height 36 has bottom() 45, which puts the panel at 52.
  EXPECT_EQ(panel.top(), pill.bottom() + 1 + 6);
  EXPECT_EQ(panel.width(), SubjectSpaceSwitcherRoute::kWidth);
  EXPECT_LE(panel.height(), SubjectSpaceSwitcherRoute::kMaxHeight);
}

TEST(SubjectSpaceSwitcher, ALongListScrollsInsideTheLimitAndOneSpaceCannotBeDeleted) {
  SpacesWorld w;
  std::vector<Notebook> many;
  for (int i = 0; i < 12; ++i) many.push_back(space(QString::number(i), QStringLiteral("科目%1").arg(i)));
  // Only the first of the twelve titles is too long for its row. It is also the active one, so the
  // row has to fit the check mark as well.
  many[0].title = QStringLiteral("病理学与病理生理学（第九版）");
  w.load(many, many[0].title);
  w.makeBar();
  SubjectSpaceSwitcherRoute* route = openSwitcher(w);
  ASSERT_TRUE(route);
  // Twelve rows need more than the limit, so the height must equal it exactly, where the short
  // list above only had to stay within it.
  EXPECT_EQ(route->panel()->height(), SubjectSpaceSwitcherRoute::kMaxHeight);
  // A long title shrinks inside its row; the row, and its check mark, stay inside the panel.
  SubjectSpaceRow* longRow = route->rows()[0];
  ASSERT_TRUE(longRow->isActive());
  EXPECT_LE(longRow->mapTo(route->panel(), QPoint(longRow->width(), 0)).x(), SubjectSpaceSwitcherRoute::kWidth);
  // The title has to shrink, but to no less than 80 percent: 13.5 * 0.8 = 10.8, so the shown size
  // lies from 10.8 up to, but not including, 13.5.
  EXPECT_LT(longRow->titleText()->shownFontSize(), 13.5);
  EXPECT_GE(longRow->titleText()->shownFontSize(), 13.5 * 0.8);
  route->close();
  // openSwitcher takes any route the switcher still holds, so without this wait it could return
  // the popup that is closing, with the old rows.
  ASSERT_TRUE(waitUntil([&] { return w.bar->switcher()->route() == nullptr; }));

  // The list is replaced under the same bar, so the next popup has to build its rows and actions
  // from the spaces as they are now.
  w.load({space("a", "内科学")}, QStringLiteral("内科学"));
  route = openSwitcher(w);
  ASSERT_TRUE(route);
  EXPECT_TRUE(route->renameAction());
  EXPECT_EQ(route->deleteAction(), nullptr) << "the only space stays";
}

TEST(SubjectSpaceSwitcher, TappingARowSwitchesToThatSpace) {
  SpacesWorld w;
  w.load({space("a", "内科学"), space("b", "病理学")}, QStringLiteral("内科学"));
  w.makeBar();
  // Turned on first so that the test can see the tap leave this mode; picking a space means
  // studying that one subject.
  w.chat->setAllSubjectsMode(true);
  SubjectSpaceSwitcherRoute* route = openSwitcher(w);
  ASSERT_TRUE(route);
  QTest::mouseClick(route->rows()[1], Qt::LeftButton);
  // The switch finishes some time after the click, so the test waits for the new active title
  // before it reads the mode, the pill and the toast.
  ASSERT_TRUE(waitUntil([&] { return w.active() == QStringLiteral("病理学"); }));
  EXPECT_FALSE(w.chat->isAllSubjectsMode());
  EXPECT_EQ(w.bar->subjectTitle(), QStringLiteral("病理学"));
  ASSERT_FALSE(w.toasts.empty());
  EXPECT_EQ(w.toasts.back().text, QStringLiteral("已切换至「病理学」研读空间")) << "the bar shows the spaces' toasts";
  EXPECT_EQ(w.toasts.back().kind, kit::ToastKind::Success);
  EXPECT_TRUE(waitUntil([&] { return w.bar->switcher()->route() == nullptr; })) << "the popup closed";
}

TEST(SubjectSpaceSwitcher, CreateAsksForANameAndSwitches) {
  SpacesWorld w;
  w.load({space("a", "内科学"), space("b", "病理学")}, QStringLiteral("内科学"));
  w.makeBar();

  struct Case {
    const char* name;
    const char* typed;
    const char* button;
    QStringList expected;
    QString active;
  };
  // The cases share one world and run in this order, each starting from what the last one left.
  // Typed text is trimmed: three blanks become empty and create nothing, while " 病理学 " matches the
  // existing title and only activates it. A new subject goes to the front of the list, so the
  // expected titles check the order too.
  const Case cases[] = {
      {"cancelled", "眼科学", "取消", {"内科学", "病理学"}, "内科学"},
      {"blank", "   ", "创建并切换", {"内科学", "病理学"}, "内科学"},
      {"an existing title is reused", " 病理学 ", "创建并切换", {"内科学", "病理学"}, "病理学"},
      {"a new subject", " 眼科学 ", "创建并切换", {"眼科学", "内科学", "病理学"}, "眼科学"},
  };
  for (const Case& c : cases) {
    SubjectSpaceSwitcherRoute* route = openSwitcher(w);
    ASSERT_TRUE(route) << c.name;
    QTest::mouseClick(route->createAction(), Qt::LeftButton);
    kit::GlassRoute* dialog = openDialog(w.host);
    kit::AppGlassTextField* field = dialogField(dialog);
    ASSERT_TRUE(field) << c.name;
    EXPECT_EQ(field->options().hintText, QStringLiteral("请输入科目名称...")) << c.name;
    EXPECT_TRUE(field->options().autofocus) << c.name;
    const QStringList labels = labelsOf(dialog);
    EXPECT_TRUE(labels.contains(QStringLiteral("新建科目研读空间"))) << c.name;
    EXPECT_TRUE(labels.contains(QStringLiteral(
        "输入科目名称（如：精神病学、内科学、病理学），该空间生成的题目与闪卡将自动归入对应科目复习库：")))
        << c.name;
    field->setText(QString::fromUtf8(c.typed));
    ASSERT_TRUE(kit::test::pressAction(dialog, QString::fromUtf8(c.button))) << c.name;
    // Dialog and popup must both be gone before the result is read, and the next round then starts
    // with a fresh popup.
    ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == nullptr; })) << c.name;
    auto titles = [&w] {
      QStringList out;
      for (const Notebook& n : w.store.list) out << n.title;
      return out;
    };
    // The result is ignored on purpose, since the checks below report the actual values. For the
    // cancelled and blank cases the condition holds at once, so only the fixed pause after it
    // would reveal a space that is created late.
    waitUntil([&] { return titles() == c.expected && w.active() == c.active; }, 1000);
    QTest::qWait(300);  // nothing more arrives
    EXPECT_EQ(titles(), c.expected) << c.name;
    EXPECT_EQ(w.active(), c.active) << c.name;
  }
}

TEST(SubjectSpaceSwitcher, RenameStartsFromTheCurrentTitle) {
  SpacesWorld w;
  w.load({space("a", "内科学", 1), space("b", "病理学")}, QStringLiteral("内科学"));
  w.makeBar();
  SubjectSpaceSwitcherRoute* route = openSwitcher(w);
  ASSERT_TRUE(route);
  QTest::mouseClick(route->renameAction(), Qt::LeftButton);
  kit::GlassRoute* dialog = openDialog(w.host);
  kit::AppGlassTextField* field = dialogField(dialog);
  ASSERT_TRUE(field);
  // The field is filled with the active title, unlike the create dialog, which offers just a hint.
  EXPECT_EQ(field->text(), QStringLiteral("内科学"));
  EXPECT_EQ(field->options().hintText, QStringLiteral("请输入新的科目名称"));
  EXPECT_TRUE(labelsOf(dialog).contains(QStringLiteral("重命名科目空间")));
  field->setText(QStringLiteral("内科学（第十版）"));
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("保存")));
  ASSERT_TRUE(waitUntil([&] { return w.active() == QStringLiteral("内科学（第十版）"); }));
  // Looked up by id: the rename changes the title of the same notebook, and its one source, a0,
  // stays with it, so no new space has taken its place.
  EXPECT_EQ(w.store.byId(QStringLiteral("a"))->title, QStringLiteral("内科学（第十版）"));
  EXPECT_EQ(w.store.byId(QStringLiteral("a"))->sources.size(), 1u);
  EXPECT_EQ(w.bar->subjectTitle(), QStringLiteral("内科学（第十版）"));
}

TEST(SubjectSpaceSwitcher, DeleteAsksFirstAndOnlyYesDeletes) {
  SpacesWorld w;
  w.load({space("a", "内科学"), space("b", "病理学")}, QStringLiteral("内科学"));
  w.makeBar();
  const QString question =
      QStringLiteral("确定要删除「内科学」研读空间吗？（已同步至复习库与闪卡中心的题目和闪卡不会被删除）");

  SubjectSpaceSwitcherRoute* route = openSwitcher(w);
  ASSERT_TRUE(route);
  QTest::mouseClick(route->deleteAction(), Qt::LeftButton);
  kit::GlassRoute* dialog = openDialog(w.host);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(labelsOf(dialog).contains(question));
  EXPECT_TRUE(labelsOf(dialog).contains(QStringLiteral("删除科目空间")));
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("取消")));
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == nullptr; }));
  // Cancelling should have no effect, so there is no event to wait for. The loop runs a little
  // longer to let a stray deletion show up before the store is counted.
  w.settle();
  EXPECT_EQ(w.store.list.size(), 2u);
  EXPECT_FALSE(w.toastTexts().contains(QStringLiteral("已删除「内科学」空间")));

  // The cancelled dialog left nothing behind to reuse, so the second attempt goes through pill,
  // popup and dialog from the start.
  route = openSwitcher(w);
  ASSERT_TRUE(route);
  QTest::mouseClick(route->deleteAction(), Qt::LeftButton);
  dialog = openDialog(w.host);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("确认删除")));
  // The toast is the signal that the deletion is through. The store, the active space and the pill
  // are read only after it, and the remaining space must have become active by itself.
  ASSERT_TRUE(waitUntil([&] { return w.toastTexts().contains(QStringLiteral("已删除「内科学」空间")); }));
  EXPECT_EQ(w.store.list.size(), 1u);
  EXPECT_EQ(w.active(), QStringLiteral("病理学"));
  EXPECT_EQ(w.bar->subjectTitle(), QStringLiteral("病理学"));
}

// The table's colour pickers and the long press on a cell, driven offscreen: each picked
// colour is one step of the table; a long press selects a cell (a merge whole) and a move
// widens the range; a read-only table does neither.
#include "kit/kit_test_host.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_paint.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/ui/color_dropdown.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace hz::mindmap {
namespace {

using hz::richtext::MarkdownColorTextEditingController;
using hz::test::waitUntil;
using Picker = QeltTableEditor::Picker;

// Both colours carry alpha FF: the checks compare whole QRgb values, so a colour that came back
// with another alpha would not match.
constexpr QRgb kRed = 0xFFDC2626u;
constexpr QRgb kYellow = 0xFFFDE68Au;

// A cell's markup after `format` ran over its whole text.
QString markupWith(const QString& markup, const std::function<void(MarkdownColorTextEditingController&)>& format) {
  // The expected markup comes from the same kind of controller that is tested elsewhere for its
  // spans, so the cases compare cell texts without spelling out the colour syntax.
  MarkdownColorTextEditingController c;
  c.setMarkdownText(markup);
  // The end of the selection is read from the controller after the markup is set, so it counts the
  // controller's own text; a single space gives the range 0 to 1.
  c.setSelection({0, static_cast<int>(c.text().size())});
  format(c);
  return c.markdownText();
}

// Two columns, three body rows: (a, b), (x, y), (z, empty).
QString tableJson(const QString& a, const QString& b, const std::function<void(AnnotationTable&)>& tweak = {}) {
  AnnotationTable t;
  t.columns = {QStringLiteral("A"), QStringLiteral("B")};
  t.rows = {{a, b}, {QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("z"), QString()}};
  // The tweak sees the filled table before it becomes JSON, so it can add merges or a colour. The
  // default is an empty function, and calling one would throw, hence the test.
  if (tweak) tweak(t);
  return t.toJsonText();
}

// Sends one mouse event to the field of `key`, with `at` in editor coordinates. `key` stays the
// pressed cell even when `at` lies over another one, as Qt keeps sending moves to the widget that
// took the press. The key must name a cell that has a field, because the pointer is used
// unchecked.
void press(QeltTableEditor& editor, const QString& key, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QWidget* viewport = editor.cellField(key)->viewport();
  const QPointF local = viewport->mapFrom(&editor, at);
  // A move has no button that caused it, so it reports NoButton; the held button travels in
  // `buttons`, which is the state after the event and therefore empty on a release.
  QMouseEvent e(type, local, viewport->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

// The editor is a child of `host` but owned by the unique_ptr. Members are destroyed in reverse
// order, so `host` has to stay declared before `editor`: otherwise the host would delete its child
// first and the pointer would delete it again.
class TableColors : public ::testing::Test {
 protected:
  kit::test::Host host{false, QSize(600, 400)};
  std::unique_ptr<QeltTableEditor> editor;
  QStringList steps;

  // Can be called repeatedly in one test: the earlier editor is replaced and the list restarts
  // with the opening JSON. A size of 1 therefore means that nothing was committed, and 2 means one
  // step.
  void open(const QString& json) {
    QeltAnnotation a(QStringLiteral("t1"), QeltType::tesk, QString());
    a.tableData = json;
    editor = std::make_unique<QeltTableEditor>(a, TableFont{}, false, &host);
    editor->show();
    steps = {json};
    QObject::connect(editor.get(), &QeltTableEditor::committed, [this](const QString& j) { steps << j; });
  }
  // Parses the last JSON handed out, not the editor's live state, so a change that was shown but
  // not committed fails the checks. Before a commit it yields the opening table.
  AnnotationTable stored() { return readAnnotationTable(steps.last()).table; }
};

TEST_F(TableColors, EachPickerWritesItsColourAsOneStep) {
  const QString red = markupWith(QStringLiteral("血压"), [](auto& c) { c.applyColorSpan(kRed); });
  struct Case {
    const char* name;
    QString a;              // cell (0, 0), the focused one
    Picker picker;
    bool clear;             // 清除格式 rather than a colour
    std::function<void(const AnnotationTable&)> check;
  };
  // The text cases start with a caret and no selection, so the colour must reach the whole cell.
  // The clearing cases start from coloured markup and must end at the bare text, with no span left
  // behind.
  const Case cases[] = {
      {"text colour over the whole cell", QStringLiteral("血压"), Picker::textColor, false,
       [&](const AnnotationTable& t) { EXPECT_EQ(t.cell(0, 0), red); }},
      {"text colour cleared", red, Picker::textColor, true,
       [](const AnnotationTable& t) { EXPECT_EQ(t.cell(0, 0), QStringLiteral("血压")); }},
      {"highlight on an empty cell gives it a space", QString(), Picker::highlight, false,
       [](const AnnotationTable& t) {
         EXPECT_EQ(t.cell(0, 0), markupWith(QStringLiteral(" "), [](auto& c) { c.applyBgColorSpan(kYellow); }));
       }},
      {"highlight cleared", markupWith(QStringLiteral("血压"), [](auto& c) { c.applyBgColorSpan(kYellow); }),
       Picker::highlight, true, [](const AnnotationTable& t) { EXPECT_EQ(t.cell(0, 0), QStringLiteral("血压")); }},
      {"table colour", QStringLiteral("血压"), Picker::tableColor, false,
       [](const AnnotationTable& t) { EXPECT_EQ(t.customColor, std::optional<QRgb>(kYellow)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(tableJson(c.a, QStringLiteral("心率")));
    // Nothing is clicked here: a new editor already focuses the first body cell, and the text
    // pickers act on that cell.
    ASSERT_EQ(editor->state().focusedKey(), QStringLiteral("cell_0_0"));
    hz::kit::ColorDropdown* panel = editor->openColorPicker(c.picker);
    ASSERT_TRUE(panel);
    if (c.clear) panel->clearFormatting();
    else panel->chooseColor(c.picker == Picker::textColor ? kRed : kYellow);
    // Checked before `check` runs, since stored() would otherwise read the opening JSON and a
    // missing commit would look like a wrong colour.
    ASSERT_EQ(steps.size(), 2);
    c.check(stored());
    // The other cell is untouched.
    EXPECT_EQ(stored().cell(0, 1), QStringLiteral("心率"));
  }
}

// Choosing nullopt and clearing are different actions: the first leaves the red in place and the
// list at 1, the second removes it and brings the list to 2.
TEST_F(TableColors, TheTableColourIsClearedAndTheAutomaticEntryChangesNothing) {
  open(tableJson(QStringLiteral("a"), QStringLiteral("b"), [](AnnotationTable& t) { t.customColor = kRed; }));
  ASSERT_EQ(editor->pickerCurrent(Picker::tableColor), std::optional<QRgb>(kRed));
  editor->openColorPicker(Picker::tableColor)->chooseColor(std::nullopt);
  EXPECT_EQ(steps.size(), 1);
  editor->openColorPicker(Picker::tableColor)->clearFormatting();
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(stored().customColor, std::nullopt);
  // With no stored colour the picker falls back to the light page's default accent, so what it
  // shows is not proof that the table has a colour of its own.
  EXPECT_EQ(editor->pickerCurrent(Picker::tableColor), std::optional<QRgb>(defaultTableAccent(false)));
}

TEST_F(TableColors, PickersShowTheFocusedSelectionsColours) {
  const QString red = markupWith(QStringLiteral("血压"), [](auto& c) { c.applyColorSpan(kRed); });
  open(tableJson(red, QStringLiteral("心率")));
  // A caret alone has no colour of its own; a selection shows its first character's.
  EXPECT_EQ(editor->pickerCurrent(Picker::textColor), std::optional<QRgb>(0xFF000000u));
  // The same red cell now answers red instead of black, because the picker reads the selected
  // characters and no longer a bare caret.
  editor->cellField(QStringLiteral("cell_0_0"))->selectAll();
  EXPECT_EQ(editor->pickerCurrent(Picker::textColor), std::optional<QRgb>(kRed));
  // The span sets only the text colour; a highlight that is absent is reported as nullopt, not as
  // a default colour.
  EXPECT_EQ(editor->pickerCurrent(Picker::highlight), std::nullopt);
  // A cell without its own colour shows the page's text colour (black on a light page).
  editor->cellField(QStringLiteral("cell_0_1"))->setFocus();
  QTest::mouseClick(editor->cellField(QStringLiteral("cell_0_1"))->viewport(), Qt::LeftButton);
  // The text selected in cell (0, 0) is red, so the focus is confirmed first: the black below then
  // belongs to cell (0, 1).
  ASSERT_EQ(editor->state().focusedKey(), QStringLiteral("cell_0_1"));
  EXPECT_EQ(editor->pickerCurrent(Picker::textColor), std::optional<QRgb>(0xFF000000u));
}

TEST_F(TableColors, ThePickersAreTableCommands) {
  open(tableJson(QStringLiteral("a"), QStringLiteral("b")));
  const QStringList ids = QeltTableEditor::commandIds();
  for (const char* id : {"table_text_color", "table_highlight", "table_color"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(ids.contains(QString::fromLatin1(id)));
    ASSERT_TRUE(editor->runCommand(QString::fromLatin1(id)));
    // runCommand only returns a bool, so the panel is looked up among the host's descendants.
    auto* panel = host.findChild<hz::kit::ColorDropdown*>();
    ASSERT_TRUE(panel);
    panel->clearFormatting();
    // The panel has to leave the host before the next id runs, or findChild could return the
    // previous command's panel and hide a command that opens none.
    ASSERT_TRUE(waitUntil([&] { return host.findChild<hz::kit::ColorDropdown*>() == nullptr; }, 3000));
  }
}

// Runs press, hold, move, release and merge for each kind of cell, and checks the selection after
// the hold and again after the release.
TEST_F(TableColors, ALongPressSelectsACellOrAMergeAndAMoveWidensIt) {
  struct Case {
    const char* name;
    int row, col;  // where the press is held (row -1: the header)
    QStringList held;
    // The expected size of `steps` after the merge command, opening JSON included: 1 means no
    // commit, 2 means one.
    int mergeSteps;  // one cell, or a range with the header, merges nothing
  };
  const Case cases[] = {
      {"a body cell", 2, 1, {QStringLiteral("cell_2_1")}, 1},
      {"a merged cell", 1, 1,
       {QStringLiteral("cell_0_0"), QStringLiteral("cell_0_1"), QStringLiteral("cell_1_0"), QStringLiteral("cell_1_1")}, 2},
      {"a header cell", -1, 0, {QStringLiteral("header_0")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The merge covers rows 0 to 1 and columns 0 to 1, both ends included, so the covered cell (1,
    // 1) resolves to the anchor (0, 0).
    open(tableJson(QStringLiteral("a"), QStringLiteral("b"), [](AnnotationTable& t) { t.merges = {{0, 0, 1, 1}}; }));
    const auto [anchorRow, anchorCol] = editor->state().anchorOf(c.row, c.col);
    // A covered cell has no field to receive events, so the press goes to the anchor's field; a
    // negative row selects the header's key instead.
    const QString key = anchorRow < 0 ? tableHeaderKey(anchorCol) : tableCellKey(anchorRow, anchorCol);
    const QPointF at = editor->cellRect(anchorRow, anchorCol).center();
    const std::optional<QString> focusBefore = editor->state().focusedKey();
    press(*editor, key, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Completes the hold directly, so the test needs no real delay. It must come after the press
    // and before the move, because a move during the hold cancels it.
    editor->runOutHold();
    ASSERT_FALSE(editor->state().selectedCells.isEmpty());
    // The order counts in this comparison: a held merge is listed row by row.
    EXPECT_EQ(editor->state().selectedCells, c.held);
    // Moving to the last body cell of column 1 widens the range from the held cell.
    press(*editor, key, QEvent::MouseMove, editor->cellRect(2, 1).center(), Qt::LeftButton);
    press(*editor, key, QEvent::MouseButtonRelease, editor->cellRect(2, 1).center(), Qt::NoButton);
    const QStringList after = editor->state().selectedCells;
    EXPECT_TRUE(after.contains(QStringLiteral("cell_2_1")));
    for (const QString& k : c.held) EXPECT_TRUE(after.contains(k)) << k.toStdString();
    // The range's starting cell is dropped on release, so a later move cannot go on widening it.
    EXPECT_FALSE(editor->state().anchorRow.has_value());
    EXPECT_EQ(editor->state().focusedKey(), focusBefore);
    EXPECT_EQ(steps.size(), 1);  // a selection is no step
    // A merge of the held range is then one step.
    ASSERT_TRUE(editor->runCommand(QStringLiteral("table_merge_cells")));
    // From the merged cell the range grows to rows 0 to 2 in both columns and merges, giving 2.
    // The body case ends on the cell it began with and the header case includes a header, so both
    // stay at 1.
    EXPECT_EQ(steps.size(), c.mergeSteps);
  }
}

TEST_F(TableColors, APressThatMovesOrAReadOnlyTableSelectsNothing) {
  open(tableJson(QStringLiteral("a"), QStringLiteral("b")));
  const QPointF at = editor->cellRect(2, 0).center();
  press(*editor, QStringLiteral("cell_2_0"), QEvent::MouseButtonPress, at, Qt::LeftButton);
  // Nine pixels of movement before the hold is complete are enough to give it up, so running it
  // out afterwards selects nothing.
  press(*editor, QStringLiteral("cell_2_0"), QEvent::MouseMove, at + QPointF(0, 9), Qt::LeftButton);
  editor->runOutHold();
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  // Ends the first gesture, so the read-only part starts with no button held.
  press(*editor, QStringLiteral("cell_2_0"), QEvent::MouseButtonRelease, at, Qt::NoButton);

  editor->setReadOnly(true);
  press(*editor, QStringLiteral("cell_2_0"), QEvent::MouseButtonPress, at, Qt::LeftButton);
  editor->runOutHold();
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  press(*editor, QStringLiteral("cell_2_0"), QEvent::MouseButtonRelease, at, Qt::NoButton);
  // A read-only table refuses the picker with a null pointer, and the next check shows that no
  // panel was left in the host either.
  EXPECT_EQ(editor->openColorPicker(Picker::textColor), nullptr);
  EXPECT_EQ(host.findChild<hz::kit::ColorDropdown*>(), nullptr);
  EXPECT_EQ(steps.size(), 1);
}

// Screenshots of the text colour picker over a table, light and dark (HZ_SHOT_DIR).
TEST(TableColorShots, TextColourPicker) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    kit::test::Host host(dark, QSize(520, 520));
    QeltAnnotation a(QStringLiteral("t1"), QeltType::tesk, QString());
    a.tableData = tableJson(QStringLiteral("血压"), QStringLiteral("心率"));
    QeltTableEditor editor(a, TableFont{14}, dark, &host);
    editor.move(20, 20);
    editor.show();
    QWidget* control = editor.cellField(QStringLiteral("cell_0_0"));
    for (const Picker which : {Picker::textColor, Picker::tableColor}) {
      hz::kit::ColorDropdown* panel = editor.openColorPicker(which, control);
      ASSERT_TRUE(panel);
      // The pause lets the panel settle before the grab; the one after closing keeps it out of the
      // next picture.
      QTest::qWait(400);
      // Two pickers on two backgrounds give four files, for example
      // table_text_color_picker_light.png and table_table_color_picker_dark.png.
      const QString name = QStringLiteral("table_%1_picker_%2.png")
                               .arg(which == Picker::textColor ? "text_color" : "table_color", dark ? "dark" : "light");
      ASSERT_TRUE(host.grab().save(QDir(dir).filePath(name)));
      panel->clearFormatting();
      QTest::qWait(300);
    }
  }
}

}  // namespace
}  // namespace hz::mindmap

// Keys typed while a study card's own text field has the focus go to the field, or to what
// the keyboard table names for a card being typed, never to the map: not even through window
// shortcuts with the same keys (the menu bar carries the page's commands' keys).
#include "cards_page.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "kit/ui/glass_route.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using cardspage::CardsPage;

namespace {

// Reads the card's text from the document itself, not from the field on screen, so it shows what
// was really stored. Topic a must exist and carry at least one card, since neither is checked
// here.
QString storedCardText(RavelMindMapEditor& page) {
  return page.document().findNode(QStringLiteral("a"))->qeltAnnotations[0].content;
}

// Counts the node itself plus each subtree under it, so a leaf gives 1 and a root with two
// childless topics gives 3. It follows children only.
int mapTopicCount(const RavelNode& n) {
  int count = 1;
  for (const RavelNode& c : n.children) count += mapTopicCount(c);
  return count;
}

class CardFieldKeys : public CardsPage {
 protected:
  QStringList fired;  // window shortcuts that went off

  // The window's shortcuts for the page's commands, as the menu bar sets them.
  void addWindowShortcuts() {
    // Each id is both the command that is run and the name noted in `fired`.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"insert_child_node", QKeySequence(Qt::Key_Tab)},
        {"insert_sibling_node", QKeySequence(Qt::Key_Return)},
        {"delete", QKeySequence(Qt::Key_Delete)},
        {"edit_topic", QKeySequence(Qt::Key_F2)},
        {"select_all", QKeySequence(QStringLiteral("Ctrl+A"))},
        {"copy", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"paste_plain_text", QKeySequence(QStringLiteral("Ctrl+Shift+V"))},
        {"edit_hyperlink", QKeySequence(QStringLiteral("Ctrl+K"))},
        {"add_callout", QKeySequence(QStringLiteral("Ctrl+Shift+M"))},
        {"zoom_reset", QKeySequence(QStringLiteral("Ctrl+0"))},
        {"format_bold", QKeySequence(QStringLiteral("Ctrl+B"))},
        {"shortcut_guide", QKeySequence(QStringLiteral("Ctrl+Shift+Q"))},
    };
    // The action belongs to the host window. The lambda notes the name and also runs the command,
    // so a shortcut that wrongly goes off shows in `fired` and in the map as well.
    for (const auto& [id, keys] : shortcuts) {
      auto* action = new QAction(&host);
      action->setShortcut(keys);
      action->setShortcutContext(Qt::WindowShortcut);
      const QString name = QString::fromLatin1(id);
      QObject::connect(action, &QAction::triggered, &host, [this, name] {
        fired << name;
        page->commandsModule().scope().run(name);
      });
      // A QAction's shortcut works only once the action is added to a widget; having a parent is
      // not enough.
      host.addAction(action);
    }
  }

  // Opens the card 联系 of 左心 for typing with the caret at `caret`.
  AnnotationTextEditor* typeInCard(int caret) {
    // Topic a is selected first, and the key test later expects exactly this selection to be left.
    canvas()->selectSingleNode(QStringLiteral("a"));
    page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
    AnnotationTextEditor* field = canvas()->annotationEditor();
    // Keys sent through the window go to the focus widget, so a key sent before the field has the
    // focus would test something else. Null means no field or no focus within two seconds.
    if (!field || !hz::test::waitUntil([&] { return QApplication::focusWidget() == field; }, 2000)) return nullptr;
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(caret);
    field->setTextCursor(cursor);
    return field;
  }
};

// Runs every row on a freshly opened page: note the state, type one key through the window, then
// check that at most the field changed.
TEST_F(CardFieldKeys, KeysTypedInACardFieldReachTheFieldNotTheMap) {
  struct Case {
    const char* name;
    QKeyCombination key;
    int caret;              // where the caret stands in "联系" before the key
    const char* typedText;  // the field's text afterwards
    bool stillEditing;
  };
  // Several rows use keys with nothing to do at their caret, such as backspace at 0 or delete at
  // 2, because a key the field has no use for is the likeliest to be passed on. Delete at 0
  // removes 联 and leaves 系.
  const Case cases[] = {
      {"a letter", Qt::Key_X, 2, "联系x", true},
      {"space", Qt::Key_Space, 2, "联系 ", true},
      {"backspace at the start", Qt::Key_Backspace, 0, "联系", true},
      {"delete at the end", Qt::Key_Delete, 2, "联系", true},
      {"delete inside", Qt::Key_Delete, 0, "系", true},
      {"tab", Qt::Key_Tab, 2, "联系\t", true},
      {"shift+tab", Qt::ShiftModifier | Qt::Key_Backtab, 2, "联系", true},
      {"right arrow at the end", Qt::Key_Right, 2, "联系", true},
      {"f2", Qt::Key_F2, 2, "联系", true},
      {"ctrl+a", Qt::ControlModifier | Qt::Key_A, 2, "联系", true},
      {"ctrl+c", Qt::ControlModifier | Qt::Key_C, 2, "联系", true},
      {"ctrl+shift+v", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_V, 2, "联系", true},
      {"ctrl+k", Qt::ControlModifier | Qt::Key_K, 2, "联系", true},
      {"ctrl+shift+m", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_M, 2, "联系", true},
      {"ctrl+0", Qt::ControlModifier | Qt::Key_0, 2, "联系", true},
      {"shift+enter breaks the line", Qt::ShiftModifier | Qt::Key_Return, 2, "联系\n", true},
      {"a brace", Qt::ShiftModifier | Qt::Key_BraceRight, 2, "联系}", true},
      // The table's own key for a card being typed: Enter ends it.
      {"enter ends the card", Qt::Key_Return, 2, "联系", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture object is shared by all rows, so names from an earlier row would fail this one.
    fired.clear();
    open();
    addWindowShortcuts();
    const int topics = mapTopicCount(page->document().rootNode);
    const QString topicText = node(QStringLiteral("a")).text;
    const int before = steps();
    AnnotationTextEditor* field = typeInCard(c.caret);
    ASSERT_TRUE(field);
    // Through the window, as the platform delivers a key: shortcuts are looked up first.
    QTest::keyClick(host.windowHandle(), c.key.key(), c.key.keyboardModifiers());
    // The row for Enter reads the field after its editing has ended, so this relies on the widget
    // outliving the editing.
    EXPECT_EQ(field->toPlainText(), QString::fromUtf8(c.typedText));
    EXPECT_EQ(page->cards().editingAnnotationId().isEmpty(), !c.stillEditing);
    EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(mapTopicCount(page->document().rootNode), topics);
    EXPECT_EQ(node(QStringLiteral("a")).text, topicText);
    // This is the id of a topic being typed, which is separate from the card's editing id checked
    // above; F2 reaching the map would set it.
    EXPECT_TRUE(page->selection().editingId().isEmpty());
    EXPECT_EQ(page->selection().ids(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(hz::kit::GlassRoute::topRoute(page.get()), nullptr);
    // Holds also for the rows that changed the text: typing alone records no document step while
    // the card is still open.
    EXPECT_EQ(steps(), before);
    // Called by hand so that the next row can open a new page. The framework calls it once more
    // after the last row, so it has to bear a second call.
    TearDown();
  }
}

// The counterpart of the test above: with the focus on the canvas the same shortcuts do go off.
// Without this, an empty `fired` could just mean that they were never set up.
TEST_F(CardFieldKeys, WindowShortcutsGoOffOutsideTheCard) {
  open();
  addWindowShortcuts();
  canvas()->setFocus();
  ASSERT_TRUE(hz::test::waitUntil([&] { return QApplication::focusWidget() == canvas(); }, 2000));
  QTest::keyClick(host.windowHandle(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(fired, QStringList{QStringLiteral("shortcut_guide")});
}

TEST_F(CardFieldKeys, CtrlBInACardFieldFormatsTheCardTextOnce) {
  open();
  addWindowShortcuts();
  const QString topicText = node(QStringLiteral("a")).text;
  AnnotationTextEditor* field = typeInCard(0);
  ASSERT_TRUE(field);
  QTextCursor cursor = field->textCursor();
  // The anchor stays at 0 and the caret moves to 1, which selects 联 alone.
  cursor.setPosition(1, QTextCursor::KeepAnchor);
  field->setTextCursor(cursor);
  QTest::keyClick(host.windowHandle(), Qt::Key_B, Qt::ControlModifier);
  // The expected markup comes from a separate controller given the same text and range, so the
  // test does not depend on how bold is written.
  hz::richtext::MarkdownColorTextEditingController expected;
  expected.setMarkdownText(QStringLiteral("联系"));
  expected.setSelection({0, 1});
  expected.toggleBold();
  // If the toggle did nothing, the comparison below would pass without any formatting.
  ASSERT_NE(expected.markdownText(), QStringLiteral("联系"));
  EXPECT_EQ(storedCardText(*page), expected.markdownText());
  EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(node(QStringLiteral("a")).text, topicText);
  EXPECT_FALSE(node(QStringLiteral("a")).isBold);
}

}  // namespace

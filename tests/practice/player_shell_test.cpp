/*
 * Puts a small page on a PlayerShell and watches where its keys and commands go. The page
 * registers three commands with the shell and offers it each key press first; a command that runs
 * is noted in runs, and a key the shell declines in passedOn, so each test reads the routing from
 * these two lists. One test follows the command scope through showing, hiding and deleting the
 * page, the other the routing rules.
 */
#include "engine/command_registry.h"
#include "practice/ui/player_shell.h"
#include "support/test_env.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace hz::practice {
namespace {

// A page on the shell, as a player page stands on it.
class Page : public QWidget {
 public:
  Page(engine::CommandRegistry* registry, QWidget* parent = nullptr) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    field = new QLineEdit(this);
    new QVBoxLayout(this);
    layout()->addWidget(field);
    shell = std::make_unique<PlayerShell>(this, registry, QStringLiteral("test_player"));
    // The function before the action says whether the command is enabled. It reads canMove when
    // asked, so a test can switch the command without adding it again; the empty function given to
    // the other two leaves them enabled.
    shell->add(QStringLiteral("next"), QStringLiteral("下一题"), {QKeySequence(Qt::Key_Right)}, [this] { return canMove; },
               [this] { runs << QStringLiteral("next"); });
    shell->add(QStringLiteral("reveal"), QStringLiteral("揭晓答案"), {QKeySequence(Qt::Key_Space)}, {},
               [this] { runs << QStringLiteral("reveal"); });
    shell->add(QStringLiteral("star"), QStringLiteral("收藏"), {QKeySequence(Qt::Key_S)}, {},
               [this] { runs << QStringLiteral("star"); });
  }
  QStringList runs;
  QStringList passedOn;
  bool canMove = true;
  QLineEdit* field = nullptr;
  std::unique_ptr<PlayerShell> shell;

 protected:
  // The shell has the first say; only a key it declines is recorded and goes on to QWidget, so one
  // press never lands in both lists.
  void keyPressEvent(QKeyEvent* e) override {
    if (shell->handleKey(e)) return;
    passedOn << QKeySequence(e->keyCombination()).toString();
    QWidget::keyPressEvent(e);
  }
};

// Sends the event straight to the widget, whichever one has the focus, and returns after it is
// handled, so the lists can be checked on the next line.
void press(QWidget* w, Qt::Key key, bool autoRepeat = false, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, m, QString(), autoRepeat);
  QApplication::sendEvent(w, &e);
}

TEST(PlayerShell, ItsScopeIsActiveWhileThePageIsShownAndTheShownPageHasTheFocus) {
  engine::CommandRegistry registry;
  QWidget window;
  window.resize(300, 200);
  new QVBoxLayout(&window);
  auto* page = new Page(&registry, &window);
  window.layout()->addWidget(page);
  EXPECT_FALSE(page->shell->commands().isActive());
  window.show();
  // A widget has the focus only in the active window, so the focus check below depends on this
  // activation.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_TRUE(page->shell->commands().isActive());
  EXPECT_TRUE(hz::test::waitUntil([&] { return page->hasFocus(); }));
  page->hide();
  EXPECT_FALSE(page->shell->commands().isActive());
  page->show();
  EXPECT_TRUE(page->shell->commands().isActive());
  // The window's commands see the page's while it is active.
  EXPECT_TRUE(registry.run(QStringLiteral("star")));
  EXPECT_EQ(page->runs, QStringList{QStringLiteral("star")});
  delete page;  // its scope goes with it
  EXPECT_FALSE(registry.run(QStringLiteral("star")));
}

TEST(PlayerShell, RoutesKeysToEnabledCommandsAsThePageAsks) {
  // A player has no registry of its own: without the window's it is refused.
  EXPECT_THROW(Page(nullptr), std::invalid_argument);
  engine::CommandRegistry registry;
  // Declared after the registry so that it is destroyed first: the shell's scope goes before the
  // registry it belongs to.
  Page page(&registry);
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  press(&page, Qt::Key_Right);
  press(&page, Qt::Key_S);
  EXPECT_EQ(page.runs, (QStringList{QStringLiteral("next"), QStringLiteral("star")}));
  page.canMove = false;
  press(&page, Qt::Key_Right);  // disabled: passed on
  EXPECT_EQ(page.passedOn, QStringList{QStringLiteral("Right")});
  page.canMove = true;

  page.runs.clear();
  page.passedOn.clear();
  KeyRouting routing;
  routing.only = {QStringLiteral("next"), QStringLiteral("reveal")};
  routing.ignoreAutoRepeat = true;
  routing.skipWhileTyping = true;
  // Answers with the id of the command to run, or an empty string for no special key. Return
  // counts with or without the keypad modifier, but any other modifier, such as Shift, rules it
  // out.
  routing.special = [](const QKeyEvent& e) {
    return e.key() == Qt::Key_Return && !(e.modifiers() & ~Qt::KeypadModifier) ? QStringLiteral("reveal") : QString();
  };
  page.shell->setKeyRouting(routing);
  press(&page, Qt::Key_S);                          // not among the page's keys
  press(&page, Qt::Key_Right, true);                // held
  press(&page, Qt::Key_Return);                     // the special key
  press(&page, Qt::Key_Return, false, Qt::ShiftModifier);
  EXPECT_EQ(page.runs, QStringList{QStringLiteral("reveal")});
  // The three are S, the held Right and Shift+Return; only the plain Return ran a command.
  EXPECT_EQ(page.passedOn.size(), 3);
  // A text field with the focus keeps its keys.
  page.field->setFocus();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.field->hasFocus(); }));
  // The press goes to the page itself, so it is the shell's look at the focused field that stops
  // it, not Qt's delivery: runs stays at one entry.
  press(&page, Qt::Key_Right);
  EXPECT_EQ(page.runs.size(), 1);
  page.setFocus();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.hasFocus(); }));
  // The same key runs again once the field has lost the focus, so the routing had only been paused
  // by it.
  press(&page, Qt::Key_Right);
  EXPECT_EQ(page.runs.last(), QStringLiteral("next"));
}

}  // namespace
}  // namespace hz::practice

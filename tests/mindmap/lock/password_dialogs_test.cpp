/*
 * Runs the password dialogs on a real, shown widget and plays the user: a coroutine opens a
 * dialog, the test finds it among the host's children, fills fields, clicks buttons and polls for
 * the result. Outcomes are read from three places: the toast on screen, a flag or optional the
 * coroutine sets when it ends, and the lock's callback. Each round has to end its toast and wait
 * for its dialog to go, because the next round searches the same host and would otherwise find
 * what the last one left.
 */
#include "mindmap/lock_ui/editor_password_dialogs.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/lock/editor_password_lock.h"
#include "base/async_scope.h"
#include "support/test_env.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using hz::kit::AppGlassDialogAction;
using hz::kit::AppGlassTextField;
using hz::kit::GlassDialogRoute;
using hz::mindmap::EditorPasswordLock;
using hz::mindmap::PasswordLockTexts;
using hz::test::waitUntil;

namespace {

class PasswordDialogsTest : public ::testing::Test {
 protected:
  // Declared before scope, so it is destroyed after it; the spawned coroutines hold a raw pointer
  // to this widget.
  QWidget host;
  hz::base::AsyncScope scope;

  void SetUp() override {
    host.resize(700, 600);
    host.show();
  }
  // Null when no dialog appears before the wait runs out, so callers assert on the result before
  // using it.
  GlassDialogRoute* route() {
    GlassDialogRoute* r = nullptr;
    waitUntil([&] { return (r = host.findChild<GlassDialogRoute*>()) != nullptr; });
    QTest::qWait(350);  // the entrance
    return r;
  }
  // Matches the whole label and gives null when no button has it, which the tests also use to
  // prove that a button is absent.
  static AppGlassDialogAction* action(GlassDialogRoute* r, const QString& label) {
    for (auto* a : r->findChildren<AppGlassDialogAction*>())
      if (a->text() == label) return a;
    return nullptr;
  }
  static AppGlassTextField* field(GlassDialogRoute* r, const char* name) {
    return r->findChild<AppGlassTextField*>(QString::fromLatin1(name));
  }
  QString lastToast() {
    auto* t = hz::kit::ToastHost::of(&host)->current();
    return t ? t->message() : QString();
  }
  // Ends the toast on screen, so the next one shows at once.
  void dropToast() {
    // Two refusals in a row can carry the same text: "abc" and four spaces both give tooShort.
    // Without this, the second check would pass on the first one's toast.
    auto* toasts = hz::kit::ToastHost::of(&host);
    toasts->expireCurrent();
    waitUntil([&] { return !toasts->current(); }, 2000);
  }
  void gone() { waitUntil([&] { return !host.findChild<GlassDialogRoute*>(); }, 1500); }
};

TEST_F(PasswordDialogsTest, SetPasswordKeepsTheDialogOnBadInputAndSaysItDoesNotEncrypt) {
  int applied = 0;
  std::optional<QString> appliedHash;
  EditorPasswordLock lock([&](std::optional<QString> h) {
    ++applied;
    appliedHash = h;
  });
  bool done = false;
  // The lambda captures nothing and takes pointers as arguments: arguments are copied into the
  // coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement.
  scope.spawn([](QWidget* h, EditorPasswordLock* l, bool* d) -> hz::base::Task<> {
    co_await hz::mindmap::handleDocumentEncryption(h, l, QColor(Qt::blue));
    *d = true;
  }(&host, &lock, &done));
  GlassDialogRoute* r = route();
  ASSERT_TRUE(r);
  // The dialog is honest about what the lock does.
  bool explained = false;
  for (auto* label : r->findChildren<QLabel*>()) explained |= label->text().contains(QStringLiteral("不是加密"));
  EXPECT_TRUE(explained);

  struct Step {
    const char* password;
    const char* confirm;
    QString toast;
  };
  // Four spaces are long enough as typed but count as too short, since the length is taken after
  // trimming.
  const Step refused[] = {{"abc", "abc", PasswordLockTexts::tooShort()},
                          {"    ", "    ", PasswordLockTexts::tooShort()},
                          {"abcd", "abce", PasswordLockTexts::mismatch()}};
  for (const Step& s : refused) {
    field(r, "passwordField")->setText(QString::fromUtf8(s.password));
    field(r, "confirmField")->setText(QString::fromUtf8(s.confirm));
    QTest::mouseClick(action(r, PasswordLockTexts::setConfirm()), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return lastToast() == s.toast; }, 1000)) << s.password;
    dropToast();
    // The same pointer as before: the refusal left this dialog open instead of replacing it with a
    // new one.
    EXPECT_EQ(host.findChild<GlassDialogRoute*>(), r);
    EXPECT_EQ(field(r, "passwordField")->text(), QString::fromUtf8(s.password));
    EXPECT_EQ(applied, 0);
  }
  // The spaces are in one field only, so this passes only if both are trimmed before they are
  // compared; the four characters left are just enough.
  field(r, "passwordField")->setText(QStringLiteral(" 心脏病学 "));
  field(r, "confirmField")->setText(QStringLiteral("心脏病学"));
  QTest::mouseClick(action(r, PasswordLockTexts::setConfirm()), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(appliedHash, hz::mindmap::passwordDigest(QStringLiteral("心脏病学")));
  EXPECT_TRUE(lock.locked());
  EXPECT_TRUE(waitUntil([&] { return lastToast() == PasswordLockTexts::locked(); }, 3000));
  gone();

  // The same command on a locked map offers to remove the password; cancel keeps it.
  for (const bool remove : {false, true}) {
    // Still true from the run before; left so, the wait below would return before this dialog had
    // been answered.
    done = false;
    scope.spawn([](QWidget* h, EditorPasswordLock* l, bool* d) -> hz::base::Task<> {
      co_await hz::mindmap::handleDocumentEncryption(h, l, QColor(Qt::blue));
      *d = true;
    }(&host, &lock, &done));
    r = route();
    ASSERT_TRUE(r);
    ASSERT_EQ(action(r, PasswordLockTexts::setConfirm()), nullptr);
    QTest::mouseClick(action(r, remove ? QStringLiteral("解除密码保护") : QStringLiteral("取消")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Cancel has to come first in the loop, as removing the password leaves nothing locked for
    // another round.
    EXPECT_EQ(lock.locked(), !remove);
    gone();
  }
  // One call for locking and one for removing; the cancelled round added none.
  EXPECT_EQ(applied, 2);
  EXPECT_FALSE(appliedHash);
}

TEST_F(PasswordDialogsTest, OpeningAskForThePasswordUntilItMatches) {
  const QString digest = hz::mindmap::passwordDigest(QStringLiteral("abcd"));
  for (const bool giveUp : {false, true}) {
    // Empty until the coroutine ends, which tells a dialog still waiting from one that was
    // answered with false.
    std::optional<bool> opened;
    scope.spawn([](QWidget* h, const QString* d, std::optional<bool>* out) -> hz::base::Task<> {
      out->emplace(co_await hz::mindmap::askDocumentPassword(h, *d));
    }(&host, &digest, &opened));
    GlassDialogRoute* r = route();
    ASSERT_TRUE(r);
    field(r, "passwordField")->setText(QStringLiteral("abce"));
    QTest::mouseClick(action(r, QStringLiteral("打开")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return lastToast() == PasswordLockTexts::wrongPassword(); }, 1000));
    dropToast();
    EXPECT_FALSE(opened);
    // Unlike the dialog that sets a password, this one clears the field after a refusal.
    EXPECT_TRUE(field(r, "passwordField")->text().isEmpty());
    // A tap outside does not give up.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, 5));
    // Nothing should happen, so there is no condition to poll for; a short fixed wait gives a
    // wrong close time to show.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    if (giveUp) {
      QTest::mouseClick(action(r, QStringLiteral("取消")), Qt::LeftButton);
    } else {
      field(r, "passwordField")->setText(QStringLiteral("  abcd "));
      QTest::mouseClick(action(r, QStringLiteral("打开")), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, !giveUp);
    gone();
  }
}

}  // namespace

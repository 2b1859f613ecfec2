/*
 * Drives toasts, dialogs, text fields, dropdowns, fitting texts, list items and shadows, with real
 * mouse, key and wheel events where input matters. The widget tests build a themed Host window,
 * and widgets under test are its children or overlay routes on top of it. Opening, closing and
 * toast changes take time, so a test first waits with routeOpen or waitUntil and then reads
 * geometry or clicks. Dialog answers come through coroutines, held by Running until the test has
 * pressed something. Expected positions are worked out from the window and widget sizes set in the
 * same test.
 */
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/shadow_cache.h"
#include "kit/ui/styled_list_item.h"
#include "kit_test_host.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace hz::kit;
using hz::kit::test::Host;
using hz::kit::test::Running;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

namespace {

// The search goes through the whole widget tree below w, and hidden cards are dropped, so the
// count is of toasts on show and not of toasts that exist.
QList<ToastCard*> visibleToasts(QWidget* w) {
  QList<ToastCard*> out;
  for (auto* c : w->findChildren<ToastCard*>()) {
    if (c->isVisible()) out << c;
  }
  return out;
}

}  // namespace

// --- Toasts --------------------------------------------------------------------------------

TEST(AppToastTest, NewToastsReplaceTheShownOneAndWaitInOrder) {
  Host host;
  // The three calls run back to back with no event loop between them. The first toast becomes
  // current, the second makes it leave, and the second and third wait, which gives the pending
  // count of 2 below.
  AppToast::showInfo(&host, QStringLiteral("一"));
  AppToast::showError(&host, QStringLiteral("二"));
  AppToast::showWarning(&host, QStringLiteral("三"));
  ToastHost* queue = ToastHost::of(&host);
  ASSERT_NE(queue->current(), nullptr);
  EXPECT_EQ(queue->current()->message(), QStringLiteral("一"));
  EXPECT_TRUE(queue->current()->isLeaving()) << "the first leaves at once";
  EXPECT_EQ(queue->pendingCount(), 2);
  // current() can be null, so the predicate tests it before reading the message; without that test
  // a poll at the wrong moment would crash.
  ASSERT_TRUE(waitUntil([&] { return queue->current() && queue->current()->message() == QStringLiteral("二"); }));
  // The third toast is already waiting here, yet the second is not cut short: a toast hurries off
  // the one on show when it arrives, not those still queued.
  EXPECT_FALSE(queue->current()->isLeaving()) << "the second shows for its full time";
  EXPECT_EQ(queue->current()->durationMs(), 2600);
  EXPECT_EQ(queue->current()->type(), ToastKind::Error);
  EXPECT_EQ(visibleToasts(&host).size(), 1);
  // Ends the second toast's time by hand, which spares the test its 2600 ms.
  queue->expireCurrent();
  ASSERT_TRUE(waitUntil([&] { return queue->current() && queue->current()->message() == QStringLiteral("三"); }));
  EXPECT_EQ(queue->current()->durationMs(), 2400);
  EXPECT_EQ(visibleToasts(&host).size(), 1);
}

TEST(AppToastTest, ShortcutDurationsAndSelfDismissal) {
  Host host;
  // The shortcuts share one signature, so a plain function pointer can stand in the table beside
  // the duration and kind it should give.
  struct Case { void (*show)(QWidget*, const QString&); int ms; ToastKind type; };
  const Case cases[] = {{&AppToast::showSuccess, 2200, ToastKind::Success},
                        {&AppToast::showInfo, 2200, ToastKind::Normal},
                        {&AppToast::showWarning, 2400, ToastKind::Warning},
                        {&AppToast::showError, 2600, ToastKind::Error}};
  ToastHost* queue = ToastHost::of(&host);
  for (const Case& c : cases) {
    c.show(&host, QStringLiteral("x"));
    // From the second case on, the previous toast is still current when the new one is queued.
    // Waiting for a card that is not leaving and an empty queue makes sure the checks below read
    // the new card and not the old one.
    ASSERT_TRUE(waitUntil([&] { return queue->current() && !queue->current()->isLeaving() && queue->pendingCount() == 0; }));
    EXPECT_EQ(queue->current()->durationMs(), c.ms);
    EXPECT_EQ(queue->current()->type(), c.type);
  }
  // A toast leaves by itself once its time is over.
  AppToast::show(&host, QStringLiteral("短"), ToastKind::Normal, 150);
  // The last toast of the loop has to leave first. The message check keeps the next wait from
  // starting while that older card is still current.
  ASSERT_TRUE(waitUntil([&] { return queue->current() && queue->current()->message() == QStringLiteral("短"); }));
  // Nothing is queued behind the 150 ms toast, so current() must become null instead of moving on
  // to another card.
  EXPECT_TRUE(waitUntil([&] { return queue->current() == nullptr; }, 2000));
  EXPECT_TRUE(visibleToasts(&host).isEmpty());
}

TEST(AppToastTest, WidthRuleAndAccents) {
  // One pixel above the narrow limit: at 601 the card has its fixed width of 420 and its left edge
  // at 181 / 2 = 90 in whole pixels, while 600 gives a card that spans the window less 20 on
  // either side.
  Host host(false, QSize(601, 500));
  AppToast::showInfo(&host, QStringLiteral("宽度"));
  ToastCard* card = ToastHost::of(&host)->current();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->cardGeometry().width(), 420);
  EXPECT_EQ(card->cardGeometry().left(), (601 - 420) / 2) << "centred";
  // geometryFor answers for a size passed in, so the narrow layout is checked without resizing the
  // host: 600 - 2 * 20 = 560.
  EXPECT_EQ(card->geometryFor(QSize(600, 500)).width(), 560) << "600 counts as narrow";
  EXPECT_EQ(card->geometryFor(QSize(600, 500)).left(), 20);
  // QRect::bottom() is the last row inside the rectangle, one less than the edge, so a gap of 16
  // below the card reads as 500 - 16 - 1 = 483.
  EXPECT_EQ(card->geometryFor(QSize(600, 500)).bottom(), 500 - 16 - 1);
  EXPECT_EQ(card->accent().rgba(), 0xFF2563EBu);
  // The same card is asked again after the switch, so its accent has to follow the host's theme
  // and may not be fixed when the toast is made.
  host.setDark(true);
  EXPECT_EQ(card->accent().rgba(), 0xFF60A5FAu);
}

// --- Dialogs -------------------------------------------------------------------------------

TEST(GlassDialogTest, ActionsAnswerAndTheBarrierDismisses) {
  Host host;
  int pressed = 0;
  // The dialog must already be open when this constructor returns, because topRoute is asked next
  // without running the event loop.
  Running<std::optional<QVariant>> run(showAppGlassDialog(&host, [&](GlassDialogRoute& r) -> QWidget* {
    // The actions run long after this builder has returned, so they take a copy of the pointer to
    // the route.
    auto* route = &r;
    return new AppGlassAlertDialog(QStringLiteral("删除"), QStringLiteral("确定吗？"),
                                   {new AppGlassDialogAction(QStringLiteral("取消"), [route] { route->close(); }),
                                    new AppGlassDialogAction(QStringLiteral("删除"), [route, &pressed] {
                                      ++pressed;
                                      route->close(QStringLiteral("yes"));
                                    }, true, true)});
  }));
  GlassRoute* route = GlassRoute::topRoute(&host);
  ASSERT_NE(route, nullptr);
  // Waits until the entrance is over and the layout has settled; positions read or clicked before
  // that could still change.
  ASSERT_TRUE(routeOpen(route));
  auto* card = host.findChild<AppGlassAlertDialog*>();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->actionsInOneRow());
  // The buttons are told apart by position: index 0 is the first action passed to the dialog and
  // index 1 the one that answers yes.
  const auto actions = card->findChildren<AppGlassDialogAction*>();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->y(), actions[1]->y()) << "two actions stand side by side";
  EXPECT_LE(card->width(), 420);
  // A tap on the card's empty area does nothing.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 10));
  // The pause gives a delayed close time to begin, so the check that nothing happened means
  // something.
  QTest::qWait(50);
  EXPECT_FALSE(route->isClosing());
  QTest::mouseClick(actions[1], Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(pressed, 1);
  // Comparing an optional with a plain value is false when the optional is empty, so this checks
  // both that an answer came and what it is.
  EXPECT_EQ(run.result(), QVariant(QStringLiteral("yes")));

  Running<std::optional<QVariant>> dismissed(showAppGlassDialog(&host, [](GlassDialogRoute&) -> QWidget* {
    return new AppGlassAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"), {});
  }));
  GlassRoute* second = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(second));
  // A point near the window's corner lies outside the centred card, so the click lands on the
  // barrier.
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(dismissed.wait());
  // Dismissing gives an empty optional, which callers can tell apart from any value an action
  // passes to close().
  EXPECT_FALSE(dismissed.result().has_value());
}

TEST(GlassDialogTest, NonDismissibleStackedActionsAndTallContentScrolls) {
  Host host(false, QSize(700, 300));
  GlassDialogRoute* route = openAppGlassDialog(
      &host,
      [](GlassDialogRoute& r) -> QWidget* {
        // Forty line breaks and then the text make 41 lines, far more than a window 300 high can
        // show.
        auto* tall = new QLabel(QString(40, QLatin1Char('\n')) + QStringLiteral("长内容"));
        QList<QWidget*> actions;
        // The loop counter is captured by value, so each button answers with its own number;
        // captured by reference it would refer to a variable gone by the time of the click.
        for (int i = 0; i < 3; ++i) actions << new AppGlassDialogAction(QString::number(i), [&r, i] { r.close(i); });
        return new AppGlassAlertDialog(new QLabel(QStringLiteral("标题")), tall, actions);
      },
      false);
  ASSERT_TRUE(routeOpen(route));
  auto* card = host.findChild<AppGlassAlertDialog*>();
  const auto actions = card->findChildren<AppGlassDialogAction*>();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_LT(actions[0]->y(), actions[1]->y()) << "three actions are stacked";
  EXPECT_EQ(actions[0]->width(), actions[1]->width());
  bool scrolls = false;
  // Accepts overflow in whichever scroll area below the route has it, so the test does not depend
  // on which layer does the scrolling.
  for (auto* area : route->findChildren<QScrollArea*>()) scrolls = scrolls || area->verticalScrollBar()->maximum() > 0;
  EXPECT_TRUE(scrolls) << "content taller than the window scrolls";
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::qWait(400);
  EXPECT_FALSE(route->isClosing()) << "a tap outside a non-dismissible dialog does nothing";
  // The route is a parameter and not a capture on purpose: the lambda is a temporary that dies at
  // the end of this statement, while the coroutine frame keeps its own copy of the parameters
  // across co_await.
  Running<std::optional<QVariant>> answer([](GlassRoute* r) -> hz::base::Task<std::optional<QVariant>> {
    co_return co_await r->result();
  }(route));
  QTest::mouseClick(actions[2], Qt::LeftButton);
  ASSERT_TRUE(answer.wait());
  EXPECT_EQ(answer.result(), QVariant(2));
}

// Opens a dialog holding a form of fields `height` high (fixed, or at least that high) and
// finds the scroll area it scrolls in.
bool openTallForm(Host& host, int height, bool fixed, QWidget*& form, QScrollArea*& area) {
  // The builder writes through the caller's form pointer. That pointer is read further down, once
  // the route has opened, and when opening fails the function returns before touching it.
  GlassDialogRoute* route = openAppGlassDialog(&host, [&form, height, fixed](GlassDialogRoute&) -> QWidget* {
    form = new QWidget;
    auto* v = new QVBoxLayout(form);
    auto* fields = new QWidget(form);
    // A fixed height pins the minimum and the maximum, so the layout can neither shrink nor
    // stretch the fields; a minimum alone still lets them grow.
    if (fixed) fields->setFixedHeight(height);
    else fields->setMinimumHeight(height);
    v->addWidget(fields);
    return form;
  });
  if (!routeOpen(route)) return false;
  area = nullptr;
  // Climbs from the form and stops at the first scroll area, the innermost one. That matters
  // because the route has a scroll area of its own further out.
  for (QWidget* w = form->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  return area != nullptr;
}

// A form taller than the window scrolls when the wheel turns over it (a wheel its fields do
// not take reaches the form), as it does beside it on the barrier.
TEST(GlassDialogTest, TheWheelOverATallFormScrollsTheDialog) {
  Host host(false, QSize(700, 300));
  QWidget* form = nullptr;
  QScrollArea* area = nullptr;
  ASSERT_TRUE(openTallForm(host, 900, true, form, area));
  auto* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_EQ(bar->value(), 0);
  const QPointF at(20, 20);
  // An angle delta of -120 is one notch of an ordinary wheel turned towards the user, which
  // scrolls down.
  QWheelEvent down(at, QPointF(form->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  // sendEvent delivers the event before it returns, so the bar can be read on the next line
  // without waiting.
  QApplication::sendEvent(form, &down);
  EXPECT_GT(bar->value(), 0) << "turning the wheel down over the form scrolls it";
  EXPECT_TRUE(down.isAccepted());
  // Starts the second turn from the very end, where another notch has nowhere to go: the value
  // must not move and must not jump back.
  bar->setValue(bar->maximum());
  QWheelEvent further(at, QPointF(form->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form, &further);
  EXPECT_EQ(bar->value(), bar->maximum()) << "at the end it stays";
}

// A form that cannot shrink to the window's height is shown in a card as high as the window
// allows and scrolls inside it: the dialog never reaches past the window.
TEST(GlassDialogTest, AFormTallerThanTheWindowFitsItAndScrollsInside) {
  // The fields ask for at least 1200 in a window 840 high, so the form cannot be fitted by
  // shrinking and has to scroll.
  Host host(false, QSize(900, 840));
  QWidget* form = nullptr;
  QScrollArea* area = nullptr;
  ASSERT_TRUE(openTallForm(host, 1200, false, form, area));
  GlassDialogRoute* route = qobject_cast<GlassDialogRoute*>(GlassRoute::topRoute(&host));
  ASSERT_NE(route, nullptr);
  // The scroll area around the form stands for the card here. Its origin is mapped into the host
  // because geometry() would be relative to its own parent.
  const QRect card(area->mapTo(&host, QPoint()), area->size());
  EXPECT_TRUE(QRect(QPoint(), host.size()).contains(card)) << "the card lies inside the window";
  EXPECT_LT(card.height(), 840);
  EXPECT_GE(form->height(), 1200) << "the form keeps its height and scrolls";
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  // Looking at direct children alone finds the route's own scroll area and skips the nested one
  // around the form.
  QScrollArea* page = route->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(page, nullptr);
  // With the check above, this makes sure just one of the two nested areas scrolls; if both did,
  // the card itself could slide out of the window.
  EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << "the page itself does not scroll";
}

// In an 840-px window a card taller than the window keeps its title and actions in view and
// scrolls its body; a short card hugs its content and does not scroll.
TEST(GlassDialogTest, TallCardsScrollTheirBodyAndKeepTheirActionsInTheWindow) {
  struct Case {
    const char* name;
    int lines;
    int actions;
    bool scrolls;
  };
  const Case cases[] = {
      {"short, one action", 2, 1, false},
      {"short, two actions", 3, 2, false},
      {"tall, one action", 80, 1, true},
      {"tall, two actions", 80, 2, true},
      {"tall, three stacked actions", 120, 3, true},
  };
  // One window serves all the cases, which is why each pass must close its dialog and wait for the
  // route to go before the next one opens.
  Host host(false, QSize(900, 840));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing the case by reference is sound because the dialog is opened and closed within the
    // same pass of the loop.
    GlassDialogRoute* route = openAppGlassDialog(&host, [&c](GlassDialogRoute& r) -> QWidget* {
      QStringList lines;
      for (int i = 0; i < c.lines; ++i) lines << QStringLiteral("第 %1 行").arg(i + 1);
      QList<QWidget*> actions;
      for (int i = 0; i < c.actions; ++i) actions << new AppGlassDialogAction(QString::number(i), [&r] { r.close(); });
      return new AppGlassAlertDialog(QStringLiteral("标题"), lines.join(QLatin1Char('\n')), actions);
    });
    ASSERT_TRUE(routeOpen(route));
    auto* card = route->findChild<AppGlassAlertDialog*>();
    ASSERT_NE(card, nullptr);
    const QRect window = host.rect();
    const QRect cardRect(card->mapTo(&host, QPoint(0, 0)), card->size());
    // The failure text prints the card's top and bottom rows, which shows at once on which side it
    // left the window.
    EXPECT_TRUE(window.contains(cardRect)) << "card " << cardRect.top() << ".." << cardRect.bottom();
    const QRect titleRect(card->titleWidget()->mapTo(&host, QPoint(0, 0)), card->titleWidget()->size());
    EXPECT_TRUE(window.contains(titleRect));
    for (AppGlassDialogAction* a : card->findChildren<AppGlassDialogAction*>()) {
      // The buttons are nested inside the card, so their corners are mapped to the host before
      // being compared with the window's rectangle.
      const QRect at(a->mapTo(&host, QPoint(0, 0)), a->size());
      EXPECT_TRUE(window.contains(at)) << a->text().toStdString() << " at " << at.top() << ".." << at.bottom();
      // The room for a long body must come from the body: the buttons keep their preferred height
      // and are not squeezed.
      EXPECT_EQ(a->height(), a->sizeHint().height());
    }
    auto* body = card->findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr) << "the content scrolls inside the card";
    // Compared in both directions: a tall body must have something to scroll, and a short one must
    // have no slack at all.
    EXPECT_EQ(body->verticalScrollBar()->maximum() > 0, c.scrolls);
    if (!c.scrolls) {
      // Checked for short cards alone, since a tall card is limited by the window and cannot reach
      // the height its content asks for.
      EXPECT_EQ(card->height(), card->heightForWidth(card->width())) << "a short card is as tall as its content";
    }
    route->close();
    ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(&host) == nullptr; }, 3000));
  }
}

TEST(GlassDialogTest, ActionSheetClosesBeforeItsActionRuns) {
  Host host;
  bool sheetClosingWhenRun = false;
  GlassSheetRoute* route = openAppGlassModalPopup(&host, [&](GlassSheetRoute& r) -> QWidget* {
    auto* routePtr = &r;
    return new AppGlassActionSheet(
        QStringLiteral("标题"), QStringLiteral("说明"),
        {new AppGlassActionSheetAction(QStringLiteral("导出"), [&sheetClosingWhenRun, routePtr] {
          // Records the route's state at the moment the action runs; read after the click, it
          // could not show which came first.
          sheetClosingWhenRun = routePtr->isClosing();
        })},
        new AppGlassActionSheetAction(QStringLiteral("取消"), [] {}));
  });
  ASSERT_TRUE(routeOpen(route));
  // The sheet ends 16 above the window's lower edge: 600 - 16 - 1 = 583 as the last row.
  EXPECT_EQ(route->content()->geometry().bottom(), host.height() - 16 - 1);
  Running<std::optional<QVariant>> answer([](GlassRoute* r) -> hz::base::Task<std::optional<QVariant>> {
    co_return co_await r->result();
  }(route));
  auto rows = route->findChildren<AppGlassActionSheetAction*>();
  // The cancel row is of the same type as the action, so two rows are found, and the first is the
  // export action.
  ASSERT_EQ(rows.size(), 2);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  // Read straight after the click with no wait, so the action has to run within the click itself.
  EXPECT_TRUE(sheetClosingWhenRun);
  ASSERT_TRUE(answer.wait());
  // A chosen sheet action works through its callback; the route's own result stays empty, just as
  // after a dismissal.
  EXPECT_FALSE(answer.result().has_value());
}

// --- Text fields ---------------------------------------------------------------------------

TEST(GlassTextFieldTest, LinesKindsFiltersAndValidation) {
  Host host;
  GlassTextFieldOptions obscured;
  obscured.obscureText = true;
  obscured.maxLines = 3;
  AppGlassTextField secret(obscured, &host);
  // Hiding the text wins over the requested three lines: the field falls back to a single line,
  // and so has a line edit at all.
  EXPECT_EQ(secret.effectiveMaxLines(), 1);
  ASSERT_NE(secret.lineEdit(), nullptr);
  EXPECT_EQ(secret.lineEdit()->echoMode(), QLineEdit::Password);
  // Asks the style as the line edit would when painting; 0x2022 is the code point of the bullet.
  EXPECT_EQ(secret.lineEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, secret.lineEdit()),
            0x2022);

  GlassTextFieldOptions multi;
  multi.maxLines = 7;
  multi.minLines = 5;
  AppGlassTextField notes(multi, &host);
  ASSERT_TRUE(notes.isMultiline());
  // A child created after its parent was shown stays hidden until it is shown itself.
  notes.show();
  QTest::keyClicks(notes.textEdit(), QStringLiteral("a"));
  QTest::keyClick(notes.textEdit(), Qt::Key_Return);
  QTest::keyClicks(notes.textEdit(), QStringLiteral("b"));
  EXPECT_EQ(notes.text(), QStringLiteral("a\nb"));
  // The hint must hold at least the five minimum lines; frame and margins may add to it, hence no
  // exact value.
  EXPECT_GE(notes.textEdit()->sizeHint().height(), 5 * notes.textEdit()->fontMetrics().lineSpacing());

  AppGlassTextField plain({}, &host);
  plain.show();
  QTest::keyClicks(plain.lineEdit(), QStringLiteral("hello"));
  EXPECT_EQ(plain.text(), QStringLiteral("hello"));

  GlassTextFieldOptions off;
  off.enabled = false;
  AppGlassTextField disabled(off, &host);
  // Being disabled blocks typing but not the program: setText still puts the text in, and the
  // typed x below must leave it unchanged.
  disabled.setText(QStringLiteral("只读"));
  disabled.show();
  QTest::keyClicks(disabled.lineEdit(), QStringLiteral("x"));
  EXPECT_EQ(disabled.text(), QStringLiteral("只读"));
  EXPECT_FALSE(disabled.lineEdit()->isEnabled());

  // A container of its own, so that validateGlassForm has just this one field to check.
  QWidget form(&host);
  GlassTextFieldOptions code;
  code.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")));
  code.maxLength = 6;
  // No value means the text is valid; otherwise the returned string is the message to show.
  code.validator = [](const QString& t) -> std::optional<QString> {
    return t.size() == 6 ? std::nullopt : std::optional<QString>(QStringLiteral("请输入 6 位验证码"));
  };
  auto* field = new AppGlassTextFormField(code, &form);
  form.show();
  // The filter drops the letter, and the length limit refuses what follows the sixth digit:
  // 12a3456789 becomes 123456.
  QTest::keyClicks(field->lineEdit(), QStringLiteral("12a3456789"));
  EXPECT_EQ(field->text(), QStringLiteral("123456"));
  EXPECT_TRUE(field->errorText().isEmpty()) << "no message before the form validates";
  // Two digits pass the filter but not the validator, which wants six, so validation fails and its
  // message appears.
  field->setText(QStringLiteral("12"));
  EXPECT_FALSE(validateGlassForm(&form));
  EXPECT_EQ(field->errorText(), QStringLiteral("请输入 6 位验证码"));
  field->setText(QStringLiteral("654321"));
  EXPECT_TRUE(validateGlassForm(&form));
}

TEST(GlassTextFieldTest, PagesRelabelRevealAndHearTheFieldLeft) {
  Host host;
  // Keyboard focus needs an active window; without this the waits on hasFocus further down would
  // time out.
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  // The shown labels of a field (its hidden error line is a label too).
  auto shownLabels = [](AppGlassTextField& f) {
    QStringList out;
    // isVisibleTo asks whether a label would show along with its field, so the answer does not
    // depend on the window being on screen.
    for (auto* l : f.findChildren<QLabel*>())
      if (l->isVisibleTo(&f)) out << l->text();
    return out;
  };
  struct Case {
    QString initial;
    QStringList setTo;
    QStringList shown;
  };
  // Covers a label set where there was none, one replaced, one removed, and one removed and then
  // set again. The last catches a label that does not come back after being cleared.
  const Case cases[] = {
      {QString(), {QStringLiteral("新密码")}, {QStringLiteral("新密码")}},
      {QStringLiteral("密码"), {QStringLiteral("设置新密码")}, {QStringLiteral("设置新密码")}},
      {QStringLiteral("密码"), {QString()}, {}},
      {QStringLiteral("密码"), {QString(), QStringLiteral("确认新密码")}, {QStringLiteral("确认新密码")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setTo.join(QLatin1Char('>')).toStdString());
    GlassTextFieldOptions o;
    o.labelText = c.initial;
    AppGlassTextFormField field(o, &host);
    field.show();
    for (const QString& text : c.setTo) field.setLabelText(text);
    // Layout changes are handled through posted events, so the positions compared below are
    // current only after these have run.
    QApplication::processEvents();
    EXPECT_EQ(field.labelText(), c.setTo.last());
    // The whole list is compared, so an old label left behind fails as surely as a missing new
    // one.
    EXPECT_EQ(shownLabels(field), c.shown);
    for (auto* l : field.findChildren<QLabel*>()) {
      if (l->isVisibleTo(&field)) {
        // Both rectangles are relative to their parents, so the comparison holds as long as the
        // label and the line edit share one.
        EXPECT_LE(l->geometry().bottom(), field.lineEdit()->geometry().top()) << "above the text";
      }
    }
  }

  GlassTextFieldOptions secret;
  secret.obscureText = true;
  AppGlassTextFormField password(secret, &host);
  EXPECT_TRUE(password.isObscured());
  password.setObscured(false);
  EXPECT_EQ(password.lineEdit()->echoMode(), QLineEdit::Normal);
  password.setObscured(true);
  EXPECT_EQ(password.lineEdit()->echoMode(), QLineEdit::Password);
  GlassTextFieldOptions lines;
  lines.maxLines = 3;
  AppGlassTextField notes(lines, &host);
  notes.setObscured(true);
  EXPECT_FALSE(notes.isObscured()) << "multi-line fields never hide their text";

  // Leaving the field is reported once, when the focus goes elsewhere.
  AppGlassTextFormField account({}, &host);
  AppGlassTextFormField other({}, &host);
  account.show();
  other.show();
  QSignalSpy left(&account, &AppGlassTextField::focusLeft);
  account.lineEdit()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return account.lineEdit()->hasFocus(); }));
  // Gaining the focus must not count as leaving; the spy was attached before the focus came in, so
  // it would have seen it.
  EXPECT_EQ(left.count(), 0);
  other.lineEdit()->setFocus();
  // Waits for a count of exactly one, so two reports made at once for the same loss of focus would
  // make this time out.
  ASSERT_TRUE(waitUntil([&] { return left.count() == 1; }));
}

// --- Dropdowns -----------------------------------------------------------------------------

namespace {
// Numbers the entries from 0 in the order of their labels, so a value is also the entry's index:
// the second label has the value 1.
QList<GlassDropdownItem> items(std::initializer_list<const char*> labels) {
  QList<GlassDropdownItem> out;
  int i = 0;
  for (const char* l : labels) out << GlassDropdownItem{i++, QString::fromUtf8(l), std::nullopt, std::nullopt, std::nullopt};
  return out;
}
}  // namespace

TEST(GlassDropdownTest, TapOpensChoiceClosesThenReportsEvenTheCurrentValue) {
  Host host;
  auto* trigger = new QLabel(QStringLiteral("排序"));
  GlassDropdownButton button(items({"按时间", "按名称", "按大小"}), 1, trigger, std::nullopt, {}, &host);
  button.move(20, 20);
  button.resize(80, 30);
  button.show();
  QSignalSpy changed(&button, &GlassDropdownButton::changed);
  QTest::mouseClick(&button, Qt::LeftButton);
  auto* route = qobject_cast<GlassMenuRoute*>(GlassRoute::topRoute(&host));
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(routeOpen(route));
  const auto entries = route->entries();
  ASSERT_EQ(entries.size(), 3);
  // The route hands out its entries as a more general type; the cast is unchecked and relies on
  // the rows of this menu being MenuEntryRow.
  EXPECT_TRUE(static_cast<MenuEntryRow*>(entries[1])->isSelected());
  // The menu starts below the button with a gap of 6: 20 + 30 + 6 = 56.
  EXPECT_EQ(route->card()->geometry().top(), 20 + 30 + 6);
  EXPECT_EQ(route->card()->geometry().left(), 20);
  QTest::mouseClick(entries[1], Qt::LeftButton);
  EXPECT_TRUE(route->isClosing()) << "the menu closes first";
  // Entry 1 was already the current value, so this shows that picking it again is still reported,
  // and within the click itself.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0], QVariant(1));
}

TEST(GlassDropdownTest, PlacementAtTheWindowEdgesAndCompactMenus) {
  Host host(false, QSize(800, 600));
  // Right edge, near the bottom: right-aligned, opening upward.
  GlassDropdownButton corner(items({"一", "二", "三", "四", "五"}), 0, new QLabel(QStringLiteral("角")), std::nullopt, {},
                             &host);
  // The button ends at 580 of 600, which leaves 20 below it, too little for five rows, so the menu
  // has to open upward.
  corner.setGeometry(740, 550, 50, 30);
  corner.show();
  GlassMenuRoute* r1 = corner.openMenu();
  ASSERT_TRUE(routeOpen(r1));
  EXPECT_TRUE(r1->placement().upward);
  // bottom() + 1 is the card's lower edge: 550 - 6 = 544, the same gap of 6 as when opening
  // downward.
  EXPECT_EQ(r1->card()->geometry().bottom() + 1, 550 - 6);
  // The button's right edge is at 790, just 10 from the window's edge. Aligning with it would
  // break the margin of 12, so the menu ends at 788 instead.
  EXPECT_EQ(800 - (r1->card()->geometry().right() + 1), 12) << "never closer than 12 to the edge";
  QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(&host) == nullptr; }));

  // A narrow menu is compact: no icons, no check mark, centred labels.
  GlassDropdownOptions narrow;
  narrow.menuWidth = 40;
  GlassDropdownButton small(items({"1", "2"}), 0, new QLabel(QStringLiteral("小")), std::nullopt, narrow, &host);
  small.setGeometry(10, 10, 20, 20);
  small.show();
  EXPECT_LT(small.requiredMenuWidth(), 70);
  GlassMenuRoute* r2 = small.openMenu();
  // Asked without waiting for the entrance, so whether the menu is compact must be settled when it
  // opens.
  EXPECT_TRUE(r2->isCompact());
  r2->close();
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(&host) == nullptr; }));
}

TEST(GlassDropdownTest, SpotlightLightsItsCardAndATapThereClosesWithoutChoice) {
  Host host;
  StyledListItem::Options o;
  o.title = QStringLiteral("排序方式");
  auto* drop = new GlassDropdownButton(items({"甲", "乙"}), 0, nullptr, KitIcon::ExpandMore);
  o.trailing = drop;
  StyledListItem item(o, &host);
  // The lit area expected below is the item's card in the window: 16 in from either side and 4
  // from top and bottom, so 400 x 80 at y 100 gives 368 x 72 at (16, 104).
  item.setGeometry(0, 100, 400, 80);
  item.show();
  QSignalSpy changed(drop, &GlassDropdownButton::changed);
  GlassMenuRoute* route = drop->openMenu();
  ASSERT_TRUE(route->litArea().has_value());
  EXPECT_EQ(route->litArea()->toRect(), QRect(16, 104, 368, 72));
  ASSERT_TRUE(routeOpen(route));
  // The point lies inside the lit card, but the click goes to the route covering it: the menu
  // closes and no entry is chosen.
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(40, 140));
  EXPECT_TRUE(route->isClosing());
  EXPECT_EQ(changed.count(), 0);
}

TEST(GlassDropdownTest, MultiChoiceTogglesSelectAllAndStaysOpen) {
  Host host;
  auto four = items({"联想卡", "总结", "创意", "导图"});
  // All four values start chosen, which is why the top row first offers to clear them.
  GlassMultiDropdownButton button(new QLabel(QStringLiteral("筛选")), four, {0, 1, 2, 3}, &host);
  button.setGeometry(20, 20, 80, 30);
  button.show();
  QSignalSpy changed(&button, &GlassMultiDropdownButton::changed);
  QTest::mouseClick(&button, Qt::LeftButton);
  auto* route = qobject_cast<GlassMultiMenuRoute*>(GlassRoute::topRoute(&host));
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(routeOpen(route));
  auto* all = static_cast<MultiMenuRow*>(route->selectAllRow());
  EXPECT_EQ(all->text(), QStringLiteral("全部取消"));
  QTest::mouseClick(all, Qt::LeftButton);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(changed[0][0].toList().isEmpty());
  EXPECT_EQ(all->text(), QStringLiteral("全选"));
  QTest::mouseClick(all, Qt::LeftButton);
  // Choosing all after clearing must give the entries' order, so the list does not depend on the
  // order in which values were toggled. The spy keeps its signals, so index 1 is the second
  // change.
  EXPECT_EQ(changed[1][0].toList(), (QVariantList{0, 1, 2, 3})) << "all values in entry order";
  // rows() leaves out the select-all row, so index 1 is the entry with value 1, and removing it
  // leaves 0, 2 and 3.
  QTest::mouseClick(route->rows()[1], Qt::LeftButton);
  EXPECT_EQ(changed[2][0].toList(), (QVariantList{0, 2, 3}));
  EXPECT_FALSE(route->isClosing()) << "the menu stays open";
  // The button keeps the new choice itself, besides reporting it in the signal.
  EXPECT_EQ(button.selectedValues(), (QVariantList{0, 2, 3}));
}

// --- Fitting texts and rows ----------------------------------------------------------------

TEST(FitTextTest, RowHidesFromTheFirstMisfitAndHiddenChildrenTakeNoTaps) {
  Host host;
  auto run = [&](std::vector<int> widths) {
    FitOrHideRow row(3, &host);
    QList<QPushButton*> buttons;
    for (int w : widths) {
      auto* b = new QPushButton;
      b->setFixedSize(w, 20);
      row.addWidget(b);
      buttons << b;
    }
    row.setGeometry(0, 0, 80, 20);
    row.show();
    // The last button is hidden in both runs, so a tap at the row's right end must not reach it.
    QSignalSpy clicked(buttons.last(), &QPushButton::clicked);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(79, 10));
    EXPECT_EQ(clicked.count(), 0);
    return row.visibility();
  };
  // 40 + 30 fits into 80 even with a small gap, and adding 50 does not, so just the third is
  // hidden.
  EXPECT_EQ(run({40, 30, 50}), (QList<bool>{true, true, false}));
  // 40 + 60 is too wide. The third, at 10, would fit beside the first, yet it is hidden too,
  // because hiding runs from the first misfit to the end.
  EXPECT_EQ(run({40, 60, 10}), (QList<bool>{true, false, false}));
}

TEST(FitTextTest, AdaptiveTitleFloorsAndFitOrHideCandidates) {
  Host host;
  AdaptiveTitleText sized(QStringLiteral("病理生理学第三章 水电解质代谢紊乱"), 16, 500, 2, 0.8, &host);
  EXPECT_DOUBLE_EQ(sized.baseSize(), 16);
  // The floor is the base size times the factor: 16 * 0.8 = 12.8. Text never shrinks below it,
  // however narrow the width.
  EXPECT_DOUBLE_EQ(sized.floorSize(), 12.8);
  EXPECT_DOUBLE_EQ(sized.fontSizeForWidth(10000), 16);
  EXPECT_DOUBLE_EQ(sized.fontSizeForWidth(60), 12.8);
  const QStringList lines = sized.linesForWidth(60);
  EXPECT_LE(lines.size(), 2);
  // At 60 wide the text does not fit on two lines even at the floor size, so it is cut there
  // instead of shrinking further.
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << "cut with an ellipsis";
  // Answers for a width follow a new text and a new font.
  sized.setText(QStringLiteral("短"));
  EXPECT_DOUBLE_EQ(sized.fontSizeForWidth(60), 16);
  EXPECT_EQ(sized.linesForWidth(60), QStringList{QStringLiteral("短")});
  sized.setText(QStringLiteral("病理生理学第三章 水电解质代谢紊乱"));
  EXPECT_DOUBLE_EQ(sized.fontSizeForWidth(60), 12.8);
  // Taken before the font changes; a height kept from the old font would make the comparison below
  // fail.
  const int tall = sized.heightForWidth(120);
  QFont bigger = sized.font();
  bigger.setFamily(QStringLiteral("Noto Sans CJK SC"));
  bigger.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  sized.setFont(bigger);
  EXPECT_GT(sized.heightForWidth(120), tall) << "wider letters take more lines";
  // With no size given the base is 14, and the floor follows from it: 14 * 0.8 = 11.2.
  AdaptiveTitleText unsized(QStringLiteral("标题"), std::nullopt, 400, 1, 0.8, &host);
  EXPECT_DOUBLE_EQ(unsized.baseSize(), 14);
  EXPECT_NEAR(unsized.floorSize(), 11.2, 1e-9);

  FitOrHideText fit(QStringLiteral("通义千问 Qwen-Plus 增强版"), 1, {QString(), QStringLiteral("Qwen")}, &host);
  const double full = fit.sizeHint().width();
  // One pixel more than the hint, so rounding cannot tip the full text into a misfit.
  EXPECT_EQ(fit.chosenFor(full + 1), QStringLiteral("通义千问 Qwen-Plus 增强版"));
  EXPECT_EQ(fit.chosenFor(full / 2), QStringLiteral("Qwen")) << "the empty fallback is skipped";
  EXPECT_EQ(fit.chosenFor(3), std::nullopt);
  // When no candidate fits, the text takes no height either, so it leaves no empty line behind.
  EXPECT_EQ(fit.heightForWidth(3), 0);
  EXPECT_EQ(fit.minimumSizeHint(), QSize(0, 0));
  FitOrHideText empty(QString(), 1, {}, &host);
  // An empty main text is a real choice that fits into zero width, unlike an empty fallback, which
  // is passed over, and unlike no value, which means nothing fits.
  EXPECT_EQ(empty.chosenFor(0), QString());
}

// Kept answers for a few widths: after a new text or font, and across many widths in turn,
// a widget asked again answers as a fresh one with the same text and font.
TEST(FitTextTest, KeptAnswersFollowTextFontAndWidth) {
  Host host;
  const QString longText = QStringLiteral("通义千问 Qwen-Plus 增强版");
  const QStringList fallbacks{QStringLiteral("Qwen")};
  FitOrHideText kept(longText, 1, fallbacks, &host);
  AdaptiveTitleText title(QStringLiteral("病理生理学第三章 水电解质代谢紊乱"), 16, 500, 2, 0.8, &host);
  // Widths such as 400, 90 and 30 come back after others in between, so answers are asked for
  // again both while they may still be kept and after they may have been replaced.
  const QList<int> widths{400, 90, 30, 3, 400, 120, 60, 90, 30, 400};
  QString keptText = longText;
  // Builds new widgets with the present text and font and compares them at all the widths.
  // keptText must therefore be changed together with the text of kept, or the two sides would
  // differ for no real reason.
  const auto sameAsFresh = [&](const char* step) {
    FitOrHideText fresh(keptText, 1, fallbacks, &host);
    fresh.setFont(kept.font());
    AdaptiveTitleText freshTitle(title.text(), 16, 500, 2, 0.8, &host);
    freshTitle.setFont(title.font());
    EXPECT_EQ(kept.sizeHint(), fresh.sizeHint()) << step;
    EXPECT_EQ(title.sizeHint(), freshTitle.sizeHint()) << step;
    for (int w : widths) {
      EXPECT_EQ(kept.chosenFor(w), fresh.chosenFor(w)) << step << " at " << w;
      EXPECT_EQ(kept.heightForWidth(w), fresh.heightForWidth(w)) << step << " at " << w;
      EXPECT_DOUBLE_EQ(title.fontSizeForWidth(w), freshTitle.fontSizeForWidth(w)) << step << " at " << w;
      EXPECT_EQ(title.heightForWidth(w), freshTitle.heightForWidth(w)) << step << " at " << w;
    }
  };
  // Asks for all the widths once before comparing, so there are kept answers that could go stale.
  for (int w : widths) {
    kept.heightForWidth(w);
    title.heightForWidth(w);
  }
  sameAsFresh("first");
  const QSize longHint = kept.sizeHint();
  keptText = QStringLiteral("短");
  kept.setText(keptText);
  title.setText(QStringLiteral("短"));
  sameAsFresh("new text");
  EXPECT_LT(kept.sizeHint().width(), longHint.width());
  QFont wide = kept.font();
  wide.setLetterSpacing(QFont::AbsoluteSpacing, 12);
  // Taken after the new text and before the new font, so the last comparison shows the effect of
  // the letter spacing alone.
  const QSize shortHint = kept.sizeHint();
  kept.setFont(wide);
  title.setFont(wide);
  sameAsFresh("new font");
  EXPECT_GT(kept.sizeHint().width(), shortHint.width()) << "wider letters give a wider hint";
}

TEST(StyledListItemTest, DefaultArrowAndTap) {
  Host host;
  StyledListItem::Options o;
  o.title = QStringLiteral("设置");
  StyledListItem item(o, &host);
  item.setGeometry(0, 0, 400, 80);
  item.show();
  // The options name no trailing widget, so the item has to supply one itself.
  EXPECT_NE(item.trailing(), nullptr);
  EXPECT_EQ(item.cardRect(), QRect(16, 4, 368, 72));
  QSignalSpy tapped(&item, &StyledListItem::tapped);
  QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(200, 40));
  EXPECT_EQ(tapped.count(), 1);
  // x = 5 is inside the item but left of the card, which starts at 16, so the count must stay at
  // one.
  QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(5, 40));
  EXPECT_EQ(tapped.count(), 1) << "the outer margin is not part of the card";
}

TEST(BoxShadowTest, ManyDistinctSizesStayWithinTheMaskBudgetAndDrawTheSame) {
  // The image is 80 larger than the card each way and the card starts at (40, 40), which leaves 40
  // on all sides for the shadow to spread into.
  const auto draw = [](QSizeF card, double blur) {
    QImage out(QSize(static_cast<int>(card.width()) + 80, static_cast<int>(card.height()) + 80),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    paintBoxShadow(p, QRectF(QPointF(40, 40), card), 12, QColor(0, 0, 0, 80), QPointF(0, 4), blur);
    return out;
  };
  const QImage first = draw(QSizeF(120, 64), 16);
  EXPECT_GT(shadowMaskCacheUsage().entries, 0);

  // Each of these masks is about half a megabyte: together far over the budget.
  for (int i = 0; i < 80; ++i) {
    // The width grows by one each time, from 320 to 399, so no two passes can share a mask.
    draw(QSizeF(320 + i, 360), 10 + i % 5);
    const auto usage = shadowMaskCacheUsage();
    ASSERT_LE(usage.bytes, kShadowMaskCacheBytes) << "after " << i + 1 << " sizes";
    // Making room must not empty the cache: a mask that fits the budget is still kept after it is
    // drawn.
    ASSERT_GT(usage.entries, 0);
  }
  // QImage compares pixel by pixel, so a mask built anew must give exactly the picture drawn at
  // the start.
  EXPECT_EQ(draw(QSizeF(120, 64), 16), first) << "a mask drawn again after it left the cache";

  // A shadow larger than the whole budget is still drawn, just not kept.
  const QImage huge = draw(QSizeF(2600, 2000), 8);
  EXPECT_LE(shadowMaskCacheUsage().bytes, kShadowMaskCacheBytes);
  // The sampled point is the card's centre. The card itself is never painted here, so a colour
  // other than white can come only from the shadow.
  EXPECT_NE(huge.pixel(40 + 1300, 40 + 1000), qRgb(255, 255, 255)) << "the shadow under the card";
}

// The review submission dialog: a contact is required, and the answer decides the message.
#include "extensions/ui/review_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QImage>
#include <QLabel>

#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/widget_style.h"
#include "support/pixel_contrast.h"

#include <gtest/gtest.h>

using namespace hz::extensions;

// The dialog is built anew for each case from callbacks that only count and record, so each row
// checks the whole path from button to message. Spaces alone count as no contact: submit is not
// called, a toast asks for one and the dialog stays open. A refused submission still closes it,
// with a different toast.
TEST(ReviewDialog, AContactIsRequiredAndTheAnswerDecidesTheMessage) {
  ExtensionItem skill;
  skill.id = QStringLiteral("user.skill.9");
  skill.name = QStringLiteral("儿科查房");
  skill.category = ExtensionCategory::skill;
  struct Case {
    const char* name;
    QString contact;
    bool taken;
    int sent;
    const char* toast;
    int closes;
  };
  const Case cases[] = {
      {"only spaces", QStringLiteral("   "), true, 0, "请留下您的联系方式以便官方核验", 0},
      {"taken", QStringLiteral(" wx:abc "), true, 1, "方案已成功送呈官方评估组，感谢您的贡献！", 1},
      {"not taken", QStringLiteral("wx:abc"), false, 1, "已保存提交记录（远端服务同步中）", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sent = 0, closes = 0;
    QString sentContact, sentRemark, sentId;
    QStringList toasts;
    ReviewSubmissionDialog::Deps d;
    const bool taken = c.taken;
    // The arguments are taken by value because this is a coroutine, whose frame then keeps its own
    // copies. The counters are captured by reference and declared before the dialog, so they
    // outlive it.
    d.submit = [&, taken](QString contact, ExtensionItem item, QString remark) -> hz::base::Task<bool> {
      ++sent;
      sentContact = contact;
      sentRemark = remark;
      sentId = item.id;
      co_return taken;
    };
    d.toast = [&toasts](const QString& t, bool) { toasts << t; };
    d.close = [&closes] { ++closes; };
    ReviewSubmissionDialog dialog(skill, d);
    dialog.show();
    dialog.contactField()->setText(c.contact);
    dialog.remarkField()->setPlainText(QStringLiteral("  很好用  "));
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    // Runs whatever the click queued, so that the answer has been handled before the counts are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, c.sent);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), QString::fromUtf8(c.toast));
    EXPECT_EQ(closes, c.closes);
    // Both texts arrive trimmed: " wx:abc " is sent as "wx:abc". With nothing sent the recorded
    // strings are still empty, so they are not compared.
    if (c.sent) {
      EXPECT_EQ(sentContact, c.contact.trimmed());
      EXPECT_EQ(sentRemark, QStringLiteral("很好用"));
      EXPECT_EQ(sentId, skill.id);
    }
  }
}

// The dialog stands on its own card in either theme, so its words read over the barrier.
TEST(ReviewDialog, StandsOnItsCardInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QWidget host;
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    ExtensionItem skill;
    skill.name = QStringLiteral("儿科查房");
    // The host owns the dialog, which goes with it at the end of each pass. No button is pressed
    // here, so empty callbacks will do.
    auto* dialog = new ReviewSubmissionDialog(skill, {}, &host);
    dialog->resize(440, dialog->sizeHint().height());
    host.resize(dialog->size());
    QImage shot(host.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(0x20, 0x20, 0x20));  // the barrier behind it
    // Without DrawWindowBackground a pixel the dialog does not paint itself keeps the barrier's
    // colour, which the next check would notice.
    dialog->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor card = hz::kit::styleFor(dialog).colors.card;
    EXPECT_TRUE(hz::test::nearColor(card, shot.pixel(shot.width() / 2, 6), 3)) << "the card is drawn";
    QLabel* title = nullptr;
    for (auto* l : dialog->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("提交优秀方案收编")) title = l;
    ASSERT_NE(title, nullptr);
    // The dialog is rendered at the image's origin, so its own coordinates are also those of the
    // shot.
    EXPECT_GE(hz::test::textContrast(shot, QRect(title->mapTo(dialog, QPoint()), title->size())), 4.5);
  }
}

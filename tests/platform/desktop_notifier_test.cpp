// Notices reach the desktop's notification service as one Notify call each, their texts
// passed as arguments, against a stand-in service on a private session bus.
#include "platform/desktop_notifier.h"
#include "support/await_task.h"
#include "support/fake_notifications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz;

namespace {

class NotifierFixture : public ::testing::Test {
 protected:
  // One bus lasts for the whole suite, so the tests are not isolated from each other:
  // NoServiceIsAnError holds only if the service registered in the test before it is gone by then.
  // The different connection names keep the peers apart on that one bus.
  static inline std::unique_ptr<test::PrivateSessionBus> bus;
  static void SetUpTestSuite() {
    bus = std::make_unique<test::PrivateSessionBus>();
    ASSERT_TRUE(bus->start());
  }
  static void TearDownTestSuite() { bus.reset(); }
};

}  // namespace

TEST_F(NotifierFixture, OneCallPerNoticeWithItsTextsAsArguments) {
  test::FakeNotificationService service;
  ASSERT_TRUE(service.registerOn(bus->connect(QStringLiteral("service-a"))));
  platform::DesktopNotifier notifier(bus->connect(QStringLiteral("client-a")));
  platform::DesktopNotice n;
  // Quotes, a backslash and a command substitution would each come out changed if the title passed
  // through a shell or a script; the comparison with n.summary below demands every character back.
  n.summary = QStringLiteral("标题 \"引号\" \\ $(rm -rf ~)");
  n.body = QStringLiteral("<b>粗体</b> & \"more\"");
  n.actions = {QStringLiteral("default"), QStringLiteral("打开")};
  // The notification specification types urgency as a byte, hence uchar; a plain int would travel
  // over D-Bus as another type.
  n.hints = {{QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
  const uint id = test::awaitTask(notifier.notify(n));
  ASSERT_EQ(service.calls().size(), 1u);
  const auto& c = service.calls().front();
  EXPECT_EQ(c.id, id);
  EXPECT_EQ(c.appName, QStringLiteral("衡知册"));
  EXPECT_EQ(c.summary, n.summary) << "the title is an argument, never script text";
  EXPECT_EQ(c.body, QStringLiteral("&lt;b&gt;粗体&lt;/b&gt; &amp; &quot;more&quot;")) << "shown as the text it is";
  EXPECT_EQ(c.actions, n.actions);
  EXPECT_EQ(c.timeout, -1);

  // A service without markup gets the body unchanged.
  service.markup = false;
  platform::DesktopNotifier plain(bus->connect(QStringLiteral("client-b")));
  test::awaitTask(plain.notify(n));
  EXPECT_EQ(service.calls().back().body, n.body);

  // A spy counts only what is emitted after it is made, so both stand before the click and the
  // dismissal.
  QSignalSpy clicks(&notifier, &platform::DesktopNotifier::actionInvoked);
  QSignalSpy closes(&notifier, &platform::DesktopNotifier::closed);
  service.click(id);
  service.dismiss(id);
  // Both signals come back over the bus, so they are waited for and not expected at once.
  ASSERT_TRUE(test::waitUntil([&] { return clicks.size() == 1 && closes.size() == 1; }));
  EXPECT_EQ(clicks.at(0).at(0).toUInt(), id);
  EXPECT_EQ(clicks.at(0).at(1).toString(), QStringLiteral("default"));
}

TEST_F(NotifierFixture, NoServiceIsAnError) {
  platform::DesktopNotifier notifier(bus->connect(QStringLiteral("client-lonely")));
  EXPECT_THROW(test::awaitTask(notifier.notify(platform::DesktopNotice{})), platform::DesktopNotifyError);
}

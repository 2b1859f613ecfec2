/*
 * Runs one lease registry against simulated windows and checks who may edit a document. A call
 * goes from a window's lease client through its messenger pair to the channel handler, which
 * passes it with that window's widget to the shared registry; the answer returns the same way and
 * is awaited. Two windows share the registry in the fixture, so a refusal in one comes from a
 * lease granted to the other. Some tests skip the channel, calling the registry directly to check
 * exact error replies or a client on its own messenger pair to check how it takes silence and
 * errors.
 */
#include "edit_lease_registry.h"

#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "support/await_task.h"

#include <QCborMap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using hz::channel::MessengerPair;
using hz::channel::MethodCall;
using hz::channel::MethodChannel;
using hz::channel::MethodReply;
using hz::mindmap::MindMapEditLease;
using hz::runner::EditLeaseRegistry;
using hz::test::awaitTask;

namespace {

// One window as the host sees it: its widget, its messenger and the application's lease
// client at the far end of the window's lease channel.
struct LeaseWindow {
  // Members are destroyed in reverse order, so the client goes before the messenger pair it was
  // built on, and the widget goes last.
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  MessengerPair pair;
  std::unique_ptr<MindMapEditLease> app;

  explicit LeaseWindow(EditLeaseRegistry& registry) {
    // The guarded pointer turns null once the widget is deleted. The handler can outlive the
    // widget, as the test that resets it relies on, and then hands the registry a null window
    // instead of a dangling one.
    QPointer<QWidget> weak(widget.get());
    MethodChannel(pair.first(), hz::runner::kEditLeaseChannel)
        .setMethodCallHandler([&registry, weak](const MethodCall& call, MethodReply reply) {
          reply(registry.handle(call, weak.data()));
        });
    app = std::make_unique<MindMapEditLease>(pair.second());
  }
  bool acquire(const QString& key, const QString& token) { return awaitTask(app->acquire(key, token)); }
  void release(const QString& key, const QString& token) { awaitTask(app->release(key, token)); }
};

class EditLeaseTest : public ::testing::Test {
 protected:
  // Declared before the windows because their handlers keep a reference to it; it must be built
  // first and destroyed last.
  EditLeaseRegistry registry;
  LeaseWindow a{registry};
  LeaseWindow b{registry};
  const QString doc = QStringLiteral("file:/home/u/心脏.qmind");
};

TEST_F(EditLeaseTest, OneEditorPerDocumentAcrossWindows) {
  EXPECT_TRUE(a.acquire(doc, QStringLiteral("ta")));
  // The holder again: still its lease.
  EXPECT_TRUE(a.acquire(doc, QStringLiteral("ta")));
  // Another window with another token, and the holder's window with another token: refused.
  EXPECT_FALSE(b.acquire(doc, QStringLiteral("tb")));
  // Being the holder's window is not enough, since the token decides.
  EXPECT_FALSE(a.acquire(doc, QStringLiteral("ta2")));
  // Another window showing the holder's token is answered true, but the lease stays with
  // the holder's window: closing that other window frees nothing.
  EXPECT_TRUE(b.acquire(doc, QStringLiteral("ta")));
  registry.windowWillClose(b.widget.get());
  EXPECT_EQ(registry.holder(doc), QStringLiteral("ta"));
  // Another document is independent.
  EXPECT_TRUE(b.acquire(QStringLiteral("note:书|章|节"), QStringLiteral("tb")));
}

TEST_F(EditLeaseTest, ReleaseOnlyByTheHoldingToken) {
  ASSERT_TRUE(a.acquire(doc, QStringLiteral("ta")));
  b.release(doc, QStringLiteral("tb"));
  // The token is right but the document is not, so this frees nothing. Together with the wrong
  // token above, it shows that a release must match both.
  a.release(QStringLiteral("file:/other"), QStringLiteral("ta"));
  EXPECT_FALSE(b.acquire(doc, QStringLiteral("tb")));
  // The token frees it, whichever window sends it.
  b.release(doc, QStringLiteral("ta"));
  EXPECT_TRUE(b.acquire(doc, QStringLiteral("tb")));
  // Once the lease has passed to "tb", the former token is refused like any other.
  EXPECT_FALSE(a.acquire(doc, QStringLiteral("ta")));
}

TEST_F(EditLeaseTest, ClosingOrLosingTheWindowFreesEveryLeaseItHeld) {
  const QString other = QStringLiteral("file:/home/u/肺.qmind");
  ASSERT_TRUE(a.acquire(doc, QStringLiteral("ta")));
  ASSERT_TRUE(a.acquire(other, QStringLiteral("ta")));
  // The refusal before the close proves that the grants after it come from the close itself.
  ASSERT_FALSE(b.acquire(doc, QStringLiteral("tb")));
  registry.windowWillClose(a.widget.get());
  EXPECT_TRUE(b.acquire(doc, QStringLiteral("tb")));
  EXPECT_TRUE(b.acquire(other, QStringLiteral("tb")));

  // A window that went away without a close notice holds nothing any more, and a call
  // from it is refused.
  LeaseWindow c{registry};
  ASSERT_TRUE(c.acquire(QStringLiteral("k"), QStringLiteral("tc")));
  // Deletes the widget without telling the registry, so the handler's guarded pointer becomes null
  // for the next call.
  c.widget.reset();
  EXPECT_FALSE(c.acquire(QStringLiteral("k2"), QStringLiteral("tc")));
  // "tc" never released "k", yet another token gets it, because a lease whose window is gone
  // counts as free.
  EXPECT_TRUE(b.acquire(QStringLiteral("k"), QStringLiteral("tb")));
}

TEST_F(EditLeaseTest, MalformedCallsAreInvalidWhateverTheMethod) {
  const auto map = [](std::initializer_list<std::pair<QString, QCborValue>> entries) {
    QCborMap m;
    for (const auto& [k, v] : entries) m.insert(k, v);
    return QCborValue(m);
  };
  // In order: no arguments, a bare string, no token, an empty key, a numeric token, and a good
  // pair with one entry too many.
  const QCborValue cases[] = {
      QCborValue(),
      QCborValue(QStringLiteral("k")),
      map({{QStringLiteral("key"), QStringLiteral("k")}}),
      map({{QStringLiteral("key"), QString()}, {QStringLiteral("token"), QStringLiteral("t")}}),
      map({{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("token"), 5}}),
      map({{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("token"), QStringLiteral("t")},
           {QStringLiteral("extra"), true}}),
  };
  QWidget w;
  // "steal" is no known method, but bad arguments are reported first. Only with a good map,
  // further down, does it answer not implemented.
  for (const char* method : {"acquire", "release", "steal"}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const auto r = registry.handle(MethodCall{QString::fromLatin1(method), cases[i]}, &w);
      ASSERT_TRUE(r.isError()) << method << " case " << i;
      EXPECT_EQ(r.errorCode, QStringLiteral("invalid_lease"));
      EXPECT_EQ(r.errorMessage, QStringLiteral("Missing document key or token"));
    }
  }
  EXPECT_TRUE(registry.holder(QStringLiteral("k")).isEmpty());
  const auto good = map({{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("token"), QStringLiteral("t")}});
  EXPECT_TRUE(registry.handle(MethodCall{QStringLiteral("steal"), good}, &w).isNotImplemented());
  // Releasing a lease that nobody holds still answers null.
  EXPECT_TRUE(registry.handle(MethodCall{QStringLiteral("release"), good}, &w).value.isNull());
}

TEST(EditLeaseClient, NoHostOrAnErrorIsARefusal) {
  MessengerPair pair;
  MindMapEditLease lease(pair.second());
  // Nothing listens at the far end yet, so the await must finish with false instead of hanging.
  EXPECT_FALSE(awaitTask(lease.acquire(QStringLiteral("k"), QStringLiteral("t"))));
  awaitTask(lease.release(QStringLiteral("k"), QStringLiteral("t")));
  MethodChannel(pair.first(), hz::runner::kEditLeaseChannel)
      .setMethodCallHandler([](const MethodCall&, MethodReply reply) {
        reply(hz::channel::MethodResult::error(QStringLiteral("invalid_lease")));
      });
  EXPECT_FALSE(awaitTask(lease.acquire(QStringLiteral("k"), QStringLiteral("t"))));
  // Never asks for an empty key.
  EXPECT_EQ(awaitTask(lease.acquireNew(QString())), std::nullopt);
}

TEST_F(EditLeaseTest, AHeldLeaseIsReleasedWithItsPage) {
  auto page = std::make_unique<QObject>();
  const auto token = awaitTask(a.app->acquireNew(doc));
  ASSERT_TRUE(token.has_value());
  // Each token is freshly made, so two calls must not give the same one.
  EXPECT_NE(*token, MindMapEditLease::newToken());
  a.app->holdWhile(page.get(), doc, *token);
  EXPECT_EQ(awaitTask(b.app->acquireNew(doc)), std::nullopt);
  page.reset();
  // The release travels over the channel after the page is destroyed, so the registry is polled
  // instead of checked at once.
  ASSERT_TRUE(hz::test::waitUntil([&] { return registry.holder(doc).isEmpty(); }));
  EXPECT_TRUE(awaitTask(b.app->acquireNew(doc)).has_value());
}

}  // namespace

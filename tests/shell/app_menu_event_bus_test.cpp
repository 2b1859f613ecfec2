/*
 * Checks how a named menu event is routed: to the listeners registered under its name, in the
 * order they subscribed, and to the default handler only when none is left. A bus built with true
 * passes new_window and close_window to the default handler and drops the other names tried here,
 * listener or not. Both tests log deliveries as strings in one list, so who was called and in what
 * order are compared together.
 */
#include "seams/core/app_menu_event_bus.h"

#include <gtest/gtest.h>

using hz::seams::AppMenuEventBus;

TEST(AppMenuEventBus, ListenersTakeEventsInOrderElseTheDefaultHandler) {
  AppMenuEventBus bus(false);
  QStringList seen;
  bus.setDefaultHandler([&](const QString& name) { seen << QStringLiteral("default:") + name; });

  bus.fire(QStringLiteral("save_file"));
  const auto first = bus.on(QStringLiteral("save_file"), [&] { seen << QStringLiteral("editor1"); });
  bus.on(QStringLiteral("save_file"), [&] { seen << QStringLiteral("editor2"); });
  bus.fire(QStringLiteral("save_file"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("default:save_file"), QStringLiteral("editor1"), QStringLiteral("editor2")}));

  // An emptied list counts as nobody listening.
  seen.clear();
  bus.off(QStringLiteral("save_file"), first);
  bus.off(QStringLiteral("save_file"), first);          // already gone: ignored
  bus.off(QStringLiteral("never_subscribed"), 12345);  // ignored
  bus.fire(QStringLiteral("save_file"));
  EXPECT_EQ(seen, QStringList{QStringLiteral("editor2")});
  seen.clear();
  // Handles count up by one, so first + 1 names the second listener, whose return value was not
  // kept. With any other numbering editor2 would stay subscribed and the default handler silent.
  bus.off(QStringLiteral("save_file"), first + 1);
  bus.fire(QStringLiteral("save_file"));
  EXPECT_EQ(seen, QStringList{QStringLiteral("default:save_file")});

  // A subscriber that unsubscribes another one while the event is delivered: both of the
  // subscribers at the time of the event are called.
  seen.clear();
  // Declared ahead of the first listener because that lambda captures it by reference; it holds
  // the real handle before the event fires.
  AppMenuEventBus::Handle second = 0;
  bus.on(QStringLiteral("undo"), [&] {
    seen << QStringLiteral("a");
    bus.off(QStringLiteral("undo"), second);
  });
  second = bus.on(QStringLiteral("undo"), [&] { seen << QStringLiteral("b"); });
  bus.fire(QStringLiteral("undo"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(bus.listenerCount(QStringLiteral("undo")), 1);
}

TEST(AppMenuEventBus, ReadOnlyWindowPassesOnlyTheTwoWindowEvents) {
  AppMenuEventBus bus(true);
  QStringList seen;
  bus.setDefaultHandler([&](const QString& name) { seen << name; });
  bus.on(QStringLiteral("save_file"), [&] { seen << QStringLiteral("listener"); });
  for (const char* name : {"open_file", "save_file", "undo", "open_preferences", "new_window", "close_window"}) {
    bus.fire(QString::fromLatin1(name));
  }
  EXPECT_EQ(seen, (QStringList{QStringLiteral("new_window"), QStringLiteral("close_window")}));
}

/*
 * Checks the method-call encoding by itself and then whole calls between the two ends of a
 * MessengerPair. A call goes from a MethodChannel on one end to the handler set under the same
 * name on the other, and the answer returns as a MethodResult through a callback or co_await.
 * Answers come after invokeMethod() has returned, so the tests collect them in optionals and wait
 * until these are filled.
 */
#include "channel/method_channel.h"

#include "base/async_scope.h"
#include "support/test_env.h"

#include <QCborArray>
#include <QCborMap>

#include <gtest/gtest.h>

using namespace hz::channel;

TEST(MethodCodec, RoundTripsEveryValueKind) {
  QCborMap map;
  map.insert(QStringLiteral("text"), QStringLiteral("路径/文件.qmind"));
  map.insert(QStringLiteral("int"), qint64(-42));
  // 2 to the power of 40 doesn't fit in 32 bits, so a narrowing codec would show.
  map.insert(QStringLiteral("big"), qint64(1) << 40);
  map.insert(QStringLiteral("double"), 2.5);
  map.insert(QStringLiteral("bool"), true);
  map.insert(QStringLiteral("null"), QCborValue(QCborValue::Null));
  // The explicit length keeps the leading zero byte, at which a C string would end.
  map.insert(QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
  map.insert(QStringLiteral("list"), QCborArray{1, QStringLiteral("two"), 3.0});
  const MethodCall call{QStringLiteral("doIt"), map};
  const auto decoded = decodeMethodCall(encodeMethodCall(call));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method, QStringLiteral("doIt"));
  EXPECT_EQ(decoded->arguments, QCborValue(map));
  // Asks for the kind as well as the value: a double must not come back as an integer, nor the
  // other way round.
  EXPECT_TRUE(decoded->arguments.toMap().value(QStringLiteral("double")).isDouble());
  EXPECT_TRUE(decoded->arguments.toMap().value(QStringLiteral("int")).isInteger());
}

TEST(MethodCodec, ThreeAnswerKinds) {
  const auto ok = decodeMethodResult(encodeMethodResult(MethodResult::success(QStringLiteral("v"))));
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_EQ(ok.value.toString(), QStringLiteral("v"));
  // A success without a value decodes to null and still counts as a success, distinct from "not
  // implemented".
  const auto nul = decodeMethodResult(encodeMethodResult(MethodResult::success()));
  EXPECT_TRUE(nul.isSuccess());
  EXPECT_TRUE(nul.value.isNull());
  const auto err = decodeMethodResult(
      encodeMethodResult(MethodResult::error(QStringLiteral("E1"), QStringLiteral("失败"), QCborValue(7))));
  EXPECT_TRUE(err.isError());
  EXPECT_EQ(err.errorCode, QStringLiteral("E1"));
  EXPECT_EQ(err.errorMessage, QStringLiteral("失败"));
  EXPECT_EQ(err.errorDetails.toInteger(), 7);
  EXPECT_TRUE(decodeMethodResult(encodeMethodResult(MethodResult::notImplemented())).isNotImplemented());
  // Bytes that can't be decoded become an error result, so the caller of a method gets an answer
  // in every case; a bad call, below, gives an empty optional instead.
  EXPECT_TRUE(decodeMethodResult(QByteArray("\xff\xfe", 2)).isError());
  EXPECT_FALSE(decodeMethodCall(QByteArray("junk")));
}

TEST(MethodChannel, CallsAcrossAPairAndAnswersUnknownChannels) {
  MessengerPair pair;
  MethodChannel host(pair.first(), QStringLiteral("test/echo"));
  // Three paths: answer with the arguments, let the reply go unused, or refuse. The caller sees
  // the last two alike, as "not implemented".
  host.setMethodCallHandler([](const MethodCall& call, MethodReply reply) {
    if (call.method == QLatin1String("echo")) reply(MethodResult::success(call.arguments));
    else if (call.method == QLatin1String("silent")) {}  // dropped without an answer
    else reply(MethodResult::notImplemented());
  });
  MethodChannel app(pair.second(), QStringLiteral("test/echo"));
  std::optional<MethodResult> echo, unknown, silent, noChannel;
  app.invokeMethod(QStringLiteral("echo"), QStringLiteral("hi"), [&](const MethodResult& r) { echo = r; });
  app.invokeMethod(QStringLiteral("other"), {}, [&](const MethodResult& r) { unknown = r; });
  app.invokeMethod(QStringLiteral("silent"), {}, [&](const MethodResult& r) { silent = r; });
  // This channel object is a temporary that is gone after the statement, yet its callback must
  // still be called.
  MethodChannel(pair.second(), QStringLiteral("test/none"))
      .invokeMethod(QStringLiteral("x"), {}, [&](const MethodResult& r) { noChannel = r; });
  EXPECT_FALSE(echo);  // never answered inside the call
  // Waits for the four answers together, since the lines below dereference each optional.
  ASSERT_TRUE(hz::test::waitUntil([&] { return echo && unknown && silent && noChannel; }));
  EXPECT_EQ(echo->value.toString(), QStringLiteral("hi"));
  EXPECT_TRUE(unknown->isNotImplemented());
  EXPECT_TRUE(silent->isNotImplemented());
  EXPECT_TRUE(noChannel->isNotImplemented());
}

TEST(MethodChannel, CoroutineCall) {
  MessengerPair pair;
  // The handler stays registered after this temporary channel object is destroyed; otherwise the
  // call below couldn't return 42.
  MethodChannel(pair.first(), QStringLiteral("c")).setMethodCallHandler([](const MethodCall& call, MethodReply reply) {
    reply(MethodResult::success(call.arguments.toInteger() * 2));
  });
  MethodChannel app(pair.second(), QStringLiteral("c"));
  std::optional<qint64> got;
  // Declared after app and got, so it is destroyed before them and no task is left holding
  // references to them.
  hz::base::AsyncScope scope;
  scope.spawn([](MethodChannel& ch, std::optional<qint64>& out) -> hz::base::Task<> {
    const auto r = co_await ch.call(QStringLiteral("double"), QCborValue(21));
    out = r.value.toInteger();
  }(app, got));
  ASSERT_TRUE(hz::test::waitUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, 42);
}

// The stand-in's server under contention: the port is its alone, and clients that stall do
// not hold up the others.
#include "standin_fixture.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace hz;
using namespace hz::test;

using ServerUnderContention = StandInTest;

TEST_F(ServerUnderContention, ASecondServerOnTheSamePortRefusesToStart) {
  QTemporaryDir otherData;
  QProcess second;
  second.start(StandInBackend::binaryPath(), {QStringLiteral("--port"), QString::number(server.port()),
                                              QStringLiteral("--data"), otherData.path()});
  ASSERT_TRUE(second.waitForFinished(10000)) << "the second server kept running";
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAllStandardError().contains("in use"));
  // Every connection still reaches the first server.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(server.get(QStringLiteral("/auth/v1/health")).status, 200);
}

TEST_F(ServerUnderContention, ClientsThatNeverFinishTheirRequestDoNotHoldUpOthers) {
  std::vector<std::unique_ptr<QTcpSocket>> stalled;
  for (int i = 0; i < 64; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
    ASSERT_TRUE(socket->waitForConnected(3000));
    socket->write("GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // headers never end
    ASSERT_TRUE(socket->waitForBytesWritten(3000));
    stalled.push_back(std::move(socket));
  }
  // Answered while all of them still hold their connections (the harness gives up after 5 s).
  const Reply reply = server.get(QStringLiteral("/auth/v1/health"));
  EXPECT_EQ(reply.status, 200);
  for (const auto& socket : stalled) EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

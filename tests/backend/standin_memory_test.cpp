// What a request may make the stand-in hold in memory: bodies refused before they are read,
// packages inflated only up to the document limit, finished build jobs kept within a bound,
// and fault markers that act only with the test routes on.
#include "standin_fixture.h"

#include <QFile>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace hz;
using namespace hz::test;

namespace {

using MemoryAttack = StandInTest;

// Sends only a request's head, stating a body of `stated` bytes, and reads what comes back
// within `timeoutMs`: the status, or 0 when no answer came.
int statusForHead(int port, const QByteArray& path, const Headers& headers, qint64 stated, int timeoutMs = 10000) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(stated) + "\r\n\r\n";
  QByteArray answer;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::send(sock, head.constData(), static_cast<size_t>(head.size()), MSG_NOSIGNAL) == head.size()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!answer.contains("\r\n\r\n")) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p{sock, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char chunk[4096];
      const ssize_t n = ::recv(sock, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, n);
    }
  }
  ::close(sock);
  return answer.startsWith("HTTP/1.1 ") && answer.contains("\r\n\r\n") ? answer.mid(9, 3).toInt() : 0;
}

// A value from /proc/<pid>/status in kB ("VmHWM", "VmPeak").
qint64 processKb(qint64 pid, const char* field) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field).append(':'))) return line.mid(static_cast<qsizetype>(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// A ZIP package of one deflated entry written piece by piece, so that entries far larger
// than the package are made without holding them: `feed` gives the entry's bytes in pieces
// until it answers an empty one. `declared`, when set, is the size the headers state instead
// of the true one.
QByteArray zipOf(const QByteArray& name, const std::function<QByteArray()>& feed, std::optional<quint32> declared = {}) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  QByteArray deflated;
  uLong crc = crc32(0, nullptr, 0);
  quint64 size = 0;
  char out[1 << 16];
  for (;;) {
    QByteArray piece = feed();
    const bool last = piece.isEmpty();
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.constData()), static_cast<uInt>(piece.size()));
    size += static_cast<quint64>(piece.size());
    z.next_in = reinterpret_cast<Bytef*>(piece.data());
    z.avail_in = static_cast<uInt>(piece.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      deflated.append(out, static_cast<qsizetype>(sizeof out - z.avail_out));
    } while (z.avail_out == 0);
    if (last) break;
  }
  deflateEnd(&z);
  auto le16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
  auto le32 = [&](QByteArray& b, quint32 v) {
    le16(b, quint16(v & 0xffff));
    le16(b, quint16(v >> 16));
  };
  const quint32 stated = declared.value_or(static_cast<quint32>(size));
  auto common = [&](QByteArray& b) {
    le16(b, 20);  // version needed
    le16(b, 0);   // flags
    le16(b, 8);   // deflate
    le32(b, 0);   // time and date
    le32(b, static_cast<quint32>(crc));
    le32(b, static_cast<quint32>(deflated.size()));
    le32(b, stated);
    le16(b, static_cast<quint16>(name.size()));
    le16(b, 0);  // extra
  };
  QByteArray zip;
  le32(zip, 0x04034b50);
  common(zip);
  zip += name + deflated;
  const quint32 directoryAt = static_cast<quint32>(zip.size());
  QByteArray directory;
  le32(directory, 0x02014b50);
  le16(directory, 20);  // made by
  common(directory);
  le16(directory, 0);  // comment
  le16(directory, 0);  // disk
  le16(directory, 0);  // internal attributes
  le32(directory, 0);  // external attributes
  le32(directory, 0);  // local header at
  directory += name;
  zip += directory;
  le32(zip, 0x06054b50);
  le32(zip, 0);
  le16(zip, 1);
  le16(zip, 1);
  le32(zip, static_cast<quint32>(directory.size()));
  le32(zip, directoryAt);
  le16(zip, 0);
  return zip;
}

Reply parseUpload(StandInBackend& server, const Headers& auth, const QString& fileName, const QByteArray& bytes) {
  const QByteArray boundary = "----hzmemoryboundary";
  const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                          fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" +
                          boundary + "--\r\n";
  Headers h = auth;
  h.append(qMakePair(QByteArray("Content-Type"), "multipart/form-data; boundary=" + boundary));
  return server.post(QStringLiteral("/api/parse_document"), body, h);
}

Headers bearerOnly(const Account& a) { return {qMakePair(QByteArray("Authorization"), "Bearer " + a.token)}; }

}  // namespace

TEST_F(MemoryAttack, BodiesAreRefusedBeforeTheyAreReadWithoutAKeyOrBeyondTheirRoute) {
  const Account a = signUp(QStringLiteral("bodies@example.com"));
  const Headers none;
  const Headers user = bearerOnly(a);
  const Headers key = {qMakePair(QByteArray("apikey"), server.anonKey().toUtf8())};
  QByteArray forged = a.token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  const Headers badToken = {qMakePair(QByteArray("Authorization"), "Bearer " + forged)};
  struct Case {
    QByteArray path;
    Headers headers;
    qint64 stated;
    int want;
  };
  const Case cases[] = {
      // No key or token: nothing larger than a small request is read.
      {"/api/parse_document", none, 40'000'000, 401},
      {"/api/build_tree_v2", none, 20'000'000, 401},
      {"/api/feedback", none, 1'000'000, 401},
      {"/rest/v1/notes", none, 20'000'000, 401},
      {"/api/build_tree_v2", badToken, 20'000'000, 401},
      // With one, each route takes no more than its own limit.
      {"/api/parse_document", user, 60'000'000, 413},
      {"/api/generate_qelt_rag", user, 40'000'000, 413},
      {"/api/feedback", key, 70'000'000, 413},
      {"/rest/v1/notes", key, 40'000'000, 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.stated));
    EXPECT_EQ(statusForHead(server.port(), c.path, c.headers, c.stated), c.want);
  }
}

TEST_F(MemoryAttack, PackagesInflateOnlyUpToTheDocumentLimitWhateverTheyDeclare) {
  const Account a = signUp(QStringLiteral("bombs@example.com"));
  // 256 MiB of text in a package of a few hundred kB.
  qint64 left = 256ll << 20;
  bool opened = false, closed = false;
  const QByteArray bomb = zipOf("word/document.xml", [&]() -> QByteArray {
    if (!opened) {
      opened = true;
      return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>";
    }
    if (left > 0) {
      left -= 1 << 20;
      return QByteArray(1 << 20, 'a');
    }
    if (!closed) {
      closed = true;
      return "</w:t></w:r></w:p></w:body></w:document>";
    }
    return {};
  });
  ASSERT_LT(bomb.size(), 1 << 20);
  // A small document whose headers state 4 GB.
  bool given = false;
  const QByteArray liar = zipOf(
      "word/document.xml",
      [&]() -> QByteArray {
        if (given) return {};
        given = true;
        return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
               "<w:t>心肌</w:t></w:r></w:p></w:body></w:document>";
      },
      0xFFFFFFF0u);
  ASSERT_LT(liar.size(), 1024);

  const qint64 peakBefore = processKb(server.pid(), "VmPeak");
  const qint64 residentBefore = processKb(server.pid(), "VmHWM");
  ASSERT_GT(peakBefore, 0);
  EXPECT_EQ(parseUpload(server, bearerOnly(a), QStringLiteral("bomb.docx"), bomb).status, 413);
  const Reply lied = parseUpload(server, bearerOnly(a), QStringLiteral("liar.docx"), liar);
  EXPECT_TRUE(lied.status == 200 || lied.status == 422) << lied.status << " " << lied.body.toStdString();
  // Neither the inflated text nor the declared size was ever held.
  EXPECT_LT(processKb(server.pid(), "VmHWM") - residentBefore, 200 * 1024);
  EXPECT_LT(processKb(server.pid(), "VmPeak") - peakBefore, 1024 * 1024);
  // And the route goes on reading documents.
  const Reply fine = parseUpload(server, bearerOnly(a), QStringLiteral("note.txt"), "心肌细胞");
  EXPECT_EQ(fine.status, 200);
  EXPECT_EQ(fine.json().value_or(Json())["text"], "心肌细胞");
}

TEST_F(MemoryAttack, FinishedTreesAreKeptWithinABoundInBytes) {
  const Account a = signUp(QStringLiteral("jobs@example.com"));
  Headers h = bearerOnly(a);
  h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  // Five texts of 8 MiB: their trees hold more than the stand-in keeps.
  std::string text = "# 讲义\n";
  while (text.size() < (8u << 20)) text += std::string(4000, 'x') + "\n";
  const QByteArray body = base::dumpJson(Json{{"text", text}, {"doc", "讲义.pdf"}, {"async", true}});
  auto resultOf = [&](const QString& id) { return server.get(QStringLiteral("/api/build_tree_v2/result?id=") + id, h); };
  std::vector<QString> ids;
  for (int i = 0; i < 5; ++i) {
    const auto job = server.post(QStringLiteral("/api/build_tree_v2"), body, h).json();
    ASSERT_TRUE(job && job->contains("job_id"));
    ids.push_back(QString::fromStdString((*job)["job_id"].get<std::string>()));
    // Each finishes before the next is sent (the tree's text holds no quotes to mistake).
    bool done = false;
    for (int poll = 0; poll < 2000 && !done; ++poll) done = resultOf(ids.back()).body.contains(R"("status":"done")");
    ASSERT_TRUE(done);
  }
  EXPECT_EQ(resultOf(ids.front()).status, 404);
  const auto last = resultOf(ids.back());
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.json().value_or(Json::object())["tree"]["root_title"], "讲义");
}

TEST(StandInMarkers, FaultMarkersActOnlyWithTheTestRoutes) {
  StandInBackend plain({"--allow-guest-ai"});
  plain.withoutTestRoutes();
  ASSERT_TRUE(plain.start());
  const Reply parsed = parseUpload(plain, {}, QStringLiteral("marked.txt"), "#STANDIN:500 心衰");
  EXPECT_EQ(parsed.status, 200) << parsed.body.toStdString();
  EXPECT_EQ(parsed.json().value_or(Json())["text"], "#STANDIN:500 心衰");
  const Headers json = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
  const auto built = plain.post(QStringLiteral("/api/build_tree_v2"),
                                base::dumpJson(Json{{"text", "# 心衰 #STANDIN:TREENOW"}, {"doc", "心衰.pdf"}, {"async", true}}), json);
  EXPECT_EQ(built.status, 200);
  EXPECT_TRUE(built.json().value_or(Json())["job_id"].is_string()) << built.body.toStdString();
  EXPECT_EQ(plain.post(QStringLiteral("/api/feedback"),
                       base::dumpJson(Json{{"module", "导图"}, {"content", "#STANDIN:500 好用"}}), json).status,
            200);
}

// The export's parts: the user number, file name, token and log record; the agreement's
// text, record and storage; the watermark checked with pdfinfo, pdftotext and a render of
// its pages.
#include "base/json.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/export/pdf_watermark.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

namespace hz::pdf {
namespace {

// A teaching sample: page 1 A4 with a red square from (100, 100) to (200, 200) points and a
// line of text, page 2 A4 across, page 3 a strip 50 points high.
QByteArray samplePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots per inch one painter unit is one point, so the square drawn at (100, 100) can later
  // be looked up at the same coordinates in a 72 dpi render.
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // ExactMatch keeps the size as given instead of letting Qt swap in a standard page of nearly the
  // same size.
  writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
  QPainter p(&writer);
  p.fillRect(QRectF(100, 100, 100, 100), Qt::red);
  p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample page one"));
  // The size has to be set before newPage(), since it applies to the page opened next; page one
  // keeps its own.
  writer.setPageSize(QPageSize(QSizeF(842, 595), QPageSize::Point, QString(), QPageSize::ExactMatch));
  writer.newPage();
  p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample page two"));
  writer.setPageSize(QPageSize(QSizeF(300, 50), QPageSize::Point, QString(), QPageSize::ExactMatch));
  writer.newPage();
  p.drawText(QPointF(10, 30), QStringLiteral("Strip"));
  // Ending the painter finishes the document, whose cross-reference table is written last. It must
  // happen before the bytes are returned.
  p.end();
  return bytes;
}

// The checks in here are EXPECTs, so after a failure the function still returns whatever output
// there is and the caller's own comparisons run on that.
QString tool(const char* name, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
  EXPECT_FALSE(exe.isEmpty()) << name << " (poppler-utils) is needed";
  QProcess run;
  run.start(exe, args);
  // Waiting comes first because the exit code and the full output are there only once the process
  // has ended; 30 seconds is the limit.
  EXPECT_TRUE(run.waitForFinished(30000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  return QString::fromUtf8(run.readAllStandardOutput());
}

// Pages count from 1 here. The same number as first and last page limits the text to that page,
// -raw keeps it in content stream order, and the final dash sends it to standard output.
QString pdfText(const QString& file, int page) {
  return tool("pdftotext", {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                            QStringLiteral("-raw"), file, QStringLiteral("-")});
}

// Pixels that are clearly not white inside a rectangle of a page rendered at 72 dpi.
int inked(const QImage& page, const QRectF& r) {
  // Edges are cut to whole pixels and the right and bottom ones are left out: a tile from 53.75 to
  // 193.75 is scanned from x = 53 to 192. The rectangle must lie inside the image.
  int n = 0;
  for (int y = int(r.top()); y < int(r.bottom()); ++y)
    for (int x = int(r.left()); x < int(r.right()); ++x) {
      const QColor c = page.pixelColor(x, y);
      // The limit is on the sum, 735: (245, 245, 245) still passes as white, while a pale tint
      // such as (255, 240, 239), with 734, counts as ink.
      if (c.red() + c.green() + c.blue() < 3 * 245) ++n;
    }
  return n;
}

// A render (transparent where nothing is drawn) as it shows on white paper.
QImage onWhite(const QImage& render) {
  QImage paper(render.size(), QImage::Format_RGB32);
  // The white fill must come before the drawing, because the render's half transparent pixels are
  // blended with what is already on the paper.
  paper.fill(Qt::white);
  QPainter p(&paper);
  p.drawImage(0, 0, render);
  return paper;
}

TEST(PdfExportAgreement, UserNumbersFileNamesAndTokens) {
  struct Uid {
    QString userId;
    std::optional<QString> explicitUid;
    QString expected;
  };
  // A blank id gives 88888888, here even beside the short number 1234. An explicit number of eight
  // digits goes before the id, with its spaces trimmed; "abc" is no such number, so the id is
  // used, trimmed as well.
  for (const Uid& c : std::vector<Uid>{{QString(), std::nullopt, QStringLiteral("88888888")},
                                       {QStringLiteral("   "), QStringLiteral("1234"), QStringLiteral("88888888")},
                                       {QStringLiteral("20240501"), std::nullopt, QStringLiteral("20240501")},
                                       {QStringLiteral("20240501"), QStringLiteral(" 12345678 "), QStringLiteral("12345678")},
                                       {QStringLiteral(" 87654321 "), QStringLiteral("abc"), QStringLiteral("87654321")}})
    EXPECT_EQ(PdfExportAgreementService::format8DigitUid(c.userId, c.explicitUid), c.expected) << c.userId.toStdString();
  // A UUID always maps to the same number in range; another id to another.
  const QString uuid = QStringLiteral("3f2a9c1b-7d4e-4b8a-9c2f-0e1d2c3b4a59");
  const QString n = PdfExportAgreementService::format8DigitUid(uuid);
  EXPECT_EQ(n, PdfExportAgreementService::format8DigitUid(uuid + QStringLiteral("  ")));
  EXPECT_EQ(n.size(), 8);
  // The lower bound rules out a leading zero. The range holds 90 million values, so different ids
  // can share a number; the check below proves a difference just for this pair, which differs in
  // its last digit.
  EXPECT_GE(n.toLongLong(), 10000000);
  EXPECT_LE(n.toLongLong(), 99999999);
  EXPECT_NE(n, PdfExportAgreementService::format8DigitUid(QStringLiteral("3f2a9c1b-7d4e-4b8a-9c2f-0e1d2c3b4a5a")));

  struct Name {
    const char* title;
    const char* file;
  };
  // Forbidden characters inside a title become underscores and outer spaces are dropped. A title
  // with nothing but such characters and spaces gets the default name, not a row of underscores.
  for (const Name& c : std::vector<Name>{{"病理/总论:第1章", "病理_总论_第1章.pdf"},
                                         {" /:*? \"<>| \\ ", "衡知册研学讲义.pdf"},
                                         {"", "衡知册研学讲义.pdf"},
                                         {"  生理学  ", "生理学.pdf"},
                                         {"a|b", "a_b.pdf"}})
    EXPECT_EQ(PdfExportAgreementService::exportFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.file)) << c.title;

  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1714552205123, Qt::UTC);
  // The token joins the time in milliseconds since the epoch and the first eight characters of the
  // id in upper case.
  EXPECT_EQ(PdfExportAgreementService::exportToken(at, uuid), QStringLiteral("EXP-1714552205123-3F2A9C1B"));
  const base::Json log = PdfExportAgreementService::exportLogRecord(QStringLiteral("ag_1"), QStringLiteral("fn_a.pdf"),
                                                                    QStringLiteral("生理学"), QStringLiteral("EXP-1"), uuid, at);
  // The comparison is on the dumped text, so the order of the keys counts as much as their values,
  // and the time must be in UTC with its milliseconds: the trailing 123 of the input becomes
  // .123Z.
  EXPECT_EQ(base::dumpJsonText(log),
            QStringLiteral(R"({"user_id":"%1","agreement_id":"ag_1","document_id":"fn_a.pdf","document_title":"生理学",)"
                           R"("export_token":"EXP-1","exported_at":"2024-05-01T08:30:05.123Z","device_info":"macos"})")
                .arg(uuid));
}

TEST(PdfExportAgreement, TheTextCarriesTheNumberVersionAndSignTime) {
  // This is a local time, and the text must show the same clock reading, to the second.
  const QDateTime signTime(QDate(2024, 5, 1), QTime(8, 30, 5));
  const QString text = PdfExportAgreementService::personalizedAgreementText(QStringLiteral("user-1"), QStringLiteral("12345678"), signTime);
  EXPECT_TRUE(text.startsWith(QStringLiteral("> **【被授权人身份认证】** 账户唯一标识 (UID): `12345678`  \n> **【研学授权许可状态】** ")));
  for (const char* part : {"| **被授权人 UID** | `12345678` |", "| **授权协议版本** | `KV-IP-1.0` |",
                           "| **确认签署时间** | `2024-05-01 08:30:05` |", "# 衡知册数字知识产权保护与个人研学授权协议",
                           "### 第十二条 法律适用与争议解决", "- [x] 我知悉并同意导出文档嵌入我的专属 8 位 UID 与防伪水印标识"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
  // The finished text may hold no opening brace at all, so wording added to the agreement has to
  // do without that character too.
  EXPECT_FALSE(text.contains(QLatin1Char('{')));
  const QString hash = PdfExportAgreementService::computeAgreementHash(text);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch());
  // This is the well-known SHA-256 test value for "abc", which pins the algorithm and the lower
  // case hex form.
  EXPECT_EQ(PdfExportAgreementService::computeAgreementHash(QStringLiteral("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(PdfExportAgreement, RecordsKeepTheirKeyOrderAndReadMissingKeysAsDefaults) {
  // The id is a JSON number here and must come out as a string. The version, title and client IP
  // are left out to show which fields get a default and which stays empty.
  const auto read = PdfExportAgreement::fromJson(
      QStringLiteral(R"({"id":7,"user_id":"u","signed_at":"2024-05-31T23:30:00.000Z","agreement_hash":"h"})"));
  EXPECT_EQ(read.id, QStringLiteral("7"));
  EXPECT_EQ(read.agreementVersion, QStringLiteral("v1.0"));
  EXPECT_EQ(read.agreementTitle, QStringLiteral("《衡知册数字知识产权保护与独家研学授权协议》"));
  EXPECT_FALSE(read.clientIp);
  // The date the stored text carries, whatever the local zone.
  EXPECT_EQ(read.signedAt.date(), QDate(2024, 5, 31));
  const base::Json map = read.toMap();
  // The keys are gathered by iterating, so the check covers their order. client_ip is listed
  // although it has no value: an empty field keeps its key.
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "signature_url", "agreement_version", "agreement_title",
                                            "agreement_hash", "client_ip", "device_info", "signed_at"}));
  EXPECT_EQ(map["signed_at"], "2024-05-31T23:30:00.000Z");
  // An array is valid JSON but no record, and must be refused with an exception instead of being
  // read as all defaults.
  EXPECT_THROW(PdfExportAgreement::fromJson(QStringLiteral("[1]")), std::runtime_error);
}

TEST(PdfExportAgreement, AnAcknowledgementIsStoredOnceAndACorruptOneAsksAgain) {
  QTemporaryDir dir;
  // The directory is declared before the store, so it is destroyed after it and the database file
  // is not removed while the store exists.
  platform::PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1714552205123, Qt::UTC);
  // The fixed clock makes the id and the hash below predictable. With null as the second
  // dependency, acknowledging and reading back must still work.
  PdfExportAgreementService service({&prefs, nullptr, [at] { return at; }});
  const QString user = QStringLiteral("3f2a9c1b-7d4e");
  // Before any acknowledgement the result is empty, not an error, and the same holds for an empty
  // user id.
  EXPECT_FALSE(test::awaitTask(service.getSignedAgreement(user)));
  EXPECT_FALSE(test::awaitTask(service.getSignedAgreement(QString())));
  const PdfExportAgreement a = test::awaitTask(service.recordAgreementAck(user));
  EXPECT_EQ(a.id, QStringLiteral("ag_3f2a9c1b-7d4e_1714552205123"));
  EXPECT_EQ(a.agreementVersion, QStringLiteral("KV-IP-1.0"));
  EXPECT_EQ(a.signatureUrl, QStringLiteral("electronic_ack_checkbox"));
  // The hash covers the personalized text, so it can be rebuilt only from the same user, the same
  // missing explicit number and the same instant.
  EXPECT_EQ(a.agreementHash, PdfExportAgreementService::computeAgreementHash(
                                 PdfExportAgreementService::personalizedAgreementText(user, std::nullopt, at)));
  // The keys are spelled out instead of built by the service, so a change of their format, which
  // would lose sight of acknowledgements already stored, fails here.
  EXPECT_EQ(prefs.getBool(QStringLiteral("pdf_agreement_signed_3f2a9c1b-7d4e_KV-IP-1.0")), true);
  ASSERT_TRUE(prefs.getString(QStringLiteral("pdf_agreement_payload_3f2a9c1b-7d4e_KV-IP-1.0")));
  const auto found = test::awaitTask(service.getSignedAgreement(user));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, a.id);
  EXPECT_EQ(found->toJson(), a.toJson());
  // Just the payload is spoiled and the signed flag stays true: the flag alone must not count as
  // an agreement, and the parse error must not reach the caller.
  prefs.setString(PdfExportAgreementService::payloadKey(user), QStringLiteral("{not json"));
  EXPECT_FALSE(test::awaitTask(service.getSignedAgreement(user)));
}

class PdfWatermark : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // GoogleTest makes a new fixture for each test, so a test may change the input without affecting
  // another.
  WatermarkInput input{samplePdf(), QStringLiteral("生理学 第一章"), QStringLiteral("12345678"),
                       QStringLiteral("EXP-1714552205123-3F2A9C1B"), QStringLiteral("3f2a9c1b-7d4e")};
  // Each call overwrites the same out.pdf, so read what is needed from one result before writing
  // the next. The file is closed, and so flushed, when f goes out of scope at the return.
  QString write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

TEST_F(PdfWatermark, TheLayoutOfAnA4Page) {
  const QSizeF a4(595, 842);
  // Two columns split 595 into cells of 297.5; centring a 140 wide tile leaves 78.75. Even rows
  // shift 25 to the left, giving 53.75, and odd rows 25 to the right, giving 103.75; the second
  // column adds 297.5.
  const double lefts[2][2] = {{53.75, 351.25}, {103.75, 401.25}};
  // Four rows of 842 / 4 = 210.5 each, with a 55 high tile centred: (210.5 - 55) / 2 = 77.75, then
  // steps of 210.5.
  const double tops[4] = {77.75, 288.25, 498.75, 709.25};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) {
      const QRectF box = PdfWatermarkService::imageTileRect(a4, r, c);
      EXPECT_DOUBLE_EQ(box.left(), lefts[r % 2][c]) << r << c;
      EXPECT_DOUBLE_EQ(box.top(), tops[r]) << r << c;
      EXPECT_EQ(box.size(), QSizeF(140, 55));
    }
  // The rule lies 28 points above the bottom edge, 842 - 28.
  EXPECT_DOUBLE_EQ(PdfWatermarkService::footerRuleY(a4), 814);
  EXPECT_TRUE(PdfWatermarkService::hasFooter(QSizeF(100, 61)));
  // The limit is strict: a page exactly 60 points high gets no footer.
  EXPECT_FALSE(PdfWatermarkService::hasFooter(QSizeF(100, 60)));
  const auto png = PdfWatermarkService::chineseWatermarkPng(QStringLiteral("12345678"));
  ASSERT_TRUE(png);
  const QImage tile = QImage::fromData(*png, "PNG");
  // Twice the 140 by 55 box, so the picture has two pixels per point in both directions.
  EXPECT_EQ(tile.size(), QSize(280, 110));
  EXPECT_EQ(tile.pixelColor(0, 0).alpha(), 0);  // transparent around the text
  EXPECT_GT(inked(tile.convertToFormat(QImage::Format_RGB32), QRectF(60, 30, 160, 50)), 0);
}

TEST_F(PdfWatermark, MarksEveryPageKeepsItsContentAndNamesTheAccountInItsInformation) {
  int lastDone = 0, lastTotal = 0;
  WatermarkControl control;
  control.progress = [&](int done, int total) {
    EXPECT_GE(done, lastDone);
    lastDone = done;
    lastTotal = total;
  };
  const QString out = write(PdfWatermarkService::applyWatermarks(input, control));
  EXPECT_EQ(lastDone, lastTotal);
  // Without this the check above would also pass if progress were never reported, since both
  // counters start at 0.
  EXPECT_GT(lastTotal, 0);
  QMap<QString, QString> info;
  for (const QString& line : tool("pdfinfo", {out}).split(QLatin1Char('\n'))) {
    // The split is at the first colon because values such as the subject contain colons
    // themselves.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) info.insert(line.left(colon), line.mid(colon + 1).trimmed());
  }
  const std::pair<const char*, const char*> expected[] = {
      {"Pages", "3"},
      {"Title", "衡知册专属研习资料 - 生理学 第一章"},
      {"Author", "上海澜岳数联科技有限公司 (Dravemo)"},
      {"Subject", "Authorized Learning Copy for UID: 12345678 | Legal Token: EXP-1714552205123-3F2A9C1B"},
      {"Keywords", "HARLOMET_RIGHTS;UID:12345678;TOKEN:EXP-1714552205123-3F2A9C1B"},
      {"Producer", "Solvane Digital Rights Judicial Tracking Engine v2.0"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(info.value(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
  const QString footer = QStringLiteral("SOLVANE LAW PROTECTED | UID: 12345678 | TOKEN: EXP-1714552205123-3F2A9C1B | ALL RIGHTS RESERVED");
  const QString one = pdfText(out, 1), three = pdfText(out, 3);
  EXPECT_TRUE(one.contains(QStringLiteral("Teaching sample page one"))) << one.toStdString();
  EXPECT_TRUE(one.contains(footer)) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("HARLOMET-LEGAL-BLIND-WATERMARK:UID=12345678:TOKEN=EXP-1714552205123-3F2A9C1B")));
  EXPECT_TRUE(one.contains(QStringLiteral("DRAVEMO-IPR-COPYRIGHT-TRACKING:UID=12345678")));
  EXPECT_TRUE(pdfText(out, 2).contains(footer));
  // The strip is too low for a footer; it keeps its trace lines and its own text.
  EXPECT_FALSE(three.contains(QStringLiteral("SOLVANE"))) << three.toStdString();
  EXPECT_TRUE(three.contains(QStringLiteral("DRAVEMO-IPR-COPYRIGHT-TRACKING:UID=12345678")));
  EXPECT_TRUE(three.contains(QStringLiteral("Strip")));

  // Rendered: the red square where it was, tinted tiles in their boxes, white between them.
  QPdfDocument doc;
  ASSERT_EQ(doc.load(out), QPdfDocument::Error::None);
  // An ASSERT, since the checks below index into the pages. QPdfDocument counts from 0, so index 1
  // is the page that pdfText calls 2.
  ASSERT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(doc.pagePointSize(1), QSizeF(842, 595));
  // At 595 by 842 pixels one pixel is one point, so tile boxes in points can be used directly as
  // pixel rectangles.
  const QImage page = onWhite(doc.render(0, QSize(595, 842)));
  // The middle of the square lies below the first tile row, which ends at 132.75, so no tile
  // covers this pixel.
  const QColor square = page.pixelColor(150, 150);
  EXPECT_GT(square.red(), 200);
  EXPECT_LT(square.green(), 60);
  const QSizeF a4(595, 842);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_GT(inked(page, PdfWatermarkService::imageTileRect(a4, r, c)), 40) << r << c;
  // This patch lies between the columns (193.75 to 351.25) and between the first two rows (132.75
  // to 288.25). Zero ink there shows that the page has no overall tint.
  EXPECT_EQ(inked(page, QRectF(250, 140, 40, 40)), 0);
  // Two pixel rows are scanned because a line at y = 814 may fall on either side of that edge or
  // be spread over both. One full row would count 567, so 300 leaves room for a faint or broken
  // line.
  EXPECT_GT(inked(page, QRectF(14, 813, 567, 2)), 300);  // the footer rule
}

TEST_F(PdfWatermark, WithoutTheTilePictureTextTilesTakeItsPlace) {
  WatermarkControl control;
  control.withoutTilePicture = true;
  const QString out = write(PdfWatermarkService::applyWatermarks(input, control));
  // The count of 8 below is four rows of two tiles, the same grid as with the picture.
  const QString one = pdfText(out, 1);
  // Tiles of the right column run past the page's edge, as laid out; their start is on it.
  EXPECT_EQ(one.count(QStringLiteral("HARLOMET · UID: 12345678 · PERSON")), 8) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("SOLVANE LAW PROTECTED | UID: 12345678")));
  // Without an account number the number comes from the user id.
  input.accountNumber.clear();
  // This id is not eight digits long, so the expected number is a derived one and differs from the
  // 12345678 used before.
  const QString derived = PdfExportAgreementService::format8DigitUid(input.userId);
  const QString again = pdfText(write(PdfWatermarkService::applyWatermarks(input)), 1);
  EXPECT_TRUE(again.contains(QStringLiteral("UID: ") + derived)) << again.toStdString();
}

TEST_F(PdfWatermark, EmptyUnreadableAndCancelledRunsFail) {
  WatermarkInput empty = input;
  empty.pdf.clear();
  // Caught by hand because the message is checked too; an exception of another type would leave
  // the test and fail it.
  try {
    PdfWatermarkService::applyWatermarks(empty);
    ADD_FAILURE() << "no error for empty input";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("输入 PDF 字节流为空"));
  }
  WatermarkInput junk = input;
  junk.pdf = QByteArray("this is not a PDF at all, only some words", 41);
  // std::invalid_argument is not a std::runtime_error, so a caller can tell empty input from
  // unreadable input by type.
  EXPECT_THROW(PdfWatermarkService::applyWatermarks(junk), std::runtime_error);
  std::atomic<bool> cancelled{false};
  WatermarkControl control;
  control.cancelled = &cancelled;
  control.progress = [&](int done, int) {
    // Cancelling from inside the progress callback needs no second thread and hits the same point
    // in each run. The flag must be looked at again after the first report for the exception to
    // come.
    if (done == 1) cancelled = true;
  };
  EXPECT_THROW(PdfWatermarkService::applyWatermarks(input, control), WatermarkCancelled);
}

}  // namespace
}  // namespace hz::pdf

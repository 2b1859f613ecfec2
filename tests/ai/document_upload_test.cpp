// A document's way to its text: uploaded to the stand-in's parse route, or read and slimmed
// here when it is over the upload cap; the consent and session gates, the statuses, and the
// time limit that only waits for the reply's head.
#include "ai/core/import_progress.h"
#include "ai_stand_in.h"
#include "zip_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

// A PDF with one line of text per page; no text at all makes it look like a scan.
void writePdf(const QString& path, const QStringList& pages, bool scanned = false) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  QPainter painter(&writer);
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    if (scanned) {
      painter.fillRect(QRect(40, 40, 300, 200), QColor(90, 90, 90));
    } else {
      painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
      painter.drawText(QPoint(60, 80), pages[i]);
    }
  }
}

QByteArray noise(qsizetype n, quint32 seed = 11) {
  QByteArray bytes(n, '\0');
  QRandomGenerator gen(seed);
  for (qsizetype i = 0; i < n; ++i) bytes[i] = static_cast<char>(gen.generate() & 0xFF);
  return bytes;
}

QByteArray documentXml(const QStringList& paragraphs) {
  QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (const QString& p : paragraphs) xml += "<w:p><w:r><w:t>" + p.toUtf8() + "</w:t></w:r></w:p>";
  return xml + "</w:body></w:document>";
}

// A Word package with these paragraphs and, optionally, a picture of `mediaBytes`.
void writeDocx(const QString& path, const QStringList& paragraphs, qsizetype mediaBytes = 0) {
  Entries entries = {{"[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
                     {"word/document.xml", documentXml(paragraphs)}};
  if (mediaBytes > 0) entries.push_back({"word/media/image1.png", noise(mediaBytes)});
  writeZip(path, entries);
}

class DocumentUpload : public AiStandIn {
 protected:
  QTemporaryDir files;
  QTemporaryDir slimDir;

  QString file(const QString& name) const { return files.filePath(name); }
  void writeText(const QString& name, const QByteArray& content) {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }

  // A head limit far above what a loaded machine needs, except where a test sets its own.
  AiGatewayDeps deps(qint64 cap = 52428800, int headMs = 30000) {
    AiGatewayDeps d = gatewayDeps();
    d.limits.uploadCapBytes = cap;
    d.limits.uploadHeadTimeoutMs = headMs;
    d.tempDir = slimDir.path();
    return d;
  }

  // The text, or "error:" and the message it failed with.
  QString outcome(MedicalAiParserService& gateway, const QString& name, ImportProgress* progress = nullptr) {
    try {
      return awaitTask(gateway.uploadAndParseDocument(file(name), name, progress));
    } catch (const std::exception& e) {
      return QStringLiteral("error:") + QString::fromUtf8(e.what());
    }
  }

  QStringList slimCopies() const { return QDir(slimDir.path()).entryList(QDir::Files); }
};

TEST_F(DocumentUpload, PdfAndDocxComeBackAsTextWithUploadProgress) {
  writePdf(file(QStringLiteral("lecture.pdf")), {QStringLiteral("Cardiac cycle"), QStringLiteral("Heart sounds")});
  writeDocx(file(QStringLiteral("讲义.docx")), {QStringLiteral("心肌细胞"), QStringLiteral("动作电位")});
  MedicalAiParserService gateway(deps());

  struct Case {
    QString name;
    QStringList parts;  // in this order in the text
  };
  const Case cases[] = {
      {QStringLiteral("lecture.pdf"),
       {QStringLiteral("--- Page 1 ---"), QStringLiteral("Cardiac cycle"), QStringLiteral("--- Page 2 ---"),
        QStringLiteral("Heart sounds")}},
      {QStringLiteral("讲义.docx"), {QStringLiteral("心肌细胞\n动作电位")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    clearLog();
    ImportProgress progress;
    QStringList labels;
    QList<double> values;
    double whenSent = -1;
    QObject::connect(&progress, &ImportProgress::changed, [&] {
      if (labels.isEmpty() || labels.last() != progress.label()) labels << progress.label();
      values << progress.value();
      if (whenSent < 0 && progress.label() == QStringLiteral("上传完成，服务器正在提取文字…")) whenSent = progress.value();
    });
    const QString text = outcome(gateway, c.name, &progress);
    qsizetype at = 0;
    for (const QString& part : c.parts) {
      const qsizetype found = text.indexOf(part, at);
      EXPECT_GE(found, at) << "missing " << part.toStdString() << " in " << text.toStdString();
      at = found < 0 ? at : found + part.size();
    }
    const base::Json log = requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"], "/api/parse_document");
    EXPECT_TRUE(base::toQt(log[0]["headers"].value("Authorization", std::string())).startsWith(QStringLiteral("Bearer ")));
    EXPECT_EQ(base::toQt(base::parseJson(base::toQt(log[0]["body"].get<std::string>()))->at("filename").get<std::string>()),
              c.name);

    ASSERT_GE(labels.size(), 3) << labels.join(u'|').toStdString();
    EXPECT_EQ(labels.first(), QStringLiteral("正在上传文档…"));
    // Everything sent fills 80 % of the upload band; the server's work has the rest.
    EXPECT_NEAR(whenSent, 0.08, 0.005) << labels.join(u'|').toStdString();
    EXPECT_EQ(labels.last(), QStringLiteral("文字提取完成"));
    EXPECT_EQ(progress.phase(), ImportPhase::Upload);
    EXPECT_GT(progress.value(), 0.0);
    EXPECT_LE(progress.value(), 0.1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  }
}

TEST_F(DocumentUpload, OfficeKindsReadInTheirOrder) {
  // A QByteArray, not the string builder the sum would be: that would outlive its parts.
  auto slide = [](const char* text) -> QByteArray {
    return QByteArray(R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>)") + text +
           "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  };
  // Slide 10 comes after slide 2 although its name sorts before it; layouts are not slides.
  writeZip(file(QStringLiteral("课件.pptx")), {{"ppt/slides/slide10.xml", slide("第十页")},
                                              {"ppt/slides/slide2.xml", slide("第二页")},
                                              {"ppt/slideLayouts/slideLayout1.xml", slide("版式")},
                                              {"ppt/slides/slide1.xml", slide("第一页")}});
  writeZip(file(QStringLiteral("表.xlsx")),
           {{"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>行内</t></is></c><c><v>42</v></c></row></sheetData></worksheet>)"},
            {"xl/sharedStrings.xml", R"(<sst><si><t>血压</t></si><si><r><t>心</t></r><r><t>率</t></r></si></sst>)"}});
  MedicalAiParserService gateway(deps());
  EXPECT_EQ(outcome(gateway, QStringLiteral("课件.pptx")), QStringLiteral("第一页\n\n第二页\n\n第十页"));
  EXPECT_EQ(outcome(gateway, QStringLiteral("表.xlsx")), QStringLiteral("血压\n心率\n\n行内"));
}

TEST_F(DocumentUpload, OverTheCapReadsOrSlimsLocally) {
  const qint64 cap = 8192;
  // Exactly the cap goes up as it is; one byte more is refused for a plain file.
  writeText(QStringLiteral("at-cap.txt"), QByteArray(cap, 'a'));
  writeText(QStringLiteral("over-cap.txt"), QByteArray(cap + 1, 'a'));
  writeText(QStringLiteral("old.ppt"), noise(cap * 2));
  QStringList pages;
  for (int i = 1; i <= 40; ++i) pages << QStringLiteral("Topic %1 of the long lecture").arg(i);
  writePdf(file(QStringLiteral("big.pdf")), pages);
  writePdf(file(QStringLiteral("scan.pdf")), QStringList(40, QString()), true);
  writeDocx(file(QStringLiteral("pictures.docx")), {QStringLiteral("留下的文字")}, cap * 3);
  QStringList many;
  for (int i = 0; i < 400; ++i) many << QString::fromLatin1(noise(48, i).toHex());
  writeDocx(file(QStringLiteral("wordy.docx")), many, cap);
  ASSERT_GT(QFileInfo(file(QStringLiteral("big.pdf"))).size(), cap);
  ASSERT_GT(QFileInfo(file(QStringLiteral("scan.pdf"))).size(), cap);
  MedicalAiParserService gateway(deps(cap));

  const QString oldFormat =
      QStringLiteral("文件 %1，超过 50MB 上限。\n老格式（.ppt/.doc）无法在本地去图，请另存为 .pptx/.docx 后再导入，或用“压缩图片”另存一份。");
  struct Case {
    QString name;
    QString want;     // whole outcome, or its start when `prefix`
    bool prefix;
    int uploads;
    QString lastLabel;
  };
  const Case cases[] = {
      {QStringLiteral("at-cap.txt"), QString(cap, u'a'), false, 1, QStringLiteral("文字提取完成")},
      {QStringLiteral("over-cap.txt"), QStringLiteral("error:") + oldFormat.arg(QStringLiteral("8KB")), false, 0, {}},
      {QStringLiteral("old.ppt"), QStringLiteral("error:") + oldFormat.arg(QStringLiteral("16KB")), false, 0, {}},
      {QStringLiteral("big.pdf"), QStringLiteral("--- Page 1 ---\nTopic 1 of the long lecture\n\n--- Page 2 ---\n"), true, 0,
       QStringLiteral("已在本地提取 %1 字")},
      {QStringLiteral("scan.pdf"), QStringLiteral("error:这份 PDF 是扫描图片，本地提取不到文字，且超过 50MB 无法上传识别。"), false, 0, {}},
      {QStringLiteral("pictures.docx"), QStringLiteral("留下的文字"), false, 1, QStringLiteral("文字提取完成")},
      {QStringLiteral("wordy.docx"), QStringLiteral("error:去掉图片后仍有 "), true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    clearLog();
    ImportProgress progress;
    const QString got = outcome(gateway, c.name, &progress);
    if (c.prefix) {
      EXPECT_TRUE(got.startsWith(c.want)) << got.left(200).toStdString();
    } else {
      EXPECT_EQ(got, c.want);
    }
    EXPECT_EQ(requestCount("/api/parse_document"), c.uploads);
    if (!c.lastLabel.isEmpty()) {
      EXPECT_EQ(progress.label(), c.lastLabel.contains(u'%') ? c.lastLabel.arg(got.size()) : c.lastLabel);
    }
    // A slimmed copy never outlives the call.
    EXPECT_TRUE(slimCopies().isEmpty()) << slimCopies().join(u',').toStdString();
  }
  // The big PDF's every page, each after its marker.
  const QString text = outcome(gateway, QStringLiteral("big.pdf"));
  EXPECT_EQ(text.count(QStringLiteral("--- Page ")), 40);
  EXPECT_TRUE(text.endsWith(QStringLiteral("--- Page 40 ---\nTopic 40 of the long lecture\n\n")));
  // The slimmed upload went up without its picture but under the same name.
  clearLog();
  ASSERT_EQ(outcome(gateway, QStringLiteral("pictures.docx")), QStringLiteral("留下的文字"));
  const auto sent = base::parseJson(base::toQt(requests()[0]["body"].get<std::string>()));
  EXPECT_EQ((*sent)["filename"], "pictures.docx");
  EXPECT_LT((*sent)["size"].get<qint64>(), cap);
}

TEST_F(DocumentUpload, StatusesAndTimeLimits) {
  writeText(QStringLiteral("plain.md"), "# 标题\n正文");
  writeText(QStringLiteral("empty.txt"), "x #STANDIN:EMPTY");
  writeText(QStringLiteral("refused.txt"), "x #STANDIN:413");
  writeText(QStringLiteral("broken.txt"), "x #STANDIN:500");
  writeText(QStringLiteral("odd.bin"), "x");
  writeText(QStringLiteral("no-head.txt"), "x #STANDIN:SLOWHEAD");
  writeText(QStringLiteral("slow-body.txt"), "后来才到的文字 #STANDIN:SLOWBODY");
  // Short enough that the stand-in's 1.5 s silence trips it, while its 1.2 s body does not.
  MedicalAiParserService tight(deps(52428800, 600));
  // The answers that come at once get a limit a loaded machine never reaches.
  MedicalAiParserService relaxed(deps(52428800, 20000));
  struct Case {
    QString name;
    QString want;
  };
  const Case cases[] = {
      {QStringLiteral("plain.md"), QStringLiteral("# 标题\n正文")},
      {QStringLiteral("empty.txt"), QString()},
      {QStringLiteral("refused.txt"),
       QStringLiteral("error:文件超过服务器允许的大小（上限 50MB）。\n如果是 PPT，用“压缩图片”另存一份通常能小很多。")},
      {QStringLiteral("broken.txt"), QStringLiteral("error:文件解析失败 (500): {\"error\":\"stand-in failure\"}")},
      {QStringLiteral("odd.bin"), QStringLiteral("error:文件解析失败 (415): {\"error\":\"unsupported file type: .bin\"}")},
      {QStringLiteral("no-head.txt"), QStringLiteral("error:文档上传与解析超时，请检查网络连接后重试。")},
      {QStringLiteral("slow-body.txt"), QStringLiteral("后来才到的文字")},
      {QStringLiteral("missing.pdf"), QStringLiteral("error:无法读取文件 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QElapsedTimer clock;
    clock.start();
    const bool timed = c.name == QStringLiteral("no-head.txt") || c.name == QStringLiteral("slow-body.txt");
    const QString got = outcome(timed ? tight : relaxed, c.name);
    if (c.name == QStringLiteral("missing.pdf")) {
      EXPECT_TRUE(got.startsWith(c.want)) << got.toStdString();
    } else {
      // For no-head.txt the timeout's text shows the limit ended the wait before the
      // stand-in's late answer.
      EXPECT_EQ(got, c.want);
    }
    // The body took longer than the limit, which no longer applied once the head was in.
    if (c.name == QStringLiteral("slow-body.txt")) {
      EXPECT_GT(clock.elapsed(), 600);
    }
  }
}

TEST_F(DocumentUpload, ConsentAndSession) {
  writeText(QStringLiteral("notes.txt"), "私人笔记");
  MedicalAiParserService gateway(deps());
  privacy->setAiDataUploadAllowed(false);
  EXPECT_EQ(outcome(gateway, QStringLiteral("notes.txt")), QStringLiteral("error:") + AiPrivacyNotAllowedException::defaultText());
  EXPECT_EQ(requestCount("/api/parse_document"), 0);

  // A guest's upload goes without a token, and this stand-in serves no guests.
  awaitTask(client->signOut());
  privacy->setAiDataUploadAllowed(true);
  EXPECT_EQ(outcome(gateway, QStringLiteral("notes.txt")),
            QStringLiteral("error:文件解析失败 (401): {\"error\":\"a signed-in user is required\"}"));
  const base::Json log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0]["headers"].contains("Authorization"));
}

TEST(DocumentUploadSizes, SizeText) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0KB"},           {512, "1KB"},         {8192, "8KB"},          {1048575, "1024KB"},
      {1048576, "1.0MB"},   {57671680, "55.0MB"}, {66480128, "63.4MB"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(MedicalAiParserService::formatSize(bytes), QString::fromLatin1(want)) << bytes;
}

}  // namespace
}  // namespace hz::ai::test

// Picked PDF and Word files through the stand-in's parse route into chunks: page marks become
// page numbers, Word paragraphs sections; plain text and Markdown never leave the computer.
#include "ai/ai_stand_in.h"
#include "ai/zip_fixture.h"
#include "assistant/retrieval/rag_service.h"
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_chunk_retrieval.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/memory_notebook_store.h"

#include <QPainter>
#include <QPdfWriter>

namespace hz::assistant::test {
namespace {

using hz::test::awaitTask;

// Puts one string on each page. QPdfWriter opens with a first page already in place, so newPage()
// is skipped for i == 0; a call there would leave page 1 blank and shift the page numbers asserted
// below. The painter is declared after the writer and so is destroyed first, which ends the
// painting before the writer goes away.
void writePdf(const QString& path, const QStringList& pages) {
  QPdfWriter writer(path);
  // At 72 units per inch one device unit equals one point, so the point (60, 80), where the text's
  // baseline starts, lies near the top left of the page.
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    painter.drawText(QPoint(60, 80), pages[i]);
  }
}

// Builds a zip with just the content types part and word/document.xml, one w:p with a single run
// per string. The strings go into the XML unescaped, so callers must pass text without & or <.
void writeDocx(const QString& path, const QStringList& paragraphs) {
  QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (const QString& p : paragraphs) xml += "<w:p><w:r><w:t>" + p.toUtf8() + "</w:t></w:r></w:p>";
  xml += "</w:body></w:document>";
  ai::writeZip(path, {{"[Content_Types].xml",
                       R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
                      {"word/document.xml", xml}});
}

class SourcesParse : public ai::test::AiStandIn {
 protected:
  QTemporaryDir files;
  std::unique_ptr<MemoryNotebookStore> store;
  std::unique_ptr<ChunkIndex> index;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<NotebookSources> sources;

  void SetUp() override {
    // Must come first: server is dereferenced further down while the dependencies are being filled
    // in, whereas privacy and auth are reached later, when the lambdas run.
    AiStandIn::SetUp();
    store = std::make_unique<MemoryNotebookStore>(files.filePath(QStringLiteral("tmp")));
    store->add(QStringLiteral("nb1"));
    // The folder is looked up through the store by notebook id on demand, so store has to exist
    // before the index is used.
    index = std::make_unique<ChunkIndex>([this](const QString& id) { return store->localFolder(id); });
    ai::AiGatewayDeps g = gatewayDeps();
    g.limits.uploadHeadTimeoutMs = 30000;
    gateway = std::make_unique<ai::MedicalAiParserService>(g);
    NotebookSourcesDeps d;
    d.store = store.get();
    d.index = index.get();
    // Consent is read when it is needed, not copied here, so a change in the privacy settings
    // takes effect on the next ingestion.
    d.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    d.parseDocument = [this](QString path, QString name) { return gateway->uploadAndParseDocument(path, name); };
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    d.accessToken = [this] { return auth->accessToken(); };
    sources = std::make_unique<NotebookSources>(d);
  }

  // Passes an empty consent callback, so these tests rely on consent that is already stored. The
  // name serves both as the source's title and as the file's name under files, so the file must be
  // written there first.
  std::optional<NotebookSourceItem> ingest(const QString& name, const QString& id) {
    return awaitTask(sources->ingestFile({}, name, id, QStringLiteral("nb1"), files.filePath(name)));
  }
};

TEST_F(SourcesParse, PdfDocxTextAndMarkdownBecomeChunks) {
  writePdf(files.filePath(QStringLiteral("cardio.pdf")), {QStringLiteral("Cardiac cycle"), QStringLiteral("Heart sounds S1 S2")});
  writeDocx(files.filePath(QStringLiteral("讲义.docx")), {QStringLiteral("心肌细胞"), QStringLiteral("动作电位")});
  QFile md(files.filePath(QStringLiteral("notes.md")));
  ASSERT_TRUE(md.open(QIODevice::WriteOnly));
  md.write("# Murmurs\n\nSystolic murmurs\n");
  md.close();

  const auto pdf = ingest(QStringLiteral("cardio.pdf"), QStringLiteral("p1"));
  const auto docx = ingest(QStringLiteral("讲义.docx"), QStringLiteral("d1"));
  ASSERT_TRUE(pdf && docx);
  // The PDF and the Word file cost one parse request each. The count must still be 2 after the
  // Markdown file, which shows that it was read locally.
  EXPECT_EQ(requestCount("/api/parse_document"), 2);
  const auto note = ingest(QStringLiteral("notes.md"), QStringLiteral("m1"));
  ASSERT_TRUE(note);
  EXPECT_EQ(requestCount("/api/parse_document"), 2);

  const SourceChunks pages = index->chunksOf(QStringLiteral("nb1"), QStringLiteral("cardio.pdf"));
  // Stops the test here on a wrong count, since pages[0] and pages[1] are indexed next.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].pageOrSlide, 1);
  EXPECT_EQ(pages[1].pageOrSlide, 2);
  EXPECT_EQ(pages[1].sourceExtra, QStringLiteral("第 2 页"));
  EXPECT_TRUE(pages[1].text.contains(QStringLiteral("Heart sounds"))) << pages[1].text.toStdString();
  EXPECT_EQ(pdf->chunkCount, 2);
  EXPECT_EQ(pdf->fileType, QStringLiteral("pdf"));

  const SourceChunks word = index->chunksOf(QStringLiteral("nb1"), QStringLiteral("讲义.docx"));
  // Both short paragraphs share one chunk, joined by a line break and labelled as section 1.
  ASSERT_EQ(word.size(), 1u);
  EXPECT_EQ(word[0].sourceExtra, QStringLiteral("第 1 节"));
  EXPECT_TRUE(word[0].text.contains(QStringLiteral("心肌细胞\n动作电位"))) << word[0].text.toStdString();

  EXPECT_EQ(index->chunksOf(QStringLiteral("nb1"), QStringLiteral("notes.md")).size(), 1u);
  // The query is in lower case while the page says "Heart sounds", so the match must not depend on
  // letter case.
  const SourceChunks found = index->match(QStringLiteral("nb1"), QStringLiteral("heart sounds"), false, [](auto&) { return true; });
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].id, pages[1].id);
  EXPECT_EQ(store->find(QStringLiteral("nb1"))->sources.size(), 3u);
  // An ingestion returns before its cloud copy is done. Asking the backend without this wait would
  // race with the uploads.
  ASSERT_TRUE(hz::test::waitUntil([this] { return sources->pendingCloudCopies() == 0; }, 10000));

  // The cloud copies reached the backend's index: a turn gets its passages first, then local
  // ones of other sources.
  RagService rag({&transport, server->baseUrl(), [this] { return auth->accessToken(); }, [] { return true; }});
  // Holds the index by pointer and rag by reference, so both must outlive it. The notebook id is
  // handed on in the options to keep the backend's search within nb1.
  NotebookChunkRetrieval retrieval({index.get(), [&rag](QString q, QStringList types, int topK, QString nb) {
                                      return rag.retrieveRelevantChunks(q, types, topK, RetrieveOptions{false, nb, std::nullopt});
                                    }});
  // Reduces a chunk to "title|type" for comparison, with "?" standing in for a missing title.
  const auto titles = [](const SourceChunks& chunks) {
    QStringList out;
    for (const SourceChunk& c : chunks) out << c.sourceTitle.value_or(QStringLiteral("?")) + u'|' + c.sourceType.value_or(QString());
    return out;
  };
  const SourceChunks turn = awaitTask(retrieval.queryNotebookChunks(QStringLiteral("Heart sounds"), QStringLiteral("nb1"), {}));
  ASSERT_FALSE(turn.empty());
  EXPECT_EQ(titles(turn).first(), QStringLiteral("cardio.pdf|user_material"));
  EXPECT_NE(turn.front().id, pages[1].id);  // the backend's own passage, not the local chunk

  // Removed: gone from the backend too.
  ASSERT_TRUE(awaitTask(sources->deleteSource(*pdf, QStringLiteral("nb1"))));
  // The removal on the backend also finishes after deleteSource returns, so an earlier query could
  // still see the old passages.
  ASSERT_TRUE(hz::test::waitUntil([this] { return sources->pendingCloudCopies() == 0; }, 10000));
  // Asks the backend directly, without the local index, so that a passage found here could come
  // from nowhere else.
  const SourceChunks after = awaitTask(rag.retrieveRelevantChunks(QStringLiteral("Heart sounds"), {QStringLiteral("user_material")}, 12,
                                                                  RetrieveOptions{false, QStringLiteral("nb1"), std::nullopt}));
  EXPECT_FALSE(titles(after).contains(QStringLiteral("cardio.pdf|user_material"))) << titles(after).join(u',').toStdString();
}

// The entry is queued first because the failure is recorded on the entry with the same id, q1. An
// unreadable document gives nullopt, not an exception, and leaves no chunks behind.
TEST_F(SourcesParse, AFileTheServiceCannotReadIsMarkedFailed) {
  QFile broken(files.filePath(QStringLiteral("broken.pdf")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a pdf at all");
  broken.close();
  NotebookSourceItem queued;
  queued.id = QStringLiteral("q1");
  queued.title = QStringLiteral("broken.pdf");
  queued.status = QStringLiteral("processing");
  awaitTask(sources->addPendingSources(QStringLiteral("nb1"), {queued}));
  EXPECT_FALSE(ingest(QStringLiteral("broken.pdf"), QStringLiteral("q1")));
  EXPECT_EQ(store->find(QStringLiteral("nb1"))->sources[0].status, QStringLiteral("error"));
  EXPECT_TRUE(index->chunks(QStringLiteral("nb1")).empty());
}

}  // namespace
}  // namespace hz::assistant::test

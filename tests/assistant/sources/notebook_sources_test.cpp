// A notebook's sources: text, links and mind maps written, chunked and recorded; picked files
// through the queue; the consent gate; titles that never silently replace another source;
// file names that no title can steer; reading back and removal; the cloud copy's request.
#include "assistant/sources_fixture.h"

#include <QUrl>

namespace hz::assistant::test {
namespace {

using hz::test::awaitTask;

TEST_F(SourcesFixture, TextIsKeptChunkedRecordedAndSentToTheCloud) {
  const QString body = QStringLiteral("心力衰竭的分期\n\n左心衰竭以肺循环淤血为主。");
  const std::optional<NotebookSourceItem> item = text(body, QStringLiteral("  心衰 笔记/1  "));
  ASSERT_TRUE(item);
  // Blanks around the title are trimmed, while the inner space and the slash stay as typed.
  EXPECT_EQ(item->title, QStringLiteral("心衰 笔记/1"));
  EXPECT_EQ(item->fileType, QStringLiteral("text"));
  // The size counts UTF-8 bytes, not characters: 20 Chinese characters of three bytes each plus
  // two line breaks make 62 bytes for 22 characters.
  EXPECT_EQ(item->fileSize, body.toUtf8().size());
  EXPECT_EQ(item->status, QStringLiteral("ready"));
  // The two short paragraphs fit into a single chunk.
  EXPECT_EQ(item->chunkCount, 1);
  EXPECT_EQ(item->createdAt, clock);
  // Files are named after the id, whatever the title holds.
  QStringList files{QStringLiteral("chunks_index.json"), item->id + QStringLiteral(".parsed.txt"), item->id + QStringLiteral(".txt")};
  // The id decides whether its two files sort before or after chunks_index.json, so the expected
  // names are sorted, not listed in a fixed order.
  files.sort();
  EXPECT_EQ(folderFiles(), files);
  EXPECT_EQ(item->localPath, inFolder(item->id + QStringLiteral(".txt")));
  EXPECT_EQ(readFile(*item->localPath), body);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0], *item);
  EXPECT_EQ(indexedTitles(), (QStringList{item->title}));
  EXPECT_EQ(askedActions, QStringList());  // consent already stored

  settle();
  ASSERT_EQ(transport.sent.size(), 1u);
  const net::HttpRequest& r = transport.sent[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url.toString(), QStringLiteral("http://127.0.0.1:9/api/notebook/ingest"));
  // A header cannot safely carry raw Chinese text, so the title is percent-encoded UTF-8: 心
  // becomes %E5%BF%83, the space %20 and the slash %2F. The JSON body below carries the same title
  // unencoded.
  EXPECT_EQ(r.headers, (net::HeaderList{{"Content-Type", "application/json"},
                                        {"Authorization", "Bearer tok"},
                                        {"X-Notebook-Id", "nb1"},
                                        {"X-Source-Title", "%E5%BF%83%E8%A1%B0%20%E7%AC%94%E8%AE%B0%2F1"}}));
  // Both sides are compared as parsed JSON, so the order of the keys in the body does not matter.
  EXPECT_EQ(base::parseJson(r.body), (base::Json{{"text", base::toStd(body)}, {"source_title", "心衰 笔记/1"}}));

  // Many chunks, one write of the index.
  QStringList sections;
  // Thirty sections of 450 characters, each repeating a different character so that no two are
  // alike. They come out as 30 chunks, one per section.
  for (int i = 0; i < 30; ++i) sections << QString(450, QChar(u'一' + i));
  // The counter also holds the first ingestion's writes, so the check below uses the difference.
  const int writes = index.diskWrites();
  const auto longText = text(sections.join(QStringLiteral("\n\n")), QStringLiteral("长文"));
  ASSERT_TRUE(longText);
  EXPECT_EQ(longText->chunkCount, 30);
  EXPECT_EQ(index.diskWrites() - writes, 1);

  // A link source keeps its type and address.
  const auto web = text(QStringLiteral("网页正文"), QStringLiteral("网页"), QStringLiteral("web"), QStringLiteral("https://e.org/a"));
  ASSERT_TRUE(web);
  EXPECT_EQ(web->fileType, QStringLiteral("web"));
  EXPECT_EQ(web->url, QStringLiteral("https://e.org/a"));
}

TEST_F(SourcesFixture, ConsentComesFirstAndARefusalStoresNothing) {
  // agrees is the answer given if the question comes up, and asked lists the questions expected.
  // In the first case agrees is false and the text is still added, because stored consent means
  // that no question is put.
  struct Case {
    const char* name;
    bool stored;
    bool agrees;
    QString body;
    bool added;
    QStringList asked;
  };
  // The last case would agree, yet blank text is turned down before the question, so neither a
  // question nor an entry results.
  const Case cases[] = {
      {"stored consent", true, false, QStringLiteral("正文"), true, {}},
      {"asked and agreed", false, true, QStringLiteral("正文"), true, {QStringLiteral("上传并解析笔记")}},
      {"asked and refused", false, false, QStringLiteral("正文"), false, {QStringLiteral("上传并解析笔记")}},
      {"blank text asks nothing", false, true, QStringLiteral(" \n "), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with a fresh nb1 and an emptied folder; otherwise entries or files of the
    // case before would be counted in this one.
    store.notebooks.clear();
    store.add(QStringLiteral("nb1"));
    QDir(folder()).removeRecursively();
    askedActions.clear();
    consentStored = c.stored;
    agree = c.agrees;
    EXPECT_EQ(text(c.body, QStringLiteral("T")).has_value(), c.added);
    EXPECT_EQ(askedActions, c.asked);
    EXPECT_EQ(stored().size(), c.added ? 1u : 0u);
    EXPECT_EQ(folderFiles().isEmpty(), !c.added);
  }
  // Lets the cloud copies of the accepted cases finish before consent is taken back for the second
  // half.
  settle();

  // A refused file: nothing parsed or uploaded, the queued entry is resolved as "error".
  consentStored = false;
  agree = false;
  const QString picked = root.filePath(QStringLiteral("picked/讲义.pdf"));
  writeFile(picked, "%PDF");
  NotebookSourceItem queued;
  queued.id = QStringLiteral("q1");
  queued.title = QStringLiteral("讲义.pdf");
  queued.localPath = picked;
  queued.status = QStringLiteral("processing");
  awaitTask(sources.addPendingSources(QStringLiteral("nb1"), {queued}));
  // Cleared after queueing, so the list compared below holds just what the ingestion asks.
  askedActions.clear();
  const auto item = awaitTask(sources.ingestFile(ask, queued.title, queued.id, QStringLiteral("nb1"), picked));
  EXPECT_FALSE(item);
  // A file is asked about under a different label than pasted text, 资料 instead of 笔记.
  EXPECT_EQ(askedActions, (QStringList{QStringLiteral("上传并解析资料")}));
  EXPECT_TRUE(parsedNames.isEmpty());
  // The last case of the loop stored nothing, so the queued entry is the sole one in the notebook
  // and back() is q1.
  EXPECT_EQ(stored().back().status, QStringLiteral("error"));
  // The notebook's copy would be named after the id and the picked file's suffix, hence q1.pdf.
  EXPECT_FALSE(QFileInfo::exists(inFolder(QStringLiteral("q1.pdf"))));
}

// Covers how titles collide: a default title gives way with a counter, while a title given by the
// caller takes over the existing source.
TEST_F(SourcesFixture, ANamedSourceReplacesTheOneOfItsTitleADefaultTitleNever) {
  // Default titles carry the date and time to the second, and a counter when taken.
  const auto first = text(QStringLiteral("第一段粘贴"));
  const auto second = text(QStringLiteral("第二段粘贴"));
  ASSERT_TRUE(first && second);
  // The clock stands still between the two pastes, so both get the same time stamp and the second
  // has to take " (2)".
  EXPECT_EQ(first->title, QStringLiteral("手记资料_20261218_140705"));
  EXPECT_EQ(second->title, QStringLiteral("手记资料_20261218_140705 (2)"));
  // One second later the stamped title is free again, so no counter is added.
  clock = clock.addSecs(1);
  EXPECT_EQ(text(QStringLiteral("第三段"))->title, QStringLiteral("手记资料_20261218_140706"));

  // A text or link under a title a source already has takes that source's place, whatever
  // its text or type; a link fetched again replaces its older copy, even under a new title.
  struct Case {
    const char* what;
    const char* body;
    const char* title;
    const char* type;
    const char* url;  // empty: none
  };
  const Case cases[] = {
      {"text", "笔记甲", "复习", "text", ""},
      {"other text, same title", "笔记乙", "复习", "text", ""},
      {"link", "旧正文", "旧标题", "web", "https://e.org/x"},
      {"the link again", "新正文", "新标题", "web", "https://e.org/x"},
      {"another link titled as a text", "网页正文", "复习", "web", "https://e.org/y"},
  };
  std::vector<NotebookSourceItem> added;
  for (const Case& c : cases) {
    // *c.url looks at the first character, so an empty string in the table becomes nullopt, and a
    // text is ingested with no address instead of an empty one.
    const auto item = text(QString::fromUtf8(c.body), QString::fromUtf8(c.title), QString::fromUtf8(c.type),
                           *c.url ? std::optional<QString>(QString::fromUtf8(c.url)) : std::nullopt);
    ASSERT_TRUE(item) << c.what;
    EXPECT_EQ(item->title, QString::fromUtf8(c.title)) << c.what;
    added.push_back(*item);
  }
  // Five ingestions leave two entries. The second text replaces the first by title, the repeated
  // link replaces its older copy by address, and the last link replaces the second text by title
  // although the types differ.
  EXPECT_EQ(storedTitles(),
            (QStringList{QStringLiteral("手记资料_20261218_140705:ready"), QStringLiteral("手记资料_20261218_140705 (2):ready"),
                         QStringLiteral("手记资料_20261218_140706:ready"), QStringLiteral("复习:ready"),
                         QStringLiteral("新标题:ready")}));
  // A replacement keeps its predecessor's position: 复习 was first stored at place 3, and the last
  // item added now stands there.
  EXPECT_EQ(stored()[3].id, added[4].id);
  // The index orders differently from the store. Old chunks are taken out and the new ones put at
  // the end, so 复习, replaced last, comes after 新标题.
  EXPECT_EQ(indexedTitles(),
            (QStringList{QStringLiteral("手记资料_20261218_140705"), QStringLiteral("手记资料_20261218_140705 (2)"),
                         QStringLiteral("手记资料_20261218_140706"), QStringLiteral("新标题"), QStringLiteral("复习")}));
  // One chunk with the newest text shows that neither of the two earlier bodies under this title
  // is left in the index.
  const SourceChunks review = index.chunksOf(QStringLiteral("nb1"), QStringLiteral("复习"));
  ASSERT_EQ(review.size(), 1u);
  EXPECT_EQ(review[0].text, QStringLiteral("网页正文"));
  // The replaced sources' files are gone with them.
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_FALSE(QFileInfo::exists(inFolder(added[i].id + QStringLiteral(".txt")))) << i;
  EXPECT_TRUE(QFileInfo::exists(inFolder(added[4].id + QStringLiteral(".txt"))));
}

// Five pastes run at once with an empty title under a clock that stands still, so all of them
// compete for the same default title and for the same store and index.
TEST_F(SourcesFixture, OverlappingIngestionsLoseNothing) {
  hz::base::AsyncScope scope;
  int done = 0;
  for (int i = 0; i < 5; ++i) {
    // The lambda captures nothing and gets what it needs as arguments. The closure is a temporary
    // that is gone once spawn's statement ends, so captures would dangle after the first
    // suspension, while parameters live in the coroutine's own frame.
    scope.spawn([](NotebookSources* s, ConsentAsk a, int n, int* finished) -> base::Task<> {
      co_await s->ingestText(a, QStringLiteral("nb1"), QStringLiteral("第%1份粘贴").arg(n), QString());
      ++*finished;
    }(&sources, ask, i, &done));
  }
  // done is raised after each ingestion has completed, so the checks below see the final state of
  // all five.
  ASSERT_TRUE(hz::test::waitUntil([&] { return done == 5; }));
  EXPECT_EQ(stored().size(), 5u);
  QSet<QString> titles;
  for (const auto& s : stored()) titles.insert(s.title);
  // Choosing a free title and storing the entry must not interleave between ingestions. If two
  // picked the same counter, fewer than five different titles would remain.
  EXPECT_EQ(titles.size(), 5);
  EXPECT_EQ(indexedTitles().size(), 5);
  // One chunk per paste: no ingestion has written back an index that lacks another's chunks.
  EXPECT_EQ(index.chunks(QStringLiteral("nb1")).size(), 5u);
}

TEST_F(SourcesFixture, TitlesCannotSteerFileNames) {
  for (const QString& title : {QStringLiteral("../../x"), QStringLiteral("/etc/evil"), QStringLiteral("a\\..\\b"),
                               QStringLiteral("【导图】x/.. · y")}) {
    // The text differs for each title, and the title itself has to come back unchanged, since it
    // plays no part in the file's path.
    const auto item = text(QStringLiteral("正文 ") + title, title);
    ASSERT_TRUE(item) << title.toStdString();
    EXPECT_EQ(item->title, title);
    // absolutePath() gives the directory of the copy, which must be exactly the notebook's folder.
    EXPECT_EQ(QFileInfo(*item->localPath).absolutePath(), folder());
  }
  // Nothing beside the notebook folder.
  EXPECT_EQ(QDir(root.filePath(QStringLiteral("notebook_temp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("nb1")});
  // Checked before n.txt is written to the root below, which would otherwise show up in this
  // listing.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("notebook_temp")});
  // A source id that is no file name is refused before anything is written.
  const QString picked = root.filePath(QStringLiteral("n.txt"));
  writeFile(picked, "文本");
  // From the notebook's folder, two levels up is the root, so this id would lead to q.txt there,
  // the path checked next. A bad id raises an exception instead of returning nullopt.
  EXPECT_THROW(awaitTask(sources.ingestFile(ask, QStringLiteral("n.txt"), QStringLiteral("../../q"), QStringLiteral("nb1"), picked)),
               std::runtime_error);
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("q.txt"))));
}

// An entry as it stands between picking and ingestion: localPath is still the user's own file, the
// type is that path's suffix, such as "pdf", and there are no chunks yet. Ingestion finds the
// entry again by its id.
NotebookSourceItem queuedItem(const QString& id, const QString& title, const QString& path) {
  NotebookSourceItem q;
  q.id = id;
  q.title = title;
  q.localPath = path;
  q.fileType = QFileInfo(path).suffix();
  q.status = QStringLiteral("processing");
  q.chunkCount = 0;
  q.bookTitle = QStringLiteral("内科学");
  return q;
}

// A run closed or crashed mid-batch leaves queued entries behind: the next run marks them
// failed (so they can be removed), but never an entry an ingestion of this run still handles.
TEST_F(SourcesFixture, EntriesLeftQueuedByAnEarlierRunAreSettled) {
  const QString picked = root.filePath(QStringLiteral("picked"));
  writeFile(picked + QStringLiteral("/讲义.md"), "# 标题\n\n正文");
  NotebookSourceItem left = queuedItem(QStringLiteral("left"), QStringLiteral("旧.pdf"), picked + QStringLiteral("/旧.pdf"));
  // Written straight into the store, past addPendingSources, so sources has no record of it, just
  // like an entry from an earlier run. The live one below is announced properly and is therefore
  // spared.
  store.notebooks[0].sources.push_back(left);
  const NotebookSourceItem live = queuedItem(QStringLiteral("live"), QStringLiteral("讲义.md"), picked + QStringLiteral("/讲义.md"));
  awaitTask(sources.addPendingSources(QStringLiteral("nb1"), {live}));

  // The result counts the entries that were changed: left, but not live.
  EXPECT_EQ(awaitTask(sources.settleInterrupted()), 1);
  // Gives an empty string for an unknown id, which equals none of the statuses expected below, so
  // a vanished entry fails the check.
  auto statusOf = [&](const QString& id) {
    for (const auto& s : stored())
      if (s.id == id) return s.status;
    return QString();
  };
  EXPECT_EQ(statusOf(QStringLiteral("left")), QStringLiteral("error"));
  EXPECT_EQ(statusOf(QStringLiteral("live")), QStringLiteral("processing"));
  // Once its ingestion ends, nothing of it is left to settle.
  ASSERT_TRUE(awaitTask(sources.ingestFile(ask, live.title, live.id, QStringLiteral("nb1"), *live.localPath)));
  EXPECT_EQ(statusOf(QStringLiteral("live")), QStringLiteral("ready"));
  // left already carries "error" and live is "ready", so nothing is still marked as processing.
  EXPECT_EQ(awaitTask(sources.settleInterrupted()), 0);
}

TEST_F(SourcesFixture, QueuedFilesEndReadyOrError) {
  // The outcome depends on the suffix: .docx fails, .pptx yields nothing but blanks, and other
  // files get two marked pages. Markdown does not come through here, as parsedNames shows below.
  parser = [](const QString& path) -> QString {
    if (path.endsWith(QStringLiteral(".docx"))) throw std::runtime_error("文件解析失败 (422): broken");
    if (path.endsWith(QStringLiteral(".pptx"))) return QStringLiteral("  \n ");
    return QStringLiteral("--- Page 1 ---\n第一页\n--- Page 2 ---\n第二页");
  };
  const QString picked = root.filePath(QStringLiteral("picked"));
  writeFile(picked + QStringLiteral("/讲义.pdf"), "%PDF-1.4");
  writeFile(picked + QStringLiteral("/笔记.md"), "# 标题\n\n正文段落");
  writeFile(picked + QStringLiteral("/坏.docx"), "PK");
  writeFile(picked + QStringLiteral("/空.pptx"), "PK");

  // An older source of the same file name: the ready file takes the queued entry's place and
  // the older copy goes; an older text source of that title stays and the file is renamed.
  NotebookSourceItem older = queuedItem(QStringLiteral("old"), QStringLiteral("讲义.pdf"), inFolder(QStringLiteral("old.pdf")));
  // Turns the helper's queued entry into a finished source. Its file and chunks are put in place
  // by hand, so that there is something to be replaced.
  older.status = QStringLiteral("ready");
  older.fileType = QStringLiteral("pdf");
  writeFile(inFolder(QStringLiteral("old.pdf")), "%PDF-old");
  index.saveAll(QStringLiteral("nb1"), chunkExtractedText(QStringLiteral("nb1"), QStringLiteral("讲义.pdf"), QStringLiteral("旧讲义")));
  // A pasted text that happens to bear a file's name. Being of another kind, it must survive the
  // file of that name.
  const auto note = text(QStringLiteral("同名笔记"), QStringLiteral("笔记.md"));
  ASSERT_TRUE(note);
  // Placed at the front, so the order before queueing is the old PDF and then the note.
  store.notebooks[0].sources.insert(store.notebooks[0].sources.begin(), older);

  std::vector<NotebookSourceItem> queue;
  int n = 0;
  for (const QString& name : {QStringLiteral("讲义.pdf"), QStringLiteral("笔记.md"), QStringLiteral("坏.docx"), QStringLiteral("空.pptx")})
    queue.push_back(queuedItem(QStringLiteral("q%1").arg(++n), name, picked + u'/' + name));
  // No file is written for this entry, so its copy into the notebook must fail.
  queue.push_back(queuedItem(QStringLiteral("q5"), QStringLiteral("丢失.pdf"), picked + QStringLiteral("/丢失.pdf")));
  awaitTask(sources.addPendingSources(QStringLiteral("nb1"), queue));
  // Queueing replaces nothing, even where titles match: the old PDF, the note and five queued
  // entries make 7.
  EXPECT_EQ(stored().size(), 7u);

  std::vector<std::optional<NotebookSourceItem>> results;
  for (const auto& q : queue) {
    // A file that cannot be parsed gives nullopt, whereas one that cannot be copied throws.
    // Catching here keeps results in step with queue, so results[4] belongs to q5.
    try {
      results.push_back(awaitTask(sources.ingestFile(ask, q.title, q.id, QStringLiteral("nb1"), *q.localPath)));
    } catch (const std::exception&) {
      results.push_back(std::nullopt);  // the copy failed: reported to the caller
    }
  }
  ASSERT_TRUE(results[0] && results[1]);
  EXPECT_FALSE(results[2] || results[3] || results[4]);
  // The Markdown file is read without the parser, and the missing file never gets as far as
  // parsing.
  EXPECT_EQ(parsedNames, (QStringList{QStringLiteral("讲义.pdf"), QStringLiteral("坏.docx"), QStringLiteral("空.pptx")}));
  EXPECT_EQ(results[0]->chunkCount, 2);
  // The size is that of the picked file, "%PDF-1.4" with 8 bytes, not of the text extracted from
  // it.
  EXPECT_EQ(results[0]->fileSize, 8);
  EXPECT_EQ(results[0]->localPath, inFolder(QStringLiteral("q1.pdf")));
  // The counter goes after the whole name, suffix included. The type below is still md, although
  // the title no longer ends in .md.
  EXPECT_EQ(results[1]->title, QStringLiteral("笔记.md (2)"));
  EXPECT_EQ(results[1]->fileType, QStringLiteral("md"));
  // Six entries are left of seven because the old PDF went when q1 became ready. The three
  // failures stay in the list as errors, at the places where they were queued.
  EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("笔记.md:ready"), QStringLiteral("讲义.pdf:ready"),
                                         QStringLiteral("笔记.md (2):ready"), QStringLiteral("坏.docx:error"),
                                         QStringLiteral("空.pptx:error"), QStringLiteral("丢失.pdf:error")}));
  EXPECT_EQ(stored()[1].id, QStringLiteral("q1"));
  EXPECT_FALSE(QFileInfo::exists(inFolder(QStringLiteral("old.pdf"))));
  SourceChunks pdfChunks = index.chunksOf(QStringLiteral("nb1"), QStringLiteral("讲义.pdf"));
  ASSERT_EQ(pdfChunks.size(), 2u);
  // The page mark itself is not part of the chunk's text; it survives as the label checked next.
  EXPECT_EQ(pdfChunks[1].text, QStringLiteral("第二页"));
  EXPECT_EQ(pdfChunks[1].sourceExtra, QStringLiteral("第 2 页"));

  // A retry from the notebook's own copy reads that copy again.
  const auto retried = awaitTask(sources.ingestFile(ask, QStringLiteral("讲义.pdf"), QStringLiteral("q1"), QStringLiteral("nb1"),
                                                    inFolder(QStringLiteral("q1.pdf"))));
  ASSERT_TRUE(retried);
  // Here the file to be read and the notebook's copy are the same path. Opening the copy for
  // writing first would empty it, so the size and the content must both be intact.
  EXPECT_EQ(retried->fileSize, 8);
  EXPECT_EQ(readFile(inFolder(QStringLiteral("q1.pdf"))), QStringLiteral("%PDF-1.4"));
  // The retry replaces the chunks of its first run; adding to them would give 4.
  EXPECT_EQ(index.chunksOf(QStringLiteral("nb1"), QStringLiteral("讲义.pdf")).size(), 2u);
}

TEST_F(SourcesFixture, AnIndexThatCannotBeWrittenIsAFailureNotAReadySource) {
  const QString picked = root.filePath(QStringLiteral("a.txt"));
  writeFile(picked, "一些文字");
  awaitTask(sources.addPendingSources(QStringLiteral("nb1"), {queuedItem(QStringLiteral("q1"), QStringLiteral("a.txt"), picked)}));
  // A directory takes the place of the temporary file that the index is written through, so the
  // write fails. Unlike read-only permissions, this also works when the tests run as a privileged
  // user.
  ASSERT_TRUE(QDir().mkpath(inFolder(QStringLiteral("chunks_index.json.tmp"))));
  // The caller gets the exception and the queued entry is also marked failed, so it does not stay
  // in processing.
  EXPECT_THROW(awaitTask(sources.ingestFile(ask, QStringLiteral("a.txt"), QStringLiteral("q1"), QStringLiteral("nb1"), picked)),
               std::runtime_error);
  EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("a.txt:error")}));
  // Pasted text has no queued entry to mark, so its failure is seen in the exception alone and the
  // list stays at one entry.
  EXPECT_THROW(text(QStringLiteral("正文"), QStringLiteral("b")), std::runtime_error);
  EXPECT_EQ(stored().size(), 1u);
  settle();
  // The cloud copy starts only after the local index is written, so neither failure may send
  // anything.
  EXPECT_TRUE(transport.sent.empty());
}

TEST_F(SourcesFixture, MindMapNotesBecomeOutlinedTextThatStaysLocal) {
  // A node may be named by text or by title and may have a note. The bare string among the
  // children is no node and must be passed over without an error.
  const base::Json root = {
      {"rootNode", {{"text", "心脏"}, {"children", base::Json::array({{{"title", "瓣膜"}, {"note", " 二尖瓣 "}}, "skip"})}}}};
  // The map is held in ravel as JSON text, hence dump(). bookTitle is absent to bring out the
  // default subject, the blanks around nodeTitle must be trimmed, and the empty tesk must not
  // produce a section.
  const base::Json record = {{"chapterTitle", "循环"}, {"nodeTitle", " 心脏 "}, {"ravel", root.dump()}, {"vok", "解析"}, {"tesk", ""}};
  const auto item = awaitTask(sources.ingestMindMapNote(record, QStringLiteral("nb1")));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, QStringLiteral("【导图】未分类科目 · 心脏"));
  EXPECT_EQ(item->fileType, QStringLiteral("mindmap"));
  EXPECT_EQ(item->bookTitle, QStringLiteral("未分类科目"));
  EXPECT_EQ(item->chapterTitle, QStringLiteral("循环"));
  EXPECT_EQ(item->nodeTitle, QStringLiteral("心脏"));
  // Each level is indented by two more spaces, and a note stands one step below its node with its
  // blanks trimmed. There is no line for "skip" and no section for tesk; vok gives the closing
  // section.
  const QString want = QStringLiteral(
      "科目：未分类科目\n章节：循环\n思维导图主题：心脏\n\n【思维导图核心知识结构】\n- 心脏\n  - 瓣膜\n    [批注/详解]: 二尖瓣\n\n"
      "【芮可知识点解析】\n解析");
  EXPECT_EQ(readFile(*item->localPath), want);
  EXPECT_EQ(item->chunkCount, 1);
  EXPECT_EQ(item->fileSize, want.toUtf8().size());
  // Nothing is uploaded for a mind map, so no consent is needed; the call does not even take a
  // question to ask.
  EXPECT_TRUE(askedActions.isEmpty());

  // Not JSON: the value as one line. The same map again (same subject and title) replaces it.
  const base::Json plain = {{"bookTitle", "未分类科目"}, {"nodeTitle", "心脏"}, {"ravel", " 纯文本导图 "}};
  const auto again = awaitTask(sources.ingestMindMapNote(plain, QStringLiteral("nb1")));
  ASSERT_TRUE(again);
  EXPECT_TRUE(readFile(*again->localPath).endsWith(QStringLiteral("思维导图主题：心脏\n\n纯文本导图")));
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].id, again->id);
  settle();
  EXPECT_TRUE(transport.sent.empty());
}

TEST_F(SourcesFixture, ReadingTextBackAndRemoving) {
  parser = [](const QString&) { return QStringLiteral("--- Page 1 ---\n第一页内容\n--- Page 2 ---\n第二页内容"); };
  const QString picked = root.filePath(QStringLiteral("user/讲义.pdf"));
  writeFile(picked, "%PDF");
  const auto pdf = awaitTask(sources.ingestFile(ask, QStringLiteral("讲义.pdf"), QStringLiteral("p1"), QStringLiteral("nb1"), picked));
  ASSERT_TRUE(pdf);
  // Read from the extracted text that the ingestion kept as p1.parsed.txt.
  EXPECT_TRUE(awaitTask(sources.readSourceText(QStringLiteral("nb1"), *pdf)).contains(QStringLiteral("第二页内容")));
  // Without its extracted text the chunks are the text.
  QFile::remove(inFolder(QStringLiteral("p1.parsed.txt")));
  // The text is rebuilt from the chunks, each under its page label in brackets, with a blank line
  // between them.
  EXPECT_EQ(awaitTask(sources.readSourceText(QStringLiteral("nb1"), *pdf)),
            QStringLiteral("【第 1 页】\n第一页内容\n\n【第 2 页】\n第二页内容"));
  // A stored path outside the notebook folder is never read.
  const QString secret = root.filePath(QStringLiteral("user/secret.txt"));
  writeFile(secret, "私密");
  // The new id has no extracted text and the new title no chunks, so the stored path is the one
  // remaining way to get any text. An empty result therefore shows that the path was refused.
  NotebookSourceItem foreign = *pdf;
  foreign.id = QStringLiteral("f1");
  foreign.title = QStringLiteral("无");
  foreign.localPath = secret;
  EXPECT_EQ(awaitTask(sources.readSourceText(QStringLiteral("nb1"), foreign)), QString());
  // This path begins with the notebook's folder but climbs out of it to the same file. Comparing
  // the beginnings of the paths would let it through, so it has to be resolved first.
  foreign.localPath = inFolder(QStringLiteral("../../user/secret.txt"));
  EXPECT_EQ(awaitTask(sources.readSourceText(QStringLiteral("nb1"), foreign)), QString());

  // A failed entry of the same title points at the user's file: removing it keeps that file
  // and the ready source's chunks.
  NotebookSourceItem failed = queuedItem(QStringLiteral("f2"), QStringLiteral("讲义.pdf"), picked);
  failed.status = QStringLiteral("error");
  awaitTask(sources.addPendingSources(QStringLiteral("nb1"), {failed}));
  settle();
  // Dropped after settling, so that the upload of the PDF's text is not mistaken for a request
  // made by the removal.
  transport.sent.clear();
  EXPECT_TRUE(awaitTask(sources.deleteSource(failed, QStringLiteral("nb1"))));
  EXPECT_TRUE(QFileInfo::exists(picked));
  EXPECT_EQ(index.chunksOf(QStringLiteral("nb1"), QStringLiteral("讲义.pdf")).size(), 2u);
  // The server's key is made of the notebook and the title, which the ready source shares. A
  // delete request for the failed entry would have wiped the ready one's vectors.
  EXPECT_TRUE(transport.sent.empty());
  EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("讲义.pdf:ready")}));

  // Removing the ready one: its copy, chunks, server vectors and entry.
  EXPECT_TRUE(awaitTask(sources.deleteSource(*pdf, QStringLiteral("nb1"))));
  // The index file itself stays in the folder, now without chunks.
  EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("chunks_index.json")});
  EXPECT_TRUE(index.chunks(QStringLiteral("nb1")).empty());
  EXPECT_TRUE(stored().empty());
  settle();
  // One request for the one removal, addressed by "notebook::", the notebook id and the title.
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].url.path(), QStringLiteral("/api/notebook/delete_source"));
  EXPECT_EQ(base::parseJson(transport.sent[0].body), (base::Json{{"source_key", "notebook::nb1::讲义.pdf"}}));

  // A local failure is reported as one, and the entry stays.
  const auto t = text(QStringLiteral("正文"), QStringLiteral("T"));
  ASSERT_TRUE(QDir().mkpath(inFolder(QStringLiteral("chunks_index.json.tmp"))));
  // Removal reports a failed write by returning false, where ingestion throws. The entry is kept
  // so that the removal can be tried again.
  EXPECT_FALSE(awaitTask(sources.deleteSource(*t, QStringLiteral("nb1"))));
  EXPECT_EQ(stored().size(), 1u);
  // A notebook id that would lead out of the folder is also answered with false.
  EXPECT_FALSE(awaitTask(sources.deleteSource(*t, QStringLiteral("../nb1"))));
}

TEST_F(SourcesFixture, CloudCopyOutcomes) {
  // requests separates the two ways to fail: refused or unreachable means one request was made,
  // while signed out or blank means that none was sent.
  struct Case {
    const char* name;
    std::optional<QString> token;
    int status;
    bool networkError;
    QString body;
    bool result;
    int requests;
  };
  const Case cases[] = {
      {"accepted", QStringLiteral("tok"), 200, false, QStringLiteral("正文"), true, 1},
      {"refused", QStringLiteral("tok"), 500, false, QStringLiteral("正文"), false, 1},
      {"unreachable", QStringLiteral("tok"), 0, true, QStringLiteral("正文"), false, 1},
      {"signed out", std::nullopt, 200, false, QStringLiteral("正文"), false, 0},
      {"blank", QStringLiteral("tok"), 200, false, QStringLiteral("  "), false, 0},
  };
  for (const Case& c : cases) {
    transport.sent.clear();
    // nullopt stands for signed out. The transport would accept the request in that case, so the
    // false result comes from the missing token alone.
    token = c.token;
    transport.status = c.status;
    transport.networkError = c.networkError;
    EXPECT_EQ(awaitTask(sources.syncSourceToCloud(QStringLiteral("nb1"), QStringLiteral("T"), c.body)), c.result) << c.name;
    EXPECT_EQ(transport.sent.size(), static_cast<size_t>(c.requests)) << c.name;
  }
  // A failed cloud copy leaves the source ready and findable.
  transport.status = 500;
  token = QStringLiteral("tok");
  const auto item = text(QStringLiteral("肝硬化的并发症"), QStringLiteral("肝病"));
  settle();
  ASSERT_TRUE(item);
  EXPECT_EQ(stored()[0].status, QStringLiteral("ready"));
  // The source is still found through the local index, which does not depend on the cloud copy.
  EXPECT_EQ(index.match(QStringLiteral("nb1"), QStringLiteral("肝硬化"), false, [](auto&) { return true; }).size(), 1u);
}

}  // namespace
}  // namespace hz::assistant::test

/*
 * Turns files, pasted text and mind maps into notebook sources, and reads, uploads and deletes
 * them. An ingestion asks plan() for a free title and the entries it replaces, writes the files,
 * stores the chunks and puts the finished entry into the notebook through the store's modify();
 * files and pasted text also start a cloud copy in the background. File names derive from the
 * source id, while chunks and cloud vectors go by title, which is why plan() reserves the title in
 * reserved_. Queued file entries are tracked in queuedHere() until their ingestion ends.
 */
#include "assistant/sources/notebook_sources.h"

#include "assistant/notebooks/notebook_store.h"
#include "assistant/sources/chunk_index.h"
#include "base/atomic_file.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/http_transport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace hz::assistant {

namespace {

const QString kSourcesTag = QStringLiteral("NotebookService");

void logSources(const QString& text) { base::logLine(kSourcesTag, text); }

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }


void writeText(const QString& path, const QString& text) {
  QString error;
  if (!base::writeFileAtomic(path, text.toUtf8(), &error)) fail(QStringLiteral("写入资料文件失败: ") + error);
}

Notebook* findNotebook(std::vector<Notebook>& list, const QString& id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const Notebook& n) { return n.id == id; });
  return it == list.end() ? nullptr : &*it;
}

QString memberText(const base::Json& obj, const char* key, const QString& fallback) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  return base::jsonValueText(obj.at(key)).trimmed();
}

// The first key that exists decides, even when its text is empty: {"text": "", "title": "A"} gives
// an empty string.
QString firstPresent(const base::Json& obj, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (obj.contains(key)) return base::jsonValueText(obj.at(key)).trimmed();
  return {};
}

// Walks the tree depth first, parent before children, with two spaces per level: a topic at depth
// 2 starts with four. A topic without a label adds no bullet, yet its children are still visited
// one level deeper. Anything but an object is skipped.
void topicLines(const base::Json& topic, int depth, QStringList& lines) {
  if (!topic.is_object()) return;
  const QString indent(depth * 2, u' ');
  const QString label = firstPresent(topic, {"text", "title", "label"});
  const QString remark = firstPresent(topic, {"note", "notes", "description", "detail"});
  if (!label.isEmpty()) lines << indent + QStringLiteral("- ") + label;
  if (!remark.isEmpty()) lines << indent + QStringLiteral("  [批注/详解]: ") + remark;
  const auto children = topic.find("children");
  if (children != topic.end() && children->is_array())
    for (const base::Json& child : *children) topicLines(child, depth + 1, lines);
}

QString mindMapText(const base::Json& record, const QString& book, const QString& chapter, const QString& node) {
  QStringList lines{QStringLiteral("科目：") + book, QStringLiteral("章节：") + chapter,
                    QStringLiteral("思维导图主题：") + node, QString()};
  // The structure may come as JSON or as a string that holds JSON. A string that does not parse to
  // an object or array is kept as plain text further down.
  const auto ravelIt = record.find("ravel");
  std::optional<base::Json> doc;
  QString ravelText;
  if (ravelIt != record.end()) {
    if (ravelIt->is_object() || ravelIt->is_array()) doc = *ravelIt;
    else ravelText = base::jsonValueText(*ravelIt).trimmed();
  }
  if (!doc && !ravelText.isEmpty()) doc = base::parseJson(ravelText);
  if (doc && (doc->is_object() || doc->is_array())) {
    lines << QStringLiteral("【思维导图核心知识结构】");
    if (doc->is_object()) {
      const auto root = doc->find("rootNode");
      topicLines(root != doc->end() && root->is_object() ? *root : *doc, 0, lines);
    } else {
      for (const base::Json& topic : *doc) topicLines(topic, 0, lines);
    }
  } else if (!ravelText.isEmpty()) {
    lines << ravelText;
  }
  const QString vok = memberText(record, "vok", QString());
  if (!vok.isEmpty()) lines << QStringLiteral("\n【芮可知识点解析】\n") + vok;
  const QString tesk = memberText(record, "tesk", QString());
  if (!tesk.isEmpty()) lines << QStringLiteral("\n【要点汇整笔记】\n") + tesk;
  return QString(lines.join(u'\n') + u'\n').trimmed();
}

QString chunkHeading(const SourceChunk& c) {
  return c.sourceExtra ? *c.sourceExtra : QStringLiteral("第 %1 页").arg(c.pageOrSlide);
}

// encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ).
QByteArray uriComponent(const QString& text) { return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")); }

}  // namespace

// What plan() settles for one ingestion: the final title, perhaps with a counter, and the older
// entries that the new one replaces. storeChunks, addToNotebook and release all work from it.
struct NotebookSources::Plan {
  QString notebookId;
  QString folder;
  QString title;
  QString newId;
  std::vector<NotebookSourceItem> replaced;
};

NotebookSources::NotebookSources(NotebookSourcesDeps deps)
    : deps_(std::move(deps)), background_([](std::exception_ptr e) {
        logSources(QStringLiteral("后台任务异常: ") + base::describeException(e));
      }) {}

NotebookSources::~NotebookSources() = default;

QDateTime NotebookSources::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

// Stands between source ids and file names: 1 to 80 ASCII letters, digits, _ or -, beginning with
// a letter or digit. "a1-b" passes, "../a" gives nullopt, so no dot or slash gets into a path
// through the stem. \z is used because $ would also accept a trailing line break.
std::optional<QString> NotebookSources::fileStem(const QString& sourceId) {
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,79}\\z"));
  if (!safe.match(sourceId).hasMatch()) return std::nullopt;
  return sourceId;
}

bool NotebookSources::isInside(const QString& path, const QString& folder) {
  const QFileInfo file(path);
  if (!file.isFile()) return false;
  // Canonical paths resolve links and "..", and are empty when the target does not exist. The
  // added slash matters: without it, a file in /n/book10 would count as inside /n/book1.
  const QString real = file.canonicalFilePath();
  const QString root = QFileInfo(folder).canonicalFilePath();
  return !real.isEmpty() && !root.isEmpty() && real.startsWith(root + u'/');
}

std::optional<QString> NotebookSources::readTextFile(const QString& path) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

SourceChunks NotebookSources::chunkText(const QString& notebookId, const QString& title, const QString& text) {
  return chunkExtractedText(notebookId, title, text);
}

void NotebookSources::saveLocalChunks(const QString& notebookId, SourceChunks chunks) {
  deps_.index->saveAll(notebookId, std::move(chunks));
}

// The stored setting decides first, and the user is asked when it does not allow. A setting that
// throws counts as not allowed, and without an ask function the answer is then no. Both parameters
// are references, so the call has to be awaited in the same expression, as ingestFileSteps and
// ingestText do.
base::Task<bool> NotebookSources::consent(const ConsentAsk& ask, const QString& action) {
  bool allowed = false;
  try {
    allowed = deps_.consentAllowed && deps_.consentAllowed();
  } catch (...) {
    allowed = false;
  }
  if (!allowed && ask) allowed = co_await ask(action);
  if (!allowed) base::logLine(QStringLiteral("PrivacyGate"), QStringLiteral("未开启 AI 数据授权，阻断用户资料上传"));
  co_return allowed;
}

// Picks the title and reserves it. Entries with this id or matching same() are to be replaced, so
// their titles do not count as taken and a repeated import can keep its name. Titles of other
// entries do count: with "A" and "A (2)" present, a new "A" becomes "A (3)".
base::Task<NotebookSources::Plan> NotebookSources::plan(QString notebookId, QString title, QString id,
                                                        SamePredicate same) {
  Plan p;
  p.notebookId = notebookId;
  p.folder = deps_.store->localFolder(notebookId);
  p.newId = id;
  std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
  // Read after the wait: another ingestion may have reserved a title meanwhile.
  QSet<QString> taken = reserved_.value(notebookId);
  if (const Notebook* notebook = findNotebook(list, notebookId)) {
    for (const NotebookSourceItem& s : notebook->sources) {
      if (s.id == id || same(s)) p.replaced.push_back(s);
      else taken.insert(s.title);
    }
  }
  QString chosen = title;
  for (int n = 2; taken.contains(chosen); ++n) chosen = QStringLiteral("%1 (%2)").arg(title).arg(n);
  p.title = chosen;
  // No wait lies between reading reserved_ and this insert, so no other coroutine on this thread
  // can pick the same title in the gap.
  reserved_[notebookId].insert(chosen);
  co_return p;
}

void NotebookSources::release(const Plan& p) {
  auto it = reserved_.find(p.notebookId);
  if (it == reserved_.end()) return;
  it->remove(p.title);
  if (it->isEmpty()) reserved_.erase(it);
}

// Clears the chunks of the new title and of the replaced titles in the same write that adds the
// new ones. The new title is on the list so that a retry does not double its chunks. A replaced
// entry can have another title when, say, the same link was imported under a new name.
int NotebookSources::storeChunks(const Plan& p, const QString& text) {
  SourceChunks chunks = chunkText(p.notebookId, p.title, text);
  const int count = static_cast<int>(chunks.size());
  QStringList titles{p.title};
  for (const NotebookSourceItem& s : p.replaced)
    if (!titles.contains(s.title)) titles << s.title;
  deps_.index->replaceSources(p.notebookId, titles, std::move(chunks));
  return count;
}

// Puts the item where the entry of its own id stands, else in place of the first replaced entry,
// else at the end. With [X, old, own, Y] the result is [X, item, Y]. The plan is held by reference
// and must live until the task ends.
base::Task<> NotebookSources::addToNotebook(const Plan& p, NotebookSourceItem item, SamePredicate same) {
  QSet<QString> replacedIds;
  for (const NotebookSourceItem& s : p.replaced) replacedIds.insert(s.id);
  const QDateTime time = now();
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    Notebook* notebook = findNotebook(list, p.notebookId);
    if (!notebook) return false;
    std::vector<NotebookSourceItem> next;
    bool placed = false;
    // The entry of the same id first, so a queued entry always becomes the ready source.
    const bool hasOwn = std::any_of(notebook->sources.begin(), notebook->sources.end(),
                                    [&](const NotebookSourceItem& s) { return s.id == item.id; });
    for (NotebookSourceItem& s : notebook->sources) {
      const bool own = s.id == item.id;
      // same() is asked again because the list may have changed since plan() loaded it.
      if (!own && !replacedIds.contains(s.id) && !(same && same(s))) {
        next.push_back(std::move(s));
        continue;
      }
      if (!placed && (own || !hasOwn)) {
        next.push_back(item);
        placed = true;
      }
    }
    if (!placed) next.push_back(item);
    notebook->sources = std::move(next);
    notebook->updatedAt = time;
    return true;
  };
  co_await deps_.store->modify(change);
  // Old files go after the entry is in place, so a modify() that throws leaves them. Entries with
  // the item's own id are passed over, since the files just written carry that id in their names.
  for (const NotebookSourceItem& s : p.replaced)
    if (s.id != item.id) removeFilesOf(p.folder, s);
}

// A localPath outside the folder is left alone. A copy stored without an extension does not fit
// the pattern below and is removed through localPath.
void NotebookSources::removeFilesOf(const QString& folder, const NotebookSourceItem& item) {
  if (item.localPath && isInside(*item.localPath, folder) && !QFile::remove(*item.localPath))
    fail(QStringLiteral("无法删除文件: ") + *item.localPath);
  // The copy, the text and the extracted text, all named after the id.
  if (const std::optional<QString> stem = fileStem(item.id)) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({*stem + QStringLiteral(".*")}, QDir::Files)) {
      // QDir's name filter ignores case by default, so "ab.*" also lists "AB.txt"; the exact test
      // leaves the files of such another id in place.
      if (!name.startsWith(*stem + u'.')) continue;
      if (!QFile::remove(dir.filePath(name))) fail(QStringLiteral("无法删除文件: ") + dir.filePath(name));
    }
  }
}

void NotebookSources::startCloudCopy(QString notebookId, QString title, QString text, bool file) {
  // The lambda captures nothing: its values are parameters, which the coroutine frame keeps, while
  // captures would die with the lambda object after this statement. The caller does not wait, and
  // a failed upload ends in the log without touching the local source.
  background_.spawn([](NotebookSources* self, QString id, QString t, QString body, bool isFile) -> base::Task<> {
    try {
      if (co_await self->syncSourceToCloud(id, t, body))
        logSources((isFile ? QStringLiteral("资料 ") : QStringLiteral("文本资料 ")) + t +
            QStringLiteral(" 已进入 RAG 环节并成功同步至云空间向量库"));
    } catch (...) {
      logSources((isFile ? QStringLiteral("云端 RAG 同步异常: ") : QStringLiteral("文本云端 RAG 同步异常: ")) +
          base::describeException(std::current_exception()));
    }
  }(this, std::move(notebookId), std::move(title), std::move(text), file));
}

namespace {

// The queued entries this program is ingesting. Kept for the process: every window's
// ingestion counts, and none outlives the process.
QSet<QString>& queuedHere() {
  static QSet<QString> ids;
  return ids;
}

}  // namespace

// Wraps ingestFileSteps so that the outcomes without an item, whether refusal, failed parsing or
// an exception, lead to the queued entry being marked as an error.
base::Task<std::optional<NotebookSourceItem>> NotebookSources::ingestFile(ConsentAsk ask, QString title,
                                                                          QString sourceId, QString notebookId,
                                                                          QString pickedPath) {
  std::exception_ptr error;
  std::optional<NotebookSourceItem> item;
  try {
    item = co_await ingestFileSteps(std::move(ask), title, sourceId, notebookId, std::move(pickedPath));
  } catch (...) {
    // co_await is not allowed inside a catch handler, so the exception is kept here and thrown
    // again after the entry has been dealt with.
    error = std::current_exception();
  }
  queuedHere().remove(sourceId);
  // The queued entry never stays "processing".
  if (!item) {
    try {
      co_await updateSourceStatus(notebookId, sourceId);
    } catch (...) {
      logSources(QStringLiteral("标记资料失败状态失败: ") + base::describeException(std::current_exception()));
    }
  }
  if (error) std::rethrow_exception(error);
  co_return item;
}

base::Task<std::optional<NotebookSourceItem>> NotebookSources::ingestFileSteps(ConsentAsk ask, QString title,
                                                                               QString sourceId, QString notebookId,
                                                                               QString pickedPath) {
  if (!co_await consent(ask, QStringLiteral("上传并解析资料"))) co_return std::nullopt;
  const QString type = QFileInfo(pickedPath).suffix().toLower();
  // Without an extension the entry is listed as pdf, while type stays empty: the copy is then
  // named by the stem alone and goes to the document parser.
  const QString fileType = type.isEmpty() ? QStringLiteral("pdf") : type;
  const std::optional<QString> stem = fileStem(sourceId);
  if (!stem) fail(QStringLiteral("资料编号无效: ") + sourceId);

  const SamePredicate same = [title, fileType](const NotebookSourceItem& s) {
    return s.title == title && s.fileType == fileType;
  };
  const Plan p = co_await plan(notebookId, title, sourceId, same);
  const Reservation reservation{this, p};

  static const QRegularExpression plainExtension(QStringLiteral("^[a-z0-9]{1,16}\\z"));
  // Id a1 and "Report.PDF" give a1.pdf. An extension with other characters or more than 16 of them
  // is left off the name.
  const QString copy =
      QDir(p.folder).filePath(plainExtension.match(type).hasMatch() ? *stem + u'.' + type : *stem);
  // A retry may hand in the copy itself.
  const bool itself =
      QFileInfo::exists(copy) && QFileInfo(pickedPath).canonicalFilePath() == QFileInfo(copy).canonicalFilePath();
  if (!itself) {
    // QFile::copy does not overwrite, so an old copy goes first. The check above is vital: if the
    // picked file is the copy itself, this would delete the very file that is to be read.
    if (QFileInfo::exists(copy) && !QFile::remove(copy)) fail(QStringLiteral("无法覆盖资料副本: ") + copy);
    if (!QFile::copy(pickedPath, copy)) fail(QStringLiteral("复制资料失败: ") + pickedPath);
  }
  const qint64 size = QFileInfo(copy).size();

  QString text;
  try {
    if (type == u"txt" || type == u"md") {
      const std::optional<QString> read = readTextFile(copy);
      if (!read) fail(QStringLiteral("无法读取文件: ") + title);
      text = *read;
    } else {
      if (!deps_.parseDocument) fail(QStringLiteral("没有文档解析服务"));
      text = co_await deps_.parseDocument(copy, title);
    }
  } catch (...) {
    // A parse failure ends as nullopt, not as an exception; ingestFile then marks the entry.
    logSources(QStringLiteral("文档解析失败: ") + base::describeException(std::current_exception()));
    co_return std::nullopt;
  }
  // Text of nothing but white space would yield no chunks, so it counts as a failure before the
  // text file and the index are written.
  if (text.trimmed().isEmpty()) {
    logSources(QStringLiteral("提取到的文字为空"));
    co_return std::nullopt;
  }
  writeText(QDir(p.folder).filePath(parsedFileName(*stem)), text);
  const int chunkCount = storeChunks(p, text);
  // Uses p.title, which may carry a counter, so that cloud vectors and local chunks go by the same
  // name.
  startCloudCopy(notebookId, p.title, text, true);

  NotebookSourceItem item;
  item.id = sourceId;
  item.title = p.title;
  item.localPath = copy;
  item.fileType = fileType;
  item.fileSize = size;
  item.chunkCount = chunkCount;
  item.status = QStringLiteral("ready");
  item.isSelected = true;
  item.createdAt = now();
  co_await addToNotebook(p, item, same);
  co_return item;
}

base::Task<std::optional<NotebookSourceItem>> NotebookSources::ingestText(ConsentAsk ask, QString notebookId,
                                                                          QString text, QString title,
                                                                          QString fileType,
                                                                          std::optional<QString> url) {
  if (text.trimmed().isEmpty()) co_return std::nullopt;
  if (!co_await consent(ask, QStringLiteral("上传并解析笔记"))) co_return std::nullopt;
  QString wanted = title.trimmed();
  const bool named = !wanted.isEmpty();
  // Seconds in the default title: two pastes a minute apart are two sources.
  if (wanted.isEmpty()) wanted = QStringLiteral("手记资料_") + now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  const QString folder = deps_.store->localFolder(notebookId);
  // The byte count, not the QString length, is what fileSize stores and same() compares: "é"
  // counts 2.
  const QByteArray utf8 = text.toUtf8();
  const bool link = url && (fileType == u"web" || fileType == u"video");
  // The same source: one of the title it was given, the same link, or the same default title
  // with the same text (another default-titled paste gets a counter instead).
  const SamePredicate same = [=](const NotebookSourceItem& s) {
    // A given title matches whatever the type. For default titles the byte size is compared before
    // the stored text is opened, which saves file reads. The lambda holds copies, as it is still
    // used after waits.
    if (named && s.title == wanted) return true;
    if (s.fileType != fileType) return false;
    if (link) return s.url == url;
    if (s.title != wanted || s.fileSize != utf8.size()) return false;
    const std::optional<QString> stem = fileStem(s.id);
    return stem && readTextFile(QDir(folder).filePath(parsedFileName(*stem))) == text;
  };
  const QString id = newId();
  const Plan p = co_await plan(notebookId, wanted, id, same);
  const Reservation reservation{this, p};

  const QString textPath = QDir(p.folder).filePath(id + QStringLiteral(".txt"));
  // The same text goes into two files: this one is the entry's localPath, the parsed one is what
  // readSourceText and the repeat check in same() open.
  writeText(textPath, text);
  writeText(QDir(p.folder).filePath(parsedFileName(id)), text);
  const int chunkCount = storeChunks(p, text);
  startCloudCopy(notebookId, p.title, text, false);

  NotebookSourceItem item;
  item.id = id;
  item.title = p.title;
  item.localPath = textPath;
  item.fileType = fileType;
  item.fileSize = utf8.size();
  item.chunkCount = chunkCount;
  item.status = QStringLiteral("ready");
  item.isSelected = true;
  item.createdAt = now();
  item.url = url;
  co_await addToNotebook(p, item, same);
  co_return item;
}

// Runs the same storing steps as ingestText, without a consent question and without a cloud copy.
// The text consists of the record's titles, its topic tree and two optional notes.
base::Task<std::optional<NotebookSourceItem>> NotebookSources::ingestMindMapNote(base::Json record, QString notebookId) {
  const QString book = memberText(record, "bookTitle", QStringLiteral("未分类科目"));
  const QString chapter = memberText(record, "chapterTitle", QStringLiteral("默认章节"));
  const QString node = memberText(record, "nodeTitle", QStringLiteral("未命名导图"));
  const QString title = QStringLiteral("【导图】") + book + QStringLiteral(" · ") + node;
  const QString text = mindMapText(record, book, chapter, node);

  const SamePredicate same = [=](const NotebookSourceItem& s) {
    // The second test finds an earlier import whose title was given a counter, which the title
    // test would miss.
    return s.title == title || (s.fileType == u"mindmap" && s.bookTitle == book && s.nodeTitle == node);
  };
  const QString id = newId();
  const Plan p = co_await plan(notebookId, title, id, same);
  const Reservation reservation{this, p};

  const QString textPath = QDir(p.folder).filePath(id + QStringLiteral(".txt"));
  writeText(textPath, text);
  writeText(QDir(p.folder).filePath(parsedFileName(id)), text);
  const int chunkCount = storeChunks(p, text);

  NotebookSourceItem item;
  item.id = id;
  item.title = p.title;
  item.localPath = textPath;
  item.fileType = QStringLiteral("mindmap");
  item.fileSize = text.toUtf8().size();
  item.chunkCount = std::max(1, chunkCount);
  item.status = QStringLiteral("ready");
  item.isSelected = true;
  item.bookTitle = book;
  item.chapterTitle = chapter;
  item.nodeTitle = node;
  item.createdAt = now();
  co_await addToNotebook(p, item, same);
  co_return item;
}

// Turns entries left in "processing" into errors when no ingestion of this process has them
// queued, for example after the program was closed midway. Returns how many were changed.
base::Task<int> NotebookSources::settleInterrupted() {
  int marked = 0;
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    for (Notebook& notebook : list) {
      for (NotebookSourceItem& s : notebook.sources) {
        if (s.status != QStringLiteral("processing") || queuedHere().contains(s.id)) continue;
        s = s.copyWith(std::nullopt, std::nullopt, QStringLiteral("error"));
        ++marked;
      }
    }
    return marked > 0;
  };
  co_await deps_.store->modify(change);
  co_return marked;
}

base::Task<> NotebookSources::addPendingSources(QString notebookId, std::vector<NotebookSourceItem> items) {
  // Has to come before the wait below: otherwise settleInterrupted could find the new entries in
  // "processing" without a queue mark and turn them into errors.
  for (const NotebookSourceItem& item : items) queuedHere().insert(item.id);
  const QDateTime time = now();
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    Notebook* notebook = findNotebook(list, notebookId);
    if (!notebook) return false;
    for (const NotebookSourceItem& item : items) notebook->sources.push_back(item);
    notebook->updatedAt = time;
    return true;
  };
  co_await deps_.store->modify(change);
}

// The one status this sets is "error". The id leaves the queue first; if the notebook or the entry
// is gone by now, the list stays as it is.
base::Task<> NotebookSources::updateSourceStatus(QString notebookId, QString sourceId) {
  queuedHere().remove(sourceId);
  const QDateTime time = now();
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    Notebook* notebook = findNotebook(list, notebookId);
    if (!notebook) return false;
    for (NotebookSourceItem& s : notebook->sources) {
      if (s.id != sourceId) continue;
      NotebookSourceItem failed = s;
      failed.status = QStringLiteral("error");
      s = std::move(failed);
      notebook->updatedAt = time;
      return true;
    }
    return false;
  };
  co_await deps_.store->modify(change);
}

// Uploads the whole text and returns true for a 200 answer. A missing token or transport, blank
// text, other answers and network errors all give false; what goes wrong in sending is logged, not
// thrown.
base::Task<bool> NotebookSources::syncSourceToCloud(QString notebookId, QString title, QString text) {
  const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
  if (!token || token->isEmpty() || !deps_.transport) {
    logSources(QStringLiteral("未登录，无法同步切片至云端"));
    co_return false;
  }
  if (text.trimmed().isEmpty()) co_return false;
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/notebook/ingest"));
  // Titles can hold non-ASCII text, which header values do not carry reliably, so the header gets
  // the percent-encoded form; the body has the title as it is.
  request.headers = {{"Content-Type", "application/json"},
                     {"Authorization", "Bearer " + token->toUtf8()},
                     {"X-Notebook-Id", notebookId.toUtf8()},
                     {"X-Source-Title", uriComponent(title)}};
  request.body = base::dumpJson(base::Json{{"text", base::toStd(text)}, {"source_title", base::toStd(title)}});
  request.timeoutMs = 0;
  try {
    const net::HttpResponse response = co_await deps_.transport->send(std::move(request));
    if (response.networkError) fail(response.errorText);
    if (response.status == 200) {
      logSources(QStringLiteral("☁️ 资料切片成功推送到云端向量库: ") + title);
      co_return true;
    }
    logSources(QStringLiteral("资料切片推送到云端失败 [%1]: %2").arg(response.status).arg(QString::fromUtf8(response.body)));
  } catch (...) {
    logSources(QStringLiteral("推送资料切片至云端异常: ") + base::describeException(std::current_exception()));
  }
  co_return false;
}

// Tries the parsed text, then a txt or md file in the notebook's folder, then the index. The last
// is a rebuild from chunks under their headings, without the short pieces that chunking dropped.
// An error gives an empty string.
base::Task<QString> NotebookSources::readSourceText(QString notebookId, NotebookSourceItem source) {
  try {
    const QString folder = deps_.store->localFolder(notebookId);
    if (const std::optional<QString> stem = fileStem(source.id)) {
      if (const std::optional<QString> parsed = readTextFile(QDir(folder).filePath(parsedFileName(*stem)))) co_return *parsed;
    }
    // Only a file of the notebook's own folder: the stored path may come from another device.
    if (source.localPath && isInside(*source.localPath, folder)) {
      const QString ext = QFileInfo(*source.localPath).suffix().toLower();
      if (ext == u"txt" || ext == u"md") {
        if (const std::optional<QString> read = readTextFile(*source.localPath)) co_return *read;
      }
    }
    QStringList parts;
    for (const SourceChunk& c : deps_.index->chunksOf(notebookId, source.title))
      parts << QStringLiteral("【") + chunkHeading(c) + QStringLiteral("】\n") + c.text;
    co_return parts.join(QStringLiteral("\n\n"));
  } catch (...) {
    logSources(QStringLiteral("读取资料文本失败: ") + base::describeException(std::current_exception()));
  }
  co_return QString();
}

// Removes the files and chunks before the entry. If one of these steps throws, the entry is still
// listed and false is returned, so the deletion can be tried again.
base::Task<bool> NotebookSources::deleteSource(NotebookSourceItem source, QString notebookId) {
  try {
    const QString folder = deps_.store->localFolder(notebookId);
    std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
    bool shared = false;
    if (const Notebook* notebook = findNotebook(list, notebookId))
      shared = std::any_of(notebook->sources.begin(), notebook->sources.end(), [&](const NotebookSourceItem& s) {
        return s.id != source.id && s.title == source.title;
      });
    // A queued or failed file source still points at the user's own file: left alone.
    removeFilesOf(folder, source);
    // Chunks and server vectors are keyed by title: kept while another entry holds it.
    if (!shared) {
      deps_.index->replaceSources(notebookId, {source.title}, {});
      const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
      if (token && !token->isEmpty() && deps_.transport) {
        net::HttpRequest request;
        request.method = "POST";
        request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/notebook/delete_source"));
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
        request.body = base::dumpJson(base::Json{{"source_key", base::toStd(sourceKey(notebookId, source.title))}});
        request.timeoutMs = 0;
        // Started in the background with its values as parameters, for the same lifetime reason as
        // in startCloudCopy. The result of deleteSource does not depend on the server's answer.
        background_.spawn([](net::HttpTransport* transport, net::HttpRequest r) -> base::Task<> {
          try {
            const net::HttpResponse response = co_await transport->send(std::move(r));
            if (response.networkError) fail(response.errorText);
          } catch (...) {
            logSources(QStringLiteral("删除云端资料向量失败: ") + base::describeException(std::current_exception()));
          }
        }(deps_.transport, std::move(request)));
      }
    }
    const QDateTime time = now();
    const NotebookChange change = [&](std::vector<Notebook>& all) {
      Notebook* notebook = findNotebook(all, notebookId);
      if (!notebook) return false;
      const auto before = notebook->sources.size();
      std::erase_if(notebook->sources, [&](const NotebookSourceItem& s) { return s.id == source.id; });
      if (notebook->sources.size() == before) return false;
      notebook->updatedAt = time;
      return true;
    };
    co_await deps_.store->modify(change);
    co_return true;
  } catch (...) {
    logSources(QStringLiteral("删除资料失败: ") + base::describeException(std::current_exception()));
  }
  co_return false;
}

}  // namespace hz::assistant

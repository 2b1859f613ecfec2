/*
 * Reads a .docx archive into a document of blocks. The two public methods make a libzip source and
 * hand it to readOrSayWhy, which turns a failure in readArchive into a document that states the
 * reason. readArchive finds the parts by name, reads the picture relations, streams the main part
 * through BodyReader and then fills in the image blocks noted there as pending. The relations have
 * to come before the body, because a paragraph becomes a picture only if its relationship id leads
 * to a media entry. Everything inflated is charged to one Budget.
 */
#include "document/core/docx_reader.h"

#include "base/log.h"
#include "base/stack_trace.h"
#include "notes/core/content_cloud_service.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <functional>
#include <memory>

namespace hz::document {
namespace {

// Its message ends up in the document shown to the user, except for a failure in the relations
// part, which readArchive swallows.
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

struct ZipCloser {
  // Nothing is ever written, so the archive is discarded and not closed with changes. This also
  // frees the source the archive took over.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr QLatin1String kMain("word/document.xml");
constexpr QLatin1String kRels("word/_rels/document.xml.rels");
constexpr QLatin1String kMedia("word/media/");

// The bytes left of the inflate budget, counted as they come out, whatever the entries declare.
struct Budget {
  // Falls with every chunk of every part and is never refilled; limit stays as it was for the
  // message.
  qint64 left;
  qint64 limit;
};

// Hands an entry to the sink in chunks of at most 64 KB, so a large part need not be in memory at
// once. The sink has to use or copy the data before it returns, because the next read overwrites
// the buffer.
void readEntry(zip_t* z, zip_uint64_t index, const QString& name, Budget& budget, const std::function<void(const char*, qsizetype)>& sink) {
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(z, index, 0));
  if (!file) throw ReadError(QStringLiteral("无法读取 %1（%2）").arg(name, QString::fromUtf8(zip_strerror(z))));
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) throw ReadError(QStringLiteral("无法读取 %1（%2）").arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
    if (n == 0) return;
    // Charged before the sink sees the chunk, so data past the limit is never passed on. Exactly
    // limit bytes still pass.
    budget.left -= n;
    if (budget.left < 0)
      throw ReadError(QStringLiteral("解压后的内容超过 %1 MB 上限，文件可能是恶意压缩包").arg(budget.limit / (1024 * 1024)));
    sink(chunk, static_cast<qsizetype>(n));
  }
}

QByteArray readWhole(zip_t* z, zip_uint64_t index, const QString& name, Budget& budget) {
  QByteArray out;
  readEntry(z, index, name, budget, [&out](const char* data, qsizetype n) { out.append(data, n); });
  return out;
}

bool named(QStringView name, QLatin1String want) { return name.compare(want, Qt::CaseInsensitive) == 0; }

// An absent attribute gives no value, while an empty one gives an empty text; callers rely on the
// difference.
std::optional<QString> attribute(const QXmlStreamAttributes& attrs, QLatin1String name) {
  for (const QXmlStreamAttribute& a : attrs)
    if (named(a.qualifiedName(), name)) return a.value().toString();
  return std::nullopt;
}

// Relationship ids of pictures to their file names under word/media/; a damaged part keeps
// what was read before the damage.
QHash<QString, QString> readPictureRelations(const QByteArray& xmlText) {
  QHash<QString, QString> out;
  QXmlStreamReader xml(xmlText);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd() && !xml.hasError()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || !named(xml.qualifiedName(), QLatin1String("Relationship"))) continue;
    const auto id = attribute(xml.attributes(), QLatin1String("Id"));
    const auto target = attribute(xml.attributes(), QLatin1String("Target"));
    // Relations to styles, links and other parts are left out, as only pictures are looked up
    // later.
    if (!id || !target || id->isEmpty() || target->isEmpty() || !target->contains(QLatin1String("media/"))) continue;
    // Only the last path segment is kept: media/image1.png and ../media/image1.png both give
    // image1.png, the key readArchive uses for a file directly under word/media/.
    out.insert(*id, target->mid(target->lastIndexOf(QLatin1Char('/')) + 1));
  }
  return out;
}

DocxBlockType typeOfStyle(const std::optional<QString>& style) {
  if (!style) return DocxBlockType::paragraph;
  const QString v = style->toLower();
  // The word may stand anywhere in the style id, but the number and the spaced name have to be the
  // whole of it: MyHeading2 is a heading2, 2 is too, 12 is not.
  const auto is = [&v](const char* word, const char* number, const char* spaced) {
    return v.contains(QLatin1String(word)) || v == QLatin1String(number) || v == QLatin1String(spaced);
  };
  if (is("heading1", "1", "heading 1") || v.contains(QLatin1String("title"))) return DocxBlockType::heading1;
  if (is("heading2", "2", "heading 2")) return DocxBlockType::heading2;
  if (is("heading3", "3", "heading 3")) return DocxBlockType::heading3;
  if (is("heading4", "4", "heading 4")) return DocxBlockType::heading4;
  return DocxBlockType::paragraph;
}

DocxAlign alignOf(const std::optional<QString>& jc) {
  if (!jc) return DocxAlign::left;
  const QString v = jc->toLower();
  if (v == QLatin1String("center")) return DocxAlign::center;
  if (v == QLatin1String("right")) return DocxAlign::right;
  // WordprocessingML writes justified text as both. Values not listed here fall back to left.
  if (v == QLatin1String("both")) return DocxAlign::justify;
  return DocxAlign::left;
}

std::optional<QColor> sixHexColor(const std::optional<QString>& value) {
  // Word's automatic colour, written auto, has four characters and so counts as no colour.
  if (!value || value->size() != 6) return std::nullopt;
  bool ok = false;
  const uint rgb = value->toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // The number conversion accepts a 0x prefix, so 0x12AB would pass as six characters; this loop
  // refuses the x.
  for (QChar c : *value)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return std::nullopt;
  return QColor::fromRgba(0xFF000000u | rgb);
}

// One pass over word/document.xml: each top-level paragraph or table becomes a block as its
// end tag arrives. Paragraphs inside a table or a text box belong to what holds them.
class BodyReader {
 public:
  // Holds an index and not a pointer, because blocks keeps growing and may move its elements.
  struct PendingPicture {
    size_t block;
    QString name;
  };

  BodyReader(const QHash<QString, QString>& relations, const QHash<QString, zip_uint64_t>& media)
      : relations_(relations), media_(media) {
    // Names are compared with their prefix as written, such as w:p, so namespaces are not
    // resolved.
    xml_.setNamespaceProcessing(false);
  }

  void feed(const char* data, qsizetype n) {
    // Copied, because the caller reuses its buffer. A chunk may end in the middle of a tag; the
    // reader keeps the rest until more data comes.
    xml_.addData(QByteArray(data, n));
    pump();
  }

  // To be called once after the last chunk. Running out of data is normal between chunks, but here
  // it means the part was cut short, so both a remaining error and a missing document end are
  // fatal.
  void finish() {
    pump();
    if (xml_.hasError() || !done_)
      throw ReadError(QStringLiteral("word/document.xml 无法解析（第 %1 行: %2）")
                          .arg(xml_.lineNumber())
                          .arg(xml_.hasError() ? xml_.errorString() : QStringLiteral("文件不完整")));
  }

  std::vector<DocxBlock> blocks;
  std::vector<PendingPicture> pictures;

 private:
  enum class Kind { none, paragraph, table };

  void pump() {
    while (!xml_.atEnd()) {
      switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement:
          // Raised before start() and lowered after end(), so both see the same depth for one
          // element. That is why end() can recognise what closes by its depth alone, without
          // looking at names.
          ++depth_;
          start();
          break;
        case QXmlStreamReader::EndElement:
          end();
          --depth_;
          break;
        case QXmlStreamReader::Characters:
          // Appended, since one text may arrive in several pieces. Characters outside a w:t, such
          // as indentation between tags, are dropped.
          if (textDepth_ > 0) (kind_ == Kind::table ? cellText_ : runText_) += xml_.text();
          break;
        case QXmlStreamReader::EndDocument: done_ = true; break;
        default: break;
      }
    }
    // Out of data so far: wait for the next chunk.
    if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) return;
  }

  void start() {
    const QStringView name = xml_.qualifiedName();
    // Wrappers such as w:body are simply passed through, so a block is found at whatever depth it
    // stands.
    if (kind_ == Kind::none) {
      if (named(name, QLatin1String("w:p"))) beginParagraph();
      else if (named(name, QLatin1String("w:tbl"))) beginTable();
      return;
    }
    if (kind_ == Kind::table) {
      // Only direct children count. With w:tbl at depth 3, its rows are at 4 and cells at 5; a
      // table nested in a cell has its rows at 7, so they open no row here and their text joins
      // the outer cell.
      if (named(name, QLatin1String("w:tr")) && depth_ == blockDepth_ + 1 && rowDepth_ == 0) {
        rowDepth_ = depth_;
        row_.clear();
      } else if (named(name, QLatin1String("w:tc")) && rowDepth_ > 0 && depth_ == rowDepth_ + 1 && cellDepth_ == 0) {
        cellDepth_ = depth_;
        cellText_.clear();
      } else if (named(name, QLatin1String("w:t")) && cellDepth_ > 0 && textDepth_ == 0) {
        textDepth_ = depth_;
      }
      return;
    }
    paragraphStart(name);
  }

  void paragraphStart(QStringView name) {
    const QXmlStreamAttributes attrs = xml_.attributes();
    // The first value found in the paragraph stays. These three and the numbering are looked for
    // at any depth, inside a run or not.
    if (!blip_ && named(name, QLatin1String("a:blip"))) blip_ = attribute(attrs, QLatin1String("r:embed"));
    if (!style_ && named(name, QLatin1String("w:pStyle"))) style_ = attribute(attrs, QLatin1String("w:val"));
    if (!jc_ && named(name, QLatin1String("w:jc"))) jc_ = attribute(attrs, QLatin1String("w:val"));
    if (named(name, QLatin1String("w:numPr"))) numbered_ = true;
    // A run inside an open run, as in a text box, starts no new one; its text joins the outer run.
    if (runDepth_ == 0) {
      if (named(name, QLatin1String("w:r"))) {
        runDepth_ = depth_;
        run_ = DocxSpan();
        runText_.clear();
        tab_ = br_ = false;
      }
      return;
    }
    const auto val = attribute(attrs, QLatin1String("w:val"));
    if (named(name, QLatin1String("w:t"))) {
      if (textDepth_ == 0) textDepth_ = depth_;
    } else if (named(name, QLatin1String("w:tab"))) {
      tab_ = true;
    } else if (named(name, QLatin1String("w:br"))) {
      br_ = br_ || attrs.isEmpty();  // a page or column break is no line break
    } else if (named(name, QLatin1String("w:b"))) {
      run_.isBold = run_.isBold || !val || *val == QLatin1String("true");
    } else if (named(name, QLatin1String("w:i"))) {
      run_.isItalic = run_.isItalic || attrs.isEmpty();
    } else if (named(name, QLatin1String("w:u"))) {
      // A missing w:val differs from none, so a bare w:u counts as underlined; w:strike below
      // works the same way.
      run_.isUnderline = run_.isUnderline || val != QStringLiteral("none");
    } else if (named(name, QLatin1String("w:strike"))) {
      run_.isStrike = run_.isStrike || (val != QStringLiteral("false") && val != QStringLiteral("0"));
    } else if (named(name, QLatin1String("w:highlight"))) {
      run_.isHighlight = true;
    } else if (named(name, QLatin1String("w:color")) && !run_.color) {
      run_.color = sixHexColor(val);
    }
  }

  void end() {
    if (kind_ == Kind::none) return;
    if (depth_ == textDepth_) textDepth_ = 0;
    if (kind_ == Kind::table) {
      if (depth_ == cellDepth_) {
        // Empty cells are kept too, so the later cells of the row stay in their columns.
        row_.append(cellText_.trimmed());
        cellDepth_ = 0;
      } else if (depth_ == rowDepth_) {
        if (!row_.isEmpty()) rows_.push_back(row_);
        rowDepth_ = 0;
      } else if (depth_ == blockDepth_) {
        endTable();
      }
      return;
    }
    if (depth_ == runDepth_) {
      endRun();
    } else if (depth_ == blockDepth_) {
      endParagraph();
    }
  }

  void beginParagraph() {
    kind_ = Kind::paragraph;
    blockDepth_ = depth_;
    blip_.reset();
    style_.reset();
    jc_.reset();
    numbered_ = false;
    text_.clear();
    spans_.clear();
  }

  void endRun() {
    runDepth_ = 0;
    if (tab_) runText_ += QStringLiteral("    ");
    if (br_) runText_ += QLatin1Char('\n');
    // A run without text leaves no span. Text and spans grow together, so the spans joined in
    // order always give the paragraph's text.
    if (runText_.isEmpty()) return;
    text_ += runText_;
    run_.text = runText_;
    spans_.push_back(std::move(run_));
  }

  void endParagraph() {
    kind_ = Kind::none;
    if (blip_) {
      // A picture whose relation or media entry is absent does not end here; the paragraph goes on
      // as ordinary text.
      const auto name = relations_.constFind(*blip_);
      if (name != relations_.constEnd() && media_.contains(*name)) {
        // Noted before the block is added, so blocks.size() is the index the block is about to
        // get. The label then counts from 1, as pictures already holds this one.
        pictures.push_back({blocks.size(), *name});
        // Named by its place in the document: the package's file name ("rId22.png",
        // "image1.png") says nothing to the reader.
        blocks.emplace_back(QStringLiteral("[图片: 第 %1 张]").arg(pictures.size()), DocxBlockType::image);
        return;
      }
    }
    DocxBlockType type = typeOfStyle(style_);
    // A heading style wins over numbering: a numbered heading stays a heading.
    if (type == DocxBlockType::paragraph && numbered_) type = DocxBlockType::bulletList;
    blocks.emplace_back(std::move(text_), type, std::nullopt, std::move(spans_), std::nullopt, std::nullopt, alignOf(jc_));
    text_.clear();
    spans_.clear();
  }

  void beginTable() {
    kind_ = Kind::table;
    blockDepth_ = depth_;
    rows_.clear();
  }

  void endTable() {
    kind_ = Kind::none;
    // A table without rows leaves no block, which also makes the front() below valid.
    if (rows_.empty()) return;
    // Columns are counted in the first row: three rows, the first with two cells, give 3行 x 2列.
    // The label has to be made before the rows are moved away.
    const QString label = QStringLiteral("[表格: %1行 x %2列]").arg(rows_.size()).arg(rows_.front().size());
    blocks.emplace_back(label, DocxBlockType::table, std::nullopt, std::nullopt, std::move(rows_));
    rows_.clear();
  }

  // Held by reference, so both maps have to outlive the reader.
  const QHash<QString, QString>& relations_;
  const QHash<QString, zip_uint64_t>& media_;
  QXmlStreamReader xml_;
  bool done_ = false;
  int depth_ = 0;
  Kind kind_ = Kind::none;
  // The depth at which each open element started, 0 when none is open. Real depths start at 1, so
  // 0 never matches an end tag.
  int blockDepth_ = 0, runDepth_ = 0, textDepth_ = 0, rowDepth_ = 0, cellDepth_ = 0;
  // the paragraph being read
  std::optional<QString> blip_, style_, jc_;
  bool numbered_ = false;
  QString text_;
  std::vector<DocxSpan> spans_;
  DocxSpan run_;
  QString runText_;
  bool tab_ = false, br_ = false;
  // the table being read
  std::vector<QStringList> rows_;
  QStringList row_;
  QString cellText_;
};

QString withoutDocxSuffix(QString title) {
  if (title.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) title.chop(5);
  return title;
}

// Takes the source over, also when the archive cannot be opened.
DocxDocument readArchive(zip_source_t* source, const QString& title, const std::optional<QString>& filePath, qint64 limit) {
  if (!source) throw ReadError(QStringLiteral("无法读取文件"));
  // libzip takes zero bytes for an archive without entries; it is no .docx.
  zip_stat_t st;
  zip_stat_init(&st);
  // Refused only when the size is known to be zero; if it cannot be told, opening the archive
  // decides.
  if (zip_source_stat(source, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0) {
    zip_source_free(source);
    throw ReadError(QStringLiteral("文件是空的，不是 ZIP 压缩包"));
  }
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    // A failed open leaves the source with the caller, so it is freed here; after a successful one
    // the archive owns it.
    zip_source_free(source);
    // Copied before the error is finished, which may free the text.
    const QString why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw ReadError(QStringLiteral("不是可读的 ZIP 压缩包（%1）").arg(why));
  }
  zip_error_fini(&error);
  zip_t* z = zip.get();

  // Optional, because 0 is a valid entry index.
  std::optional<zip_uint64_t> main, rels;
  QHash<QString, zip_uint64_t> media;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!raw) continue;
    const QString name = QString::fromUtf8(raw);
    if (name.endsWith(QLatin1Char('/'))) continue;  // a folder
    const auto index = static_cast<zip_uint64_t>(i);
    if (name == kMain) main = index;
    else if (name == kRels) rels = index;
    else if (name.startsWith(kMedia)) media.insert(name.mid(kMedia.size()), index);
  }
  // An archive that opens but has no main part gives an empty document, not an error.
  if (!main) return DocxDocument::empty(title);

  Budget budget{limit, limit};
  QHash<QString, QString> relations;
  if (rels) {
    // Budget spent here stays spent: if the relations ran past the limit, the main part's first
    // chunk throws again.
    try {
      relations = readPictureRelations(readWhole(z, *rels, kRels, budget));
    } catch (const ReadError&) {
      // Only the pictures are lost.
    }
  }
  BodyReader body(relations, media);
  readEntry(z, *main, kMain, budget, [&body](const char* data, qsizetype n) { body.feed(data, n); });
  body.finish();

  QHash<QString, QByteArray> pictureBytes;  // one read per picture, however often it is shown
  for (const BodyReader::PendingPicture& p : body.pictures) {
    auto it = pictureBytes.find(p.name);
    // Read only after the body has parsed, so a broken body costs no picture reads. A failure here
    // is not caught and fails the whole document.
    if (it == pictureBytes.end()) it = pictureBytes.insert(p.name, readWhole(z, media.value(p.name), kMedia + p.name, budget));
    body.blocks[p.block].imageBytes = *it;
  }
  // A document read this way has at least one block, even if the body was empty.
  if (body.blocks.empty()) body.blocks.emplace_back(QString(), DocxBlockType::paragraph);
  return DocxDocument(title, std::move(body.blocks), filePath, filePath.has_value());
}

// Takes the source over through readArchive and lets no standard exception out.
DocxDocument readOrSayWhy(zip_source_t* source, const QString& title, const std::optional<QString>& filePath, qint64 limit) {
  try {
    return readArchive(source, title, filePath, limit);
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    base::logLine(QStringLiteral("DocxParserService"),
                  QStringLiteral("解析 docx 异常: ") + why + QLatin1Char('\n') + base::lastThrowStackTrace().join(QLatin1Char('\n')));
    std::vector<DocxBlock> blocks;
    blocks.emplace_back(title, DocxBlockType::heading1);
    blocks.emplace_back(QStringLiteral("解析 Word 文档失败或文件损坏: ") + why, DocxBlockType::paragraph);
    return DocxDocument(title, std::move(blocks));
  }
}

}  // namespace

DocxDocument DocxParserService::parseDocxBytes(const QByteArray& bytes, QString title, std::optional<QString> filePath,
                                               qint64 inflatedLimit) {
  title = withoutDocxSuffix(std::move(title));
  zip_error_t error;
  zip_error_init(&error);
  // Read in place: the bytes are not copied.
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  // The reason is not kept: a failed creation gives a null source, which readArchive reports.
  zip_error_fini(&error);
  return readOrSayWhy(source, title, filePath, inflatedLimit);
}

DocxDocument DocxParserService::parseDocxFile(const QString& path, const notes::WebFileCache* cache, qint64 inflatedLimit) {
  const auto lastSegment = [&path] {
    // Both separators count. Without one, lastIndexOf gives -1 and the name starts at 0, the whole
    // path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    return name.isEmpty() ? QStringLiteral("Word文档.docx") : name;
  };
  // Cached bytes come first, so a cached path need not exist on disk.
  std::optional<QByteArray> cached = cache ? cache->getBytes(path) : std::nullopt;
  DocxDocument doc = [&] {
    if (cached) return parseDocxBytes(*cached, lastSegment(), path, inflatedLimit);
    // Thrown outside readOrSayWhy, so a missing file reaches the caller as an exception while a
    // damaged one becomes a document.
    if (!QFileInfo(path).isFile()) throw DocxFileMissing(QString(QStringLiteral("文件不存在: ") + path).toStdString());
    const QString title = withoutDocxSuffix(lastSegment());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error);
    zip_error_fini(&error);
    return readOrSayWhy(source, title, path, inflatedLimit);
  }();
  // Set on every result, so a document that reports a failure also keeps its path.
  doc.filePath = path;
  doc.isLocal = true;
  return doc;
}

}  // namespace hz::document

/*
 * Extracts text from Office packages and PDF documents held in memory, marking headings with # and
 * list items with "- " where the structure can be found. An Office package is unzipped part by
 * part under one shared size budget; Word text is read against its style sheet, while slides and
 * sheets give plain lines. A PDF is first turned into positioned lines for all its pages, because
 * running heads, body size and heading levels can only be judged over the whole document. Only
 * then is the text written, page by page. Damaged input, exceeded limits and spent time are
 * reported as exceptions.
 */
#include "backend_document_text.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace hzb {

namespace {

// ---- Packages ----

struct ZipCloser {
  void operator()(zip_t* z) const {
    // zip_discard closes the archive without writing anything back, which suits a package that is
    // only read.
    if (z) zip_discard(z);
  }
};

// The number in "ppt/slides/slide12.xml" style names, for slide order.
int partNumber(const std::string& name, const std::string& prefix) {
  // The five extra characters are at least one digit plus ".xml". With the prefix
  // "ppt/slides/slide", the name "ppt/slides/slide12.xml" gives 12; names that do not fit give -1.
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 5 || name.substr(name.size() - 4) != ".xml") return -1;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  // At most six digits, so that std::stoi cannot overflow an int.
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  return std::stoi(digits);
}

// One entry inflated piece by piece: the sizes a package declares are never trusted.
QByteArray readEntry(zip_t* archive, const std::string& name, std::size_t* budget) {
  // The pointer closes the entry on the throwing paths below as well.
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive, name.c_str(), 0), zip_fclose);
  if (!file) throw std::runtime_error("cannot read " + name);
  QByteArray out;
  char piece[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), piece, sizeof piece);
    if (n < 0) throw std::runtime_error("cannot read " + name);
    if (n == 0) break;
    // The budget is shared by all parts of the package through the pointer. It is checked before
    // the piece is appended, so memory never grows past the limit by more than one 64 KB piece.
    if (static_cast<std::size_t>(n) > *budget) throw DocumentTooLarge("the document unpacks to more than the limit");
    *budget -= static_cast<std::size_t>(n);
    out.append(piece, static_cast<qsizetype>(n));
  }
  return out;
}

// Compares the name without its namespace prefix, so w:val is found as val. A missing attribute
// gives an empty string.
QString attribute(const QXmlStreamReader& reader, QStringView name) {
  for (const auto& a : reader.attributes())
    if (a.name() == name) return a.value().toString();
  return {};
}

void failOnXmlError(const QXmlStreamReader& reader) {
  // The reader also reports its end after an error, so each parsing loop stops as if finished.
  // Without this check a broken part would pass as a shorter but complete one.
  if (reader.hasError()) throw std::runtime_error("broken XML part: " + reader.errorString().toStdString());
}

// The text of a slide or sheet part: runs of text, a line per paragraph, shared string or
// table row.
QString plainXmlText(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  QString out;
  // Depth inside pPr elements. A tab element in there defines a tab stop and is no character of
  // the text.
  int inProperties = 0;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const auto name = reader.name();
      if (name == u"pPr") ++inProperties;
      else if (name == u"t") out += reader.readElementText(QXmlStreamReader::IncludeChildElements);
      else if (inProperties == 0 && name == u"tab") out += u'\t';
      else if (inProperties == 0 && name == u"br") out += u'\n';
    } else if (token == QXmlStreamReader::EndElement) {
      const auto name = reader.name();
      if (name == u"pPr") --inProperties;
      // Text that already ends in a line break gets no second one, so empty paragraphs and rows
      // add no blank lines.
      if ((name == u"p" || name == u"si" || name == u"row") && !out.endsWith(u'\n') && !out.isEmpty()) out += u'\n';
    }
  }
  failOnXmlError(reader);
  return out;
}

// ---- Word ----

// What a paragraph style says about structure.
struct WordStyle {
  // The styleId of the parent style, empty if there is none.
  QString basedOn;
  int outline = -1;  // 0..8 a heading level less one, 9 body text, -1 not said
  int nameLevel = 0;  // "heading 2" → 2
  bool title = false;
  bool list = false;
};

// What remains of a style once its basedOn chain has been followed.
struct StyleLevel {
  int level = 0;  // heading level from 1, 0 none
  bool title = false;
  bool list = false;
};

// "heading 1", "Heading 1", "标题 1" and the title styles, by their names.
void styleFromName(const QString& name, WordStyle* s) {
  // One compiled expression per thread. "heading 2" gives 2, while "heading 10" does not match
  // because a single digit must end the name.
  thread_local const QRegularExpression heading(QStringLiteral("^(?:heading|标题)\\s*([1-9])$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString n = name.trimmed();
  const auto m = heading.match(n);
  if (m.hasMatch()) s->nameLevel = m.captured(1).toInt();
  else if (n.compare(QStringLiteral("title"), Qt::CaseInsensitive) == 0 || n == QStringLiteral("标题")) s->title = true;
}

// Maps each paragraph style's styleId to what it says itself; inheritance is left to resolveStyle.
// Other kinds of style are skipped with all their children.
QHash<QString, WordStyle> wordStyles(const QByteArray& xml) {
  QHash<QString, WordStyle> styles;
  QXmlStreamReader reader(xml);
  QString current;
  bool paragraphStyle = false;
  bool inNumbering = false;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const auto name = reader.name();
      if (name == u"style") {
        current = attribute(reader, u"styleId");
        paragraphStyle = attribute(reader, u"type") == QStringLiteral("paragraph");
        // Makes an entry even for a style that says nothing, since resolveStyle must find it to
        // follow its basedOn.
        if (paragraphStyle) styles[current] = WordStyle{};
      } else if (!paragraphStyle || current.isEmpty()) {
        continue;
      } else if (name == u"name") {
        styleFromName(attribute(reader, u"val"), &styles[current]);
      } else if (name == u"basedOn") {
        styles[current].basedOn = attribute(reader, u"val");
      } else if (name == u"outlineLvl") {
        bool ok = false;
        const int v = attribute(reader, u"val").toInt(&ok);
        if (ok && v >= 0 && v <= 9) styles[current].outline = v;
      } else if (name == u"numPr") {
        inNumbering = true;
      } else if (inNumbering && name == u"numId") {
        // numId 0 stands for no list; any other value refers to a numbering.
        styles[current].list = attribute(reader, u"val") != QStringLiteral("0");
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (reader.name() == u"numPr") inNumbering = false;
      // Elements between two styles must not be credited to the one just closed.
      if (reader.name() == u"style") current.clear();
    }
  }
  failOnXmlError(reader);
  return styles;
}

// Walks from the style to its ancestors until one settles the matter. Within one style a title
// name comes before an outline level, and that before a heading name. A style without either,
// based on one named "heading 2", resolves to level 2. An unknown id ends the walk with what has
// been found.
StyleLevel resolveStyle(const QHash<QString, WordStyle>& styles, QString id) {
  StyleLevel out;
  bool listKnown = false;
  // Outline levels are inherited along basedOn; a bounded walk, since a package may loop.
  for (int hop = 0; hop < 16 && !id.isEmpty(); ++hop) {
    const auto it = styles.constFind(id);
    if (it == styles.constEnd()) break;
    // Being a list does not end the walk, since an ancestor may still make the style a heading or
    // title.
    if (!listKnown && it->list) {
      out.list = true;
      listKnown = true;
    }
    if (it->title) {
      out.title = true;
      return out;
    }
    if (it->outline >= 0) {
      // Outline 0 becomes level 1 and 8 becomes level 9. Outline 9 gives 0 and still stops the
      // walk, so body text does not inherit a heading level from an ancestor.
      out.level = it->outline <= 8 ? it->outline + 1 : 0;
      return out;
    }
    if (it->nameLevel > 0) {
      out.level = it->nameLevel;
      return out;
    }
    id = it->basedOn;
  }
  return out;
}

// What has been gathered for a paragraph whose end tag is still to come. Its own outline and
// numbering settings take precedence over those of its style.
struct WordParagraph {
  QString text;
  QString style;
  int outline = -1;
  bool numbered = false;
  bool notNumbered = false;  // numId 0 switches off a style's list
  int listLevel = 0;
  int inProperties = 0;
};

struct WordLine {
  enum Kind { Plain, Heading, Title, Item } kind = Plain;
  // For a heading its level from 1, for a list item its nesting depth from 0.
  int level = 0;
  QString text;
};

// Works in two passes: first the paragraphs become classified lines, then the lines are written
// with heading levels shifted, since the shift depends on all headings. A paragraph inside a text
// box ends before the one around it and so comes out first.
QString wordDocumentText(const QByteArray& xml, const QHash<QString, WordStyle>& styles) {
  std::vector<WordLine> lines;
  std::vector<WordParagraph> open;  // text boxes hold paragraphs inside paragraphs
  bool inNumbering = false;
  QXmlStreamReader reader(xml);
  auto finish = [&](WordParagraph p) {
    const StyleLevel style = resolveStyle(styles, p.style);
    int level = style.level;
    // Set on the paragraph itself, outline 9 turns a heading style back into body text.
    if (p.outline >= 0) level = p.outline <= 8 ? p.outline + 1 : 0;
    const bool list = !p.notNumbered && (p.numbered || style.list);
    QString text = p.text;
    // A heading mark reaches only to the end of its line, so breaks inside a heading or title
    // become spaces.
    if (level > 0 || style.title) text.replace(u'\n', u' ');
    text = text.trimmed();
    if (text.isEmpty()) return;
    WordLine line;
    line.text = text;
    // A title-styled paragraph with an outline level of its own is not treated as a title; that
    // level decides.
    if (style.title && p.outline < 0) line.kind = WordLine::Title;
    else if (level > 0) line.kind = WordLine::Heading;
    else if (list) line.kind = WordLine::Item;
    // The list level comes from the package without a range check, so it is clamped before it is
    // used for indenting.
    line.level = line.kind == WordLine::Item ? std::clamp(p.listLevel, 0, 8) : level;
    lines.push_back(std::move(line));
  };
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const auto name = reader.name();
      if (name == u"p") {
        open.emplace_back();
        continue;
      }
      // Elements outside any paragraph carry no text to keep.
      if (open.empty()) continue;
      // The innermost open paragraph receives the text. The reference is good only until open
      // grows or shrinks again.
      WordParagraph& p = open.back();
      if (name == u"pPr") {
        ++p.inProperties;
      } else if (p.inProperties > 0) {
        if (name == u"pStyle") {
          p.style = attribute(reader, u"val");
        } else if (name == u"outlineLvl") {
          bool ok = false;
          const int v = attribute(reader, u"val").toInt(&ok);
          if (ok && v >= 0 && v <= 9) p.outline = v;
        } else if (name == u"numPr") {
          inNumbering = true;
        } else if (inNumbering && name == u"ilvl") {
          p.listLevel = attribute(reader, u"val").toInt();
        } else if (inNumbering && name == u"numId") {
          const bool off = attribute(reader, u"val") == QStringLiteral("0");
          p.numbered = !off;
          p.notNumbered = off;
        }
      } else if (name == u"t") {
        p.text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
      } else if (name == u"tab") {
        p.text += u'\t';
      } else if (name == u"br" || name == u"cr") {
        p.text += u'\n';
      }
    } else if (token == QXmlStreamReader::EndElement) {
      const auto name = reader.name();
      if (name == u"numPr") inNumbering = false;
      if (open.empty()) continue;
      if (name == u"pPr") --open.back().inProperties;
      if (name == u"p") {
        // Moved out before the pop, so that the enclosing paragraph is on top again when its
        // reading goes on.
        WordParagraph p = std::move(open.back());
        open.pop_back();
        finish(std::move(p));
      }
    }
  }
  failOnXmlError(reader);
  // A title before the first heading stands one level above the headings.
  bool titleFirst = false;
  // Without any heading the loop runs to the end, so a title anywhere then counts as first.
  for (const WordLine& l : lines) {
    if (l.kind == WordLine::Heading) break;
    if (l.kind == WordLine::Title) titleFirst = true;
  }
  // 10 lies above the deepest possible level, 9, and so means that no heading was found.
  int shallowest = 10;
  for (const WordLine& l : lines)
    if (l.kind == WordLine::Heading) shallowest = std::min(shallowest, l.level);
  // The shallowest heading becomes level 1 (level 2 under a title).
  const int shift = shallowest < 10 ? (titleFirst ? 2 : 1) - shallowest : 0;
  QString out;
  for (const WordLine& l : lines) {
    switch (l.kind) {
      case WordLine::Heading:
        // With headings at levels 2 and 3 and no title, the shift is -1 and they become # and ##.
        // Under a title it is 0 and they become ## and ###. Markdown has six levels, so deeper
        // ones end at six.
        out += QString(std::clamp(l.level + shift, 1, 6), u'#') + u' ' + l.text;
        break;
      case WordLine::Title:
        // Where no title precedes the headings, a later title is written as plain text so as not
        // to outrank them.
        out += titleFirst ? QStringLiteral("# ") + l.text : l.text;
        break;
      case WordLine::Item:
        out += QString(l.level * 2, u' ') + QStringLiteral("- ") + l.text;
        break;
      case WordLine::Plain:
        out += l.text;
        break;
    }
    out += u'\n';
  }
  return out;
}

// ---- PDF ----

struct PdfLine {
  QString text;
  int page = 0;
  // In points, with y growing downwards from the top of the page, so top is smaller than bottom.
  double left = 0, top = 0, bottom = 0;
  double size = 0;
  bool bold = false;
  bool edge = false;  // in the top or bottom tenth of the page
};

// Judges by the font's name alone, with case: "Arial-BoldMT" counts, and so do medium weights.
bool boldFont(const std::string& name) {
  static const char* const kMarks[] = {"Bold", "bold", "Heavy", "Black", "Semibold", "SemiBold", "Demi", "Medium"};
  return std::any_of(std::begin(kMarks), std::end(kMarks), [&](const char* m) { return name.find(m) != std::string::npos; });
}

// Poppler's settings, made once for the program; its complaints about damaged files stay
// quiet (a document that does not read says so itself).
void quietPoppler(ErrorCategory, Goffset, const char*) {}
// A static local is initialised once even if several threads arrive together, and the settings
// then last until the program ends.
void preparePoppler() { static const GlobalParamsIniter params(quietPoppler); }

// The reading's time budget, asked between pages and while a page is read.
struct Budget {
  // Only a reference, so the function must outlive the budget.
  const std::function<bool()>& expired;
  bool spent = false;
};
// Has the shape of Poppler's abort callback: returning true stops the page being read. Once spent
// it stays so without asking again, and an empty function means no time limit.
bool budgetSpent(void* data) {
  auto* budget = static_cast<Budget*>(data);
  if (!budget->spent && budget->expired && budget->expired()) budget->spent = true;
  return budget->spent;
}

// The words of a page put together into lines: words whose middles sit within half a line
// of each other share one, left to right. The page is read against the document's own
// cross-reference table: poppler's C++ wrapper reads each page over a copy of it, so that a
// document's pages cost the square of their number.
std::vector<PdfLine> pageLines(PDFDoc& doc, int number, Budget& budget) {
  struct Word {
    QString text;
    double x, y, w, h, size;
    bool bold, spaceAfter;
  };
  TextOutputDev device(nullptr, false, 0, false, false);
  // At 72 dots per inch one unit is one point, which makes positions and font sizes comparable.
  // Pages count from 1 here.
  doc.displayPageSlice(&device, number, 72, 72, 0, false, false, false, -1, -1, -1, -1, budgetSpent, &budget, nullptr, nullptr,
                       false);
  // An aborted page is incomplete, so none of it is used.
  if (budget.spent) return {};
  std::vector<Word> words;
  const std::unique_ptr<TextWordList> list = device.makeWordList();
  // The TextWord pointers belong to the list, so what is needed later is copied into Word while
  // the list is alive.
  for (int i = 0; list && i < list->getLength(); ++i) {
    const TextWord* word = list->get(i);
    const std::unique_ptr<GooString> raw(word->getText());
    const QString text = raw ? QString::fromUtf8(raw->c_str(), raw->getLength()) : QString();
    if (text.trimmed().isEmpty()) continue;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    word->getBBox(&x0, &y0, &x1, &y1);
    const GooString* font = word->getLength() > 0 ? word->getFontName(0) : nullptr;
    words.push_back(Word{text, x0, y0, x1 - x0, y1 - y0, word->getFontSize(), font && boldFont(font->toStr()),
                         word->hasSpaceAfter()});
  }
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.y + a.h / 2 < b.y + b.h / 2; });
  std::vector<std::vector<Word>> grouped;
  double middle = 0, height = 0;
  for (Word& w : words) {
    const double m = w.y + w.h / 2;
    // Compared with the line's first word, so a line cannot drift downwards. With a middle of 100
    // and height 12, a word of height 10 at 104 joins, since 4 is within 5; one at 106 starts a
    // new line.
    if (grouped.empty() || std::abs(m - middle) > std::min(height, w.h) / 2) {
      grouped.emplace_back();
      middle = m;
      height = w.h;
    }
    grouped.back().push_back(std::move(w));
  }
  const double pageHeight = doc.getPageCropHeight(number);
  std::vector<PdfLine> lines;
  for (auto& g : grouped) {
    std::stable_sort(g.begin(), g.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
    PdfLine line;
    line.page = number;
    line.left = g.front().x;
    line.top = g.front().y;
    line.bottom = g.front().y + g.front().h;
    qsizetype longest = -1;
    for (size_t i = 0; i < g.size(); ++i) {
      const Word& w = g[i];
      if (i > 0) {
        const Word& before = g[i - 1];
        const double gap = w.x - (before.x + before.w);
        // At size 10 a gap of more than 3 points counts as a space. Closer words are joined
        // directly, which keeps text written without spaces whole.
        if (before.spaceAfter || gap > w.size * 0.3) line.text += u' ';
      }
      line.text += w.text;
      line.top = std::min(line.top, w.y);
      line.bottom = std::max(line.bottom, w.y + w.h);
      // The line's face is that of its longest word (a bullet comes in a font of its own).
      if (w.text.size() > longest) {
        longest = w.text.size();
        line.size = w.size;
        line.bold = w.bold;
      }
    }
    line.text = line.text.simplified();
    // On a page 800 points high, lines that end above 80 or begin below 720. An unknown height
    // marks none.
    line.edge = pageHeight > 0 && (line.bottom < pageHeight * 0.1 || line.top > pageHeight * 0.9);
    if (!line.text.isEmpty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Sets rest to the text after the mark. Only the hyphen needs a space behind it, so "•text" gives
// "text". A mark with nothing after it is no bullet.
bool startsWithBullet(const QString& text, QString* rest) {
  static const QString kBullets = QStringLiteral("•◦▪▫■□●○◆◇►▶➢➤✓✔–—-·*");
  if (text.isEmpty() || !kBullets.contains(text.front())) return false;
  // "-3 mmHg" and "--" are no bullets.
  if (text.size() < 2 || (text.front() == u'-' && !text.at(1).isSpace())) return false;
  *rest = text.mid(1).trimmed();
  return !rest->isEmpty();
}

// Such an ending suggests running text, so headingKey refuses the line even in a large or bold
// face.
bool endsAsSentence(const QString& text) {
  static const QString kEnds = QStringLiteral("。；，,;、");
  return !text.isEmpty() && kEnds.contains(text.back());
}

// Keeps bare numbers and rows of signs from becoming headings; Chinese characters count as
// letters.
bool hasLetter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Half points: sizes that differ by rounding are one size.
int sizeKey(double size) { return static_cast<int>(std::lround(size * 2)); }

}  // namespace

// Picks the parts that belong to the given extension, puts them in order and joins their texts
// with blank lines. An extension other than the three, or a package without matching parts, gives
// an empty string.
std::string officeDocumentText(const std::string& bytes, const std::string& ext, std::size_t largestUnpacked) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means libzip neither copies nor frees the bytes; they belong to the caller and outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) throw std::runtime_error("cannot read the package");
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // A successful open hands the source to the archive. After a failed one it still belongs to
    // this function and must be freed here.
    zip_source_free(source);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error("not an Office package: " + text);
  }
  std::vector<std::pair<int, std::string>> parts;
  bool hasStyles = false;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!raw) continue;
    const std::string name = raw;
    if (ext == ".docx" && name == "word/document.xml") parts.push_back({0, name});
    if (ext == ".docx" && name == "word/styles.xml") hasStyles = true;
    if (ext == ".pptx") {
      const int n = partNumber(name, "ppt/slides/slide");
      if (n >= 0) parts.push_back({n, name});
    }
    if (ext == ".xlsx") {
      // Sorts the shared strings ahead of every sheet, whose numbers start at 0 or more.
      if (name == "xl/sharedStrings.xml") parts.push_back({-1, name});
      const int n = partNumber(name, "xl/worksheets/sheet");
      if (n >= 0) parts.push_back({n, name});
    }
  }
  // Entries may stand in any order in the package. Sorting by number puts slide2 before slide10,
  // which sorting by name would not.
  std::sort(parts.begin(), parts.end());
  std::size_t budget = largestUnpacked;
  QHash<QString, WordStyle> styles;
  // Read before the document, which is classified against it. Without a style sheet only the
  // paragraphs' own settings count.
  if (hasStyles) styles = wordStyles(readEntry(archive.get(), "word/styles.xml", &budget));
  QString out;
  for (const auto& [order, name] : parts) {
    const QByteArray xml = readEntry(archive.get(), name, &budget);
    const QString text = (ext == ".docx" ? wordDocumentText(xml, styles) : plainXmlText(xml)).trimmed();
    if (text.isEmpty()) continue;
    if (!out.isEmpty()) out += QStringLiteral("\n\n");
    out += text;
  }
  return out.toStdString();
}

// Checks the document and its page count, reads all pages into lines, derives running heads, body
// size and heading faces from them, and only then writes the text. The reading may be null;
// otherwise its page count goes up as pages are read.
std::string pdfDocumentText(const std::string& bytes, const DocumentLimits& limits, DocumentReading* reading) {
  const auto fail = [](const char* why) {
    throw std::runtime_error(QStringLiteral("无法读取 PDF: %1").arg(QLatin1String(why)).toStdString());
  };
  // Poppler's global settings must exist before a PDFDoc is made.
  preparePoppler();
  // The document reads from the bytes where they are; it owns the stream over them.
  PDFDoc document(new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
  if (!document.isOk()) fail(document.getErrorCode() == errEncrypted ? "IncorrectPassword" : "InvalidFileFormat");
  // A negative count would turn into a huge number in the cast below.
  const int pages = std::max(document.getNumPages(), 0);
  if (static_cast<std::size_t>(pages) > limits.largestPageCount)
    throw DocumentTooManyPages(QStringLiteral("文档共 %1 页，超过可读取的上限 %2 页，请拆分后再上传")
                                   .arg(pages)
                                   .arg(limits.largestPageCount)
                                   .toStdString());
  Budget budget{limits.expired};
  std::vector<std::vector<PdfLine>> byPage(static_cast<size_t>(pages));
  for (int i = 0; i < pages; ++i) {
    if (budgetSpent(&budget)) break;
    byPage[static_cast<size_t>(i)] = pageLines(document, i + 1, budget);
    if (reading) ++reading->pagesRead;
  }
  // Nothing is returned from a partial reading, since the judgements below need all pages.
  if (budget.spent) throw DocumentOverBudget("the reading of the document went past its time");

  // Running heads and page numbers: the same text (digits aside) at a page's edge on most pages.
  auto shape = [](const QString& text) {
    // "Page 3" and "Page 7" both become "Page 0" and so count as the same text.
    QString s = text;
    for (QChar& c : s)
      if (c.isDigit()) c = u'0';
    return s;
  };
  // A set of pages, so a text that stands twice on one page counts once.
  std::map<QString, std::set<int>> edgePages;
  for (const auto& lines : byPage)
    for (const PdfLine& l : lines)
      if (l.edge) edgePages[shape(l.text)].insert(l.page);
  std::set<QString> running;
  // More than half the pages are needed: 6 of 10, not 5. With one or two pages repetition proves
  // little, so nothing is dropped.
  if (pages >= 3)
    for (const auto& [text, on] : edgePages)
      if (on.size() * 2 > static_cast<size_t>(pages)) running.insert(text);
  // The edge is asked again, so the same words in the middle of a page stay.
  auto kept = [&](const PdfLine& l) { return !(l.edge && running.count(shape(l.text))); };

  // The body's face: the size most characters are set in, and whether that is mostly bold.
  std::map<int, qsizetype> charsAtSize;
  qsizetype boldBody = 0;
  for (const auto& lines : byPage)
    for (const PdfLine& l : lines)
      if (kept(l)) charsAtSize[sizeKey(l.size)] += l.text.size();
  int body = 0;
  qsizetype most = -1;
  // Sizes come in ascending order and only a larger count replaces the best, so a tie goes to the
  // smaller size.
  for (const auto& [size, chars] : charsAtSize)
    if (chars > most) {
      most = chars;
      body = size;
    }
  for (const auto& lines : byPage)
    for (const PdfLine& l : lines)
      if (kept(l) && sizeKey(l.size) == body && l.bold) boldBody += l.text.size();
  // Bold marks headings only if less than two fifths of the body is bold: with 1000 characters 399
  // pass and 400 do not.
  const bool boldMarksHeadings = most > 0 && boldBody * 5 < most * 2;

  // Headings: short lines in a larger face than the body, or bold at the body's size; one
  // level per face, largest first. The key orders larger sizes first, bold before regular.
  auto headingKey = [&](const PdfLine& l) -> int {
    QString rest;
    // Applies to both kinds of heading; 0 means the line is none.
    if (l.text.size() > 60 || endsAsSentence(l.text) || !hasLetter(l.text) || startsWithBullet(l.text, &rest)) return 0;
    const int key = sizeKey(l.size);
    // Keys are half points, so this asks for at least one point more than the body. With a body of
    // 10.5 (key 21), a line of 11.5 (key 23) gives 46, or 47 if bold.
    if (key >= body + 2) return key * 2 + (l.bold ? 1 : 0);
    // Sizes within half a point of the body share one key, 43 for a body key of 21. It lies below
    // every key of a larger face, so these headings rank last.
    if (boldMarksHeadings && l.bold && std::abs(key - body) <= 1 && l.text.size() <= 40) return body * 2 + 1;
    return 0;
  };
  std::set<int, std::greater<int>> faces;
  std::set<int> bulletIndents;
  for (const auto& lines : byPage)
    for (const PdfLine& l : lines) {
      if (!kept(l)) continue;
      if (const int k = headingKey(l)) faces.insert(k);
      QString rest;
      // Indents are rounded to steps of six points, so that small shifts do not make new list
      // levels.
      if (startsWithBullet(l.text, &rest)) bulletIndents.insert(static_cast<int>(std::lround(l.left / 6)));
    }
  std::map<int, int> levelOf;
  // The right side is evaluated first in C++17, so the size is read before the key is inserted and
  // the largest face gets 1. Faces after the sixth share level 6.
  for (const int k : faces) levelOf[k] = std::min<int>(static_cast<int>(levelOf.size()) + 1, 6);
  auto indentDepth = [&](double left) {
    const int at = static_cast<int>(std::lround(left / 6));
    // The depth is the number of smaller bullet indents in the whole document. Bullets at 72 and
    // 90 points are steps 12 and 15 and get depths 0 and 1.
    return std::min<int>(static_cast<int>(std::distance(bulletIndents.begin(), bulletIndents.lower_bound(at))), 8);
  };

  QString out;
  for (int i = 0; i < pages; ++i) {
    // Pages without text keep their marker, so the numbers match the document.
    out += QStringLiteral("--- Page %1 ---\n").arg(i + 1);
    QString page;
    for (const PdfLine& l : byPage[static_cast<size_t>(i)]) {
      if (!kept(l)) continue;
      QString rest;
      // The level is there, because faces was filled from the same lines by the same two tests.
      if (const int k = headingKey(l)) page += QString(levelOf[k], u'#') + u' ' + l.text;
      else if (startsWithBullet(l.text, &rest)) page += QString(indentDepth(l.left) * 2, u' ') + QStringLiteral("- ") + rest;
      else page += l.text;
      page += u'\n';
    }
    while (page.endsWith(u'\n')) page.chop(1);
    out += page;
    out += QStringLiteral("\n\n");
  }
  return out.toStdString();
}

}  // namespace hzb

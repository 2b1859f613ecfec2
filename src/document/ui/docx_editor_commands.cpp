// The page's commands: formatting, paragraphs, file commands, find and replace, cards; and
// their registration in the window's registry.
#include "document/ui/docx_editor_page.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_builder.h"

#include "base/log.h"
#include "platform/private_files.h"
#include "document/core/docx_reader.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_find_module.h"
#include "document/ui/docx_outline_module.h"
#include "document/ui/docx_page_editing.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/glass_dialog.h"
#include "seams/core/recent_files_seam.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextTable>
#include <QUrl>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace hz::document {

namespace {

// Cuts at the last full stop: "a.b.docx" gives "a.b". A name with none, or with its only one in
// front such as ".docx", stays whole, so the title does not become empty.
QString fileTitleOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

}  // namespace

// --- inline formatting ------------------------------------------------------------------------

// --- the text model ----------------------------------------------------------------------------

DocxPageEditing::DocxPageEditing(DocxEditorPage& page, DocxOpenDocuments* open)
    : page_(page), document_(*page.editor_->document(), *this), entry_(open, document_) {}

// Gives the anchor first and the moving end second, so "from" may be the greater: text dragged
// backwards from 9 to 4 gives {9, 4}. select() sets the ends in the same order and so restores the
// direction.
TextRange DocxPageEditing::selection() const {
  const QTextCursor c = page_.editor_->textCursor();
  return {c.anchor(), c.position()};
}

QString DocxPageEditing::identity() const { return page_.identity(); }

bool DocxPageEditing::editable() const { return !page_.hasLeft() && !page_.isReadOnly(); }

// The snapshot is taken before a change, so undo has the state from before it.
void DocxPageEditing::beforeEdit() { page_.recordSnapshot(); }

// A table drawn on the page is a single object in the document, and its cells cannot be found as
// text. Showing all characters turns the tables back into their lines; hiding them draws the
// tables again.
void DocxPageEditing::showAllCharacters(bool shown) {
  if (shown) page_.text_->expandAllTables();
  else page_.text_->drawTableLines();
}

// Gives the text with the tables' rows in it and leaves the page as it is, unlike
// showAllCharacters.
QString DocxPageEditing::textWithAllCharacters() const { return page_.text_->textWithTableRows(); }

// Both ends must be positions within the document. The cursor is built apart and set once, so the
// editor sees one change of selection.
void DocxPageEditing::select(TextRange range) {
  QTextCursor c(page_.editor_->document());
  c.setPosition(range.from);
  c.setPosition(range.to, QTextCursor::KeepAnchor);
  page_.editor_->setTextCursor(c);
}

double DocxPageEditing::baseFontSize() const { return page_.text_->baseFontSize(); }

// --- inline formatting ------------------------------------------------------------------------












// --- paragraphs ---------------------------------------------------------------------------------







// --- find and replace ----------------------------------------------------------------------------

// --- file commands -------------------------------------------------------------------------------

base::Task<> DocxEditorPage::newDocument() {
  // The page can be destroyed while the save is awaited, so self is tested before any member is
  // touched again.
  QPointer<DocxEditorPage> self(this);
  if (isModified()) {
    const editing::SaveOutcome outcome = co_await save(false);
    // Any result other than Saved keeps the current document, so unsaved text is not replaced.
    if (!self || outcome != editing::SaveOutcome::Saved) co_return;
  }
  // One snapshot of the old document goes in before it is replaced and another of the new one
  // after, so the change of document is itself a step in the history.
  recordSnapshot();
  replaceDocument(DocxDocument::empty(QStringLiteral("新建Word笔记")), true);
  // Must come before the new session is opened: with the old path still set, the new document
  // would be tied to the old file.
  store_->setPath(std::nullopt);
  openDocumentSession();
  recordSnapshot(true);
  // The new document is stored by its first save: nothing of it is stored yet.
  ++revision_;
  session().markDraftDirty();
  // Parsed at once and not after the typing pause, so the drawer does not list the old document's
  // cards.
  cardsPart_->reparse();
  refreshChrome();
  toast(QStringLiteral("已创建新的 Word 笔记"), kit::ToastKind::Success);
}

base::Task<> DocxEditorPage::openLocalFile() {
  QPointer<DocxEditorPage> self(this);
  // Tested before saving, so a window that cannot choose files does not first store the document
  // for nothing.
  if (!services_.openPath) {
    toast(QStringLiteral("此窗口无法选择文件，未能打开"), kit::ToastKind::Warning);
    co_return;
  }
  // Like 新建: what is not stored is saved first, and a failed save keeps the document. A
  // read-only page holds no edits of its own: it opens another document without saving.
  if (isModified() && !isReadOnly()) {
    const editing::SaveOutcome outcome = co_await save(false);
    if (!self) co_return;
    // A save already running is told apart from the other refusals because it needs its own
    // message: the user only has to wait and try again.
    if (outcome == editing::SaveOutcome::Busy) {
      toast(QStringLiteral("当前文档正在保存，请保存完成后再打开其他文件"), kit::ToastKind::Warning);
      co_return;
    }
    // The other refusals have said why already.
    if (outcome != editing::SaveOutcome::Saved) co_return;
  }
  const QString path = services_.openPath(this, QStringLiteral("打开本地 Word/Markdown 笔记"),
                                          QStringLiteral("文档 (*.docx *.md *.txt)"));
  // The file dialog runs its own event loop, so the page may be gone when it returns, even though
  // nothing is awaited here.
  if (path.isEmpty() || !self) co_return;
  try {
    // The file is read into a separate document first. A reader that throws goes to the catch
    // below before anything is replaced, and the open document stays.
    std::optional<DocxDocument> doc;
    if (path.toLower().endsWith(QLatin1String(".docx"))) {
      doc = DocxParserService::parseDocxFile(path);
    } else {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
      const QString text = QString::fromUtf8(f.readAll());
      // Markdown and plain text go in as one paragraph block holding the whole file; the marks
      // stay in the text.
      doc = DocxDocument(fileTitleOf(path), {DocxBlock(text, DocxBlockType::paragraph)}, path, true);
    }
    doc->filePath = path;
    doc->isLocal = true;
    // As in newDocument, the states before and after the replacement are both recorded.
    recordSnapshot();
    replaceDocument(std::move(*doc), false);
    store_->setPath(path);
    openDocumentSession();
    recordSnapshot(true);
    cardsPart_->reparse();
    // Opened as it is on disk: nothing to store until it is edited.
    savedRevision_ = ++revision_;
    liveJson_.clear();
    // The session takes the text as opened for its stored version. Together with the equal
    // revisions above, this makes the page count as unmodified until an edit.
    session().saveSession().adoptStoredVersion(liveText());
    refreshChrome();
    toast(QStringLiteral("已成功载入: ") + document_.title, kit::ToastKind::Success);
  } catch (const std::exception& e) {
    toast(QStringLiteral("打开文档失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
  }
}

base::Task<> DocxEditorPage::saveAs() {
  QPointer<DocxEditorPage> self(this);
  if (!services_.savePath) co_return;
  QString path = services_.savePath(this, QStringLiteral("另存为 Word 笔记"), nodeTitleOf(title()) + QStringLiteral(".docx"),
                                    QStringLiteral("Word 笔记 (*.docx *.md)"));
  if (path.isEmpty() || !self) co_return;
  // A name without a known ending gets one: "report" becomes "report.docx". This has to come
  // before the target is worked out, which depends on the ending.
  if (!path.endsWith(QLatin1String(".docx")) && !path.endsWith(QLatin1String(".md"))) path += QStringLiteral(".docx");
  // A Word package is never written: its Markdown sibling is, and that is the file named.
  const QString written = saveTargetFor(path);
  // The path, the store and the revision change only after the write has succeeded, so a failure
  // leaves the document at its old place and still unsaved.
  if (auto error = writeDocumentFile(written, markup())) {
    toast(QStringLiteral("另存为失败: ") + *error, kit::ToastKind::Error);
    co_return;
  }
  // The chosen path is kept and not the file written. For a Word name, docxEditorParamsFor finds
  // the newer Markdown text beside it when the document is opened again.
  document_.filePath = path;
  document_.isLocal = true;
  store_->setPath(path);
  // The markup just written is this revision, so the page counts as saved without another save.
  savedRevision_ = revision_;
  // Opened again after the path has changed, since the session before it belonged to the old
  // place.
  openDocumentSession();
  refreshChrome();
  if (services_.recent) {
    seams::RecentFilesSeam* recent = services_.recent;
    base::Task<> recording = recent->recordFileOpen(written);
    // The page can close during this wait. The locals used afterwards live in the coroutine's
    // frame, and self is tested before the toast.
    co_await std::move(recording);
  }
  if (self) toast(QStringLiteral("已另存为: ") + written, kit::ToastKind::Success);
}

namespace {

// A table row of the text: "| a | b |".
bool isTableRow(const QString& line) {
  // Two characters at least, because a single "|" both starts and ends with the bar. "||" passes
  // as a row with one empty cell.
  const QString t = line.trimmed();
  return t.size() >= 2 && t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'));
}

// Expects a line that isTableRow accepts, as it cuts one character off each end unseen. "| a | b
// |" gives "a" and "b", and "| a || b |" gives three cells with an empty one in the middle.
QStringList cellsOf(const QString& line) {
  QString t = line.trimmed();
  t = t.mid(1, t.size() - 2);
  QStringList cells = t.split(QLatin1Char('|'));
  for (QString& c : cells) c = c.trimmed();
  return cells;
}

// Every cell must be three or more dashes with an optional colon at either end. "| --- | :---: |"
// is a separator row, while "| --- | -- |" is an ordinary row because its second cell is too
// short.
bool isSeparatorRow(const QString& line) {
  if (!isTableRow(line)) return false;
  static const QRegularExpression dashes(QStringLiteral("^:?-{3,}:?$"));
  for (const QString& c : cellsOf(line))
    if (!dashes.match(c).hasMatch()) return false;
  return true;
}

// The heading level of a line ("# " … "#### "), 0 for none; `marks` gets the marks' length.
int headingLevel(const QString& text, int& marks) {
  // Leading white space is skipped but counted in marks: for "  ## dose" pad is 2 and n is 2, so
  // marks is 5 and the level 2. Five signs, or signs with no space after them, give 0 and leave
  // marks unchanged.
  int pad = 0;
  while (pad < text.size() && (text[pad] == QChar(0x3000) || text[pad].isSpace())) ++pad;
  int n = 0;
  while (pad + n < text.size() && text[pad + n] == QLatin1Char('#')) ++n;
  if (n < 1 || n > 4 || pad + n >= text.size() || text[pad + n] != QLatin1Char(' ')) return 0;
  marks = pad + n + 1;
  return n;
}

}  // namespace

// Finds the tables in a list of lines as pairs of first and last line, both included. With a row
// at 1, a separator at 2, a row at 3 and plain text at 4, the result is (1, 3). Rows without a
// separator under the first one are no table.
std::vector<std::pair<int, int>> tableRunsOf(const QStringList& lines) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 1; i < lines.size(); ++i) {
    if (!isSeparatorRow(lines[i]) || !isTableRow(lines[i - 1])) continue;
    int last = i;
    while (last + 1 < lines.size() && isTableRow(lines[last + 1])) ++last;
    runs.emplace_back(i - 1, last);
    // Goes on after the table, so another separator row inside it does not start a second run that
    // overlaps the first.
    i = last;
  }
  return runs;
}

// Builds the table at the cursor from raw lines. Separator rows are left out wherever they stand,
// and the first remaining row becomes the header.
void insertTableOfRows(QTextCursor& c, const QStringList& lines, const QColor& border) {
  std::vector<QStringList> rows;
  for (const QString& line : lines)
    if (!isSeparatorRow(line)) rows.push_back(cellsOf(line));
  // The widest row sets the number of columns, so cellAt below stays inside the table. Shorter
  // rows leave their last cells empty.
  int columns = 1;
  for (const QStringList& r : rows) columns = std::max(columns, static_cast<int>(r.size()));
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setBorderBrush(border);
  tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  tf.setCellPadding(5);
  tf.setCellSpacing(0);
  tf.setBorderCollapse(false);
  tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  QTextTable* table = c.insertTable(static_cast<int>(rows.size()), columns, tf);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int col = 0; col < rows[static_cast<size_t>(r)].size(); ++col) {
      QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
      QTextCharFormat cf;
      if (r == 0) cf.setFontWeight(QFont::Bold);
      // Only the text of the parsed markup goes in, so marks inside a cell do not show. The header
      // row gets its weight from the cell's format.
      cell.insertText(richtext::parseMarkup(rows[static_cast<size_t>(r)][col]).text, cf);
    }
}

std::unique_ptr<QTextDocument> DocxEditorPage::printableDocument() const {
  // All changes below are made to a copy, so the page, its cursor and its undo history are not
  // touched.
  std::unique_ptr<QTextDocument> doc(editor_->document()->clone());
  struct Line {
    int number;
    QString text;
  };
  // The texts are copied out before the first change. The checks below read these copies, which
  // stay valid while blocks are removed and tables inserted.
  std::vector<Line> lines;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back({b.blockNumber(), b.text()});
  // From the end, so the blocks before each change keep their numbers.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    const QString& text = lines[static_cast<size_t>(i)].text;
    QTextBlock block = doc->findBlockByNumber(lines[static_cast<size_t>(i)].number);
    // A table: a header row, its separator row and the rows below, drawn as a table. A table
    // drawn on the page is one object holding its rows.
    const QTextCharFormat first = block.begin().atEnd() ? QTextCharFormat() : block.begin().fragment().charFormat();
    // This property marks an image that stands for a drawn table, and kSourceProperty on the same
    // format holds the table's lines, joined by line breaks.
    if (first.isImageFormat() && first.hasProperty(kSourceProperty + 2)) {
      QTextCursor c(block);
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      insertTableOfRows(c, first.stringProperty(kSourceProperty).split(QLatin1Char('\n')), Qt::darkGray);
      continue;
    }
    // The walk comes from the end, so the separator row is met before its header, and the rows
    // below it have already been passed. They had no heading, quote or divider form, so their
    // blocks are unchanged.
    if (isSeparatorRow(text) && i > 0 && isTableRow(lines[static_cast<size_t>(i - 1)].text)) {
      int last = i;
      while (last + 1 < static_cast<int>(lines.size()) && isTableRow(lines[static_cast<size_t>(last + 1)].text)) ++last;
      QStringList rows;
      for (int r = i - 1; r <= last; ++r) rows << lines[static_cast<size_t>(r)].text;
      const QTextBlock firstBlock = doc->findBlockByNumber(lines[static_cast<size_t>(i - 1)].number);
      const QTextBlock end = doc->findBlockByNumber(lines[static_cast<size_t>(last)].number);
      QTextCursor c(doc.get());
      c.setPosition(firstBlock.position());
      // A block's length counts its separator, so one is taken off: a last row at position 40 with
      // 10 characters has length 11, and the selection ends at 50. An empty block is left for the
      // table to go into.
      c.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      insertTableOfRows(c, rows, Qt::darkGray);
      i -= 1;  // the header row is in the table too
      continue;
    }
    int marks = 0;
    if (const int level = headingLevel(text, marks); level > 0) {
      // The marks, with any white space before them, are removed first, and the rest of the block
      // is then selected for the heading's format.
      QTextCursor c(block);
      c.setPosition(block.position() + marks, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      c.setPosition(block.position());
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat heading;
      heading.setFontWeight(QFont::Bold);
      const double scale = level == 1 ? 1.6 : level == 2 ? 1.35 : level == 3 ? 1.15 : 1.05;
      // With a base size of 16, level 1 gives 16 × 1.6 × 0.75 = 19.2 points and level 4 gives
      // 12.6.
      heading.setFontPointSize(text_->baseFontSize() * scale * 0.75);
      // Merged and not set, so colours and other formats inside the heading stay.
      c.mergeCharFormat(heading);
      QTextBlockFormat bf = block.blockFormat();
      bf.setTopMargin(text_->baseFontSize() * 0.6);
      bf.setHeadingLevel(level);
      c.setBlockFormat(bf);
      continue;
    }
    const QString t = text.trimmed();
    if (t == QLatin1String("---") || t == QLatin1String("***")) {
      QTextCursor c(block);
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      // The divider's characters are gone and the empty block draws the rule, over the full width
      // of the page.
      QTextBlockFormat bf = block.blockFormat();
      bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
      c.setBlockFormat(bf);
      continue;
    }
    if (text.startsWith(QLatin1String("> "))) {
      QTextCursor c(block);
      c.setPosition(block.position() + 2, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      // After the removal the cursor stands at the start of the block, so this selects all that is
      // left of the quote.
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat quote;
      quote.setFontItalic(true);
      c.mergeCharFormat(quote);
      QTextBlockFormat bf = block.blockFormat();
      bf.setLeftMargin(18);
      c.setBlockFormat(bf);
      continue;
    }
  }
  // Formulas typeset in the screen's text colour (light in the dark theme) print in black.
  if (richtext::FormulaRenderer* renderer = services_.formulas) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        // Only images that carry their formula source are drawn again. Other pictures, which have
        // none, are passed over.
        if (!cf.isImageFormat() || !cf.hasProperty(kSourceProperty + 1)) continue;
        const QString tex = cf.stringProperty(kSourceProperty + 1);
        // The black image is stored in the copy under the name the format already uses, so the
        // text needs no change and the page keeps its own image. If the renderer gives nothing,
        // the format is left alone.
        if (auto image = renderer->image(tex, true, Qt::black, text_->baseFontSize() * 1.25, 2.0); image && !image->isNull())
          doc->addResource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name()), image->image);
      }
  }
  return doc;
}

// Handles "pdf" and "md", and takes any other format as plain text. An export leaves the
// document's path, session and saved revision alone, unlike saveAs.
void DocxEditorPage::exportAs(const QString& format) {
  if (format == QLatin1String("pdf")) {
    if (!services_.savePath) return;
    const QString path = services_.savePath(this, QStringLiteral("导出为 PDF 文档"), nodeTitleOf(title()) + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    // Made readable by its owner only before the printer writes into it.
    if (!platform::ensurePrivateFile(path)) {
      toast(QStringLiteral("导出失败: 无法写入 ") + path, kit::ToastKind::Error);
      return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(nodeTitleOf(title()));
    printer.setCreator(QStringLiteral("衡知册"));
    printableDocument()->print(&printer);
    // Printing a text document returns no result, so the size of the file decides which message is
    // shown.
    if (QFileInfo(path).size() > 0) toast(QStringLiteral("已导出 PDF 文档: ") + path, kit::ToastKind::Success);
    else toast(QStringLiteral("导出失败: 无法写入 ") + path, kit::ToastKind::Error);
    return;
  }
  const bool md = format == QLatin1String("md");
  if (!services_.savePath) return;
  const QString path = services_.savePath(this, md ? QStringLiteral("导出为 Markdown 文档") : QStringLiteral("导出为纯文本文件"),
                                          nodeTitleOf(title()) + (md ? QStringLiteral(".md") : QStringLiteral(".txt")),
                                          md ? QStringLiteral("Markdown (*.md)") : QStringLiteral("文本 (*.txt)"));
  if (path.isEmpty()) return;
  // Markdown gets the text with its marks and the text file gets it without them.
  if (auto error = writeDocumentFile(path, md ? markup() : plainText())) {
    toast(QStringLiteral("导出失败: ") + *error, kit::ToastKind::Error);
    return;
  }
  toast((md ? QStringLiteral("已导出 Markdown 文件: ") : QStringLiteral("已导出 TXT 纯文本: ")) + path, kit::ToastKind::Success);
}



// --- switches -------------------------------------------------------------------------------------

void DocxEditorPage::toggleSaveToCloud() {
  // The store is switched first and isLocal then follows as its opposite. The change counts as an
  // edit, so the next save stores the document at its new place.
  store_->setToCloud(!store_->toCloud());
  document_.isLocal = !store_->toCloud();
  markChanged();
}

// --- registration ----------------------------------------------------------------------------------

void DocxEditorPage::buildCommands() {
  // Commands that change the document use writable; those that only leave the page or change its
  // look use open and also work when it is read-only.
  const auto writable = [this] { return !hasLeft() && !isReadOnly(); };
  const auto open = [this] { return !hasLeft(); };
  const auto spawn = [this](auto make) {
    // Wraps a coroutine maker into a plain command callback. The page is passed as an argument, so
    // it lives in the coroutine's frame, and the task runs on the page's own work.
    return [this, make] { work().spawn(make(this)); };
  };
  const auto key = [](QKeyCombination k) { return QKeySequence(k); };
  addCommand(QStringLiteral("docx_back"), QStringLiteral("返回上级"), {key(Qt::ALT | Qt::Key_Left)},
             spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->handleExit(); }), open);
  // One snapshot alone leaves nothing to go back to, so undo needs two, or a history timer that is
  // still running.
  addCommand(QStringLiteral("undo"), QStringLiteral("撤销"), {key(Qt::CTRL | Qt::Key_Z)}, [this] { undo(); },
             [this] { return !isReadOnly() && (history_.undoCount() >= 2 || historyTimer_ != nullptr); });
  addCommand(QStringLiteral("redo"), QStringLiteral("重做"), {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), key(Qt::CTRL | Qt::Key_Y)},
             [this] { redo(); }, [this] { return !isReadOnly() && history_.canRedo(); });
  // The check mark reads the store, the same value that toggleSaveToCloud switches first.
  addCommand(QStringLiteral("docx_cloud"), QStringLiteral("同步至云端"), {}, [this] { toggleSaveToCloud(); }, writable,
             [this] { return store_->toCloud(); });
  addCommand(QStringLiteral("docx_theme"), QStringLiteral("切换主题"), {}, [this] {
    if (services_.toggleTheme) services_.toggleTheme();
  }, open);
}

}  // namespace hz::document

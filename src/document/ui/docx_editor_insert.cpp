// Insertions at the caret, the clipboard commands and the text's right-click menu.
#include "document/ui/docx_editor_page.h"

#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace hz::document {

// The insertions in these methods and paste all end here, so the read-only and left tests, the
// undo step, the caret and the focus are handled in one place. A selection is replaced, because
// QTextCursor::insertText removes it first. The caret lands behind the new text, moved by
// caretDelta; a negative value puts it back inside what was inserted. On a read-only or left page
// nothing happens and the caller is not told.
void DocxEditorPage::insertTextAtCaret(const QString& text, int caretDelta) {
  if (isReadOnly() || hasLeft()) return;
  // Recorded before the text changes, so that undo has the state without the insertion to return
  // to. recordSnapshot adds nothing when that state is already the current one.
  recordSnapshot();
  QTextCursor c = editor_->textCursor();
  c.insertText(text);
  // characterCount() includes the closing paragraph separator, so the last valid caret position is
  // one less. An empty document counts 1 and gives 0, which keeps the clamp's range valid.
  const int end = editor_->document()->characterCount() - 1;
  c.setPosition(std::clamp(c.position() + caretDelta, 0, end));
  editor_->setTextCursor(c);
  editor_->setFocus(Qt::OtherFocusReason);
}

void DocxEditorPage::insertDateTime() {
  // The format is case-sensitive: MM is the month, mm the minutes, and HH the hour on the 24-hour
  // clock. The time is the computer's local time.
  insertTextAtCaret(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  toast(QStringLiteral("已插入时间戳"), kit::ToastKind::Success);
}

void DocxEditorPage::insertTable() {
  // The leading line break makes the header row start a line of its own even when the caret is in
  // the middle of one. The row of dashes must directly follow the header for the lines to be a
  // Markdown table.
  insertTextAtCaret(QStringLiteral("\n| 关键指标 | 临床表现 / 说明 | 诊断要点 |\n| --- | --- | --- |\n"
                                   "| 样本指标 A | 症状特征描述... | 重点监测依据 |\n| 样本指标 B | 症状特征描述... | 重点监测依据 |\n\n"));
  // Comes after the insertion, since the rows have to be in the document before their lines can be
  // drawn.
  text_->drawTableLines();
  toast(QStringLiteral("已插入结构化表格"), kit::ToastKind::Success);
}

void DocxEditorPage::insertDivider() { insertTextAtCaret(QStringLiteral("\n---\n\n")); }

// The inserted text has 10 characters and the caret ends behind them. Going back 5 leaves it after
// the first line break, the three backticks and their line break, which is the empty line between
// the fences. A change to the text needs a new delta.
void DocxEditorPage::insertCodeBlock() { insertTextAtCaret(QStringLiteral("\n```\n\n```\n"), -5); }

// The page can be destroyed while the question is open, so members are touched after the await
// only once the QPointer has been tested. insertTextAtCaret tests read-only and left again at that
// point, as both may have changed meanwhile.
base::Task<> DocxEditorPage::insertEquation() {
  QPointer<DocxEditorPage> self(this);
  if (!services_.askFormula) {
    toast(QStringLiteral("公式编辑器暂不可用"), kit::ToastKind::Warning);
    co_return;
  }
  // A copy in the coroutine's frame: services_ belongs to the page and would go with it, while the
  // callable must outlast the wait.
  const auto ask = services_.askFormula;
  base::Task<std::optional<QString>> asking = ask(this);
  const std::optional<QString> formula = co_await std::move(asking);
  // The test of self comes first. No value and an empty formula both end here without a change to
  // the text.
  if (!self || !formula || formula->isEmpty()) co_return;
  insertTextAtCaret(QStringLiteral("\n$") + *formula + QStringLiteral("$\n\n"));
  text_->drawFormulaLines();
  toast(QStringLiteral("已插入 LaTeX 算式"), kit::ToastKind::Success);
}

base::Task<> DocxEditorPage::insertImage() {
  if (!services_.openPath) co_return;
  const QString path = services_.openPath(this, QStringLiteral("插入本地图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  if (path.isEmpty()) co_return;
  const QString name = QFileInfo(path).fileName();
  // The picture is copied into the note (a path means nothing on another computer).
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    toast(QStringLiteral("无法读取图片 ") + name + QStringLiteral(": ") + file.errorString(), kit::ToastKind::Error);
    co_return;
  }
  // Tested before readAll, so an oversized file is never loaded into memory. A file of exactly
  // kLargestPicture bytes is still accepted.
  if (file.size() > kLargestPicture) {
    toast(QStringLiteral("图片过大（超过 %1 MB），未插入: ").arg(kLargestPicture / (1024 * 1024)) + name, kit::ToastKind::Warning);
    co_return;
  }
  const QByteArray bytes = file.readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  // The reader opens the buffer itself, read-only, and keeps a pointer to it, so the buffer has to
  // be declared first and outlive it.
  QImageReader reader(&buffer);
  // The picture is judged by its bytes as well as by the dialog's name filter. size() asks for the
  // dimensions without decoding the whole picture.
  if (!reader.canRead() || !reader.size().isValid()) {
    toast(QStringLiteral("无法识别的图片，未插入: ") + name, kit::ToastKind::Error);
    co_return;
  }
  const QString ref = pictureRefOf(bytes);
  // The bytes go in before the line that refers to them: the insertion marks the page changed, and
  // jsonOfCurrent takes the pictures from this map when it builds the stored form.
  text_->pictures()[ref] = bytes;
  insertTextAtCaret(QStringLiteral("\n") + pictureLine(name, ref) + QStringLiteral("\n\n"));
  text_->drawPictureLines();
  toast(QStringLiteral("已插入图片: ") + name, kit::ToastKind::Success);
}

base::Task<> DocxEditorPage::insertHyperlink() {
  QPointer<DocxEditorPage> self(this);
  if (!services_.askLink) co_return;
  const auto ask = services_.askLink;
  // Handed to the question as its starting text. The selection itself stays in the editor, and the
  // insertion below replaces whatever is selected by then.
  const QString selected = editor_->textCursor().selectedText();
  base::Task<std::optional<std::pair<QString, QString>>> asking = ask(this, selected);
  const std::optional<std::pair<QString, QString>> link = co_await std::move(asking);
  if (!self || !link) co_return;
  // A display text of blanks alone gets the default label. Otherwise both parts are trimmed: "
  // docs " with " a.pdf " becomes [docs](a.pdf).
  const QString display = link->first.trimmed().isEmpty() ? QStringLiteral("链接") : link->first.trimmed();
  insertTextAtCaret(QLatin1Char('[') + display + QStringLiteral("](") + link->second.trimmed() + QLatin1Char(')'));
}

// Removes text without going through insertTextAtCaret, so it does the read-only test, the undo
// step and the focus itself. With no selection the clipboard keeps what it had.
base::Task<> DocxEditorPage::cut() {
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection() || isReadOnly()) co_return;
  // Plain characters only: styles do not go to the clipboard.
  QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
  // Must precede the removal, or undo would have no state that still holds the cut text.
  recordSnapshot();
  c.removeSelectedText();
  editor_->setTextCursor(c);
  editor_->setFocus(Qt::OtherFocusReason);
}

// Changes no text, so there is no read-only test and no undo step.
void DocxEditorPage::copy() {
  const QTextCursor c = editor_->textCursor();
  if (!c.hasSelection()) return;
  // QTextCursor separates selected paragraphs with U+2029 instead of a line break; as in cut, it
  // is replaced so that other programs receive ordinary lines.
  QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
  toast(QStringLiteral("已复制到剪贴板"), kit::ToastKind::Success);
}

void DocxEditorPage::paste(bool plainOnly) {
  QString text = QApplication::clipboard()->text();
  if (text.isEmpty() && !plainOnly) return;
  if (plainOnly) {
    // Matches from an opening angle bracket to the next closing one, across line breaks too. Both
    // expressions are static, so they are compiled once.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression marks(QStringLiteral("[*_~`#]"));
    text.remove(tags);
    // Deletes the mark characters wherever they stand and leaves the blanks around them: "## Dose
    // ~5~" becomes " Dose 5", with its leading blank.
    text.remove(marks);
  }
  insertTextAtCaret(text);
}

void DocxEditorPage::selectAllText() {
  editor_->selectAll();
  editor_->setFocus(Qt::OtherFocusReason);
}

// Each entry finds its command by id, so an id here has to match one registered with the page's
// commands or the window's. Enabled states and keys are read while the menu is built, anew at each
// opening.
void DocxEditorPage::showContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("DocxContextMenu"));
  // The key beside an entry is its command's binding as it is now; `shown` is a typed form.
  const auto entry = [this](QMenu* m, const QString& id, const QString& label, const QString& shown = {},
                            const QString& keyOf = {}) {
    // keyOf is for an entry that runs one command but shows the key of another: the find entry
    // runs docx_find_open and shows the binding of docx_find.
    const QString keys = commands().shortcutText(keyOf.isEmpty() ? id : keyOf);
    const QString side = keys.isEmpty() ? shown : keys;
    // In a QAction's text, what follows the tab is shown in the shortcut column; it registers no
    // shortcut.
    QAction* a = m->addAction(side.isEmpty() ? label : label + QLatin1Char('\t') + side);
    a->setEnabled(commands().isEnabled(id));
    // id is captured by value, because the reference ends with this call while the action fires
    // later.
    connect(a, &QAction::triggered, this, [this, id] { commands().run(id); });
  };
  entry(&menu, QStringLiteral("cut"), QStringLiteral("剪切"));
  entry(&menu, QStringLiteral("copy"), QStringLiteral("复制"));
  entry(&menu, QStringLiteral("paste"), QStringLiteral("粘贴"));
  entry(&menu, QStringLiteral("docx_paste_plain"), QStringLiteral("保留纯文本粘贴"));
  entry(&menu, QStringLiteral("select_all"), QStringLiteral("全选"));
  menu.addSeparator();
  QMenu* styles = menu.addMenu(QStringLiteral("字体与样式"));
  entry(styles, QStringLiteral("docx_bold"), QStringLiteral("加粗"));
  entry(styles, QStringLiteral("docx_italic"), QStringLiteral("斜体"));
  entry(styles, QStringLiteral("docx_underline"), QStringLiteral("下划线"));
  entry(styles, QStringLiteral("docx_strike"), QStringLiteral("删除线"));
  entry(styles, QStringLiteral("docx_sup"), QStringLiteral("上标"));
  entry(styles, QStringLiteral("docx_sub"), QStringLiteral("下标"));
  styles->addSeparator();
  entry(styles, QStringLiteral("docx_clear_format"), QStringLiteral("清除所有格式"));
  QMenu* paragraphs = menu.addMenu(QStringLiteral("段落与标题"));
  entry(paragraphs, QStringLiteral("docx_heading_1"), QStringLiteral("一级标题 (H1)"), QStringLiteral("# 标题"));
  entry(paragraphs, QStringLiteral("docx_heading_2"), QStringLiteral("二级标题 (H2)"), QStringLiteral("## 标题"));
  entry(paragraphs, QStringLiteral("docx_heading_3"), QStringLiteral("三级标题 (H3)"), QStringLiteral("### 标题"));
  entry(paragraphs, QStringLiteral("docx_heading_0"), QStringLiteral("正文普通段落"));
  paragraphs->addSeparator();
  entry(paragraphs, QStringLiteral("docx_bullets"), QStringLiteral("无序列表"), QStringLiteral("- "));
  entry(paragraphs, QStringLiteral("docx_numbers"), QStringLiteral("数字编号列表"), QStringLiteral("1. "));
  entry(paragraphs, QStringLiteral("docx_quote"), QStringLiteral("医学重点引言"), QStringLiteral("> "));
  entry(paragraphs, QStringLiteral("docx_insert_divider"), QStringLiteral("横向分割线"), QStringLiteral("---"));
  QMenu* inserts = menu.addMenu(QStringLiteral("插入"));
  entry(inserts, QStringLiteral("docx_insert_table"), QStringLiteral("插入表格..."));
  entry(inserts, QStringLiteral("docx_insert_formula"), QStringLiteral("LaTeX 数学公式..."));
  entry(inserts, QStringLiteral("docx_insert_image"), QStringLiteral("本地图片..."));
  entry(inserts, QStringLiteral("docx_insert_link"), QStringLiteral("超链接..."));
  menu.addSeparator();
  entry(&menu, QStringLiteral("docx_find_open"), QStringLiteral("查找与替换"), {}, QStringLiteral("docx_find"));
  entry(&menu, QStringLiteral("undo"), QStringLiteral("撤销"));
  entry(&menu, QStringLiteral("redo"), QStringLiteral("重做"));
  // Blocks until the menu closes, which is why the menu can live on the stack.
  menu.exec(globalPos);
}

void DocxEditorPage::buildInsertCommands() {
  // The tests capture only the page, so copies of them stay valid in the commands after this
  // method returns. They are evaluated when the command's state is asked for, not here.
  const auto writable = [this] { return !hasLeft() && !isReadOnly(); };
  const auto selection = [this] { return !hasLeft() && editor_->textCursor().hasSelection(); };
  // Turns a coroutine into an ordinary command handler whose task work() runs. The page is passed
  // as an argument because a coroutine's frame copies its parameters, whereas a lambda's captures
  // stay in the lambda object and may be gone when the coroutine resumes.
  const auto spawn = [this](auto make) {
    return [this, make] { work().spawn(make(this)); };
  };
  // The window's clipboard commands, shadowed while the page is shown.
  addCommand(QStringLiteral("cut"), QStringLiteral("剪切"), {QKeySequence(Qt::CTRL | Qt::Key_X)},
             spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->cut(); }),
             [this, selection] { return selection() && !isReadOnly(); });
  // Needs a selection only, so copying works on a read-only page; cut asks for a writable page as
  // well.
  addCommand(QStringLiteral("copy"), QStringLiteral("复制"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { copy(); }, selection);
  addCommand(QStringLiteral("paste"), QStringLiteral("粘贴"), {QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { paste(false); },
             writable);
  addCommand(QStringLiteral("docx_paste_plain"), QStringLiteral("保留纯文本粘贴"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
             [this] { paste(true); }, writable);
  // Selecting changes nothing, so this stays enabled on a read-only page until the page has been
  // left.
  addCommand(QStringLiteral("select_all"), QStringLiteral("全选"), {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] { selectAllText(); },
             [this] { return !hasLeft(); });
  addCommand(QStringLiteral("docx_insert_formula"), QStringLiteral("公式"), {},
             spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->insertEquation(); }), writable);
  addCommand(QStringLiteral("docx_insert_image"), QStringLiteral("图片"), {},
             spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->insertImage(); }), writable);
  addCommand(QStringLiteral("docx_insert_link"), QStringLiteral("超链接"), {QKeySequence(Qt::CTRL | Qt::Key_K)},
             spawn([](DocxEditorPage* p) -> base::Task<> { co_await p->insertHyperlink(); }), writable);
  addCommand(QStringLiteral("docx_insert_table"), QStringLiteral("表格"), {}, [this] { insertTable(); }, writable);
  addCommand(QStringLiteral("docx_insert_divider"), QStringLiteral("分割线"), {}, [this] { insertDivider(); }, writable);
  addCommand(QStringLiteral("docx_insert_code"), QStringLiteral("代码块"), {}, [this] { insertCodeBlock(); }, writable);
  addCommand(QStringLiteral("docx_insert_date"), QStringLiteral("时间戳"), {}, [this] { insertDateTime(); }, writable);
}

}  // namespace hz::document

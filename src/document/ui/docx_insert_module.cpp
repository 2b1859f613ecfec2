// Insertions at the caret, the clipboard commands and the text's right-click menu.
#include "document/ui/docx_insert_module.h"

#include "document/core/docx_inserted_pictures.h"
#include "document/ui/docx_text_module.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace hz::document {

// Needs the text module's editor to exist already. The requested position is in the viewport's
// coordinates, not the editor's, so the viewport maps it to the screen.
DocxInsertModule::DocxInsertModule(Context context) : c_(std::move(context)) {
  QTextEdit* editor = c_.text.editor();
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QTextEdit::customContextMenuRequested, this,
          [this, editor](const QPoint& pos) { showContextMenu(editor->viewport()->mapToGlobal(pos)); });
}

// The common way in for every insertion of this module: it checks that the page may be written,
// replaces a selection if there is one, and leaves the caret caretDelta characters from the end of
// the new text.
void DocxInsertModule::insertTextAtCaret(const QString& text, int caretDelta) {
  if (c_.frame.isReadOnly() || c_.frame.hasLeft()) return;
  // Called before the text changes, as cut does too.
  c_.text.beforeEdit();
  QTextCursor c = c_.text.editor()->textCursor();
  c.insertText(text);
  // The character count includes the closing paragraph separator, so the last place a caret can
  // stand is one less. A position past it would be refused by the cursor.
  const int end = c_.text.editor()->document()->characterCount() - 1;
  c.setPosition(std::clamp(c.position() + caretDelta, 0, end));
  c_.text.editor()->setTextCursor(c);
  c_.text.editor()->setFocus(Qt::OtherFocusReason);
}

void DocxInsertModule::insertDateTime() {
  // Local time to the minute, on a 24-hour clock.
  insertTextAtCaret(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  c_.frame.toast(QStringLiteral("已插入时间戳"), kit::ToastKind::Success);
}

void DocxInsertModule::insertTable() {
  // The leading line break puts the first row on a line of its own even when the caret stands
  // inside a paragraph; the other block insertions start the same way.
  insertTextAtCaret(QStringLiteral("\n| 关键指标 | 临床表现 / 说明 | 诊断要点 |\n| --- | --- | --- |\n"
                                   "| 样本指标 A | 症状特征描述... | 重点监测依据 |\n| 样本指标 B | 症状特征描述... | 重点监测依据 |\n\n"));
  // Works on lines already in the text, so it follows the insertion; formulas and pictures keep
  // the same order.
  c_.text.drawTableLines();
  c_.frame.toast(QStringLiteral("已插入结构化表格"), kit::ToastKind::Success);
}

void DocxInsertModule::insertDivider() { insertTextAtCaret(QStringLiteral("\n---\n\n")); }

// The text is ten characters long. Five back from its end is just after the opening fence and its
// line break, on the empty line where the code goes.
void DocxInsertModule::insertCodeBlock() { insertTextAtCaret(QStringLiteral("\n```\n\n```\n"), -5); }

// Asks for a formula and inserts it between dollar signs on its own line. The page may close while
// the question is open, so everything needed until the answer is held by the coroutine itself.
base::Task<> DocxInsertModule::insertEquation() {
  QPointer<QObject> self(this);
  if (!c_.services.askFormula) {
    c_.frame.toast(QStringLiteral("公式编辑器暂不可用"), kit::ToastKind::Warning);
    co_return;
  }
  // A copy of the callback, not a reference to the member, which could go away during the wait.
  const auto ask = c_.services.askFormula;
  base::Task<std::optional<QString>> asking = ask(&c_.frame);
  const std::optional<QString> formula = co_await std::move(asking);
  // The weak pointer is tested first, before c_ is used again. A cancelled question and an empty
  // formula both leave the text as it was.
  if (!self || !formula || formula->isEmpty()) co_return;
  insertTextAtCaret(QStringLiteral("\n$") + *formula + QStringLiteral("$\n\n"));
  c_.text.drawFormulaLines();
  c_.frame.toast(QStringLiteral("已插入 LaTeX 算式"), kit::ToastKind::Success);
}

// Checks the chosen file step by step and inserts nothing unless all checks pass: it must open,
// keep to the size limit and be a picture the reader knows. Cancelling the file dialog ends it
// without a message.
base::Task<> DocxInsertModule::insertImage() {
  if (!c_.services.openPath) co_return;
  const QString path = c_.services.openPath(&c_.frame, QStringLiteral("插入本地图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  if (path.isEmpty()) co_return;
  const QString name = QFileInfo(path).fileName();
  // The picture is copied into the note (a path means nothing on another computer).
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    c_.frame.toast(QStringLiteral("无法读取图片 ") + name + QStringLiteral(": ") + file.errorString(), kit::ToastKind::Error);
    co_return;
  }
  // Tested before reading, so an oversized file is never loaded into memory. A file of exactly the
  // limit is accepted.
  if (file.size() > kLargestPicture) {
    c_.frame.toast(QStringLiteral("图片过大（超过 %1 MB），未插入: ").arg(kLargestPicture / (1024 * 1024)) + name, kit::ToastKind::Warning);
    co_return;
  }
  const QByteArray bytes = file.readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  // The reader opens the buffer itself and judges the format by the content, so a wrong file
  // ending does not matter.
  QImageReader reader(&buffer);
  // Asks for the size without decoding the whole picture; a format that cannot tell its size is
  // refused as well.
  if (!reader.canRead() || !reader.size().isValid()) {
    c_.frame.toast(QStringLiteral("无法识别的图片，未插入: ") + name, kit::ToastKind::Error);
    co_return;
  }
  const QString ref = pictureRefOf(bytes);
  // The bytes are stored under their reference before the line naming it is inserted, so they are
  // in place when drawPictureLines runs.
  c_.text.pictures()[ref] = bytes;
  insertTextAtCaret(QStringLiteral("\n") + pictureLine(name, ref) + QStringLiteral("\n\n"));
  c_.text.drawPictureLines();
  c_.frame.toast(QStringLiteral("已插入图片: ") + name, kit::ToastKind::Success);
}

// Inserts a link in the form [text](target). The selected text is offered to the question, and
// since inserting replaces the selection, the finished link takes its place.
base::Task<> DocxInsertModule::insertHyperlink() {
  QPointer<QObject> self(this);
  if (!c_.services.askLink) co_return;
  const auto ask = c_.services.askLink;
  // Read before the wait and passed on as a value.
  const QString selected = c_.text.editor()->textCursor().selectedText();
  base::Task<std::optional<std::pair<QString, QString>>> asking = ask(&c_.frame, selected);
  const std::optional<std::pair<QString, QString>> link = co_await std::move(asking);
  if (!self || !link) co_return;
  // A blank text would leave a link with nothing to show, so it gets the fixed word "链接".
  const QString display = link->first.trimmed().isEmpty() ? QStringLiteral("链接") : link->first.trimmed();
  insertTextAtCaret(QLatin1Char('[') + display + QStringLiteral("](") + link->second.trimmed() + QLatin1Char(')'));
}

// Checks only the selection and the read-only state; that the page is still open is tested by the
// command's enabled condition.
base::Task<> DocxInsertModule::cut() {
  QTextCursor c = c_.text.editor()->textCursor();
  if (!c.hasSelection() || c_.frame.isReadOnly()) co_return;
  // Plain characters only: styles do not go to the clipboard.
  QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
  c_.text.beforeEdit();
  c.removeSelectedText();
  c_.text.editor()->setTextCursor(c);
  c_.text.editor()->setFocus(Qt::OtherFocusReason);
}

// Changes nothing in the document, so it is allowed on a read-only page and records no edit.
void DocxInsertModule::copy() {
  const QTextCursor c = c_.text.editor()->textCursor();
  if (!c.hasSelection()) return;
  QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
  c_.frame.toast(QStringLiteral("已复制到剪贴板"), kit::ToastKind::Success);
}

// Takes only the clipboard's plain text in both modes. The plain mode also strips tags and then
// Markdown marks from it: "<b>**剂量** #1</b>" becomes "剂量 1".
void DocxInsertModule::paste(bool plainOnly) {
  QString text = QApplication::clipboard()->text();
  if (text.isEmpty() && !plainOnly) return;
  if (plainOnly) {
    // Static, so both patterns are compiled once and reused.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Removes these characters wherever they stand, also inside words: "a_b" becomes "ab".
    static const QRegularExpression marks(QStringLiteral("[*_~`#]"));
    text.remove(tags);
    text.remove(marks);
  }
  insertTextAtCaret(text);
}

void DocxInsertModule::selectAllText() {
  c_.text.editor()->selectAll();
  c_.text.editor()->setFocus(Qt::OtherFocusReason);
}

// Builds the menu anew each time it is opened, so the keys and enabled states are those of this
// moment. The entries name commands by id and run them through the frame, the same way for
// commands registered here and elsewhere.
void DocxInsertModule::showContextMenu(const QPoint& globalPos) {
  QMenu menu(&c_.frame);
  menu.setObjectName(QStringLiteral("DocxContextMenu"));
  // The key beside an entry is its command's binding as it is now; `shown` is a typed form.
  const auto entry = [this](QMenu* m, const QString& id, const QString& label, const QString& shown = {},
                            const QString& keyOf = {}) {
    // An entry may show the key of another command than the one it runs, through keyOf. Without a
    // binding the typed form is shown, such as "## 标题" for a heading.
    const QString keys = c_.frame.commands().shortcutText(keyOf.isEmpty() ? id : keyOf);
    const QString side = keys.isEmpty() ? shown : keys;
    // The tab moves what follows it into the menu's shortcut column; it is only text and binds no
    // key.
    QAction* a = m->addAction(side.isEmpty() ? label : label + QLatin1Char('\t') + side);
    // Read once, while the menu is being built.
    a->setEnabled(c_.frame.commands().isEnabled(id));
    connect(a, &QAction::triggered, this, [this, id] { c_.frame.commands().run(id); });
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
  // The menu opens the bar and never closes it, but the key belongs to the toggle command, so that
  // one's binding is shown.
  entry(&menu, QStringLiteral("docx_find_open"), QStringLiteral("查找与替换"), {}, QStringLiteral("docx_find"));
  entry(&menu, QStringLiteral("undo"), QStringLiteral("撤销"));
  entry(&menu, QStringLiteral("redo"), QStringLiteral("重做"));
  // Blocks until the menu is closed, so the menu can live on the stack.
  menu.exec(globalPos);
}

// Registers this module's commands. They keep a pointer to the module, so it must outlive them in
// the scope. The conditions are evaluated when asked, so they follow the selection and the page's
// state.
void DocxInsertModule::addCommands(engine::CommandScope& scope) {
  const auto writable = [this] { return !c_.frame.hasLeft() && !c_.frame.isReadOnly(); };
  // Says nothing about writing: copy uses it as it is, cut adds the read-only check.
  const auto selection = [this] { return !c_.frame.hasLeft() && c_.text.editor()->textCursor().hasSelection(); };
  // Passes the module as a parameter, which the coroutine stores in its own frame; the lambdas
  // given to it capture nothing and so leave nothing behind to refer to.
  const auto spawn = [this](auto make) {
    return [this, make] { c_.frame.work().spawn(make(this)); };
  };
  const auto add = [&scope](QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                            std::function<bool()> enabled) {
    scope.add(engine::Command{.id = std::move(id), .label = std::move(label), .shortcuts = std::move(keys),
                              .enabled = std::move(enabled), .run = std::move(run)});
  };
  // The window's clipboard commands, shadowed while the page is shown.
  add(QStringLiteral("cut"), QStringLiteral("剪切"), {QKeySequence(Qt::CTRL | Qt::Key_X)},
             spawn([](DocxInsertModule* p) -> base::Task<> { co_await p->cut(); }),
             [this, selection] { return selection() && !c_.frame.isReadOnly(); });
  add(QStringLiteral("copy"), QStringLiteral("复制"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { copy(); }, selection);
  add(QStringLiteral("paste"), QStringLiteral("粘贴"), {QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { paste(false); },
             writable);
  add(QStringLiteral("docx_paste_plain"), QStringLiteral("保留纯文本粘贴"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
             [this] { paste(true); }, writable);
  // Selecting does not change the text, so it needs only an open page, not a writable one.
  add(QStringLiteral("select_all"), QStringLiteral("全选"), {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] { selectAllText(); },
             [this] { return !c_.frame.hasLeft(); });
  // Formula, picture and link are coroutines run on the frame's work, the first and last because
  // they wait for an answer; the insertions further down finish within the call.
  add(QStringLiteral("docx_insert_formula"), QStringLiteral("公式"), {},
             spawn([](DocxInsertModule* p) -> base::Task<> { co_await p->insertEquation(); }), writable);
  add(QStringLiteral("docx_insert_image"), QStringLiteral("图片"), {},
             spawn([](DocxInsertModule* p) -> base::Task<> { co_await p->insertImage(); }), writable);
  add(QStringLiteral("docx_insert_link"), QStringLiteral("超链接"), {QKeySequence(Qt::CTRL | Qt::Key_K)},
             spawn([](DocxInsertModule* p) -> base::Task<> { co_await p->insertHyperlink(); }), writable);
  add(QStringLiteral("docx_insert_table"), QStringLiteral("表格"), {}, [this] { insertTable(); }, writable);
  add(QStringLiteral("docx_insert_divider"), QStringLiteral("分割线"), {}, [this] { insertDivider(); }, writable);
  add(QStringLiteral("docx_insert_code"), QStringLiteral("代码块"), {}, [this] { insertCodeBlock(); }, writable);
  add(QStringLiteral("docx_insert_date"), QStringLiteral("时间戳"), {}, [this] { insertDateTime(); }, writable);
}

}  // namespace hz::document

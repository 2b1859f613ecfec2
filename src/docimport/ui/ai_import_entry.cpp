/*
 * Leads the user from a picked document to a background import task. pickAndImport sorts files by
 * extension and opens the settings dialog, whose model tiles emit modelChosen; that signal spawns
 * startAdvancedImport, which uploads, confirms the subject and calls startTask. Each await may
 * outlast the widgets involved, so they are held as QPointer and tested again after it. The
 * workspace import allows one settings dialog through dialogOpen_, while folder imports are
 * limited per folder by importing_.
 */
#include "docimport/ui/ai_import_entry.h"

#include "ai/core/import_progress.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "docimport/ui/sticky_banner.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"
#include "seams/core/not_available.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include <chrono>

namespace hz::docimport {

namespace {

const QColor kPurple = QColor::fromRgba(0xFF9333EA);
const QColor kSky = QColor::fromRgba(0xFF0EA5E9);

QLabel* textLabel(const QString& text, double size, int weight, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Without this Qt guesses the format, and text that looks like markup, such as a progress label
  // with a tag in it, would be rendered instead of shown as written.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kit::kitFont(size, weight));
  return l;
}

}  // namespace

// ---- LogicChip

LogicChip::LogicChip(const QString& label, std::optional<QString> badge, QWidget* parent)
    : QAbstractButton(parent), badge_(std::move(badge)) {
  setText(label);
  setCheckable(true);
  // Qt does not keep the chips exclusive; ImportSettingsDialog::setLogicMode sets both of them
  // together.
  setAutoExclusive(false);
  setCursor(Qt::PointingHandCursor);
}

QSize LogicChip::sizeHint() const {
  const QFontMetrics fm(kit::kitFont(13, 600));
  // These sums must match paintEvent: 28 is a margin of 14 on both sides, and the badge's 14 is a
  // gap of 6 plus 8 of padding. With a 60 wide label and a 22 wide badge text the chip is 124
  // wide; the badge runs from 80 to 110 and leaves 14 at the right.
  int w = fm.horizontalAdvance(text()) + 28;
  if (badge_) w += QFontMetrics(kit::kitFont(10, 700)).horizontalAdvance(*badge_) + 14;
  return {w, 32};
}

void LogicChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  // Moved in by half a pixel so that the 1 pixel outline falls on whole pixels and is not cut off
  // at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = isChecked() ? c.primary : c.subtle;
  if (isChecked()) fill.setAlphaF(0.16);
  p.setPen(QPen(isChecked() ? c.primary : c.cardShadow, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, height() / 2.0, height() / 2.0);
  p.setFont(kit::kitFont(13, 600));
  // The theme colour deepened (or lightened) until it reads on its own tint.
  p.setPen(isChecked() ? kit::readableTextOn(this, c.primary, fill) : c.text);
  const QFontMetrics fm(p.font());
  const int textW = fm.horizontalAdvance(text());
  p.drawText(QRectF(14, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (!badge_) return;
  const QFont bf = kit::kitFont(10, 700);
  const int bw = QFontMetrics(bf).horizontalAdvance(*badge_) + 8;
  const QRectF box(14 + textW + 6, (height() - 16) / 2.0, bw, 16);
  QColor badgeFill = kPurple;
  badgeFill.setAlphaF(0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(badgeFill);
  p.drawRoundedRect(box, 6, 6);
  p.setFont(bf);
  // The badge's purple, readable on its tint laid over the chip's fill.
  const double a = badgeFill.alphaF() + fill.alphaF() * (1.0 - badgeFill.alphaF());
  // Source-over blending of one channel, divided by the joint alpha because QColor holds colours
  // that are not premultiplied. On a checked chip that alpha is about 0.18 + 0.16 * 0.82 = 0.31.
  // It cannot fall below the badge's own 0.18, so the division is never by zero.
  const auto mix = [&](double top, double under) {
    return (top * badgeFill.alphaF() + under * fill.alphaF() * (1.0 - badgeFill.alphaF())) / a;
  };
  const QColor shown = QColor::fromRgbF(mix(badgeFill.redF(), fill.redF()), mix(badgeFill.greenF(), fill.greenF()),
                                        mix(badgeFill.blueF(), fill.blueF()), a);
  p.setPen(kit::readableTextOn(this, kPurple, shown));
  p.drawText(box, Qt::AlignCenter, *badge_);
}

// ---- ImportSettingsDialog

ImportSettingsDialog::ImportSettingsDialog(const QString& fileName, QString logicMode, platform::PreferenceStore* prefs,
                                           QWidget* parent, bool forFolder)
    : mindmap::DocDialogCard(parent), prefs_(prefs), logicMode_(std::move(logicMode)) {
  setObjectName(QStringLiteral("ImportSettingsDialog"));
  setMaximumWidth(480);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 22, 24, 20);
  v->setSpacing(12);
  v->addWidget(textLabel(QStringLiteral("导入文档设置"), 18, 700, this));
  if (!forFolder) {
    auto* name = new kit::AdaptiveTitleText(fileName, 15, 600, 2, 0.8, this);
    name->setObjectName(QStringLiteral("importFileName"));
    v->addWidget(name);
  }

  kit::GlassTextFieldOptions o;
  o.labelText = QStringLiteral("自定义解析要求 (可选)");
  o.hintText = QStringLiteral("例如：请侧重于提取疾病的病因和发病机制...");
  o.maxLines = 3;
  // Copied on every change, so requirement() returns what is in the field at the moment a model
  // tile is clicked.
  o.onChanged = [this](const QString& text) { requirement_ = text; };
  field_ = new kit::AppGlassTextField(o, this);
  v->addWidget(field_);

  v->addWidget(textLabel(QStringLiteral("导图结构逻辑"), 14, 600, this));
  auto* explain = textLabel(
      QStringLiteral("按PPT逻辑（推荐）：一级标题完全对齐课件目录，不受课本影响，内容保持完整，二级及以下整理成便于背诵的逻辑顺序。"
                     "按课本逻辑（Beta）：一级结构交给课本决定（课件里课本没有的\"概述\"这类一级标题会被拆开、内容分流到课本对应类别；"
                     "课本没讲到这个病时才退回按课件一级）——课本骨架仍在持续打磨中，个别学科可能有遗漏。"),
      12, 400, this);
  explain->setObjectName(QStringLiteral("logicExplanation"));
  // Picked again once the dialog is in the window, whose theme it takes.
  kit::followTextColor(explain, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  v->addWidget(explain);
  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  textbook_ = new LogicChip(QStringLiteral("按课本逻辑"), QStringLiteral("Beta"), this);
  ppt_ = new LogicChip(QStringLiteral("按PPT逻辑"), std::nullopt, this);
  // Connected to clicked and not toggled, because setLogicMode calls setChecked, which would emit
  // toggled again. A click on the chip already chosen first unchecks it, and setLogicMode then
  // checks it again, so one chip stays lit.
  connect(textbook_, &QAbstractButton::clicked, this, [this] { setLogicMode(QStringLiteral("textbook")); });
  connect(ppt_, &QAbstractButton::clicked, this, [this] { setLogicMode(QStringLiteral("ppt")); });
  chips->addWidget(textbook_);
  chips->addWidget(ppt_);
  chips->addStretch(1);
  v->addLayout(chips);
  // Needs both chips to exist. Passing the current mode lights the right chip without writing the
  // preference, as nothing has changed.
  setLogicMode(logicMode_);

  v->addWidget(textLabel(QStringLiteral("选择分析模型"), 14, 600, this));
  qwen_ = new mindmap::BigOptionCard(mindmap::DocGlyph::sparkle, kSky, QStringLiteral("Qwen-Plus"),
                                     QStringLiteral("阿里千问大模型，响应更快"), std::nullopt, this);
  deepseek_ = new mindmap::BigOptionCard(mindmap::DocGlyph::sparkle, kPurple, QStringLiteral("DeepSeek-V3"),
                                         forFolder ? QStringLiteral("DeepSeek 深度思考与推理，准确率极高")
                                                   : QStringLiteral("DeepSeek 深度思考模型，效果最佳"),
                                         std::nullopt, this);
  connect(qwen_, &QAbstractButton::clicked, this, [this] { Q_EMIT modelChosen(QStringLiteral("qwen-plus")); });
  connect(deepseek_, &QAbstractButton::clicked, this, [this] { Q_EMIT modelChosen(QStringLiteral("deepseek-chat")); });
  v->addWidget(qwen_);
  v->addWidget(deepseek_);
}

void ImportSettingsDialog::setLogicMode(const QString& mode) {
  // Compared before logicMode_ is overwritten; afterwards the two would always be equal and the
  // choice would never be stored.
  const bool changed = mode != logicMode_;
  logicMode_ = mode;
  textbook_->setChecked(mode == QLatin1String("textbook"));
  // Every mode other than "textbook" lights this chip, including an unknown value read from the
  // preferences, which logicMode() still returns unchanged.
  ppt_->setChecked(mode != QLatin1String("textbook"));
  if (changed && prefs_) prefs_->setString(logicModeKey(), mode);
}

QAbstractButton* ImportSettingsDialog::modelTile(const QString& modelId) const {
  // The ids must equal those emitted by the tiles' click handlers in the constructor; any other id
  // gives null.
  if (modelId == QLatin1String("qwen-plus")) return qwen_;
  if (modelId == QLatin1String("deepseek-chat")) return deepseek_;
  return nullptr;
}

// ---- UploadProgressDialog

UploadProgressDialog::UploadProgressDialog(ai::ImportProgress& progress, QWidget* parent)
    : mindmap::DocDialogCard(parent), progress_(&progress) {
  setObjectName(QStringLiteral("UploadProgressDialog"));
  setMaximumWidth(420);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 22, 24, 20);
  v->setSpacing(10);
  auto* head = new QHBoxLayout();
  auto* icon = new QLabel(this);
  icon->setPixmap(kit::kitIconPixmap(kit::KitIcon::School, 22, kit::styleFor(this).colors.primary, devicePixelRatioF()));
  head->addWidget(icon);
  head->addWidget(textLabel(QStringLiteral("正在解析文档并统计字数"), 16, 700, this), 1);
  v->addLayout(head);
  auto* row = new QHBoxLayout();
  label_ = textLabel(QString(), 13, 400, this);
  label_->setObjectName(QStringLiteral("uploadLabel"));
  // Room for two lines of text, so a long progress label cannot keep stretching the dialog.
  label_->setMaximumHeight(QFontMetrics(label_->font()).lineSpacing() * 2 + 2);
  percent_ = textLabel(QString(), 13, 700, this);
  percent_->setObjectName(QStringLiteral("uploadPercent"));
  percent_->setWordWrap(false);
  row->addWidget(label_, 1);
  row->addWidget(percent_, 0, Qt::AlignTop);
  v->addLayout(row);
  bar_ = new BannerBar(this);
  v->addWidget(bar_);
  auto* note = textLabel(QStringLiteral("正在提取文档文字结构并精确统计字数，请稍候..."), 12, 400, this);
  kit::followTextColor(note, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  v->addWidget(note);
  connect(&progress, &ai::ImportProgress::changed, this, &UploadProgressDialog::refresh);
  // The signal reports later changes only, so the state at opening is drawn here.
  refresh();
}

void UploadProgressDialog::refresh() {
  // The progress belongs to the import flow, which releases it before it closes this dialog, so
  // the pointer may already be null.
  if (!progress_) return;
  label_->setText(progress_->label());
  percent_->setText(QString::number(progress_->percent()) + QLatin1Char('%'));
  bar_->setTarget(std::clamp(progress_->value(), 0.0, 1.0), false);
}

// ---- AiImportEntry

QStringList AiImportEntry::aiExtensions() {
  // Lower case and without the dot, to match the suffix pickAndImport compares. Markdown is absent
  // because it takes its own road there.
  return {QStringLiteral("pdf"), QStringLiteral("pptx"), QStringLiteral("docx"),
          QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("txt")};
}

AiImportEntry::AiImportEntry(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), scope_([](std::exception_ptr e) {
        base::logLine(QStringLiteral("AiImportEntry"), base::describeException(e));
      }) {}

// Closes the scope while all members are still alive, since the flows in it use deps_ and
// importing_.
AiImportEntry::~AiImportEntry() { scope_.close(); }

base::Task<> AiImportEntry::pickAndImport(QPointer<QWidget> context) {
  if (!context || !deps_.pickFile) co_return;
  const std::optional<QString> path = deps_.pickFile(context);
  // The context is tested again because the window may have gone while the file chooser was open.
  if (!path || path->isEmpty() || !context) co_return;
  const QFileInfo info(*path);
  // Only the part after the last dot counts, in any case: "notes.v2.PDF" gives "pdf".
  const QString ext = info.suffix().toLower();
  if (ext == QLatin1String("md")) {
    if (deps_.importMarkdown) {
      deps_.importMarkdown(*path);
    } else if (deps_.toast) {
      deps_.toast(seams::notAvailableYet(QStringLiteral("Markdown 导入")), kit::ToastKind::Normal);
    }
    co_return;
  }
  if (!aiExtensions().contains(ext)) {
    if (deps_.toast) {
      deps_.toast(QStringLiteral("暂不支持 .") + ext +
                      QStringLiteral(" 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"),
                  kit::ToastKind::Warning);
    }
    co_return;
  }
  co_await openImportSettingsDialog(context, *path, info.fileName());
}

kit::GlassDialogRoute* AiImportEntry::showSettings(QWidget* context, const QString& filePath, const QString& fileName,
                                                   std::optional<QString> folder) {
  // "ppt" is the mode both without a preference store and when nothing has been stored yet.
  const QString mode = deps_.prefs ? deps_.prefs->getString(ImportSettingsDialog::logicModeKey()).value_or(QStringLiteral("ppt"))
                                   : QStringLiteral("ppt");
  QPointer<QWidget> page(context);
  return kit::openAppGlassDialog(
      context,
      [&](kit::GlassDialogRoute& r) {
        QPointer<kit::GlassDialogRoute> rp(&r);
        auto* dialog = new ImportSettingsDialog(fileName, mode, deps_.prefs, nullptr, folder.has_value());
        connect(dialog, &ImportSettingsDialog::modelChosen, this,
                [this, rp, dialog, fileName, filePath, folder, page](const QString& model) {
                  // Requirement and mode are read at the click, so they are the user's last
                  // choices. They are passed by value because the flow runs on after the dialog is
                  // closed. The raw dialog pointer is good here, as the dialog itself is the
                  // sender of the signal.
                  scope_.spawn(startAdvancedImport(dialog->requirement(), rp, fileName, filePath, dialog->logicMode(),
                                                   model, folder, page),
                               rp);
                });
        return dialog;
      },
      true);
}

base::Task<> AiImportEntry::openImportSettingsDialog(QPointer<QWidget> context, QString filePath, QString fileName) {
  // The flag is set before anything is opened, and each early exit has to clear it again, or no
  // later workspace import could open its settings.
  if (dialogOpen_) co_return;
  dialogOpen_ = true;
  if (!context) {
    dialogOpen_ = false;
    co_return;
  }
  kit::GlassDialogRoute* route = showSettings(context, filePath, fileName, std::nullopt);
  if (!route) {
    dialogOpen_ = false;
    co_return;
  }
  // The route outlives this coroutine, so the flag is cleared by its finished signal and not at
  // the end of this function.
  connect(route, &kit::GlassRoute::finished, this, [this] { dialogOpen_ = false; });
}

base::Task<> AiImportEntry::openFolderImportSettings(QPointer<QWidget> page, QString filePath, QString fileName,
                                                     QString folder) {
  // Leaves dialogOpen_ alone, so a folder's settings neither block nor are blocked by the
  // workspace dialog.
  if (page) showSettings(page, filePath, fileName, std::move(folder));
  co_return;
}

void AiImportEntry::alert(QWidget* context, const QString& title, const QString& text) {
  // Callers may pass a dialog that has closed meanwhile; the message is then dropped.
  if (!context) return;
  kit::openAppGlassDialog(context, [title, text](kit::GlassDialogRoute& r) {
    QPointer<kit::GlassDialogRoute> rp(&r);
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("知道了"), [rp] {
      if (rp) rp->close();
    }, true);
    return new kit::AppGlassAlertDialog(title, text, {ok});
  });
}

base::Task<> AiImportEntry::startAdvancedImport(QString requirement, QPointer<kit::GlassDialogRoute> dialog,
                                                QString fileName, QString filePath, QString logicMode,
                                                QString modelId, std::optional<QString> folder, QPointer<QWidget> page) {
  // A second click on a tile while the dialog is closing ends here.
  if (!dialog || dialog->isClosing()) co_return;
  if (deps_.guestPrompt && !co_await deps_.guestPrompt(QPointer<QWidget>(dialog.data()))) co_return;
  // The prompt may have stayed open for long, so the dialog is checked once more.
  if (!dialog || dialog->isClosing()) co_return;
  // Tested after the prompt, with no await between this test and the insert below, so two starts
  // that waited at the prompt together cannot both pass.
  if (folder && (!page || importing_.contains(*folder))) co_return;
  // A folder's import is prepared once at a time; the mark goes on every way out.
  QPointer<AiImportEntry> self(this);
  std::shared_ptr<void> unmark;
  if (folder) {
    importing_.insert(*folder);
    // A shared_ptr made with a deleter runs it even for a null pointer, which makes this a scope
    // guard. It lives in the coroutine frame, so the mark lasts through the upload, the subject
    // question and startTask, and also goes if an exception leaves. The weak pointer covers an
    // entry destroyed first.
    unmark = std::shared_ptr<void>(nullptr, [self, f = *folder](void*) {
      if (self) self->importing_.remove(f);
    });
  }

  // This flow's own progress: released on every path once the upload has ended.
  std::unique_ptr<ai::ImportProgress, void (*)(ai::ImportProgress*)> progress(ai::ImportProgress::standalone(),
                                                                             [](ai::ImportProgress* p) {
                                                                               p->dispose();
                                                                               // Deletion waits for the event loop, so a signal of
                                                                               // the progress that is still being delivered does
                                                                               // not lose its sender.
                                                                               p->deleteLater();
                                                                             });
  progress->enter(ai::ImportPhase::Upload, std::chrono::seconds(10), QStringLiteral("正在准备解析文档…"));
  ai::ImportProgress* shown = progress.get();
  QPointer<kit::GlassDialogRoute> progressRoute = kit::openAppGlassDialog(
      dialog, [shown](kit::GlassDialogRoute&) { return new UploadProgressDialog(*shown); }, false);

  QString text;
  // Kept for after the handler, and caught as any type, so an exception not derived from
  // std::exception also ends in the alert.
  std::exception_ptr failure;
  try {
    // Thrown inside the try so that a missing upload function takes the same way out as a failed
    // upload.
    if (!deps_.upload) throw std::runtime_error(seams::notAvailableYet(QStringLiteral("文档上传解析")).toStdString());
    text = co_await deps_.upload(filePath, fileName, progress.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    progress->stop(QStringLiteral("解析失败"));
    // The progress dialog goes first, so the alert does not open beneath it.
    if (progressRoute) progressRoute->close();
    alert(dialog, QStringLiteral("解析失败"),
          QStringLiteral("文件解析异常，无法获取文档内容：") + base::describeException(failure));
    co_return;
  }
  progress->finish(QStringLiteral("文档解析与统计完成"));
  // Leaves the finished state visible for a moment, 300 ms by default. Dialog and page can both
  // vanish meanwhile, hence the checks that follow.
  co_await base::sleepFor(std::chrono::milliseconds(deps_.settleMs));
  progress.reset();
  if (progressRoute) progressRoute->close();
  // The workspace's import needs its dialog all along; a folder's only its page.
  if (folder ? !page : !dialog) co_return;

  if (text.trimmed().isEmpty()) {
    alert(dialog, QStringLiteral("内容为空"), QStringLiteral("文档内容提取为空，无法继续生成知识树。"));
    co_return;
  }
  std::optional<QString> specialty;
  // A folder's question is asked over its page, because the settings dialog may be gone by now.
  QWidget* asker = folder ? static_cast<QWidget*>(page.data()) : static_cast<QWidget*>(dialog.data());
  if (deps_.confirmSpecialty) specialty = co_await deps_.confirmSpecialty(asker, text, folder);
  // An empty answer means the user cancelled, or that no confirmSpecialty was given. The settings
  // dialog then stays open, so another model can be tapped without picking the file again.
  if (!specialty || (folder ? !page : !dialog)) co_return;
  // Closed only once the subject is confirmed; for a folder it may have been closed long before.
  if (dialog) dialog->close();
  if (deps_.startTask) deps_.startTask(modelId, *specialty, requirement, fileName, filePath, logicMode, text, folder);
  if (!deps_.toast) co_return;
  // The two messages differ in what they promise: a folder's import announces a notice at the end,
  // the workspace's a banner with live progress.
  if (folder) {
    deps_.toast(QStringLiteral("「") + fileName + QStringLiteral("」已转入后台解析，完成后将在顶部置顶提醒"),
                kit::ToastKind::Success);
  } else {
    deps_.toast(QStringLiteral("「") + fileName + QStringLiteral("」已转入后台解析，可在顶部常驻横幅查看实时进度"),
                kit::ToastKind::Success);
  }
}

}  // namespace hz::docimport

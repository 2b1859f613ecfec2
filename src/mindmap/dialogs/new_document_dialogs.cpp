/*
 * Puts up the dialogs that ask what document to create or import, and turns the answer into a
 * page. Simple choices close their route with an enum number, while richer answers travel in a
 * shared optional that the dialog fills before it closes the route with true. In both cases the
 * static show functions await the route and report a dismissed dialog as nothing. The two settings
 * dialogs build pages over one DocPlaceState, which holds the folders and the local directory.
 * runNewDocumentWizard joins the steps: wizard, request, then the maker registered for the kind.
 */
#include "mindmap/dialogs/new_document_dialogs.h"

#include "base/log.h"
#include "engine/ui/document_types.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "seams/core/not_available.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// Written as alpha, red, green, blue. addOption reads them with QColor::fromRgba, which keeps the
// alpha byte, so the leading FF is needed for an opaque accent.
constexpr QRgb kBlue = 0xFF2563EB;
constexpr QRgb kPurple = 0xFF9333EA;
constexpr QRgb kGreen = 0xFF059669;
constexpr QRgb kSky = 0xFF0EA5E9;

// The layout is installed on `card` by its constructor, so the card owns it and a second call for
// the same card would not replace it.
QVBoxLayout* cardLayout(QWidget* card) {
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(24, 22, 24, 20);
  v->setSpacing(14);
  return v;
}

// Opens `Dialog` and answers the choice it closed with as an enum value.
template <class Dialog, class Choice>
base::Task<std::optional<Choice>> showChoice(QPointer<QWidget> context) {
  // A null route means no dialog was opened, and the caller gets the same empty answer as for a
  // dismissed one.
  kit::GlassDialogRoute* route =
      kit::openAppGlassDialog(context, [](kit::GlassDialogRoute& r) { return new Dialog(r); }, true);
  if (!route) co_return std::nullopt;
  // The coroutine is suspended here until the route closes. Closing without a value, as the
  // header's close button does, gives an empty optional.
  const std::optional<QVariant> v = co_await route->result();
  if (!v) co_return std::nullopt;
  // The counterpart of the static_cast<int> made where the options are added: aiImport of
  // CreateMindMapChoice is 1, travels as QVariant(1) and is cast back to aiImport. `Choice` must
  // therefore be the enum whose numbers the dialog passed to addOption.
  co_return static_cast<Choice>(v->toInt());
}

// Adds one card whose click closes the route with `choice`, and records it in `list` for the
// options() accessor. The card belongs to `parent`; the list merely points at it.
void addOption(QList<BigOptionCard*>& list, QVBoxLayout* layout, QWidget* parent, kit::GlassDialogRoute& route,
               DocGlyph glyph, QRgb accent, const QString& title, const QString& description,
               std::optional<QString> badge, int choice) {
  auto* card = new BigOptionCard(glyph, QColor::fromRgba(accent), title, description, std::move(badge), parent);
  // The click handler may run when the route is already gone, so it holds a guarded pointer and
  // tests it instead of keeping the reference.
  QPointer<kit::GlassDialogRoute> r(&route);
  QObject::connect(card, &QAbstractButton::clicked, parent, [r, choice]() {
    if (r) r->close(QVariant(choice));
  });
  layout->addWidget(card);
  list << card;
}

// A local document needs its folder first.
bool needsFolder(DocPlacePage* page, const DocPlaceState& state) {
  // True means the submission must stop. A cloud document passes at once; a local one passes as
  // soon as a directory is known, whether resolved by default or picked by the user. The warning
  // is shown on the page and the dialog stays open for another try.
  if (!page->isLocal() || !state.localDirectory.isEmpty()) return false;
  kit::AppToast::showWarning(page, QStringLiteral("请先选择保存位置"));
  return true;
}

}  // namespace

// Each card closes the dialog by itself, so there is no confirm button. The header closes the
// route without a value, which show() reports as no choice.
CreateMindMapDialog::CreateMindMapDialog(kit::GlassDialogRoute& route) : DocDialogCard(&route) {
  setObjectName(QStringLiteral("CreateMindMapDialog"));
  setMaximumWidth(440);
  auto* v = cardLayout(this);
  QPointer<kit::GlassDialogRoute> r(&route);
  v->addWidget(makeDocHeader(this, DocGlyph::add, QStringLiteral("新建与导入"), QStringLiteral("选择您想要创建或打开导图的方式"),
                             [r]() {
                               if (r) r->close();
                             })
                   .widget);
  addOption(options_, v, this, route, DocGlyph::noteAdd, kBlue, QStringLiteral("新建空白思维导图"),
            QStringLiteral("创建云端知识库导图或纯本地 .qmind 磁盘工程"), std::nullopt,
            static_cast<int>(CreateMindMapChoice::newEmpty));
  addOption(options_, v, this, route, DocGlyph::sparkle, kPurple, QStringLiteral("AI 智能解析导入"),
            QStringLiteral("上传 PDF / PPT / Word 文档，AI 自动提炼生成结构化知识树"), QStringLiteral("智能提炼"),
            static_cast<int>(CreateMindMapChoice::aiImport));
  addOption(options_, v, this, route, DocGlyph::folderOpen, kGreen, QStringLiteral("打开本地 .qmind 工程"),
            QStringLiteral("从电脑本地磁盘直接打开已有思维簿工程文件并实时编辑"), QStringLiteral("本地磁盘"),
            static_cast<int>(CreateMindMapChoice::openLocalQmind));
}

base::Task<std::optional<CreateMindMapChoice>> CreateMindMapDialog::show(QPointer<QWidget> context) {
  return showChoice<CreateMindMapDialog, CreateMindMapChoice>(std::move(context));
}

// The route's value says merely that the dialog was submitted; the configuration comes through
// `result`. Dialog and coroutine share its ownership, so it can still be read when the dialog has
// been destroyed.
base::Task<std::optional<MindMapCreationConfig>> CreateMindMapDialog::showNewConfig(QPointer<QWidget> context,
                                                                                    QString initialFolder,
                                                                                    NewDocumentServices services) {
  auto result = std::make_shared<std::optional<MindMapCreationConfig>>();
  kit::GlassDialogRoute* route = kit::openAppGlassDialog(
      context,
      [&](kit::GlassDialogRoute& r) { return new NewMindMapConfigDialog(r, initialFolder, services, result); }, true);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> closed = co_await route->result();
  // An empty value means the dialog was dismissed, in which case `result` was never filled.
  if (!closed) co_return std::nullopt;
  co_return *result;
}

NewMindMapConfigDialog::NewMindMapConfigDialog(kit::GlassDialogRoute& route, const QString& initialFolder,
                                               NewDocumentServices services,
                                               std::shared_ptr<std::optional<MindMapCreationConfig>> result)
    : DocDialogCard(&route), route_(&route), result_(std::move(result)) {
  setObjectName(QStringLiteral("NewMindMapConfigDialog"));
  // The state has to exist before the page, because the page keeps a reference to it and reads the
  // selected folder while it is being built.
  state_ = new DocPlaceState(std::move(services), initialFolder, this);
  auto* v = cardLayout(this);
  QPointer<kit::GlassDialogRoute> r(&route);
  const auto close = [r]() {
    if (r) r->close();
  };
  v->addWidget(makeDocHeader(this, DocGlyph::noteAdd, QStringLiteral("新建思维导图"), QStringLiteral("设置导图名称与存储归属"), close)
                   .widget);
  page_ = new DocPlacePage(DocPlacePage::Kind::mindMap, *state_, this);
  page_->addButton(QStringLiteral("取消"), close);
  page_->addButton(QStringLiteral("立即创建"), [this]() { submit(); }, true);
  // Submitting from the title field takes the same path as the create button, so both get the
  // checks in submit().
  connect(page_, &DocPlacePage::submitted, this, &NewMindMapConfigDialog::submit);
  v->addWidget(page_);
  // Started after the page is built, so that the page is already connected to the state's changed
  // signal. The directory is resolved synchronously and the page refreshes before this constructor
  // returns; the folders may arrive later.
  state_->loadFoldersOnce();
  state_->resolveDirectoryOnce();
}

void NewMindMapConfigDialog::showEvent(QShowEvent* e) {
  DocDialogCard::showEvent(e);
  page_->focusTitle();
}

// Does nothing when the route is gone or already closing, so a second click or Enter during the
// closing cannot overwrite the result.
void NewMindMapConfigDialog::submit() {
  if (!route_ || route_->isClosing() || needsFolder(page_, *state_)) return;
  std::optional<MindMapCreationConfig> config = page_->mindMapConfig();
  // The page found no valid configuration for what was typed; the dialog stays open with the text
  // as it is.
  if (!config) return;
  *result_ = std::move(config);
  // Must come after the result is stored, since the close is what lets showNewConfig go on and
  // read it.
  route_->close(QVariant(true));
}

// Builds the three steps at once as sibling panes in a single layout; goTo() then switches between
// them by visibility. Text typed on a settings page therefore survives going back and choosing
// again.
NewDocumentWizardDialog::NewDocumentWizardDialog(kit::GlassDialogRoute& route, NewDocumentServices services,
                                                 std::shared_ptr<std::optional<NewDocumentChoice>> result)
    : DocDialogCard(&route), route_(&route), result_(std::move(result)) {
  setObjectName(QStringLiteral("NewDocumentWizardDialog"));
  // An empty initial folder leaves the state's own default selection in place.
  state_ = new DocPlaceState(std::move(services), QString(), this);
  auto* v = cardLayout(this);
  QPointer<kit::GlassDialogRoute> r(&route);
  const auto close = [r]() {
    if (r) r->close();
  };
  const auto back = [this]() { goTo(Step::chooseType); };

  choosePage_ = new QWidget(this);
  auto* cv = new QVBoxLayout(choosePage_);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(14);
  cv->addWidget(makeDocHeader(choosePage_, DocGlyph::add, QStringLiteral("新建文档"), QStringLiteral("您希望新建哪一种？"), close).widget);
  wordCard_ = new BigOptionCard(DocGlyph::document, QColor::fromRgba(kSky), QStringLiteral("新建 Word 笔记"),
                                QStringLiteral("空白 Word 笔记 (.docx)，支持公式、表格、手写与行内闪卡"), std::nullopt, choosePage_);
  mapCard_ = new BigOptionCard(DocGlyph::tree, QColor::fromRgba(kBlue), QStringLiteral("新建思维导图"),
                               QStringLiteral("空白导图，云端知识库或纯本地磁盘工程"), std::nullopt, choosePage_);
  connect(wordCard_, &QAbstractButton::clicked, this, [this]() { goTo(Step::textDocSettings); });
  connect(mapCard_, &QAbstractButton::clicked, this, [this]() { goTo(Step::mindMapSettings); });
  cv->addWidget(wordCard_);
  cv->addWidget(mapCard_);
  v->addWidget(choosePage_);

  // Makes a settings pane with a back button in its header and stores its page through `page`. The
  // reference captures are sound because the lambda is called only inside this constructor.
  const auto settingsPane = [&](DocPlacePage::Kind kind, const QString& title, const QString& subtitle,
                                DocPlacePage** page) {
    auto* pane = new QWidget(this);
    auto* pv = new QVBoxLayout(pane);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(14);
    pv->addWidget(makeDocHeader(pane, DocGlyph::add, title, subtitle, close, back).widget);
    *page = new DocPlacePage(kind, *state_, pane);
    pv->addWidget(*page);
    // Hidden from the start, so the wizard opens on the type choice without a call to goTo().
    pane->hide();
    v->addWidget(pane);
    return pane;
  };
  // Both pages get the same state, so a directory picked for a map is also the one shown for a
  // Word note.
  mapPane_ = settingsPane(DocPlacePage::Kind::mindMap, QStringLiteral("新建思维导图"), QStringLiteral("设置导图名称与存储归属"),
                          &mapPage_);
  wordPane_ = settingsPane(DocPlacePage::Kind::wordNote, QStringLiteral("新建 Word 笔记"),
                           QStringLiteral("设置文档名称与存储归属（.docx 格式）"), &wordPage_);
  mapPage_->addButton(QStringLiteral("返回"), back);
  mapPage_->addButton(QStringLiteral("立即创建"), [this]() { submitMindMap(); }, true);
  wordPage_->addButton(QStringLiteral("返回"), back);
  wordPage_->addButton(QStringLiteral("立即创建"), [this]() { submitTextDoc(); }, true);
  connect(mapPage_, &DocPlacePage::submitted, this, &NewDocumentWizardDialog::submitMindMap);
  connect(wordPage_, &DocPlacePage::submitted, this, &NewDocumentWizardDialog::submitTextDoc);
}

// Shows exactly one of the three panes. It can be called repeatedly and in any order, because the
// loads it starts guard themselves against a second run.
void NewDocumentWizardDialog::goTo(Step step) {
  step_ = step;
  choosePage_->setVisible(step == Step::chooseType);
  mapPane_->setVisible(step == Step::mindMapSettings);
  wordPane_->setVisible(step == Step::textDocSettings);
  // Folders and directory are fetched when a step first needs them, so closing the wizard on the
  // first step touches neither the folder service nor the disk. A Word note has no folder choice
  // and asks for the directory alone.
  if (step == Step::mindMapSettings) {
    state_->loadFoldersOnce();
    state_->resolveDirectoryOnce();
    mapPage_->focusTitle();
  } else if (step == Step::textDocSettings) {
    state_->resolveDirectoryOnce();
    wordPage_->focusTitle();
  }
  updateGeometry();
}

// Fills just mindMapConfig of the choice. Its presence is what later tells runNewDocumentWizard
// that a map was chosen.
void NewDocumentWizardDialog::submitMindMap() {
  if (!route_ || route_->isClosing() || needsFolder(mapPage_, *state_)) return;
  std::optional<MindMapCreationConfig> config = mapPage_->mindMapConfig();
  if (!config) return;
  NewDocumentChoice choice;
  choice.mindMapConfig = std::move(config);
  *result_ = std::move(choice);
  route_->close(QVariant(true));
}

void NewDocumentWizardDialog::submitTextDoc() {
  if (!route_ || route_->isClosing() || needsFolder(wordPage_, *state_)) return;
  std::optional<WordNoteConfig> config = wordPage_->wordNoteConfig();
  if (!config) return;
  // A path is present for a note kept on this computer. If the empty file cannot be created, the
  // error is logged and the wizard still closes with the choice.
  if (config->filePath) {
    QString error;
    if (!createEmptyFileIfMissing(*config->filePath, &error)) {
      base::logLine(QStringLiteral("创建初始本地文档文件失败: ") + error);
    }
  }
  // mindMapConfig stays unset here, which marks the choice as a Word note.
  NewDocumentChoice choice;
  choice.title = config->title;
  choice.isLocal = config->isLocal;
  choice.filePath = config->filePath;
  *result_ = std::move(choice);
  route_->close(QVariant(true));
}

base::Task<std::optional<NewDocumentChoice>> NewDocumentWizardDialog::show(QPointer<QWidget> context,
                                                                           NewDocumentServices services) {
  // Shared with the dialog, which writes it in submitMindMap() or submitTextDoc() before closing
  // the route.
  auto result = std::make_shared<std::optional<NewDocumentChoice>>();
  kit::GlassDialogRoute* route = kit::openAppGlassDialog(
      context, [&](kit::GlassDialogRoute& r) { return new NewDocumentWizardDialog(r, services, result); }, true);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> closed = co_await route->result();
  if (!closed) co_return std::nullopt;
  co_return *result;
}

base::Task<std::unique_ptr<QWidget>> makeNewDocument(const engine::ui::DocumentTypeRegistry* types, QString kind,
                                                     QString entry, engine::ui::NewDocumentRequest request,
                                                     NewDocumentToast toast) {
  // A missing registry is treated like a registry without a maker for this kind.
  const engine::ui::NewDocumentMaker* make = types ? types->newDocumentMaker(kind) : nullptr;
  if (!make) {
    const QString text = seams::notAvailableYet(entry);
    if (toast) toast(text, kit::ToastKind::Normal);
    co_return nullptr;
  }
  // Covers both calling the maker and awaiting its task, so an exception from either ends in the
  // log and the toast rather than in the caller.
  try {
    base::Task<std::unique_ptr<QWidget>> making = (*make)(std::move(request));
    std::unique_ptr<QWidget> page = co_await std::move(making);
    co_return page;
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    base::logLine(QStringLiteral("新建文档失败 (") + kind + QStringLiteral("): ") + why);
    if (toast) toast(QStringLiteral("创建失败: ") + why, kit::ToastKind::Error);
  }
  // Reached after a failure that has already been reported, so callers need not show a second
  // message.
  co_return nullptr;
}

// Absent optionals become empty strings: a configuration with a folder name and no local path
// gives a request whose filePath is empty.
engine::ui::NewDocumentRequest newMapRequest(const MindMapCreationConfig& config) {
  engine::ui::NewDocumentRequest r;
  r.title = config.title;
  r.isLocal = config.isLocal;
  r.filePath = config.localFilePath.value_or(QString());
  r.folder = config.folderName.value_or(QString());
  return r;
}

base::Task<std::optional<NewDocumentMade>> runNewDocumentWizard(QPointer<QWidget> context, NewDocumentServices services,
                                                                const engine::ui::DocumentTypeRegistry* types,
                                                                NewDocumentToast toast) {
  std::optional<NewDocumentChoice> choice = co_await NewDocumentWizardDialog::show(context, std::move(services));
  // A dismissed wizard ends here, before any maker is looked up and without a toast.
  if (!choice) co_return std::nullopt;
  NewDocumentMade made;
  QString entry;
  // The branch sets kind, request and the entry text together; `entry` is the wording the toast
  // uses when no maker is registered.
  if (choice->mindMapConfig) {
    made.kind = engine::ui::new_document_kinds::kMindMap;
    made.request = newMapRequest(*choice->mindMapConfig);
    entry = QStringLiteral("新建思维导图");
  } else {
    made.kind = engine::ui::new_document_kinds::kWordNote;
    made.request.title = choice->title.value_or(QString());
    made.request.isLocal = choice->isLocal;
    made.request.filePath = choice->filePath.value_or(QString());
    entry = QStringLiteral("新建 Word 笔记");
  }
  // The request is copied, not moved, because `made` returns it to the caller beside the page.
  base::Task<std::unique_ptr<QWidget>> making = makeNewDocument(types, made.kind, entry, made.request, std::move(toast));
  made.page = co_await std::move(making);
  // Also covers a maker that ran without an error but made no page.
  if (!made.page) co_return std::nullopt;
  co_return made;
}

// Works like CreateMindMapDialog: a card closes the route with its ImportDocumentChoice number,
// the header closes it without one.
ImportDocumentChoiceDialog::ImportDocumentChoiceDialog(kit::GlassDialogRoute& route) : DocDialogCard(&route) {
  setObjectName(QStringLiteral("ImportDocumentChoiceDialog"));
  auto* v = cardLayout(this);
  QPointer<kit::GlassDialogRoute> r(&route);
  v->addWidget(makeDocHeader(this, DocGlyph::upload, QStringLiteral("导入文档"), QStringLiteral("您希望怎么导入？"), [r]() {
                 if (r) r->close();
               }).widget);
  addOption(options_, v, this, route, DocGlyph::document, kSky, QStringLiteral("导入为文本文档"),
            QStringLiteral("仅支持 Word (.docx)，保留原排版，直接进入编辑器"), std::nullopt,
            static_cast<int>(ImportDocumentChoice::asTextDocument));
  addOption(options_, v, this, route, DocGlyph::sparkle, kPurple, QStringLiteral("AI 导入文档"),
            QStringLiteral("PDF / PPT / Word / Excel / TXT / Markdown，AI 自动解析生成思维导图"), QStringLiteral("智能提炼"),
            static_cast<int>(ImportDocumentChoice::aiImport));
}

base::Task<std::optional<ImportDocumentChoice>> ImportDocumentChoiceDialog::show(QPointer<QWidget> context) {
  return showChoice<ImportDocumentChoiceDialog, ImportDocumentChoice>(std::move(context));
}

NewDocumentServices defaultNewDocumentServices(std::function<base::Task<std::optional<base::Json>>()> loadFolders,
                                               std::function<QString()> accountScope) {
  NewDocumentServices s;
  s.loadFolders = std::move(loadFolders);
  // Reports failure by throwing, which DocPlaceState::resolveDirectoryOnce catches and logs. The
  // account scope is asked for at the time of the call, not when the services are built; without
  // such a function the folder is that of "guest".
  s.prepareLocalDirectory = [accountScope = std::move(accountScope)]() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) throw std::runtime_error("no documents folder");
    const QString folder = defaultLocalDocumentsFolder(docs, accountScope ? accountScope() : QStringLiteral("guest"));
    // mkpath creates missing parents too and succeeds when the folder already exists, so repeated
    // calls do no harm.
    if (!QDir().mkpath(folder)) throw std::runtime_error(QString(QStringLiteral("cannot create ") + folder).toStdString());
    return folder;
  };
  s.chooseDirectory = [](QWidget* parent, const QString& start) -> std::optional<QString> {
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), start);
    // Qt answers a cancelled chooser with an empty string, which is turned into nothing so that
    // callers can tell it from a path.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
  };
  return s;
}

}  // namespace hz::mindmap

/*
 * Shows one mind map in a window of its own. SubWindowApp sets the look, title and shortcuts and
 * holds a view, which spins while a coroutine loads the document and asks for an edit lease. The
 * result goes to showLoaded, which replaces the spinner with an editor, read-only when no lease
 * was obtained. The lease token travels with the document, and is given back if the view has gone
 * meanwhile.
 */
#include "shell/ui/sub_window_app.h"

#include "base/json.h"
#include "base/log.h"
#include "editing/core/document_store.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/system_font_manager.h"
#include "notes/core/note_document_store.h"
#include "seams/core/edit_lease_seam.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "shell/core/multi_window_service.h"

#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace hz::shell {

namespace {

// The local file a mind-map window was opened on.
class WindowFileStore : public editing::DocumentStore {
 public:
  WindowFileStore(MindMapWindowDoc doc, seams::RecentFilesSeam* recent) : doc_(std::move(doc)), recent_(recent) {}
  // Answers with the content already held in doc_; the file is not read again here.
  base::Task<std::optional<QString>> load() override { co_return doc_.content; }
  base::Task<std::optional<QString>> save(QString json) override {
    base::Task<std::optional<QString>> saving = saveMindMapWindowFile(doc_, std::move(json), recent_);
    co_return co_await std::move(saving);
  }

 private:
  MindMapWindowDoc doc_;
  seams::RecentFilesSeam* recent_;
};

}  // namespace


BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  timer_ = startTimer(16);
}

void BusySpinner::timerEvent(QTimerEvent*) {
  // Six degrees every 16 ms makes a full turn in 60 ticks, about one second. The modulo keeps the
  // angle in 0 to 359, so 354 is followed by 0.
  angle_ = (angle_ + 6) % 360;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(0xFF4C758F), 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  // The inset leaves room for the 4-pixel pen, half of which falls outside the path it draws.
  const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
  // drawArc counts in sixteenths of a degree, anticlockwise. The negated start makes the arc turn
  // clockwise: at angle 90 it starts at -1440 and spans 4320, three quarters of a circle.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

SubWindowMindMapView::SubWindowMindMapView(engine::Engine& engine, engine::ui::WindowUi&, base::Json args,
                                           QWidget* parent)
    : QWidget(parent), engine_(engine) {
  setObjectName(QStringLiteral("SubWindowMindMapView"));
  // A plain child widget does not paint its Window colour by itself; this makes the white below
  // visible.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  spinner_ = new BusySpinner(this);
  layout->addWidget(spinner_, 0, Qt::AlignCenter);

  QPointer<SubWindowMindMapView> self(this);
  // The lambda captures nothing and takes its values as parameters, because those are kept in the
  // coroutine frame while the lambda object itself is gone after this statement. The page is a
  // QPointer, as it may be closed during either await.
  engine_.spawn([](QPointer<SubWindowMindMapView> page, base::Json a, engine::Engine* e) -> base::Task<> {
    MindMapWindowDoc doc = co_await loadMindMapWindowDoc(std::move(a), e->find<seams::NoteStoreSeam>());
    // Another window editing the same document leaves this one read-only.
    std::optional<QString> token;
    bool readOnly = false;
    const std::optional<QString> key = doc.documentKey();
    // A lease is asked for only if the page still exists, the document has a key and there is an
    // editor to use it. A document without a key therefore opens writable and without a token.
    if (page && key && e->find<seams::MindMapEditorSeam>()) {
      if (auto* lease = e->find<seams::EditLeaseSeam>()) token = co_await lease->acquireNew(*key);
      else base::logLine(QStringLiteral("[SubWindow] 编辑租约不可用，以只读方式打开: ") + doc.title);
      // No token means read-only, whether the lease was refused or there is no lease service.
      readOnly = !token;
    }
    // If the page closed during the awaits, no editor will take over the token, so it is released
    // here; otherwise the document would stay leased.
    if (page) page->showLoaded(std::move(doc), readOnly, token);
    else if (token) e->get<seams::EditLeaseSeam>().releaseLater(*key, *token);
  }(self, std::move(args), &engine_));
}

void SubWindowMindMapView::showLoaded(MindMapWindowDoc doc, bool readOnly, std::optional<QString> leaseToken) {
  doc_ = std::move(doc);
  loading_ = false;
  // Deleting the widget also takes it out of the layout, and the spinner goes even when no editor
  // can be made.
  delete spinner_;
  spinner_ = nullptr;

  auto* editors = engine_.find<seams::MindMapEditorSeam>();
  if (!editors) {
    base::logLine(QStringLiteral("[SubWindow] 思维导图编辑器不可用: ") + doc_.title);
  } else {
    seams::MindMapEditorParams params;
    params.content = doc_.content;
    params.title = doc_.title;
    params.nodeTitle = doc_.nodeTitle;
    params.bookTitle = doc_.bookTitle;
    params.chapterTitle = doc_.chapterTitle;
    params.themeColor = seams::kStandardBlue;
    params.readOnly = readOnly;
    params.documentKey = doc_.documentKey();
    params.editLeaseToken = leaseToken;
    params.isLocalFile = doc_.isLocal;
    params.isFavorite = false;
    params.isNewGeneratedPreview = false;
    // A local file with a path is saved to that file; otherwise a document with a book title uses
    // the note store. With neither, params.store is left as it was.
    if (doc_.isLocal && doc_.hasFilePath()) {
      params.store = std::make_shared<WindowFileStore>(doc_, engine_.find<seams::RecentFilesSeam>());
    } else if (auto* documents = notes::NoteDocuments::of(engine_); documents && doc_.bookTitle) {
      // A missing chapter becomes an empty string and a missing node title falls back to the
      // document title: book A, title B and nothing else give the address A, empty, B.
      params.store = documents->open(notes::NoteAddress{*doc_.bookTitle, doc_.chapterTitle.value_or(QString()),
                                                        doc_.nodeTitle.value_or(doc_.title)});
    }
    if (std::unique_ptr<QWidget> made = editors->createEditor(std::move(params))) {
      editor_ = made.get();
      layout()->addWidget(made.release());
    }
    if (readOnly) base::logLine(QStringLiteral("[SubWindow] 文档正在其他窗口编辑，以只读方式打开: ") + doc_.title);
  }
  // A token is acquired only for a document with a key, so the key can be dereferenced here.
  if (leaseToken) engine_.get<seams::EditLeaseSeam>().holdWhile(editor_.data(), *doc_.documentKey(), *leaseToken);
  // Emitted even when no editor was made, so it tells that loading has ended, not that an editor
  // exists.
  Q_EMIT loaded();
}

QString SubWindowApp::windowTitleFor(const base::Json& args) {
  return readMindMapWindowArgs(args).title + QStringLiteral(" - 衡知册");
}

SubWindowApp::SubWindowApp(engine::Engine& engine, engine::ui::WindowUi& ui, const base::Json& args, QWidget* parent)
    : QWidget(parent), engine_(engine) {
  setObjectName(QStringLiteral("SubWindowApp"));
  // Light theme only.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Highlight, QColor::fromRgba(0xFF4C758F));
  setPalette(pal);
  kit::SystemFontManager::installChineseSubstitutes();
  QFont f = font();
  f.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC"), QStringLiteral("Microsoft YaHei"),
                 QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
  setFont(f);

  // The frame shows the window's title.
  if (QWidget* root = ui.rootWidget()) root->setWindowTitle(windowTitleFor(args));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new SubWindowMindMapView(engine, ui, args, this);
  layout->addWidget(view_);

  bindWindowKeys();
  QPointer<SubWindowApp> self(this);
  // The call above binds the keys known now; this listener follows later changes in the registry.
  // It stays registered until the destructor removes it by its id.
  registryListener_ = engine.get<engine::CommandRegistry>().onChanged([self] {
    if (self) self->bindWindowKeys();
  });
}

SubWindowApp::~SubWindowApp() {
  if (auto* commands = engine_.find<engine::CommandRegistry>()) commands->removeListener(registryListener_);
}

// Brings the window's shortcuts in line with the registry. It can be called any number of times
// and rebuilds them only when the ids, keys or their order differ.
void SubWindowApp::bindWindowKeys() {
  // The window has no menu bar to carry these keys: its shortcuts run the window's commands.
  static const QStringList kIds = {QStringLiteral("close_window"), QStringLiteral("new_window")};
  engine::CommandRegistry& commands = engine_.get<engine::CommandRegistry>();
  constexpr auto window = engine::CommandRegistry::kWindowScope;
  QList<std::pair<QString, QKeySequence>> wanted;
  for (const QString& id : kIds) {
    // One entry per key, so a command with two keys gets two shortcuts.
    for (const QKeySequence& key : commands.shortcuts(window, id)) wanted.append({id, key});
  }
  QList<std::pair<QString, QKeySequence>> held;
  // The object name carries the command id, which lets the existing shortcuts be compared with the
  // wanted pairs.
  for (const QShortcut* s : std::as_const(windowKeys_)) held.append({s->objectName(), s->key()});
  if (held == wanted) return;
  qDeleteAll(windowKeys_);
  windowKeys_.clear();
  for (const auto& [commandId, key] : wanted) {
    // The lambda below outlives the wanted list, so it captures a copy of the id.
    const QString id = commandId;
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(id);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] {
      // The command is run by id at the moment of the key press, so whatever the registry then
      // holds under that id is used.
      engine_.get<engine::CommandRegistry>().run(engine::CommandRegistry::kWindowScope, id);
    });
    windowKeys_.append(shortcut);
  }
}

}  // namespace hz::shell

#include "moc_sub_window_app.cpp"

// The studio at scale, over the real notebook store (preferences in SQLite, the notebook
// folders on disk).
//
// BM_StudioRunToFirstModelCall: a report run over 20 selected sources of 100,000 characters
// each, from the start of the run (StudioRuns::generateText) to the moment the first model
// request goes out. The material (about 2 million characters) is over the one-request limit, so
// that first request is the first condense call: the figure is reading the 20 extracted texts
// from the notebook folder, joining, splitting them into parts and sending part 1. Goal: under
// 200 ms. The fake model answers at once; the rest of the run (every part, the report, the save)
// runs but is not timed.
//
// BM_OpenPanesFiftySpaces: the workspace of the 芮可 page opening over 50 spaces of 100
// artifacts (and 12 sources) each: the top bar, the left pane and the studio pane built, the
// spaces loaded from the store as the page loads them (the queued-source check, then the list),
// and the window laid out and painted once. The chat history above the sources is left empty.
// Goal: under 50 ms. Opening the subject switcher over the 50 spaces afterwards is a step of
// its own (the user taps the pill) and is given apart as switcher_ms, outside the timed figure. Each artifact holds what
// the generators store (a report of about 2,000 characters, a 10-question list, 20 cards), so the
// stored list is about 25 MB; BM_OpenPanesFiftySpacesColdStore gives the first opening after the
// window started, when the store still has to read and decode it.
#include "assistant/chat/assistant_chat.h"
#include "engine/command_registry.h"
#include "assistant/notebooks/notebook_service.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/sources/studio_content.h"
#include "assistant/spaces/subject_spaces.h"
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "assistant/spaces_ui/workspace_top_bar.h"
#include "assistant/studio/studio_runs.h"
#include "assistant/studio_ui/studio_pane.h"
#include "base/json.h"
#include "bench_run.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace hz;
using namespace hz::assistant;

namespace {

const QString& characters() {
  static const QString chars = QStringLiteral(
      "心肝脾肺肾胃肠血管神经细胞组织器官系统功能结构病因机制临床表现诊断治疗预后并发症药物剂量作用副反应感染免疫"
      "炎症肿瘤良恶性转移分期手术放疗化疗检查影像超声实验室指标升高降低正常异常急慢性原发继发先天后天遗传代谢内分泌"
      "激素受体信号通路蛋白基因突变表达调控循环呼吸消化泌尿生殖运动感觉意识睡眠疼痛发热咳嗽呕吐腹泻出血水肿黄疸，。");
  return chars;
}

QString prose(std::mt19937& gen, qsizetype chars) {
  QString s;
  s.reserve(chars);
  while (s.size() < chars) s += characters()[static_cast<qsizetype>(gen() % characters().size())];
  return s;
}

// Extracted text as a parser leaves it: lines of 40 to 120 characters.
QString extractedText(std::mt19937& gen, qsizetype chars) {
  QString s;
  s.reserve(chars + 130);
  while (s.size() < chars) {
    s += prose(gen, 40 + static_cast<qsizetype>(gen() % 81));
    s += u'\n';
  }
  s.truncate(chars);
  return s;
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The store as the window has it: preferences in a SQLite file, notebook folders beside it.
struct StoreWorld {
  QTemporaryDir root;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<NotebookService> store;

  StoreWorld() {
    prefs = std::make_unique<platform::PreferenceStore>(root.filePath(QStringLiteral("prefs.db")));
    NotebookService::Deps d;
    d.prefs = prefs.get();
    d.tempRoot = root.filePath(QStringLiteral("tmp"));
    store = std::make_unique<NotebookService>(std::move(d));
  }
  qint64 storedBytes() const {
    return prefs->getString(store->userKey()).value_or(QString()).toUtf8().size();
  }
};

// ---- The studio run ----

void BM_StudioRunToFirstModelCall(benchmark::State& state) {
  StoreWorld w;
  std::mt19937 gen(7);
  Notebook space;
  space.id = newId();
  space.title = QStringLiteral("内科学");
  const QString folder = w.store->localFolder(space.id);
  for (int i = 0; i < 20; ++i) {
    NotebookSourceItem s;
    s.id = newId();
    s.title = QStringLiteral("讲义%1.pdf").arg(i + 1);
    s.fileType = QStringLiteral("pdf");
    s.status = QStringLiteral("ready");
    s.isSelected = true;
    // The picked file's copy and the text extracted from it, as ingestion leaves them.
    s.localPath = QDir(folder).filePath(s.id + QStringLiteral(".pdf"));
    QFile pdf(*s.localPath);
    pdf.open(QIODevice::WriteOnly);
    pdf.write(QByteArray(4096, 'x'));
    QFile parsed(QDir(folder).filePath(NotebookSources::parsedFileName(s.id)));
    parsed.open(QIODevice::WriteOnly);
    parsed.write(extractedText(gen, 100000).toUtf8());
    space.sources.push_back(s);
  }
  bench::run(w.store->saveNotebooks({space}));

  QElapsedTimer clock;
  qint64 firstCallNs = -1;
  int condenseCalls = 0;
  qsizetype materialChars = 0;
  StudioContentDeps c;
  c.store = w.store.get();
  c.consentAllowed = [] { return true; };
  c.textAiCaller = [&](QString prompt, QString) -> base::Task<QString> {
    if (firstCallNs < 0) firstCallNs = clock.nsecsElapsed();
    ++condenseCalls;
    co_return prompt.right(200);
  };
  StudioContent content(c);
  StudioRunsDeps r;
  r.store = w.store.get();
  r.prepare = [&](Notebook n, std::function<void(int, int)> progress) -> base::Task<StudioPrepared> {
    StudioPrepared p = co_await content.prepareStudioContent(std::move(n), std::move(progress));
    materialChars = p.originalChars;
    co_return p;
  };
  r.requestConsent = [](QString) -> base::Task<bool> { co_return true; };
  r.textAi = [&](QString, QString, QString) -> base::Task<QString> {
    if (firstCallNs < 0) firstCallNs = clock.nsecsElapsed();
    co_return QStringLiteral("# 报告");
  };
  r.activeNotebook = [&space]() -> std::optional<Notebook> { return space; };
  StudioRuns runs(r);

  int stored = 0;
  for (auto _ : state) {
    firstCallNs = -1;
    condenseCalls = 0;
    clock.start();
    const auto made = bench::run(runs.generateText(QStringLiteral("report"), QStringLiteral("报告")));
    if (made) ++stored;
    state.SetIterationTime(static_cast<double>(firstCallNs) / 1e9);
  }
  state.counters["material_chars"] = static_cast<double>(materialChars);
  state.counters["condense_calls"] = condenseCalls;
  state.counters["runs_stored"] = stored;
}
BENCHMARK(BM_StudioRunToFirstModelCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- The panes ----

const QStringList& subjects() {
  static const QStringList list = [] {
    const QStringList base = {"内科学", "外科学", "妇产科学", "儿科学", "神经病学", "精神病学", "病理学", "生理学",
                              "药理学", "诊断学", "生物化学", "医学免疫学", "医学微生物学", "人体解剖学", "组织胚胎学",
                              "病理生理学", "传染病学", "皮肤性病学", "眼科学", "耳鼻咽喉科学", "口腔科学", "急诊医学",
                              "影像医学", "核医学", "预防医学"};
    QStringList out;
    for (int i = 0; i < 50; ++i) out << (i < base.size() ? base[i] : base[i % base.size()] + QStringLiteral("（二）"));
    return out;
  }();
  return list;
}

// What each kind of artifact holds: a Markdown document, a question list, a card document.
QString artifactContent(std::mt19937& gen, const QString& type) {
  if (type == u"quiz") {
    base::Json list = base::Json::array();
    for (int q = 0; q < 10; ++q)
      list.push_back({{"question", base::toStd(prose(gen, 60))},
                      {"options", base::Json::array({base::toStd(prose(gen, 12)), base::toStd(prose(gen, 12)),
                                                     base::toStd(prose(gen, 12)), base::toStd(prose(gen, 12))})},
                      {"answer", "A"},
                      {"explanation", base::toStd(prose(gen, 80))}});
    return base::dumpJsonText(list);
  }
  if (type == u"flashcard") {
    QString doc;
    for (int i = 0; i < 20; ++i) doc += prose(gen, 20) + QStringLiteral(" :: ") + prose(gen, 50) + u'\n';
    return doc;
  }
  if (type == u"note") return prose(gen, 300);
  QString md = QStringLiteral("# ") + prose(gen, 16) + u'\n';
  for (int section = 0; section < 5; ++section) {
    md += QStringLiteral("\n## ") + prose(gen, 10) + u'\n';
    for (int b = 0; b < 4; ++b) md += QStringLiteral("- **") + prose(gen, 6) + QStringLiteral("**：") + prose(gen, 80) + u'\n';
  }
  return md;
}

std::vector<Notebook> fiftySpaces() {
  std::mt19937 gen(13);
  const QStringList kinds = {"quiz", "flashcard", "report", "datatable", "presentation", "infographic", "note"};
  const QStringList fileTypes = {"pdf", "txt", "mindmap", "web", "pptx", "docx"};
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<Notebook> list;
  for (int s = 0; s < 50; ++s) {
    Notebook n;
    n.id = newId();
    n.title = subjects()[s];
    n.description = n.title + QStringLiteral(" · 专属医学研读空间");
    n.createdAt = now.addDays(-200 + s);
    n.updatedAt = now.addSecs(-s * 60);
    for (int i = 0; i < 12; ++i) {
      NotebookSourceItem src;
      src.id = newId();
      src.fileType = fileTypes[i % fileTypes.size()];
      src.title = prose(gen, 8 + static_cast<qsizetype>(gen() % 20)) + u'.' + src.fileType;
      if (src.fileType == u"mindmap") {
        src.bookTitle = n.title;
        src.nodeTitle = prose(gen, 6);
      }
      if (src.fileType == u"web") src.url = QStringLiteral("https://example.org/") + QString::number(i);
      src.status = QStringLiteral("ready");
      src.isSelected = i % 5 != 0;
      src.chunkCount = 40;
      src.createdAt = now.addSecs(-i * 3600);
      n.sources.push_back(src);
    }
    for (int a = 0; a < 100; ++a) {
      NotebookStudioArtifact art;
      art.id = newId();
      art.type = kinds[a % kinds.size()];
      art.title = n.title + QStringLiteral(" · ") + prose(gen, 4 + static_cast<qsizetype>(gen() % 12)) + u' ' + art.type;
      art.bookTitle = n.title;
      if (art.type == u"quiz" || art.type == u"flashcard") art.refId = newId();
      art.content = artifactContent(gen, art.type);
      art.sourceCount = 1 + a % 6;
      art.createdAt = now.addSecs(-static_cast<qint64>(a) * 5000);
      art.isUnread = a < 3;
      n.artifacts.push_back(art);
    }
    list.push_back(std::move(n));
  }
  return list;
}

// A themed window as the home frame gives the page.
class Window : public QWidget {
 public:
  Window() {
    kit::attachThemeColorSource(this, &source);
    kit::setThemeIsDark(this, false);
    setPalette(kit::buildAppTheme(kit::themeSeed(&source, false), false).palette());
    resize(1400, 900);
  }
  kit::ThemeColorSource source;
};

// `coldStore`: every opening gets a new notebook store, as the first one after the window
// starts, which reads the list from the preferences; otherwise the window's store has read
// or written it before.
// Sees the first paint of each of the widgets it watches.
class PaintSeen : public QObject {
 public:
  explicit PaintSeen(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) {
      w->installEventFilter(this);
      waiting_.insert(w);
    }
  }
  bool all() const { return waiting_.isEmpty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) waiting_.remove(watched);
    return false;
  }

 private:
  QSet<QObject*> waiting_;
};

void openPanesFiftySpaces(benchmark::State& state, bool coldStore) {
  StoreWorld w;
  bench::run(w.store->saveNotebooks(fiftySpaces()));
  w.prefs->setString(SubjectSpaces::kPrefActive, subjects()[17]);
  ChunkIndex index([&w](const QString& id) { return w.store->localFolder(id); });
  NotebookSourcesDeps sd;
  sd.store = w.store.get();
  sd.index = &index;
  auto sourcesOwner = std::make_unique<NotebookSources>(sd);
  const auto freshStore = [&] {
    sourcesOwner.reset();
    NotebookService::Deps d;
    d.prefs = w.prefs.get();
    d.tempRoot = w.root.filePath(QStringLiteral("tmp"));
    w.store = std::make_unique<NotebookService>(std::move(d));
    sd.store = w.store.get();
    sourcesOwner = std::make_unique<NotebookSources>(sd);
  };

  engine::CommandRegistry windowCommands;  // the window's registry, which the panes take
  Window window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  window.show();
  QApplication::processEvents();

  struct Opened {
    std::unique_ptr<AssistantChat> chat;
    std::unique_ptr<engine::CommandScope> pageCommands;  // the page's scope, which its top bar takes
    QWidget* page = nullptr;
    WorkspaceTopBar* bar = nullptr;
    WorkspaceLeftPane* left = nullptr;
    StudioPane* studio = nullptr;
    double buildMs = 0, loadMs = 0, layoutMs = 0, switcherMs = 0;
  };
  // The page's workspace: built, loaded and the window painted once.
  const auto open = [&](Opened& o) {
    QElapsedTimer phase;
    phase.start();
    NotebookSources* sources = sourcesOwner.get();
    o.chat = std::make_unique<AssistantChat>(AssistantChat::Deps{});
    SubjectSpaces::Deps spacesDeps;
    spacesDeps.chat = o.chat.get();
    spacesDeps.store = w.store.get();
    spacesDeps.prefs = w.prefs.get();
    spacesDeps.settleQueued = [sources]() -> base::Task<> { co_await sources->settleInterrupted(); };
    auto* spaces = new SubjectSpaces(std::move(spacesDeps), o.chat.get());
    WorkspaceTopBarDeps barDeps;
    o.pageCommands = std::make_unique<engine::CommandScope>(windowCommands, QStringLiteral("tovik_page"));
    barDeps.commands = o.pageCommands.get();
    barDeps.chat = o.chat.get();
    barDeps.spaces = spaces;
    barDeps.prefs = w.prefs.get();
    barDeps.toast = [](const QString&, kit::ToastKind) {};
    o.page = new QWidget(&window);
    auto* pageColumn = new QVBoxLayout(o.page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    o.bar = new WorkspaceTopBar({}, std::move(barDeps), o.page);
    pageColumn->addWidget(o.bar);
    auto* body = new QHBoxLayout;
    pageColumn->addLayout(body, 1);

    WorkspaceSources::Deps wd;
    wd.chat = o.chat.get();
    wd.store = w.store.get();
    wd.sources = sources;
    auto* workspace = new WorkspaceSources(std::move(wd), o.page);
    WorkspacePaneDeps ld;
    ld.commands = &windowCommands;
    ld.sources = workspace;
    ld.prefs = w.prefs.get();
    ld.toast = [](kit::ToastKind, const QString&) {};
    o.left = new WorkspaceLeftPane(std::move(ld), o.page);
    o.left->setFixedWidth(300);
    body->addWidget(o.left);
    body->addStretch(1);  // the chat panel's place
    StudioPaneDeps pd;
    pd.commands = &windowCommands;
    pd.chat = o.chat.get();
    pd.store = w.store.get();
    pd.toast = [](kit::ToastKind, const QString&) {};
    o.studio = new StudioPane(std::move(pd), o.page);
    o.studio->setFixedWidth(340);
    body->addWidget(o.studio);
    column->addWidget(o.page);
    o.page->show();

    const auto lap = [&phase](double& into) {
      into = static_cast<double>(phase.nsecsElapsed()) / 1e6;
      phase.start();
    };
    lap(o.buildMs);
    bench::run(spaces->loadWorkspaceNotebook());
    lap(o.loadMs);
    // Until both panes are painted on screen once, as the user sees them: a grab afterwards
    // would paint the window a second time that nobody waits for.
    PaintSeen seen({o.left, o.studio});
    for (int round = 0; !seen.all() && round < 1000; ++round) QApplication::processEvents();
    if (!seen.all()) window.grab();
    lap(o.layoutMs);
  };
  // The pill tapped once the page shows: the switcher built and its glass laid over the window.
  const auto openSwitcher = [](Opened& o) {
    QElapsedTimer t;
    t.start();
    o.bar->openSubjectSwitcher();
    o.switcherMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
  };
  const auto close = [&](Opened& o) {
    delete o.page;
    o.chat.reset();
    // The switcher lives on the window's top widget.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  };
  {
    // Fonts load on first use: not part of the measure.
    Opened warm;
    open(warm);
    openSwitcher(warm);
    close(warm);
  }

  double buildMs = 0, loadMs = 0, layoutMs = 0, switcherMs = 0;
  int studioRows = 0, studioRowsMade = 0, sourceRows = 0, switcherRows = 0;
  for (auto _ : state) {
    if (coldStore) {
      state.PauseTiming();
      freshStore();
      state.ResumeTiming();
    }
    Opened o;
    open(o);
    state.PauseTiming();
    openSwitcher(o);
    buildMs += o.buildMs;
    loadMs += o.loadMs;
    layoutMs += o.layoutMs;
    switcherMs += o.switcherMs;
    studioRows = o.studio->rowCount();
    studioRowsMade = o.studio->builtRowCount();
    sourceRows = o.left->rowCount();
    const auto* route = o.bar->switcher() ? o.bar->switcher()->route() : nullptr;
    switcherRows = route ? static_cast<int>(route->rows().size()) : 0;
    close(o);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  QElapsedTimer read;
  read.start();
  const std::vector<Notebook> list = bench::run(w.store->loadNotebooks());
  state.counters["store_read_ms"] = static_cast<double>(read.nsecsElapsed()) / 1e6;
  state.counters["build_ms"] = buildMs / n;
  state.counters["load_ms"] = loadMs / n;
  state.counters["layout_ms"] = layoutMs / n;
  state.counters["switcher_ms"] = switcherMs / n;
  state.counters["stored_MB"] = static_cast<double>(w.storedBytes()) / 1048576.0;
  state.counters["studio_rows"] = studioRows;
  state.counters["studio_rows_made"] = studioRowsMade;
  state.counters["source_rows"] = sourceRows;
  state.counters["switcher_rows"] = switcherRows;
}
void BM_OpenPanesFiftySpaces(benchmark::State& state) { openPanesFiftySpaces(state, false); }
BENCHMARK(BM_OpenPanesFiftySpaces)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_OpenPanesFiftySpacesColdStore(benchmark::State& state) { openPanesFiftySpaces(state, true); }
BENCHMARK(BM_OpenPanesFiftySpacesColdStore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

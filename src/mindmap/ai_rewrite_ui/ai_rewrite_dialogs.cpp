/*
 * Runs the two AI dialogs, one for chosen topics and one for a whole map, from the input page
 * through waiting and preview to an accepted result. Both put their fields into a RewritePanel,
 * and showRewritePanel opens it in a card and waits for the answer. The start button spawns a run
 * in the panel's scope, which asks for consent, makes the call and then shows the preview or goes
 * back to the input page with an error. Settings and the last result sit in a shared parts struct
 * held by the button handlers, so a retry finds them again. The map itself is not changed here:
 * the accepted result goes back to the caller.
 */
#include "mindmap/ai_rewrite_ui/ai_rewrite_dialogs.h"

#include "base/async_scope.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/ai_rewrite/ai_restructure_service.h"
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace hz::mindmap {

namespace {

QLabel* dialogText(const QString& text, QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  // Titles and AI replies may contain angle brackets; as plain text they are shown as they are and
  // not read as rich text.
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// The outline ends each line with a line break, which would otherwise leave an empty line at the
// bottom of a preview box.
QString withoutTrailingSpace(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

// The body of both dialogs: the phase pages, the error line, and the run under way (dropped
// with the panel). Its button row stands apart (`buttonRow`): the card keeps it below the
// body, which scrolls.
class RewritePanel : public QWidget {
 public:
  // The values double as page indexes in `pages_`, so the constructor has to add the pages in this
  // order.
  enum Phase { config, loading, preview };
  struct Button {
    QString label;
    std::function<void()> run;
    bool primary = false;
  };

  // Builds the three empty pages and the button row. `prefix` starts the object names, which keeps
  // the widgets of the two dialogs apart; `narrow` is the card width for input and loading, `wide`
  // that for the preview.
  RewritePanel(QString prefix, int narrow, int wide) : prefix_(std::move(prefix)), narrow_(narrow), wide_(wide) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    pages_ = new QStackedWidget(this);
    v->addWidget(pages_);
    v->addStretch(1);
    // Made without a parent, since it does not belong to the panel's layout: showRewritePanel
    // hands it to the card.
    buttonRow_ = new QWidget;
    buttonRow_->setObjectName(prefix_ + QStringLiteral("Buttons"));
    buttons_ = new QHBoxLayout(buttonRow_);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(8);

    configPage_ = new QWidget;
    configColumn_ = new QVBoxLayout(configPage_);
    configColumn_->setContentsMargins(0, 0, 0, 0);
    configColumn_->setSpacing(8);
    // Created here but not yet placed. Each dialog adds it to the column after its own fields, and
    // uses its parent widget as the parent for those fields.
    error_ = dialogText(QString(), configPage_, prefix_ + QStringLiteral("Error"));
    kit::setTextColor(error_, QColor(0xDC, 0x26, 0x26));
    error_->hide();
    pages_->addWidget(configPage_);

    auto* loadingPage = new QWidget;
    auto* lv = new QVBoxLayout(loadingPage);
    progress_ = new QProgressBar(loadingPage);
    progress_->setObjectName(prefix_ + QStringLiteral("Progress"));
    progress_->setTextVisible(false);
    loadingText_ = dialogText(QString(), loadingPage, prefix_ + QStringLiteral("Loading"));
    lv->addStretch(1);
    lv->addWidget(progress_);
    lv->addWidget(loadingText_);
    lv->addStretch(1);
    pages_->addWidget(loadingPage);

    previewPage_ = new QWidget;
    previewPage_->setObjectName(prefix_ + QStringLiteral("Preview"));
    // fillPreview casts this page's layout back to a QVBoxLayout, so the type must stay in step
    // with that cast.
    auto* pv = new QVBoxLayout(previewPage_);
    pv->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(previewPage_);
  }

  QVBoxLayout* configColumn() const { return configColumn_; }
  // The buttons of the phase shown; the card places them under its scrolling body.
  QWidget* buttonRow() const { return buttonRow_; }
  QLabel* errorLabel() const { return error_; }
  base::AsyncScope& scope() { return scope_; }
  Phase phase() const { return phase_; }
  // Whether the panel still stands: a run checks it after every wait.
  QPointer<RewritePanel> self() { return QPointer<RewritePanel>(this); }

  void setError(const QString& text) {
    error_->setText(text);
    // Hidden while empty, so that it takes no room in the column.
    error_->setVisible(!text.isEmpty());
  }
  void setLoadingText(const QString& text) { loadingText_->setText(text); }
  // Spinning while the total is not known.
  void setProgress(int done, int total) {
    if (total <= 0) {
      // An empty range is Qt's way to show a busy bar without a value.
      progress_->setRange(0, 0);
      return;
    }
    progress_->setRange(0, 1000);
    // Kept between 5 % and 100 %, so that the bar shows something before the first step is done: 0
    // of 4 gives 50 of 1000, 1 of 4 gives 250. The cast to double keeps the division from being
    // cut to 0.
    progress_->setValue(static_cast<int>(std::clamp(static_cast<double>(done) / total, 0.05, 1.0) * 1000));
  }

  // The card is as wide as the phase asks (the window permitting); its body scrolls when the
  // window is too low for the whole phase.
  void fitCard() {
    const int w = phase_ == preview ? wide_ : narrow_;
    // Climbs to the card around the panel. Before the panel has been put into one, the loop finds
    // nothing and no size is set, which is why showRewritePanel calls this again once the card
    // exists.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
      if (auto* card = qobject_cast<kit::AppGlassAlertDialog*>(p)) {
        const QMargins m = card->layout() ? card->layout()->contentsMargins() : QMargins();
        // The card's own margins are added on top, so the content gets the full width `w`.
        card->setMaximumWidth(w + m.left() + m.right());
        // At most 86 % of the screen's height.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
          card->setMaximumHeight(screen->availableGeometry().height() * 86 / 100);
        return;
      }
    }
  }

  // Switches to a phase and replaces all buttons. `phase_` is set first because fitCard picks the
  // width from it.
  void show(Phase phase, const QList<Button>& buttons) {
    phase_ = phase;
    pages_->setCurrentIndex(static_cast<int>(phase));
    // Only the page shown counts for the panel's size: a long preview left behind does not
    // stretch the input page.
    for (int i = 0; i < pages_->count(); ++i) {
      const bool shown = i == static_cast<int>(phase);
      // The Ignored policy makes the stack disregard the height hint of the pages that are not
      // shown.
      pages_->widget(i)->setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    pages_->updateGeometry();
    fitCard();
    // A button may be the one whose click got here: it goes once its signal has returned.
    while (QLayoutItem* item = buttons_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // Hidden at once, because the deletion waits for the event loop and the old button would
        // otherwise stand beside the new ones until then.
        w->hide();
        w->deleteLater();
      }
      // The layout item is not the widget: takeAt hands it over, so it is deleted here by hand.
      delete item;
    }
    for (const Button& b : buttons) {
      auto* a = new kit::AppGlassDialogAction(b.label, b.run, b.primary);
      // Adding the action to the layout also makes the button row its parent, which then owns it.
      buttons_->addWidget(a);
    }
  }

  // The preview: the header, one tinted box per warning, then per group its title and the
  // two outlines side by side.
  void fillPreview(const QString& header, const AiRewriteResult& result, const QString& before, const QString& after,
                   bool groupTitles) {
    // May run again after a retry, so the page is emptied first; old outlines must not stay above
    // the new ones.
    auto* col = static_cast<QVBoxLayout*>(previewPage_->layout());
    // A row's layout is its own item; its widgets are the page's children and go below.
    while (QLayoutItem* item = col->takeAt(0)) delete item;
    // Direct children only: a nested widget is deleted by its parent, and listing it here as well
    // would delete it twice.
    qDeleteAll(previewPage_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    if (!header.isEmpty()) col->addWidget(dialogText(header, previewPage_, prefix_ + QStringLiteral("Header")));
    for (int i = 0; i < result.warnings.size(); ++i) {
      QLabel* w = dialogText(QStringLiteral("⚠ ") + result.warnings[i], previewPage_, prefix_ + QStringLiteral("Warning_%1").arg(i));
      w->setAutoFillBackground(true);
      QPalette pal = w->palette();
      pal.setColor(QPalette::Window, QColor(0xF5, 0x9E, 0x0B, 40));
      w->setPalette(pal);
      w->setContentsMargins(8, 6, 8, 6);
      col->addWidget(w);
    }
    for (size_t i = 0; i < result.groups.size(); ++i) {
      const AiRewriteGroup& g = result.groups[i];
      // The root title is stored with its markup, so the tags are taken out before it is shown.
      // The rewrite dialog leaves these headings out.
      if (groupTitles) col->addWidget(dialogText(QStringLiteral("▍") + AiRewriteService::plainText(g.rootTitle), previewPage_));
      auto* row = new QHBoxLayout;
      // Adds a caption with an outline box below it to the current row. Both columns get stretch 1
      // and so share the width equally.
      const auto column = [&](const QString& caption, const std::vector<RavelNode>& nodes, const QString& name) {
        auto* box = new QVBoxLayout;
        box->addWidget(dialogText(caption, previewPage_));
        QLabel* text = dialogText(withoutTrailingSpace(AiRewriteService::outline(nodes)), previewPage_,
                                  prefix_ + name + QStringLiteral("_%1").arg(i));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFrameShape(QFrame::StyledPanel);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->addWidget(text, 1);
        row->addLayout(box, 1);
      };
      column(before, g.nodes, QStringLiteral("Before"));
      column(after, g.rewritten, QStringLiteral("After"));
      col->addLayout(row);
    }
    col->addStretch(1);
  }

  // Closes the dialog with the result.
  void accept(const AiRewriteResult& result) {
    *accepted = result;
    // The result is stored before the route closes, because showRewritePanel reads it as soon as
    // the close wakes it.
    if (route) route->close(QVariant(true));
  }
  // Leaves `accepted` empty, so the waiting caller gets nothing.
  void dismiss() {
    if (route) route->close();
  }

  // Shared with showRewritePanel, so the result can still be read when the panel has already been
  // destroyed with its card.
  std::shared_ptr<std::optional<AiRewriteResult>> accepted = std::make_shared<std::optional<AiRewriteResult>>();
  // Set by showRewritePanel's builder; it turns null by itself when the route goes, and closing
  // then does nothing.
  QPointer<kit::GlassDialogRoute> route;

 private:
  QString prefix_;
  int narrow_, wide_;
  Phase phase_ = config;
  QStackedWidget* pages_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  QWidget* configPage_ = nullptr;
  QVBoxLayout* configColumn_ = nullptr;
  QLabel* error_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* previewPage_ = nullptr;
  // Last: a run under way ends first when the panel goes.
  base::AsyncScope scope_;
};

QLabel* dialogTitle(const QString& text, const QString& name) {
  auto* title = new QLabel(text);
  title->setObjectName(name);
  QFont f = title->font();
  f.setBold(true);
  f.setPixelSize(16);
  title->setFont(f);
  return title;
}

// Opens the panel in a glass card and waits: the accepted result, or nothing.
base::Task<std::optional<AiRewriteResult>> showRewritePanel(QWidget* context, QString title, QString titleName,
                                                            std::function<RewritePanel*()> make) {
  // Two layers: the outer pointer exists before the panel does, and the builder puts the panel's
  // own slot into it later. After the wait the inner one leads to the accepted result.
  auto accepted = std::make_shared<std::shared_ptr<std::optional<AiRewriteResult>>>();
  // Captures by value, since the builder is handed over and must not depend on this function's
  // locals.
  kit::GlassDialogBuilder builder = [=](kit::GlassDialogRoute& route) -> QWidget* {
    RewritePanel* panel = make();
    panel->route = &route;
    *accepted = panel->accepted;
    auto* card = new kit::AppGlassAlertDialog(dialogTitle(title, titleName), panel, QList<QWidget*>{panel->buttonRow()});
    // The panel chose its first phase while it was still outside the card, so the size is applied
    // only now.
    panel->fitCard();
    return card;
  };
  kit::GlassDialogOptions options;
  // A click beside the card does not close it, so a stray click cannot throw away a running call
  // or a preview.
  options.barrierDismissible = false;
  options.maxWidth = 860;
  // The dialog's task is made before it is awaited: no temporary lives across the wait.
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(context, std::move(builder), options);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Nothing is returned when the dialog closed without an answer, when no panel was ever built, or
  // when the panel closed without an accepted result. The tests go from outside in, as each
  // pointer is read only after the one before it.
  if (!answer || !*accepted || !**accepted) co_return std::nullopt;
  co_return std::move(***accepted);
}

// --- the rewrite dialog --------------------------------------------------------------------

struct RewriteDialogParts {
  // Kept unchanged through all runs of the dialog, so every retry starts from the topics as they
  // were chosen.
  std::vector<AiRewriteGroup> groups;
  AiRewriteCall call;
  AiConsentAsk ask;
  QString undoKey;
  // Belongs to the input page; this is only a way to reach its text.
  QPlainTextEdit* request = nullptr;
  // The result the preview shows; the accept button hands on this one.
  std::optional<AiRewriteResult> result;
};

// Declared ahead because the run goes back to the input page, whose start button in turn spawns
// the run.
void showRewriteInput(RewritePanel* panel, std::shared_ptr<RewriteDialogParts> parts);

// One attempt: check the request, ask for consent, call, then preview or error. The panel may be
// closed during either wait, so `alive` is tested after each one before the panel is touched
// again.
base::Task<> runRewrite(RewritePanel* panel, std::shared_ptr<RewriteDialogParts> parts) {
  QPointer<RewritePanel> alive = panel->self();
  const QString request = parts->request->toPlainText().trimmed();
  // Tested before the consent question, so that nobody is asked for an empty request.
  if (request.isEmpty()) {
    panel->setError(QStringLiteral("先写一句你希望 AI 怎么改"));
    co_return;
  }
  // Stays false when no consent function was given: without a way to ask, nothing is sent.
  bool allowed = false;
  if (parts->ask) {
    // Tasks are named before they are awaited: no temporary lives across the wait.
    base::Task<bool> asking = parts->ask(QStringLiteral("使用 AI 节点改写"));
    allowed = co_await std::move(asking);
  }
  if (!alive) co_return;
  if (!allowed) {
    panel->setError(QStringLiteral("AI 数据授权未开启，无法将节点内容发送至云端处理"));
    co_return;
  }
  panel->setError(QString());
  panel->setLoadingText(QStringLiteral("AI 正在改写，通常需要 20～60 秒…"));
  // A total of 0 gives the busy bar, since a single call reports no steps.
  panel->setProgress(0, 0);
  // No buttons while waiting, so a second run cannot be started beside this one.
  panel->show(RewritePanel::loading, {});
  std::optional<AiRewriteResult> result;
  QString failure;
  try {
    // The groups are copied into the call; the originals in `parts` stay available for a retry.
    base::Task<AiRewriteResult> running = parts->call(parts->groups, request);
    result = co_await std::move(running);
  } catch (...) {
    // Only the text is kept here. It is shown further down, once the panel is known to be still
    // there.
    failure = AiRewriteService::errorText(std::current_exception());
  }
  if (!alive) co_return;
  if (!result) {
    showRewriteInput(panel, parts);
    panel->setError(failure);
    co_return;
  }
  // A call can succeed and still bring no topics; its warnings then serve as the reason, one per
  // line.
  if (result->groups.empty()) {
    showRewriteInput(panel, parts);
    panel->setError(result->warnings.isEmpty() ? QStringLiteral("AI 没有给出可用的结果，换个说法再试试")
                                               : result->warnings.join(QLatin1Char('\n')));
    co_return;
  }
  // Moved into `parts` because this coroutine ends before the accept button is clicked.
  parts->result = std::move(result);
  panel->fillPreview(QString(), *parts->result, QStringLiteral("改写前"), QStringLiteral("改写后"), false);
  // The middle button only switches pages. The request field is not rebuilt, so the user's text is
  // still there to be changed.
  panel->show(RewritePanel::preview,
              {{QStringLiteral("放弃"), [panel] { panel->dismiss(); }, false},
               {QStringLiteral("改要求重来"), [panel, parts] { showRewriteInput(panel, parts); }, false},
               {QStringLiteral("接受替换"), [panel, parts] { panel->accept(*parts->result); }, true}});
}

void showRewriteInput(RewritePanel* panel, std::shared_ptr<RewriteDialogParts> parts) {
  // The run is spawned into the panel's scope, which ties its life to the panel: closing the
  // dialog drops it.
  panel->show(RewritePanel::config,
              {{QStringLiteral("取消"), [panel] { panel->dismiss(); }, false},
               {QStringLiteral("开始改写"), [panel, parts] { panel->scope().spawn(runRewrite(panel, parts)); }, true}});
}

// Fills the input page and stores the request field in `parts`, where runRewrite reads it.
RewritePanel* makeRewritePanel(std::shared_ptr<RewriteDialogParts> parts) {
  auto* panel = new RewritePanel(QStringLiteral("aiRewrite"), 480, 760);
  QVBoxLayout* col = panel->configColumn();
  QWidget* page = panel->errorLabel()->parentWidget();
  parts->request = new QPlainTextEdit(page);
  parts->request->setObjectName(QStringLiteral("aiRewriteRequest"));
  parts->request->setPlaceholderText(
      QStringLiteral("说说你想怎么改，例如：上行传导束归为一个子主题，下行传导束归为一个子主题，各具体传导束作为下级分支"));
  const int line = parts->request->fontMetrics().lineSpacing();
  // From three to six text lines plus 16 pixels: with a line spacing of 20 that is 76 to 136
  // pixels.
  parts->request->setMinimumHeight(line * 3 + 16);
  parts->request->setMaximumHeight(line * 6 + 16);
  col->addWidget(parts->request);
  col->addWidget(dialogText(QStringLiteral("常用要求"), page));
  const QStringList& presets = aiRewritePresets();
  for (int i = 0; i < presets.size(); ++i) {
    auto* chip = new QPushButton(presets[i], page);
    chip->setObjectName(QStringLiteral("aiRewriteChip_%1").arg(i));
    chip->setCursor(Qt::PointingHandCursor);
    QPlainTextEdit* field = parts->request;
    const QString text = presets[i];
    // Replaces whatever the field holds and puts the cursor at the end, ready for the user to add
    // to the preset. With the field as context, the connection ends when the field goes.
    QObject::connect(chip, &QPushButton::clicked, field, [field, text] {
      field->setPlainText(text);
      field->moveCursor(QTextCursor::End);
    });
    col->addWidget(chip);
  }
  col->addWidget(dialogText(QStringLiteral("只改选中的部分；知识只来自这些节点本身，不会凭空补写（除非你明确要求补充，补充内容会标注待核实）。"
                                               "接受后可以用") +
                                undoWithKey(parts->undoKey) + QStringLiteral("恢复。"),
                            page, QStringLiteral("aiRewriteNote")));
  col->addWidget(panel->errorLabel());
  showRewriteInput(panel, parts);
  parts->request->setFocus();
  return panel;
}

// --- the restructure dialog ----------------------------------------------------------------

struct RestructureParts {
  // Gives the groups for a fixed level; called for the first level shown and again at every change
  // of the level box.
  std::function<std::vector<AiRewriteGroup>(int)> build;
  AiRewriteCall call;
  AiConsentAsk ask;
  QString undoKey;
  // Overwritten by makeRestructurePanel, which caps it at the deepest level offered.
  int level = 1;
  // Always the groups of the current `level`; the two are set together.
  std::vector<AiRewriteGroup> groups;
  bool dedupe = true;
  std::optional<AiRewriteResult> result;
  QLabel* explain = nullptr;
};

void showRestructureConfig(RewritePanel* panel, std::shared_ptr<RestructureParts> parts);

// Rewrites the explanation for the current level. The topic count takes in all descendants, unlike
// the rewrite dialog's heading, which counts only the chosen topics.
void explainLevel(RestructureParts& parts) {
  int topics = 0;
  for (const AiRewriteGroup& g : parts.groups) topics += AiRestructureService::countNodes(g.nodes);
  const QString name = levelName(parts.level);
  // The two `arg` calls bind to the last literal alone, before the parts are joined, so the level
  // name is not searched for place markers.
  parts.explain->setText(name + QStringLiteral("及以上的文字和顺序保持原样；每个") + name +
                         QStringLiteral("下面的内容（共 %1 个主题，分 %2 组）按复习逻辑重新排序、重新归属，可能新建分组主题。各组之间不会互相挪内容。")
                             .arg(topics)
                             .arg(parts.groups.size()));
}

// Same course as runRewrite, but with several calls behind it, so it reports steps and may end
// with only some of the groups changed. `alive` is tested after each wait here too.
base::Task<> runRestructure(RewritePanel* panel, std::shared_ptr<RestructureParts> parts) {
  QPointer<RewritePanel> alive = panel->self();
  // Happens when no topic at this level has enough below it. Tested first, so the consent question
  // is not asked for nothing.
  if (parts->groups.empty()) {
    panel->setError(QStringLiteral("这一级下面没有可以重排的内容，换一级试试"));
    co_return;
  }
  bool allowed = false;
  if (parts->ask) {
    // Tasks are named before they are awaited: no temporary lives across the wait.
    base::Task<bool> asking = parts->ask(QStringLiteral("使用 AI 重排去重"));
    allowed = co_await std::move(asking);
  }
  if (!alive) co_return;
  if (!allowed) {
    panel->setError(QStringLiteral("AI 数据授权未开启，无法将节点内容发送至云端处理"));
    co_return;
  }
  // Every attempt starts with no new topics in the groups.
  for (AiRewriteGroup& g : parts->groups) g.rewritten.clear();
  panel->setError(QString());
  panel->setProgress(0, 0);
  panel->setLoadingText(QStringLiteral("AI 正在准备…"));
  panel->show(RewritePanel::loading, {});
  // A copy for this attempt, so the progress text does not depend on the shared setting.
  const bool dedupe = parts->dedupe;
  std::optional<AiRewriteResult> result;
  QString failure;
  try {
    AiRestructureService::Progress progress = [alive, dedupe](int done, int total) {
      // The report may arrive when the panel is already gone; the weak pointer makes it do nothing
      // then.
      if (!alive) return;
      alive->setProgress(done, total);
      alive->setLoadingText(QStringLiteral("AI 正在处理 %1 / %2 步（%3），每步通常 20～60 秒…")
                                .arg(done)
                                .arg(total)
                                .arg(dedupe ? QStringLiteral("先去重，再重排") : QStringLiteral("重排")));
    };
    // Works on copies of the groups, so `parts->groups` keeps the full list for a retry and for
    // the "done of total" line below.
    base::Task<AiRewriteResult> running = AiRestructureService::run(parts->call, dedupe, parts->groups, std::move(progress));
    result = co_await std::move(running);
  } catch (...) {
    failure = AiRewriteService::errorText(std::current_exception());
  }
  if (!alive) co_return;
  // Two cases end back at the settings: an exception, shown by its text, and a finished run that
  // changed no group, shown by its warnings.
  if (!result || result->groups.empty()) {
    showRestructureConfig(panel, parts);
    if (!result) panel->setError(failure);
    else
      panel->setError(result->warnings.isEmpty() ? QStringLiteral("AI 没有给出可用的结果，请稍后再试")
                                                 : result->warnings.join(QLatin1Char('\n')));
    co_return;
  }
  parts->result = std::move(result);
  // Counted over the changed groups only, so both numbers describe the same part of the map and
  // can be compared.
  int before = 0, after = 0;
  for (const AiRewriteGroup& g : parts->result->groups) {
    before += AiRestructureService::countNodes(g.nodes);
    after += AiRestructureService::countNodes(g.rewritten);
  }
  // With 2 of 5 groups changed and 40 topics turned into 33, the header reads "完成 2 / 5 组，主题数 40 →
  // 33".
  panel->fillPreview(QStringLiteral("完成 %1 / %2 组，主题数 %3 → %4")
                         .arg(parts->result->groups.size())
                         .arg(parts->groups.size())
                         .arg(before)
                         .arg(after),
                     *parts->result, QStringLiteral("原来"), QStringLiteral("重排后"), true);
  panel->show(RewritePanel::preview,
              {{QStringLiteral("放弃"), [panel] { panel->dismiss(); }, false},
               {QStringLiteral("改设置重来"), [panel, parts] { showRestructureConfig(panel, parts); }, false},
               {QStringLiteral("应用"), [panel, parts] { panel->accept(*parts->result); }, true}});
}

// Goes back to the settings without rebuilding them: the level, the groups and the checkbox stay
// as they were.
void showRestructureConfig(RewritePanel* panel, std::shared_ptr<RestructureParts> parts) {
  panel->show(RewritePanel::config,
              {{QStringLiteral("取消"), [panel] { panel->dismiss(); }, false},
               {QStringLiteral("开始"), [panel, parts] { panel->scope().spawn(runRestructure(panel, parts)); }, true}});
}

RewritePanel* makeRestructurePanel(std::shared_ptr<RestructureParts> parts, int maxLevel) {
  auto* panel = new RewritePanel(QStringLiteral("aiRestructure"), 500, 820);
  QVBoxLayout* col = panel->configColumn();
  QWidget* page = panel->errorLabel()->parentWidget();
  auto* row = new QHBoxLayout;
  row->addWidget(dialogText(QStringLiteral("固定到"), page));
  auto* levels = new QComboBox(page);
  levels->setObjectName(QStringLiteral("aiRestructureLevel"));
  // Levels are added from 0 without gaps, so an item's index equals its level; the selection below
  // relies on that.
  for (int l = 0; l <= maxLevel; ++l) levels->addItem(levelName(l), l);
  // Starts at level 1, or at 0 when the map offers nothing deeper.
  parts->level = std::min(1, maxLevel);
  levels->setCurrentIndex(parts->level);
  row->addWidget(levels);
  row->addWidget(dialogText(QStringLiteral("及以上不动"), page));
  row->addStretch(1);
  col->addLayout(row);
  parts->explain = dialogText(QString(), page, QStringLiteral("aiRestructureExplain"));
  col->addWidget(parts->explain);
  // Built by hand the first time: the signal is connected only afterwards, so the first selection
  // does not trigger it.
  parts->groups = parts->build(parts->level);
  explainLevel(*parts);
  // Rebuilds the groups at once, so the counts shown are those of the groups the next run sends.
  QObject::connect(levels, &QComboBox::currentIndexChanged, panel, [panel, parts, levels](int) {
    parts->level = levels->currentData().toInt();
    parts->groups = parts->build(parts->level);
    explainLevel(*parts);
    // An earlier message may have been about the level just left.
    panel->setError(QString());
  });
  auto* dedupe = new QCheckBox(QStringLiteral("先去重整合"), page);
  dedupe->setObjectName(QStringLiteral("aiRestructureDedupe"));
  dedupe->setChecked(parts->dedupe);
  // Takes effect at the next start, as a run reads the setting when it begins.
  QObject::connect(dedupe, &QCheckBox::toggled, panel, [parts](bool on) { parts->dedupe = on; });
  col->addWidget(dedupe);
  col->addWidget(dialogText(QStringLiteral("合并重复、复述的主题，各处独有的数值和条件保留下来。会多一轮 AI 调用。"), page));
  col->addWidget(dialogText(QStringLiteral("知识只来自导图本身，不会凭空补写。应用前可以对照预览；应用后可以在学习选项卡点「撤回 AI 重排」整体恢复，"
                                               "也可以用") +
                                undoWithKey(parts->undoKey) + QStringLiteral("。"),
                            page, QStringLiteral("aiRestructureNote")));
  col->addWidget(panel->errorLabel());
  // Sets the first buttons. The panel has no card yet, so the width follows later in
  // showRewritePanel.
  showRestructureConfig(panel, parts);
  return panel;
}

}  // namespace

// With "Ctrl+Z" the result is "撤销（Ctrl+Z）"; without a key only the word itself.
QString undoWithKey(const QString& undoKey) {
  return undoKey.isEmpty() ? QStringLiteral("撤销") : QStringLiteral("撤销（") + undoKey + QStringLiteral("）");
}

// The texts serve as both the button label and the request put into the field. Their order sets
// the numbers in the buttons' object names.
const QStringList& aiRewritePresets() {
  static const QStringList presets{
      QStringLiteral("按性质/功能归纳为父分类子主题，具体条目作为下级分支"),
      QStringLiteral("提炼共同上级分类，并将具体内容下沉一层分支"),
      QStringLiteral("把并列对象的键统一成同一套（名称、数量、顺序一致）"),
      QStringLiteral("一个键只讲一件事：把分号串起来的内容拆开"),
      QStringLiteral("措辞精简，但不要丢任何知识点和数字"),
      QStringLiteral("层级太深了，合并没有意义的中间层"),
      QStringLiteral("按逻辑顺序重新组织这部分的层级")};
  return presets;
}

base::Task<std::optional<AiRewriteResult>> showAiRewriteDialog(QWidget* context, std::vector<AiRewriteGroup> groups,
                                                               AiRewriteCall call, AiConsentAsk askConsent,
                                                               QString undoKey) {
  auto parts = std::make_shared<RewriteDialogParts>();
  parts->undoKey = std::move(undoKey);
  // Counted before the groups are moved away; afterwards the parameter must not be relied on.
  const int count = rewriteTopicCount(groups);
  parts->groups = std::move(groups);
  parts->call = std::move(call);
  parts->ask = std::move(askConsent);
  base::Task<std::optional<AiRewriteResult>> shown =
      showRewritePanel(context, QStringLiteral("✎ AI 专项改写 · 已选 %1 个主题").arg(count), QStringLiteral("aiRewriteTitle"),
                       [parts] { return makeRewritePanel(parts); });
  co_return co_await std::move(shown);
}

// `maxLevel` is the deepest level offered in the box, counted from 0 for the central topic.
// `buildGroups` is called while the dialog is open, so whatever it refers to has to live until the
// dialog closes.
base::Task<std::optional<AiRewriteResult>> showAiRestructureDialog(
    QWidget* context, std::function<std::vector<AiRewriteGroup>(int level)> buildGroups, int maxLevel, AiRewriteCall call,
    AiConsentAsk askConsent, QString undoKey) {
  auto parts = std::make_shared<RestructureParts>();
  parts->undoKey = std::move(undoKey);
  parts->build = std::move(buildGroups);
  parts->call = std::move(call);
  parts->ask = std::move(askConsent);
  base::Task<std::optional<AiRewriteResult>> shown =
      showRewritePanel(context, QStringLiteral("✦ AI 重排去重 · 整张导图"), QStringLiteral("aiRestructureTitle"),
                       [parts, maxLevel] { return makeRestructurePanel(parts, maxLevel); });
  // The panel factory and the handlers share `parts`, so it lives as long as the last of them,
  // regardless of this coroutine.
  co_return co_await std::move(shown);
}

}  // namespace hz::mindmap

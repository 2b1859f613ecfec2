/*
 * Registers the page's commands for covering topics, reading one aloud and running a focus timer,
 * and answers how their buttons look at the moment. Whether topics are covered is kept by the
 * canvas and the countdown by the pomodoro, so captions, checked states and enabled states are
 * read from those two on each call, not cached here. Each change the pomodoro signals passes
 * through one slot, which stops the ticking when the run is over, refreshes the capsule and tells
 * the page that its commands changed.
 */
#include "mindmap/page_modules/map_learning_commands.h"

#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/speech/topic_speech.h"
#include "mindmap/study/pomodoro.h"
#include "mindmap/study_ui/pomodoro_capsule.h"

#include <QTimer>

namespace hz::mindmap {

namespace {

// Adds to the set without clearing it, so several trees can be gathered by repeated calls: a root
// with two leaf children adds three ids.
void learningCollectIds(const RavelNode& node, QSet<QString>& out) {
  out.insert(node.id);
  for (const RavelNode& child : node.children) learningCollectIds(child, out);
}

}  // namespace

MapLearningCommands::MapLearningCommands(Context context) : page_(context.page), speech_(context.speech) {
  pomodoro_ = new Pomodoro(this);
  pomodoroTimer_ = new QTimer(this);
  pomodoroTimer_->setInterval(1000);
  connect(pomodoroTimer_, &QTimer::timeout, pomodoro_, &Pomodoro::tick);
  connect(pomodoro_, &Pomodoro::changed, this, &MapLearningCommands::followPomodoro);
  connect(pomodoro_, &Pomodoro::finished, this, [this] { showPomodoroCompletedDialog(&page_.page(), page_.themeColor()); });
  // The capsule is handed the canvas, not this module, so its callback checks that the module
  // still exists before it runs a command.
  QPointer<MapLearningCommands> self(this);
  pomodoroCapsule_ = new PomodoroCapsule(*pomodoro_, [self](const QString& id) {
    if (self && self->page_.commands()) self->page_.commands()->run(id);
  }, page_.canvas);
  pomodoroCapsule_->move(16, 16);
  pomodoroCapsule_->hide();
}

bool MapLearningCommands::isReciting() const {
  // A page without a canvas counts as not reciting.
  return page_.canvas && static_cast<const CanvasPaintSource*>(page_.canvas)->isReciting();
}

void MapLearningCommands::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  auto reciting = [this] { return isReciting(); };
  auto s = [](const char* text) { return QString::fromUtf8(text); };

  // Covering and revealing is looking, not editing: the document stays as it is.
  p.add(s("toggle_recitation"), s("背诵自测"), open, [this, &p] {
    if (isReciting()) {
      p.canvas->setRecitation(false, p.canvas->revealedIds());
      p.say(QStringLiteral("已退出背诵模式，恢复正常浏览编辑"));
    } else {
      // The second argument is the set of revealed ids; an empty one starts with every topic still
      // to be uncovered.
      p.canvas->setRecitation(true, {});
      p.say(QStringLiteral("已开启背诵自测模式：考点已遮挡，点击节点卡片揭晓"), kit::ToastKind::Warning);
    }
    // The checked state, the caption and the two recite buttons all depend on isReciting(), so
    // this comes after the canvas has switched.
    p.commandsChanged();
  }, reciting);
  p.add(s("recite_hide_all"), s("全部重新遮挡"), reciting, [&p] { p.canvas->setRecitation(true, {}); });
  // The selected topic, else the central one.
  p.add(s("speak_topic"), s("语音朗读"), open, [this, &p] {
    const RavelNode* node = p.document().findNode(p.selection.primaryId());
    // With nothing selected, or an id the document no longer holds, the central topic is read.
    if (!node) node = &p.document().rootNode;
    QPointer<MapLearningCommands> self(this);
    // An empty result means speech was accepted; a later failure arrives through the callback,
    // possibly after this module is gone, hence the guarded pointer.
    const QString problem = speech_ ? speech_->speak(plainTopicText(node->text), [self](const QString& why) {
      if (self) self->page_.say(why, kit::ToastKind::Error);
    })
                                    : noSpeechServiceMessage();
    if (!problem.isEmpty()) return p.say(problem, kit::ToastKind::Warning);
    p.say(QStringLiteral("正在语音朗读考点：「") + node->text + QStringLiteral("」"));
  });
  p.add(s("recite_reveal_all"), s("一键全部显现"), reciting, [&p] {
    // The main tree and the floating trees, folded branches too; summary topics stay covered.
    QSet<QString> ids;
    learningCollectIds(p.document().rootNode, ids);
    for (const RavelNode& tree : p.document().floatingNodes) learningCollectIds(tree, ids);
    p.canvas->setRecitation(true, std::move(ids));
  });

  // The ribbon's button starts a pomodoro, and pauses or resumes a running one.
  p.add(s("pomodoro"), s("番茄专注"), open, [this] {
    if (pomodoro_->isActive()) {
      pomodoro_->togglePause();
      return;
    }
    // Starting a QTimer that already runs restarts its interval, so the first tick comes a full
    // 1000 ms from now.
    pomodoroTimer_->start();  // a fresh second for a fresh run
    pomodoro_->start();
  }, [this] { return pomodoro_->isActive(); });
  auto active = [this] { return pomodoro_->isActive(); };
  p.add(s("pomodoro_pause"), s("暂停计时"), active, [this] { pomodoro_->togglePause(); });
  p.add(s("pomodoro_reset"), s("重置为 25 分钟"), active, [this] { pomodoro_->reset(); });
  p.add(s("pomodoro_stop"), s("停止专注"), active, [this] { pomodoro_->stop(); });
}

PomodoroCapsule* MapLearningCommands::pomodoroCapsule() const {
  return static_cast<PomodoroCapsule*>(pomodoroCapsule_.data());
}

void MapLearningCommands::followPomodoro() {
  // Resuming goes through togglePause(), which does not restart this timer, so it may stop only
  // when the run is no longer active, not on a pause.
  if (!pomodoro_->isActive()) pomodoroTimer_->stop();
  if (PomodoroCapsule* capsule = pomodoroCapsule()) capsule->refresh();
  page_.commandsChanged();
  Q_EMIT pomodoroChanged();
}

QString MapLearningCommands::caption(const QString& id) const {
  if (id == QLatin1String("toggle_recitation") && isReciting()) return QStringLiteral("退出背诵");
  if (id == QLatin1String("pomodoro") && pomodoro_ && pomodoro_->isActive())
    return QStringLiteral("专注中 ") + pomodoro_->text();
  return {};
}

QString MapLearningCommands::tooltip(const QString& id) const {
  if (id == QLatin1String("pomodoro") && pomodoro_ && pomodoro_->isActive()) return QStringLiteral("点击管理番茄钟");
  return {};
}

bool MapLearningCommands::buttonShown(const QString& id) const {
  if (id == QLatin1String("recite_hide_all") || id == QLatin1String("recite_reveal_all")) return isReciting();
  // Offered only where they can act: a note's card review, a restructure to take back.
  if (id == QLatin1String("open_flashcard_review") || id == QLatin1String("ai_restructure_revert")) {
    const engine::CommandScope* commands = page_.commands();
    // Ownership is tested before the enabled state, so a page that never registered the command
    // hides its button.
    return commands && commands->owns(id) && commands->isEnabled(id);
  }
  return true;
}

}  // namespace hz::mindmap

// The page's learning tools without a service of their own: recitation (topics covered until
// tapped), the 25-minute pomodoro with its capsule over the canvas, and reading a topic aloud.
#include "engine/command_registry.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/study/pomodoro.h"
#include "mindmap/study_ui/pomodoro_capsule.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/speech/topic_speech.h"

#include <QTimer>

namespace hz::mindmap {

namespace {

void learningCollectIds(const RavelNode& node, QSet<QString>& out) {
  out.insert(node.id);
  for (const RavelNode& child : node.children) learningCollectIds(child, out);
}

}  // namespace

bool RavelMindMapEditor::isReciting() const {
  return canvas_ && static_cast<const CanvasPaintSource*>(canvas_)->isReciting();
}

void RavelMindMapEditor::buildLearningCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto reciting = [this] { return isReciting(); };
  auto s = [](const char* text) { return QString::fromUtf8(text); };

  // Covering and revealing is looking, not editing: the document stays as it is.
  addPageCommand(s("toggle_recitation"), s("背诵自测"), open, [this] {
    if (isReciting()) {
      canvas_->setRecitation(false, canvas_->revealedIds());
      toast(QStringLiteral("已退出背诵模式，恢复正常浏览编辑"));
    } else {
      canvas_->setRecitation(true, {});
      toast(QStringLiteral("已开启背诵自测模式：考点已遮挡，点击节点卡片揭晓"), kit::ToastKind::Warning);
    }
    commandsChanged();
  }, reciting);
  addPageCommand(s("recite_hide_all"), s("全部重新遮挡"), reciting, [this] { canvas_->setRecitation(true, {}); });
  // The selected topic, else the central one.
  addPageCommand(s("speak_topic"), s("语音朗读"), open, [this] {
    const RavelNode* node = document().findNode(selection_.primaryId());
    if (!node) node = &document().rootNode;
    QPointer<RavelMindMapEditor> self(this);
    const QString problem = services_.speech ? services_.speech->speak(plainTopicText(node->text), [self](const QString& why) {
      if (self) self->toast(why, kit::ToastKind::Error);
    })
                                             : noSpeechServiceMessage();
    if (!problem.isEmpty()) return toast(problem, kit::ToastKind::Warning);
    toast(QStringLiteral("正在语音朗读考点：「") + node->text + QStringLiteral("」"));
  });
  addPageCommand(s("recite_reveal_all"), s("一键全部显现"), reciting, [this] {
    // The main tree and the floating trees, folded branches too; summary topics stay covered.
    QSet<QString> ids;
    learningCollectIds(document().rootNode, ids);
    for (const RavelNode& tree : document().floatingNodes) learningCollectIds(tree, ids);
    canvas_->setRecitation(true, std::move(ids));
  });

  pomodoro_ = new Pomodoro(this);
  pomodoroTimer_ = new QTimer(this);
  pomodoroTimer_->setInterval(1000);
  connect(pomodoroTimer_, &QTimer::timeout, pomodoro_, &Pomodoro::tick);
  connect(pomodoro_, &Pomodoro::changed, this, [this] { pomodoroChanged(); });
  QPointer<RavelMindMapEditor> self(this);
  connect(pomodoro_, &Pomodoro::finished, this, [this] {
    showPomodoroCompletedDialog(this, QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba())));
  });
  // The ribbon's button starts a pomodoro, and pauses or resumes a running one.
  addPageCommand(s("pomodoro"), s("番茄专注"), open, [this] {
    if (pomodoro_->isActive()) {
      pomodoro_->togglePause();
      return;
    }
    pomodoroTimer_->start();  // a fresh second for a fresh run
    pomodoro_->start();
  }, [this] { return pomodoro_->isActive(); });
  auto active = [this] { return pomodoro_->isActive(); };
  addPageCommand(s("pomodoro_pause"), s("暂停计时"), active, [this] { pomodoro_->togglePause(); });
  addPageCommand(s("pomodoro_reset"), s("重置为 25 分钟"), active, [this] { pomodoro_->reset(); });
  addPageCommand(s("pomodoro_stop"), s("停止专注"), active, [this] { pomodoro_->stop(); });
  pomodoroCapsule_ = new PomodoroCapsule(*pomodoro_, [self](const QString& id) {
    if (self) self->commands().run(id);
  }, canvas_);
  pomodoroCapsule_->move(16, 16);
  pomodoroCapsule_->hide();
}

PomodoroCapsule* RavelMindMapEditor::pomodoroCapsule() const {
  return static_cast<PomodoroCapsule*>(pomodoroCapsule_.data());
}

void RavelMindMapEditor::pomodoroChanged() {
  if (!pomodoro_->isActive()) pomodoroTimer_->stop();
  if (PomodoroCapsule* capsule = pomodoroCapsule()) capsule->refresh();
  commandsChanged();
  if (ribbon_) ribbon_->refresh();
}

QString RavelMindMapEditor::learningCaption(const QString& id) const {
  if (id == QLatin1String("toggle_recitation") && isReciting()) return QStringLiteral("退出背诵");
  if (id == QLatin1String("pomodoro") && pomodoro_ && pomodoro_->isActive())
    return QStringLiteral("专注中 ") + pomodoro_->text();
  return {};
}

QString RavelMindMapEditor::learningTooltip(const QString& id) const {
  if (id == QLatin1String("pomodoro") && pomodoro_ && pomodoro_->isActive()) return QStringLiteral("点击管理番茄钟");
  return {};
}

bool RavelMindMapEditor::learningButtonShown(const QString& id) const {
  if (id == QLatin1String("recite_hide_all") || id == QLatin1String("recite_reveal_all")) return isReciting();
  // Offered only where they can act: a note's card review, a restructure to take back.
  if (id == QLatin1String("open_flashcard_review") || id == QLatin1String("ai_restructure_revert")) {
    return commands_ && commands_->owns(id) && commands_->isEnabled(id);
  }
  return true;
}

}  // namespace hz::mindmap

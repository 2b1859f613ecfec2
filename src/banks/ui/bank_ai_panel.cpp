/*
 * Shows the AI conversation about one question: a start button, a waiting line, the messages and a
 * bar for follow-up questions. setContext() stores the question and mode, and refresh() then
 * derives every widget's text and visibility from the chat held by deps_.chats. Buttons only pass
 * requests to that object; its changed signal brings the panel up to date, provided the id is that
 * of the current question. The panel itself keeps just the unsent drafts and a copy of the shown
 * texts. Until a question is set, or when there is no chats object, the actions and refresh() do
 * nothing.
 */
#include "banks/ui/bank_ai_panel.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/page_parts.h"
#include "kit/ui/widget_style.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::banks {

namespace {

// Wording that differs by bank kind. The instances are filled by position, so reordering these
// members means reordering all three initialisers.
struct AiTexts {
  QString quizWaiting, browseTitle, step1, step2, browseWaiting, browseLabel, browseHint;
};

// All three sets are built on the first call and live on, so callers may keep the reference.
const AiTexts& aiTexts(BankKind kind) {
  static const AiTexts ecg{QStringLiteral("AI 正在剖析错因与心电征象..."), QStringLiteral("AI 心电图 5 步顺推精读"),
                           QStringLiteral("① 心律与节律 ➔ ② 各波段间期测量 ➔ ③ 电轴与肥厚"),
                           QStringLiteral("④ 缺血与心律失常定位 ➔ ⑤ 临床用药拓展"),
                           QStringLiteral("AI 正在按心电 5 步法深入读图分析中..."), QStringLiteral("AI 心电精读解析"),
                           QStringLiteral("对该心电图有疑问？继续追问 AI...")};
  static const AiTexts atlas{QStringLiteral("AI 正在剖析错因与影像征象..."), QStringLiteral("AI 影像学 5 步顺推精读"),
                             QStringLiteral("① 影片类型 ➔ ② 检查部位 ➔ ③ 病变解剖"),
                             QStringLiteral("④ 特征性征象 ➔ ⑤ 临床与病理拓展"),
                             QStringLiteral("AI 正在按 5 步法深入阅片分析中..."), QStringLiteral("AI 影像精读解析"),
                             QStringLiteral("对该切片有疑问？继续追问 AI...")};
  static const AiTexts pathology{QStringLiteral("AI 正在剖析错因与病理镜下特征..."), QStringLiteral("AI 病理学 5 步顺推精读"),
                                 QStringLiteral("① 标本与切片类型 ➔ ② 低倍镜组织构型 ➔ ③ 高倍镜细胞异型性"),
                                 QStringLiteral("④ 间质与免疫反应 ➔ ⑤ 临床联系与鉴别"),
                                 QStringLiteral("AI 正在按病理 5 步法深入读片分析中..."), QStringLiteral("AI 病理精读解析"),
                                 QStringLiteral("对该病理切片有疑问？继续追问 AI...")};
  switch (kind) {
    case BankKind::Ecg: return ecg;
    case BankKind::Atlas: return atlas;
    case BankKind::Pathology: return pathology;
  }
  // Reached only by a value outside the listed kinds; the ECG wording then stands in.
  return ecg;
}

// A rounded bubble: neutral for the AI, tinted blue for the student.
class Bubble : public QWidget {
 public:
  Bubble(bool user, QWidget* parent) : QWidget(parent), user_(user) {}

 protected:
  // The style is read at each paint, so a changed theme shows with the next repaint and needs no
  // stored colours.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    QColor fill = user_ ? c.info : c.subtle;
    // The student's tint is translucent, stronger on dark backgrounds (22 %) than on light ones
    // (10 %). The AI fill keeps the alpha it comes with.
    if (user_) fill.setAlphaF(c.dark ? 0.22 : 0.10);
    // The half-pixel inset keeps the 1 wide border, which is centred on the path, inside the
    // widget instead of being cut off at the edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(path, fill);
    p.strokePath(path, QPen(c.dark ? c.cardBorder : QColor(0, 0, 0, 20), 1));
  }

 private:
  bool user_;
};

}  // namespace

// Creates the fixed widgets once and wires them up. Most texts and all visibility are left to
// refresh(), so the panel takes its proper shape with the first setContext().
BankAiPanel::BankAiPanel(BankKind kind, Deps deps, QWidget* parent) : QWidget(parent), kind_(kind), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("bankAiPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(8);

  auto* head = new QHBoxLayout();
  header_ = kit::cardText(QString(), this, 14, 700);
  header_->setObjectName(QStringLiteral("bankAiHeader"));
  kit::followTextColor(header_, [](const kit::KitStyle& s) { return s.colors.primaryText; });
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("bankAiRetry"));
  retry_->setFlat(true);
  retry_->setFont(kit::kitFont(12, 600));
  connect(retry_, &QPushButton::clicked, this, [this] { start(true); });
  head->addWidget(header_, 1);
  head->addWidget(retry_);
  column->addLayout(head);

  intro_ = kit::cardText(QString(), this, 12, 500, true);
  intro_->setObjectName(QStringLiteral("bankAiIntro"));
  intro_->setAlignment(Qt::AlignCenter);
  column->addWidget(intro_);
  start_ = new QPushButton(this);
  start_->setObjectName(QStringLiteral("bankAiStart"));
  start_->setFont(kit::kitFont(14, 700));
  start_->setMinimumHeight(40);
  connect(start_, &QPushButton::clicked, this, [this] { start(false); });
  column->addWidget(start_);
  waiting_ = kit::cardText(QString(), this, 13, 500, true);
  waiting_->setObjectName(QStringLiteral("bankAiWaiting"));
  waiting_->setAlignment(Qt::AlignCenter);
  column->addWidget(waiting_);

  messages_ = new QWidget(this);
  messageColumn_ = new QVBoxLayout(messages_);
  messageColumn_->setContentsMargins(0, 0, 0, 0);
  messageColumn_->setSpacing(8);
  column->addWidget(messages_);
  answering_ = kit::cardText(QString(), this, 12, 500, true);
  answering_->setObjectName(QStringLiteral("bankAiAnswering"));
  column->addWidget(answering_);

  inputBar_ = new QWidget(this);
  auto* bar = new QHBoxLayout(inputBar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(6);
  models_ = new QComboBox(inputBar_);
  models_->setObjectName(QStringLiteral("bankAiModel"));
  // The display name is only a label, and the id itself when no modelName callback is given. The
  // id goes in as item data, which is what the handler below and refresh() work with.
  for (const QString& id : {QStringLiteral("qwen-plus"), QStringLiteral("deepseek-chat")})
    models_->addItem(deps_.modelName ? deps_.modelName(id) : id, id);
  // activated fires for a choice by the user and not for setCurrentIndex(), so refresh() can
  // select the current model without writing it back.
  connect(models_, &QComboBox::activated, this, [this](int i) {
    if (deps_.chats) deps_.chats->setModel(models_->itemData(i).toString());
  });
  input_ = new QLineEdit(inputBar_);
  input_->setObjectName(QStringLiteral("bankAiInput"));
  // textEdited reports typing but not setText() or clear(). Loading another question's draft
  // therefore does not store it again.
  connect(input_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (question_) drafts_[question_->id] = t;
  });
  connect(input_, &QLineEdit::returnPressed, this, [this] { sendFollowUp(); });
  send_ = new QPushButton(QStringLiteral("↑"), inputBar_);
  send_->setObjectName(QStringLiteral("bankAiSend"));
  send_->setToolTip(QStringLiteral("发送"));
  send_->setFixedSize(36, 36);
  connect(send_, &QPushButton::clicked, this, [this] { sendFollowUp(); });
  bar->addWidget(models_);
  bar->addWidget(input_, 1);
  bar->addWidget(send_);
  column->addWidget(inputBar_);

  if (deps_.chats)
    connect(deps_.chats, &BankAiChats::changed, this, [this](const QString& id) {
      // News about another question is ignored here; setContext() refreshes when that question is
      // shown again.
      if (question_ && question_->id == id) refresh();
    });
}

void BankAiPanel::setContext(const BankQuestion& question, ExplanationKind kind, const QString& chosenLabel,
                             bool answeredCorrectly) {
  // Compared before question_ is overwritten. With the same id the input is left alone, so a
  // change of mode does not disturb typing. Otherwise the draft is loaded: leave A with "why"
  // typed, open B with an empty field, return to A and "why" is back.
  const bool same = question_ && question_->id == question.id;
  question_ = question;
  mode_ = kind;
  chosen_ = chosenLabel;
  correct_ = answeredCorrectly;
  // Each question keeps its own unsent text.
  if (!same) input_->setText(drafts_.value(question.id));
  refresh();
}

QStringList BankAiPanel::shownMessages() const { return shown_; }

// Sends the context of the last setContext() and changes no widget itself; the waiting state
// appears once the chat reports a change.
void BankAiPanel::start(bool retry) {
  if (!question_ || !deps_.chats) return;
  deps_.chats->explain(*question_, mode_, chosen_, correct_, retry);
}

void BankAiPanel::sendFollowUp() {
  if (!question_ || !deps_.chats) return;
  const QString text = input_->text();
  // Text of only spaces is refused, but accepted text goes out untrimmed. The loading test keeps a
  // second question from being sent while an answer is pending.
  if (text.trimmed().isEmpty() || deps_.chats->isLoading(question_->id)) return;
  // A copy, so it stays valid even if something triggered by followUp() replaces question_.
  const BankQuestion q = *question_;
  input_->clear();
  // clear() does not emit textEdited, so the stored draft has to be removed here or it would
  // return with the question.
  drafts_.remove(q.id);
  deps_.chats->followUp(q, text);
}

// Three flags decide the layout. Empty and idle shows the start button, plus the intro when
// browsing; empty and loading shows the waiting line; with messages present, loading adds the
// answering line and locks the input.
void BankAiPanel::refresh() {
  if (!question_ || !deps_.chats) return;
  const AiTexts& t = aiTexts(kind_);
  const bool quiz = mode_ == ExplanationKind::Quiz;
  const std::vector<AiMessage>& chat = deps_.chats->chat(question_->id);
  const bool loading = deps_.chats->isLoading(question_->id);
  const bool empty = chat.empty();

  header_->setText(quiz ? QStringLiteral("🧠 AI 试题深度解析") : empty ? t.browseTitle : QStringLiteral("✦ ") + t.browseLabel);
  retry_->setText(quiz ? QStringLiteral("⟳ 重新解析") : QStringLiteral("⟳ 重新讲解"));
  // With messages present, a quiz hides the button during loading, while browsing keeps it visible
  // but disabled.
  retry_->setVisible(!empty && (quiz ? !loading : true));
  retry_->setEnabled(!loading);
  intro_->setText(t.step1 + QLatin1Char('\n') + t.step2);
  intro_->setVisible(!quiz && empty && !loading);
  start_->setText(quiz ? QStringLiteral("⚡ 生成 AI 错因解析") : QStringLiteral("💡 一键生成 AI 精读讲解"));
  start_->setVisible(empty && !loading);
  waiting_->setText(quiz ? t.quizWaiting : t.browseWaiting);
  waiting_->setVisible(empty && loading);

  // takeAt() hands over the layout item, so it is deleted here. The widget is a separate object
  // and goes through deleteLater(), since a refresh may run while one of its children is still
  // handling a signal.
  while (QLayoutItem* item = messageColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  shown_.clear();
  for (const AiMessage& m : chat) {
    // Any role other than "user" is shown as the AI.
    const bool user = m.role == QLatin1String("user");
    shown_ << m.content;
    // In a quiz the student's follow-up is a bold line without a bubble, so the rest of the loop
    // body is skipped.
    if (user && quiz) {
      auto* line = kit::cardText(QStringLiteral("你的追问：") + m.content, messages_, 13, 700);
      messageColumn_->addWidget(line);
      continue;
    }
    auto* bubble = new Bubble(user, messages_);
    auto* inner = new QVBoxLayout(bubble);
    inner->setContentsMargins(12, 8, 12, 10);
    auto* titleRow = new QHBoxLayout();
    const QString title = user ? QStringLiteral("👤 你的追问") : quiz ? QStringLiteral("AI 考点解析") : QStringLiteral("🧠 ") + t.browseLabel;
    titleRow->addWidget(kit::cardText(title, bubble, 12, 700, true), 1);
    if (!user) {
      auto* copy = new QPushButton(QStringLiteral("复制"), bubble);
      copy->setObjectName(QStringLiteral("bankAiCopy"));
      copy->setFlat(true);
      copy->setFont(kit::kitFont(12, 600));
      // A drawn icon: the copy sign is missing from the usual fonts of a Linux desktop.
      copy->setIcon(QIcon(kit::kitIconPixmap(kit::KitIcon::Copy, 14, kit::styleFor(bubble).colors.textSecondary, devicePixelRatioF())));
      // The handler needs its own copy: m refers into the chat, which may have changed by the time
      // of the click. What reaches the clipboard is the Markdown source, not the rendered text.
      const QString text = m.content;
      connect(copy, &QPushButton::clicked, this, [this, text] {
        QGuiApplication::clipboard()->setText(text);
        if (deps_.notify) deps_.notify(QStringLiteral("已复制 AI 解析到剪贴板"));
      });
      titleRow->addWidget(copy);
    }
    inner->addLayout(titleRow);
    auto* body = new QLabel(bubble);
    body->setTextFormat(Qt::MarkdownText);
    body->setText(m.content);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setFont(kit::kitFont(13, 500));
    kit::followTextColor(body, [](const kit::KitStyle& s) { return s.colors.text; });
    inner->addWidget(body);
    messageColumn_->addWidget(bubble);
  }
  messages_->setVisible(!empty);
  answering_->setText(quiz ? QStringLiteral("AI 正在回答追问...") : QStringLiteral("AI 正在思考追问..."));
  answering_->setVisible(!empty && loading);

  // The browse intro and its waiting view have no input bar.
  inputBar_->setVisible(quiz || !empty);
  input_->setPlaceholderText(quiz ? QStringLiteral("对错因有疑问？追问 AI...") : t.browseHint);
  input_->setEnabled(!loading);
  send_->setEnabled(!loading);
  // findData() gives -1 for a model that is not in the list; the box then keeps its present
  // selection.
  const int at = models_->findData(deps_.chats->model());
  if (at >= 0) models_->setCurrentIndex(at);
}

}  // namespace hz::banks

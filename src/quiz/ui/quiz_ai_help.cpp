/*
 * Draws and runs the AI aids for a question: an examiner's report fetched by one request, and a
 * follow-up chat. QuestionAiHelp holds the state in hashes and sets keyed by question id, and
 * AiHelpSection redraws itself from there. A click or Return calls the help object, which marks
 * the question busy, emits questionChanged and spawns a coroutine in scope_. Once the reply or a
 * failure is in, the coroutine stores the outcome, clears the mark and emits again. State is
 * changed before the signal goes out, because render reads it back during the emit.
 */
#include "quiz/ui/quiz_ai_help.h"

#include "base/json.h"
#include "base/log.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/widget_style.h"
#include "richtext/ui/rich_text_views.h"

#include <QClipboard>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace hz::quiz {

namespace {

// Replies are shown, never followed: a link in them stays inert.
void aiHelpIgnoreLink(const QString&, const QString& href, const QString&) {
  base::logLine(QStringLiteral("[QuizAiHelp] 链接未打开: ") + href);
}

// Sets `present` to false when the reply is no object or its content is missing or null. Content
// that is there but empty leaves it true, so a caller can tell the two apart although both give an
// empty string.
QString aiHelpReplyText(const base::Json& reply, bool* present) {
  *present = reply.is_object() && reply.contains("content") && !reply["content"].is_null();
  if (!*present) return {};
  return base::jsonValueText(reply["content"]);
}

base::Json aiHelpMessage(const char* role, const QString& content) {
  return base::Json{{"role", role}, {"content", base::toStd(content)}};
}

// A rounded panel: filled with `fill` (if valid) and edged with `border` (if valid).
QFrame* aiHelpPanel(const char* name, const QColor& fill, const QColor& border, double radius, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  kit::BoxLook look;
  // A default QColor() is invalid, so passing one leaves that part of the look unset: the input
  // bar has an edge and no fill, the chat bubbles a fill and no edge.
  if (fill.isValid()) look.fill = kit::fixedColor(fill);
  if (border.isValid()) look.border = kit::fixedColor(border);
  look.radius = radius;
  kit::useBoxLook(f, look);
  return f;
}

// A dot that pulses while a reply is awaited.
QLabel* aiHelpPulse(QWidget* parent) {
  auto* dot = new QLabel(QStringLiteral("●"), parent);
  kit::setTextColor(dot, QColor(0x25, 0x63, 0xEB));
  auto* effect = new QGraphicsOpacityEffect(dot);
  dot->setGraphicsEffect(effect);
  auto* pulse = new QPropertyAnimation(effect, "opacity", dot);
  // Opacity runs from 0.3 to 1.0 at 600 ms and back to 0.3 at 1200 ms. Start and end are equal, so
  // the endless loop shows no jump. The effect and the animation are children of the dot and go
  // with it.
  pulse->setStartValue(0.3);
  pulse->setKeyValueAt(0.5, 1.0);
  pulse->setEndValue(0.3);
  pulse->setDuration(1200);
  pulse->setLoopCount(-1);
  pulse->start();
  return dot;
}


// The arbitration and the chat of one question, drawn from what the help object holds.
class AiHelpSection : public QWidget {
 public:
  // Keeps its own copy of the question, since clicks and signals use it long after the caller's
  // reference may be gone. The input bar is built before the connections and before the first
  // render, which read modelLabel_ and input_.
  AiHelpSection(QuestionAiHelp* help, QuizQuestion question, QWidget* parent)
      : QWidget(parent), help_(help), question_(std::move(question)) {
    setObjectName(QStringLiteral("aiHelpSection"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(12);
    arbitration_ = new QVBoxLayout;
    v->addLayout(arbitration_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("aiHelpDivider"));
    v->addWidget(divider);
    messages_ = new QVBoxLayout;
    messages_->setSpacing(8);
    v->addLayout(messages_);
    v->addWidget(buildInputBar());
    // One help object serves the sections of several questions, so a change to another question's
    // id is ignored here.
    connect(help_, &QuestionAiHelp::questionChanged, this, [this](const QString& id) {
      if (id == question_.id) render();
    });
    connect(help_, &QuestionAiHelp::modelChanged, this, [this](const QString& id) { modelLabel_->setText(pickerText(id)); });
    render();
  }

 private:
  QString pickerText(const QString& modelId) const { return help_->modelName(modelId) + QStringLiteral(" ▾"); }

  QWidget* buildInputBar() {
    auto* bar = aiHelpPanel("aiChatInputBar", QColor(), QColor(128, 128, 128, 89), 14, this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 4, 4, 4);
    modelLabel_ = new QLabel(pickerText(help_->selectedModel()));
    modelLabel_->setObjectName(QStringLiteral("aiModelName"));
    QList<kit::GlassDropdownItem> items;
    for (const QString& id : QuestionAiHelp::modelChoices()) items.append(kit::GlassDropdownItem{id, help_->modelName(id), {}, {}, {}});
    auto* picker = new kit::GlassDropdownButton(items, help_->selectedModel(), modelLabel_);
    picker->setObjectName(QStringLiteral("aiModelPicker"));
    // The choice goes to the help object, whose modelChanged then updates the label and the
    // picker. As the model is shared, picking one for this question picks it for the others too.
    connect(picker, &kit::GlassDropdownButton::changed, this, [this, picker](const QVariant& value) {
      picker->setValue(value);
      help_->setSelectedModel(value.toString());
    });
    connect(help_, &QuestionAiHelp::modelChanged, picker, [picker](const QString& id) { picker->setValue(id); });
    h->addWidget(picker);
    input_ = new QLineEdit(bar);
    input_->setObjectName(QStringLiteral("aiChatInput"));
    input_->setPlaceholderText(QStringLiteral("对题目或解析有疑问？继续追问..."));
    input_->setFrame(false);
    // A section built again for the same question starts with the text typed before. It is filled
    // in before textChanged is connected, so this does not write the draft back.
    input_->setText(help_->draft(question_.id));
    // Typing goes straight into the stored draft, and sendChat reads that draft, not this field.
    // setDraft emits nothing, so a keystroke does not redraw the section.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& t) { help_->setDraft(question_.id, t); });
    connect(input_, &QLineEdit::returnPressed, this, [this] { help_->sendChat(question_); });
    h->addWidget(input_, 1);
    auto* send = new QPushButton(QStringLiteral("↑"), bar);
    send->setObjectName(QStringLiteral("aiChatSend"));
    send->setFixedSize(32, 32);
    kit::useFilledButton(send, kit::fixedColor(QColor(0x25, 0x63, 0xEB)), 16, QMargins(), kit::fixedColor(Qt::white));
    kit::setFontWeight(send, QFont::Bold);
    connect(send, &QPushButton::clicked, this, [this] { help_->sendChat(question_); });
    h->addWidget(send);
    return bar;
  }

  // Rebuilds the report area and the message list from the help object's current state; the input
  // bar is kept, so the field stays in place across redraws.
  void render() {
    const QString id = question_.id;
    // Set just when the texts differ, because setText moves the cursor to the end. This is also
    // what empties the field after a send, as sendChat clears the draft and then emits.
    if (input_->text() != help_->draft(id)) input_->setText(help_->draft(id));
    // render can run inside the clicked handler of a button it is about to remove: the arbitration
    // button calls callArbitration, which emits questionChanged at once. The old widgets must
    // therefore outlive this call.
    kit::clearLayoutLater(arbitration_);
    const QString report = help_->arbitrationReport(id);
    // A running request comes before a stored report, and the button appears when there is
    // neither. After a failed request no report is stored, so the button returns and the user can
    // try again.
    if (help_->isArbitrating(id)) {
      auto* panel = aiHelpPanel("aiArbitrationRunning", QColor(37, 99, 235, 20), QColor(), 12, this);
      auto* h = new QHBoxLayout(panel);
      h->addWidget(aiHelpPulse(panel));
      auto* text = new QLabel(QStringLiteral("AI 考官正在调取人卫考纲与最新临床指南进行深度仲裁与题眼透视..."));
      text->setWordWrap(true);
      h->addWidget(text, 1);
      arbitration_->addWidget(panel);
    } else if (!report.isEmpty()) {
      auto* panel = aiHelpPanel("aiArbitrationReport", QColor(), QColor(37, 99, 235, 89), 12, this);
      auto* v = new QVBoxLayout(panel);
      auto* head = new QHBoxLayout;
      auto* title = new QLabel(QStringLiteral("⚖ AI 考官 · 考题深度仲裁"));
      kit::setFontWeight(title, QFont::Bold);
      head->addWidget(title, 1);
      auto* copy = new QPushButton(QStringLiteral("复制仲裁"));
      copy->setObjectName(QStringLiteral("aiCopyArbitration"));
      copy->setFlat(true);
      // The report is captured by value, so the button copies the text its panel shows, whatever
      // the help object holds by then.
      connect(copy, &QPushButton::clicked, this, [this, report] {
        help_->copyText(report, QStringLiteral("已复制仲裁报告到剪贴板"), kit::AppToast::kDefaultMs);
      });
      head->addWidget(copy);
      v->addLayout(head);
      auto* body = new richtext::ColoredMarkdownBody(report, true, std::nullopt, aiHelpIgnoreLink);
      body->setObjectName(QStringLiteral("aiArbitrationText"));
      v->addWidget(body);
      arbitration_->addWidget(panel);
    } else {
      auto* button = new QPushButton(QStringLiteral("呼叫执考 AI 考官 · 深度仲裁"), this);
      button->setObjectName(QStringLiteral("aiArbitrate"));
      button->setMinimumHeight(40);
      kit::BoxLook look;
      look.fill = kit::fixedColor(QColor(0x4F, 0x46, 0xE5));
      look.fillEnd = kit::fixedColor(QColor(0x25, 0x63, 0xEB));
      look.horizontalGradient = true;
      look.text = kit::fixedColor(Qt::white);
      look.radius = 12;
      kit::useBoxLook(button, look);
      button->setCursor(Qt::PointingHandCursor);
      kit::setFontWeight(button, QFont::Bold);
      connect(button, &QPushButton::clicked, this, [this] { help_->callArbitration(question_); });
      arbitration_->addWidget(button);
    }

    kit::clearLayoutLater(messages_);
    // chat() returns a copy of the list, so the messages live until this loop ends and no longer.
    // A handler that needs the text later has to hold its own copy, as `text` does below.
    for (const AiChatMessage& m : help_->chat(id)) {
      const bool mine = m.role == QLatin1String("user");
      auto* bubble = aiHelpPanel(mine ? "aiChatUser" : "aiChatAssistant",
                                 mine ? QColor(37, 99, 235, 31) : QColor(128, 128, 128, 26), QColor(), 12, this);
      auto* v = new QVBoxLayout(bubble);
      if (!mine) {
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("✨ AI 追问解析")), 1);
        auto* copy = new QPushButton(QStringLiteral("复制"));
        copy->setObjectName(QStringLiteral("aiCopyMessage"));
        copy->setFlat(true);
        const QString text = m.content;
        connect(copy, &QPushButton::clicked, this, [this, text] {
          help_->copyText(text, QStringLiteral("已复制 AI 答案到剪贴板"), 1000);
        });
        head->addWidget(copy);
        v->addLayout(head);
      }
      auto* body = new richtext::ColoredMarkdownBody(m.content, true, std::nullopt, aiHelpIgnoreLink);
      body->setObjectName(QStringLiteral("aiChatText"));
      v->addWidget(body);
      messages_->addWidget(bubble);
    }
    // The waiting row comes last, under the user's message that was just added.
    if (help_->isChatting(id)) {
      auto* thinking = new QWidget(this);
      thinking->setObjectName(QStringLiteral("aiChatThinking"));
      auto* row = new QHBoxLayout(thinking);
      row->setContentsMargins(4, 0, 0, 0);
      row->addWidget(aiHelpPulse(thinking));
      row->addWidget(new QLabel(QStringLiteral("AI 正在思考..."), thinking), 1);
      messages_->addWidget(thinking);
    }
  }

  QPointer<QuestionAiHelp> help_;
  QuizQuestion question_;
  QVBoxLayout* arbitration_ = nullptr;
  QVBoxLayout* messages_ = nullptr;
  QLabel* modelLabel_ = nullptr;
  QLineEdit* input_ = nullptr;
};

}  // namespace

QStringList QuestionAiHelp::modelChoices() { return {QStringLiteral("qwen-plus"), QStringLiteral("deepseek-chat")}; }

// The base class is built without a parent, so the parent is set here; it then owns this object
// and ends it together with its pending requests.
QuestionAiHelp::QuestionAiHelp(Deps deps, QObject* parent) : deps_(std::move(deps)) {
  setParent(parent);
  setObjectName(QStringLiteral("quizAiHelp"));
}

// Makes a new widget on each call. Report, chat and draft stay in this object, so a section made
// later for the same question shows them again.
QWidget* QuestionAiHelp::sectionFor(const QuizQuestion& question, QWidget* parent) {
  return new AiHelpSection(this, question, parent);
}

// Two options labelled A and B with texts x and y give "A. x", a line break and "B. y", with no
// break at the end. No options give an empty string.
QString QuestionAiHelp::optionLines(const QuizQuestion& question) {
  QStringList lines;
  for (const QuizOption& o : question.options) lines << o.label + QStringLiteral(". ") + o.text;
  return lines.join(QLatin1Char('\n'));
}

QString QuestionAiHelp::arbitrationPrompt(const QuizQuestion& q) {
  QStringList lines;
  lines << QStringLiteral("你作为国家医学考试中心命题组资深医学专家与执考考官，请对本道执业医师模拟题进行深度仲裁与考评。")
        << QStringLiteral("【题目】") + q.questionText << QStringLiteral("【选项】");
  // Without options the line is left out altogether; adding an empty string to the list would put
  // a blank line under the heading.
  if (!q.options.empty()) lines << optionLines(q);
  lines << QStringLiteral("【官方参考答案】") + q.correctAnswer << QStringLiteral("【原拟解析】") + q.aiExplanation << QString()
        << QStringLiteral("请严格按以下 4 个维度进行深度仲裁与临床拆解：")
        << QStringLiteral("1. 🎯【考纲与考查维度】：该题在国家执业医师考试大纲中的具体系统定位、核心考点分值权重。")
        << QString::fromUtf8("2. \U0001F441\uFE0F【题眼与临床思维】：题干中隐藏的核心“题眼”（如年龄、典型症状、体征、特征性辅助检查），以及临床首选诊断与处理路径。")
        << QString::fromUtf8("3. \u2696\uFE0F【争议与干扰项剖析】：考生最易误选哪个干扰项？剖析该干扰项的致命诱导逻辑。若存在最新临床指南（如人卫第10版/中华医学会最新指南）与经典考点的更新或争议，请做出专业澄清。")
        << QStringLiteral("4. 💡【考官避坑口诀】：提炼 1-2 句高凝练度、朗朗上口的速记口诀，助力考生考场秒杀同类题。");
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The text of the system message that opens each chat request. Unlike the arbitration prompt, the
// first option stands on the same line as its heading, and the heading stays with nothing after it
// when there are no options.
QString QuestionAiHelp::chatContext(const QuizQuestion& q) {
  return QStringList{QStringLiteral("你是一个专业的医学助手。用户正在做题，题目如下："),
                     QStringLiteral("【题目】") + q.questionText,
                     QStringLiteral("【选项】") + optionLines(q),
                     QStringLiteral("【正确答案】") + q.correctAnswer,
                     QStringLiteral("【解析】") + q.aiExplanation,
                     QStringLiteral("请基于上述题目上下文回答用户的追问。")}
      .join(QLatin1Char('\n'));
}

void QuestionAiHelp::setSelectedModel(const QString& modelId) {
  // Stops the round trip: modelChanged sets the picker's value, and if that reports a change with
  // the same id, it ends here.
  if (modelId == model_) return;
  model_ = modelId;
  Q_EMIT modelChanged(model_);
}

// Falls back to the id itself when no name function is set or it knows no name, so the picker does
// not show a blank entry.
QString QuestionAiHelp::modelName(const QString& modelId) const {
  const QString name = deps_.modelName ? deps_.modelName(modelId) : QString();
  return name.isEmpty() ? modelId : name;
}

void QuestionAiHelp::copyText(const QString& text, const QString& notice, int durationMs) {
  QGuiApplication::clipboard()->setText(text);
  if (deps_.toast) deps_.toast(notice, kit::ToastKind::Success, durationMs);
}

// A second call for a question whose request is still running does nothing. The mark is set before
// the signal, so the redraw already shows the running panel and no button to press again.
void QuestionAiHelp::callArbitration(const QuizQuestion& question) {
  if (arbitrating_.contains(question.id)) return;
  arbitrating_.insert(question.id);
  Q_EMIT questionChanged(question.id);
  scope_.spawn(runArbitration(question));
}

// Takes the question by value: the coroutine is suspended while it waits, and a reference to the
// caller's question could be dead when it resumes.
base::Task<> QuestionAiHelp::runArbitration(QuizQuestion question) {
  QString failure;
  try {
    // Thrown into the catch below, so a missing service ends the same way as a failed request: the
    // mark is cleared and the toast shown.
    if (!deps_.ai) throw std::runtime_error("AI 服务不可用");
    base::Json messages = base::Json::array({aiHelpMessage("user", arbitrationPrompt(question))});
    const base::Json reply = co_await deps_.ai->sendMessage(deps_.askConsent, std::move(messages), model_, true);
    bool present = false;
    const QString text = aiHelpReplyText(reply, &present);
    // A reply without content stores a fixed notice as the report. Content that is an empty string
    // is stored as it is, and render then offers the button again because the report is empty.
    reports_.insert(question.id, present ? text : QStringLiteral("仲裁返回为空"));
    arbitrating_.remove(question.id);
    Q_EMIT questionChanged(question.id);
    co_return;
  } catch (const std::exception& e) {
    // The message is copied out because the exception and its text end with the catch block. The
    // lines after it run just for failures, as success has already returned.
    failure = QString::fromUtf8(e.what());
  }
  arbitrating_.remove(question.id);
  Q_EMIT questionChanged(question.id);
  if (deps_.toast) deps_.toast(QStringLiteral("AI 仲裁请求失败: ") + failure, kit::ToastKind::Error, kit::AppToast::kDefaultMs);
}

// Takes the draft, trimmed, as the next user message and sends the whole chat so far. The first
// send carries two messages, system and user; the next one, after an answer, carries four: system,
// user, assistant, user.
void QuestionAiHelp::sendChat(const QuizQuestion& question) {
  const QString text = drafts_.value(question.id).trimmed();
  if (text.isEmpty()) return;
  drafts_.insert(question.id, QString());
  // operator[] starts an empty chat for a new question. The reference is good until the hash
  // changes, so the message list is built from it before the signal and the spawn.
  std::vector<AiChatMessage>& list = chats_[question.id];
  list.push_back({QStringLiteral("user"), text});
  chatting_.insert(question.id);
  // The question's context is built afresh for each request and not kept in the chat, so it does
  // not appear as a bubble.
  base::Json messages = base::Json::array({aiHelpMessage("system", chatContext(question))});
  for (const AiChatMessage& m : list) messages.push_back(aiHelpMessage(m.role.toUtf8().constData(), m.content));
  Q_EMIT questionChanged(question.id);
  scope_.spawn(runChat(question, std::move(messages)));
}

// Sends the messages as they were put together in sendChat; what is typed or sent while this waits
// does not alter them.
base::Task<> QuestionAiHelp::runChat(QuizQuestion question, base::Json messages) {
  QString text;
  try {
    if (!deps_.ai) throw std::runtime_error("AI 服务不可用");
    const base::Json reply = co_await deps_.ai->sendMessage(deps_.askConsent, std::move(messages), model_, true);
    bool present = false;
    text = aiHelpReplyText(reply, &present);
  } catch (const std::exception& e) {
    // The service reports its failures as replies; anything else is shown the same way.
    text = QString::fromUtf8(e.what());
  }
  // The chat is looked up again by id, since the hash may have changed during the wait. An error
  // text is stored as an assistant message like an answer, so it stays in the chat and goes along
  // with the next request.
  chats_[question.id].push_back({QStringLiteral("assistant"), text});
  chatting_.remove(question.id);
  Q_EMIT questionChanged(question.id);
}

}  // namespace hz::quiz

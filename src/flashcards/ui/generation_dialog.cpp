/*
 * Lets the user choose how flashcards are made, makes them and passes them to a preview.
 * runFlashcardGeneration drives the path: showFlashcardDialog yields a mode and a prompt, the mode
 * selects the AI or the local callback, and generatedCards turns the JSON of either into cards
 * with fresh ids. FlashcardDialog holds the mode as a string and redraws from it in refresh. The
 * run is a coroutine, so the context widget can vanish while it waits and is checked again after
 * each wait.
 */
#include "flashcards/ui/generation_dialog.h"

#include "kit/ui/widget_style.h"

#include "base/json.h"
#include "base/log.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "seams/core/not_available.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QUuid>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// Compared as plain strings: modeCard and runFlashcardGeneration test only for "ai" and take any
// other value as local.
const QString kLocalMode = QStringLiteral("local");
const QString kAiMode = QStringLiteral("ai");

QLabel* dialogText(const QString& text, int pixelSize, bool bold, QWidget* parent) {
  QLabel* l = kit::sizedLabel(text, pixelSize, bold, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

FlashcardDialog::FlashcardDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FlashcardDialog"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(dialogText(QStringLiteral("选择生成方式"), 13, true, this));
  localCard_ = buildModeCard(kLocalMode, QStringLiteral("快速抽取 (本地规则)"), QStringLiteral("免费、瞬间完成，按标题和表格结构提取。"));
  aiCard_ = buildModeCard(kAiMode, QStringLiteral("AI 智能生成 (需联网)"), QStringLiteral("更连贯、人性化的问答，耗时较长。"));
  v->addWidget(localCard_);
  v->addWidget(aiCard_);

  aiPart_ = new QWidget(this);
  aiPart_->setObjectName(QStringLiteral("flashcardAiPart"));
  auto* ai = new QVBoxLayout(aiPart_);
  ai->setContentsMargins(0, 4, 0, 0);
  auto* row = new QFrame(aiPart_);
  row->setFrameShape(QFrame::StyledPanel);
  auto* rowLayout = new QHBoxLayout(row);
  auto* texts = new QVBoxLayout();
  texts->addWidget(dialogText(QStringLiteral("使用 DeepSeek 模型"), 13, true, row));
  texts->addWidget(dialogText(QStringLiteral("开启后使用 DeepSeek 深度生成，否则使用默认的基础模型。"), 11, false, row));
  deepSeek_ = new QCheckBox(row);
  deepSeek_->setObjectName(QStringLiteral("flashcardDeepSeek"));
  deepSeek_->setChecked(true);
  rowLayout->addLayout(texts, 1);
  rowLayout->addWidget(deepSeek_);
  ai->addWidget(row);
  ai->addWidget(dialogText(QStringLiteral("自定义提示词 (可选)"), 13, true, aiPart_));
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("例如：请侧重于疾病的病因和发病机制...");
  o.maxLines = 3;
  prompt_ = new kit::AppGlassTextField(o, aiPart_);
  prompt_->setObjectName(QStringLiteral("flashcardPrompt"));
  ai->addWidget(prompt_);
  v->addWidget(aiPart_);
  // Built before it joins its dialog: the chosen card's tint follows the theme once it is there.
  kit::onThemeChange(this, [this] { refresh(); });
}

// The mark stays without text until refresh runs. Both cards use the same object names for title
// and mark, so a search for them has to start at one card, as refresh does.
QWidget* FlashcardDialog::buildModeCard(const QString& value, const QString& title, const QString& description) {
  auto* card = new kit::TapCard([this, value] { setMode(value); }, this);
  card->setFrameShape(QFrame::StyledPanel);
  card->setObjectName(QStringLiteral("flashcardMode_") + value);
  auto* h = new QHBoxLayout(card);
  auto* texts = new QVBoxLayout();
  auto* t = dialogText(title, 14, true, card);
  t->setObjectName(QStringLiteral("flashcardModeTitle"));
  texts->addWidget(t);
  texts->addWidget(dialogText(description, 12, false, card));
  auto* mark = new QLabel(card);
  mark->setObjectName(QStringLiteral("flashcardModeMark"));
  h->addLayout(texts, 1);
  h->addWidget(mark);
  return card;
}

QWidget* FlashcardDialog::modeCard(const QString& mode) const { return mode == kAiMode ? aiCard_ : localCard_; }

void FlashcardDialog::setMode(const QString& mode) {
  mode_ = mode;
  refresh();
}

bool FlashcardDialog::deepSeek() const { return deepSeek_->isChecked(); }

FlashcardRequest FlashcardDialog::request() const { return FlashcardRequest{mode_, prompt_->text()}; }

// Sets both cards in full from mode_ and the current theme, so it may run any number of times,
// after a tap or a theme change alike.
void FlashcardDialog::refresh() {
  for (QWidget* card : {localCard_, aiCard_}) {
    const bool chosen = card == modeCard(mode_);
    card->setProperty("selected", chosen);
    if (auto* mark = card->findChild<QLabel*>(QStringLiteral("flashcardModeMark"))) mark->setText(chosen ? QStringLiteral("●") : QStringLiteral("○"));
    QPalette p = card->palette();
    // The chosen card is tinted with the theme colour over the card, in either theme (a
    // lightened highlight would be a pale fill under the dark theme's white text).
    const kit::KitColors c = kit::styleFor(this).colors;
    const QColor chosenFill = kit::blendOver(kit::withAlpha(c.primary, c.dark ? 0.24 : 0.12), c.card);
    p.setColor(QPalette::Window, chosen ? chosenFill : palette().color(QPalette::Window));
    // Only the chosen card fills its background; the other gets the dialog's own window colour
    // back, which removes a tint left from an earlier choice.
    card->setAutoFillBackground(chosen);
    card->setPalette(p);
  }
  // Leaving the AI mode hides its part and keeps what was set there.
  aiPart_->setVisible(mode_ == kAiMode);
}

base::Task<std::optional<FlashcardRequest>> showFlashcardDialog(QWidget* context) {
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) {
    auto* content = new FlashcardDialog();
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* start = new kit::AppGlassDialogAction(
        QStringLiteral("开始生成"),
        [r, content] {
          // The fields are read before closing, since content is part of the dialog that closes.
          const FlashcardRequest req = content->request();
          r->close(QVariant(QVariantMap{{QStringLiteral("mode"), req.mode}, {QStringLiteral("prompt"), req.prompt}}));
        },
        true);
    start->setObjectName(QStringLiteral("flashcardStart"));
    return new kit::AppGlassAlertDialog(QStringLiteral("生成闪卡"), content, QList<QWidget*>{cancel, start});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // Only the start button closes with a map. Cancelling and dismissing end here with nullopt, so a
  // returned request means the user started the run.
  if (!answer || answer->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  co_return FlashcardRequest{m.value(QStringLiteral("mode")).toString(), m.value(QStringLiteral("prompt")).toString()};
}

// Of a list holding the number 5, a map that fromJson throws on, a map whose answer is only spaces
// and a complete map, just the last becomes a card. Kept cards stay in list order; anything but an
// array gives none.
std::vector<review::RecallItem> generatedCards(const base::Json& list, base::Timestamp now) {
  std::vector<review::RecallItem> out;
  if (!list.is_array()) return out;
  for (const base::Json& map : list) {
    if (!map.is_object()) continue;
    review::RecallItem card;
    // Caught per map, so one unreadable card does not cost the rest.
    try {
      card = review::RecallItem::fromJson(map);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[FlashcardGeneration] 跳过无法读取的闪卡: ") + QString::fromUtf8(e.what()));
      continue;
    }
    // Trimming serves only this test; the stored text keeps its spaces.
    if (card.question.trimmed().isEmpty() || card.answer.trimmed().isEmpty()) continue;
    // Replaces any id from the map, which also separates repeats within one list; the preview
    // selects cards by id, so equal ids would be ticked together.
    card.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    card.nextReview = now;
    out.push_back(std::move(card));
  }
  return out;
}

base::Task<> runFlashcardGeneration(QWidget* context, QString mapText, FlashcardGeneration g) {
  QPointer<QWidget> alive(context);
  auto toast = [&g](const QString& text, kit::ToastKind kind) {
    if (g.toast) g.toast(text, kind);
  };
  const std::optional<FlashcardRequest> request = co_await showFlashcardDialog(context);
  if (!request || !alive) co_return;
  toast(QStringLiteral("正在处理，请稍候..."), kit::ToastKind::Normal);

  std::vector<review::RecallItem> cards;
  if (request->mode == kAiMode) {
    if (!g.generateAi) {
      toast(seams::notAvailableYet(QStringLiteral("AI 智能生成")), kit::ToastKind::Normal);
      co_return;
    }
    QPointer<kit::GlassDialogRoute> progress = kit::openAppGlassDialog(
        context,
        [](kit::GlassDialogRoute&) {
          auto* box = new QWidget();
          box->setObjectName(QStringLiteral("flashcardProgress"));
          auto* v = new QVBoxLayout(box);
          auto* bar = new QProgressBar(box);
          // A minimum and maximum of 0 make the bar show a busy state, as the length of the wait
          // is unknown.
          bar->setRange(0, 0);
          v->addWidget(bar);
          v->addWidget(dialogText(QStringLiteral("AI 正在生成闪卡，请稍候..."), 13, false, box));
          return new kit::AppGlassAlertDialog(QStringLiteral("生成闪卡"), box, QList<QWidget*>{});
        },
        false);
    // The failure is carried out of the catch block as text, so one line closes the progress
    // dialog for success and failure alike.
    QString error;
    try {
      const QString text = co_await g.generateAi(request->prompt, mapText);
      const std::optional<base::Json> list = base::parseJson(text);
      // Unparsable text and JSON of another shape end like a failed AI call: {"cards": []} throws
      // here, while [] passes and ends at the empty check below.
      if (!list || !list->is_array()) throw std::runtime_error("解析生成的闪卡失败，请重试");
      cards = generatedCards(*list, g.now);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // Closed before the check of the context, so a vanished caller leaves no progress dialog
    // behind; the QPointer covers a dialog already destroyed.
    if (progress) progress->close();
    if (!alive) co_return;
    if (!error.isEmpty()) {
      toast(QStringLiteral("AI生成失败: ") + error, kit::ToastKind::Error);
      co_return;
    }
  } else {
    if (!g.generateLocal) {
      toast(seams::notAvailableYet(QStringLiteral("快速抽取")), kit::ToastKind::Normal);
      co_return;
    }
    // Nothing is awaited on this way, so the context needs no second check.
    cards = generatedCards(g.generateLocal(), g.now);
  }
  if (cards.empty()) {
    toast(QStringLiteral("未找到可以生成闪卡的重点内容"), kit::ToastKind::Warning);
    co_return;
  }
  if (g.openPreview) g.openPreview(std::move(cards));
}

}  // namespace hz::flashcards

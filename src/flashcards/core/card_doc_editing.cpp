/*
 * Turns the open card document's fields into JSON draft text and back, computes the toolbar's text
 * edits, and carries a draft into the card store. A save reads the draft, fills in a default title
 * and category, parses the content into cards, then hands document and cards to the service
 * together. CardDocReparser keeps the cards of the open text current: schedule() restarts a
 * debounce, start() reads the text once it ends, and a single run() coroutine parses until the
 * last parsed input equals the newest one.
 */
#include "flashcards/core/card_doc_editing.h"

#include "base/await.h"
#include "base/json.h"
#include "base/lanes.h"
#include "flashcards/core/flashcard_doc.h"
#include "flashcards/core/flashcard_service.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <stdexcept>

namespace hz::flashcards {

editing::DocumentKind cardDocKind() {
  return {QStringLiteral("flashcard_doc"), QStringLiteral("flashcard_doc"), QStringLiteral("闪卡笔记"),
          QStringLiteral("Flashcard")};
}

QString cardDocSampleText() {
  return QStringLiteral(
      "# 示例大纲\n"
      "\n"
      "## 核心概念\n"
      "hypertension <=> 高血压\n"
      "mitochondria == 线粒体，细胞内有氧呼吸产生 ATP 的能量工厂\n"
      "\n"
      "## 重点填空\n"
      "呼吸衰竭是指海平面静息状态下，PaO2 < {{60mmHg}}，伴或不伴 PaCO2 > {{50mmHg}}。\n"
      "心肌梗死最常见的冠状动脉闭塞部位是{{前降支}}。\n");
}

QString newCardDocId(std::int64_t msSinceEpoch) { return QStringLiteral("doc_") + QString::number(msSinceEpoch); }

QString effectiveCardDocTitle(const QString& typed) {
  const QString t = typed.trimmed();
  return t.isEmpty() ? kUntitledDoc : t;
}

// Trimming only decides whether the category is blank; a category such as " Heart " is returned
// with its spaces.
QString effectiveCardDocCategory(const QString& category) {
  // "全部" only names every category in lists; a document never belongs to it.
  if (category.trimmed().isEmpty() || category == kAllCategories) return kUncategorised;
  return category;
}

// CardDocument::markSaved compares these texts to find the saved step, so equal fields must give
// equal text; anything variable added here, such as a time, would break that match.
QString cardDocDraftText(const CardDocDraft& draft) {
  base::Json j = base::Json::object();
  j["id"] = base::toStd(draft.id);
  j["title"] = base::toStd(draft.title);
  j["category"] = base::toStd(draft.category);
  j["content"] = base::toStd(draft.content);
  return base::dumpJsonText(j);
}

CardDocDraft readCardDocDraft(const QString& text) {
  const std::optional<base::Json> j = base::parseJsonObject(text);
  if (!j) throw std::invalid_argument("the draft is not a JSON object");
  // A missing or null member reads as empty, while one of another type throws:
  // {"id":"doc_1","title":null} gives three empty fields, {"title":5} is refused.
  const auto member = [&j](const char* key) -> QString {
    const auto it = j->find(key);
    if (it == j->end() || it->is_null()) return {};
    if (!it->is_string()) throw std::invalid_argument(std::string("the draft's ") + key + " is not a text");
    return base::toQt(it->get<std::string>());
  };
  return CardDocDraft{member("id"), member("title"), member("category"), member("content")};
}

SyntaxInsertion cardSyntaxInsertion(const QString& text, int selectionStart, int selectionEnd, const QString& syntax,
                                    int cursorOffset) {
  const int length = static_cast<int>(text.size());
  // A reversed or empty range counts as no selection, and a negative start (no caret) puts the
  // syntax at the end of the text.
  if (selectionStart < 0 || selectionEnd <= selectionStart) {
    const int at = selectionStart < 0 ? length : std::min(selectionStart, length);
    // With the caret at 4, "{{}}" and an offset of -2 give 4 + 4 - 2 = 6, between the two brace
    // pairs. The clamp keeps the caret inside the text as it will be after the insertion.
    const int caret = std::clamp(at + static_cast<int>(syntax.size()) + cursorOffset, 0, length + static_cast<int>(syntax.size()));
    return {at, at, syntax, caret};
  }
  const int end = std::min(selectionEnd, length);
  const QString selected = text.mid(selectionStart, end - selectionStart);
  const QString replacement = syntax == QLatin1String("{{}}")
                                  ? QString(QStringLiteral("{{") + selected + QStringLiteral("}}"))
                                  : QString(selected + QLatin1Char(' ') + syntax + QLatin1Char(' '));
  // With a selection `cursorOffset` plays no part: "ATP" becomes "{{ATP}}" and the caret lands 7
  // characters after the start, behind the closing braces.
  return {selectionStart, end, replacement, selectionStart + static_cast<int>(replacement.size())};
}

// The positions are valid only for the text the insertion was computed from. When start equals end
// nothing is removed.
QString applySyntaxInsertion(const QString& text, const SyntaxInsertion& insertion) {
  QString out = text;
  out.replace(insertion.start, insertion.end - insertion.start, insertion.text);
  return out;
}

const std::vector<CardSyntaxTool>& cardSyntaxTools() {
  static const std::vector<CardSyntaxTool> tools = {
      {QStringLiteral("flashcard_doc_insert_basic"), QStringLiteral("== 正反卡"), QStringLiteral("插入单向闪卡语法 (概念 == 释义)"),
       QStringLiteral(" == "), 0},
      {QStringLiteral("flashcard_doc_insert_two_way"), QStringLiteral("<=> 双向卡"), QStringLiteral("插入双向互背闪卡 (A <=> B)"),
       QStringLiteral(" <=> "), 0},
      {QStringLiteral("flashcard_doc_insert_cloze"), QStringLiteral("{{ 挖空 }}"), QStringLiteral("将划选文字包裹为填空卡 {{...}}"),
       QStringLiteral("{{}}"), -2},
      {QStringLiteral("flashcard_doc_insert_heading1"), QStringLiteral("# 大纲标题"),
       QStringLiteral("插入一级标题（自动作为卡片面包屑路径）"), QStringLiteral("\n# "), 0},
      {QStringLiteral("flashcard_doc_insert_heading2"), QStringLiteral("## 二级标题"), QStringLiteral("插入二级标题"),
       QStringLiteral("\n## "), 0},
      {QStringLiteral("flashcard_doc_insert_list"), QStringLiteral("- 列表"), QStringLiteral("插入无序列表"), QStringLiteral("\n- "), 0},
  };
  return tools;
}

// The order of the tests is the priority: typing during a save leaves both flags set, and the save
// is what shows.
CardDocStatus cardDocStatus(const editing::SaveStatusInputs& in) {
  if (in.isSaving) return CardDocStatus::Saving;
  if (in.hasUnsavedChanges) return CardDocStatus::Editing;
  return in.lastSaveWasAuto ? CardDocStatus::AutoSaved : CardDocStatus::Saved;
}

QString cardDocStatusText(CardDocStatus status) {
  switch (status) {
    case CardDocStatus::Saving: return QStringLiteral("保存中...");
    case CardDocStatus::Editing: return QStringLiteral("编辑中...");
    case CardDocStatus::AutoSaved: return QStringLiteral("已自动保存");
    // Leaves the switch for the return below it, so every path yields a text; without a default
    // label a compiler can still point out an enumerator added later.
    case CardDocStatus::Saved: break;
  }
  return QStringLiteral("已保存");
}

namespace {

std::vector<RecallItem> parseInput(const CardDocParseInput& in) {
  return parseDocument(in.text, in.bookTitle, in.docId, in.docTitle);
}

// A long document is parsed on the lane, beside the UI thread. (The future is made outside
// the coroutine: a capturing lambda must not be a temporary of an awaited expression.)
QFuture<std::vector<RecallItem>> parseOnLane(base::Lane* lane, CardDocParseInput input) {
  // The closure owns its copy of the input, so the parse on the lane never reads members that the
  // caller's thread may be changing.
  return base::runOn(lane, [input = std::move(input)] { return parseInput(input); });
}

// Only what a draft carries is filled in, and the creation time comes from the caller because the
// draft text has none. The card count and update time keep their defaults.
FlashcardDoc docOfDraft(const QString& draftText, base::Timestamp createdAt) {
  const CardDocDraft draft = readCardDocDraft(draftText);
  FlashcardDoc doc;
  doc.id = draft.id;
  doc.title = effectiveCardDocTitle(draft.title);
  doc.category = effectiveCardDocCategory(draft.category);
  doc.content = draft.content;
  doc.createdAt = createdAt;
  return doc;
}

}  // namespace

// The draft text is taken by value so it lives in the coroutine across the waits; the service and
// the lane are not owned and must outlive the task.
base::Task<std::optional<QString>> saveCardDocDraft(FlashcardService& service, QString draftText,
                                                    base::Timestamp createdAt, bool vectorize, base::Lane* lane) {
  std::optional<QString> error;
  // Reading the draft, parsing and storing all happen inside the try, so a malformed draft is
  // answered as an error text like a failed write.
  try {
    FlashcardDoc doc = docOfDraft(draftText, createdAt);
    // The parse gets the effective title and category, the same ones the document is stored under.
    // The fields are copied here, before `doc` is moved away below.
    QFuture<std::vector<RecallItem>> parsing = parseOnLane(lane, {doc.content, doc.category, doc.id, doc.title});
    std::vector<RecallItem> cards = co_await base::waitFor(std::move(parsing));
    co_await service.saveDocument(std::move(doc), std::move(cards), vectorize);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  co_return error;
}

CardDocReparser::CardDocReparser(editing::EditorClock& clock, base::Lane* lane, QObject* parent)
    : QObject(parent), clock_(clock), lane_(lane) {}

// The timer's callback holds `this`, so the timer goes before any member that start() would touch.
CardDocReparser::~CardDocReparser() { debounce_.reset(); }

// A newer reader replaces one that was never called, and isStale() is true from here on because
// read_ is set.
void CardDocReparser::schedule(std::function<CardDocParseInput()> read) {
  read_ = std::move(read);
  debounce_ = clock_.start(kDebounceMs, false, [this] { start(); });
}

// Clearing the timer and the reader keeps an earlier pending change from replacing this input. If
// run() is waiting for a parse of another input, it finds that input no longer equal to latest_,
// drops the cards and ends.
void CardDocReparser::parseNow(CardDocParseInput input) {
  debounce_.reset();
  read_ = nullptr;
  latest_ = std::move(input);
  cards_ = parseInput(latest_);
  parsed_ = latest_;
  Q_EMIT cardsChanged();
}

void CardDocReparser::start() {
  debounce_.reset();
  // read_ is emptied as its reader is taken out, so each reader is called at most once and
  // isStale() then rests on comparing parsed_ with latest_.
  if (read_) latest_ = std::exchange(read_, nullptr)();
  // A parse under way takes the newest text when it ends.
  if (running_) return;
  // Set before the spawn: a coroutine that ran to its end at once would clear the flag first, and
  // setting it afterwards would block every later parse.
  running_ = true;
  scope_.spawn(run());
}

base::Task<> CardDocReparser::run() {
  while (!(parsed_ == latest_)) {
    // A copy, because start() or parseNow() may replace latest_ during the wait. If text B arrives
    // while A is parsed, A's cards are dropped and the next pass takes B.
    const CardDocParseInput input = latest_;
    QFuture<std::vector<RecallItem>> parsing = parseOnLane(lane_, input);
    std::vector<RecallItem> cards = co_await base::waitFor(std::move(parsing));
    // Only the newest text's cards are shown; a text typed meanwhile is parsed next, or
    // when its own debounce ends.
    if (input == latest_) {
      cards_ = std::move(cards);
      parsed_ = input;
      Q_EMIT cardsChanged();
    }
    // A running debounce means the text has changed again, so parsing latest_ now would be wasted;
    // once running_ is cleared below, the timer's start() spawns a new run.
    if (debounce_) break;
  }
  running_ = false;
}

}  // namespace hz::flashcards

/*
 * Turns study material into flashcards or quiz questions with an AI call and stores them in
 * several places that have to agree. Both runs go the same way: ask consent, prepare the material,
 * call the AI, write the cards or questions to their own service, merge them into the note record,
 * then link the result from the study space. They share one running label, so a second run returns
 * untouched while the first is under way. Failures inside a run end up in the outcome's message.
 * The remaining functions propose or complete the subject and set names used as storage keys.
 */
#include "assistant/studio/studio_cards_quiz.h"

#include "assistant/chat/quiz_sets.h"
#include "assistant/notebooks/notebook_store.h"
#include "base/describe_exception.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"
#include "quiz/core/list_merge.h"
#include "quiz/core/quiz_records.h"
#include "quiz/core/quiz_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <stdexcept>

namespace hz::assistant {

using base::Json;

namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A non-object, a missing key and a null all give an empty string, so callers need just one
// emptiness test.
QString textOf(const Json& map, const char* key) {
  if (!map.is_object()) return QString();
  const auto it = map.find(key);
  return it == map.end() || it->is_null() ? QString() : base::jsonValueText(*it);
}

// Unlike textOf, this keeps "absent" apart from "empty": nullopt means there is nothing stored to
// merge with. A part kept as a string is returned as it is, while an array or object is dumped to
// JSON text, so both storage forms reach the merge functions as text.
std::optional<QString> partText(const std::optional<Json>& note, const char* key) {
  if (!note || !note->is_object()) return std::nullopt;
  const auto it = note->find(key);
  if (it == note->end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return base::toQt(it->get<std::string>());
  return base::dumpJsonText(*it);
}

// The record's other parts and flags, carried over unchanged.
notes::NotePatch carriedParts(const std::optional<Json>& note) {
  // Both runs start from this patch and then overwrite just the parts they merged. Parts that are
  // missing or null stay unset, and without a record the patch stays at its defaults.
  notes::NotePatch patch;
  if (!note || !note->is_object()) return patch;
  const auto part = [&note](const char* key) -> std::optional<Json> {
    const auto it = note->find(key);
    return it == note->end() || it->is_null() ? std::nullopt : std::optional<Json>(*it);
  };
  // The type is tested before get, which would throw on a flag stored as something other than a
  // boolean; such a flag counts as false.
  const auto flag = [&note](const char* key) {
    const auto it = note->find(key);
    return it != note->end() && it->is_boolean() && it->get<bool>();
  };
  patch.vok = part("vok");
  patch.tesk = part("tesk");
  patch.kivrel = part("kivrel");
  patch.quiz = part("quiz");
  patch.flashcards = part("flashcards");
  patch.ravel = part("ravel");
  patch.favorites = part("favorites");
  patch.hasRavel = flag("hasRavel");
  patch.isPinned = flag("is_pinned");
  return patch;
}

// Removes the last dot and what follows it: "a.b.pdf" becomes "a.b", and a title without a dot is
// unchanged.
QString withoutExtension(const QString& title) {
  static const QRegularExpression ext(QStringLiteral("\\.[^.]+$"));
  QString t = title;
  return t.remove(ext);
}

QString plainTitle(const QString& title) {
  QString t = title;
  // The marker is four characters long, brackets included, hence the 4 below. Its first occurrence
  // is cut wherever it stands, before the extension and the outer blanks go.
  const qsizetype at = t.indexOf(QStringLiteral("【导图】"));
  if (at >= 0) t.remove(at, 4);
  return withoutExtension(t).trimmed();
}

}  // namespace

// One studio run at a time: the label is cleared on every way out.
struct StudioCardsQuiz::Running {
  // Refers to the owner's label, so the StudioCardsQuiz object must outlive the coroutine that
  // holds this guard.
  QString& label;
  Running(QString& l, QString text) : label(l) { label = std::move(text); }
  ~Running() { label.clear(); }
};

qint64 StudioCardsQuiz::now() const { return deps_.nowMs ? deps_.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

// Ends with the heading of the material, so the caller appends the text directly. The keys in the
// sample are the ones parseCards looks for first; change them together.
QString StudioCardsQuiz::cardPrompt() {
  return QStringLiteral(
      "你是一位资深医学考试与复习记忆专家。请仔细研读以下医学学习资料，提炼出 8 到 15 张高质量的核心考点记忆闪卡。\n"
      "要求：聚焦临床表现、诊断依据、首选/金标准辅助检查、首选治疗方案与禁忌症。\n"
      "必须输出严格合法的纯 JSON 数组，严禁包含除 JSON 以外的内容。格式示例：\n"
      "[\n"
      "  {\n"
      "    \"question\": \"急性心肌梗死最早出现的心电图改变是什么？\",\n"
      "    \"answer\": \"超急性期T波高尖，随后出现ST段弓背向上抬高及病理性Q波。\"\n"
      "  }\n"
      "]\n"
      "\n"
      "【资料内容】：\n");
}

// Narrows a chatty reply in two passes: to the inside of the first code fence, if there is one,
// then to the span from the first "[" to the last "]". "Here: [{...}] Done" thus becomes
// "[{...}]". Text without such a span is returned as it stands, and parseCards then decides
// whether it is usable.
QString StudioCardsQuiz::cutToJson(const QString& reply) {
  const QString fence = QStringLiteral("```");
  QString text = reply;
  const QString marked = fence + QStringLiteral("json");
  qsizetype start = -1;
  // The fence marked json is tried first so that the start lies after the word as well as the
  // backticks.
  if (const qsizetype at = text.indexOf(marked); at >= 0) start = at + marked.size();
  else if (const qsizetype f = text.indexOf(fence); f >= 0) start = f + fence.size();
  if (start >= 0) {
    // A reply cut off before its closing fence is taken to its end.
    const qsizetype end = text.indexOf(fence, start);
    text = (end < 0 ? text.mid(start) : text.mid(start, end - start)).trimmed();
  }
  const qsizetype open = text.indexOf(QLatin1Char('['));
  const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
  if (open >= 0 && close >= 0 && open < close) text = text.mid(open, close - open + 1);
  return text;
}

// Throws when the reply is no JSON array, but drops single entries that are not objects or lack a
// question or an answer. The result can therefore be empty, which the caller has to handle as a
// failed generation.
Json StudioCardsQuiz::parseCards(const QString& reply) {
  const std::optional<Json> decoded = base::parseJson(cutToJson(reply));
  if (!decoded || !decoded->is_array()) throw std::runtime_error("AI 返回的内容不是 JSON 数组");
  Json cards = Json::array();
  for (const Json& e : *decoded) {
    if (!e.is_object()) continue;
    QString q = textOf(e, "question");
    if (q.isEmpty()) q = textOf(e, "front");
    QString a = textOf(e, "answer");
    if (a.isEmpty()) a = textOf(e, "back");
    q = q.trimmed();
    a = a.trimmed();
    if (q.isEmpty() || a.isEmpty()) continue;
    // Both pairs of names are written with the same trimmed text, so a reader of either naming
    // finds the card.
    cards.push_back(Json{{"question", base::toStd(q)}, {"answer", base::toStd(a)}, {"front", base::toStd(q)},
                         {"back", base::toStd(a)}});
  }
  return cards;
}

// Returns the chapter to write to and hands the stored record back through the pointer, which must
// stay valid across the co_await. When nothing is found the record is reset and the default
// chapter returned, so a new note is created there.
base::Task<QString> StudioCardsQuiz::chapterAndRecord(QString subject, QString setTitle, std::optional<Json>* record) {
  // The note is written back under the chapter it is stored in: the store also finds it in
  // the other form of the default chapter and in any chapter of the subject, and a write to
  // the chapter asked for would make a second copy there.
  std::optional<notes::StorageService::LocatedNote> found =
      co_await deps_.notes->locateContent(subject, kDefaultChapter, setTitle);
  if (!found) {
    record->reset();
    co_return kDefaultChapter;
  }
  *record = std::move(found->record);
  co_return found->address.chapterTitle;
}

base::Task<StudioRunOutcome> StudioCardsQuiz::generateFlashcards(Notebook space, QString setTitle, QString subject) {
  StudioRunOutcome out;
  // No co_await lies between this test and the guard below, so another run cannot start in the
  // gap. The outcome returned here still has ran unset, which tells a refused start from a run
  // that ended early.
  if (!running_.isEmpty()) co_return out;
  Running guard(running_, QStringLiteral("闪卡"));
  out.ran = true;
  out.subject = subject;
  out.setTitle = setTitle;
  try {
    // Consent first: nothing of the sources is read or uploaded without it.
    if (!deps_.askConsent) co_return out;
    const bool agreed = co_await deps_.askConsent(kCardsConsentFeature);
    if (!agreed) co_return out;
    const QString material = (co_await deps_.prepareMaterial(space)).trimmed();
    if (material.isEmpty()) {
      out.kind = StudioToastKind::warning;
      out.message = QStringLiteral("所选资料内容为空");
      co_return out;
    }
    if (!deps_.callAi || !deps_.cards || !deps_.notes || !deps_.notebooks) throw std::runtime_error("闪卡服务不可用");
    const QString reply = (co_await deps_.callAi(cardPrompt() + material, cardSystemPrompt())).trimmed();
    // A reply that is no array throws and is reported by the catch block below; an array without a
    // usable card gets the retry message instead.
    const Json cards = parseCards(reply);
    if (cards.empty()) {
      out.kind = StudioToastKind::error;
      out.message = QStringLiteral("闪卡生成失败，请重试");
      co_return out;
    }
    out.generated = static_cast<int>(cards.size());
    // Taken once, so the document, the merged cards and the link carry the same time.
    const qint64 nowMs = now();

    std::optional<flashcards::FlashcardDoc> existing;
    // An earlier document may be titled with the set title alone or with "subject · set"; the
    // first match of either form is extended instead of starting a second document.
    const QString joined = subject + QStringLiteral(" · ") + setTitle;
    for (const flashcards::FlashcardDoc& d : deps_.cards->getAllDocs(subject))
      if (d.title == setTitle || d.title == joined) {
        existing = d;
        break;
      }
    flashcards::FlashcardDoc doc;
    // Id, title and creation time come from the existing document, so links that hold its id
    // remain valid. A new id is "doc_" followed by the milliseconds.
    doc.id = existing ? existing->id : QStringLiteral("doc_") + QString::number(nowMs);
    doc.title = existing ? existing->title : setTitle;
    doc.category = subject;
    doc.createdAt = existing ? existing->createdAt : base::Timestamp::fromMillis(nowMs);
    doc.updatedAt = base::Timestamp::fromMillis(nowMs);
    QStringList lines;
    for (const Json& c : cards) lines << textOf(c, "question") + QStringLiteral(" == ") + textOf(c, "answer");
    doc.content = lines.join(QLatin1Char('\n'));
    // New lines go after the old content, and the whole text is parsed again below. With 10 old
    // lines and 8 new ones, each giving one card, the link's title says 18 while out.generated
    // stays 8.
    if (existing && !existing->content.trimmed().isEmpty())
      doc.content = existing->content.trimmed() + QLatin1Char('\n') + doc.content;

    std::vector<review::RecallItem> parsed =
        flashcards::parseDocument(doc.content, subject, doc.id, doc.title, base::Timestamp::fromMillis(nowMs));
    for (review::RecallItem& c : parsed) {
      c.bookTitle = subject;
      c.nodeTitle = setTitle;
      c.docId = doc.id;
      c.docTitle = doc.title;
      c.inReview = false;
    }
    // The document, its cards and its mirror note under "闪卡笔记".
    doc = co_await deps_.cards->saveDocument(doc, parsed);
    // Set from what saveDocument returned, before the note and the link are written, so an outcome
    // that fails later still reports the stored document.
    out.docId = doc.id;
    out.stored = true;

    std::optional<Json> record;
    const QString chapter = co_await chapterAndRecord(subject, setTitle, &record);
    out.chapter = chapter;
    notes::NotePatch patch = carriedParts(record);
    // Replaces the value carriedParts just copied, so this has to follow that call. A record
    // without flashcards passes nullopt as the old side of the merge.
    patch.flashcards = Json(base::toStd(quiz::mergeFlashcards(partText(record, "flashcards"), base::dumpJsonText(cards), nowMs)));
    co_await deps_.notes->mergeSaveContent(subject, chapter, setTitle, std::move(patch));

    NotebookStudioArtifact link;
    link.type = QStringLiteral("flashcard");
    link.title = joined + QStringLiteral(" (%1张)").arg(parsed.size());
    link.refId = doc.id;
    link.bookTitle = subject;
    link.chapterTitle = chapter;
    link.nodeTitle = setTitle;
    link.content = doc.content;
    link.sourceCount = static_cast<int>(space.selectedSources().size());
    link.createdAt = QDateTime::fromMSecsSinceEpoch(nowMs);
    link.isUnread = true;
    const QString spaceId = space.id;
    // Filled by the callback when it finds the space; still empty after modify, it means the space
    // is no longer in the stored list.
    std::optional<NotebookStudioArtifact> saved;
    // One serialised change of the stored list, so a note added meanwhile is not lost.
    const NotebookChange change = [&](std::vector<Notebook>& all) {
      for (Notebook& nb : all) {
        if (nb.id != spaceId) continue;
        NotebookStudioArtifact made = link;
        made.id = newUuid();
        // An earlier link to the same document, or to the same subject and set, is replaced: its
        // id is taken over before the erase, and the new link goes to the front. The break is
        // required, because erase invalidates the iterator.
        for (auto it = nb.artifacts.begin(); it != nb.artifacts.end(); ++it) {
          if (it->type == QStringLiteral("flashcard") &&
              (it->refId == doc.id || (it->bookTitle == subject && it->nodeTitle == setTitle))) {
            made.id = it->id;
            nb.artifacts.erase(it);
            break;
          }
        }
        nb.artifacts.insert(nb.artifacts.begin(), made);
        nb.updatedAt = QDateTime::fromMSecsSinceEpoch(nowMs);
        saved = made;
        return true;
      }
      return false;
    };
    // The callback captures locals by reference, so the change has to be awaited here while they
    // still exist.
    std::vector<Notebook> list = co_await deps_.notebooks->modify(change);
    if (!saved) throw std::runtime_error("学习空间不存在");
    out.artifact = saved;
    out.notebooks = co_await deps_.notebooks->loadNotebooks();
    out.kind = StudioToastKind::success;
    out.message = QStringLiteral("✅ 已生成 %1 张闪卡，已同步至「").arg(out.generated) + subject +
                  QStringLiteral("」闪卡空间与右下角超链接！");
  } catch (...) {
    out.kind = StudioToastKind::error;
    out.message = QStringLiteral("生成闪卡失败: ") + base::describeException(std::current_exception());
  }
  co_return out;
}

// Follows the same course as the flashcard run, but the questions go into a collection of the quiz
// bank, the note gets them in two parts, and the space link is written by the saveQuizLink
// callback.
base::Task<StudioRunOutcome> StudioCardsQuiz::generateQuiz(int count, Notebook space, QString setTitle, QString subject) {
  StudioRunOutcome out;
  if (!running_.isEmpty()) co_return out;
  Running guard(running_, QStringLiteral("测验 (%1题)").arg(count));
  out.ran = true;
  out.subject = subject;
  out.setTitle = setTitle;
  try {
    // Consent before the sources are read or uploaded for their text.
    if (!deps_.askConsent) co_return out;
    const bool agreed = co_await deps_.askConsent(kQuizConsentFeature);
    if (!agreed) co_return out;
    const QString material = (co_await deps_.prepareMaterial(space)).trimmed();
    if (material.isEmpty()) {
      out.kind = StudioToastKind::warning;
      out.message = QStringLiteral("所选资料内容为空，请确认资料已解析完成");
      co_return out;
    }
    if (!deps_.generateQuiz || !deps_.quizBank || !deps_.notes) throw std::runtime_error("出题服务不可用");
    const std::vector<Json> items = co_await deps_.generateQuiz(setTitle, material, count);
    if (items.empty()) {
      out.kind = StudioToastKind::error;
      out.message = QStringLiteral("未能从所选资料中生成题目，请重试");
      co_return out;
    }
    out.generated = static_cast<int>(items.size());
    const qint64 nowMs = now();

    std::optional<Json> record;
    const QString chapter = co_await chapterAndRecord(subject, setTitle, &record);
    out.chapter = chapter;
    // The cloud copy is asked for only when no local record was found. Its parts then enter the
    // merge and the carried patch, so the save below does not start from an empty note.
    if (!record && deps_.loadCloudNote) record = co_await deps_.loadCloudNote(subject, kDefaultChapter, setTitle);

    // A set with the same name and book is continued under its id. If the bank cannot list its
    // collections, the run goes on as if there were none and uses a new id.
    std::optional<quiz::AiCollection> set;
    try {
      for (const quiz::AiCollection& c : deps_.quizBank->getCollections(quiz::kSetQuiz))
        if (c.name == setTitle && c.bookTitle == subject) {
          set = c;
          break;
        }
    } catch (const std::exception&) {
      set.reset();
    }
    const QString collectionId = set ? set->id : newUuid();
    out.collectionId = collectionId;

    Json newMaps = Json::array();
    // Each question goes to the bank and, from the same object, into newMaps, so the bank and the
    // note share its id. The collection id must be settled before this loop.
    for (const Json& item : items) {
      quiz::QuizQuestion q;
      q.id = newUuid();
      q.bookTitle = subject;
      q.chapterTitle = chapter;
      q.nodeTitle = setTitle;
      q.questionText = textOf(item, "question");
      // An item whose options are missing or not an array is kept as a question without options.
      if (item.is_object() && item.contains("options") && item["options"].is_array())
        for (const Json& o : item["options"]) q.options.push_back({textOf(o, "label"), textOf(o, "text")});
      const bool hasAnswer = item.is_object() && item.contains("answer") && !item["answer"].is_null();
      q.correctAnswer = hasAnswer ? textOf(item, "answer") : QStringLiteral("A");
      q.aiExplanation = textOf(item, "explanation");
      q.collectionId = collectionId;
      q.createdAt = nowMs;
      deps_.quizBank->insertQuestion(q);
      newMaps.push_back(q.toMap());
    }
    out.stored = true;

    // The "kivrel" part is preferred as the old list and "quiz" is read only when it is absent.
    // The merged text is written to both below, which keeps the two equal.
    std::optional<QString> stored = partText(record, "kivrel");
    if (!stored) stored = partText(record, "quiz");
    const QString mergedText = quiz::mergeQuizQuestions(stored, base::dumpJsonText(newMaps));
    const std::optional<Json> mergedList = base::parseJson(mergedText);
    // If the merged text does not parse as an array, the new questions alone stand in for it in
    // the count, the outcome and the link.
    const Json merged = mergedList && mergedList->is_array() ? *mergedList : newMaps;
    notes::NotePatch patch = carriedParts(record);
    patch.kivrel = Json(base::toStd(mergedText));
    patch.quiz = Json(base::toStd(mergedText));
    co_await deps_.notes->mergeSaveContent(subject, chapter, setTitle, std::move(patch));

    const int total = static_cast<int>(merged.size());
    // The total is that of the merged list, so it can be larger than out.generated. An empty set
    // here means that collectionId is new.
    recordQuizSet(*deps_.quizBank, set, collectionId, subject, chapter, setTitle, total, nowMs);
    out.questions = merged;
    if (!deps_.saveQuizLink) throw std::runtime_error("无法写入学习空间链接");
    co_await deps_.saveQuizLink(merged, chapter, collectionId, setTitle, subject);
    // Loaded after the link was saved, so that the outcome's list can include it.
    if (deps_.notebooks) out.notebooks = co_await deps_.notebooks->loadNotebooks();
    out.kind = StudioToastKind::success;
    out.message = QStringLiteral("✅ 已生成 %1 道题，已同步至「").arg(out.generated) + subject +
                  QStringLiteral("」题目空间与右下角超链接！");
  } catch (...) {
    out.kind = StudioToastKind::error;
    out.message = QStringLiteral("生成测验失败: ") + base::describeException(std::current_exception());
  }
  co_return out;
}

// The first selected source with a node title decides. Otherwise the first source's cleaned title
// is used: "心电图.pdf" gives "心电图", and for a quiz over three sources "心电图等3份资料测验". No selection
// gives an empty string, which confirmedNames later fills in.
QString StudioCardsQuiz::defaultSetTitle(const std::vector<NotebookSourceItem>& selected, bool forQuiz) {
  for (const NotebookSourceItem& s : selected)
    if (s.nodeTitle && !s.nodeTitle->trimmed().isEmpty()) return s.nodeTitle->trimmed();
  if (selected.empty()) return QString();
  if (!forQuiz || selected.size() == 1) return plainTitle(selected.front().title);
  return withoutExtension(selected.front().title) + QStringLiteral("等%1份资料测验").arg(selected.size());
}

// Blank fields fall back to the space's title and to a fixed set name for each kind. The space's
// title is used untrimmed, unlike the typed fields.
std::pair<QString, QString> StudioCardsQuiz::confirmedNames(const QString& subjectField, const QString& setField,
                                                            const Notebook& space, bool forQuiz) {
  QString subject = subjectField.trimmed();
  if (subject.isEmpty()) subject = space.title;
  QString set = setField.trimmed();
  if (set.isEmpty()) set = forQuiz ? QStringLiteral("专项练习") : QStringLiteral("核心考点闪卡");
  return {subject, set};
}

// Starts from the active space's title, which the first selected mind map with a book title
// overrides. If that leaves nothing, or just the default space's title, the first known subject is
// taken.
QString StudioCardsQuiz::defaultSubject(const std::optional<Notebook>& active,
                                        const std::vector<NotebookSourceItem>& selected, QStringList& subjects) {
  QString subject = active ? active->title.trimmed() : QString();
  for (const NotebookSourceItem& s : selected)
    if (s.fileType == QStringLiteral("mindmap") && s.bookTitle && !s.bookTitle->trimmed().isEmpty()) {
      subject = s.bookTitle->trimmed();
      break;
    }
  if ((subject.isEmpty() || subject == kDefaultSpaceTitle) && !subjects.isEmpty()) subject = subjects.front();
  // Changes the caller's list so that the returned subject is always one of its entries and can be
  // preselected.
  if (!subjects.contains(subject)) subjects.prepend(subject);
  return subject;
}

// The order of the result matters, as defaultSubject falls back to the first entry: active space,
// other spaces, books of the selected sources, then books of the stored notes. Names are trimmed
// and repeats dropped, so the earliest position counts.
base::Task<QStringList> StudioCardsQuiz::collectAvailableSubjects(std::optional<Notebook> active,
                                                                  std::vector<Notebook> spaces,
                                                                  std::vector<NotebookSourceItem> selected) {
  QStringList out;
  const auto add = [&out](const QString& raw) {
    const QString t = raw.trimmed();
    if (!t.isEmpty() && !out.contains(t)) out << t;
  };
  if (active && active->title.trimmed() != kDefaultSpaceTitle) add(active->title);
  for (const Notebook& nb : spaces)
    if (nb.title.trimmed() != kDefaultSpaceTitle) add(nb.title);
  for (const NotebookSourceItem& s : selected)
    if (s.bookTitle) add(*s.bookTitle);
  if (deps_.notes) {
    try {
      const std::vector<Json> all = co_await deps_.notes->loadAllValidNotes();
      for (const Json& note : all) {
        const QString book = textOf(note, "bookTitle");
        // Settings records and the notes that mirror flashcard documents sit among the notes under
        // these book titles, which are not subjects.
        if (book == QStringLiteral("_settings_") || book == QStringLiteral("_settings") ||
            book == QStringLiteral("闪卡笔记"))
          continue;
        add(book);
      }
    } catch (const std::exception&) {
      // Unreadable notes only shorten the list.
    }
  }
  // Guarantees at least one entry, so a caller may take the first without a test.
  if (out.isEmpty()) out << QStringLiteral("医学综合");
  co_return out;
}

}  // namespace hz::assistant

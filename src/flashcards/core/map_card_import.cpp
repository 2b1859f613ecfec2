/*
 * Builds review cards for a note from what the note has stored, then from its mind map as a last
 * resort. importMapCards loads the note's record, hands its two possible card lists to the card
 * service, and asks nodeHasCards whether the node now holds anything. If it does not,
 * cardsFromMindMap parses the map and a MapWalk collects cards by recursion from the root topic.
 * The derived cards go into the service by the same call as the stored lists, so the order of
 * these steps decides which source wins.
 */
#include "flashcards/core/map_card_import.h"

#include "base/json_depth.h"
#include "base/log.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"

#include <QRegularExpression>
#include <QUuid>

#include <chrono>
#include <exception>

namespace hz::flashcards {

namespace {

const QString kPathSeparator = QStringLiteral(" › ");
// Far enough ahead that every card of the node is due by then.
constexpr auto kEveryCardAhead = std::chrono::seconds(315360000);

// Tags are cut before trimming, so "<b> Heart </b>" gives "Heart". A node that is not an object
// gives an empty title, which the callers treat as untitled.
QString plainTitle(const base::Json& node) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString t = node.is_object() ? base::jsonString(node, "text") : QString();
  return t.remove(tag).trimmed();
}

struct MapWalk {
  QString rootContext;
  qint64 nowMs = 0;
  std::vector<base::Json> cards;

  void add(const QString& front, const QString& back, const QString& path) {
    base::Json c = base::Json::object();
    // Ids are random on each run, so deriving twice from one map gives unrelated cards.
    // importMapCards therefore derives only for a node that holds no cards.
    c["id"] = base::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    c["front"] = base::toStd(front);
    c["back"] = base::toStd(back);
    c["path_context"] = base::toStd(path);
    c["nextReviewTime"] = nowMs;
    c["interval"] = 0;
    c["easeFactor"] = 2.5;
    c["repetitions"] = 0;
    cards.push_back(std::move(c));
  }

  // The parent path starts with the book title. For book "Bio", root "Cell" and child "Nucleus",
  // the child's path has three parts and its context is "Bio › Cell"; the root's own context is
  // "Bio".
  void visit(const base::Json& node, const QStringList& parentPath) {
    const QString title = plainTitle(node);
    const QString body = base::jsonString(node, "content").trimmed();
    QStringList path = parentPath;
    if (!title.isEmpty()) path.append(title);
    QString context = rootContext;
    if (path.size() >= 2) context = path.mid(0, path.size() - 1).join(kPathSeparator);
    else if (path.size() == 1) context = path.front();
    const base::Json* children = node.contains("children") && node["children"].is_array() ? &node["children"] : nullptr;

    if (!title.isEmpty()) {
      const QString where = QStringLiteral("【") + context + QStringLiteral("】");
      // A body takes precedence: a topic with both a body and children gets one card, answered by
      // the body. The children's titles serve as the answer only when the body is blank.
      if (!body.isEmpty()) {
        add(where + QStringLiteral("请简述「") + title + QStringLiteral("」的核心要点与机制："), body, context);
      } else if (children && !children->empty()) {
        QStringList lines;
        for (const base::Json& child : *children) {
          if (!child.is_object()) continue;
          const QString childTitle = plainTitle(child);
          if (!childTitle.isEmpty()) lines.append(QStringLiteral("• ") + childTitle);
        }
        // Children that are untitled or not objects add no line, so a topic with only such
        // children gets no card.
        if (!lines.isEmpty())
          add(where + QStringLiteral("请简述「") + title + QStringLiteral("」的核心分支要点："), lines.join(QLatin1Char('\n')),
              context);
      }
    }
    // Annotations are read whether or not the topic made a card of its own, and blank ones are
    // skipped.
    if (node.contains("qeltAnnotations") && node["qeltAnnotations"].is_array()) {
      const QString topicPath = context + kPathSeparator + title;
      for (const base::Json& a : node["qeltAnnotations"]) {
        if (!a.is_object()) continue;
        const QString text = base::jsonString(a, "content").trimmed();
        if (text.isEmpty()) continue;
        const QString type = base::jsonString(a, "type");
        const QString label = type == QLatin1String("vok")    ? QStringLiteral("关联延展")
                              : type == QLatin1String("tesk") ? QStringLiteral("要点提炼")
                                                              : QStringLiteral("核心助记");
        add(QStringLiteral("【") + topicPath + QStringLiteral("】") + label + QStringLiteral("："), text, topicPath);
      }
    }
    // Untitled topics are walked too. They add nothing to the path, so their children hang under
    // the nearest titled ancestor.
    if (children)
      for (const base::Json& child : *children)
        if (child.is_object()) visit(child, path);
  }
};

}  // namespace

std::vector<base::Json> cardsFromMindMap(const base::Json& source, const QString& rootContext, base::Timestamp now) {
  try {
    base::Json value = source;
    if (source.is_null()) return {};
    if (source.is_string()) {
      const QString text = base::toQt(source.get<std::string>()).trimmed();
      if (text.isEmpty() || text == QLatin1String("null")) return {};
      std::optional<base::Json> read = base::parseDocumentJson(std::string_view(source.get_ref<const std::string&>()));
      if (!read) {
        base::logLine(QStringLiteral("[FlashcardReviewPage] 解析导图闪卡异常: 导图不是可读的 JSON"));
        return {};
      }
      value = std::move(*read);
    }
    // The map may be wrapped in an object with "rootNode" or be the root topic itself.
    const base::Json root = value.is_object() && value.contains("rootNode") ? value["rootNode"] : value;
    if (!root.is_object()) return {};
    MapWalk walk{rootContext, now.millis(), {}};
    walk.visit(root, QStringList{rootContext});
    // A member of a local is not moved implicitly on return; without the move every card would be
    // copied.
    return std::move(walk.cards);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[FlashcardReviewPage] 解析导图闪卡异常: ") + QString::fromUtf8(e.what()));
    return {};
  }
}

bool nodeHasCards(FlashcardService& cards, const QString& bookTitle, const QString& nodeTitle) {
  return !cards.db().getDueCards(cards.db().now() + kEveryCardAhead, bookTitle, nodeTitle, false).empty();
}

// The titles are taken by value because the coroutine suspends while loading; the service is held
// by reference and must outlive it.
base::Task<> importMapCards(FlashcardService& cards, QString bookTitle, QString chapterTitle, QString nodeTitle) {
  notes::StorageService* notes = cards.notes();
  if (!notes) co_return;
  if (chapterTitle.isEmpty()) chapterTitle = cards.noteChapter(bookTitle, nodeTitle).value_or(QStringLiteral("默认章节"));
  const auto record = co_await notes->loadContent(bookTitle, chapterTitle, nodeTitle);
  if (!record || !record->is_object()) co_return;
  // A list may also be stored decoded.
  auto textOf = [&](const char* key) {
    if (!record->contains(key)) return QString();
    const base::Json& v = (*record)[key];
    return v.is_string() ? base::toQt(v.get<std::string>()) : v.is_array() ? base::dumpJsonText(v) : QString();
  };
  if (const QString list = textOf("flashcards"); !list.isEmpty()) cards.storeNoteCardList(list, bookTitle, nodeTitle);
  // Only the outer brackets are tested here, so a part holding other text is left alone.
  if (const QString tesk = textOf("tesk").trimmed(); tesk.startsWith(QLatin1Char('[')) && tesk.endsWith(QLatin1Char(']')))
    cards.storeNoteCardList(tesk, bookTitle, nodeTitle);
  // Asked after both lists are stored, so cards from either one keep the map from being used.
  if (nodeHasCards(cards, bookTitle, nodeTitle)) co_return;
  const base::Json ravel = record->contains("ravel") ? (*record)["ravel"] : base::Json();
  // An empty string, or a value that is neither text nor an object, holds no map to walk.
  if (ravel.is_string() ? ravel.get<std::string>().empty() : !ravel.is_object()) co_return;
  const auto derived = cardsFromMindMap(ravel, bookTitle, cards.db().now());
  if (derived.empty()) co_return;
  cards.storeNoteCardList(base::dumpJsonText(base::Json(derived)), bookTitle, nodeTitle);
}

}  // namespace hz::flashcards

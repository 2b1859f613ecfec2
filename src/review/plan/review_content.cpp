/*
 * Collects the review texts of one note part for a subject from the official content and the
 * user's records, and puts both in one order. OfficialContent holds an immutable JSON tree behind
 * a shared pointer, and its factories return an object without entries, not a null pointer, when
 * there is nothing usable. aggregateReviewContent takes the official entries first, appends what
 * it accepts from the user records, and sorts by rank at the end. Wrongly shaped records or levels
 * of the tree are skipped one by one, so one bad item does not lose the rest.
 */
#include "review/plan/review_content.h"

#include "base/log.h"
#include "notes/core/sort_helper.h"
#include "review/plan/vok_scheduler.h"

#include <QFile>

#include <algorithm>

namespace hz::review {

namespace {

using base::Json;

// Values that are not strings become their JSON text, so a part stored as an array or object still
// yields content. JSON null would become the word "null", which is why callers test for it first.
QString textOfValue(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// The fallback stands in for a missing or null title only; an empty string is kept as the title.
// `record` must be an object.
QString titleOr(const Json& record, const char* key, const QString& fallback) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return fallback;
  return textOfValue(*it);
}

}  // namespace

std::shared_ptr<const OfficialContent> OfficialContent::fromJson(const Json& root) {
  auto c = std::make_shared<OfficialContent>();
  // Any other root leaves the default empty object in place, so entries() can call find on root_
  // without checking its type.
  if (root.is_object()) c->root_ = root;
  return c;
}

std::shared_ptr<const OfficialContent> OfficialContent::fromFile(const QString& path) {
  QFile f(path);
  // An absent file is passed over silently, while one that cannot be opened or parsed is logged;
  // the result is empty in each case.
  if (!f.exists()) return fromJson(Json::object());
  if (!f.open(QIODevice::ReadOnly)) {
    base::logLine(QStringLiteral("[ReviewDataHelper] cannot read ") + path);
    return fromJson(Json::object());
  }
  const auto parsed = base::parseJson(QString::fromUtf8(f.readAll()));
  if (!parsed) base::logLine(QStringLiteral("[ReviewDataHelper] not JSON: ") + path);
  return fromJson(parsed ? *parsed : Json::object());
}

// The static is initialised once, on the first call, even with several threads calling. An empty
// result of a failed read is kept just the same until the process ends.
std::shared_ptr<const OfficialContent> OfficialContent::shipped() {
  // Immutable application data, the same for every window.
  static const std::shared_ptr<const OfficialContent> content =
      fromFile(QStringLiteral(":/assets/official_data/official_content.json"));
  return content;
}

std::vector<ReviewNodeData> OfficialContent::entries(const QString& subject, const QString& partKey) const {
  std::vector<ReviewNodeData> out;
  auto s = root_.find(subject.toStdString());
  if (s == root_.end() || !s->is_object()) return out;
  const std::string key = partKey.toStdString();
  for (const auto& [chapter, nodes] : s->items()) {
    if (!nodes.is_object()) continue;
    for (const auto& [node, parts] : nodes.items()) {
      if (!parts.is_object()) continue;
      auto p = parts.find(key);
      if (p == parts.end() || p->is_null()) continue;
      const QString text = textOfValue(*p);
      // Trimming serves only the blank test; the entry keeps the text with its surrounding white
      // space.
      if (text.trimmed().isEmpty()) continue;
      out.push_back({subject, QString::fromStdString(chapter), QString::fromStdString(node), text, true});
    }
  }
  return out;
}

std::vector<ReviewNodeData> aggregateReviewContent(const QString& subject, const QString& partKey,
                                                   const OfficialContent& official,
                                                   const std::optional<Json>& userRecords) {
  notes::SortHelper::init();
  std::vector<ReviewNodeData> out = official.entries(subject, partKey);
  if (userRecords && userRecords->is_array()) {
    base::logLine(QStringLiteral("userCloudData count for %1: %2").arg(subject).arg(userRecords->size()));
    const std::string key = partKey.toStdString();
    for (const Json& r : *userRecords) {
      if (!r.is_object()) continue;
      const QString chapter = titleOr(r, "chapterTitle", QStringLiteral("未分类章节"));
      const QString node = titleOr(r, "nodeTitle", QStringLiteral("未分类节点"));
      auto p = r.find(key);
      base::logLine(QStringLiteral("Process node: %1, hasModule: %2").arg(node, p != r.end() ? QStringLiteral("true") : QStringLiteral("false")));
      // The association notes (「联」) of the note's map are association cards too.
      if (partKey == QLatin1String("vok")) {
        const auto m = r.find("ravel");
        const std::vector<Json> mapCards = m != r.end() && !m->is_null() ? vokCardsOfMap(*m) : std::vector<Json>{};
        if (!mapCards.empty()) {
          QString own = p == r.end() || p->is_null() ? QString() : textOfValue(*p);
          // A stored string "null" counts as no cards of its own, so the map's cards can still be
          // merged.
          if (own == QLatin1String("null")) own.clear();
          if (const auto merged = withMapVokCards(own, mapCards)) {
            out.push_back({subject, chapter, node, *merged, false});
            // The merged text already contains the record's own cards; going on would add them a
            // second time.
            continue;
          }
          // A plain-text part stays its own card; the map's cards come beside it.
          out.push_back({subject, chapter, node, *withMapVokCards(QString(), mapCards), false});
        }
      }
      // A vok record with a plain-text part also gets here after its map cards were added, and its
      // own text follows as a separate entry.
      if (p == r.end() || p->is_null()) continue;
      if (partKey == QLatin1String("ravel")) {
        auto h = r.find("hasRavel");
        // The flag must be a real JSON true; if it is missing, or a string such as "true", the
        // record's map is left out.
        if (h == r.end() || !h->is_boolean() || !h->get<bool>()) continue;
      }
      const QString text = textOfValue(*p);
      if (text.trimmed().isEmpty() || text == QLatin1String("null")) continue;
      out.push_back({subject, chapter, node, text, false});
    }
  }
  // By the official order of chapter, then node: each entry's ranks are read once, not at
  // every comparison.
  std::vector<std::pair<std::pair<int, int>, size_t>> order;
  order.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i)
    order.push_back({{notes::SortHelper::chapterRank(out[i].chapterTitle), notes::SortHelper::nodeRank(out[i].nodeTitle)}, i});
  // Only the ranks are compared, so entries of equal rank keep their order and official ones stay
  // ahead of the user's. Ranks (2,1), (1,3), (1,1) at indexes 0, 1, 2 come out as indexes 2, 1, 0.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ReviewNodeData> sorted;
  sorted.reserve(out.size());
  // Each index occurs once in `order`, so no entry is read after it was moved from.
  for (const auto& o : order) sorted.push_back(std::move(out[o.second]));
  return sorted;
}

}  // namespace hz::review

#pragma once

// A plain stand-in for the find engine in tests of the panel: literal, non-overlapping,
// optionally case-blind matching and tags by containment, so that every expected result is
// worked out by hand. Each call can be held back to let runs overtake each other.
#include "base/await.h"
#include "mindmap/panels/find_panel_model.h"

namespace hz::test {

using hz::base::Task;
using namespace hz::mindmap;

class LiteralEngine : public FindSearchEngine {
 public:
  int searchDelayMs = 0;
  int semanticDelayMs = 0;
  std::vector<FindMatch> semanticAnswer;
  int searches = 0;

  Task<FindSearchOutcome> search(std::vector<FindCandidate> topics, QString term, FindOptions o) override {
    ++searches;
    if (searchDelayMs > 0) co_await hz::base::sleepFor(std::chrono::milliseconds(searchDelayMs));
    FindSearchOutcome out;
    const Qt::CaseSensitivity cs = o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const FindCandidate& t : topics) {
      for (qsizetype i = t.text.indexOf(term, 0, cs); i >= 0; i = t.text.indexOf(term, i + term.size(), cs)) {
        out.results.push_back({t.nodeId, QStringLiteral("text"), int(i), int(i + term.size())});
      }
      if (!o.searchTags) continue;
      for (const QString& tag : t.tags) {
        if (tag.contains(term, cs)) out.results.push_back({t.nodeId, QStringLiteral("tag"), 0, int(term.size())});
      }
    }
    co_return out;
  }
  Task<QString> replaceOne(QString text, FindMatch m, QString findText, QString r, FindOptions) override {
    if (m.start >= 0) co_return text.left(m.start) + r + text.mid(m.end);
    const qsizetype i = text.indexOf(findText);
    co_return i < 0 ? text : text.left(i) + r + text.mid(i + findText.size());
  }
  Task<ReplaceAllOutcome> replaceAll(std::vector<FindCandidate> topics, std::vector<FindMatch>, QString term, QString r,
                                     FindOptions o) override {
    ReplaceAllOutcome out;
    for (const FindCandidate& t : topics) {
      QString s = t.text;
      s.replace(term, r, o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
      if (s != t.text) out.changes.push_back({t.nodeId, s});
    }
    co_return out;
  }
  Task<std::vector<FindMatch>> semanticSearch(std::vector<FindCandidate>, QString, bool) override {
    if (semanticDelayMs > 0) co_await hz::base::sleepFor(std::chrono::milliseconds(semanticDelayMs));
    co_return semanticAnswer;
  }
};

}  // namespace hz::test

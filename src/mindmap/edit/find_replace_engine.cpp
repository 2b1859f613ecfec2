/*
 * Searches topic texts and tags, works out replacements and keeps the list of results. Topics are
 * first copied out of the document into candidates, so that searching and planning can run on
 * another thread without touching the document. Both go through one helper that answers exactly
 * once, with either the result or a timeout value. Replacing only computes new texts and leaves it
 * to the caller to store them. Results refer to topics by id, and stepping through them checks
 * them against the document first.
 */
#include "mindmap/edit/find_replace_engine.h"

#include "base/await.h"
#include "base/lanes.h"

#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>

namespace hz::mindmap {

namespace {

void collect(const RavelNode& n, std::vector<FindCandidate>& out) {
  out.push_back(FindCandidate{n.id, n.text, n.tags});
  for (const RavelNode& c : n.children) collect(c, out);
}

// Relaxed order is enough because the flag only asks for an end; the results themselves are handed
// over under a mutex and through the promise.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

Qt::CaseSensitivity caseOf(const FindOptions& o) { return o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }

// The pattern of a search: the term itself with useRegex, the escaped term between word
// boundaries with wholeWord; none for a plain search or a term that does not compile.
std::optional<QRegularExpression> patternFor(const QString& term, const FindOptions& o, bool* bad = nullptr) {
  QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
  if (!o.caseSensitive) opts |= QRegularExpression::CaseInsensitiveOption;
  // useRegex takes precedence: wholeWord has no effect together with it.
  if (o.useRegex) {
    QRegularExpression re(term, opts);
    if (!re.isValid()) {
      // An empty return also stands for a plain search, so this flag is the caller's only way to
      // tell a failed pattern apart.
      if (bad) *bad = true;
      return std::nullopt;
    }
    return re;
  }
  // Escaping makes the term literal, so the dot in "v1.2" matches only a dot. The boundaries let
  // "cat" match in "cat." but not in "cats".
  if (o.wholeWord)
    return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(term) + QStringLiteral("\\b"), opts);
  return std::nullopt;
}

// The non-empty matches of a pattern, as (start, end); stops early when asked.
std::vector<std::pair<int, int>> nonEmptyMatches(const QRegularExpression& re, const QString& text,
                                                 const std::atomic<bool>* stop) {
  std::vector<std::pair<int, int>> out;
  auto it = re.globalMatch(text);
  // The flag is read between matches only; a single long match cannot be interrupted from here.
  while (it.hasNext() && !stopped(stop)) {
    const auto m = it.next();
    if (m.capturedLength() <= 0) continue;  // an empty match marks a place, not text
    out.emplace_back(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedEnd()));
  }
  return out;
}

std::vector<std::pair<int, int>> plainMatches(const QString& text, const QString& term, Qt::CaseSensitivity cs) {
  std::vector<std::pair<int, int>> out;
  // An empty term would be found at the same position again and again, and the loop below would
  // not end.
  if (term.isEmpty()) return out;
  qsizetype i = text.indexOf(term, 0, cs);
  while (i >= 0) {
    out.emplace_back(static_cast<int>(i), static_cast<int>(i + term.size()));
    // The search goes on behind the match, so results do not overlap: "aa" in "aaaa" gives (0, 2)
    // and (2, 4).
    i = text.indexOf(term, i + term.size(), cs);
  }
  return out;
}

// The ranges must be ascending and must not overlap; they are positions in the original text, so
// earlier replacements do not shift later ones. With "a-b-c", the ranges (1, 2) and (3, 4) and the
// replacement "+", the pieces "a", "b" and "c" are copied around two "+" and give "a+b+c".
// Inserted text is not searched again.
QString spliceAll(const QString& text, const std::vector<std::pair<int, int>>& ranges, const QString& replacement) {
  QString out;
  int at = 0;
  for (const auto& [s, e] : ranges) {
    out += text.mid(at, s - at);
    out += replacement;
    at = e;
  }
  out += text.mid(at);
  return out;
}

// Runs `work` on a job of `lane`; after the time limit the future holds `onTimeout` and the
// job is asked to stop (its late answer is dropped; one that had not started yet does nothing).
// Without a lane, at once on this thread and without a limit. A plain function: the work's
// captures are not handed through a coroutine's parameters.
template <class R, class Work>
QFuture<R> startWithLimit(base::Lane* lane, Work work, int timeLimitMs, R onTimeout) {
  // Shared by the job and the timer, which may outlive this call; the last holder frees it. `done`
  // is guarded by the mutex, while `stop` is atomic because the work reads it without the lock.
  struct State {
    std::mutex mutex;
    QPromise<R> promise;
    bool done = false;
    std::atomic<bool> stop{false};
  };
  auto state = std::make_shared<State>();
  state->promise.start();
  QFuture<R> future = state->promise.future();
  // The job and the timer may both arrive here on different threads. The first one sets the answer
  // and the second finds `done` set and leaves, so the promise is finished once.
  auto settle = [](State& s, R value) {
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.done) return;
    s.done = true;
    s.promise.addResult(std::move(value));
    s.promise.finish();
  };
  if (!lane) {
    // The future is already finished when it is returned, and with no timer nothing sets `stop`.
    settle(*state, work(&state->stop));
    return future;
  }
  const bool taken = lane->post([state, settle, work = std::move(work)]() mutable {
    // The limit may pass while the job is still queued; the answer has then been given.
    if (state->stop) return;
    settle(*state, work(&state->stop));
  });
  if (!taken) {
    settle(*state, onTimeout);  // the window is closing: nothing runs any more
    return future;
  }
  // The limit counts from posting, so waiting in the lane uses it up too. The timer needs an event
  // loop on the calling thread. It is not cancelled when the job finishes earlier; its settle()
  // then does nothing.
  QTimer::singleShot(timeLimitMs, [state, settle, onTimeout]() {
    state->stop = true;
    settle(*state, onTimeout);
  });
  return future;
}

}  // namespace

std::vector<FindCandidate> collectFindCandidates(const MindMapDocument& doc, FindScope scope,
                                                 const QString& selectedId) {
  std::vector<FindCandidate> out;
  switch (scope) {
    case FindScope::wholeMap:
      collect(doc.rootNode, out);
      for (const RavelNode& f : doc.floatingNodes) collect(f, out);
      break;
    case FindScope::currentBranch: {
      // An empty or unknown id falls back to the whole main tree, without the floating trees.
      const RavelNode* from = selectedId.isEmpty() ? nullptr : doc.findNode(selectedId);
      collect(from ? *from : doc.rootNode, out);
      break;
    }
    case FindScope::floating:
      for (const RavelNode& f : doc.floatingNodes) collect(f, out);
      break;
  }
  return out;
}

FindRun findMatches(const std::vector<FindCandidate>& candidates, const QString& term, const FindOptions& options,
                    const std::atomic<bool>* stop) {
  FindRun run;
  if (term.isEmpty()) return run;
  // A pattern that does not compile leaves `re` empty and sets `badPattern`, so a term such as
  // "a(" is then looked for literally.
  const auto re = patternFor(term, options, &run.badPattern);
  const Qt::CaseSensitivity cs = caseOf(options);
  for (const FindCandidate& c : candidates) {
    if (stopped(stop)) {
      run.stopped = true;
      return run;
    }
    const auto ranges = re ? nonEmptyMatches(*re, c.text, stop) : plainMatches(c.text, term, cs);
    for (const auto& [s, e] : ranges) run.matches.push_back(FindMatch{c.nodeId, QStringLiteral("text"), s, e});
    // Tags are compared by plain containment even with useRegex or wholeWord. The range stored for
    // them is just 0 to the term's length, not a place in the tag: "ab" in the tag "xxab" gives
    // (0, 2).
    if (options.searchTags)
      for (const QString& tag : c.tags)
        if (tag.contains(term, cs))
          run.matches.push_back(FindMatch{c.nodeId, QStringLiteral("tag"), 0, static_cast<int>(term.size())});
  }
  // A stop during the last topic cuts its matches short after the check at the loop's head, so it
  // has to be noticed here.
  if (stopped(stop)) run.stopped = true;
  return run;
}

base::Task<FindRun> findMatchesAsync(base::Lane* lane, std::vector<FindCandidate> candidates, QString term,
                                     FindOptions options, int timeLimitMs) {
  // The answer given in place of a result, also when the lane takes no more jobs.
  FindRun timedOut;
  timedOut.stopped = true;
  // The work owns its copies, because after a timeout it may still be running when this coroutine
  // has ended.
  auto work = [candidates = std::move(candidates), term, options](const std::atomic<bool>* stop) {
    return findMatches(candidates, term, options, stop);
  };
  QFuture<FindRun> future = startWithLimit<FindRun>(lane, std::move(work), timeLimitMs, timedOut);
  co_return co_await base::waitFor(std::move(future));
}

// When `stop` is set midway, only the matches found so far are replaced. A caller that passes it
// must check it before using the text.
QString replaceAllInText(const QString& text, const QString& term, const QString& replacement,
                         const FindOptions& options, const std::atomic<bool>* stop) {
  if (term.isEmpty()) return text;
  bool bad = false;
  const auto re = patternFor(term, options, &bad);
  if (bad) return text;  // a pattern that does not compile replaces nothing
  if (re) return spliceAll(text, nonEmptyMatches(*re, text, stop), replacement);
  return spliceAll(text, plainMatches(text, term, caseOf(options)), replacement);
}

QString replaceOneInText(const QString& text, const FindMatch& match, const QString& findText,
                         const QString& replacement, const FindOptions& options) {
  // The result's positions are not used here: the pattern is run again on the text and its first
  // non-empty match is replaced, whichever result was passed.
  if (options.useRegex) {
    bool bad = false;
    const auto re = patternFor(findText, options, &bad);
    if (!re) return text;
    const auto ranges = nonEmptyMatches(*re, text, nullptr);
    return ranges.empty() ? text : spliceAll(text, {ranges.front()}, replacement);
  }
  // The text may have become shorter since the search, so the positions are checked before they
  // are used.
  if (match.matchType == QLatin1String("text") && match.start >= 0 && match.start <= match.end &&
      match.end <= text.size())
    return spliceAll(text, {{match.start, match.end}}, replacement);
  // Tag and AI results do not locate text: the first exact occurrence of the find text.
  const qsizetype i = findText.isEmpty() ? -1 : text.indexOf(findText);
  if (i < 0) return text;
  return spliceAll(text, {{static_cast<int>(i), static_cast<int>(i + findText.size())}}, replacement);
}

base::Task<ReplacePlan> planReplaceAllAsync(base::Lane* lane, std::vector<FindCandidate> candidates,
                                            std::vector<FindMatch> matches, QString term, QString replacement,
                                            FindOptions options, int timeLimitMs) {
  ReplacePlan timedOut;
  timedOut.stopped = true;
  auto work = [candidates = std::move(candidates), matches = std::move(matches), term, replacement,
               options](const std::atomic<bool>* stop) {
        ReplacePlan plan;
        QSet<QString> done;
        for (const FindMatch& m : matches) {
          // replaceAllInText() handles a whole text at once, so a topic with three results is
          // planned at its first one.
          if (done.contains(m.nodeId)) continue;
          done.insert(m.nodeId);
          auto c = std::find_if(candidates.begin(), candidates.end(),
                                [&m](const FindCandidate& x) { return x.nodeId == m.nodeId; });
          if (c == candidates.end()) continue;
          const QString next = replaceAllInText(c->text, term, replacement, options, stop);
          // This must come before `next` is used, since a stopped replacement may be half done.
          // The changes planned so far are dropped as well, so a plan is complete or empty.
          if (stopped(stop)) return ReplacePlan{{}, true};
          // A topic found only through a tag keeps its text and is left out.
          if (next != c->text) plan.changes.emplace_back(m.nodeId, next);
        }
        return plan;
  };
  QFuture<ReplacePlan> future = startWithLimit<ReplacePlan>(lane, std::move(work), timeLimitMs, timedOut);
  co_return co_await base::waitFor(std::move(future));
}

void FindResults::setMatches(std::vector<FindMatch> matches, bool keepCurrent) {
  matches_ = std::move(matches);
  // Keeps the rule that `current_` is -1 exactly when there are no results. Asked to keep index 5
  // with 3 new results, it goes to 0.
  if (matches_.empty()) current_ = -1;
  else if (!keepCurrent || current_ < 0 || current_ >= static_cast<int>(matches_.size())) current_ = 0;
}

void FindResults::revalidate(const MindMapDocument& doc) {
  const FindMatch* cur = current();
  // A copy is needed because erasing shifts the elements, and the pointer from current() would
  // then show another result or none.
  const std::optional<FindMatch> keep = cur ? std::optional<FindMatch>(*cur) : std::nullopt;
  std::erase_if(matches_, [&doc](const FindMatch& m) {
    const RavelNode* n = doc.findNode(m.nodeId);
    if (!n) return true;
    // Results other than "text" need only their topic to exist.
    return m.matchType == QLatin1String("text") && m.end > n->text.size();
  });
  current_ = -1;
  if (keep)
    for (size_t i = 0; i < matches_.size(); ++i)
      if (matches_[i] == *keep) current_ = static_cast<int>(i);
  if (current_ < 0 && !matches_.empty()) current_ = 0;
}

std::optional<QString> FindResults::next(const MindMapDocument& doc) {
  revalidate(doc);
  // Must follow revalidate(), which may have emptied the list; the remainder below would otherwise
  // divide by zero.
  if (matches_.empty()) return std::nullopt;
  const int n = static_cast<int>(matches_.size());
  current_ = (current_ + 1) % n;
  return matches_[static_cast<size_t>(current_)].nodeId;
}

std::optional<QString> FindResults::previous(const MindMapDocument& doc) {
  revalidate(doc);
  if (matches_.empty()) return std::nullopt;
  const int n = static_cast<int>(matches_.size());
  // Adding n first keeps the remainder from going negative: with 3 results, index 0 goes to (0 + 3
  // - 1) % 3 = 2.
  current_ = (current_ + n - 1) % n;
  return matches_[static_cast<size_t>(current_)].nodeId;
}

void FindResults::setCurrent(int index) {
  // An index outside the results is ignored and the current one stays.
  if (index >= 0 && index < static_cast<int>(matches_.size())) current_ = index;
}

const FindMatch* FindResults::current() const {
  if (current_ < 0 || current_ >= static_cast<int>(matches_.size())) return nullptr;
  return &matches_[static_cast<size_t>(current_)];
}

QSet<QString> FindResults::nodeIds() const {
  QSet<QString> out;
  for (const FindMatch& m : matches_) out.insert(m.nodeId);
  return out;
}

QStringList collectHighlightWords(const MindMapDocument& doc, const QString& term, bool useRegex,
                                  const std::vector<FindMatch>& matches) {
  QStringList out;
  auto add = [&out](const QString& w) {
    const QString t = w.trimmed();
    if (!t.isEmpty() && !out.contains(t)) out.push_back(t);
  };
  // A regular expression is left out because its source is not itself text to mark; the ranges of
  // its matches supply the words.
  if (!term.isEmpty() && !useRegex) add(term);
  const QString aiWord = QStringLiteral("AI关联词:");
  for (const FindMatch& m : matches) {
    if (m.matchType.startsWith(aiWord)) {
      // The prefix is 6 UTF-16 units long; add() trims the space that follows it.
      add(m.matchType.mid(6));
      continue;
    }
    // A tag result's range does not refer to the topic's text and would mark unrelated characters.
    if (m.matchType == QLatin1String("tag")) continue;
    const RavelNode* n = doc.findNode(m.nodeId);
    if (n && 0 <= m.start && m.start < m.end && m.end <= n->text.size()) add(n->text.mid(m.start, m.end - m.start));
  }
  return out;
}

void pushHistory(QStringList& history, const QString& term) {
  const QString t = term.trimmed();
  if (t.isEmpty()) return;
  // Removing the term first moves a repeated one to the front: using b in {a, b, c} gives {b, a,
  // c}.
  history.removeOne(t);
  history.prepend(t);
  while (history.size() > 8) history.removeLast();
}

}  // namespace hz::mindmap

/*
 * Saves a note in two steps: first as an artifact at the head of a space's stored list, then as a
 * source through the ingestText callback. The result tells how far it got: blank content returns
 * at once with nothing said, a missing source gives a warning, and an exception from either step
 * becomes an error outcome instead of reaching the caller. The artifact step must come first,
 * since it settles the title that the source's prefixed title is built from.
 */
#include "assistant/studio/quick_notes.h"

#include "assistant/notebooks/notebook_store.h"
#include "base/describe_exception.h"

#include <QUuid>

#include <stdexcept>

namespace hz::assistant {

// With two artifacts the first candidate is number 3; if an artifact or a prefixed source already
// has that title, 4 is tried, and so on until one is free.
QString QuickNotes::defaultTitle(const Notebook& space) {
  const auto taken = [&space](const QString& t) {
    for (const NotebookStudioArtifact& a : space.artifacts)
      if (a.title == t) return true;
    for (const NotebookSourceItem& s : space.sources)
      if (s.title == kSourcePrefix + t) return true;
    return false;
  };
  // Adding a source under an existing title replaces it: the default never reuses one.
  qsizetype n = static_cast<qsizetype>(space.artifacts.size()) + 1;
  QString title = QStringLiteral("研读笔记 %1").arg(n);
  while (taken(title)) title = QStringLiteral("研读笔记 %1").arg(++n);
  return title;
}

base::Task<QuickNoteOutcome> QuickNotes::save(std::optional<Notebook> active, QString title, QString content,
                                              int selectedCount) {
  QuickNoteOutcome out;
  const QString text = content.trimmed();
  if (text.isEmpty()) co_return out;
  try {
    if (!deps_.store) throw std::runtime_error("学习空间不可用");
    // No co_await inside a conditional expression: GCC 12 destroys its temporary twice.
    Notebook space;
    if (active) space = *active;
    else space = co_await deps_.store->getOrCreateDefaultWorkspaceNotebook();
    out.spaceTitle = space.title;
    const QDateTime now = deps_.now ? deps_.now() : QDateTime::currentDateTime();
    const QString wanted = title.trimmed();
    QString noteTitle;
    // One serialised change: the default title is counted against the stored space.
    const NotebookChange change = [&](std::vector<Notebook>& all) {
      for (Notebook& nb : all) {
        // The space is matched by id and its title read again from the stored entry, because the
        // copy in hand may be older than the list.
        if (nb.id != space.id) continue;
        noteTitle = wanted.isEmpty() ? defaultTitle(nb) : wanted;
        NotebookStudioArtifact a;
        a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.title = noteTitle;
        a.type = QStringLiteral("note");
        a.bookTitle = nb.title;
        // Copied, not moved: the same text is passed to ingestText later.
        a.content = text;
        a.sourceCount = selectedCount;
        a.createdAt = now;
        a.isUnread = false;
        nb.artifacts.insert(nb.artifacts.begin(), std::move(a));
        nb.updatedAt = now;
        out.spaceTitle = nb.title;
        return true;
      }
      return false;
    };
    co_await deps_.store->modify(change);
    // The title is filled in only inside the matching branch and is never blank there, so an empty
    // one means no stored space had this id.
    if (noteTitle.isEmpty()) throw std::runtime_error("学习空间不存在");
    out.noteTitle = noteTitle;
    if (!deps_.ingestText) throw std::runtime_error("资料服务不可用");
    const std::optional<NotebookSourceItem> added = co_await deps_.ingestText(space.id, text, kSourcePrefix + noteTitle);
    if (!added) {
      // Refused consent: the note is in the list but not among the sources; say so.
      out.result = QuickNoteOutcome::Result::savedWithoutSource;
      out.isWarning = true;
      out.message = QStringLiteral("笔记已保存至「") + out.spaceTitle + QStringLiteral("」，但未加入学习资料");
      co_return out;
    }
    out.result = QuickNoteOutcome::Result::saved;
    out.message = QStringLiteral("笔记已保存至「") + out.spaceTitle + QStringLiteral("」与右下角列表");
  } catch (...) {
    out.result = QuickNoteOutcome::Result::failed;
    out.isError = true;
    out.message = QStringLiteral("保存笔记失败: ") + base::describeException(std::current_exception());
  }
  co_return out;
}

}  // namespace hz::assistant

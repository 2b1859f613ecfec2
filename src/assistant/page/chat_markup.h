#pragma once

// The text work of the chat's answer cards: the citation numbers of an answer's source list,
// the citation markers turned into in-app links, and the note and source link targets.
#include "base/json_fwd.h"

#include <QString>

namespace hz::assistant {

// What an answer's source entry cites; the same tests pick the icon of its link and what a
// tap on it opens.
enum class CitationKind { SubjectTable, TableNote, StudyMaterial, ComparisonTable, Official, Annotation, Note };

// The citation number of the entry at `index` (0-based): its "ref" when that is an integer,
// else its 1-based position (the numbering SourceRefs::indexOf finds entries by).
int citationNumberAt(const base::Json& sources, int index);

// "source_type", else "type", else empty.
QString citationKindText(const base::Json& entry);
CitationKind citationKind(const base::Json& entry);
// The link's icon and, for an entry without a "source_title", the title drawn from its "source".
QString citationIcon(CitationKind kind);
QString citationTitle(const base::Json& entry);

// The answer as shown: each "[来源N]" of an entry becomes " [ icon title ](source://N) ".
// Without a source list the text stays as it is.
QString citationDisplayText(const QString& content, const base::Json& sources);
// The answer without its markers and the white space before each (what a note keeps).
QString withoutCitationMarkers(const QString& content);

// A note path as links and citations name it.
struct NoteTarget {
  QString book;
  QString chapter;
  QString node;
  bool operator==(const NoteTarget&) const = default;
};
// "我的笔记 - " dropped, then split at "/": one part is the node, two are book and node, more
// are book, chapter and the rest joined again.
NoteTarget noteTargetOfPath(const QString& path);

inline const QString kSourceScheme = QStringLiteral("source://");
inline const QString kNoteScheme = QStringLiteral("note://");
// N of a "source://N" target; -1 when the rest is not a number.
int sourceLinkNumber(const QString& href);

// The passage text a citation opens with: its "node_title" trimmed, else its "docs" joined
// with line breaks, else empty.
QString citationSnippet(const base::Json& entry);

}  // namespace hz::assistant

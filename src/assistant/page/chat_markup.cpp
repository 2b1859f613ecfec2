/*
 * Classifies loosely shaped JSON source entries and rewrites answer text from them. Fields are
 * read through one tolerant reader, so a missing or odd value becomes text or empty text. The kind
 * found from type and source prefix picks the icon and, where no title is given, the prefix to cut
 * from the source. The number written into a link is the one read back from its target on a tap.
 * No state is kept between calls, so order doesn't matter.
 */
#include "assistant/page/chat_markup.h"

#include "base/json.h"

#include <QRegularExpression>
#include <QStringList>

namespace hz::assistant {

namespace {

// Used both to detect a kind and to cut its title. The trailing " - " is part of the match, so a
// source that is only "学科大表" doesn't count.
const QString kSubjectTablePrefix = QStringLiteral("学科大表 - ");
const QString kTableNotePrefix = QStringLiteral("我的大表批注 - ");
const QString kStudyMaterialPrefix = QStringLiteral("笔记本资料 - ");
const QString kComparisonPrefix = QStringLiteral("对比表格 - ");
const QString kAnnotationPrefix = QStringLiteral("我的批注 - ");
const QString kMyNotePrefix = QStringLiteral("我的笔记 - ");

// Missing keys, nulls and non-object entries all give empty text; arrays and objects come back as
// their JSON text. The contains test must precede the lookup, since a const entry can't gain a
// missing key.
QString entryText(const base::Json& entry, const char* key) {
  if (!entry.is_object() || !entry.contains(key) || entry[key].is_null()) return {};
  const base::Json& v = entry[key];
  return v.is_string() || v.is_number() || v.is_boolean() ? base::jsonValueText(v) : base::toQt(v.dump());
}

QString withoutPrefix(const QString& text, const QString& prefix) {
  return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString upToHash(const QString& text) {
  const int hash = text.indexOf(QLatin1Char('#'));
  return hash < 0 ? text : text.left(hash);
}

// The kind by the rows of the table in their order; `annotationAfterNotePrefix` tells whether
// a "我的笔记 - " before the annotation prefix is looked through (taps do, link titles do not).
CitationKind kindOf(const base::Json& entry, bool annotationAfterNotePrefix) {
  const QString kind = citationKindText(entry);
  const QString source = entryText(entry, "source");
  // The first matching row wins, and a prefix counts as much as a type: "official" with a source
  // starting "学科大表 - " is a SubjectTable.
  if (kind == QLatin1String("valuable_table") || source.startsWith(kSubjectTablePrefix)) return CitationKind::SubjectTable;
  if (kind == QLatin1String("valuable_table_note") || source.startsWith(kTableNotePrefix)) return CitationKind::TableNote;
  if (kind == QLatin1String("user_material") || source.startsWith(kStudyMaterialPrefix)) return CitationKind::StudyMaterial;
  if (kind == QLatin1String("table_input") || source.startsWith(kComparisonPrefix)) return CitationKind::ComparisonTable;
  if (kind == QLatin1String("official")) return CitationKind::Official;
  // For "我的笔记 - 我的批注 - X" a tap gives Annotation, while a link title gives Note and shows "我的批注 -
  // X".
  const QString looked = annotationAfterNotePrefix ? withoutPrefix(source, kMyNotePrefix) : source;
  if (looked.startsWith(kAnnotationPrefix)) return CitationKind::Annotation;
  return CitationKind::Note;
}

}  // namespace

int citationNumberAt(const base::Json& sources, int index) {
  if (!sources.is_array() || index < 0 || index >= static_cast<int>(sources.size())) return index + 1;
  const base::Json& entry = sources[static_cast<size_t>(index)];
  // A "ref" held as a string, such as "3", is not an integer and falls back to the position.
  if (entry.is_object() && entry.contains("ref") && entry["ref"].is_number_integer()) return entry["ref"].get<int>();
  return index + 1;
}

QString citationKindText(const base::Json& entry) {
  // A null "source_type" yields to "type", but an empty string counts as present and hides it.
  const bool typed = entry.is_object() && entry.contains("source_type") && !entry["source_type"].is_null();
  return entryText(entry, typed ? "source_type" : "type");
}

CitationKind citationKind(const base::Json& entry) { return kindOf(entry, true); }

QString citationIcon(CitationKind kind) {
  switch (kind) {
    case CitationKind::SubjectTable: return QStringLiteral("📊");
    case CitationKind::TableNote: return QStringLiteral("✍️");
    case CitationKind::StudyMaterial: return QStringLiteral("📁");
    case CitationKind::ComparisonTable: return QStringLiteral("🔢");
    case CitationKind::Official: return QStringLiteral("📖");
    case CitationKind::Annotation: return QStringLiteral("📝");
    // No default label, so compilers can warn when a new kind lacks an icon.
    case CitationKind::Note: break;
  }
  return QStringLiteral("🗺️");
}

QString citationTitle(const base::Json& entry) {
  QString title = entryText(entry, "source_title");
  if (title.isEmpty()) {
    const QString source = entryText(entry, "source");
    switch (kindOf(entry, false)) {
      case CitationKind::SubjectTable: title = withoutPrefix(source, kSubjectTablePrefix); break;
      case CitationKind::TableNote: title = upToHash(withoutPrefix(source, kTableNotePrefix)); break;
      case CitationKind::StudyMaterial: title = withoutPrefix(source, kStudyMaterialPrefix); break;
      case CitationKind::ComparisonTable: title = withoutPrefix(source, kComparisonPrefix); break;
      case CitationKind::Official: title = QStringLiteral("官方教材"); break;
      case CitationKind::Annotation: title = withoutPrefix(source, kAnnotationPrefix); break;
      // split returns at least one part even for empty text, so last() always has an element;
      // "A/B/C" gives "C".
      case CitationKind::Note: title = withoutPrefix(source, kMyNotePrefix).split(QLatin1Char('/')).last(); break;
    }
  }
  // Applies to a given "source_title" too: 50 UTF-16 units stay whole, 51 become 50 plus the dots.
  if (title.size() > 50) title = title.left(50) + QStringLiteral("...");
  return title;
}

QString citationDisplayText(const QString& content, const base::Json& sources) {
  if (!sources.is_array()) return content;
  QString text = content;
  for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
    const base::Json& entry = sources[static_cast<size_t>(i)];
    const int n = citationNumberAt(sources, i);
    // The closing bracket keeps number 1 from matching inside "[来源12]".
    const QString marker = QStringLiteral("[来源%1]").arg(n);
    if (!text.contains(marker)) continue;
    const QString link = QStringLiteral(" [ %1 %2 ](%3%4) ")
                             .arg(citationIcon(kindOf(entry, false)), citationTitle(entry), kSourceScheme)
                             .arg(n);
    // Replaces every occurrence, so when two entries share a number the earlier one supplies the
    // link. Markers with no entry stay as written.
    text.replace(marker, link);
  }
  return text;
}

QString withoutCitationMarkers(const QString& content) {
  // The Unicode option lets \s match the full-width space too; [0-9] still takes ASCII digits
  // only. Needs no source list, so markers without an entry go as well.
  static const QRegularExpression marker(QStringLiteral("\\s*\\[来源[0-9]+\\]"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  QString text = content;
  return text.remove(marker);
}

NoteTarget noteTargetOfPath(const QString& path) {
  const QStringList parts = withoutPrefix(path, kMyNotePrefix).split(QLatin1Char('/'));
  NoteTarget t;
  if (parts.size() == 1) {
    t.node = parts[0];
  } else if (parts.size() == 2) {
    t.book = parts[0];
    t.node = parts[1];
  } else {
    t.book = parts[0];
    t.chapter = parts[1];
    // "A/B/C/D" gives book A, chapter B and node "C/D", so slashes in a node title survive.
    t.node = parts.mid(2).join(QLatin1Char('/'));
  }
  return t;
}

int sourceLinkNumber(const QString& href) {
  if (!href.startsWith(kSourceScheme)) return -1;
  bool ok = false;
  // An empty, non-numeric or overflowing rest clears ok and gives -1, the same result as a foreign
  // scheme.
  const int n = href.mid(kSourceScheme.size()).trimmed().toInt(&ok);
  return ok ? n : -1;
}

QString citationSnippet(const base::Json& entry) {
  const QString node = entryText(entry, "node_title").trimmed();
  if (!node.isEmpty()) return node;
  // An empty "docs" array falls through to the empty result.
  if (entry.is_object() && entry.contains("docs") && entry["docs"].is_array() && !entry["docs"].empty()) {
    QStringList docs;
    for (const base::Json& d : entry["docs"]) docs << base::jsonValueText(d);
    return docs.join(QLatin1Char('\n'));
  }
  return {};
}

}  // namespace hz::assistant

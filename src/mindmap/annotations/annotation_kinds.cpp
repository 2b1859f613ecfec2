/*
 * Supplies the colour and labels for each annotation kind, chosen by switches on the type, and
 * reduces card markup to plain text. The plain text goes through a cache that each
 * AnnotationPlainText object keeps for itself.
 */
#include "mindmap/annotations/annotation_kinds.h"

#include "richtext/core/markdown_color_builder.h"

namespace hz::mindmap {

Argb annotationKindColor(QeltType type, bool dark) {
  switch (type) {
    case QeltType::vok: return dark ? 0xFF60A5FA : 0xFF2563EB;
    case QeltType::tesk: return dark ? 0xFF34D399 : 0xFF059669;
    case QeltType::kivrel: return dark ? 0xFFFBBF24 : 0xFFD97706;
    case QeltType::ravel: return dark ? 0xFFA78BFA : 0xFF7C3AED;
  }
  // A value outside the enum gets the same blue as vok.
  return dark ? 0xFF60A5FA : 0xFF2563EB;
}

QString annotationKindLabel(QeltType type) {
  switch (type) {
    case QeltType::vok: return QStringLiteral("衍生关联");
    case QeltType::tesk: return QStringLiteral("要点汇整");
    case QeltType::kivrel: return QStringLiteral("发散构想");
    case QeltType::ravel: return QStringLiteral("逻辑导图");
  }
  return {};
}

QString annotationDeleteLabel(const QeltAnnotation& a, bool table) {
  switch (a.type) {
    case QeltType::vok: return QStringLiteral("衍生关联 (衍)");
    case QeltType::tesk: return table ? QStringLiteral("要点表格 (要)") : QStringLiteral("要点汇整 (要)");
    case QeltType::kivrel: return QStringLiteral("发散构想 (散)");
    case QeltType::ravel: return QStringLiteral("逻辑导图 (推)");
  }
  return {};
}

QString annotationDragLabel(const QeltAnnotation& a, bool table) {
  // The table flag matters for tesk alone; other kinds ignore it.
  if (a.type == QeltType::tesk && table) return QStringLiteral("要点表格");
  return annotationKindLabel(a.type);
}

QString AnnotationPlainText::operator()(const QString& markup) {
  if (!markup.contains(QLatin1Char('*')) && !markup.contains(QLatin1Char('<')) && !markup.contains(QLatin1Char('~')))
    return markup;
  const auto hit = cache_.constFind(markup);
  if (hit != cache_.constEnd()) return *hit;
  // Checked before inserting, so the cache can reach 5001 entries; the next new markup then
  // empties it and is stored as the sole entry.
  if (cache_.size() > kLimit) cache_.clear();
  QString plain = richtext::extractPureText(markup);
  cache_.insert(markup, plain);
  return plain;
}

}  // namespace hz::mindmap

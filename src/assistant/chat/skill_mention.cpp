/*
 * Finds the "@" mention that ends at the caret, turns it into popup state and cuts it out of the
 * text once a skill is chosen. nextSkillMentionState compares a fresh findSkillMention result with
 * the state its caller passes in, and removeSkillMention needs the start kept in that state. The
 * functions hold no state of their own between calls.
 */
#include "assistant/chat/skill_mention.h"

#include <QRegularExpression>

namespace hz::assistant {

namespace {

bool isWordBefore(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.';
}

}  // namespace

std::optional<SkillMention> findSkillMention(const QString& text, InputSelection selection) {
  if (!selection.isValid()) return std::nullopt;
  const int caret = std::min<int>(selection.base, static_cast<int>(text.size()));
  const QString before = text.left(caret);
  const int at = static_cast<int>(before.lastIndexOf(QLatin1Char('@')));
  if (at < 0) return std::nullopt;
  // Keeps "a@b" from opening the popup, while "@" after a comma or a Chinese character does.
  if (at > 0 && isWordBefore(before.at(at - 1))) return std::nullopt;
  const QString typed = before.mid(at + 1);
  if (typed.contains(QLatin1Char(' ')) || typed.contains(QLatin1Char('\n'))) return std::nullopt;
  return SkillMention{at, typed.trimmed().toLower()};
}

SkillMentionState nextSkillMentionState(const SkillMentionState& current, const QString& text, InputSelection selection) {
  const auto mention = findSkillMention(text, selection);
  if (!mention) return SkillMentionState{};
  // A caret event that leaves the query as it was must not send the highlight back to row 0.
  if (current.open && current.query == mention->query) return current;
  return SkillMentionState{true, mention->query, mention->start, 0};
}

bool skillMatchesQuery(const QString& query, const QString& name, const QString& summary, const QString& description,
                       const QString& id, const QStringList& tags) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  for (const QString* field : {&name, &summary, &description, &id})
    if (field->toLower().contains(q)) return true;
  for (const QString& tag : tags)
    if (tag.toLower().contains(q)) return true;
  return false;
}

int clampMentionIndex(int index, int count) {
  // std::clamp needs an upper bound not below the lower one, and an empty list would give it -1.
  if (count <= 0) return 0;
  return std::clamp(index, 0, count - 1);
}

MentionRewrite removeSkillMention(const QString& text, int mentionStart, InputSelection selection) {
  if (mentionStart < 0 || mentionStart > text.size()) {
    static const QRegularExpression mention(QStringLiteral("@\\S*"), QRegularExpression::UseUnicodePropertiesOption);
    QString rest = text;
    const auto m = mention.match(rest);
    // " @ab x" becomes "  x" here, and the loop below strips it to "x".
    if (m.hasMatch()) rest.remove(m.capturedStart(), m.capturedLength());
    qsizetype lead = 0;
    while (lead < rest.size() && rest.at(lead).isSpace()) ++lead;
    return MentionRewrite{rest.mid(lead), 0};
  }
  int caret = selection.isValid() ? selection.base : static_cast<int>(text.size());
  // A caret before the "@" would repeat the text between them.
  caret = std::max(caret, mentionStart);
  const QString after = caret < text.size() ? text.mid(caret) : QString();
  // "hi @ab x" with start 3 and caret 6 joins "hi " and " x", and the caret lands at 3.
  return MentionRewrite{text.left(mentionStart) + after, mentionStart};
}

}  // namespace hz::assistant

#pragma once

// The "@" mention of a skill in the chat input: when it opens, what it filters, and how
// choosing a skill takes the typed mention out of the input. Positions are UTF-16 offsets.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace hz::assistant {

// The popup's state as the page keeps it; the default is the reset state.
struct SkillMentionState {
  bool open = false;
  QString query;   // trimmed, lower-cased text after the "@"
  int start = -1;  // position of the "@"
  int index = 0;   // highlighted row
  bool operator==(const SkillMentionState&) const = default;
};

// The input's selection: base (anchor) and extent; negative offsets mean no selection.
struct InputSelection {
  int base = -1;
  int extent = -1;
  bool isValid() const { return base >= 0 && extent >= 0; }
  int start() const { return std::min(base, extent); }
};

struct SkillMention {
  int start = -1;
  QString query;
  bool operator==(const SkillMention&) const = default;
};

// The mention that ends at the caret, if any: the last "@" before the caret that does not
// follow a Latin letter, digit, "_" or "." and is not followed by a space or line break.
std::optional<SkillMention> findSkillMention(const QString& text, InputSelection selection);

// The state after a change of the input's text or selection. An open popup with the same
// query keeps its state (its highlighted row among it).
SkillMentionState nextSkillMentionState(const SkillMentionState& current, const QString& text, InputSelection selection);

// Whether a skill's texts contain the query (trimmed, case-insensitive; empty matches all).
bool skillMatchesQuery(const QString& query, const QString& name, const QString& summary, const QString& description,
                       const QString& id, const QStringList& tags);

// The skills the popup offers: the enabled ones (the official ones when none is enabled),
// in their order, narrowed by the query. `Skill` has id, name, summary, description, tags.
template <class Skill>
std::vector<Skill> filterMentionSkills(const std::vector<Skill>& enabled, const std::vector<Skill>& official,
                                       const QString& query) {
  const std::vector<Skill>& base = enabled.empty() ? official : enabled;
  std::vector<Skill> out;
  for (const Skill& s : base)
    if (skillMatchesQuery(query, s.name, s.summary, s.description, s.id, s.tags)) out.push_back(s);
  return out;
}

// The highlighted row shown for a list of `count` rows (0 .. count - 1).
int clampMentionIndex(int index, int count);

struct MentionRewrite {
  QString text;
  int caret = 0;
  bool operator==(const MentionRewrite&) const = default;
};

// The input once the chosen skill's mention is taken out: the text before the "@" joined to
// the text after the caret, the caret where the "@" was. Without a usable mention start the
// first "@word" goes and the caret moves to the start.
MentionRewrite removeSkillMention(const QString& text, int mentionStart, InputSelection selection);

}  // namespace hz::assistant

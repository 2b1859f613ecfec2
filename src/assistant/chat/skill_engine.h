#pragma once

// The assistant's skills: standard working procedures whose prompt the chat appends to its
// own system text while the skill is mounted. The official ones ship with the application;
// the engine remembers the one mounted skill across restarts.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

struct AssistantSkill {
  QString id;
  QString name;
  QString summary;
  QString description;
  QString iconName;
  QStringList tags;
  // The skill definition's prompt; none for an item without a definition.
  std::optional<QString> systemPromptTemplate;
  bool operator==(const AssistantSkill&) const = default;
};

// The fourteen official skills, in their fixed order.
const std::vector<AssistantSkill>& officialSkills();

// Where the chat's skills come from when the window keeps a registry of them (the extension
// centre: the official skills switched on and the user's own). It says when they changed.
class SkillSource : public QObject {
  Q_OBJECT
 public:
  std::function<std::vector<AssistantSkill>()> activeSkills;
  // Any known skill, also one switched off; none for an unknown id.
  std::function<std::optional<AssistantSkill>(const QString& id)> skillById;

 Q_SIGNALS:
  void changed();
};

// The mounted skill of one window.
class SkillEngine : public QObject {
  Q_OBJECT
 public:
  static inline const QString kPrefActiveSkill = QStringLiteral("active_tovik_skill_id_v1");

  // `prefs` may be null (nothing is remembered); without a source the official skills are
  // the active ones.
  explicit SkillEngine(platform::PreferenceStore* prefs, SkillSource* source = nullptr, QObject* parent = nullptr);

  // Reads the mounted skill's id from the preferences and notifies.
  void init();

  // The skills the chat offers, in order (the official skills while no registry of user
  // skills is wired).
  std::vector<AssistantSkill> activeSkills() const;
  std::optional<QString> activeSkillId() const { return activeSkillId_; }
  // The mounted skill: looked up among the active skills, else among every known skill;
  // none when nothing is mounted or the id is unknown.
  std::optional<AssistantSkill> activeSkill() const;
  // Mounts a skill (none unmounts), stores the choice and notifies.
  void selectSkill(const std::optional<QString>& skillId);

 Q_SIGNALS:
  void changed();

 private:
  platform::PreferenceStore* prefs_;
  SkillSource* source_;
  std::optional<QString> activeSkillId_;
};

}  // namespace hz::assistant

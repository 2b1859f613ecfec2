#pragma once

// The study modules of the learning toolbox and which of them the user shows.
#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::library {

enum class ModuleGlyph { quill, book, table, plaster, translate, focus, heart, microscope, flask, air, brain };

struct LearningModule {
  QString id;
  QString title;
  // The card's own line, which counts nothing: the area a module comes from counts what it
  // holds (the toolbox asks it).
  QString subtitle;
  // The official plug-in the card needs; empty: none.
  QString pluginId;
  ModuleGlyph glyph;
  // Invalid: the theme colour.
  QColor accent;
};

// The twelve modules, in the order of the grid and of the customise dialog.
const std::vector<LearningModule>& learningModules();

class LearningModulesPreferences {
 public:
  static QString keyFor(const QString& id) { return QStringLiteral("pref_learning_module_visible_") + id; }
  // Every module id with its stored choice; true where none is stored.
  static QHash<QString, bool> allVisibility(const platform::PreferenceStore& prefs);
  static void setModuleVisible(platform::PreferenceStore& prefs, const QString& id, bool visible);
  static void saveAllVisibility(platform::PreferenceStore& prefs, const QHash<QString, bool>& visibility);
};

// Columns of the card grid for its width: 3 from 900, 2 from 560, else 1.
int toolboxColumns(int width);

}  // namespace hz::library

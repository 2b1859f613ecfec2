#pragma once

#include "engine/engine_fwd.h"

#include <QColor>
#include <QString>

#include <optional>
#include <QWidget>

#include <functional>
#include <vector>

namespace hz::kit {
class SettingsRow;
class ThemeProvider;
}  // namespace hz::kit
namespace hz::mindmap { class MindMapPreferencesService; }
namespace hz::notify { class NotificationService; }
namespace hz::review {
class StudyActivityTracker;
class StudyArchivesService;
}  // namespace hz::review
namespace hz::platform { class PreferenceStore; }
namespace hz::shell { class EditorPreferencesService; }

namespace hz::personal {

class MapStylePreview;
class SettingsScaffold;

// What the preferences page changes: the services that own its values.
struct PreferenceServices {
  kit::ThemeProvider* theme = nullptr;
  mindmap::MindMapPreferencesService* mindMap = nullptr;
  shell::EditorPreferencesService* editor = nullptr;
  notify::NotificationService* notices = nullptr;
  review::StudyArchivesService* archive = nullptr;
  // Where the daily goal is set, so that the study archive and its celebrations follow.
  review::StudyActivityTracker* tracker = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  static PreferenceServices of(engine::Engine& engine);
};

enum class PreferenceRowKind { Choice, Switch, Slider, Reminder, Swatches };

// One row of the preferences page as data: where it sits, what it stores, how it reads and
// writes its value through the owning service, and what follows that value.
struct PreferenceRowSpec {
  QString section;
  QString title;
  QString subtitle;
  QString key;  // the stored preference (also the row's object name)
  PreferenceRowKind kind;
  struct Option {
    QString value;
    QString label;
  };
  std::vector<Option> options;  // Choice; Swatches: the presets (value "#AARRGGBB")
  int minimum = 0, maximum = 0;  // Slider
  // The value as text ("1"/"0" for a switch, the number for a slider).
  std::function<QString(const PreferenceServices&)> read;
  std::function<void(const PreferenceServices&, const QString&)> write;
  // What follows the value (for the record and the tests).
  QString effect;
  // How a value outside the options reads (a custom colour: "自定义色"); none: nothing shown.
  std::function<QString(const PreferenceServices&)> otherLabel;
  // The success toast after a choice, given the chosen option's label; none when empty.
  std::function<QString(const QString& label)> toast;
};

// "偏好设置": the appearance, the theme colour, the mind-map defaults, the AI generation
// levels, the autosave periods, the daily reminder and the assistant's model. Every row
// applies at once through the service that owns its value.
class PreferencesPage : public QWidget {
  Q_OBJECT
 public:
  PreferencesPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  static const std::vector<PreferenceRowSpec>& rowSpecs();
  // The row of a key, or nullptr.
  kit::SettingsRow* rowFor(const QString& key) const;
  // Chooses `value` on the row of `key` as the user does (a choice, a switch, a slider).
  void apply(const QString& key, const QString& value);
  // Asks for a colour (default: the system's colour dialog); none when cancelled.
  using ColourPicker = std::function<std::optional<QColor>(QWidget* parent, QColor initial)>;
  void setColourPicker(ColourPicker picker) { colourPicker_ = std::move(picker); }
  // The small map in the default layout and colour.
  MapStylePreview* preview() const { return preview_; }

 private:
  void build();
  void refreshReminder();
  void refreshChoices();
  void pickColour(const PreferenceRowSpec& spec);
  void chooseColour(const PreferenceRowSpec& spec, QRgb argb);
  void openReminder();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  PreferenceServices services_;
  SettingsScaffold* frame_ = nullptr;
  MapStylePreview* preview_ = nullptr;
  ColourPicker colourPicker_;
};

}  // namespace hz::personal

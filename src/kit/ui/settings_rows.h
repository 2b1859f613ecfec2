#pragma once

// The one row kit of every settings page: a rounded group of rows, and the rows themselves
// (a link, a switch, a choice, a time, a slider), each typed row bound to a preference key.
#include "platform/pref_keys.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QSlider;
class QTimeEdit;
class QVBoxLayout;

namespace hz::kit {

// How a settings switch is drawn.
struct SettingsSwitchStyle {
  QSize size{46, 28};
  // On: the track in the accent colour at 35 % with a knob in the accent colour; else a
  // track in the accent colour with a white knob.
  bool tintedTrack = false;
};

// An on/off switch in the theme colour (checkable).
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SettingsSwitch(SettingsSwitchStyle style = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override { return style_.size; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SettingsSwitchStyle style_;
};

// One row: a title with an optional subtitle under it, an optional value text at the right,
// an optional trailing element, and a chevron when it leads somewhere. A divider runs under it
// unless it is the last of its group. A row with an action runs it on a tap.
class SettingsRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SettingsRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

  QString title() const;
  void setTitle(const QString& title);
  QString subtitle() const;
  void setSubtitle(const QString& subtitle);
  QString value() const;
  void setValue(const QString& value);
  // A widget before the chevron; owned by the row. Clicks on it reach the row.
  void setTrailing(QWidget* trailing);
  // A widget before the chevron that takes its own clicks (buttons of the row's item).
  void setTrailingControl(QWidget* control);
  QWidget* trailing() const { return trailing_; }
  void setChevron(bool shown);
  void setDivider(bool shown);
  bool hasDivider() const { return divider_; }
  void setAction(std::function<void()> action);
  bool hasAction() const { return static_cast<bool>(action_); }

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 protected:
  // A widget under the title and subtitle, as wide as they are.
  void addUnderText(QWidget* w);
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // Subclasses react to a tap here; the default runs the action.
  virtual void tapped();

 private:
  void applyColours();

  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QVBoxLayout* texts_ = nullptr;
  QLabel* value_ = nullptr;
  QWidget* trailing_ = nullptr;
  QWidget* chevron_ = nullptr;
  bool divider_ = true;
  std::function<void()> action_;
};

// A row with a switch. Bound to a key, the switch shows the stored value and a tap writes the
// new one; with a gate, a tap asks the gate instead, which turns the switch itself (a
// consent asked for first).
class SwitchRow : public SettingsRow {
  Q_OBJECT
 public:
  SwitchRow(const QString& title, const QString& subtitle = {}, SettingsSwitchStyle style = {}, QWidget* parent = nullptr);

  void bind(platform::PreferenceStore& store, const platform::PrefKey<bool>& key);
  // Reads the bound key again.
  void reload();
  bool isOn() const;
  // Shows `on` without writing or signalling.
  void setOn(bool on);
  // A tap hands the wanted state to `gate` and changes nothing itself.
  void setGate(std::function<void(bool wanted)> gate) { gate_ = std::move(gate); }
  SettingsSwitch* switchButton() const { return switch_; }

 Q_SIGNALS:
  // The user turned the switch (after the bound key was written).
  void toggledByUser(bool on);

 protected:
  void tapped() override;

 private:
  SettingsSwitch* switch_ = nullptr;
  platform::PreferenceStore* store_ = nullptr;
  std::optional<platform::PrefKey<bool>> key_;
  std::function<void(bool)> gate_;
};

class GlassDropdownButton;
class GlassMenuRoute;

// A row that picks one of a few stored texts; the chosen one's label shows as the value, and
// a tap offers the others in the kit's glass menu, drawn inside the window (no separate menu
// window, so it shows on any X server, with or without a compositor, and follows the theme).
class ChoiceRow : public SettingsRow {
  Q_OBJECT
 public:
  struct Option {
    QString value;  // as stored
    QString label;  // as shown
  };
  ChoiceRow(const QString& title, std::vector<Option> options, QWidget* parent = nullptr);

  void bind(platform::PreferenceStore& store, const platform::PrefKey<QString>& key);
  QString current() const { return current_; }
  // Chooses `value` as a tap on its menu entry does; an unknown value changes nothing.
  void choose(const QString& value);
  const std::vector<Option>& options() const { return options_; }
  // Opens the menu as a tap does; the menu, or nullptr without options.
  GlassMenuRoute* openMenu();

 Q_SIGNALS:
  void chosen(const QString& value);

 protected:
  void tapped() override;

 private:
  void show(const QString& value);

  std::vector<Option> options_;
  QString current_;
  GlassDropdownButton* menuAnchor_ = nullptr;
  platform::PreferenceStore* store_ = nullptr;
  std::optional<platform::PrefKey<QString>> key_;
};

// A row of colour circles: the presets in their order, then a custom circle. The preset
// equal to the current colour is ringed and checked; the custom circle is, filled with the
// current colour, when no preset is. The current colour's name shows as the value.
class SwatchRow : public SettingsRow {
  Q_OBJECT
 public:
  struct Swatch {
    QString label;  // tooltip and value text
    QRgb argb = 0;
  };
  static constexpr int kDiameter = 44;
  static constexpr int kSpacing = 12;

  SwatchRow(const QString& title, std::vector<Swatch> swatches, QString customLabel, QWidget* parent = nullptr);
  QRgb current() const { return current_; }
  // Shows `argb` as the current colour, without signalling.
  void setCurrent(QRgb argb);
  // What a tap on a circle does: 0…n-1 a preset, n the custom circle.
  void tap(int index);
  // The preset equal to the current colour, or -1 for a custom one.
  int selectedIndex() const;
  const std::vector<Swatch>& swatches() const { return swatches_; }
  // The circle's rectangle in the row's coordinates: 0…n-1 the presets, n the custom circle.
  QRect circleRect(int index) const;

 Q_SIGNALS:
  void presetChosen(QRgb argb);
  // A tap on the custom circle: the host opens its colour picker.
  void customRequested();

 private:
  class Circles;
  std::vector<Swatch> swatches_;
  QString customLabel_;
  QRgb current_ = 0;
  Circles* circles_ = nullptr;
};

// A row with a time of day, stored as "HH:mm".
class TimeRow : public SettingsRow {
  Q_OBJECT
 public:
  explicit TimeRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

  void bind(platform::PreferenceStore& store, const platform::PrefKey<QString>& key);
  QTime time() const;
  // Sets the time as the editor does; the bound key is written.
  void setTime(const QTime& time);
  QTimeEdit* editor() const { return edit_; }

 Q_SIGNALS:
  void timeChosen(const QTime& time);

 private:
  void store(const QTime& time);

  QTimeEdit* edit_ = nullptr;
  platform::PreferenceStore* store_ = nullptr;
  std::optional<platform::PrefKey<QString>> key_;
};

// A row with a slider over whole numbers. Dragging writes the bound key once the slider has
// rested for `debounceMs`; a value still waiting is written when the row goes.
class SliderRow : public SettingsRow {
  Q_OBJECT
 public:
  struct Range {
    qint64 minimum = 0;
    qint64 maximum = 100;
    qint64 step = 1;
  };
  SliderRow(const QString& title, Range range, int debounceMs = 300, QWidget* parent = nullptr);
  ~SliderRow() override;

  void bind(platform::PreferenceStore& store, const platform::PrefKey<qint64>& key);
  // How the value reads at the right ("%1" stands for it); default: the number.
  void setValueFormat(std::function<QString(qint64)> format);
  qint64 current() const;
  // Moves the slider as a drag does.
  void slideTo(qint64 value);
  bool writePending() const { return pending_.has_value(); }
  QSlider* slider() const { return slider_; }

 Q_SIGNALS:
  // The value was written to the bound key.
  void committed(qint64 value);

 private:
  void flush();
  void showValue(qint64 value);

  QSlider* slider_ = nullptr;
  QTimer debounce_;
  std::optional<qint64> pending_;
  std::function<QString(qint64)> format_;
  platform::PreferenceStore* store_ = nullptr;
  std::optional<platform::PrefKey<qint64>> key_;
};

// A rounded card of rows, one under the other; the last row draws no divider.
class SettingsGroup : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsGroup(QWidget* parent = nullptr);
  // Adds a link row with `title`.
  SettingsRow* addRow(const QString& title, const QString& subtitle = {});
  // Adds `row`, taking it over.
  template <typename Row>
  Row* add(Row* row) {
    addWidget(row);
    return row;
  }
  QList<SettingsRow*> rows() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void addWidget(SettingsRow* row);
  void markLast();
  QVBoxLayout* layout_ = nullptr;
};

// The grey title above a group, coloured from the theme around it.
QLabel* settingsSectionTitle(const QString& text, QWidget* parent = nullptr);

}  // namespace hz::kit

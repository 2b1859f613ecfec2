/*
 * Shows the preference rows from a table and writes the user's changes back to the services that
 * own them. makeSpecs describes each row with its key, kind, options and read and write functions,
 * all passing values as text; build turns the specs into widgets and connects them. A row's object
 * name is its key, which is how rowFor, apply and the refresh methods find it again. The service
 * pointers are fetched once in the constructor, and a row whose service is absent is never built,
 * so its read and write never meet that null pointer.
 */
#include "personal/ui/preferences_page.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/settings_rows.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "notify/core/notification_service.h"
#include "personal/ui/map_style_preview.h"
#include "personal/ui/settings_scaffold.h"
#include "platform/preference_store.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archive.h"
#include "review/progress/study_archives_service.h"
#include "review/ui/reminder_settings_dialog.h"
#include "shell/core/editor_preferences_service.h"

#include <QColorDialog>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::personal {

namespace {

// A daily goal as the settings write it: "30分钟", "1小时", "1.5小时".
QString goalText(int minutes) {
  // Whole hours are tested first, so 60 gives "1小时" and not a decimal. 90 fails both tests and
  // becomes 90 / 60.0 = "1.5小时". One decimal is kept, so the text can be rounded: 100 minutes
  // reads "1.7小时".
  return minutes % 60 == 0 ? QString::number(minutes / 60) + QStringLiteral("小时")
         : minutes < 60    ? QString::number(minutes) + QStringLiteral("分钟")
                           : QString::number(minutes / 60.0, 'f', 1) + QStringLiteral("小时");
}

using Kind = PreferenceRowKind;
using mindmap::MindMapPreferencesService;
using shell::EditorPreferencesService;

// The inverse of themeModeFrom; the three words must stay the same in both and in the option list
// of the theme row, which is matched by text.
QString themeModeValue(kit::ThemeMode mode) {
  switch (mode) {
    case kit::ThemeMode::Light: return QStringLiteral("light");
    case kit::ThemeMode::Dark: return QStringLiteral("dark");
    // System leaves the switch for the shared return, so a value outside the enum also reads as
    // "system" and no path ends without a result.
    case kit::ThemeMode::System: break;
  }
  return QStringLiteral("system");
}

// Text that is neither "light" nor "dark", the empty string included, means following the system.
kit::ThemeMode themeModeFrom(const QString& v) {
  if (v == QLatin1String("light")) return kit::ThemeMode::Light;
  if (v == QLatin1String("dark")) return kit::ThemeMode::Dark;
  return kit::ThemeMode::System;
}

// Writes "#", then alpha, red, green and blue as eight upper-case digits. The zero padding keeps
// the width fixed: 0x00336699 gives "#00336699". Colours are compared as this text, so values
// should be made here; readers drop the "#" with mid(1) and parse the rest as hexadecimal.
QString colorValue(QRgb c) { return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')).toUpper(); }

std::vector<PreferenceRowSpec::Option> colorOptions() {
  std::vector<PreferenceRowSpec::Option> out;
  for (const auto& o : MindMapPreferencesService::colorOptions()) out.push_back({colorValue(o.color), o.name});
  return out;
}

// The value is the same layoutNameText that the layout row's read returns, so the current layout
// can match an option. The way back is layoutFromStorageValue.
std::vector<PreferenceRowSpec::Option> layoutOptions() {
  std::vector<PreferenceRowSpec::Option> out;
  for (const auto& o : MindMapPreferencesService::layoutOptions()) out.push_back({mindmap::layoutNameText(o.layout), o.title});
  return out;
}

// These values are what gets stored, and levelRow also uses the list to decide whether a stored
// level is known.
std::vector<PreferenceRowSpec::Option> levelOptions() {
  return {{QStringLiteral("none"), QStringLiteral("关闭")},
          {QStringLiteral("low"), QStringLiteral("少量")},
          {QStringLiteral("medium"), QStringLiteral("中量")},
          {QStringLiteral("high"), QStringLiteral("大量")}};
}

// The number travels as decimal text, such as "120", and intervalRow turns it back with toInt;
// formatInterval only supplies the label.
std::vector<PreferenceRowSpec::Option> intervalOptions() {
  std::vector<PreferenceRowSpec::Option> out;
  for (int s : {0, 30, 60, 120, 300}) out.push_back({QString::number(s), EditorPreferencesService::formatInterval(s)});
  return out;
}

std::vector<PreferenceRowSpec::Option> modelOptions() {
  std::vector<PreferenceRowSpec::Option> out;
  for (const auto& m : MindMapPreferencesService::aiModels()) out.push_back({m.id, m.name});
  return out;
}

// A level row of the AI generation section.
PreferenceRowSpec levelRow(const QString& title, const QString& subtitle, const QString& key,
                           QString (MindMapPreferencesService::*get)() const,
                           void (MindMapPreferencesService::*set)(const QString&)) {
  // One function serves several level rows because the getter and setter arrive as member
  // pointers. The lambdas copy them and take the service at call time, so the spec itself holds no
  // service and can be shared by every page.
  PreferenceRowSpec r{QStringLiteral("导图生成与智能学习偏好"), title, subtitle, key, Kind::Choice, levelOptions()};
  r.read = [get](const PreferenceServices& s) {
    // A stored level that is not among the options is shown as "medium", so the row has an option
    // to select. Reading does not write the replacement back.
    const QString v = (s.mindMap->*get)();
    for (const auto& o : levelOptions())
      if (o.value == v) return v;
    return QStringLiteral("medium");
  };
  r.write = [set](const PreferenceServices& s, const QString& v) { (s.mindMap->*set)(v); };
  r.effect = QStringLiteral("the level sent with the request that generates a new map's study annotations");
  // The title is copied into the lambda, since the spec lives on long after the caller's temporary
  // string is gone.
  r.toast = [title](const QString& label) -> QString { return title + QStringLiteral("已设为: ") + label; };
  return r;
}

PreferenceRowSpec intervalRow(const QString& title, const QString& key, int (EditorPreferencesService::*get)() const,
                              void (EditorPreferencesService::*set)(int), const QString& effect) {
  PreferenceRowSpec r{QStringLiteral("文档与导图保存偏好"), title, {}, key, Kind::Choice, intervalOptions()};
  // Unlike levelRow, this has no fallback: a stored 45 is returned as "45", which matches none of
  // the listed intervals.
  r.read = [get](const PreferenceServices& s) { return QString::number((s.editor->*get)()); };
  r.write = [set](const PreferenceServices& s, const QString& v) { (s.editor->*set)(v.toInt()); };
  r.effect = effect;
  r.toast = [title](const QString& label) -> QString { return QStringLiteral("已更新") + title + QStringLiteral(": ") + label; };
  return r;
}

// The order here is the order on the page. build starts a new titled group whenever the section
// text changes, so rows of one section must stand together, or its title would appear twice. A new
// row also needs a unique key and must fit the service test in build.
std::vector<PreferenceRowSpec> makeSpecs() {
  std::vector<PreferenceRowSpec> rows;
  {
    PreferenceRowSpec r{QStringLiteral("外观风格"), QStringLiteral("外观模式"), QStringLiteral("日间、夜间或跟随系统"),
                        kit::ThemeProvider::kKey, Kind::Choice,
                        {{QStringLiteral("system"), QStringLiteral("跟随系统")},
                         {QStringLiteral("light"), QStringLiteral("日间模式")},
                         {QStringLiteral("dark"), QStringLiteral("夜间模式")}}};
    r.read = [](const PreferenceServices& s) { return themeModeValue(s.theme->themeMode()); };
    r.write = [](const PreferenceServices& s, const QString& v) { s.theme->setThemeMode(themeModeFrom(v)); };
    r.effect = QStringLiteral("the brightness of every page of the window");
    rows.push_back(std::move(r));
  }
  {
    // The presets as circles, then the custom circle with the colour picker.
    PreferenceRowSpec r{QStringLiteral("外观风格"), QStringLiteral("默认主颜色"), QStringLiteral("新建思维导图或重置时默认应用的预设色系"),
                        QStringLiteral("mind_map_default_color"), Kind::Swatches, colorOptions()};
    r.read = [](const PreferenceServices& s) { return colorValue(s.mindMap->themeColor()); };
    r.write = [](const PreferenceServices& s, const QString& v) {
      // mid(1) removes the "#": "#FF336699" becomes "FF336699" and then 0xFF336699. Leaving the
      // sign in would make toUInt fail and give 0.
      s.mindMap->setDefaultThemeColor(static_cast<QRgb>(v.mid(1).toUInt(nullptr, 16)));
    };
    r.effect = QStringLiteral("the theme colour of every tab (and it turns the follow switch on)");
    r.toast = [](const QString& label) -> QString { return QStringLiteral("已更新默认主颜色: ") + label; };
    rows.push_back(std::move(r));
  }
  {
    PreferenceRowSpec r{QStringLiteral("外观风格"), QStringLiteral("同步系统偏好颜色"), QStringLiteral("开启后，全局主题色将与上方的主颜色保持一致"),
                        QStringLiteral("mind_map_sync_system_color"), Kind::Switch};
    // Switch rows use "1" and "0" as their text; build and the write functions treat anything but
    // "1" as off.
    r.read = [](const PreferenceServices& s) { return s.mindMap->syncSystemColor() ? QStringLiteral("1") : QStringLiteral("0"); };
    r.write = [](const PreferenceServices& s, const QString& v) { s.mindMap->setSyncSystemColor(v == QLatin1String("1")); };
    r.effect = QStringLiteral("whether the window's colour scheme follows the theme colour or the built-in palette");
    rows.push_back(std::move(r));
  }
  {
    PreferenceRowSpec r{QStringLiteral("外观风格"), QStringLiteral("按钮与徽标渐变角度"), QStringLiteral("自定义光影流向角度与流光质感"),
                        QStringLiteral("mind_map_gradient_angle"), Kind::Slider};
    r.minimum = 0;
    r.maximum = 360;
    // The service may hold a fraction but the slider works in whole degrees, so 134.6 is shown as
    // 135. The stored angle changes only when the user commits a new one.
    r.read = [](const PreferenceServices& s) { return QString::number(std::lround(s.mindMap->gradientAngle())); };
    r.write = [](const PreferenceServices& s, const QString& v) { s.mindMap->setGradientAngle(v.toDouble()); };
    r.effect = QStringLiteral("the angle of the hero gradients drawn afterwards");
    rows.push_back(std::move(r));
  }
  {
    PreferenceRowSpec r{QStringLiteral("思维导图偏好"), QStringLiteral("默认布局"), QStringLiteral("新建思维导图时使用的布局"),
                        QStringLiteral("mind_map_default_layout"), Kind::Choice, layoutOptions()};
    r.read = [](const PreferenceServices& s) { return mindmap::layoutNameText(s.mindMap->defaultLayout()); };
    r.write = [](const PreferenceServices& s, const QString& v) {
      s.mindMap->setDefaultLayout(MindMapPreferencesService::layoutFromStorageValue(v));
    };
    r.effect = QStringLiteral("the layout of a new mind map");
    r.toast = [](const QString& label) -> QString { return QStringLiteral("已更新默认布局: ") + label; };
    rows.push_back(std::move(r));
  }
  {
    PreferenceRowSpec r{QStringLiteral("思维导图偏好"), QStringLiteral("节点悬浮快捷操作栏"),
                        QStringLiteral("在选中导图节点时在节点上方显示添加同级、子级和删除的快捷按钮胶囊（关闭后仍可通过长按或鼠标右键调出完整菜单）"),
                        QStringLiteral("mind_map_show_action_pill"), Kind::Switch};
    r.read = [](const PreferenceServices& s) { return s.mindMap->showActionPill() ? QStringLiteral("1") : QStringLiteral("0"); };
    r.write = [](const PreferenceServices& s, const QString& v) { s.mindMap->setShowActionPill(v == QLatin1String("1")); };
    r.effect = QStringLiteral("the mind-map editor's action pill above a selected topic");
    rows.push_back(std::move(r));
  }
  rows.push_back(levelRow(QStringLiteral("关联延展生成量"), QStringLiteral("建立跨分支、跨病种关联引用 (少量 4% · 中量 8% · 大量 12%)"),
                          QStringLiteral("ai_vok_level"), &MindMapPreferencesService::aiVokLevel,
                          &MindMapPreferencesService::setAiVokLevel));
  rows.push_back(levelRow(QStringLiteral("要点汇整生成量"), QStringLiteral("生成横向对照大表格与易混鉴别要点 (少量 2表 · 中量 5表 · 大量 8表起)"),
                          QStringLiteral("ai_tesk_level"), &MindMapPreferencesService::aiTeskLevel,
                          &MindMapPreferencesService::setAiTeskLevel));
  rows.push_back(levelRow(QStringLiteral("推理脉络生成量"), QStringLiteral("为机制链、通路推导画流程逻辑图 (少量 2% · 中量 4% · 大量 7%)"),
                          QStringLiteral("ai_ravel_level"), &MindMapPreferencesService::aiRavelLevel,
                          &MindMapPreferencesService::setAiRavelLevel));
  rows.push_back(intervalRow(QStringLiteral("闪卡笔记自动保存间隔"), EditorPreferencesService::kFlashcardKey,
                             &EditorPreferencesService::flashcardInterval,
                             &EditorPreferencesService::setFlashcardAutoSaveInterval,
                             QStringLiteral("the autosave period of the card-document and Word-style editors")));
  // The "editor_" prefix matters: build uses it to tie the row to the editor service and not to
  // the mind-map one.
  rows.push_back(intervalRow(QStringLiteral("思维导图自动保存间隔"), QStringLiteral("editor_mind_map_autosave_interval"),
                             &EditorPreferencesService::mindMapInterval, &EditorPreferencesService::setMindMapAutoSaveInterval,
                             QStringLiteral("the autosave period of the mind-map editor")));
  {
    PreferenceRowSpec r{QStringLiteral("学习与复习偏好"), QStringLiteral("每日复习提醒"), QStringLiteral("每天定时提醒您完成今日学习任务与闪卡复习"),
                        notify::NotificationService::keyEnabled(), Kind::Reminder};
    // This row has a read but no write. Its text is ready for display, either a time such as
    // "20:30" or the word for off, and changes go through the dialog of openReminder.
    r.read = [](const PreferenceServices& s) {
      const notify::NotificationSettings n = s.notices->getSettings();
      return n.enabled ? n.time.toString(QStringLiteral("HH:mm")) : QStringLiteral("已关闭");
    };
    r.effect = QStringLiteral("the daily review reminder of the desktop notices");
    rows.push_back(std::move(r));
  }
  {
    // The goal the study archive measures every day against (its goal ring and goal days).
    PreferenceRowSpec r{QStringLiteral("学习与复习偏好"), QStringLiteral("每日学习目标时长"), QStringLiteral("学习档案按此时长统计每日目标是否达成"),
                        QStringLiteral("daily_study_goal"), Kind::Choice, {}};
    // One goal with the study archive's picker: its choices, its value.
    for (const review::DailyGoalChoice& c : review::kDailyGoalChoices) r.options.push_back({QString::number(c.minutes), goalText(c.minutes)});
    // The archive is loaded again on each read, so a goal set elsewhere appears at the next
    // refresh.
    r.read = [](const PreferenceServices& s) { return QString::number(s.archive->loadFromLocal().stored().dailyGoalMinutes); };
    // The tracker takes precedence when there is one, since its archiveChanged signal is what
    // build listens to; the archive is written directly only without it. Choosing "90" passes 90
    // minutes on and stores "1.5小时" in the preferences.
    r.write = [](const PreferenceServices& s, const QString& v) {
      const int minutes = v.toInt();
      if (s.tracker) s.tracker->setDailyGoal(minutes);
      else s.archive->updateDailyGoal(minutes);
      // Also under the settings' own key, as the goal's text ("1.5小时").
      if (s.prefs) s.prefs->setString(QStringLiteral("daily_study_goal"), goalText(minutes));
    };
    r.effect = QStringLiteral("the daily goal of the study archive");
    rows.push_back(std::move(r));
  }
  {
    PreferenceRowSpec r{QStringLiteral("随身 AI 问答偏好"), QStringLiteral("随身 AI 问答模型"), {},
                        QStringLiteral("floating_ai_model"), Kind::Choice, modelOptions()};
    r.read = [](const PreferenceServices& s) { return s.mindMap->floatingAiModel(); };
    r.write = [](const PreferenceServices& s, const QString& v) { s.mindMap->setFloatingAiModel(v); };
    r.effect = QStringLiteral("the model the assistant starts with");
    r.toast = [](const QString& label) -> QString { return QStringLiteral("已更新随身 AI 默认模型: ") + label; };
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

// The services are optional and a null one only removes its rows, while the preference store is
// taken by address and is set here without a lookup. The struct owns nothing, so the services must
// outlive the page holding it. A service added to the engine later is not picked up by a page
// already open.
PreferenceServices PreferenceServices::of(engine::Engine& engine) {
  PreferenceServices s;
  s.theme = engine.find<kit::ThemeProvider>();
  s.mindMap = engine.find<MindMapPreferencesService>();
  s.editor = engine.find<EditorPreferencesService>();
  s.notices = engine.find<notify::NotificationService>();
  s.archive = engine.find<review::StudyArchivesService>();
  s.tracker = engine.find<review::StudyActivityTracker>();
  s.prefs = &engine.preferences();
  return s;
}

// Built on the first call and never changed afterwards. That is a requirement: build hands
// pointers to these elements to its slots, and growing or rebuilding the vector would leave them
// dangling.
const std::vector<PreferenceRowSpec>& PreferencesPage::rowSpecs() {
  static const std::vector<PreferenceRowSpec> specs = makeSpecs();
  return specs;
}

PreferencesPage::PreferencesPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), services_(PreferenceServices::of(engine)) {
  setObjectName(QStringLiteral("PreferencesPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Set before build and kept as a member so that it can be replaced; apply does so to answer
  // without a dialog.
  colourPicker_ = [](QWidget* parent, QColor initial) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, parent, QStringLiteral("自定义调色盘"));
    // A cancelled dialog returns an invalid colour. Turning it into nullopt makes pickColour leave
    // the setting as it is.
    if (!c.isValid()) return std::nullopt;
    return c;
  };
  frame_ = new SettingsScaffold(QStringLiteral("偏好设置"), this);
  outer->addWidget(frame_);
  // Comes last because build places its rows in the scaffold's column and uses services_.
  build();
}

void PreferencesPage::build() {
  QVBoxLayout* column = frame_->column();
  QWidget* holder = frame_->columnWidget();
  QString section;
  kit::SettingsGroup* group = nullptr;
  for (const PreferenceRowSpec& spec : rowSpecs()) {
    // Finds the owning service by kind first, then by key. Whatever matches no test is taken to
    // belong to the mind-map service, so a row owned by another service needs a test of its own
    // here, or its read could run on a null pointer.
    const bool available = spec.kind == Kind::Reminder                 ? services_.notices != nullptr
                           : spec.key == QLatin1String("daily_study_goal") ? services_.archive != nullptr
                           : spec.key == kit::ThemeProvider::kKey ? services_.theme != nullptr
                           : spec.key.startsWith(QLatin1String("editor_")) ? services_.editor != nullptr
                                                                            : services_.mindMap != nullptr;
    if (!available) continue;  // a window without the owning service has no such setting
    // This comes after the availability test, so a section with no usable row gets no title
    // either. The test for a null group makes sure the first row has one to go into.
    if (spec.section != section || !group) {
      section = spec.section;
      column->addWidget(kit::settingsSectionTitle(section, holder));
      // The preview goes between the section title and its rows, and is made only once and only
      // with the service it follows.
      if (section == QStringLiteral("思维导图偏好") && services_.mindMap && !preview_) {
        preview_ = new MapStylePreview(holder);
        column->addWidget(preview_);
      }
      group = new kit::SettingsGroup(holder);
      column->addWidget(group);
    }
    // The slots outlive this loop, so they capture a pointer to the shared spec, not the loop's
    // reference.
    const PreferenceRowSpec* s = &spec;
    const QString current = spec.read(services_);
    kit::SettingsRow* row = nullptr;
    switch (spec.kind) {
      case Kind::Choice: {
        std::vector<kit::ChoiceRow::Option> options;
        for (const auto& o : spec.options) options.push_back({o.value, o.label});
        auto* choice = group->add(new kit::ChoiceRow(spec.title, std::move(options)));
        {
          // Signals are blocked, and the slot is connected only further down, so showing the
          // stored value is not taken for a choice that would be written back and announced.
          const QSignalBlocker block(choice);
          choice->choose(current);
        }
        // If no option matched, the row's current value differs from the stored one, and a spec
        // with an otherLabel supplies the text to show instead.
        if (choice->current() != current && spec.otherLabel) choice->setValue(spec.otherLabel(services_));
        // The value is written before the toast appears. The toast is given the row's displayed
        // value, not the stored text v.
        connect(choice, &kit::ChoiceRow::chosen, this, [this, s, choice](const QString& v) {
          s->write(services_, v);
          if (s->toast) ui_.showToast(s->toast(choice->value()), kit::ToastKind::Success);
        });
        row = choice;
        break;
      }
      case Kind::Switch: {
        auto* sw = group->add(new kit::SwitchRow(spec.title));
        sw->setOn(current == QLatin1String("1"));
        connect(sw, &kit::SwitchRow::toggledByUser, this,
                [this, s](bool on) { s->write(services_, on ? QStringLiteral("1") : QStringLiteral("0")); });
        row = sw;
        break;
      }
      case Kind::Slider: {
        auto* slider = group->add(new kit::SliderRow(spec.title, {spec.minimum, spec.maximum, 1}));
        slider->setValueFormat([](qint64 v) -> QString { return QString::number(v) + QStringLiteral("°"); });
        {
          // The blocker is on the inner slider, which is the object being moved. The text is then
          // set by hand in the form of the value format, so "135" shows as "135°".
          const QSignalBlocker block(slider->slider());
          slider->slider()->setValue(current.toInt());
        }
        slider->setValue(current + QStringLiteral("°"));
        connect(slider, &kit::SliderRow::committed, this, [this, s](qint64 v) { s->write(services_, QString::number(v)); });
        row = slider;
        break;
      }
      case Kind::Swatches: {
        std::vector<kit::SwatchRow::Swatch> swatches;
        // The presets keep the order of the options, and apply relies on positions in this list to
        // tap the right circle.
        for (const auto& o : spec.options) swatches.push_back({o.label, static_cast<QRgb>(o.value.mid(1).toUInt(nullptr, 16))});
        auto* swatch = group->add(new kit::SwatchRow(spec.title, std::move(swatches), QStringLiteral("自定义色")));
        swatch->setCurrent(static_cast<QRgb>(current.mid(1).toUInt(nullptr, 16)));
        // Both routes end in chooseColour, the preset directly and the custom circle by way of
        // pickColour, so saving, refreshing and the toast are the same for both.
        connect(swatch, &kit::SwatchRow::presetChosen, this, [this, s](QRgb argb) { chooseColour(*s, argb); });
        connect(swatch, &kit::SwatchRow::customRequested, this, [this, s] { pickColour(*s); });
        row = swatch;
        break;
      }
      case Kind::Reminder: {
        row = group->addRow(spec.title);
        row->setChevron(true);
        row->setValue(current);
        // There is no write to connect: a tap opens the dialog, and the text is read again once
        // that has gone.
        row->setAction([this] { openReminder(); });
        break;
      }
    }
    // Without this name the row could not be found again by rowFor. findChild returns the first
    // match, so two specs with the same key would hide one row.
    row->setObjectName(spec.key);
    if (!spec.subtitle.isEmpty()) row->setSubtitle(spec.subtitle);
  }
  column->addStretch(1);
  // The goal set in the study archive shows here too.
  if (services_.tracker) connect(services_.tracker, &review::StudyActivityTracker::archiveChanged, this, [this] { refreshChoices(); });
  if (preview_) {
    // The preview follows the colour wherever it changes, and the layout row.
    mindmap::MindMapPreferencesService* mm = services_.mindMap;
    // The current colour and layout are set first, as the connections below only report later
    // changes.
    preview_->setColour(QColor::fromRgba(mm->themeColor()));
    preview_->setLayoutKind(mm->defaultLayout());
    connect(mm, &MindMapPreferencesService::themeColorChanged, preview_,
            [p = preview_](QRgb c) { p->setColour(QColor::fromRgba(c)); });
    // This lookup works only after the loop, when the rows have their names. It adds a second
    // listener to the row, beside the one that saves the value.
    if (auto* layout = qobject_cast<kit::ChoiceRow*>(rowFor(QStringLiteral("mind_map_default_layout"))))
      connect(layout, &kit::ChoiceRow::chosen, preview_,
              [p = preview_](const QString& v) { p->setLayoutKind(MindMapPreferencesService::layoutFromStorageValue(v)); });
  }
}

// Searches all descendants, since rows sit inside groups. The result is null for an unknown key
// and for a row skipped by build.
kit::SettingsRow* PreferencesPage::rowFor(const QString& key) const {
  return findChild<kit::SettingsRow*>(key);
}

// Works through the widgets instead of calling the spec's write, so a value set here takes the
// same path as one set by hand, toast included. An unknown key does nothing.
void PreferencesPage::apply(const QString& key, const QString& value) {
  kit::SettingsRow* row = rowFor(key);
  if (auto* choice = qobject_cast<kit::ChoiceRow*>(row)) choice->choose(value);
  else if (auto* sw = qobject_cast<kit::SwitchRow*>(row)) {
    // A click flips the switch, so it is sent only when the state differs from the wanted one.
    if (sw->isOn() != (value == QLatin1String("1"))) sw->click();
  } else if (auto* slider = qobject_cast<kit::SliderRow*>(row)) {
    slider->slideTo(value.toLongLong());
  } else if (auto* swatch = qobject_cast<kit::SwatchRow*>(row)) {
    // A tap on the value's circle, as a user gives it; the custom circle's picker answers
    // a colour outside the presets.
    const QRgb argb = static_cast<QRgb>(value.mid(1).toUInt(nullptr, 16));
    const auto& presets = swatch->swatches();
    // A colour that is not a preset gives the index one past the last: with five presets, 0 to 4,
    // that is 5, the custom circle.
    const int index = static_cast<int>(std::find_if(presets.begin(), presets.end(), [argb](const auto& o) { return o.argb == argb; }) -
                                       presets.begin());
    // The picker is swapped just for the tap and put back at once, so this relies on the tap
    // asking for the colour before it returns. A preset's tap never calls the picker.
    const ColourPicker kept = colourPicker_;
    colourPicker_ = [argb](QWidget*, QColor) -> std::optional<QColor> { return QColor::fromRgba(argb); };
    swatch->tap(index);
    colourPicker_ = kept;
  } else if (row) {
    // A colour row: the picker answers the value.
    const ColourPicker kept = colourPicker_;
    colourPicker_ = [value](QWidget*, QColor) -> std::optional<QColor> { return QColor::fromRgba(value.mid(1).toUInt(nullptr, 16)); };
    row->click();
    colourPicker_ = kept;
  }
}

// Brings swatch and choice rows in line with the services without saving anything. read is called
// only after the row was found, which keeps it away from services that are absent.
void PreferencesPage::refreshChoices() {
  for (const PreferenceRowSpec& spec : rowSpecs()) {
    if (auto* swatch = qobject_cast<kit::SwatchRow*>(rowFor(spec.key)))
      swatch->setCurrent(static_cast<QRgb>(spec.read(services_).mid(1).toUInt(nullptr, 16)));
    auto* choice = qobject_cast<kit::ChoiceRow*>(rowFor(spec.key));
    // Rows of the other kinds, and keys without a row, go no further.
    if (!choice) continue;
    const QString current = spec.read(services_);
    {
      // Here the chosen slot is already connected. Unblocked, the refresh would write the value
      // again and show a toast, and for the daily goal that write could set off archiveChanged and
      // lead back into this method.
      const QSignalBlocker block(choice);
      choice->choose(current);
    }
    if (choice->current() != current && spec.otherLabel) choice->setValue(spec.otherLabel(services_));
  }
}

void PreferencesPage::pickColour(const PreferenceRowSpec& spec) {
  const QColor initial = QColor::fromRgba(spec.read(services_).mid(1).toUInt(nullptr, 16));
  // An empty picker function counts as a cancelled choice; calling it would throw.
  const std::optional<QColor> picked = colourPicker_ ? colourPicker_(this, initial) : std::nullopt;
  if (!picked || !picked->isValid()) return;
  // Forces full opacity, so a picked 0x80336699 is saved as 0xFF336699.
  chooseColour(spec, picked->rgba() | 0xFF000000u);
}

void PreferencesPage::chooseColour(const PreferenceRowSpec& spec, QRgb argb) {
  // The write must come before the refresh, because refreshChoices reads the value back from the
  // service to mark the circle.
  spec.write(services_, colorValue(argb));
  refreshChoices();
  if (spec.toast) ui_.showToast(spec.toast(MindMapPreferencesService::getColorName(argb)), kit::ToastKind::Success);
}

// Kept apart from refreshChoices, since the reminder is a plain row whose text is set directly.
void PreferencesPage::refreshReminder() {
  for (const PreferenceRowSpec& spec : rowSpecs())
    if (spec.kind == Kind::Reminder)
      if (kit::SettingsRow* row = rowFor(spec.key)) row->setValue(spec.read(services_));
}

void PreferencesPage::openReminder() {
  notify::NotificationService* notices = services_.notices;
  if (!notices) return;
  review::ReminderHooks hooks;
  // The hooks copy the service pointer and not the page, so the dialog can load and save without
  // touching this widget.
  hooks.load = [notices] {
    const notify::NotificationSettings s = notices->getSettings();
    return std::pair<bool, QTime>(s.enabled, s.time);
  };
  hooks.save = [notices](bool on, QTime t) { notices->saveSettings(on, t); };
  // The offset is worked out for the present moment at each call, so it follows daylight saving
  // time. A zone eight hours ahead of UTC gives 28800.
  hooks.zoneOffsetSeconds = [notices] { return notices->localZone().offsetFromUtc(QDateTime::currentDateTimeUtc()); };
  hooks.pickTime = [](QWidget* context, QTime initial) { return kit::showGlassTimePicker(context, initial); };
  QPointer<PreferencesPage> self(this);
  // A null route means there is no dialog to wait for. Otherwise the row is read again when the
  // route is destroyed, however the dialog was closed, and self is null if the page went first.
  if (kit::GlassDialogRoute* route = review::openReminderSettings(this, std::move(hooks)))
    connect(route, &QObject::destroyed, this, [self] {
      if (self) self->refreshReminder();
    });
}

}  // namespace hz::personal

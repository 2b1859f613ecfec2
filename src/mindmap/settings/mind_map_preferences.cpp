/*
 * Keeps appearance and AI settings in memory and mirrors them to a preference store. init() reads
 * the typed keys through stored(); until it has run, the getters give the member defaults. The
 * setters change the field first, signal through update() where a signal exists, and write last,
 * so a slot sees the new value in the getter before the store has it. A failed write is only
 * logged by store(), and the value in memory stays changed. The static lookups and option tables
 * hold no per-instance state.
 */
#include "mindmap/settings/mind_map_preferences.h"

#include "base/log.h"
#include "platform/preference_store.h"

#include <stdexcept>

namespace hz::mindmap {

namespace {

using Type = platform::PreferenceStore::Type;

// Values are saved under these exact strings: after a rename, init() no longer finds what was
// stored under the old name and falls back to the default.
const QString kColor = QStringLiteral("mind_map_default_color");
const QString kSync = QStringLiteral("mind_map_sync_system_color");
const QString kAngle = QStringLiteral("mind_map_gradient_angle");
const QString kLayout = QStringLiteral("mind_map_default_layout");
const QString kPill = QStringLiteral("mind_map_show_action_pill");
const QString kModel = QStringLiteral("floating_ai_model");
const QString kTextColor = QStringLiteral("mind_map_floating_text_color");
const QString kHighlight = QStringLiteral("mind_map_floating_highlight_color");
const QString kVok = QStringLiteral("ai_vok_level");
const QString kTesk = QStringLiteral("ai_tesk_level");
const QString kRavel = QStringLiteral("ai_ravel_level");

// Whether a value of `type` is stored under `key`; a value of another type is an error.
bool stored(const platform::PreferenceStore& prefs, const QString& key, Type type) {
  // Callers dereference the getter's result at once, so the check has to come before it: an absent
  // key gives false and the caller takes its default, and a wrong type throws before the
  // dereference.
  const auto t = prefs.typeOf(key);
  if (!t) return false;
  if (*t != type) throw std::runtime_error("type mismatch for " + key.toStdString());
  return true;
}

// Keeps the low 32 bits, so a colour saved as a signed or an unsigned number reads the same:
// -11766385 and 4283200911 both give 0xFF4C758F.
QRgb argb(qint64 v) { return static_cast<QRgb>(static_cast<quint64>(v) & 0xFFFFFFFFu); }

// Assigns and signals only on a real change. T is deduced from both the field and the value, so
// their types must agree exactly: 45.0 fits the angle, 45 would not compile. `self` must be a
// MindMapPreferencesService, as the cast is unchecked.
template <class T, class Signal>
void update(QObject* self, T& field, const T& value, Signal signal) {
  if (field == value) return;
  // Assigned before the signal, so that a slot calling the getter gets the new value.
  field = value;
  (static_cast<MindMapPreferencesService*>(self)->*signal)(value);
}

}  // namespace

// The store is held by reference and must outlive the service. Nothing is read from it until
// init().
MindMapPreferencesService::MindMapPreferencesService(platform::PreferenceStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs) {}

// Keys are read in a fixed order and the first mismatch ends the pass. With an angle stored as an
// Int, for example, layout and colour are already loaded, while the angle and everything after it
// keep their earlier values.
void MindMapPreferencesService::init() {
  if (initialized_) return;
  try {
    // Two different fallbacks: with no stored layout the member default treeRight stays, while a
    // stored text that is not recognised becomes logicRight. No signal tells of the layout.
    if (stored(prefs_, kLayout, Type::String)) layout_ = layoutFromStorageValue(*prefs_.getString(kLayout));
    if (stored(prefs_, kColor, Type::Int)) {
      update(this, themeColor_, argb(*prefs_.getInt(kColor)), &MindMapPreferencesService::themeColorChanged);
    }
    // An absent key assigns 45.0, which equals the member default, so a fresh service emits
    // nothing. The defaults here and in the class need to stay equal, or init() on an empty store
    // would signal a change.
    update(this, gradientAngle_, stored(prefs_, kAngle, Type::Double) ? *prefs_.getDouble(kAngle) : 45.0,
           &MindMapPreferencesService::gradientAngleChanged);
    update(this, syncSystemColor_, stored(prefs_, kSync, Type::Bool) ? *prefs_.getBool(kSync) : true,
           &MindMapPreferencesService::syncSystemColorChanged);
    update(this, floatingAiModel_,
           stored(prefs_, kModel, Type::String) ? *prefs_.getString(kModel) : QStringLiteral("qwen-plus"),
           &MindMapPreferencesService::floatingAiModelChanged);
    update(this, showActionPill_, stored(prefs_, kPill, Type::Bool) ? *prefs_.getBool(kPill) : false,
           &MindMapPreferencesService::showActionPillChanged);
    // The two floating colours and the three levels have no change signal, so they are plain
    // assignments; a reader has to ask again after init().
    if (stored(prefs_, kTextColor, Type::Int)) floatingTextColor_ = argb(*prefs_.getInt(kTextColor));
    if (stored(prefs_, kHighlight, Type::Int)) floatingHighlightColor_ = argb(*prefs_.getInt(kHighlight));
    const QString medium = QStringLiteral("medium");
    vokLevel_ = stored(prefs_, kVok, Type::String) ? *prefs_.getString(kVok) : medium;
    teskLevel_ = stored(prefs_, kTesk, Type::String) ? *prefs_.getString(kTesk) : medium;
    ravelLevel_ = stored(prefs_, kRavel, Type::String) ? *prefs_.getString(kRavel) : medium;
    // Set last, so that a throw above leaves it false and the next init() reads everything again;
    // update() then signals only what differs.
    initialized_ = true;
  } catch (const std::exception& e) {
    // The exception ends here. A caller learns of the failure from isInitialized().
    base::logLine(QStringLiteral("MindMapPreferencesService.init error: ") + QString::fromUtf8(e.what()));
  }
}

// `setter` only names the caller in the log line. The result goes no further, so callers of the
// setters are not told of a failed write.
void MindMapPreferencesService::store(const char* setter, bool written) {
  if (!written) {
    base::logLine(QStringLiteral("MindMapPreferencesService.") + QLatin1String(setter) +
                  QStringLiteral(" error: preference store write failed"));
  }
}

void MindMapPreferencesService::setDefaultThemeColor(QRgb color) {
  update(this, themeColor_, color, &MindMapPreferencesService::themeColorChanged);
  // Both signals go out before either write. With following already on, only a colour change
  // signals.
  update(this, syncSystemColor_, true, &MindMapPreferencesService::syncSystemColorChanged);
  // The && means the sync flag is written only after the colour was stored; one log line covers a
  // failure of either.
  store("setDefaultThemeColor", prefs_.setInt(kColor, color) && prefs_.setBool(kSync, true));
}

void MindMapPreferencesService::setSyncSystemColor(bool on) {
  update(this, syncSystemColor_, on, &MindMapPreferencesService::syncSystemColorChanged);
  store("setSyncSystemColor", prefs_.setBool(kSync, on));
}

// The angle is kept as given, without wrapping: 405 stays 405. Setting 45 on a fresh service emits
// nothing but is still written.
void MindMapPreferencesService::setGradientAngle(double degrees) {
  update(this, gradientAngle_, degrees, &MindMapPreferencesService::gradientAngleChanged);
  store("setGradientAngle", prefs_.setDouble(kAngle, degrees));
}

void MindMapPreferencesService::setDefaultLayout(MindMapLayout layout) {
  layout_ = layout;
  // The text written here is what layoutFromStorageValue() receives at the next init(), so the two
  // must agree on the names.
  store("setDefaultLayout", prefs_.setString(kLayout, layoutNameText(layout)));
}

void MindMapPreferencesService::setShowActionPill(bool on) {
  update(this, showActionPill_, on, &MindMapPreferencesService::showActionPillChanged);
  store("setShowActionPill", prefs_.setBool(kPill, on));
}

// The id is not checked against aiModels(). An unlisted id is stored too, and getAiModelName()
// then shows the id itself.
void MindMapPreferencesService::setFloatingAiModel(const QString& modelId) {
  update(this, floatingAiModel_, modelId, &MindMapPreferencesService::floatingAiModelChanged);
  store("setFloatingAiModel", prefs_.setString(kModel, modelId));
}

void MindMapPreferencesService::setFloatingTextColor(QRgb color) {
  floatingTextColor_ = color;
  store("setFloatingTextColor", prefs_.setInt(kTextColor, color));
}

void MindMapPreferencesService::setFloatingHighlightColor(QRgb color) {
  floatingHighlightColor_ = color;
  store("setFloatingHighlightColor", prefs_.setInt(kHighlight, color));
}

// Any text is accepted as a level; "medium" is merely what init() uses when none is stored.
void MindMapPreferencesService::setAiVokLevel(const QString& level) {
  vokLevel_ = level;
  store("setAiVokLevel", prefs_.setString(kVok, level));
}

void MindMapPreferencesService::setAiTeskLevel(const QString& level) {
  teskLevel_ = level;
  store("setAiTeskLevel", prefs_.setString(kTesk, level));
}

void MindMapPreferencesService::setAiRavelLevel(const QString& level) {
  ravelLevel_ = level;
  store("setAiRavelLevel", prefs_.setString(kRavel, level));
}

MindMapLayout MindMapPreferencesService::layoutFromStorageValue(const QString& stored) {
  // A name in the logic family is not returned here but falls through to the comparisons below:
  // "logicDown" is caught by the third line, "logicRight" by the final return.
  if (const auto l = layoutFromName(stored); l && !isLogicLayout(*l)) return *l;
  // treeRight carries the label "树状向下" in layoutOptions(), despite its name. "树状向右" is a different
  // text and ends as logicRight.
  if (stored == QStringLiteral("树状向下") || stored == QStringLiteral("大纲向右")) return MindMapLayout::treeRight;
  if (stored == QStringLiteral("logicDown") || stored == QStringLiteral("逻辑向下")) return MindMapLayout::logicDown;
  return MindMapLayout::logicRight;  // "logicRight", "逻辑向右", "树状向右" and anything else
}

QString MindMapPreferencesService::getAiModelName(const QString& modelId) {
  for (const AiModelOption& m : aiModels()) {
    if (m.id == modelId) return m.name;
  }
  return modelId;
}

// Compares all 32 bits, alpha included: 0xFF4C758F is "雾霭蓝", but 0x804C758F is a custom colour.
QString MindMapPreferencesService::getColorName(QRgb color) {
  for (const MindMapColorOption& c : colorOptions()) {
    if (c.color == color) return c.name;
  }
  return QStringLiteral("自定义色");
}

QString MindMapPreferencesService::getLayoutTitle(MindMapLayout layout) {
  for (const MindMapLayoutOption& o : layoutOptions()) {
    if (o.layout == layout) return o.title;
  }
  // A layout missing from the table gets the first row's title, "逻辑向右", so the table must not be
  // empty and its first row serves as the fallback.
  return layoutOptions().front().title;
}

const std::vector<MindMapColorOption>& MindMapPreferencesService::colorOptions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The first colour equals the default of themeColor_.
  static const std::vector<MindMapColorOption> table = {
      {QStringLiteral("dustel_mist_blue"), QStringLiteral("雾霭蓝"), 0xFF4C758F},
      {QStringLiteral("dustel_sage_green"), QStringLiteral("鼠尾草绿"), 0xFF6B8E80},
      {QStringLiteral("dustel_warm_oat"), QStringLiteral("暖燕麦"), 0xFFA89886},
      {QStringLiteral("dustel_dusty_rose"), QStringLiteral("烟灰粉"), 0xFFA67177},
      {QStringLiteral("dustel_terracotta"), QStringLiteral("焦糖陶土"), 0xFFB97A57},
      {QStringLiteral("dustel_glacier_teal"), QStringLiteral("冰川青灰"), 0xFF5B8A8A},
      {QStringLiteral("dustel_smoky_purple"), QStringLiteral("丁香烟紫"), 0xFF86768E},
      {QStringLiteral("dustel_forest_green"), QStringLiteral("暮色墨绿"), 0xFF526E61},
      {QStringLiteral("dustel_storm_blue"), QStringLiteral("风暴深蓝"), 0xFF4D6277},
      {QStringLiteral("dustel_cool_grey"), QStringLiteral("水泥冷灰"), 0xFF7E8489},
  };
  return table;
}

const std::vector<MindMapLayoutOption>& MindMapPreferencesService::layoutOptions() {
  static const std::vector<MindMapLayoutOption> table = {
      {MindMapLayout::logicRight, QStringLiteral("逻辑向右"), QStringLiteral("经典直角折线逻辑推导结构")},
      {MindMapLayout::logicDown, QStringLiteral("逻辑向下"), QStringLiteral("自顶向下直角层级推导结构")},
      {MindMapLayout::treeRight, QStringLiteral("树状向下"), QStringLiteral("目录大纲折叠树状结构")},
      {MindMapLayout::right, QStringLiteral("向右展开"), QStringLiteral("向右单向弧线发散")},
      {MindMapLayout::left, QStringLiteral("向左展开"), QStringLiteral("向左单向弧线发散")},
      {MindMapLayout::down, QStringLiteral("向下展开"), QStringLiteral("自顶向下的组织架构布局")},
      {MindMapLayout::up, QStringLiteral("向上展开"), QStringLiteral("自底向上的思维推导布局")},
      {MindMapLayout::balancedRight, QStringLiteral("双侧展开（先向右）"), QStringLiteral("左右双向发散，右侧优先分布")},
      {MindMapLayout::balancedLeft, QStringLiteral("双侧展开（先向左）"), QStringLiteral("左右双向发散，左侧优先分布")},
  };
  return table;
}

const std::vector<AiModelOption>& MindMapPreferencesService::aiModels() {
  // The ids are what setFloatingAiModel() stores, so changing one leaves saved choices without a
  // row. "qwen-plus" is also the default in init().
  static const std::vector<AiModelOption> table = {
      {QStringLiteral("qwen-plus"), QStringLiteral("Qwen-Plus"),
       QStringLiteral("阿里千问大模型，均衡高效，具备扎实的多领域知识储备与全面理解力")},
      {QStringLiteral("qwen-max"), QStringLiteral("Qwen-Max"), QStringLiteral("千问旗舰超大参数模型，逻辑细腻深入，解答严谨专业")},
      {QStringLiteral("deepseek-chat"), QStringLiteral("DeepSeek-V3"),
       QStringLiteral("深度求索 V3 模型，速度极快，适合日常知识点答疑与快速思维扩展")},
      {QStringLiteral("deepseek-reasoner"), QStringLiteral("DeepSeek-R1"),
       QStringLiteral("深度推理 R1 模型，擅长复杂临床推导与难题深度剖析")},
  };
  return table;
}

}  // namespace hz::mindmap

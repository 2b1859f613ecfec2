#pragma once

#include "mindmap/model/mind_map_layout.h"

#include <QObject>
#include <QRgb>
#include <QString>

#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

struct MindMapColorOption {
  QString id;
  QString name;
  QRgb color;
};

struct MindMapLayoutOption {
  MindMapLayout layout;
  QString title;
  QString subtitle;
};

struct AiModelOption {
  QString id;
  QString name;
  QString description;
};

// The appearance and mind-map preferences of one window: loaded once by init(), answered from
// memory, written through to the preference store at once. Each window's engine has its own;
// they share only the store. Signals fire when a value changes.
class MindMapPreferencesService : public QObject {
  Q_OBJECT
 public:
  explicit MindMapPreferencesService(platform::PreferenceStore& prefs, QObject* parent = nullptr);

  // Loads the stored values; a second call after a complete one does nothing. A value of the
  // wrong type stops loading there (logged); the next call tries again.
  void init();
  bool isInitialized() const { return initialized_; }

  QRgb themeColor() const { return themeColor_; }
  bool syncSystemColor() const { return syncSystemColor_; }
  double gradientAngle() const { return gradientAngle_; }
  MindMapLayout defaultLayout() const { return layout_; }
  bool showActionPill() const { return showActionPill_; }
  QString floatingAiModel() const { return floatingAiModel_; }
  QRgb floatingTextColor() const { return floatingTextColor_; }
  QRgb floatingHighlightColor() const { return floatingHighlightColor_; }
  QString aiVokLevel() const { return vokLevel_; }
  QString aiTeskLevel() const { return teskLevel_; }
  QString aiRavelLevel() const { return ravelLevel_; }

  // Choosing a theme colour also turns following it on.
  void setDefaultThemeColor(QRgb color);
  void setSyncSystemColor(bool on);
  void setGradientAngle(double degrees);
  void setDefaultLayout(MindMapLayout layout);
  void setShowActionPill(bool on);
  void setFloatingAiModel(const QString& modelId);
  void setFloatingTextColor(QRgb color);
  void setFloatingHighlightColor(QRgb color);
  void setAiVokLevel(const QString& level);
  void setAiTeskLevel(const QString& level);
  void setAiRavelLevel(const QString& level);

  // A stored layout: a value name or one of the Chinese labels; logicRight for anything else.
  static MindMapLayout layoutFromStorageValue(const QString& stored);
  static QString getAiModelName(const QString& modelId);
  // "自定义色" for a colour outside the table.
  static QString getColorName(QRgb color);
  static QString getLayoutTitle(MindMapLayout layout);
  static const std::vector<MindMapColorOption>& colorOptions();
  static const std::vector<MindMapLayoutOption>& layoutOptions();
  static const std::vector<AiModelOption>& aiModels();

 Q_SIGNALS:
  void themeColorChanged(QRgb color);
  void syncSystemColorChanged(bool on);
  void gradientAngleChanged(double degrees);
  void showActionPillChanged(bool on);
  void floatingAiModelChanged(const QString& modelId);

 private:
  void store(const char* setter, bool written);

  platform::PreferenceStore& prefs_;
  bool initialized_ = false;
  QRgb themeColor_ = 0xFF4C758F;
  bool syncSystemColor_ = true;
  double gradientAngle_ = 45.0;
  MindMapLayout layout_ = MindMapLayout::treeRight;
  bool showActionPill_ = false;
  QString floatingAiModel_ = QStringLiteral("qwen-plus");
  QRgb floatingTextColor_ = 0xFFE11D48;
  QRgb floatingHighlightColor_ = 0xFFFEF08A;
  QString vokLevel_ = QStringLiteral("medium");
  QString teskLevel_ = QStringLiteral("medium");
  QString ravelLevel_ = QStringLiteral("medium");
};

}  // namespace hz::mindmap

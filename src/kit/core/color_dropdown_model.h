#pragma once

// The colour chooser's arithmetic: 8-bit channels, HSV and hexadecimal forms, the theme
// matrix and standard row, the recent custom colours and the editing state of the custom
// view. No widgets here.
#include "kit/core/argb.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::kit {

// round(255 × fraction), halves away from zero, clamped to 0..255.
int colorChannel8(double fraction);
int argbRed(Argb c);
int argbGreen(Argb c);
int argbBlue(Argb c);
Argb opaqueArgb(int r, int g, int b);

struct HsvColor {
  double hue = 0;         // 0..360
  double saturation = 0;  // 0..1
  double value = 0;       // 0..1
};
// The usual HSV to RGB conversion, each channel rounded as above; alpha 1.
Argb hsvToArgb(double hue, double saturation, double value);
HsvColor argbToHsv(Argb c);

// "#" (when asked) and the red, green and blue bytes as upper-case hexadecimal digits.
QString colorToHex(Argb c, bool withHash = true);
// The same in lower case with "#": how inline markup writes a colour.
QString colorToMarkupHex(Argb c);
// What the hexadecimal field accepts: "#" anywhere and surrounding blanks are dropped, then
// exactly six hexadecimal digits; an opaque colour, else nothing.
std::optional<Argb> parseHexField(const QString& text);

// The stored form of a recent colour, "#AARRGGBB", and its reading: six digits give an
// opaque colour, more keep their own alpha; empty or non-hexadecimal entries are nothing.
QString storedRecentColor(Argb c);
std::optional<Argb> parseStoredRecentColor(const QString& entry);
// The list with `c` first, other entries of the same value dropped, at most 10 kept.
QList<Argb> withRecentColorAdded(const QList<Argb>& recent, Argb c);
QList<Argb> withRecentColorRemoved(const QList<Argb>& recent, Argb c);
inline constexpr int kMaxRecentColors = 10;
inline constexpr const char* kRecentColorsKey = "mind_map_recent_custom_colors";

// A base colour moved toward white (t ≥ 0) or toward black (t < 0) by |t|; alpha 1.
Argb themeShade(Argb base, double t);
// Six rows of nine: the base colours, then three tints and two shades (the black column
// only lightens). Built once.
const std::vector<std::vector<Argb>>& themeColorMatrix();
const std::array<Argb, 10>& standardColors();
inline constexpr Argb kDefaultCustomColor = 0xFF1F497D;

// The recent custom colours of this run: read from the preference store once (after a
// read that worked), changed by every panel, written back at once. Shared by all panels.
class RecentCustomColors {
 public:
  // The cached list, reading the store first while no read has worked yet. A null store
  // keeps the list for this run only.
  static QList<Argb> load(platform::PreferenceStore* store);
  static QList<Argb> add(platform::PreferenceStore* store, Argb c);
  static QList<Argb> remove(platform::PreferenceStore* store, Argb c);
  static bool isLoaded();
  // Forgets the cache (tests start each case from the store).
  static void resetForTests();
};

// The editing state of the custom view: the colour, its hue, saturation and brightness
// (kept apart so that the hue survives a saturation or brightness of 0) and the text of
// the hexadecimal field.
class CustomColorEdit {
 public:
  explicit CustomColorEdit(std::optional<Argb> current = std::nullopt);

  Argb color() const { return color_; }
  double hue() const { return hue_; }
  double saturation() const { return saturation_; }
  double brightness() const { return brightness_; }
  const QString& hexText() const { return hexText_; }
  void setHexText(const QString& text) { hexText_ = text; }

  void updateFromHsb(std::optional<double> h, std::optional<double> s, std::optional<double> b);
  void updateFromRgb(std::optional<int> r, std::optional<int> g, std::optional<int> b);
  // A colour from the picker area: taken as it is, the sliders follow it.
  void setColor(Argb c);
  // Enter in the hexadecimal field; false when the text is not six hexadecimal digits.
  bool submitHex();

 private:
  void syncHsbFromColor();

  Argb color_ = kDefaultCustomColor;
  double hue_ = 0, saturation_ = 0, brightness_ = 0;
  QString hexText_;
};

}  // namespace hz::kit

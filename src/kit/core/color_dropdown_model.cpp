/*
 * Turns colours into channels, HSV, text and back, and builds the fixed palettes on top of those
 * pure functions. Two pieces of state use them. The recent colours live in one process-wide cache:
 * add and remove change the cache first and then write the whole list out, while load fills it
 * from the store until a read has succeeded. CustomColorEdit holds one colour plus its derived HSV
 * and hex text; its setters either compute the colour from HSV or set the colour and re-derive the
 * rest.
 */
#include "kit/core/color_dropdown_model.h"

#include "base/log.h"
#include "platform/preference_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace hz::kit {

int colorChannel8(double fraction) {
  // Clamping before rounding keeps the cast to int in range whatever the caller passes; 0.5 gives
  // 127.5 and so 128.
  const double scaled = 255.0 * std::clamp(fraction, 0.0, 1.0);
  // Away from zero at halves; the tiny bias absorbs a product such as 0.5 × 255 that lands
  // a hair under its exact half.
  return std::clamp(static_cast<int>(std::lround(scaled + 1e-9)), 0, 255);
}

int argbRed(Argb c) { return static_cast<int>((c >> 16) & 0xFF); }
int argbGreen(Argb c) { return static_cast<int>((c >> 8) & 0xFF); }
int argbBlue(Argb c) { return static_cast<int>(c & 0xFF); }

Argb opaqueArgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<Argb>(std::clamp(r, 0, 255)) << 16) |
         (static_cast<Argb>(std::clamp(g, 0, 255)) << 8) | static_cast<Argb>(std::clamp(b, 0, 255));
}

Argb hsvToArgb(double hue, double saturation, double value) {
  // The fmod folds 360 onto 0, so hp stays below 6 and both ends of a hue slider give the same
  // red.
  const double h = std::fmod(std::clamp(hue, 0.0, 360.0), 360.0);
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double v = std::clamp(value, 0.0, 1.0);
  const double chroma = v * s;
  const double hp = h / 60.0;
  // x is the middle channel, rising and falling once per pair of 60° sectors. For hue 210 at full
  // saturation and value, hp is 3.5 and x is 0.5, so case 3 yields (0, 0.5, 1), or 0xFF0080FF.
  const double x = chroma * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
  }
  // Lifts all three channels equally so that the largest one equals v.
  const double m = v - chroma;
  return opaqueArgb(colorChannel8(r + m), colorChannel8(g + m), colorChannel8(b + m));
}

HsvColor argbToHsv(Argb c) {
  const double r = argbRed(c) / 255.0, g = argbGreen(c) / 255.0, b = argbBlue(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double delta = mx - mn;
  HsvColor out;
  out.value = mx;
  // Black has no maximum to divide by, so its saturation is set to 0.
  out.saturation = mx > 0 ? delta / mx : 0;
  // Greys have no hue; skipping them leaves hue at 0 and avoids dividing by zero.
  if (delta > 0) {
    double h = 0;
    if (mx == r) {
      h = 60 * std::fmod((g - b) / delta, 6.0);
    } else if (mx == g) {
      h = 60 * ((b - r) / delta + 2);
    } else {
      h = 60 * ((r - g) / delta + 4);
    }
    // Reds that lean to blue come out negative, since g - b is below 0 there; adding 360 brings
    // them into range.
    out.hue = h < 0 ? h + 360 : h;
  }
  return out;
}

QString colorToHex(Argb c, bool withHash) {
  // Alpha is dropped. The width of 2 keeps leading zeros, so 0xFF00B0F0 becomes "00B0F0".
  const QString digits = QStringLiteral("%1%2%3")
                             .arg(argbRed(c), 2, 16, QLatin1Char('0'))
                             .arg(argbGreen(c), 2, 16, QLatin1Char('0'))
                             .arg(argbBlue(c), 2, 16, QLatin1Char('0'))
                             .toUpper();
  return withHash ? QLatin1Char('#') + digits : digits;
}

QString colorToMarkupHex(Argb c) { return colorToHex(c, true).toLower(); }

namespace {
std::optional<quint32> parseHexDigits(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  for (const QChar ch : text) {
    // toUInt alone would also take a sign or a "0x" prefix, hence the check of single characters.
    // Anything outside ASCII is replaced by 'g', which is not a hexadecimal digit and so fails.
    if (!std::isxdigit(ch.unicode() < 128 ? ch.toLatin1() : 'g')) return std::nullopt;
  }
  bool ok = false;
  const quint32 v = text.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return v;
}
}  // namespace

std::optional<Argb> parseHexField(const QString& text) {
  QString t = text;
  t.remove(QLatin1Char('#'));
  // Trimming follows the removal of "#", so blanks between the sign and the digits go too.
  t = t.trimmed();
  if (t.size() != 6) return std::nullopt;
  const auto v = parseHexDigits(t);
  if (!v) return std::nullopt;
  return 0xFF000000u | (*v & 0xFFFFFFu);
}

QString storedRecentColor(Argb c) {
  // The padding to eight digits carries meaning: 0x00FF0000 written as six digits would be read
  // back as opaque red.
  return QLatin1Char('#') + QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<Argb> parseStoredRecentColor(const QString& entry) {
  QString t = entry;
  t.remove(QLatin1Char('#'));
  t = t.trimmed();
  // More than eight digits would not fit in 32 bits.
  if (t.isEmpty() || t.size() > 8) return std::nullopt;
  const auto v = parseHexDigits(t);
  if (!v) return std::nullopt;
  // "80FF0000" keeps its alpha of 0x80, while "FF0000" gets 0xFF.
  return t.size() > 6 ? *v : (0xFF000000u | *v);
}

QList<Argb> withRecentColorAdded(const QList<Argb>& recent, Argb c) {
  QList<Argb> out = recent;
  // Removing before prepending moves a repeated colour to the front without growing the list; a
  // new colour added to a full list pushes out the last one.
  out.removeAll(c);
  out.prepend(c);
  while (out.size() > kMaxRecentColors) out.removeLast();
  return out;
}

QList<Argb> withRecentColorRemoved(const QList<Argb>& recent, Argb c) {
  QList<Argb> out = recent;
  out.removeAll(c);
  return out;
}

Argb themeShade(Argb base, double t) {
  auto channel = [t](int c8) {
    const double c = c8 / 255.0;
    // With t = 0.8 black becomes 0xFFCCCCCC; with t = -0.5 the channel 0xC0 becomes 0x60.
    return colorChannel8(t >= 0 ? c + (1 - c) * t : c * (1 - std::fabs(t)));
  };
  return opaqueArgb(channel(argbRed(base)), channel(argbGreen(base)), channel(argbBlue(base)));
}

const std::vector<std::vector<Argb>>& themeColorMatrix() {
  static const std::vector<std::vector<Argb>> matrix = [] {
    const std::array<Argb, 9> bases{0xFF000000, 0xFFEEECE1, 0xFF1F497D, 0xFF4F81BD, 0xFFC00000,
                                    0xFF9BBB59, 0xFF8064A2, 0xFF4BACC6, 0xFFF79646};
    const std::array<double, 5> blackFactors{0.8, 0.6, 0.4, 0.25, 0.12};
    const std::array<double, 5> otherFactors{0.8, 0.6, 0.4, -0.25, -0.5};
    std::vector<std::vector<Argb>> rows;
    rows.emplace_back(bases.begin(), bases.end());
    for (std::size_t r = 0; r < blackFactors.size(); ++r) {
      std::vector<Argb> row;
      for (std::size_t c = 0; c < bases.size(); ++c) {
        // Darkening black would leave it black, so column 0 takes its own, purely positive
        // factors. Both factor arrays are indexed by r and must keep the same length.
        row.push_back(themeShade(bases[c], c == 0 ? blackFactors[r] : otherFactors[r]));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }();
  return matrix;
}

const std::array<Argb, 10>& standardColors() {
  static const std::array<Argb, 10> colors{0xFFC00000, 0xFFFF0000, 0xFFFFC000, 0xFFFFFF00, 0xFF92D050,
                                           0xFF00B050, 0xFF00B0F0, 0xFF0070C0, 0xFF002060, 0xFF7030A0};
  return colors;
}

namespace {
struct RecentCache {
  QList<Argb> colors;
  bool loaded = false;
};
RecentCache& recentCache() {
  static RecentCache cache;
  return cache;
}

void saveRecent(platform::PreferenceStore* store, const QList<Argb>& colors) {
  if (!store) return;
  QStringList stored;
  // The whole list is rewritten, in order, on each change.
  for (Argb c : colors) stored << storedRecentColor(c);
  if (!store->setStringList(QString::fromLatin1(kRecentColorsKey), stored)) {
    base::logLine(QStringLiteral("MindMapColor"), QStringLiteral("saving the recent colours failed"));
  }
}
}  // namespace

QList<Argb> RecentCustomColors::load(platform::PreferenceStore* store) {
  RecentCache& cache = recentCache();
  // A null store does not set loaded, so a later call with a real store still reads it.
  if (cache.loaded || !store) return cache.colors;
  const QString key = QString::fromLatin1(kRecentColorsKey);
  const auto type = store->typeOf(key);
  if (type && *type != platform::PreferenceStore::Type::StringList) {
    // Unreadable: keep what we have and try again with the next panel.
    base::logLine(QStringLiteral("MindMapColor"), QStringLiteral("the recent colours are not a string list"));
    return cache.colors;
  }
  QList<Argb> colors;
  // A missing list counts as empty, and entries that do not parse are skipped rather than failing
  // the read.
  for (const QString& entry : store->getStringList(key).value_or(QStringList{})) {
    if (const auto c = parseStoredRecentColor(entry)) colors << *c;
  }
  cache.colors = colors;
  cache.loaded = true;
  return cache.colors;
}

QList<Argb> RecentCustomColors::add(platform::PreferenceStore* store, Argb c) {
  RecentCache& cache = recentCache();
  // The cache changes before the save, so a failed write is logged but the colour stays available
  // in this run.
  cache.colors = withRecentColorAdded(cache.colors, c);
  saveRecent(store, cache.colors);
  return cache.colors;
}

QList<Argb> RecentCustomColors::remove(platform::PreferenceStore* store, Argb c) {
  RecentCache& cache = recentCache();
  cache.colors = withRecentColorRemoved(cache.colors, c);
  saveRecent(store, cache.colors);
  return cache.colors;
}

bool RecentCustomColors::isLoaded() { return recentCache().loaded; }

void RecentCustomColors::resetForTests() { recentCache() = RecentCache{}; }

CustomColorEdit::CustomColorEdit(std::optional<Argb> current) : color_(current.value_or(kDefaultCustomColor)) {
  // The editor works on opaque colours; the alpha is forced before the HSV values and the text are
  // derived.
  color_ |= 0xFF000000u;
  syncHsbFromColor();
}

void CustomColorEdit::updateFromHsb(std::optional<double> h, std::optional<double> s, std::optional<double> b) {
  if (h) hue_ = std::clamp(*h, 0.0, 360.0);
  if (s) saturation_ = std::clamp(*s, 0.0, 1.0);
  if (b) brightness_ = std::clamp(*b, 0.0, 1.0);
  // The colour follows from the stored HSV values, which are not read back from it. At brightness
  // 0 the colour is black, yet hue_ and saturation_ keep their values for when brightness rises
  // again.
  color_ = hsvToArgb(hue_, saturation_, brightness_);
  hexText_ = colorToHex(color_, false);
}

void CustomColorEdit::updateFromRgb(std::optional<int> r, std::optional<int> g, std::optional<int> b) {
  // An absent channel keeps its present value, and opaqueArgb clamps the given ones.
  color_ = opaqueArgb(r.value_or(argbRed(color_)), g.value_or(argbGreen(color_)), b.value_or(argbBlue(color_)));
  syncHsbFromColor();
}

void CustomColorEdit::setColor(Argb c) {
  color_ = c | 0xFF000000u;
  syncHsbFromColor();
}

bool CustomColorEdit::submitHex() {
  const auto c = parseHexField(hexText_);
  // On failure the colour and the typed text both stay as they were.
  if (!c) return false;
  color_ = *c;
  // Also rewrites the field in its normal form, so " #ff0000" turns into "FF0000".
  syncHsbFromColor();
  return true;
}

void CustomColorEdit::syncHsbFromColor() {
  // Overwrites all three HSV values, so a grey set through here resets the hue to 0.
  const HsvColor hsv = argbToHsv(color_);
  hue_ = hsv.hue;
  saturation_ = hsv.saturation;
  brightness_ = hsv.value;
  hexText_ = colorToHex(color_, false);
}

}  // namespace hz::kit

#include "audit_checks.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/core/kit_style.h"

#include <QTextDocument>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace hz::audit {

namespace {

double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) { return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue()); }

QColor over(const QColor& fg, const QColor& bg) {
  const double a = fg.alphaF();
  return QColor::fromRgbF(fg.redF() * a + bg.redF() * (1 - a), fg.greenF() * a + bg.greenF() * (1 - a),
                          fg.blueF() * a + bg.blueF() * (1 - a));
}

bool hasLetterOrDigit(const QString& text) {
  for (QChar c : text)
    if (c.isLetterOrNumber()) return true;
  return false;
}

bool isAncestor(const QWidget* ancestor, const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (p == ancestor) return true;
  return false;
}

// What the audit looks at: the top dialog or sheet while one is open (the page lies under
// its barrier), else the whole window.
QWidget* scopeOf(QWidget* window) {
  if (kit::GlassRoute* route = kit::GlassRoute::topRoute(window)) return route;
  return window;
}

bool inScope(const QWidget* scope, const PaintedText& t) { return t.widget && isAncestor(scope, t.widget); }

QString shortText(QString text) {
  text = text.simplified();
  return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

bool isChipOrButton(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w)) return true;
  const QString name = QString::fromLatin1(w->metaObject()->className()) + w->objectName();
  return name.contains(QStringLiteral("Chip"), Qt::CaseInsensitive) || name.contains(QStringLiteral("Pill"), Qt::CaseInsensitive);
}

// The text the widget was given, where it says (labels, buttons, fields).
QString ownText(const QWidget* w) {
  const QVariant v = w->property("text");
  return v.isValid() ? v.toString() : QString();
}

// `r` of `w` in window coordinates, cut by every ancestor below the window.
QRect clippedInWindow(const QWidget* w, const QWidget* window) {
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return r;
}

bool shownUpTo(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return true;
}

// The card a dialog or sheet route holds; null for routes that paint their own (menus, pickers).
QWidget* cardOf(kit::GlassRoute* route) {
  if (auto* d = qobject_cast<kit::GlassDialogRoute*>(route)) return d->content();
  if (auto* s = qobject_cast<kit::GlassSheetRoute*>(route)) return s->content();
  return nullptr;
}

}  // namespace

QString Shot::label() const {
  return QStringLiteral("%1 [%2, %3×%4]").arg(page, theme).arg(size.width()).arg(size.height());
}

QString Finding::say(const Shot& shot) const {
  QString s = QStringLiteral("%1: %2 %3").arg(check, shot.label(), widget);
  if (!text.isEmpty()) s += QStringLiteral(" «%1»").arg(text);
  if (!figure.isEmpty()) s += QStringLiteral(": ") + figure;
  return s;
}

QString describe(const QWidget* w) {
  if (!w) return QStringLiteral("(gone)");
  if (!w->objectName().isEmpty()) return w->objectName();
  QStringList path{QString::fromLatin1(w->metaObject()->className())};
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty()) {
      path.prepend(p->objectName());
      break;
    }
  return path.join(QStringLiteral(" > "));
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

static std::vector<Finding> scopedContrast(const Probe& probe, const QWidget* scope) {
  std::vector<Finding> out;
  for (const PaintedText& t : probe.texts) {
    if (!inScope(scope, t) || t.covered || t.shown.width() < 3 || t.shown.height() < 4) continue;
    if (!hasLetterOrDigit(t.text) || !t.widget->isEnabled()) continue;
    // A text faded out entirely is not shown (a wheel's rows at its edge, a fade in progress).
    if (t.color.alphaF() < 0.1) continue;
    // The rows of a wheel picker either side of the chosen one fade with their distance from it:
    // they are the wheel's depth, not text to read until turned to the middle.
    if (t.widget->inherits("hz::kit::WheelColumn") && t.color.alphaF() < 0.95) continue;
    // A placeholder or hint painted at the disabled alpha belongs to an enabled field: it counts.
    double ratio = 21;
    QColor worst = t.color;
    const std::vector<QColor> colours = t.stops.empty() ? std::vector<QColor>{t.color} : t.stops;
    for (const QColor& c : colours) {
      const double r = contrastRatio(over(c, t.backdrop), t.backdrop);
      if (r < ratio) ratio = r, worst = c;
    }
    const double need = t.largeText() ? 3.0 : 4.5;
    if (ratio + 0.005 >= need) continue;
    out.push_back({QStringLiteral("contrast"), describe(t.widget), shortText(t.text),
                   QStringLiteral("%1:1 < %2:1 (text %3 on %4, %5 px)")
                       .arg(ratio, 0, 'f', 2)
                       .arg(need, 0, 'f', 1)
                       .arg(over(worst, t.backdrop).name(), t.backdrop.name())
                       .arg(t.pixelSize, 0, 'f', 0)});
  }
  return out;
}

std::vector<Finding> contrastFindings(const Probe& probe, QWidget* window) {
  return scopedContrast(probe, scopeOf(window));
}

bool allowedLatin(const QString& text, QString* word) {
  // Words a Chinese text of this program writes in Latin letters: names of products, formats
  // and services, medicine's abbreviations, units and the keys as Linux names them.
  static const QSet<QString> kAllowed = {
      // Names of products, services and formats.
      QStringLiteral("AI"), QStringLiteral("PDF"), QStringLiteral("Word"), QStringLiteral("Markdown"),
      QStringLiteral("Excel"), QStringLiteral("PPT"), QStringLiteral("ZIP"), QStringLiteral("JSON"),
      QStringLiteral("CSV"), QStringLiteral("TXT"), QStringLiteral("DOCX"), QStringLiteral("PNG"),
      QStringLiteral("JPG"), QStringLiteral("SVG"), QStringLiteral("OCR"), QStringLiteral("URL"),
      QStringLiteral("ID"), QStringLiteral("UID"), QStringLiteral("QQ"), QStringLiteral("App"), QStringLiteral("LaTeX"),
      QStringLiteral("Anki"), QStringLiteral("XMind"), QStringLiteral("Wi-Fi"), QStringLiteral("Linux"),
      QStringLiteral("Apple"), QStringLiteral("DeepSeek"), QStringLiteral("Qwen-Plus"), QStringLiteral("Qwen"),
      QStringLiteral("NeuroLab"), QStringLiteral("DashScope"), QStringLiteral("PhysioNet"), QStringLiteral("CirCor"),
      QStringLiteral("DigiScope"), QStringLiteral("API"), QStringLiteral("SOP"), QStringLiteral("PPTX"),
      // The colour models a colour picker gives its values in.
      QStringLiteral("RGB"), QStringLiteral("HSV"), QStringLiteral("HSL"),
      // Eponyms medicine writes in Latin letters (NeuroLab's atlas, syndromes and cases give them so).
      QStringLiteral("Horner"), QStringLiteral("Brodmann"), QStringLiteral("Wallenberg"), QStringLiteral("Dejerine"),
      QStringLiteral("Millard-Gubler"), QStringLiteral("Foville"), QStringLiteral("Weber"), QStringLiteral("Babinski"),
      QStringLiteral("Chaddock"), QStringLiteral("Romberg"), QStringLiteral("Argyll"), QStringLiteral("Robertson"),
      QStringLiteral("Marcus"), QStringLiteral("Gunn"), QStringLiteral("Broca"), QStringLiteral("Wernicke"),
      QStringLiteral("Gerstmann"),
      // Medicine's abbreviations.
      QStringLiteral("ECG"), QStringLiteral("EEG"), QStringLiteral("CT"), QStringLiteral("MRI"),
      QStringLiteral("ABG"), QStringLiteral("DNA"), QStringLiteral("RNA"), QStringLiteral("ATP"),
      QStringLiteral("ICU"), QStringLiteral("pH"), QStringLiteral("PaO"), QStringLiteral("PaCO"),
      QStringLiteral("HCO"), QStringLiteral("SpO"), QStringLiteral("AB"), QStringLiteral("SB"),
      QStringLiteral("BB"), QStringLiteral("BE"), QStringLiteral("AG"), QStringLiteral("Na"),
      QStringLiteral("Cl"), QStringLiteral("Ca"), QStringLiteral("Mg"), QStringLiteral("Hb"), QStringLiteral("Glu"),
      QStringLiteral("Lac"), QStringLiteral("BUN"), QStringLiteral("Cr"), QStringLiteral("ACEI"), QStringLiteral("ARB"),
      QStringLiteral("UMN"), QStringLiteral("LMN"), QStringLiteral("RAPD"), QStringLiteral("OS"), QStringLiteral("OD"),
      QStringLiteral("PICA"), QStringLiteral("SCD"), QStringLiteral("FEF"), QStringLiteral("CN"), QStringLiteral("PPRF"),
      // The review algorithm the automations name (SM-2).
      QStringLiteral("SM"),
      // Units.
      QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("kg"), QStringLiteral("mg"),
      QStringLiteral("ml"), QStringLiteral("mL"), QStringLiteral("mmHg"), QStringLiteral("mmol"),
      QStringLiteral("mOsm"), QStringLiteral("mEq"), QStringLiteral("bpm"), QStringLiteral("Hz"), QStringLiteral("kHz"),
      QStringLiteral("ms"), QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("KB"),
      QStringLiteral("MB"), QStringLiteral("GB"), QStringLiteral("min"), QStringLiteral("dpi"),
      // Key names as Linux writes them.
      QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"), QStringLiteral("Tab"),
      QStringLiteral("Enter"), QStringLiteral("Esc"), QStringLiteral("Space"), QStringLiteral("Backspace"),
      QStringLiteral("Del"), QStringLiteral("Delete"), QStringLiteral("Home"), QStringLiteral("End"),
      QStringLiteral("PgUp"), QStringLiteral("PgDown"), QStringLiteral("Ins"), QStringLiteral("Insert"), QStringLiteral("Up"),
      QStringLiteral("Down"), QStringLiteral("Left"), QStringLiteral("Right"),
  };
  // Texts the program's description gives in these words, kept as written.
  static const QStringList kPartTexts = {
      QStringLiteral("Version "),
      QStringLiteral("QUESTION"),
      QStringLiteral("专属 Prompt 管理"),
      QStringLiteral("提问或键入 @ 选择 Skill 流程..."),
      QStringLiteral("管理芮可 Skills (标准化流程)"),
      QStringLiteral("Skills 标准流程"),
      QStringLiteral("芮可 Skills 管理"),
      QStringLiteral("官方 Skills 为写给 AI 的标准化临床/思维流程"),
      QStringLiteral("自建 Skill 问答流程"),
      QStringLiteral("展开右侧 Studio 栏"),
      QStringLiteral("收起右侧 Studio 栏"),
      QStringLiteral("系统级扮演设定 (System Prompt)"),
      QStringLiteral("hypertension <=> 高血压"),
      QStringLiteral("mitochondria == 线粒体"),
      QStringLiteral("新建芮可 Skill"),
      QStringLiteral("删除自建 Skill"),
      QStringLiteral("标准化回复引导指令 (Prompt)"),
      QStringLiteral("输入 System Prompt 指令规则"),
      QStringLiteral("文本向量化 Embedding"),
      // The picture archiver's own model channel, and the official automations' summaries.
      QStringLiteral("API Key"),
      QStringLiteral("支持极客自填 Key 模式"),
      QStringLiteral("免输入 Key"),
      QStringLiteral("SM-2"),
      QStringLiteral("Day 0/1/3/7/21"),
      // NeuroLab's headings and segments with their English names beside them.
      QStringLiteral("运动功能障碍 (Motor Signs)"),
      QStringLiteral("感觉功能障碍 (Sensory Signs)"),
      QStringLiteral("颅神经受累 (Cranial Nerve Signs)"),
      QStringLiteral("延髓锥体交叉 (Decussation)"),
      QStringLiteral("Brown-Séquard"),
      // The eye muscles with their English names, and the follow-up days of an automation.
      QStringLiteral("(Lateral Rectus - "), QStringLiteral("(Superior Oblique - "), QStringLiteral("Day 0/1/3/7/21"),
      // The export agreement's version, the import's model tile and its logic's badge.
      QStringLiteral("KV-IP-1.0"),
      QStringLiteral("DeepSeek-V3"),
      QStringLiteral("Beta"),
      // The passkey's offer after a password sign-in.
      QStringLiteral("添加通行密钥 (Passkey)"),
      QStringLiteral("Face ID / 指纹"),
  };
  // Addresses, file names and extensions, a file's path (a link's target), formulas and code
  // are shown as they are.
  static const QRegularExpression kVerbatim(QStringLiteral(
      R"((\d+(\.\d+)+(\.base)?)|(https?://\S*)|(\((qmind|pdf|png|jpe?g|svg|md|txt|docx?|xmind|opml|html?)\))|([\w.+-]+@[\w-]+\.[\w.]+)|([\w一-鿿-]*\.(qmind|docx?|pptx?|xlsx?|pdf|md|txt|png|jpe?g|svg|zip|pext|json|csv|tsv|apkg|xmind|mm|opml|html?|wav|mp3)\b)|((^|\s)(/[^\s/]+){2,})|(\$[^$]*\$)|(\\[A-Za-z]+)|(`[^`]*`))"),
      QRegularExpression::CaseInsensitiveOption);
  // A formula or code sample (a TeX command, a power, an equation) is shown as it is written.
  static const QRegularExpression kFormula(QStringLiteral(R"(\\[A-Za-z]+|\^|[A-Za-z]\s*=\s*[A-Za-z])"));
  if (kFormula.match(text).hasMatch()) return true;
  QString rest = text;
  for (const QString& phrase : kPartTexts) rest.replace(phrase, QStringLiteral(" "));
  // Font names in a font picker are the fonts' own.
  static const QStringList kFonts = [] {
    QStringList names = QFontDatabase::families();
    names << kit::kitFontFamilies();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return names;
  }();
  if (rest.contains(QLatin1Char(' ')) || rest.size() > 3)
    for (const QString& font : kFonts)
      if (font.size() > 3 && rest.contains(font)) rest.replace(font, QStringLiteral(" "));
  rest.replace(kVerbatim, QStringLiteral(" "));
  static const QRegularExpression kWord(QStringLiteral("[A-Za-z]+(-[A-Za-z]+)*"));
  for (auto it = kWord.globalMatch(rest); it.hasNext();) {
    const QString w = it.next().captured();
    if (w.size() < 2 || kAllowed.contains(w)) continue;
    // Function keys.
    static const QRegularExpression kFunctionKey(QStringLiteral("^F([1-9]|1[0-2])$"));
    if (kFunctionKey.match(w).hasMatch()) continue;
    // Roman numerals (the cranial nerves, CN I … XII).
    static const QRegularExpression kRoman(QStringLiteral("^(XI{0,2}|IX|IV|V?I{1,3}|V)$"));
    if (kRoman.match(w).hasMatch()) continue;
    if (word) *word = w;
    return false;
  }
  return true;
}

// The texts of each widget put back into lines: a line drawn in several runs (a change of
// script or font splits it) is checked and named whole.
struct Line {
  QPointer<QWidget> widget;
  QString text;
  QRect rect;
};

static std::vector<Line> linesOf(const Probe& probe, const QWidget* scope) {
  std::vector<Line> out;
  for (const PaintedText& t : probe.texts) {
    if (!inScope(scope, t) || t.covered || t.shown.isEmpty()) continue;
    Line* last = nullptr;
    for (auto it = out.rbegin(); it != out.rend(); ++it)
      if (it->widget == t.widget) {
        last = &*it;
        break;
      }
    const bool sameLine = last && std::abs(last->rect.center().y() - t.rect.center().y()) <= 3 &&
                          t.rect.left() >= last->rect.right() - 3 && t.rect.left() <= last->rect.right() + 12;
    if (sameLine) {
      if (t.rect.left() > last->rect.right() + 3) last->text += QLatin1Char(' ');
      last->text += t.text;
      last->rect |= t.rect;
    } else {
      out.push_back({t.widget, t.text, t.rect});
    }
  }
  return out;
}

std::vector<Finding> wordFindings(const Probe& probe, QWidget* window) {
  std::vector<Finding> out;
  QWidget* scope = scopeOf(window);
  QSet<QString> seen;
  const auto check = [&](const QWidget* w, const QString& text, const QString& where) {
    QString word;
    if (allowedLatin(text, &word)) return;
    const QString key = describe(w) + text;
    if (seen.contains(key)) return;
    seen.insert(key);
    out.push_back({QStringLiteral("words"), describe(w), shortText(text), where + QStringLiteral(" \"%1\"").arg(word)});
  };
  for (const Line& l : linesOf(probe, scope)) check(l.widget, l.text, QStringLiteral("Latin word"));
  for (const QWidget* w : scope->findChildren<QWidget*>())
    if (!w->toolTip().isEmpty() && shownUpTo(w, scope)) {
      // A rich-text tooltip shows its text, not its tags.
      QTextDocument shown;
      if (Qt::mightBeRichText(w->toolTip())) shown.setHtml(w->toolTip());
      check(w, Qt::mightBeRichText(w->toolTip()) ? shown.toPlainText() : w->toolTip(), QStringLiteral("Latin word in its tooltip"));
    }
  return out;
}

std::vector<Finding> geometryFindings(const Probe& probe, QWidget* window) {
  std::vector<Finding> out;
  QWidget* scope = scopeOf(window);
  const QRect bounds = window->rect();
  // The outermost widgets that reach outside the window (their children follow them).
  for (const QWidget* w : scope->findChildren<QWidget*>()) {
    if (!shownUpTo(w, window) || w->width() <= 0 || w->height() <= 0) continue;
    const QRect r = clippedInWindow(w, window);
    if (r.isEmpty() || bounds.contains(r)) continue;
    const QWidget* parent = w->parentWidget();
    if (parent && parent != window && !bounds.contains(clippedInWindow(parent, window))) continue;
    out.push_back({QStringLiteral("geometry"), describe(w), shortText(ownText(w)),
                   QStringLiteral("at %1,%2 %3×%4 outside the window %5×%6")
                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(bounds.width()).arg(bounds.height())});
  }
  // A dialog's or sheet's card taller or wider than the window: it must scroll inside.
  if (auto* route = qobject_cast<kit::GlassRoute*>(scope)) {
    if (QWidget* card = cardOf(route)) {
      const auto* area = route->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
      const bool pageScrolls = area && area->verticalScrollBar()->maximum() > 0;
      if (pageScrolls || card->height() > bounds.height() || card->width() > bounds.width())
        out.push_back({QStringLiteral("geometry"), describe(card), QString(),
                       QStringLiteral("dialog %1×%2 in a window %3×%4 does not fit and does not scroll inside")
                           .arg(card->width()).arg(card->height()).arg(bounds.width()).arg(bounds.height())});
    }
  }
  // Texts elided or cut off in a chip or a button.
  QSet<const QWidget*> named;
  for (const PaintedText& t : probe.texts) {
    if (!inScope(scope, t) || t.covered || named.contains(t.widget)) continue;
    const QWidget* w = t.widget;
    if (!isChipOrButton(w)) continue;
    // Inside a scroll view the widget may be partly scrolled away: only a widget shown whole counts.
    const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
    if (clippedInWindow(w, window) != whole) continue;
    const bool elided = t.text.contains(QChar(0x2026)) && !ownText(w).contains(QChar(0x2026)) &&
                        !t.text.contains(QStringLiteral("…") + QStringLiteral("…"));
    const bool cut = hasLetterOrDigit(t.text) &&
                     (t.shown.width() < t.rect.width() - 2 || t.shown.height() < t.rect.height() * 0.7);
    if (!elided && !cut) continue;
    named.insert(w);
    out.push_back({QStringLiteral("elided"), describe(w), shortText(ownText(w).isEmpty() ? t.text : ownText(w)),
                   elided ? QStringLiteral("shown as «%1» in %2×%3").arg(t.text).arg(w->width()).arg(w->height())
                          : QStringLiteral("text %1×%2 cut to %3×%4")
                                .arg(t.rect.width()).arg(t.rect.height()).arg(t.shown.width()).arg(t.shown.height())});
  }
  return out;
}

std::vector<Finding> disabledFindings(QWidget* window) {
  std::vector<Finding> out;
  QWidget* scope = scopeOf(window);
  for (QAbstractButton* b : scope->findChildren<QAbstractButton*>()) {
    if (b->isEnabled() || !shownUpTo(b, window) || b->width() <= 0 || b->height() <= 0) continue;
    if (b->parentWidget() && !b->parentWidget()->isEnabled()) continue;  // its container is disabled
    if (clippedInWindow(b, window).isEmpty()) continue;
    const QImage disabled = b->grab().toImage();
    b->setEnabled(true);
    const QImage enabled = b->grab().toImage();
    b->setEnabled(false);
    if (disabled == enabled)
      out.push_back({QStringLiteral("disabled"), describe(b), shortText(b->text()),
                     QStringLiteral("drawn exactly as when it is enabled")});
  }
  return out;
}

std::vector<Finding> panelFindings(QWidget* window) {
  std::vector<Finding> out;
  for (kit::GlassRoute* route : kit::GlassRoute::routesOf(window)) {
    QWidget* card = cardOf(route);
    if (!card || card->width() < 8 || card->height() < 8) continue;
    if (card->autoFillBackground()) continue;  // its palette's window colour is its panel
    // The card drawn alone, nothing behind it: without a panel of its own it is transparent
    // between its texts.
    QImage alone(card->size(), QImage::Format_ARGB32);
    alone.fill(Qt::transparent);
    card->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
    qint64 opaque = 0, all = 0;
    const QRect inner = alone.rect().adjusted(alone.width() / 8, alone.height() / 8, -alone.width() / 8, -alone.height() / 8);
    for (int y = inner.top(); y <= inner.bottom(); y += 2)
      for (int x = inner.left(); x <= inner.right(); x += 2, ++all)
        if (qAlpha(alone.pixel(x, y)) >= 200) ++opaque;
    if (all > 0 && opaque < all * 0.9)
      out.push_back({QStringLiteral("panel"), describe(card), QString(),
                     QStringLiteral("only %1 % of the card is painted: it has no panel").arg(100 * opaque / all)});
  }
  return out;
}

std::vector<Finding> auditWindow(QWidget* window) {
  const Probe probe = probeWindow(window);
  // HZ_AUDIT_TEXTS lists every text the probe saw (while mending a page).
  if (qEnvironmentVariableIsSet("HZ_AUDIT_TEXTS"))
    for (const PaintedText& t : probe.texts)
      std::printf("  text %s «%s» %s on %s, %.0f px%s%s\n", qPrintable(describe(t.widget)), qPrintable(shortText(t.text)),
                  qPrintable(t.color.name(QColor::HexArgb)), qPrintable(t.backdrop.name()), t.pixelSize,
                  t.widget && !t.widget->isEnabled() ? ", disabled" : "", t.covered ? ", covered" : "");
  std::vector<Finding> all;
  for (auto* part : {&contrastFindings, &wordFindings, &geometryFindings}) {
    auto more = (*part)(probe, window);
    all.insert(all.end(), more.begin(), more.end());
  }
  for (auto* part : {&disabledFindings, &panelFindings}) {
    auto more = (*part)(window);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

QString saveShot(QWidget* window, const Shot& shot, const QString& folder) {
  QDir().mkpath(folder);
  QString name = QStringLiteral("%1_%2_%3x%4.png").arg(shot.page, shot.theme).arg(shot.size.width()).arg(shot.size.height());
  static const QRegularExpression kUnsafe(QStringLiteral("[^\\w.一-鿿-]"));
  name.replace(kUnsafe, QStringLiteral("_"));
  const QString path = QDir(folder).filePath(name);
  window->grab().save(path);
  if (qEnvironmentVariableIsSet("HZ_AUDIT_PROBE_DUMP")) probeWindow(window).fill.save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_fill.png")));
  return path;
}

}  // namespace hz::audit

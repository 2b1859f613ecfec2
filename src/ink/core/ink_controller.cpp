/*
 * Runs the ink tools of a surface: which tool is held, its colour and width, and the stroke,
 * erasure or lasso in progress. Pen, marker and highlighter have their own colour and width, and
 * syncCurrent copies those of the held tool into the current pair that new strokes use. A gesture
 * runs from pointerDown through pointerMove to pointerUp, which moves the finished stroke into the
 * list and tells the caller whether there is something to commit, or it ends in pointerCancel.
 * Changes of tool settings emit toolsChanged; changes of strokes or lasso emit inkChanged.
 */
#include "ink/core/ink_controller.h"

#include "base/log.h"
#include "platform/preference_store.h"

#include <cmath>
#include <stdexcept>

namespace hz::ink {

// The lists are built once and live as long as the program, so the returned reference can be kept.
// Each pixel size in a label repeats what convertMmToPx gives for that width; change the two
// together.
const std::vector<WidthChoice>& widthChoices(DrawingTool tool, bool isHighlighter) {
  static const std::vector<WidthChoice> highlighter = {
      {1.0, QStringLiteral("1.0 毫米 (细高亮 24px)")}, {2.0, QStringLiteral("2.0 毫米 (标准覆盖 38px)")},
      {3.0, QStringLiteral("3.0 毫米 (加宽覆盖 52px)")}, {4.0, QStringLiteral("4.0 毫米 (特宽涂抹 68px)")},
      {5.0, QStringLiteral("5.0 毫米 (超宽遮罩 84px)")}};
  static const std::vector<WidthChoice> marker = {
      {0.5, QStringLiteral("0.5 毫米 (细记号 6px)")}, {1.0, QStringLiteral("1.0 毫米 (标准记号 10px)")},
      {1.5, QStringLiteral("1.5 毫米 (水彩中粗 16px)")}, {2.5, QStringLiteral("2.5 毫米 (粗体圈画 24px)")},
      {4.0, QStringLiteral("4.0 毫米 (醒目大标 36px)")}};
  static const std::vector<WidthChoice> pen = {
      {0.25, QStringLiteral("0.25 毫米 (超细 1.5px)")}, {0.35, QStringLiteral("0.35 毫米 (精致 2.5px)")},
      {0.5, QStringLiteral("0.5 毫米 (标准硬笔 4px)")}, {0.7, QStringLiteral("0.7 毫米 (突出笔触 6px)")},
      {1.0, QStringLiteral("1.0 毫米 (签字粗笔 8.5px)")}};
  if (isHighlighter || tool == DrawingTool::highlighter) return highlighter;
  if (tool == DrawingTool::marker) return marker;
  return pen;
}

QString widthLabel(double mm) {
  QString number;
  // Uses as few decimals as the width needs, at most two: 2.0 shows as 2, 0.5 as 0.5 and 0.25 as
  // 0.25. The tolerance absorbs floating-point error in the multiplication.
  if (std::abs(mm - std::round(mm)) < 1e-9) number = QString::number(std::llround(mm));
  else if (std::abs(mm * 10 - std::round(mm * 10)) < 1e-9) number = QString::number(mm, 'f', 1);
  else number = QString::number(mm, 'f', 2);
  return number + QStringLiteral(" 毫米");
}

InkController::InkController(platform::PreferenceStore* prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

void InkController::syncCurrent() {
  switch (tool_) {
    case DrawingTool::pen:
      currentColor_ = penColor_;
      currentWidthMm_ = penWidthMm_;
      break;
    case DrawingTool::marker:
      currentColor_ = markerColor_;
      currentWidthMm_ = markerWidthMm_;
      break;
    case DrawingTool::highlighter:
      currentColor_ = highlighterColor_;
      currentWidthMm_ = highlighterWidthMm_;
      break;
    // Eraser, lasso and the like have no colour or width, so the previous pair stays current.
    default: break;
  }
}

void InkController::applyPenThemeRule() {
  // Pure black and pure white follow the theme even when chosen by hand; another custom colour,
  // such as 0xFFFF0000, survives a theme change. Nothing is written to the preferences here.
  const bool pure = penColor_ == 0xFF000000 || penColor_ == 0xFFFFFFFF;
  if (!penColorIsCustom_ || pure) penColor_ = themePenDefault();
}

void InkController::setDarkTheme(bool dark) {
  dark_ = dark;
  applyPenThemeRule();
  // With another tool held, the new pen colour waits in penColor_ until the pen is selected.
  if (tool_ == DrawingTool::pen) currentColor_ = penColor_;
  Q_EMIT toolsChanged();
}

void InkController::selectTool(DrawingTool tool) {
  // Must come before syncCurrent, which copies penColor_ into the current colour.
  if (tool == DrawingTool::pen) applyPenThemeRule();
  tool_ = tool;
  syncCurrent();
  Q_EMIT toolsChanged();
}

void InkController::storeColor(const QString& key, Argb value) {
  // A failed write is logged and the colour still applies in memory. The 64-bit cast keeps opaque
  // colours positive.
  if (prefs_ && !prefs_->setInt(key, static_cast<qint64>(value)))
    base::logLine(QStringLiteral("InkController"), QStringLiteral("storing %1 failed").arg(key));
}

void InkController::store(const QString& key, double value) {
  if (prefs_ && !prefs_->setDouble(key, value))
    base::logLine(QStringLiteral("InkController"), QStringLiteral("storing %1 failed").arg(key));
}

// A colour or width chosen without a drawing tool applies to the pen.
void InkController::penIfNotDrawing() {
  if (tool_ == DrawingTool::none || tool_ == DrawingTool::eraser) {
    tool_ = DrawingTool::pen;
    // Brings in the pen's own pair, so picking a colour with the eraser held also switches to the
    // pen's width, not that of the last tool.
    syncCurrent();
  }
}

void InkController::updateColor(Argb color) {
  penIfNotDrawing();
  currentColor_ = color;
  switch (tool_) {
    case DrawingTool::pen:
      penColor_ = color;
      // Choosing the theme's own default clears the custom mark, so the pen follows later theme
      // changes again.
      penColorIsCustom_ = color != themePenDefault();
      storeColor(kPenColor, color);
      if (prefs_) prefs_->setBool(kPenColorIsCustom, penColorIsCustom_);
      break;
    case DrawingTool::marker:
      markerColor_ = color;
      storeColor(kMarkerColor, color);
      break;
    case DrawingTool::highlighter:
      highlighterColor_ = color;
      storeColor(kHighlighterColor, color);
      break;
    default: break;  // the lasso: the next tool choice overwrites it
  }
  Q_EMIT toolsChanged();
}

void InkController::updateWidth(double mm) {
  penIfNotDrawing();
  currentWidthMm_ = mm;
  switch (tool_) {
    case DrawingTool::pen:
      penWidthMm_ = mm;
      store(kPenWidth, mm);
      break;
    case DrawingTool::marker:
      markerWidthMm_ = mm;
      store(kMarkerWidth, mm);
      break;
    case DrawingTool::highlighter:
      highlighterWidthMm_ = mm;
      store(kHighlighterWidth, mm);
      break;
    // With the lasso held, the width is neither remembered for a tool nor stored; selecting a
    // drawing tool replaces it.
    default: break;
  }
  Q_EMIT toolsChanged();
}

void InkController::loadSettings() {
  if (!prefs_) {
    penColor_ = themePenDefault();
    syncCurrent();
    Q_EMIT toolsChanged();
    return;
  }
  using Type = platform::PreferenceStore::Type;
  // Answers whether the key is present, so a missing one keeps the present value. A value of
  // another type throws, except that an integer is accepted where a double is wanted. The
  // dereferences below rely on this check.
  auto checked = [&](const QString& key, Type want) {
    const auto type = prefs_->typeOf(key);
    if (type && *type != want && !(want == Type::Double && *type == Type::Int))
      throw std::runtime_error(QStringLiteral("%1 holds a value of another type").arg(key).toStdString());
    return type.has_value();
  };
  try {
    penColorIsCustom_ = checked(kPenColorIsCustom, Type::Bool) && prefs_->getBool(kPenColorIsCustom).value_or(false);
    // The stored colour counts only together with the custom mark; without it the pen takes the
    // theme's default.
    if (penColorIsCustom_ && checked(kPenColor, Type::Int)) penColor_ = static_cast<Argb>(*prefs_->getInt(kPenColor));
    else penColor_ = themePenDefault();
    if (checked(kPenWidth, Type::Double)) penWidthMm_ = *prefs_->getDouble(kPenWidth);
    if (checked(kMarkerColor, Type::Int)) markerColor_ = static_cast<Argb>(*prefs_->getInt(kMarkerColor));
    if (checked(kMarkerWidth, Type::Double)) markerWidthMm_ = *prefs_->getDouble(kMarkerWidth);
    if (checked(kHighlighterColor, Type::Int)) highlighterColor_ = static_cast<Argb>(*prefs_->getInt(kHighlighterColor));
    if (checked(kHighlighterWidth, Type::Double)) highlighterWidthMm_ = *prefs_->getDouble(kHighlighterWidth);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("加载画笔本地配置失败: ") + QString::fromUtf8(e.what()));
    return;
  }
  syncCurrent();
  Q_EMIT toolsChanged();
}

bool InkController::admit(Device device, bool primaryButton, bool readOnly, bool spaceHeld) {
  if (readOnly || spaceHeld) return false;
  if (device == Device::stylus || device == Device::invertedStylus) {
    // A stylus can write at once: with no tool held it picks up the pen. A mouse needs its primary
    // button and a tool already chosen, and other devices are refused.
    if (tool_ == DrawingTool::none) {
      tool_ = DrawingTool::pen;
      applyPenThemeRule();
      syncCurrent();
      Q_EMIT toolsChanged();
    }
    return true;
  }
  return device == Device::mouse && primaryButton && tool_ != DrawingTool::none;
}

void InkController::pointerDown(QPointF p, bool readOnly, bool spaceHeld, qint64 nowMicros) {
  if (readOnly || spaceHeld) return;
  switch (tool_) {
    case DrawingTool::pen:
    case DrawingTool::marker:
    case DrawingTool::highlighter: {
      DrawingStroke s;
      s.id = QString::number(nowMicros);
      s.points = {p};
      s.color = currentColor_;
      // Colour and width are fixed when the stroke starts, so later setting changes affect the
      // next one. The width becomes pixels here: a 0.5 mm pen stores 4.
      s.strokeWidth = convertMmToPx(tool_, currentWidthMm_);
      s.tool = tool_;
      s.isHighlighter = tool_ == DrawingTool::highlighter;
      current_ = std::move(s);
      Q_EMIT inkChanged();
      break;
    }
    case DrawingTool::eraser:
      eraseAt(p);
      break;
    case DrawingTool::lasso:
      lasso_ = {p};
      Q_EMIT inkChanged();
      break;
    default: break;
  }
}

void InkController::eraseAt(QPointF p) {
  if (strokes_.eraseNear(p) > 0) {
    // Remembered until the gesture ends, so a drag that erases in many steps yields one commit.
    eraserDidErase_ = true;
    Q_EMIT inkChanged();
  }
}

void InkController::pointerMove(QPointF p, bool readOnly, bool spaceHeld) {
  if (readOnly || spaceHeld) return;
  switch (tool_) {
    case DrawingTool::pen:
    case DrawingTool::marker:
    case DrawingTool::highlighter:
      // A move without an open stroke is ignored, for instance after a cancel or clearAll.
      if (current_) {
        current_->points.push_back(p);
        Q_EMIT inkChanged();
      }
      break;
    case DrawingTool::eraser:
      eraseAt(p);
      break;
    case DrawingTool::lasso:
      if (!lasso_.empty()) {
        lasso_.push_back(p);
        Q_EMIT inkChanged();
      }
      break;
    default: break;
  }
}

InkController::Up InkController::pointerUp(bool readOnly) {
  Up up;
  if (readOnly) return up;
  switch (tool_) {
    case DrawingTool::pen:
    case DrawingTool::marker:
    case DrawingTool::highlighter:
      if (current_ && !current_->points.empty()) {
        strokes_.append(std::move(*current_));
        // Moving the content out leaves the optional engaged; without the reset, later moves would
        // add points to the emptied stroke.
        current_.reset();
        up.commit = true;
        Q_EMIT inkChanged();
      }
      break;
    case DrawingTool::eraser:
      if (eraserDidErase_) {
        eraserDidErase_ = false;
        up.commit = true;
      }
      break;
    case DrawingTool::lasso:
      // The outline is handed to the caller and commit stays false, since a lasso changes no
      // stroke.
      up.lasso = std::move(lasso_);
      lasso_.clear();
      Q_EMIT inkChanged();
      break;
    default: break;
  }
  return up;
}

bool InkController::pointerCancel() {
  bool changed = false;
  if (current_) {
    current_.reset();
    changed = true;
  }
  if (!lasso_.empty()) {
    lasso_.clear();
    changed = true;
  }
  // Erased strokes are not brought back by a cancel. The result tells the caller that the list
  // changed during the gesture.
  const bool erased = eraserDidErase_;
  eraserDidErase_ = false;
  if (changed) Q_EMIT inkChanged();
  return erased;
}

bool InkController::undoLastStroke() {
  if (strokes_.empty()) return false;
  // Takes the newest stroke still in the list; it does not restore erased ones.
  strokes_.removeLast();
  Q_EMIT inkChanged();
  return true;
}

void InkController::clearAll() {
  strokes_.clear();
  // Drops the unfinished stroke too, or its pointerUp would append it to the cleared list.
  current_.reset();
  Q_EMIT inkChanged();
}

}  // namespace hz::ink

#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::pdf {

// Thrown when an export was cancelled while its watermark was being applied.
class WatermarkCancelled : public std::runtime_error {
 public:
  WatermarkCancelled() : std::runtime_error("cancelled") {}
};

// Who an export is for and what it is.
struct WatermarkInput {
  QByteArray pdf;
  QString documentTitle;
  QString accountNumber;  // the account's 8-digit number; may be empty
  QString token;
  QString userId;
};

// Progress (pages done, pages in all) and cancellation of one run; both may be left empty.
struct WatermarkControl {
  std::function<void(int done, int total)> progress;
  const std::atomic<bool>* cancelled = nullptr;
  // Draws the text tiles as if the tile picture could not be made.
  bool withoutTilePicture = false;
};

// Turns an export into a personal copy: the document information names the account and the
// export token, and every page keeps its own content (as vectors) under two faint trace
// lines, eight slanted tiles and, on pages taller than 60 points, a footer. The marks of
// each page size are drawn once and placed on every page of that size. Safe on any thread.
class PdfWatermarkService {
 public:
  // Throws std::invalid_argument("输入 PDF 字节流为空") on empty input, WatermarkCancelled,
  // and std::runtime_error for a PDF that cannot be read or written.
  static QByteArray applyWatermarks(const WatermarkInput& input, const WatermarkControl& control = {});
  // The tile picture (280 × 110, transparent) as PNG; none when it cannot be made.
  static std::optional<QByteArray> chineseWatermarkPng(const QString& uid);

  // Layout in page points (top-left origin), for a page of the given size.
  static QRectF imageTileRect(QSizeF page, int row, int column);
  static double footerRuleY(QSizeF page) { return page.height() - 28; }
  static bool hasFooter(QSizeF page) { return page.height() > 60; }

  static QString traceTopText(const QString& uid, const QString& token);
  static QString traceBottomText(const QString& uid);
  static QString footerText(const QString& uid, const QString& token);
  static QString textTileText(const QString& uid);
};

}  // namespace hz::pdf

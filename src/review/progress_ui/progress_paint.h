#pragma once

#include "review/progress/study_archive.h"
#include "review/progress/study_catalogue.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace hz::review::ui {

// The colour language of study progress.
inline const QColor kGreen = QColor(0xFF58CC02u);
inline const QColor kOrange = QColor(0xFFFF9600u);
inline const QColor kBlue = QColor(0xFF1CB0F6u);

// A rounded icon named by its Material name, drawn in `color` inside `box`: the study
// icons as shapes, the rest as a symbol of the text font.
void paintStudyIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

// The league's emblem: its outline in its two colours (greys when locked) with its icon.
enum class BadgeShape { Shield, Crest, Hexagon, Octagon, Crystal, Circle, Pentagon, Gem };
struct BadgeLook {
  BadgeShape shape;
  QString icon;
};
BadgeLook badgeLook(const QString& leagueId);
QPainterPath badgePath(BadgeShape shape, double w, double h);
void paintLeagueBadge(QPainter& p, const StudyLeague& league, const QRectF& box, bool locked);

// The heat map of the 15 weeks up to `today`'s week, Monday on top.
struct HeatmapGrid {
  QDate start;  // the Monday of the first column
  double cell = 0;
  double columnStep = 0;
};
HeatmapGrid heatmapGrid(const QDate& today, double width);
QColor heatColor(int minutes, bool dark);
// The colour of column c, row r: none for a day after today.
std::optional<QColor> heatCellColor(const StudyArchiveData& archive, const QDate& today, int column, int row, bool dark);
// The hours of the grid's days, with one decimal.
QString heatmapHours(const StudyArchiveData& archive, const QDate& today);
void paintHeatmap(QPainter& p, const StudyArchiveData& archive, const QDate& today, const QRectF& box, bool dark);

// The look of a day of the week card.
enum class WeekDayLook { Goal, CheckedIn, Frozen, Empty };
WeekDayLook weekDayLook(const StudyArchiveData& archive, const QDate& day);

// Bursts, rays and confetti of the celebrations (deterministic for a progress value).
void paintBurst(QPainter& p, const QPointF& centre, double progress, const QColor& color);
void paintRays(QPainter& p, const QRectF& box, const QColor& color);
void paintConfetti(QPainter& p, const QRectF& box, double progress);

double easeOutBack(double x);
double elasticOut(double x);

}  // namespace hz::review::ui

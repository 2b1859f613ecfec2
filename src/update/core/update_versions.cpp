/*
 * Compares dotted version texts in two ways and reads build numbers. compareSemVer turns the parts
 * into 64-bit integers, while compareVersions keeps them as digit text, so its numbers have no
 * upper limit. Both walk the parts from the left, let the first difference decide and take a
 * missing part as zero. Text that cannot be read counts as 0 instead of raising an error.
 */
#include "update/core/update_versions.h"

#include <QRegularExpression>
#include <QStringList>

namespace hz::update {

namespace {

// Compares two texts of ASCII digits by their value, however long they are.
int compareDigitRuns(QStringView a, QStringView b) {
  while (a.size() > 1 && a.front() == QLatin1Char('0')) a = a.mid(1);
  while (b.size() > 1 && b.front() == QLatin1Char('0')) b = b.mid(1);
  // Without leading zeros the longer run is the larger number, and runs of equal length order the
  // same as text: 007 against 12 becomes 7 against 12, which gives -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isDigits(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A part of a semantic version: a decimal integer (optionally signed); anything else is 0.
qint64 semVerPart(const QString& part) {
  QStringView v(part);
  const QStringView digits = (!v.isEmpty() && (v.front() == QLatin1Char('+') || v.front() == QLatin1Char('-'))) ? v.mid(1) : v;
  // A bare sign leaves no digits and gives 0; a number too large for 64 bits also ends as 0,
  // through ok below.
  if (!isDigits(digits)) return 0;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace

int compareSemVer(const QString& a, const QString& b) {
  const auto parts = [](const QString& text) {
    QString t = text.toLower();
    t.remove(QLatin1Char('v'));
    t = t.trimmed();
    QList<qint64> out;
    for (const QString& p : t.split(QLatin1Char('.'))) out << semVerPart(p);
    return out;
  };
  const QList<qint64> x = parts(a), y = parts(b);
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const qint64 p = i < x.size() ? x[i] : 0;
    const qint64 q = i < y.size() ? y[i] : 0;
    if (p != q) return p > q ? 1 : -1;
  }
  return 0;
}

int compareVersions(const QString& a, const QString& b) {
  static const QRegularExpression leading(QStringLiteral("^[0-9]+(?:\\.[0-9]+)*"));
  const auto parts = [](const QString& text) {
    const auto m = leading.match(text);
    return (m.hasMatch() ? m.captured(0) : QStringLiteral("0")).split(QLatin1Char('.'));
  };
  const QStringList x = parts(a), y = parts(b);
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const int c = compareDigitRuns(i < x.size() ? QStringView(x[i]) : QStringView(u"0"),
                                   i < y.size() ? QStringView(y[i]) : QStringView(u"0"));
    if (c != 0) return c;
  }
  return 0;
}

qint64 parseBuildNumber(const QString& text) {
  bool ok = false;
  // A minus sign is accepted, so the result can be negative.
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace hz::update

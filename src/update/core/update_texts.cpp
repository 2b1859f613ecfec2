/*
 * Turns the state of a download into the texts of the button, the status line and the badge, and
 * splits release notes into items and link spans. The results depend on the arguments alone.
 * Status line and badge take their percentage from the same method, so they agree for the same
 * view.
 */
#include "update/core/update_texts.h"

#include <QRegularExpression>

#include <cmath>

namespace hz::update {

namespace {

// Counts 1048576 bytes as one megabyte, with one decimal: 1572864 gives "1.5".
QString megabytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1); }

}  // namespace

int DownloadView::percent() const {
  if (!totalKnown()) return 0;
  // Clamping keeps a body longer than announced at 100, and rounding down keeps an unfinished one
  // below it: 199 of 200 bytes is 99.5 and shows 99. An unknown total has returned before the
  // division.
  const double p = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
  return static_cast<int>(std::floor(p * 100.0));
}

QString mainButtonLabel(AppUpdateStage stage) {
  // There is no default label, so compilers that check enum switches can report a stage added
  // later; the return below serves values outside the enumeration.
  switch (stage) {
    case AppUpdateStage::Idle: return QStringLiteral("立即更新");
    case AppUpdateStage::Resolving: return QStringLiteral("获取更新…");
    case AppUpdateStage::Downloading: return QStringLiteral("下载中…");
    case AppUpdateStage::Verifying: return QStringLiteral("校验中…");
    case AppUpdateStage::Ready: return QStringLiteral("安装并重启应用");
    case AppUpdateStage::Installing: return QStringLiteral("安装中…");
    case AppUpdateStage::WaitingForSystem: return QStringLiteral("等待系统完成");
    case AppUpdateStage::Failed: return QStringLiteral("重新下载");
  }
  return {};
}

QString stageStatusText(const DownloadView& view) {
  switch (view.stage) {
    case AppUpdateStage::Resolving: return QStringLiteral("正在获取官网安装包");
    case AppUpdateStage::Downloading:
      if (view.totalKnown()) {
        return QStringLiteral("已下载 ") + megabytes(view.received) + QStringLiteral(" / ") + megabytes(view.total) +
               QStringLiteral(" MB（") + QString::number(view.percent()) + QStringLiteral("%）");
      }
      return QStringLiteral("已下载 ") + megabytes(view.received) + QStringLiteral(" MB");
    case AppUpdateStage::Verifying: return QStringLiteral("下载完成，正在校验安装包");
    case AppUpdateStage::Ready: return QStringLiteral("安装包已下载并通过校验");
    case AppUpdateStage::Installing: return QStringLiteral("请按系统提示选择安装盘中的新版应用和当前应用所在文件夹");
    case AppUpdateStage::WaitingForSystem: return QStringLiteral("请按系统提示完成安装并打开新版应用");
    // These stages have no status line and give an empty text.
    case AppUpdateStage::Idle:
    case AppUpdateStage::Failed: break;
  }
  return {};
}

QString badgeLabel(const DownloadView& view) {
  switch (view.stage) {
    case AppUpdateStage::Ready: return QStringLiteral("新版已下载，点击安装");
    case AppUpdateStage::Failed: return QStringLiteral("更新下载失败，点击查看");
    case AppUpdateStage::Verifying: return QStringLiteral("正在校验安装包");
    case AppUpdateStage::Downloading:
      if (view.totalKnown()) return QStringLiteral("正在后台下载新版 ") + QString::number(view.percent()) + QStringLiteral("%");
      break;
    // The remaining stages share the general text below with a download whose total is unknown.
    default: break;
  }
  return QStringLiteral("正在后台下载新版");
}

QStringList releaseNoteItems(const QString& notes) {
  QStringList items;
  for (const QString& line : notes.split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return of CRLF line ends: "A\r\n\r\n B" gives "A" and
    // "B".
    const QString t = line.trimmed();
    if (!t.isEmpty()) items << t;
  }
  return items;
}

// The spans cover the line in order without gaps, so joined they give it back; an empty line gives
// no spans. With 2 characters, a link of 10 and 3 more, they are 0 to 2, 2 to 12 and 12 to 15. A
// link ends at white space, a closing bracket or the listed full-width marks, but not at an ASCII
// full stop, which host names contain.
QList<NoteSpan> linkifiedNote(const QString& line) {
  // White space in the Unicode sense, as the notes may hold ideographic spaces.
  static const QRegularExpression link(QStringLiteral("https?://[^\\s，。；、）)]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  QList<NoteSpan> out;
  qsizetype at = 0;
  for (auto it = link.globalMatch(line); it.hasNext();) {
    const auto m = it.next();
    // Skipped when a link starts the line or follows another directly, which would leave an empty
    // span.
    if (m.capturedStart() > at) out.append({line.mid(at, m.capturedStart() - at), false});
    out.append({m.captured(0), true});
    at = m.capturedEnd();
  }
  if (at < line.size()) out.append({line.mid(at), false});
  return out;
}

}  // namespace hz::update

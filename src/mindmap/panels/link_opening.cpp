/*
 * Sorts a topic's link into local file, web address, other scheme or invalid, tells whether a file
 * would run as a program, and words the outcome for the user. classifyLink tests for paths before
 * it parses a URL and fills in path and url only for a kind that can be opened. A link it cannot
 * place returns early with just the shown text set.
 */
#include "mindmap/panels/link_opening.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace hz::mindmap {

namespace {

// Schemes whose address is itself code or content: nothing sensible opens them.
bool isCodeScheme(const QString& scheme) {
  static const QStringList kSchemes = {QStringLiteral("javascript"), QStringLiteral("vbscript"),
                                       QStringLiteral("data"), QStringLiteral("about"), QStringLiteral("blob")};
  // Compares exactly, so the caller must pass the scheme in lower case.
  return kSchemes.contains(scheme);
}

bool looksLikeWindowsDrive(const QString& text) {
  // Needs a slash or backslash after the colon: "C:/a" matches, "C:a" doesn't.
  static const QRegularExpression kDrive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
  return kDrive.match(text).hasMatch();
}

}  // namespace

LinkTarget classifyLink(const QString& link) {
  LinkTarget t;
  const QString text = link.trimmed();
  t.shown = text;
  if (text.isEmpty()) return t;
  // Must come before the URL parsing, which could take a drive letter for a scheme.
  if (text.startsWith(QLatin1Char('/')) || text.startsWith(QStringLiteral("~/")) || looksLikeWindowsDrive(text)) {
    QString path = text;
    // mid(1) keeps the slash, so "~/a" becomes the home path followed by "/a".
    if (path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
    t.kind = looksLikeWindowsDrive(text) ? LinkKind::invalid : LinkKind::localFile;
    if (t.kind == LinkKind::localFile) {
      t.path = QDir::cleanPath(path);
      t.url = QUrl::fromLocalFile(t.path);
    }
    return t;
  }
  const QUrl url(text, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || scheme.isEmpty()) return t;
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    // A web address without a host leads nowhere and is not accepted as one.
    if (url.host().isEmpty()) return t;
    t.kind = LinkKind::web;
    t.url = url;
    return t;
  }
  if (scheme == QLatin1String("file")) {
    // A file on another host (a network share) is not a local file of this device.
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")) return t;
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return t;
    t.kind = LinkKind::localFile;
    // Cleaned like a typed path, so "/a/../b" becomes "/b" in both forms.
    t.path = QDir::cleanPath(url.toLocalFile());
    t.url = QUrl::fromLocalFile(t.path);
    return t;
  }
  if (isCodeScheme(scheme)) return t;
  t.kind = LinkKind::otherScheme;
  t.url = url;
  return t;
}

bool isRunnableFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return false;
  static const QStringList kSuffixes = {
      QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),
      QStringLiteral("csh"),     QStringLiteral("run"), QStringLiteral("bin"),  QStringLiteral("appimage"),
      QStringLiteral("exe"),     QStringLiteral("msi"), QStringLiteral("bat"),  QStringLiteral("cmd"),
      QStringLiteral("com"),     QStringLiteral("jar"), QStringLiteral("py"),   QStringLiteral("pl"),
      QStringLiteral("rb"),      QStringLiteral("deb"), QStringLiteral("rpm"),  QStringLiteral("command"),
      QStringLiteral("app"),     QStringLiteral("ps1"), QStringLiteral("vbs"),  QStringLiteral("scr")};
  // The name is judged before the file's existence, so a missing "x.SH" also counts as runnable.
  if (kSuffixes.contains(info.suffix().toLower())) return true;
  // A file with an execute bit runs when a launcher decides to; symbolic links are followed.
  return info.exists() && info.isFile() && info.isExecutable();
}

QString linkOutcomeMessage(LinkOpenOutcome outcome) {
  switch (outcome) {
    case LinkOpenOutcome::refusedRunnable: return QStringLiteral("该链接指向可执行程序，已阻止打开");
    case LinkOpenOutcome::missingFile: return QStringLiteral("找不到链接的文件");
    case LinkOpenOutcome::invalidLink: return QStringLiteral("无法识别的链接");
    case LinkOpenOutcome::failed: return QStringLiteral("无法打开此链接");
    // These two need no message, so the result is an empty string.
    case LinkOpenOutcome::opened:
    case LinkOpenOutcome::cancelled: break;
  }
  return {};
}

}  // namespace hz::mindmap

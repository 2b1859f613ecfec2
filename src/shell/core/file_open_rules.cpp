/*
 * Turns a path as typed, quoted or given as a URL into the path of an existing file, derives
 * titles from paths, and converts between file bytes, editor text and wrapper text. The functions
 * keep no state and report failure through an empty optional, a fallback value or an error text.
 * On saving, composeSaveBackText picks the text first and writeUserFile then puts it on disk.
 */
#include "shell/core/file_open_rules.h"

#include "base/json.h"
#include "base/json_depth.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace hz::shell {

namespace {

// Decodes all or nothing: "%E4%BD%A0" becomes "你", but "%FF" is no valid UTF-8, so the input comes
// back unchanged.
QString percentDecoded(const QString& text) {
  const QByteArray raw = text.toUtf8();
  const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString does the decoding, so hasError() means something only after this
  // line.
  const QString out = utf8.decode(decoded);
  return utf8.hasError() ? text : out;
}

}  // namespace

std::optional<QString> normalizeFilePath(const QString& raw) {
  QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // The length test keeps a single quote character from counting as both the opening and the
  // closing one.
  if (text.size() >= 2 && ((text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) ||
                           (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))))) {
    text = text.mid(1, text.size() - 2).trimmed();
    if (text.isEmpty()) return std::nullopt;
  }
  if (text.startsWith(QLatin1String("file://"))) {
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) text = url.toLocalFile();
    else text = percentDecoded(text.mid(7));
  } else if (text.contains(QLatin1Char('%'))) {
    text = percentDecoded(text);
  }
  const QFileInfo info(text);
  // QFileInfo follows links here, so a link to a directory and a link whose target is gone are
  // both refused.
  if (!info.exists() || info.isDir()) return std::nullopt;
  return info.absoluteFilePath();
}

std::optional<QString> extractFilePathFromArgs(const QStringList& arguments) {
  // Options and other words that name no file are passed over. The program's own path, if left in
  // the list, would match like any other file.
  for (const QString& a : arguments) {
    if (auto p = normalizeFilePath(a)) return p;
  }
  return std::nullopt;
}

bool isDocxPath(const QString& path) { return path.toLower().endsWith(QLatin1String(".docx")); }

QString fileNameOf(const QString& path, const QString& fallback) {
  // Without a separator both searches give -1, so mid(0) keeps the whole text. For "/a/b.md" the
  // cut is 2 and the name "b.md"; a path ending in a separator leaves an empty name and so the
  // fallback.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.mid(cut + 1);
  return name.isEmpty() ? fallback : name;
}

QString documentTitleFor(const QString& path) {
  const QString name = fileNameOf(path, QStringLiteral("文本文档"));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.left(dot) : name;
}

QString mindMapTitleFor(const QString& path) {
  // The fallback carries the extension on purpose of the next step, which cuts it to "思维簿工程".
  const QString name = fileNameOf(path, QStringLiteral("思维簿工程.qmind"));
  if (name.toLower().endsWith(QLatin1String(".qmind"))) return name.left(name.size() - 6);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.left(dot) : name;
}

bool isBackupWrapper(const QString& text) {
  const auto json = base::parseDocumentJsonObject(text);
  if (!json) return false;
  const auto format = json->find("format");
  const auto backup = json->find("backup");
  // The type is tested first, so get<std::string>() is reached only for a string.
  return format != json->end() && format->is_string() && format->get<std::string>() == "qmind" &&
         backup != json->end() && backup->is_object();
}

QString decodeFileText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  // Tried only when the bytes are not valid UTF-8. If the locale's encoding is UTF-8 as well, this
  // fails the same way and the last line decides.
  QStringDecoder local(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  text = local.decode(bytes);
  if (!local.hasError()) return text;
  return QString::fromUtf8(bytes);
}

// For example, a wrapper {"format":"qmind","mindMap":A,"extra":1} and document B give a wrapper
// with "mindMap":B, "extra":1 and a new "exportedAt".
QString composeSaveBackText(const std::optional<QString>& textReadAtOpen, const QString& documentJson,
                            const base::Timestamp& now) {
  if (!textReadAtOpen) return documentJson;
  auto wrapper = base::parseDocumentJsonObject(*textReadAtOpen);
  if (!wrapper) return documentJson;
  const auto format = wrapper->find("format");
  if (format == wrapper->end() || !format->is_string() || format->get<std::string>() != "qmind") return documentJson;
  auto document = base::parseDocumentJson(documentJson);
  if (!document) return documentJson;
  (*wrapper)["mindMap"] = std::move(*document);
  (*wrapper)["exportedAt"] = now.toLocalIso8601().toStdString();
  return base::dumpJsonText(*wrapper, 2);
}

std::optional<QString> writeUserFile(const QString& path, const QString& text, const base::AtomicWriteOptions& options) {
  QFileInfo info(path);
  // A rename onto the link itself would replace the link with a plain file, so the target is
  // written instead.
  const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
  const bool existed = QFileInfo::exists(target);
  // Read before writing, because the rename puts a new file in place of the one that had these
  // permissions.
  const QFileDevice::Permissions permissions = existed ? QFile::permissions(target) : QFileDevice::Permissions();
  base::AtomicWriteOptions o = options;
  // Sets the permissions on the temporary file, so the file already has them when it appears under
  // its final name. The hook borrows this function's locals, so it must not be kept beyond the
  // write below.
  o.beforeRename = [&]() {
    if (existed) QFile::setPermissions(target + o.tmpSuffix, permissions);
    // Calls the hook in the caller's options; the one in o is this lambda itself and would
    // recurse.
    return options.beforeRename ? options.beforeRename() : true;
  };
  QString error;
  if (!base::writeFileAtomic(target, text.toUtf8(), &error, o)) return error;
  return std::nullopt;
}

}  // namespace hz::shell

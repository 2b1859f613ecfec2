#include "qt_translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace hz::runner {

namespace {

// Qt's texts its Chinese catalogues leave out: the kinds the file dialogs list beside the
// names (a folder, a drive).
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    (void)disambiguation;
    (void)n;
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Alias", "替身"}, {"Unknown", "未知"}};
    for (const auto& [english, chinese] : kTexts)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
    return {};
  }
};

}  // namespace

QLocale applicationLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

void setDateLanguage(const QLocale& locale) {
  if (qEnvironmentVariableIsSet("LC_ALL") || qEnvironmentVariableIsSet("LC_TIME")) return;
  qputenv("LC_TIME", locale.name().toUtf8() + ".UTF-8");
}

void setFontFallbackLanguage(const QLocale& locale) {
  if (qEnvironmentVariableIsSet("FC_LANG")) return;
  qputenv("FC_LANG", locale.name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower().toUtf8());
}

QStringList installQtTranslations(QCoreApplication& app, const QLocale& locale, const QString& folder) {
  QLocale::setDefault(locale);
  const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  QStringList loaded;
  // Installed first: the catalogues installed after it are asked first, so theirs win.
  // qtbase holds the dialogs and buttons; the others are the modules the application uses.
  for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia")}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, catalogue, QStringLiteral("_"), dir) && QCoreApplication::installTranslator(translator)) {
      loaded << catalogue;
    } else {
      qWarning().noquote() << "[Runner] Qt 翻译未加载:" << catalogue + QLatin1Char('_') + locale.name() << "in" << dir;
      delete translator;
    }
  }
  if (locale.language() == QLocale::Chinese) QCoreApplication::installTranslator(new MissingQtTexts(&app));
  return loaded;
}

}  // namespace hz::runner

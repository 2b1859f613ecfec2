#include "qt_translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

namespace hz::runner {

QLocale applicationLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

void setFontFallbackLanguage(const QLocale& locale) {
  if (qEnvironmentVariableIsSet("FC_LANG")) return;
  qputenv("FC_LANG", locale.name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower().toUtf8());
}

QStringList installQtTranslations(QCoreApplication& app, const QLocale& locale, const QString& folder) {
  QLocale::setDefault(locale);
  const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  QStringList loaded;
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
  return loaded;
}

}  // namespace hz::runner

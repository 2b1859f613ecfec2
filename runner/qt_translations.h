#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace hz::runner {

// The application speaks Chinese whatever the desktop's language is.
QLocale applicationLocale();

// Qt's own texts (file dialogs, standard buttons, the text fields' context menus) in the
// application's language: makes `locale` the default and installs Qt's translation
// catalogues for it from `folder` (Qt's translations folder when empty). Answers the
// catalogues that loaded; a missing one is logged and skipped.
QStringList installQtTranslations(QCoreApplication& app, const QLocale& locale = applicationLocale(),
                                  const QString& folder = QString());

}  // namespace hz::runner

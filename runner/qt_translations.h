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
// catalogues that loaded; a missing one is logged and skipped. The few texts the Chinese
// catalogues leave out (the file dialogs' kinds of entries) come from the application.
QStringList installQtTranslations(QCoreApplication& app, const QLocale& locale = applicationLocale(),
                                  const QString& folder = QString());

// Dates Qt writes in the system's form (the file dialog's 修改日期 column) in `locale`'s
// language rather than the desktop's: LC_TIME for it, unless the user set LC_ALL or LC_TIME.
// Before the application object exists: Qt reads the system's locale once.
void setDateLanguage(const QLocale& locale = applicationLocale());

// Characters that no font of a text has come from the fonts fontconfig ranks first for
// `locale`'s language, not for the desktop's: Han characters in their Chinese forms from the
// Chinese face of a font collection, whatever the session's language (a Japanese face would
// draw other forms, and load a second face of the same files). FC_LANG set by the user is
// kept. Before the application object exists: fontconfig reads it once.
void setFontFallbackLanguage(const QLocale& locale = applicationLocale());

}  // namespace hz::runner

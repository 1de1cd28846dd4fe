/*
 * Sets Polish as the default locale on every call, then installs Qt's Polish base translation
 * once. It looks first in Qt's translations folder and then in a folder beside the program.
 */
#include "ui/uAppLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool TAppLanguage::InstallQtTranslations() {
  // A QPointer clears itself if the translator, which belongs to the application, is destroyed, so
  // a later call can install a new one.
  static QPointer<QTranslator> installed;
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  if (installed) return true;
  if (!QCoreApplication::instance()) return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Qt's own folder, else a "translations" folder beside the program (a copy installed on its own).
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_pl"), folder) && QCoreApplication::installTranslator(translator)) {
      installed = translator;
      return true;
    }
  }
  delete translator;
  return false;
}

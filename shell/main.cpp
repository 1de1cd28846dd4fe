// Entry point. Until the start-up exists, the program prints its version and data folder.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "db/uAppDataFolder.h"
#include "shell/uVersion.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  out << "Varenta " << VarentaVersion() << "\n";
  out << "Folder danych: " << QDir::toNativeSeparators(AppDataDirectory()) << "\n";
  return 0;
}

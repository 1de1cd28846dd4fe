// Entry point. Until the start-up exists, the program prints its version and data folder.
#include <QCoreApplication>
#include <QTextStream>

#include "shell/uVersion.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  out << "Varenta " << VarentaVersion() << "\n";
  return 0;
}

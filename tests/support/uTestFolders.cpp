/*
 * Gives each test a fresh folder under the system temp path, removed along with the object, and
 * writes and reads whole files inside it.
 */
#include "tests/support/uTestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TTestFolder::TTestFolder() : FDir(QDir::tempPath() + QStringLiteral("/varenta-test-XXXXXX")) {
  if (!FDir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TTestFolder::File(const QString& AName) const { return FDir.filePath(AName); }

QString TTestFolder::Write(const QString& AName, const QByteArray& AData) const {
  const QString path = File(AName);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write a test file");
  f.write(AData);
  return path;
}

// A file that cannot be opened reads as empty bytes, just like an empty file.
QByteArray TTestFolder::Read(const QString& APath) {
  QFile f(APath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

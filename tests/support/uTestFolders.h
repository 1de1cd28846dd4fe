#pragma once
// Temporary folders and files for tests; removed when the object goes.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TTestFolder {
public:
  TTestFolder();
  QString Path() const { return FDir.path(); }
  // Full path of a name inside the folder.
  QString File(const QString& AName) const;
  // Writes bytes to a file in the folder (creating parents) and returns its full path.
  QString Write(const QString& AName, const QByteArray& AData) const;
  static QByteArray Read(const QString& APath);

private:
  QTemporaryDir FDir;
};

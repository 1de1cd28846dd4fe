#pragma once
// A text value of the OS user's settings store (below "Software\QEL Software") kept encrypted for that
// user alone. On Windows the bytes are protected with CryptProtectData for the Windows user, the entropy
// passed along. Elsewhere they are AES-256-GCM encrypted with a random 32-byte key of the OS user, kept in
// a file only its owner may read (mode 0600, in the user's config folder), made when the first value is
// saved; the entropy is the associated data. Stored form: the protected bytes as Base64 text.
//
// Reading never raises: a value that does not decrypt (another user or computer, damaged data, another
// entropy) is deleted and reads as absent. A key file that exists but cannot be read is left as it is,
// and so are the values: nothing is rewritten by a failed read.
#include "common/uException.h"

#include <QByteArray>
#include <QString>

VARENTA_DECLARE_EXCEPTION(EWindowsDataProtection, Exception);

struct TProtectedRegistryValue {
  QString FKey;        // below HKEY_CURRENT_USER, no trailing backslash: "Software\QEL Software\..."
  QString FValueName;
  QByteArray FEntropy; // empty: none

  static TProtectedRegistryValue Make(const QString& AKey, const QString& AValueName, const QByteArray& AEntropy);

  bool Exists() const;
  // False with an empty text when nothing readable is stored.
  bool LoadText(QString& AText) const;
  // Raises EWindowsDataProtection when the text cannot be protected or written.
  void SaveText(const QString& AText) const;
  // Deletes the value; the key stays.
  void Clear() const;

  // The OS user's key file; empty where the OS protects the data itself.
  static QString KeyFilePath();
};

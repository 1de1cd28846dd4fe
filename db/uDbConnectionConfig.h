#pragma once
// Connection profiles and the profiles file.
#include "common/uException.h"

#include <QList>
#include <QString>
#include <QStringList>

// One connection profile.
struct TDbConnectionParams {
  QString Name;
  QString Provider;        // "SQL Server", "SQLite", "SQL Server Compact", ...
  QString Server;          // "server\instance" for a named SQL Server instance; empty for files
  int Port = 0;            // 0: the provider's default
  QString Database;        // database name on a server, or the database file's path
  QString UserName;
  QString Password;
  QString SpecificOptions; // provider options, "name=value" lines ended by CR LF
  bool WindowsAuthentication = false;
};

VARENTA_DECLARE_EXCEPTION(EDbConnectionConfig, Exception);

// What LoadFromFile found.
enum TDbConfigFileKind { dckMissing, dckEncrypted, dckPlain };

// The ordered list of profiles and the name of the default one, kept in the profiles file: INI text
// (sections "General" and "Connection:<name>") written encrypted with TFileEncryption.
// No two profiles have names equal without regard to case. Used on one thread.
class TDbConnectionConfig {
public:
  // "<program base name>_Polaczenia.dat"; an empty name stands for the running program.
  static QString FileNameOf(const QString& AExeFileName = QString());
  // Full path of the profiles file in the data folder (AppDataFilePath).
  static QString DefaultFileName(const QString& AExeFileName = QString());
  // For a path to a "..._Polaczenia.dat", the existing file of that program found in its data folders;
  // any other argument, or nothing found, comes back unchanged.
  static QString LocateFile(const QString& AFileName);

  int Count() const { return static_cast<int>(FConnections.size()); }
  // A copy of the profile at AIndex; out of range raises EArgumentOutOfRangeException.
  TDbConnectionParams GetItem(int AIndex) const;
  TDbConnectionParams Items(int AIndex) const { return GetItem(AIndex); }
  const QString& DefaultName() const { return FDefaultName; }
  // Empty clears the default; any other value must name a profile and is stored as that profile has it.
  void SetDefaultName(const QString& AValue);

  void Clear();
  // Position of the profile of that name (without regard to case), -1 when absent.
  int IndexOf(const QString& AName) const;
  // Copies the profile and returns true; when absent empties AParams and returns false.
  bool Find(const QString& AName, TDbConnectionParams& AParams) const;
  bool GetDefault(TDbConnectionParams& AParams) const;
  // Replaces the profile of the same name in place or appends it; the first profile becomes the default.
  // Refuses an empty name, one with "[" or "]", and CR or LF in the name or a text field
  // (SpecificOptions excepted: its lines are separate keys of the file).
  void AddOrUpdate(const TDbConnectionParams& AParams);
  // Removes the profile; a removed default passes to the first remaining profile.
  void Delete(const QString& AName);
  void GetNames(QStringList& AList) const;

  // Replaces the list with the file's profiles; a missing file leaves it empty. An encrypted file is
  // decrypted with the installation's secret (EFileEncryption reaches the caller); a plain INI file is
  // read too, and the answer tells the caller so. A file that is neither (binary bytes, text that is not
  // valid in its encoding, text without a section) raises EDbConnectionConfig naming it as damaged; an
  // empty file, or one of blanks and comments only, holds no profiles.
  TDbConfigFileKind LoadFromFile(const QString& AFileName);
  // Writes the file encrypted: the bytes go to AFileName + ".tmp", which then replaces the file in one
  // step. A failed save leaves the previous file intact. A new file is its owner's only; an existing one
  // keeps its mode. An existing file that LoadFromFile could not read is first copied to
  // AFileName + ".uszkodzony" (".uszkodzony.1", ".2"... when taken) and the log says so; when that copy
  // fails, nothing is replaced.
  void SaveToFile(const QString& AFileName) const;

private:
  QString IniText() const;

  QList<TDbConnectionParams> FConnections;
  QString FDefaultName;
};

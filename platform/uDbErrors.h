#pragma once
// Errors of the data access. The failures a user can meet (a database busy with another workstation's
// write, a damaged or foreign file, a read-only database, a full disk, a duplicate key) reach the user as
// Polish messages; the driver's own text goes to the error log, after the Polish message. Every other
// failure keeps the driver's text as its message.
#include "common/uException.h"

#include <QString>

#include <functional>

// What went wrong, as far as the user is concerned.
enum TDbErrorKind {
  dekOther,        // any other failure: the message is the driver's text or the layer's own
  dekBusy,         // another connection held the write lock beyond the busy timeout
  dekLocked,       // another statement of the same connection holds the table
  dekNotADatabase, // the file is not a database
  dekCorrupt,      // the database file is damaged
  dekReadOnly,     // the database cannot be written
  dekFull,         // no room left on the disk (or in the database's size limit)
  dekCantOpen,     // the file cannot be opened or created
  dekIoError,      // the operating system failed to read or write the file
  dekDuplicateKey, // a unique key refused the row
};

class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(const QString& AMessage, TDbErrorKind AKind = dekOther, const QString& ADriverMessage = QString())
      : Exception(AMessage), FKind(AKind), FDriverMessage(ADriverMessage) {}
  TDbErrorKind Kind() const { return FKind; }
  // The driver's own text where Message is the Polish one standing for it; empty otherwise.
  const QString& DriverMessage() const { return FDriverMessage; }
  QString ClassName() const override { return QStringLiteral("EDatabaseError"); }

private:
  TDbErrorKind FKind;
  QString FDriverMessage;
};

// The Polish message of a kind; empty for dekOther. ADatabase names the database where the message
// names one (a quoted profile name, or a quoted file path); an empty name is left out.
QString DbErrorText(TDbErrorKind AKind, const QString& ADatabase = QString());

// The kind of a SQLite result code, primary or extended.
TDbErrorKind DbSqliteErrorKind(int AResultCode);
// The kind of an ODBC diagnostic record: its SQLSTATE and the server's native error number (SQL Server's).
TDbErrorKind DbOdbcErrorKind(const QString& ASqlState, int ANativeError);

// The error a driver raises. A kind with a Polish message gets that message, and the driver's text is
// written to the error log after it; any other keeps the driver's text.
EDatabaseError DbDriverError(TDbErrorKind AKind, const QString& ADatabase, const QString& ADriverText);

// Where the drivers' texts of the errors reported in Polish are written (start-up points it at the
// program log); unset: nowhere. Called on the thread that met the error; it must not raise.
using TDbErrorLog = std::function<void(const QString& AText)>;
void SetDbErrorLog(TDbErrorLog ALog);

/*
 * Finds SQL Server instances by sending a one-byte request over UDP to each target and gathering
 * the datagrams that come back until the time runs out. Each answer is checked, decoded byte by
 * byte from the server's code page, split into records of name and value pairs, and turned into
 * "server" or "server\instance" texts. These go into a list kept sorted and free of duplicates
 * without regard to case.
 */
#include "db/uSqlServerBrowser.h"
#include "common/uFormat.h"
#include "platform/uUdpSocket.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// The answer's text is in the server's ANSI code page: Windows-1250 on Polish systems (ASCII below 0x80).
const char16_t cWindows1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9,
};

// Bytes below 0x80 become the same character, and every other byte indexes the table at byte minus
// 0x80, so the result always has exactly ALength characters.
QString DecodeAnsi(const char* AData, qsizetype ALength) {
  QString text;
  text.reserve(ALength);
  for (qsizetype i = 0; i < ALength; ++i) {
    const auto byte = static_cast<unsigned char>(AData[i]);
    text += byte < 0x80 ? QChar(byte) : QChar(cWindows1250[byte - 0x80]);
  }
  return text;
}

} // namespace

std::vector<TSqlBrowserTarget> DefaultSqlBrowserTargets() {
  return {{QStringLiteral("255.255.255.255"), 1434}, {QStringLiteral("127.0.0.1"), 1434}};
}

// The list must already be sorted in the same case-insensitive order, because lower_bound searches
// it by halving. With ["alfa", "Gamma"], "Beta" goes in at index 1, while "GAMMA" finds its equal
// and returns false.
bool AddSortedTextUnique(QStringList& AList, const QString& AText) {
  const auto less = [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
  const auto at = std::lower_bound(AList.begin(), AList.end(), AText, less);
  if (at != AList.end() && at->compare(AText, Qt::CaseInsensitive) == 0)
    return false;
  AList.insert(at, AText);
  return true;
}

bool ParseSqlBrowserResponse(const QByteArray& ADatagram, QStringList& AList) {
  // A response starts with byte 0x05, followed by its text length as two bytes, low byte first.
  // The bytes 05 0A 00 need a datagram of at least 13 bytes, and any bytes past the stated length
  // are ignored.
  if (ADatagram.size() < 3 || static_cast<unsigned char>(ADatagram[0]) != 0x05)
    return false;
  const int length = static_cast<unsigned char>(ADatagram[1]) | (static_cast<unsigned char>(ADatagram[2]) << 8);
  if (length == 0 || ADatagram.size() - 3 < length)
    return false;
  const QString text = DecodeAnsi(ADatagram.constData() + 3, length);
  bool added = false;
  // Records end with ";;" and their fields alternate name and value, so
  // "ServerName;PC1;InstanceName;SQLEXPRESS;..." gives "PC1\SQLEXPRESS". A trailing name without a
  // value is skipped by the i + 1 bound.
  for (const QString& record : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const QStringList fields = record.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    QString server, instance;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
        server = fields[i + 1].trimmed();
      else if (fields[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
        instance = fields[i + 1].trimmed();
    }
    if (server.isEmpty())
      continue;
    // An empty instance name, or MSSQLSERVER, is listed by the server name alone.
    const bool named = !instance.isEmpty() && instance.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) != 0;
    added |= AddSortedTextUnique(AList, named ? server + QLatin1Char('\\') + instance : server);
  }
  return added;
}

void BrowseSqlServerInstances(QStringList& AList, int ATimeoutMs) {
  BrowseSqlServerInstances(AList, ATimeoutMs, DefaultSqlBrowserTargets());
}

void BrowseSqlServerInstances(QStringList& AList, int ATimeoutMs, const std::vector<TSqlBrowserTarget>& ATargets) {
  TUdpSocket socket; // closed on every path
  if (!socket.Open()) {
    if (socket.StartupFailed())
      throw ESqlServerBrowser(QStringLiteral("Nie można zainicjować obsługi sieci (WSAStartup)."));
    throw ESqlServerBrowser(Format(QStringLiteral("Nie można utworzyć gniazda UDP (błąd %d)."), socket.LastError()));
  }
  // Needed so that the broadcast target can be sent to.
  socket.SetBroadcast(true);
  const QByteArray request(1, '\x02');
  bool sent = false;
  // The search goes on when at least one target took the whole byte; otherwise the error reported
  // is that of the last send.
  for (const TSqlBrowserTarget& target : ATargets)
    sent |= socket.SendTo(request, target.Address, target.Port) == 1;
  if (!sent)
    throw ESqlServerBrowser(
        Format(QStringLiteral("Nie można wysłać zapytania do SQL Server Browser (błąd %d)."), socket.LastError()));

  // Answers are gathered in a list of this call only, sorted and unique among themselves, and
  // appended to AList after the wait ends.
  QStringList found;
  QElapsedTimer stopwatch;
  stopwatch.start();
  QByteArray datagram;
  while (stopwatch.elapsed() < ATimeoutMs) {
    // The wait is recomputed each turn from the time left, so a stream of answers cannot stretch
    // the search past ATimeoutMs. Any wait that does not report readiness ends the search early.
    const int remaining = static_cast<int>(ATimeoutMs - stopwatch.elapsed());
    if (socket.WaitReadable(std::max(remaining, 0)) != 1)
      break;
    // A failed or empty receive moves on to the next wait rather than ending the search.
    if (!socket.Receive(datagram) || datagram.isEmpty())
      continue;
    ParseSqlBrowserResponse(datagram, found);
  }
  AList.append(found);
}

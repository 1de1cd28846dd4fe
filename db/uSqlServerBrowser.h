#pragma once
// SQL Server instance discovery through the SQL Server Browser service (SQL Server Resolution Protocol).
#include "common/uException.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

VARENTA_DECLARE_EXCEPTION(ESqlServerBrowser, Exception);

// Where the one-byte request goes.
struct TSqlBrowserTarget {
  QString Address; // dotted IPv4
  uint16_t Port = 1434;
};

// The broadcast and the local computer, port 1434.
std::vector<TSqlBrowserTarget> DefaultSqlBrowserTargets();

// Appends the instance texts ("server" or "server\instance") that answer within ATimeoutMs to AList,
// sorted and without duplicates (case-insensitively). Returns only when the time is up or a wait fails.
// Raises ESqlServerBrowser when the socket cannot be made or no request could be sent.
void BrowseSqlServerInstances(QStringList& AList, int ATimeoutMs);
void BrowseSqlServerInstances(QStringList& AList, int ATimeoutMs, const std::vector<TSqlBrowserTarget>& ATargets);

// Adds the instances of one response datagram to AList (kept sorted, duplicates ignored case-insensitively);
// whether at least one new text was added.
bool ParseSqlBrowserResponse(const QByteArray& ADatagram, QStringList& AList);

// Inserts AText into a list sorted case-insensitively unless an equal text (ignoring case) is there.
bool AddSortedTextUnique(QStringList& AList, const QString& AText);

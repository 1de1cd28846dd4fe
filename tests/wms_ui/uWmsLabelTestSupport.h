#pragma once
// The tools the label tests read their output with: zint (the reference encoder), zbarimg (a decoder of
// the rendered pages) and the poppler tools; and the Polish number and date formats the labels print in.
#include "common/uAppDateText.h"

#include <QByteArray>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct TToolRun {
  int ExitCode = -1;
  QByteArray Output;
  QByteArray Errors;
};

inline TToolRun RunTool(const QString& AProgram, const QStringList& AArguments) {
  QProcess process;
  process.start(AProgram, AArguments);
  TToolRun run;
  if (!process.waitForFinished(120000))
    return run;
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Output = process.readAllStandardOutput();
  run.Errors = process.readAllStandardError();
  return run;
}

// zint's --dump of a linear symbol as a module string; its hex digits hold four modules each, the last
// one padded with light modules.
inline QString ZintModules(const QString& ASymbology, const QString& AData, const QStringList& AOptions = {}) {
  const TToolRun run =
      RunTool(QStringLiteral("zint"), QStringList{QStringLiteral("-b"), ASymbology} + AOptions +
                                          QStringList{QStringLiteral("--dump"), QStringLiteral("-d"), AData});
  if (run.ExitCode != 0)
    return QStringLiteral("zint: ") + QString::fromUtf8(run.Errors);
  QString modules;
  for (const QChar c : QString::fromLatin1(run.Output).trimmed()) {
    bool ok = false;
    const int nibble = QString(c).toInt(&ok, 16);
    if (ok)
      modules += QStringLiteral("%1").arg(nibble, 4, 2, QLatin1Char('0'));
  }
  return modules;
}

// Our module string padded as zint dumps it.
inline QString PaddedModules(const QString& AModules) {
  QString padded = AModules;
  while (padded.size() % 4 != 0) padded += u'0';
  return padded;
}

struct TDecodedSymbol {
  QString Type;
  QString Modifiers;
  QByteArray Data;
};

// The symbols zbarimg finds in an image, in its XML form (data of unprintable bytes comes as base64).
inline QList<TDecodedSymbol> DecodeImage(const QString& AImage, const QStringList& AOptions = {}) {
  const TToolRun run = RunTool(QStringLiteral("zbarimg"),
                               QStringList{QStringLiteral("--nodbus"), QStringLiteral("--xml"), QStringLiteral("-q")} +
                                   AOptions + QStringList{AImage});
  QList<TDecodedSymbol> symbols;
  const QString xml = QString::fromUtf8(run.Output);
  static const QRegularExpression symbol(
      QStringLiteral("<symbol ([^>]*)>.*?<data([^>]*)><!\\[CDATA\\[(.*?)\\]\\]></data>"),
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression type(QStringLiteral("type='([^']*)'"));
  static const QRegularExpression modifiers(QStringLiteral("modifiers='([^']*)'"));
  for (auto it = symbol.globalMatch(xml); it.hasNext();) {
    const auto match = it.next();
    TDecodedSymbol decoded;
    decoded.Type = type.match(match.captured(1)).captured(1);
    decoded.Modifiers = modifiers.match(match.captured(1)).captured(1);
    const QByteArray data = match.captured(3).toUtf8();
    decoded.Data = match.captured(2).contains(QStringLiteral("base64")) ? QByteArray::fromBase64(data) : data;
    symbols << decoded;
  }
  return symbols;
}

// Polish decimal comma and the dd.MM.yyyy dates for every test of the executable.
class TPolishFormats : public ::testing::Environment {
public:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    TAppDateText::SetFormatSettings(TDateFormatSettings());
  }
};

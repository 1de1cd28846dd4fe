#pragma once
// A fake Windows under the SQL Server setup: OS facts, installed instances, the trust check and the
// processes it starts, each set by the test; the real environment comes back when the fake goes.
#include "db_admin/uSqlServerSetup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Puts a fake Windows in place of the real environment and restores it afterwards.
class TFakeWindows {
public:
  TFakeWindows() : FSaved(TSqlServerSetup::Environment()) {
    TSqlServerSetupEnvironment& E = TSqlServerSetup::Environment();
    E.OsInfo = [] {
      TSqlServerOsInfo Info;
      Info.Architecture = QStringLiteral("x64");
      Info.Windows = true;
      Info.MajorVersion = 10;
      Info.BuildNumber = 19045;
      Info.Name = QStringLiteral("Windows 10 Pro 22H2");
      return Info;
    };
    E.InstalledInstances = [this] { return Instances; };
    E.VerifyTrust = [this](const QString&, uint32_t& AResult, QString& AOrganisation, QString&) {
      AResult = Trust;
      AOrganisation = Organisation;
      return true;
    };
    E.StartProcess = [this](const TSqlServerProcessStart& AStart, qint64& AProcess, int& ASystemError, QString& AText) {
      Starts.append(AStart);
      if (StartError != 0) {
        ASystemError = StartError;
        AText = QStringLiteral("Odmowa dostępu.");
        return false;
      }
      if (OnStart) OnStart(AStart);
      AProcess = 42;
      return true;
    };
    E.WaitProcess = [this](qint64, int, uint32_t& AExitCode) {
      if (WaitSteps-- > 0) return false;
      AExitCode = ExitCode;
      return true;
    };
    E.StopProcess = [this](qint64, uint32_t ACode) { StoppedWith = ACode; };
    E.CloseProcess = [this](qint64) { ++Closed; };
    E.ProgramW6432 = [] { return QStringLiteral("C:\\Program Files"); };
  }
  ~TFakeWindows() { TSqlServerSetup::Environment() = FSaved; }

  QStringList Instances;
  uint32_t Trust = 0;
  QString Organisation = QStringLiteral("Microsoft Corporation");
  int StartError = 0;
  std::function<void(const TSqlServerProcessStart&)> OnStart;
  int WaitSteps = 0;
  uint32_t ExitCode = 0;
  uint32_t StoppedWith = 0;
  int Closed = 0;
  QList<TSqlServerProcessStart> Starts;

private:
  TSqlServerSetupEnvironment FSaved;
};


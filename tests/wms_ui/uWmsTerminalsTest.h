#pragma once
// The terminal windows' tests over the WMS world: program users stored through the user repository (the
// password hash count lowered), terminals registered and sessions opened through the terminal repository,
// the server address in the program parameters, the Yes captions of the questions, and a grid read back
// as text.
#include "uWmsWindowTest.h"

#include "db/uProgramParameters.h"
#include "ui/uAppGridTreeModel.h"
#include "ui/uAppGridRoutines.h"
#include "users/uPasswordHash.h"
#include "users/uUserRepository.h"

#include <QStringList>

class TWmsTerminalsTest : public TWmsWindowTest {
protected:
  static void SetUpTestSuite() { SetPasswordHashIterations(PasswordHashMinIterations); }
  static void TearDownTestSuite() { SetPasswordHashIterations(PasswordHashDefaultIterations); }

  void SetUp() override {
    TWmsWindowTest::SetUp();
    Users = std::make_unique<TUserRepository>(W->Connection.get());
    // The program parameters' table, which the world's modules leave out.
    if (W->Integer(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'parametr_programu'")) == 0)
      W->Connection->ExecSQL(ProgramParametersTableSql(*W->Connection));
    TAppModal::SetResponder([this](QDialog& ADialog) {
      if (auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog)) YesCaptions << dialog->Options().ButtonCaption(dbYes);
      return Respond(ADialog);
    });
  }
  void TearDown() override {
    Users.reset();
    TWmsWindowTest::TearDown();
  }

  int32_t AddUser(const QString& ALogin, const QString& AFullName, bool AActive = true) {
    TUser user;
    user.Login = ALogin;
    user.FullName = AFullName;
    user.IsActive = AActive;
    user.SetPassword(QStringLiteral("tajne"));
    Users->Save(user);
    return user.Id;
  }

  // A terminal registered at the world's time; approved and blocked as asked.
  int32_t AddTerminal(const QString& ADeviceId, const QString& AName, bool AApproved, bool ABlocked = false,
                      const QString& AAddress = QString()) {
    const int32_t id = W->Terminals->RegisterTerminal(ADeviceId, AName, AAddress).Id;
    if (AApproved) W->Terminals->ApproveTerminal(id, QStringLiteral("Admin"));
    if (ABlocked) W->Terminals->BlockTerminal(id, true, QStringLiteral("Admin"));
    return id;
  }
  // An open session; with a firm when AFirmId is not 0.
  int32_t AddSession(int32_t AUserId, int32_t ATerminalId, int32_t AFirmId = 0) {
    TWmsTerminalSession session;
    W->Terminals->CreateSession(AUserId, ATerminalId, session);
    if (AFirmId != 0) W->Terminals->SetSessionCompany(session.Id, AFirmId, 0);
    return session.Id;
  }
  void StoreAddress(const QString& AAddress) {
    TProgramParameters(W->Connection.get()).SetString(QStringLiteral("wms_serwer_adres"), AAddress);
  }

  // The displayed cells of the positions, "|" between cells, one row a line, in the view's order.
  static QStringList Rows(TAppGridView* AView, std::initializer_list<int> APositions) {
    QStringList rows;
    for (int row = 0; row < AView->RecordCount(); ++row) {
      QStringList cells;
      for (const int position : APositions)
        cells << AView->ColumnAtPosition(position)->DisplayText(row).replace(QChar(0xA0), u' ');
      rows << cells.join(u'|');
    }
    return rows;
  }
  // The rows that pass the view's filter, by the first listed position.
  static QStringList Visible(TAppGridView* AView, int APosition) {
    QStringList rows;
    for (const int record : AView->Model()->RecordOrder()) rows << AView->ColumnAtPosition(APosition)->DisplayText(record);
    return rows;
  }

  std::unique_ptr<TUserRepository> Users;
  QStringList YesCaptions;
};

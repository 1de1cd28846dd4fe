#pragma once
// Two-step verification in tests: the code an authenticator shows at a local time, and a user switched
// on through the store as the set-up window does it.
#include "users/uTotp.h"
#include "users/uTwoFactorStore.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <gtest/gtest.h>

// A working-day morning, far from a change of the clocks.
inline QDateTime TwoFactorTestStart() { return QDateTime(QDate(2026, 3, 2), QTime(10, 0, 5)); }

// The 6-digit code of the step of ALocal moved by ADelta steps.
inline QString AuthenticatorCode(const QString& ASecret, const QDateTime& ALocal, int ADelta = 0) {
  return TTotp::CodeAt(ASecret, TTotp::TimeStep(ALocal.toUTC()) + ADelta);
}

// Switches the user on at the store's now; the active key. The confirming code's step is used up, so
// a test moves the clock on before it logs in with a code.
inline QString SwitchOnTwoFactor(TUserTwoFactor& AStore, int32_t AUserId, QStringList* ACodes = nullptr) {
  const QString secret = AStore.BeginSetup(AUserId);
  QStringList codes;
  EXPECT_EQ(AStore.ConfirmSetup(AUserId, AuthenticatorCode(secret, AStore.Now()), codes), tfcOk);
  if (ACodes) *ACodes = codes;
  return secret;
}

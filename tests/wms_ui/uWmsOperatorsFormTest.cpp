// The operators window and the operator dialog over the WMS world: every program user listed with the
// state at one moment of the repository's clock, the enabling of the commands, PIN removal and unlocking,
// and the dialog's checks and its calls in their order, each stored on its own.
#include "uWmsTerminalsTest.h"

#include "common/uAppDateText.h"
#include "wms_ui/uWmsOperatorsForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

class WmsOperatorsForm : public TWmsTerminalsTest {
protected:
  void SetUp() override {
    TWmsTerminalsTest::SetUp();
    // The repository reads the time through this lambda, which captures the fixture and reads Now
    // on each call, so assigning Now later moves the clock the repository and a reload see, as the
    // first test does at the lock's end.
    W->Terminals->SetClock([this] { return Now; });
  }

  // Builds and shows the operators window over the world's terminal repository; full access by
  // default, while the view-only access gives the read-only state the second test checks.
  std::unique_ptr<TfrmWmsOperators> Window(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    auto form = std::make_unique<TfrmWmsOperators>(nullptr, W->Terminals.get(), AAccess);
    form->show();
    return form;
  }
  // Opens the operator dialog on the operator as stored right now, passing "Anna Nowak", which
  // comes back as ModifiedBy after a save; ACanEdit false gives the read-only dialog drawn in the
  // last test.
  std::unique_ptr<TfrmWmsOperator> Dialog(int32_t AUserId, bool ACanEdit = true) {
    auto dialog = std::make_unique<TfrmWmsOperator>(nullptr, W->Terminals.get(), Stored(AUserId), U("Anna Nowak"), ACanEdit);
    dialog->show();
    return dialog;
  }
  // The lookup is expected to succeed even for a program user with no operator record yet, as
  // Dialog(ewa) and Stored(jan).Id being 0 show; if it reports false the test fails and the
  // default-built operator is returned.
  TWmsOperator Stored(int32_t AUserId) const {
    TWmsOperator op;
    EXPECT_TRUE(W->Terminals->FindOperator(AUserId, op));
    return op;
  }
  // Each call verifies the wrong PIN "0000", which never matches Pin, so each counts as one failed
  // attempt; WmsPinAttemptsBeforeLock calls lock the operator until Now plus WmsPinLockSeconds.
  void WrongPins(int32_t AUserId, int ATimes) {
    for (int i = 0; i < ATimes; ++i) W->Terminals->VerifyPin(AUserId, QStringLiteral("0000"));
  }
  // Each row comes back as its five cells joined by "|", so an empty name shows as "||", e.g.
  // "c.nopin||nie|K-3|brak PIN-u".
  static QStringList ListRows(const TfrmWmsOperators& AForm) {
    using T = TfrmWmsOperators;
    return Rows(AForm.View(), {T::colLogin, T::colName, T::colPin, T::colCard, T::colStatus});
  }
  // Captions in the order the buttons are given, compared against whole footers.
  static QStringList Captions(const QList<QPushButton*>& AButtons) {
    QStringList captions;
    for (const QPushButton* button : AButtons) captions << button->text();
    return captions;
  }

  // Starts at the world's fixed moment and is reassigned to move the repository's clock.
  QDateTime Now = TTestWmsWorld::Now();
  // A valid four-digit PIN, distinct from the "0000" WrongPins sends.
  const QString Pin = QStringLiteral("4711");
};

TEST_F(WmsOperatorsForm, EveryUserIsListedWithTheStateAtOneMomentInItsOrderOfPrecedence) {
  {
    // No program user: nothing to edit.
    auto empty = Window();
    // With no users nothing can be selected, so EditOperator returns false and shows the selection
    // hint as an error.
    EXPECT_FALSE(empty->EditOperator());
    EXPECT_EQ(empty->StatusText(), U("Zaznacz użytkownika na liście."));
    EXPECT_TRUE(empty->StatusIsError());
  }
  // Each user is set up for one status; the rows below show which one wins: an inactive program
  // user reads "użytkownik nieaktywny" despite his PIN, a card without a PIN still reads "brak
  // PIN-u", and a lock shows its end.
  const int32_t inactive = AddUser(U("a.inactive"), U("Adam Nieaktywny"), false);
  const int32_t off = AddUser(U("b.off"), U("Beata Wyłączona"));
  const int32_t noPin = AddUser(U("c.nopin"), QString());
  const int32_t locked = AddUser(U("d.locked"), U("Dorota Zablokowana"));
  const int32_t active = AddUser(U("e.active"), U("Ewa Aktywna"));
  // Never given a PIN or a card, so no operator record is made; the user is still listed, as "brak
  // PIN-u" with an empty modified cell.
  AddUser(U("f.none"), U("Filip Bez Rekordu"));
  for (const int32_t user : {inactive, off, locked, active}) W->Terminals->SetPin(user, Pin, U("Admin"));
  W->Terminals->SetOperatorActive(off, false, U("Admin"));
  W->Terminals->SetCard(noPin, U("K-3"), U("Admin"));
  // The lock's end is read back and asserted, so the expected status text can be built from the
  // same value.
  WrongPins(locked, WmsPinAttemptsBeforeLock);
  const QDateTime until = Stored(locked).LockedUntil;
  ASSERT_EQ(until, Now.addSecs(WmsPinLockSeconds));

  auto form = Window();
  EXPECT_EQ(form->TitleText()->text(), U("Operatorzy WMS"));
  EXPECT_EQ(form->SubtitleText()->text(), U("PIN-y i karty magazynierów do logowania na terminalach"));
  // The window records the clock's value at load time.
  EXPECT_EQ(form->LoadedAt(), Now);
  EXPECT_EQ(ListRows(*form), (QStringList{U("a.inactive|Adam Nieaktywny|tak||użytkownik nieaktywny"),
                                          U("b.off|Beata Wyłączona|tak||nieaktywny"),
                                          U("c.nopin||nie|K-3|brak PIN-u"),
                                          U("d.locked|Dorota Zablokowana|tak||zablokowany do ") +
                                              TAppDateText::DateTimeText(until),
                                          U("e.active|Ewa Aktywna|tak||aktywny"),
                                          U("f.none|Filip Bez Rekordu|nie||brak PIN-u")}));
  // e.active got its PIN at Now, so its modified cell shows that moment formatted; f.none has no
  // record, so its cell is empty.
  EXPECT_EQ(form->View()->ColumnAtPosition(TfrmWmsOperators::colModified)->DisplayText(4), U("4.03.2026 10:30"));
  EXPECT_EQ(form->View()->ColumnAtPosition(TfrmWmsOperators::colModified)->DisplayText(5), QString());

  // Once the lock has run out the operator is active again.
  Now = until;
  // With Now equal to LockedUntil the lock no longer holds, so the lock lasts only while the clock
  // is before its end.
  form->LoadOperators(0);
  EXPECT_EQ(ListRows(*form)[3], U("d.locked|Dorota Zablokowana|tak||aktywny"));
}

TEST_F(WmsOperatorsForm, ClearPinAndUnlockFollowThePinTheAttemptsTheLockAndTheRight) {
  // One user with no PIN, one with a single wrong PIN, one locked.
  const int32_t none = AddUser(U("a.none"), QString());
  const int32_t tried = AddUser(U("b.tried"), U("Bartek"));
  const int32_t locked = AddUser(U("c.locked"), U("Celina"));
  for (const int32_t user : {tried, locked}) W->Terminals->SetPin(user, Pin, U("Admin"));
  WrongPins(tried, 1);
  WrongPins(locked, WmsPinAttemptsBeforeLock);
  auto form = Window();
  struct TCase {
    int32_t User;
    bool ClearPin, Unlock;
  };
  // Edit is on for every user; Usuń PIN needs a stored PIN, and Odblokuj is on after even one
  // failed attempt, not only under a lock.
  for (const TCase& c : {TCase{none, false, false}, TCase{tried, true, true}, TCase{locked, true, true}}) {
    ASSERT_TRUE(form->SelectUser(c.User));
    EXPECT_TRUE(form->EditButton()->isEnabled());
    EXPECT_EQ(form->ClearPinButton()->isEnabled(), c.ClearPin) << c.User;
    EXPECT_EQ(form->UnlockButton()->isEnabled(), c.Unlock) << c.User;
  }

  // "Odblokuj" asks nothing and clears attempts and lock; then it is off.
  form->UnlockButton()->click();
  // The loop left c.locked selected, so the click unlocked that user.
  EXPECT_EQ(form->StatusText(), U("Odblokowano operatora c.locked."));
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(Stored(locked).FailedAttempts, 0);
  EXPECT_FALSE(Stored(locked).LockedUntil.isValid());
  EXPECT_FALSE(form->UnlockButton()->isEnabled());
  // b.tried keeps its failed attempt: unlocking acts only on the selected operator.
  EXPECT_TRUE(form->SelectUser(tried));
  EXPECT_TRUE(form->UnlockButton()->isEnabled());

  // "Usuń PIN" asks; No leaves the PIN, Yes removes it and ends the user's sessions.
  const int32_t terminal = AddTerminal(U("device-0001"), U("Skaner"), true);
  AddSession(tried, terminal);
  // No Yes is queued, so the question is refused and the PIN stays.
  EXPECT_FALSE(form->ClearPin());
  EXPECT_TRUE(OperatorHasPin(Stored(tried)));
  // Queued for the second asking, made through the button.
  Answers.push_back(mrYes);
  form->ClearPinButton()->click();
  const QString question = U("Usunąć PIN terminala użytkownika b.tried? Jego sesje na terminalach zostaną zakończone.");
  // Both askings are recorded with the same text, title, default No and "Usuń" caption.
  EXPECT_EQ(Questions, (QStringList{question, question}));
  EXPECT_EQ(QuestionTitles, (QStringList{U("Operatorzy WMS"), U("Operatorzy WMS")}));
  EXPECT_EQ(DefaultButtons, (QList<TAppDialogButton>{dbNo, dbNo}));
  EXPECT_EQ(YesCaptions, (QStringList{U("Usuń"), U("Usuń")}));
  EXPECT_EQ(form->StatusText(), U("Usunięto PIN użytkownika b.tried."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_FALSE(OperatorHasPin(Stored(tried)));
  EXPECT_TRUE(W->Terminals->GetActiveSessions().isEmpty());
  // After the reload the selection stays on the same user.
  EXPECT_EQ(form->Items()[form->SelectedIndex()].UserId, tried);
  // With the PIN gone, both commands are off for b.tried, Odblokuj included.
  EXPECT_FALSE(form->ClearPinButton()->isEnabled());
  EXPECT_FALSE(form->UnlockButton()->isEnabled());

  // Without the edit right: the read-only notice, both commands off, the dialog read-only.
  auto viewer = Window(TTestWmsWorld::ViewOnlyAccess());
  // Without the right the notice shows at once, as plain text rather than an error.
  EXPECT_EQ(viewer->StatusText(), U("Tylko podgląd - brak prawa edycji ustawień WMS."));
  EXPECT_FALSE(viewer->StatusIsError());
  ASSERT_TRUE(viewer->SelectUser(locked));
  // Two new failed attempts on c.locked, reloaded, so only the missing right keeps Odblokuj off.
  WrongPins(locked, 2);
  viewer->LoadOperators(0);
  EXPECT_TRUE(viewer->EditButton()->isEnabled());
  EXPECT_FALSE(viewer->ClearPinButton()->isEnabled());
  EXPECT_FALSE(viewer->UnlockButton()->isEnabled());
  // Direct calls are refused too; the attempts stay at 2, as the last check shows.
  EXPECT_FALSE(viewer->UnlockOperator());
  EXPECT_FALSE(viewer->ClearPin());
  QStringList footer;
  bool fieldsEnabled = true;
  QString status;
  // Runs when the edit dialog is shown: records its footer, field state and status, tries Save,
  // which must refuse, and closes it.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsOperator&>(ADialog);
    footer = Captions(dialog.FooterButtons());
    // True if any of the three inputs can be edited; a read-only dialog must give false.
    fieldsEnabled = dialog.PinEdit()->isEnabled() || dialog.CardEdit()->isEnabled() || dialog.ActiveCheck()->isEnabled();
    status = dialog.StatusText();
    EXPECT_FALSE(dialog.Save());
    return int(TfrmWmsOperator::mrClose);
  };
  // Viewers still get Edit, which opens the dialog read-only.
  viewer->EditButton()->click();
  EXPECT_EQ(footer, QStringList{U("Zamknij")});
  EXPECT_FALSE(fieldsEnabled);
  EXPECT_TRUE(status.startsWith(U("Tylko podgląd - "))) << status.toStdString();
  EXPECT_EQ(Stored(locked).FailedAttempts, 2);
}

TEST_F(WmsOperatorsForm, DoubleClickAndEnterEditTheOperatorAndASaveIsReported) {
  AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t ewa = AddUser(U("ewa"), QString());
  auto form = Window();
  QList<int32_t> edited;
  bool saves = false;
  // The callback stands in for the dialog; its result tells the window whether the operator was
  // saved, and an unsaved edit leaves the status empty.
  form->SetEditor([&](TWmsOperator& AOperator) {
    edited << AOperator.UserId;
    return saves;
  });
  ASSERT_TRUE(form->SelectUser(ewa));
  // Four gestures are sent but only three edits are expected, and the window stays open
  // throughout.
  DoubleClickCurrent(form->View());
  form->View()->setFocus();
  KeyClick(form->View(), Qt::Key_Return);
  KeyClick(form.get(), Qt::Key_Enter);
  KeyClick(form->View(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(edited, (QList<int32_t>{ewa, ewa, ewa}));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->StatusText().isEmpty());

  saves = true;
  form->EditButton()->click();
  EXPECT_EQ(form->StatusText(), U("Zapisano operatora ewa."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->Items()[form->SelectedIndex()].UserId, ewa);

  // The real dialog: a PIN typed and saved comes back stored.
  auto real = Window();
  ASSERT_TRUE(real->SelectUser(ewa));
  OnWindow = [this](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsOperator&>(ADialog);
    dialog.PinEdit()->setText(Pin);
    dialog.PinConfirmEdit()->setText(Pin);
    // The first footer button is "Zapisz", as the captions check in the next test shows.
    dialog.FooterButtons().value(0)->click();
    // The dialog's own result tells EditOperator whether it saved.
    return dialog.result();
  };
  EXPECT_TRUE(real->EditOperator());
  EXPECT_EQ(real->StatusText(), U("Zapisano operatora ewa."));
  // ewa comes before jan although added after; her row now has a PIN and is active, and her name
  // cell is empty.
  EXPECT_EQ(ListRows(*real)[0], U("ewa||tak||aktywny"));
  EXPECT_EQ(W->Terminals->VerifyPin(ewa, Pin), wprOk);
}

TEST_F(WmsOperatorsForm, TheDialogShowsTheUserAndRefusesABadPinBeforeAnyCall) {
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t ewa = AddUser(U("ewa"), QString());
  // Without a name the subtitle is the login alone; with one it is "name (login)".
  EXPECT_EQ(Dialog(ewa)->SubtitleText()->text(), U("ewa"));
  auto dialog = Dialog(jan);
  EXPECT_EQ(dialog->TitleText()->text(), U("Operator terminala WMS"));
  EXPECT_EQ(dialog->SubtitleText()->text(), U("Jan Kowalski (jan)"));
  EXPECT_EQ(dialog->InfoLabel()->text(),
            U("PIN: 4-12 cyfr; puste pola - PIN bez zmian. Po 5 błędnych PIN-ach operator jest blokowany na 15 minut. "
              "Kod karty - z czytnika, logowanie kartą i PIN-em."));
  // A user with no PIN gets a prompt to set one, as a notice rather than an error.
  EXPECT_EQ(dialog->StatusText(), U("Operator nie ma jeszcze PIN-u - nadaj go, żeby mógł zalogować się na terminalu."));
  EXPECT_FALSE(dialog->StatusIsError());
  EXPECT_EQ(Captions(dialog->FooterButtons()), (QStringList{U("Zapisz"), U("Anuluj")}));
  EXPECT_EQ(dialog->PinEdit()->echoMode(), QLineEdit::Password);
  // Both PIN fields hold up to 12 characters, the top of the 4-12 range in the info text.
  EXPECT_EQ(dialog->PinEdit()->maxLength(), 12);
  EXPECT_EQ(dialog->PinConfirmEdit()->maxLength(), 12);
  EXPECT_EQ(dialog->CardEdit()->maxLength(), 50);
  EXPECT_TRUE(dialog->ActiveCheck()->isChecked());

  struct TCase {
    const char* Pin;
    const char* Repeated;
    const char* Message;
  };
  // The order of checks shows in the cases: "1a3" is refused for length before its letter, "1234 "
  // has five characters and fails as not digits, so the PIN is not trimmed, and an empty repeat
  // counts as a mismatch, not as "unchanged".
  for (const TCase& c : {TCase{"", "1234", "PIN musi mieć od 4 do 12 cyfr."},
                         TCase{"12a4", "12a4", "PIN może zawierać tylko cyfry."},
                         TCase{"1a3", "1a3", "PIN musi mieć od 4 do 12 cyfr."},
                         TCase{"1234 ", "1234 ", "PIN może zawierać tylko cyfry."},
                         TCase{"1234", "1235", "PIN i jego powtórzenie są różne."},
                         TCase{"1234", "", "PIN i jego powtórzenie są różne."}}) {
    dialog->PinEdit()->setText(U(c.Pin));
    dialog->PinConfirmEdit()->setText(U(c.Repeated));
    // A card is typed too, so a refusal must come before the card is stored.
    dialog->CardEdit()->setText(U("K-1"));
    EXPECT_FALSE(dialog->Save()) << c.Pin;
    EXPECT_EQ(dialog->StatusText(), U(c.Message)) << c.Pin << "/" << c.Repeated;
    EXPECT_TRUE(dialog->StatusIsError());
  }
  // No operator record was made, so every refusal came before any repository call.
  EXPECT_EQ(Stored(jan).Id, 0);
  EXPECT_FALSE(dialog->WasSaved());
}

TEST_F(WmsOperatorsForm, TheDialogStoresPinCardAndActiveEachOnItsOwnAndKeepsWhatWasStoredBeforeARefusal) {
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t ewa = AddUser(U("ewa"), QString());
  const int32_t terminal = AddTerminal(U("device-0001"), U("Skaner"), true);
  // jan has an active session, so switching him off can be seen to end it.
  AddSession(jan, terminal);
  // ewa holds K-9, which jan is refused later.
  W->Terminals->SetCard(ewa, U("K-9"), U("Admin"));

  // PIN, card and switching off: three calls (the record made by the first), the sessions ended.
  auto dialog = Dialog(jan);
  dialog->PinEdit()->setText(Pin);
  dialog->PinConfirmEdit()->setText(Pin);
  // Blanks around the card are trimmed before it is stored as "K-1".
  dialog->CardEdit()->setText(U("  K-1 "));
  dialog->ActiveCheck()->setChecked(false);
  ASSERT_TRUE(dialog->Save()) << dialog->StatusText().toStdString();
  EXPECT_TRUE(dialog->WasSaved());
  EXPECT_EQ(dialog->Operator().Version, 4);
  EXPECT_EQ(dialog->Operator().CardCode, U("K-1"));
  EXPECT_FALSE(dialog->Operator().Active);
  EXPECT_EQ(dialog->Operator().ModifiedBy, U("Anna Nowak"));
  // Switching jan off ended his session.
  EXPECT_TRUE(W->Terminals->GetActiveSessions().isEmpty());

  // Both PIN fields empty and the card the same but for blanks: nothing called, the PIN kept.
  auto again = Dialog(jan);
  // With a PIN already stored the dialog opens with no prompt.
  EXPECT_TRUE(again->StatusText().isEmpty());
  EXPECT_FALSE(again->ActiveCheck()->isChecked());
  // Empty PIN fields keep the PIN, and a card equal after trimming is no change, so Save succeeds
  // with no call and Version stays 4.
  again->CardEdit()->setText(U(" K-1  "));
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(again->Operator().Version, 4);
  again->CardEdit()->clear();
  again->ActiveCheck()->setChecked(true);
  // Each stored change adds one: clearing the card and switching on take Version from 4 to 6.
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(again->Operator().Version, 6);
  EXPECT_EQ(again->Operator().CardCode, QString());
  // The PIN from the first save still verifies.
  EXPECT_EQ(W->Terminals->VerifyPin(jan, Pin), wprOk);

  // Another operator's card: refused after the new PIN given in the same save was stored.
  auto refused = Dialog(jan);
  refused->PinEdit()->setText(U("9876"));
  refused->PinConfirmEdit()->setText(U("9876"));
  refused->CardEdit()->setText(U("K-9"));
  // The PIN is stored before the card is refused, so 9876 now verifies while the card stays empty
  // and WasSaved is false.
  EXPECT_FALSE(refused->Save());
  EXPECT_EQ(refused->StatusText(), U("Kartę K-9 ma już inny operator."));
  EXPECT_TRUE(refused->StatusIsError());
  EXPECT_FALSE(refused->WasSaved());
  EXPECT_EQ(W->Terminals->VerifyPin(jan, U("9876")), wprOk);
  EXPECT_EQ(Stored(jan).CardCode, QString());

  // A user deleted meanwhile: refused by the first call, or by the read-back when nothing changed.
  const int32_t gone = AddUser(U("zenon"), QString());
  auto first = Dialog(gone);
  auto second = Dialog(gone);
  // The user is deleted after both dialogs were opened on its stored operator.
  Users->Delete(gone);
  first->PinEdit()->setText(Pin);
  first->PinConfirmEdit()->setText(Pin);
  // The second dialog has nothing to change; its Save still fails on the read-back.
  second->PinEdit()->clear();
  for (TfrmWmsOperator* d : {first.get(), second.get()}) {
    EXPECT_FALSE(d->Save());
    EXPECT_EQ(d->StatusText(), U("Nie znaleziono użytkownika - mógł zostać usunięty."));
    EXPECT_TRUE(d->StatusIsError());
  }
}

TEST_F(WmsOperatorsForm, DrawnForALook) {
  // Runs only when the PNG folder is set, as it only writes pictures.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_WMSUI_PNG not set";
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t ewa = AddUser(U("ewa"), U("Ewa Nowak"));
  AddUser(U("piotr"), U("Piotr Wiśniewski"), false);
  W->Terminals->SetPin(jan, Pin, U("Admin"));
  W->Terminals->SetCard(jan, U("OP:000123"), U("Admin"));
  W->Terminals->SetPin(ewa, Pin, U("Admin"));
  WrongPins(ewa, WmsPinAttemptsBeforeLock);
  auto form = Window();
  form->resize(1100, 560);
  Draw(*form, U("operators"));
  form->resize(800, 480);
  Draw(*form, U("operators-800"));
  auto dialog = Dialog(jan);
  Draw(*dialog, U("operator"));
  // ewa is locked; false opens the dialog read-only.
  auto readOnly = Dialog(ewa, false);
  Draw(*readOnly, U("operator-readonly"));
}

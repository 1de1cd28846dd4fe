/*
 * Modal editor for one company record. The constructor builds two columns of field groups and a
 * footer. Execute creates the form, Initialize copies the company into the controls and
 * SetRegistryLookup shows the registry button only with a lookup. The kind combo drives
 * UpdateKindFields; Save gathers the controls through EditedCompany, validates, stores through the
 * repository when there is one and keeps the result for Execute to return.
 */
#include "shell/uCompanyForm.h"

#include "firms/uCompanyRepository.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Email caption for the business kind; the other caption is used when the email identifies a
// revenue-records company.
const QString KEmailCaption = QStringLiteral("E-mail:");
const QString KEmailIdentityCaption = QStringLiteral("E-mail (identyfikator firmy):");

// Prefers the program's own Exception message and falls back to what() for any other
// std::exception.
QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

}  // namespace

TfrmCompany::TfrmCompany(QWidget* AOwner) : TAppCodeForm(AOwner, QStringLiteral("Firma"), QString()) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmCompany"));
  TAppLayoutGroup* columns = AddPanel(Body(), ldHorizontal);
  columns->setObjectName(QStringLiteral("grpColumns"));
  TAppLayoutGroup* left = AddPanel(columns, ldVertical);
  left->setObjectName(QStringLiteral("grpLeft"));
  TAppLayoutGroup* right = AddPanel(columns, ldVertical);
  right->setObjectName(QStringLiteral("grpRight"));
  BuildCompanyGroup(left);
  BuildOwnerGroup(right);
  BuildAddressGroups(right);
  BuildFooter();
  // Connected only after every group exists, because UpdateKindFields touches edNip, edEmail,
  // edBdo and the ZUS row.
  connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { UpdateKindFields(); });

  InitCompany(FCompany, ckBusiness);
  // Hidden until SetRegistryLookup receives a lookup.
  SetControlVisible(btnRegistry, false);
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 640), TAppFont::Px(this, 600));
  setMinimumSize(TAppFont::Px(this, 560), TAppFont::Px(this, 420));
  TAppScale::ScaleForm(this);
}

TfrmCompany::~TfrmCompany() = default;

// Gives the edit an object name and sets a tooltip only when a hint is given.
QLineEdit* TfrmCompany::AddField(TAppLayoutGroup* AGroup, const QString& AName, const QString& ACaption,
                                 int AMaxLength, int AWidth, const QString& AHint) {
  QLineEdit* edit = AddText(AGroup, ACaption, AMaxLength, AWidth);
  edit->setObjectName(AName);
  if (!AHint.isEmpty()) edit->setToolTip(AHint);
  return edit;
}

// The hint goes on both the wrapper and its inner edit, so hovering over either part shows it.
TAppDateEdit* TfrmCompany::AddDateField(TAppLayoutGroup* AGroup, const QString& AName, const QString& ACaption,
                                        const QString& AHint) {
  TAppDateEdit* edit = AddDate(AGroup, ACaption);
  edit->setObjectName(AName);
  edit->setFixedWidth(TAppFont::Px(this, 130));
  edit->setToolTip(AHint);
  edit->Edit()->setToolTip(AHint);
  return edit;
}

void TfrmCompany::BuildCompanyGroup(TAppLayoutGroup* AColumn) {
  TAppLayoutGroup* group = AddGroup(AColumn, QStringLiteral("Firma"), ldVertical);
  group->setObjectName(QStringLiteral("grpCompany"));
  // The item order must match the TCompanyKind values, because ShowCompany and SelectedKind
  // convert between index and kind by cast.
  cbKind = AddCombo(group, QStringLiteral("Rodzaj:"),
                    {CompanyKindCaption(ckBusiness), CompanyKindCaption(ckRevenueRecords)}, 300);
  cbKind->setObjectName(QStringLiteral("cbKind"));
  cbKind->setToolTip(QStringLiteral(
      "Działalność gospodarcza - firma rozpoznawana po NIP; ewidencja przychodów (bez rozliczeń z US) - firma "
      "rozpoznawana po adresie e-mail"));
  edShortName = AddField(group, QStringLiteral("edShortName"), QStringLiteral("Nazwa skrócona:"), 100, 300,
                         QStringLiteral("Nazwa pokazywana na liście firm i w pasku stanu"));
  edName = AddField(group, QStringLiteral("edName"), QStringLiteral("Pełna nazwa:"), 512, 0, QString());
  edNip = AddField(group, QStringLiteral("edNip"), QStringLiteral("NIP:"), 0, 160,
                   QStringLiteral("NIP firmy - po nim rozpoznawana jest firma prowadząca działalność gospodarczą"));
  edRegon = AddField(group, QStringLiteral("edRegon"), QStringLiteral("REGON:"), 17, 160,
                     QStringLiteral("REGON firmy - 9 lub 14 cyfr, opcjonalny (np. deklaracje ZUS)"));
  FZusShortName = AddField(
      group, QStringLiteral("edZusShortName"), QStringLiteral("Nazwa skrócona w ZUS:"), 31, 300,
      QStringLiteral("Nazwa skrócona płatnika tak jak w ZUS (PUE/eZUS - dane płatnika), do 31 znaków - trafia do "
                     "plików KEDU (DRA, zgłoszenia); inna niż w ZUS - ePłatnik przy imporcie tworzy ZUS ZIPA. Puste - "
                     "nazwa skrócona firmy."));
  // Layout item kept so that the whole ZUS row, caption and edit, can be hidden for the
  // revenue-records kind.
  FZusShortNameItem = TAppLayoutItem::Of(FZusShortName);
  edBdo = AddField(group, QStringLiteral("edBdo"), QStringLiteral("Numer BDO:"), 11, 160,
                   QStringLiteral("Numer rejestrowy BDO - 9 cyfr, opcjonalny; firma wpisana do rejestru BDO podaje go "
                                  "na fakturach"));
  deStartDate = AddDateField(group, QStringLiteral("deStartDate"), QStringLiteral("Rozpoczęcie działalności:"),
                             QStringLiteral("Data rozpoczęcia działalności (CEIDG) - np. nowa działalność w "
                                            "rozliczeniach PIT"));
  edEmail = AddField(group, QStringLiteral("edEmail"), KEmailCaption, 255, 300,
                     QStringLiteral("Adres e-mail firmy - po nim rozpoznawana jest firma prowadząca ewidencję "
                                    "przychodów"));
  btnRegistry = AddButton(group, QStringLiteral("Pobierz z rejestrów"), aiDownload, [this] { FetchFromRegistry(); }, 190);
  btnRegistry->setObjectName(QStringLiteral("btnRegistry"));
  btnRegistry->setToolTip(QStringLiteral("Nazwa, właściciel, adres, REGON i data rozpoczęcia działalności z CEIDG, "
                                         "REGON (GUS) i Wykazu podatników VAT - po NIP firmy"));
}

void TfrmCompany::BuildOwnerGroup(TAppLayoutGroup* AColumn) {
  TAppLayoutGroup* group = AddGroup(AColumn, QStringLiteral("Właściciel"), ldVertical);
  group->setObjectName(QStringLiteral("grpOwner"));
  edFirstName = AddField(group, QStringLiteral("edFirstName"), QStringLiteral("Imię:"), 100, 250, QString());
  edLastName = AddField(group, QStringLiteral("edLastName"), QStringLiteral("Nazwisko:"), 100, 250, QString());
  deBirthDate = AddDateField(group, QStringLiteral("deBirthDate"), QStringLiteral("Data urodzenia:"),
                             QStringLiteral("Data urodzenia właściciela - dane autoryzujące przy wysyłce JPK"));
  edPhone = AddField(group, QStringLiteral("edPhone"), QStringLiteral("Telefon:"), 0, 160, QString());
}

void TfrmCompany::BuildAddressGroups(TAppLayoutGroup* AColumn) {
  TAppLayoutGroup* address = AddGroup(AColumn, QStringLiteral("Adres"), ldVertical);
  address->setObjectName(QStringLiteral("grpAddress"));
  edAddressLine1 = AddField(address, QStringLiteral("edAddressLine1"), QStringLiteral("Adres:"), 512, 0,
                            QStringLiteral("Ulica i numer"));
  edAddressLine2 = AddField(address, QStringLiteral("edAddressLine2"), QStringLiteral("Kod i miejscowość:"), 512, 0,
                            QStringLiteral("Kod pocztowy i miejscowość"));
  TAppLayoutGroup* division = AddPanel(address, ldHorizontal);
  division->setObjectName(QStringLiteral("grpDivision"));
  edVoivodeship = AddField(division, QStringLiteral("edVoivodeship"), QStringLiteral("Województwo:"), 36, 120,
                           QStringLiteral("Województwo siedziby - adres podmiotu w plikach JPK_MAG i JPK_FA (pobierane "
                                          "z CEIDG / REGON)"));
  edCounty = AddField(division, QStringLiteral("edCounty"), QStringLiteral("Powiat:"), 36, 120,
                      QStringLiteral("Powiat siedziby - adres podmiotu w plikach JPK_MAG i JPK_FA (pobierany z CEIDG / "
                                     "REGON)"));
  edCommune = AddField(division, QStringLiteral("edCommune"), QStringLiteral("Gmina:"), 36, 120,
                       QStringLiteral("Gmina siedziby - adres podmiotu w plikach JPK_MAG i JPK_FA (pobierana z CEIDG / "
                                      "REGON)"));

  TAppLayoutGroup* corr = AddGroup(AColumn, QStringLiteral("Adres do korespondencji (jeśli inny)"), ldVertical);
  corr->setObjectName(QStringLiteral("grpCorrAddress"));
  edCorrAddressLine1 = AddField(corr, QStringLiteral("edCorrAddressLine1"), QStringLiteral("Adres:"), 512, 0,
                                QStringLiteral("Adres do korespondencji, jeśli inny niż adres firmy - ulica i numer "
                                               "(FA(3): AdresKoresp)"));
  edCorrAddressLine2 = AddField(corr, QStringLiteral("edCorrAddressLine2"), QStringLiteral("Kod i miejscowość:"), 512, 0,
                                QStringLiteral("Adres do korespondencji - kod pocztowy i miejscowość"));
}

void TfrmCompany::BuildFooter() {
  AddSaveCancelButtons([this] { return Save(); }, btnSave, btnCancel);
  for (QPushButton* button : {btnSave, btnCancel}) button->setMinimumWidth(TAppFont::Px(this, 110));
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmCompany::Execute(TCompany& ACompany, TCompanyRepository* ARepository,
                          const TCompanyRegistryLookupFunc& ARegistryLookup, QWidget* AOwner) {
  // If the dialog's result is not mrOk, ACompany is left unchanged. The owner falls back to the
  // active window.
  TAppSetup::Initialize();
  TfrmCompany form(AOwner ? AOwner : QApplication::activeWindow());
  form.Initialize(ACompany, ARepository);
  form.SetRegistryLookup(ARegistryLookup);
  if (TAppModal::Execute(form) != mrOk) return false;
  ACompany = form.Company();
  return true;
}

void TfrmCompany::Initialize(const TCompany& ACompany, TCompanyRepository* ARepository) {
  FCompany = ACompany;
  FRepository = ARepository;
  ShowCompany(FCompany);
  // The kind can be chosen only while the company is not yet assigned.
  SetControlEnabled(cbKind, !CompanyAssigned(FCompany));
  TitleText()->SetText(CompanyAssigned(FCompany) ? QStringLiteral("Firma ") + FCompany.ShortName
                                                 : QStringLiteral("Nowa firma"));
  SetStatus(QString(), false);
  // Called directly because setCurrentIndex in ShowCompany emits currentIndexChanged only when the
  // index changes.
  UpdateKindFields();
}

void TfrmCompany::SetRegistryLookup(TCompanyRegistryLookupFunc ALookup) {
  FRegistryLookup = std::move(ALookup);
  SetControlVisible(btnRegistry, static_cast<bool>(FRegistryLookup));
}

// Focus starts on the kind combo for a new company and on the short name once the kind is locked.
QWidget* TfrmCompany::InitialControl() { return cbKind->isEnabled() ? static_cast<QWidget*>(cbKind) : edShortName; }

// ---------------------------------------------------------------------------------------------------------
// Editors

TCompanyKind TfrmCompany::SelectedKind() const {
  // Any index other than the revenue-records one, including -1, is read as business.
  return cbKind->currentIndex() == static_cast<int>(ckRevenueRecords) ? ckRevenueRecords : ckBusiness;
}

void TfrmCompany::ShowCompany(const TCompany& ACompany) {
  cbKind->setCurrentIndex(static_cast<int>(ACompany.Kind));
  edShortName->setText(ACompany.ShortName);
  edName->setText(ACompany.Name);
  edNip->setText(CompanyNipText(ACompany));
  edRegon->setText(ACompany.Regon);
  FZusShortName->setText(ACompany.ZusShortName);
  edBdo->setText(ACompany.Bdo);
  deStartDate->SetDate(ACompany.StartDate);
  edEmail->setText(ACompany.Email);
  edFirstName->setText(ACompany.FirstName);
  edLastName->setText(ACompany.LastName);
  deBirthDate->SetDate(ACompany.BirthDate);
  edPhone->setText(ACompany.Phone);
  edAddressLine1->setText(ACompany.AddressLine1);
  edAddressLine2->setText(ACompany.AddressLine2);
  edVoivodeship->setText(ACompany.Voivodeship);
  edCounty->setText(ACompany.County);
  edCommune->setText(ACompany.Commune);
  edCorrAddressLine1->setText(ACompany.CorrAddressLine1);
  edCorrAddressLine2->setText(ACompany.CorrAddressLine2);
}

void TfrmCompany::UpdateKindFields() {
  const bool business = SelectedKind() == ckBusiness;
  TAppLayoutItem::Of(edNip)->SetCaption(business ? QStringLiteral("NIP:") : QStringLiteral("NIP (opcjonalnie):"));
  TAppLayoutItem::Of(edEmail)->SetCaption(business ? KEmailCaption : KEmailIdentityCaption);
  SetControlVisible(edBdo, business);
  FZusShortNameItem->SetLayoutVisible(business);
  SetControlEnabled(cbKind, !CompanyAssigned(FCompany));
}

TCompany TfrmCompany::EditedCompany() const {
  // Starts from FCompany so fields with no control on the form keep their values.
  TCompany company = FCompany;
  company.Kind = SelectedKind();
  company.ShortName = edShortName->text();
  company.Name = edName->text();
  company.Nip = edNip->text();
  company.Regon = edRegon->text();
  company.ZusShortName = FZusShortName->text();
  company.Bdo = edBdo->text();
  // These controls are only hidden for this kind and may still hold earlier text, so their values
  // are dropped.
  if (company.Kind == ckRevenueRecords) {
    company.Bdo.clear();
    company.ZusShortName.clear();
  }
  company.StartDate = deStartDate->Date();
  company.Email = edEmail->text();
  company.FirstName = edFirstName->text();
  company.LastName = edLastName->text();
  company.BirthDate = deBirthDate->Date();
  company.Phone = edPhone->text();
  company.AddressLine1 = edAddressLine1->text();
  company.AddressLine2 = edAddressLine2->text();
  company.Voivodeship = edVoivodeship->text();
  company.County = edCounty->text();
  company.Commune = edCommune->text();
  company.CorrAddressLine1 = edCorrAddressLine1->text();
  company.CorrAddressLine2 = edCorrAddressLine2->text();
  return NormalizeCompany(company);
}

// Maps a validation field to the widget to focus; date fields give their inner edit. cpfNone and
// any value not listed give nullptr.
QWidget* TfrmCompany::FieldControl(TCompanyField AField) const {
  switch (AField) {
  case cpfKind: return cbKind;
  case cpfShortName: return edShortName;
  case cpfName: return edName;
  case cpfNip: return edNip;
  case cpfEmail: return edEmail;
  case cpfFirstName: return edFirstName;
  case cpfLastName: return edLastName;
  case cpfBirthDate: return deBirthDate->Edit();
  case cpfPhone: return edPhone;
  case cpfAddressLine1: return edAddressLine1;
  case cpfAddressLine2: return edAddressLine2;
  case cpfRegon: return edRegon;
  case cpfStartDate: return deStartDate->Edit();
  case cpfBdo: return edBdo;
  case cpfCorrAddressLine1: return edCorrAddressLine1;
  case cpfCorrAddressLine2: return edCorrAddressLine2;
  case cpfVoivodeship: return edVoivodeship;
  case cpfCounty: return edCounty;
  case cpfCommune: return edCommune;
  case cpfZusShortName: return FZusShortName;
  case cpfNone: break;
  }
  return nullptr;
}

void TfrmCompany::FocusField(TCompanyField AField) { FocusControl(FieldControl(AField)); }

// ---------------------------------------------------------------------------------------------------------
// Actions

bool TfrmCompany::Save() {
  // On a validation error the message appears in the status line, focus moves to the offending
  // field and false is returned.
  TCompany company = EditedCompany();
  const TCompanyValidationResult fault = ValidateCompany(company);
  if (fault.HasError()) {
    SetStatus(fault.Message, true);
    FocusField(fault.Field);
    return false;
  }
  // With a repository, only ECompanyError is reported in the status; other exceptions propagate.
  // FCompany changes only after a successful save.
  if (FRepository) {
    try {
      FRepository->Save(company);
    } catch (const ECompanyError& E) {
      SetStatus(E.Message(), true);
      return false;
    }
    FCompany = company;
    SetStatus(QStringLiteral("Zapisano firmę."), false);
    return true;
  }
  // Without a repository the edited company is just kept, for Execute to hand back.
  FCompany = company;
  return true;
}

bool TfrmCompany::FetchFromRegistry() {
  if (!FRegistryLookup) {
    SetStatus(QStringLiteral("Pobieranie danych z rejestrów nie jest dostępne w tym programie."), true);
    return false;
  }
  // The lookup receives the current edits, so it can complete them. The result is only shown;
  // nothing is stored until Save.
  TCompany company = EditedCompany();
  if (company.Nip.isEmpty()) {
    SetStatus(QStringLiteral("Wpisz NIP firmy - dane z rejestrów są pobierane po NIP."), true);
    FocusControl(edNip);
    return false;
  }
  QString message;
  bool found = false;
  {
    // The scope guard restores the cursor when the lookup returns or throws, before the status
    // line is updated.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    try {
      found = FRegistryLookup(company, message);
    } catch (const std::exception& E) {
      found = false;
      message = ErrorText(E);
    }
  }
  if (found) ShowCompany(company);
  // The message shows as an error when nothing was found and as information otherwise.
  SetStatus(message, !found);
  return found;
}

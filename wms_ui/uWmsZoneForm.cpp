/*
 * Builds a dialog for one warehouse zone: code, name, kind, description and active flag, filled
 * from the zone passed in. With the edit right it offers Save and Cancel, and Save validates an
 * edited copy and writes it through the repository. Without the right, every field is disabled and
 * only Close is shown. Execute returns the saved zone to the caller only when the dialog closed
 * with mrOk and Save succeeded.
 */
#include "wms_ui/uWmsZoneForm.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

TfrmWmsZone::TfrmWmsZone(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                         const TWmsZone& AZone, const QString& AUserName, bool ACanEdit)
    : TAppCodeForm(AOwner, AZone.Id != 0 ? QStringLiteral("Strefa ") + WmsZoneCaption(AZone) : QStringLiteral("Nowa strefa"),
                   WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Okno strefy wymaga repozytorium WMS."))), FZone(AZone),
      FUserName(AUserName), FCanEdit(ACanEdit) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWmsZone"));
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Strefa"), ldVertical);
  group->setObjectName(QStringLiteral("grpZone"));
  FCode = AddText(group, QStringLiteral("Skrót:"), WmsZoneCodeMaxLength, 140);
  FCode->setObjectName(QStringLiteral("edCode"));
  FName = AddText(group, QStringLiteral("Nazwa:"), WmsZoneNameMaxLength, 0);
  FName->setObjectName(QStringLiteral("edName"));
  FKind = AddCombo(group, QStringLiteral("Rodzaj:"), ZoneKindTexts(), 240);
  FKind->setObjectName(QStringLiteral("cbKind"));
  FDescription = AddText(group, QStringLiteral("Opis:"), WmsDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));
  FActive = AddCheck(group, QStringLiteral("Aktywna (na listach wyboru lokalizacji)"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  AddLabel(Body(),
           QStringLiteral("Rodzaj strefy decyduje o propozycjach lokalizacji: przyjęcie trafia do strefy przyjęć, "
                          "rozlokowanie do składowania, kompletacja najpierw ze stref kompletacji."),
           true)
      ->setObjectName(QStringLiteral("lblInfo"));
  // The button set depends on the edit right, and InitialControl relies on the matching button
  // existing.
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }
  FCode->setText(FZone.Code);
  FName->setText(FZone.Name);
  // The combo index is the enum value, both here and in Save, so ZoneKindTexts must list the kinds
  // in TWmsZoneKind order.
  FKind->setCurrentIndex(static_cast<int>(FZone.Kind));
  FDescription->setText(FZone.Description);
  FActive->setChecked(FZone.Active);
  for (QWidget* control : std::initializer_list<QWidget*>{FCode, FName, FKind, FDescription, FActive})
    SetControlEnabled(control, FCanEdit);
  if (!FCanEdit) SetStatus(WmsReadOnlyText(QStringLiteral("zmiana stref wymaga prawa do struktury magazynu.")), false);
  resize(TAppFont::Px(this, 560), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsZone::~TfrmWmsZone() = default;

bool TfrmWmsZone::Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsZone& AZone,
                          const QString& AUserName, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWmsZone form(nullptr, ARepository, ACompany, AZone, AUserName, ACanEdit);
  // Both checks are needed: the dialog must have closed with mrOk and Save must have stored the
  // zone.
  if (TAppModal::Execute(form) != mrOk || !form.Saved()) return false;
  AZone = form.Zone();
  return true;
}

// Read-only dialogs focus Close, because the fields are disabled.
QWidget* TfrmWmsZone::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FCode) : FCloseButton; }

bool TfrmWmsZone::Save() {
  if (!FCanEdit) return false;
  // The edit starts from a copy of FZone, so fields not shown here, such as Id, carry over
  // unchanged.
  TWmsZone zone = FZone;
  zone.Code = FCode->text();
  zone.Name = FName->text();
  zone.Description = FDescription->text();
  // With no combo item chosen (index -1), the zone keeps its previous kind.
  if (FKind->currentIndex() >= 0) zone.Kind = static_cast<TWmsZoneKind>(FKind->currentIndex());
  zone.Active = FActive->isChecked();
  // An empty message means the zone is valid; otherwise the message is shown and nothing is saved.
  const QString message = ValidateWmsZone(zone);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                     [&] { FRepository->SaveZone(zone, FUserName); }))
    return false;
  // FZone and FSaved change only after the repository call succeeded, so a failed save leaves the
  // dialog's zone as it was.
  FZone = zone;
  FSaved = true;
  return true;
}

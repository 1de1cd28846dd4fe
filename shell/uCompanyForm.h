#pragma once
// The firm editor: one firm's kind, names, tax and register numbers, owner, address, correspondence
// address and administrative division. It validates with the firm rules, saves through the firm
// repository and gives the stored record back. A lookup of the firm in public registers is offered
// only when the caller hands one in.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"

#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppDateEdit;
class TCompanyRepository;

// Gets the firm as entered (normalised); true with its fields filled from the registers. AMessage, empty
// or not, goes to the status line; an error it raises counts as a failure with the error's message.
using TCompanyRegistryLookupFunc = std::function<bool(TCompany& ACompany, QString& AMessage)>;

class TfrmCompany : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmCompany(QWidget* AOwner = nullptr);
  ~TfrmCompany() override;

  // Runs the window modally over a copy of the firm. On OK the record becomes the stored firm and the
  // result is true; otherwise the record stays as it was. Without a repository "Zapisz" only accepts
  // the data. The window is centred on AOwner (none: the active window).
  static bool Execute(TCompany& ACompany, TCompanyRepository* ARepository,
                      const TCompanyRegistryLookupFunc& ARegistryLookup, QWidget* AOwner = nullptr);

  // Takes a copy of the firm and the repository (not owned) and shows the firm.
  void Initialize(const TCompany& ACompany, TCompanyRepository* ARepository);
  // The "Pobierz z rejestrów" button shows exactly while a lookup is set.
  void SetRegistryLookup(TCompanyRegistryLookupFunc ALookup);

  // The firm as the editors hold it, normalised; Id and the times those of the firm being edited.
  TCompany EditedCompany() const;
  // Validates and stores; true closes the window with OK. Failures show in the status line.
  bool Save();
  bool FetchFromRegistry();
  void ShowCompany(const TCompany& ACompany);
  void UpdateKindFields();
  // Focuses the field's editor when it is visible and takes the focus.
  void FocusField(TCompanyField AField);
  QWidget* FieldControl(TCompanyField AField) const;

  // The firm being edited; after a successful save, the record as stored.
  const TCompany& Company() const { return FCompany; }
  TCompanyRepository* Repository() const { return FRepository; }
  bool HasRegistryLookup() const { return static_cast<bool>(FRegistryLookup); }
  TCompanyKind SelectedKind() const;

  // Controls, for tests.
  TAppComboBox* KindCombo() const { return cbKind; }
  QLineEdit* ShortNameEdit() const { return edShortName; }
  QLineEdit* NameEdit() const { return edName; }
  QLineEdit* NipEdit() const { return edNip; }
  QLineEdit* RegonEdit() const { return edRegon; }
  QLineEdit* ZusShortNameEdit() const { return FZusShortName; }
  TAppLayoutItem* ZusShortNameItem() const { return FZusShortNameItem; }
  QLineEdit* BdoEdit() const { return edBdo; }
  TAppDateEdit* StartDateEdit() const { return deStartDate; }
  QLineEdit* EmailEdit() const { return edEmail; }
  QPushButton* RegistryButton() const { return btnRegistry; }
  QLineEdit* FirstNameEdit() const { return edFirstName; }
  QLineEdit* LastNameEdit() const { return edLastName; }
  TAppDateEdit* BirthDateEdit() const { return deBirthDate; }
  QLineEdit* PhoneEdit() const { return edPhone; }
  QLineEdit* AddressLine1Edit() const { return edAddressLine1; }
  QLineEdit* AddressLine2Edit() const { return edAddressLine2; }
  QLineEdit* VoivodeshipEdit() const { return edVoivodeship; }
  QLineEdit* CountyEdit() const { return edCounty; }
  QLineEdit* CommuneEdit() const { return edCommune; }
  QLineEdit* CorrAddressLine1Edit() const { return edCorrAddressLine1; }
  QLineEdit* CorrAddressLine2Edit() const { return edCorrAddressLine2; }
  QPushButton* SaveButton() const { return btnSave; }
  QPushButton* CancelButton() const { return btnCancel; }


protected:
  QWidget* InitialControl() override;

private:
  void BuildCompanyGroup(TAppLayoutGroup* AColumn);
  void BuildOwnerGroup(TAppLayoutGroup* AColumn);
  void BuildAddressGroups(TAppLayoutGroup* AColumn);
  void BuildFooter();
  QLineEdit* AddField(TAppLayoutGroup* AGroup, const QString& AName, const QString& ACaption, int AMaxLength,
                      int AWidth, const QString& AHint);
  TAppDateEdit* AddDateField(TAppLayoutGroup* AGroup, const QString& AName, const QString& ACaption,
                             const QString& AHint);

  TCompany FCompany;
  TCompanyRepository* FRepository = nullptr;
  TCompanyRegistryLookupFunc FRegistryLookup;
  QLineEdit* FZusShortName = nullptr;
  TAppLayoutItem* FZusShortNameItem = nullptr;

  TAppComboBox* cbKind = nullptr;
  QLineEdit* edShortName = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edNip = nullptr;
  QLineEdit* edRegon = nullptr;
  QLineEdit* edBdo = nullptr;
  TAppDateEdit* deStartDate = nullptr;
  QLineEdit* edEmail = nullptr;
  QPushButton* btnRegistry = nullptr;
  QLineEdit* edFirstName = nullptr;
  QLineEdit* edLastName = nullptr;
  TAppDateEdit* deBirthDate = nullptr;
  QLineEdit* edPhone = nullptr;
  QLineEdit* edAddressLine1 = nullptr;
  QLineEdit* edAddressLine2 = nullptr;
  QLineEdit* edVoivodeship = nullptr;
  QLineEdit* edCounty = nullptr;
  QLineEdit* edCommune = nullptr;
  QLineEdit* edCorrAddressLine1 = nullptr;
  QLineEdit* edCorrAddressLine2 = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
};

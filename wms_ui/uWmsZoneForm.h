#pragma once
// TfrmWmsZone: the editor of one zone of a warehouse (code, name, kind, description, activity), saved
// through TWmsRepository::SaveZone.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TWmsRepository;

class TfrmWmsZone : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // EArgumentNilException without a repository.
  TfrmWmsZone(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsZone& AZone,
              const QString& AUserName, bool ACanEdit);
  ~TfrmWmsZone() override;

  // True with the stored zone in AZone when "Zapisz" succeeded; AZone is left alone otherwise.
  static bool Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsZone& AZone,
                      const QString& AUserName, bool ACanEdit);

  // The save step of "Zapisz"; false (and nothing stored) when the dialog may not save.
  bool Save();

  const TWmsZone& Zone() const { return FZone; }
  bool CanEdit() const { return FCanEdit; }
  bool Saved() const { return FSaved; }
  QLineEdit* CodeEdit() const { return FCode; }
  QLineEdit* NameEdit() const { return FName; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  TAppComboBox* KindCombo() const { return FKind; }
  QCheckBox* ActiveCheck() const { return FActive; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

protected:
  QWidget* InitialControl() override;

private:
  TWmsRepository* FRepository;
  TWmsZone FZone;
  QString FUserName;
  bool FCanEdit;
  bool FSaved = false;
  QLineEdit* FCode = nullptr;
  QLineEdit* FName = nullptr;
  QLineEdit* FDescription = nullptr;
  TAppComboBox* FKind = nullptr;
  QCheckBox* FActive = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};

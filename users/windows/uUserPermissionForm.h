#pragma once
// The rights of one program function for one user or role: a small dialog that stores nothing and hands
// the edited set back. Also the permission grid the user and role editors share: one row per registered
// function, one check column per permission, the "Edytuj" button with the three bulk buttons, and the
// ways to open the dialog for the focused row (button, double click, Enter).
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "users/uUser.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

// Edits the rights of one function; true when the caller should take the returned set.
using TUserPermissionEditor =
    std::function<bool(const TAppFunction& AFunction, TUserPermissions& APermissions, const QString& AUserName)>;

class TfrmUserPermission : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmUserPermission(QWidget* AOwner = nullptr);
  ~TfrmUserPermission() override;

  // Modal; APermissions receives the edited set only when "Zatwierdź" closed the dialog.
  static bool Execute(const TAppFunction& AFunction, TUserPermissions& APermissions, const QString& AUserName,
                      bool AForRole);
  // The editing rule: checking a right adds view, clearing view clears all; never beyond AOffered.
  static TUserPermissions Applied(TUserPermissions ASet, TUserPermissions AOffered, TUserPermission APermission,
                                  bool AChecked);

  void LoadPermissions(const TAppFunction& AFunction, TUserPermissions APermissions, const QString& AUserName,
                       bool AForRole);
  void SetPermission(TUserPermission APermission, bool AChecked);
  QCheckBox* CheckBox(TUserPermission APermission) const { return FChecks[APermission]; }

  TUserPermissions Permissions() const { return FPermissions; }
  const TAppFunction& AppFunction() const { return FFunction; }
  QPushButton* AllButton() const { return FAllButton; }
  QPushButton* NoneButton() const { return FNoneButton; }
  QPushButton* OkButton() const { return FOkButton; }
  TAppLabel* HintLabel() const { return FHint; }

protected:
  void ThemeChanged() override;

private:
  void Refresh();
  void ApplyStatusColour();

  TAppFunction FFunction;
  TUserPermissions FPermissions;
  bool FUpdating = false;
  std::array<QCheckBox*, 7> FChecks{};
  QPushButton* FAllButton = nullptr;
  QPushButton* FNoneButton = nullptr;
  QPushButton* FOkButton = nullptr;
  TAppLabel* FHint = nullptr;
};

// How the grid of one editor looks.
struct TUserPermissionGridOptions {
  bool KeyColumn = false;  // hidden "Klucz" first: the row's position + 1
  int GroupWidth = 140;
  QString FunctionCaption = QStringLiteral("Funkcja programu");
  int FunctionWidth = 220;
  int CheckWidth = 80;
  bool RolesColumn = false;  // "Z ról" (200) last
  int Height = 260;
  int ButtonWidth = 0;  // 0: each button as wide as its caption
};

// One row of the grid: the function at a position of the registry copy.
struct TUserPermissionRow {
  int Index = 0;
  TAppFunction Function;
  TUserPermissions Shown;
  QString FromRoles;
};

class TUserPermissionGrid : public QObject {
  Q_OBJECT
public:
  TUserPermissionGrid(TAppCodeForm* AForm, TAppLayoutGroup* AParent, const TUserPermissionGridOptions& AOptions);
  ~TUserPermissionGrid() override;

  // The rights being edited (not owned; the editor keeps them) and the functions shown; refills.
  void Load(TFunctionPermissions* ARights, const TAppFunctions& AFunctions);

  // The editor's own condition for every change; unset: always.
  std::function<bool()> CanEdit;
  // What a row shows; unset: the own rights of the code within what the function offers.
  std::function<TUserPermissions(const TAppFunction& AFunction)> Shown;
  // The "Z ról" text of a row.
  std::function<QString(const TAppFunction& AFunction)> RolesText;
  // The name handed to the dialog (trimmed by the grid).
  std::function<QString()> NameText;
  // The dialog; the editor sets its default.
  TUserPermissionEditor Editor;
  // After a change of the rights through the grid.
  std::function<void()> Changed;

  const TAppFunctions& Functions() const { return FFunctions; }
  // The empty set for a code that is not among the functions.
  TUserPermissions GridPermissions(const QString& ACode) const;
  void Refill();
  bool EditPermission(const QString& ACode);
  void SetPermission(const QString& ACode, TUserPermission APermission, bool AChecked);
  void GrantAll();
  void GrantViewOnly();
  void ClearPermissions();
  QString FocusedFunctionCode() const;
  bool FocusFunction(const QString& ACode);
  void UpdateButtons();
  // The grid column of a permission (creation position).
  int PermissionColumn(TUserPermission APermission) const { return FFirstCheck + APermission; }
  static bool AnyOffers(const TAppFunctions& AFunctions, TUserPermission APermission);

  TAppGrid* Grid() const { return FGrid; }
  TAppGridView* View() const { return FView; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* AllButton() const { return FAllButton; }
  QPushButton* ViewOnlyButton() const { return FViewOnlyButton; }
  QPushButton* ClearButton() const { return FClearButton; }

private:
  bool Editable() const;
  TUserPermissionRow Row(int AIndex) const;
  void RedrawRow(int AIndex);

  TAppCodeForm* FForm;
  TUserPermissionGridOptions FOptions;
  TFunctionPermissions* FRights = nullptr;
  TAppFunctions FFunctions;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TUserPermissionRow>> FColumns;
  int FFirstCheck = 0;
  QPushButton* FEditButton = nullptr;
  QPushButton* FAllButton = nullptr;
  QPushButton* FViewOnlyButton = nullptr;
  QPushButton* FClearButton = nullptr;
  bool FFilling = false;
};

// The status line of the user windows: errors in the error colour, other texts in the success colour,
// an empty text in the normal one.
void ShowUserWindowStatus(TAppCodeForm& AForm, const QString& AText, bool AIsError);
void ReapplyUserWindowStatus(TAppCodeForm& AForm);

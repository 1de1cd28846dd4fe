#pragma once
// The firm choice window: the user chooses the firm to work in, adds a firm or edits a firm's data.
// It lists the firms through the firm repository and opens the firm editor for new and changed firms;
// it never writes to the database itself.
#include "firms/uCompany.h"
#include "shell/uCompanyForm.h"
#include "ui/uAppCodeForm.h"

#include <QList>
#include <functional>
#include <memory>

class QPushButton;
class TCompanyRepository;
template <class TRecord>
class TAppGridColumns;

// True when the user may see the firm.
using TCompanyFilterFunc = std::function<bool(const TCompany& ACompany)>;
// Edits one firm in place; true when the firm was saved.
using TCompanyEditFunc = std::function<bool(TCompany& ACompany)>;

class TfrmCompanySelect : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the list by creation position.
  enum { colId, colShortName, colIdentity, colKind };

  explicit TfrmCompanySelect(QWidget* AOwner = nullptr);
  ~TfrmCompanySelect() override;

  // Runs the window modally with the current firm focused (none chosen yet: Id 0). On OK with a firm
  // focused, the record becomes that firm and the result is true; otherwise the record stays as it was.
  // No filter: every firm. The lookup is handed on to the firm editor.
  static bool Execute(TCompanyRepository& ARepository, TCompany& ACompany,
                      const TCompanyRegistryLookupFunc& ARegistryLookup, const TCompanyFilterFunc& AFilter);

  // The repository is lent, not owned.
  void Initialize(TCompanyRepository& ARepository, int AFocusId);
  void LoadCompanies(int AFocusId);
  // Focuses the listed firm; false when it is not listed.
  bool SelectById(int AId);
  void UpdateInfo();
  bool AddCompany();
  bool EditSelected();
  // With a firm focused the window closes with OK.
  bool ConfirmSelection();
  // The focused firm as listed at the last load; false and a cleared record for none.
  bool SelectedCompany(TCompany& ACompany) const;
  // E-mail for a revenue-records firm, "NIP " and the grouped NIP otherwise.
  static QString IdentityText(const TCompany& ACompany);

  TCompanyEditFunc EditCompanyFunc() const { return FEditCompany; }
  void SetEditCompanyFunc(TCompanyEditFunc AFunc) { FEditCompany = std::move(AFunc); }
  TCompanyRegistryLookupFunc RegistryLookup() const { return FRegistryLookup; }
  void SetRegistryLookup(TCompanyRegistryLookupFunc ALookup) { FRegistryLookup = std::move(ALookup); }
  TCompanyFilterFunc Filter() const { return FFilter; }
  void SetFilter(TCompanyFilterFunc AFilter) { FFilter = std::move(AFilter); }

  const TCompanies& Companies() const { return FCompanies; }
  const QList<int>& AddedIds() const { return FAddedIds; }
  int HiddenCount() const { return FHiddenCount; }
  QString InfoText() const;
  bool InfoIsWarning() const { return FInfoIsWarning; }

  // Controls, for tests.
  TAppGridView* CompanyView() const { return tvCompanies; }
  TAppLabel* InfoLabel() const { return lblInfo; }
  QPushButton* NewCompanyButton() const { return btnAdd; }
  QPushButton* EditButton() const { return btnEdit; }
  QPushButton* SelectButton() const { return btnSelect; }
  QPushButton* CancelButton() const { return btnCancel; }


protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildList();
  void BuildFooter();
  void ShowInfo(const QString& AText, bool AWarning);
  bool RunEditor(TCompany& ACompany, bool AAdded);

  TCompanyRepository* FRepository = nullptr;
  TCompanies FCompanies;
  TCompanyEditFunc FEditCompany;
  TCompanyRegistryLookupFunc FRegistryLookup;
  TCompanyFilterFunc FFilter;
  QList<int> FAddedIds;
  int FHiddenCount = 0;
  bool FInfoIsWarning = false;

  TAppGridView* tvCompanies = nullptr;
  std::unique_ptr<TAppGridColumns<TCompany>> FColumns;
  TAppLabel* lblInfo = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnSelect = nullptr;
  QPushButton* btnCancel = nullptr;
};

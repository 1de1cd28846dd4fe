/*
 * Builds and runs the firm choice window: a grid of the firms the repository returns, narrowed by
 * the optional filter, beside a panel with "Nowa firma", "Dane firmy" and an info label for the
 * focused firm. Initialize must run before the window is shown, since LoadCompanies reads through
 * FRepository and fills FCompanies, which SelectedCompany, UpdateInfo and InitialControl all read.
 * Adding and editing go through FEditCompany; after a save the list is reloaded with the saved
 * firm focused. Execute copies a firm out only when the window closes with mrOk, which
 * ConfirmSelection gives only with a firm focused.
 */
#include "shell/uCompanySelectForm.h"

#include "common/uFormat.h"
#include "firms/uCompanyRepository.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QEvent>
#include <QPushButton>

namespace {

const QString KChooseFromList = QStringLiteral("Wybierz firmę z listy.");
const QString KCrLf = QStringLiteral("\r\n");

}  // namespace

TfrmCompanySelect::TfrmCompanySelect(QWidget* AOwner) : TAppCodeForm(AOwner, QStringLiteral("Wybór firmy"), QString()) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmCompanySelect"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildList();
  BuildFooter();
  // The editor is a replaceable function, so SetEditCompanyFunc can swap it. The lambda reads
  // FRepository and FRegistryLookup at call time, so values set after construction are the ones
  // used.
  FEditCompany = [this](TCompany& ACompany) { return TfrmCompany::Execute(ACompany, FRepository, FRegistryLookup, this); };
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 840), TAppFont::Px(this, 480));
  TAppScale::ScaleForm(this);
}

TfrmCompanySelect::~TfrmCompanySelect() = default;

void TfrmCompanySelect::BuildList() {
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Firmy"), ldHorizontal);
  group->setObjectName(QStringLiteral("grpCompanies"));
  group->SetAlignVert(avClient);
  TAppGrid* grid = AddGrid(group, tvCompanies, 300);
  grid->setObjectName(QStringLiteral("grdCompanies"));
  tvCompanies->setObjectName(QStringLiteral("tvCompanies"));
  TAppLayoutItem::Of(grid)->SetAlignVert(avClient);
  FColumns = std::make_unique<TAppGridColumns<TCompany>>();
  (*FColumns)
      .AddKey(colId, [](const TCompany& C) { return QVariant(C.Id); })
      .Add(colShortName, {.Caption = QStringLiteral("Firma"), .Width = 160,
                          .Value = [](const TCompany& C) { return QVariant(C.ShortName); }})
      .Add(colIdentity, {.Caption = QStringLiteral("NIP / e-mail"), .Width = 140,
                         .Value = [](const TCompany& C) { return QVariant(IdentityText(C)); }})
      .Add(colKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 130,
                     .Value = [](const TCompany& C) { return QVariant(CompanyKindCaption(C.Kind)); }});
  FColumns->Build(tvCompanies);
  // Each change of the focused row refreshes the info label and enables or disables "Dane firmy"
  // and "Wybierz".
  connect(tvCompanies->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateInfo(); });
  // Any double click on the list, on a row or beside the rows, acts as "Wybierz".
  tvCompanies->viewport()->installEventFilter(this);

  TAppLayoutGroup* side = AddPanel(group, ldVertical);
  side->setObjectName(QStringLiteral("grpSide"));
  side->SetAlignHorz(ahRight);
  side->SetAlignVert(avClient);
  side->setFixedWidth(TAppFont::Px(this, 170));
  btnAdd = AddButton(side, QStringLiteral("Nowa firma"), aiAdd, [this] { AddCompany(); }, 170);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnEdit = AddButton(side, QStringLiteral("Dane firmy"), aiSettings, [this] { EditSelected(); }, 170);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  lblInfo = AddLabel(side, QString(), true);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInfo->SetDesignSize(QSize(170, 120));
  TAppLayoutItem::Of(lblInfo)->SetAlignVert(avClient);
}

void TfrmCompanySelect::BuildFooter() {
  // mrNone keeps the button from closing the window by itself; ConfirmSelection closes with mrOk
  // only when a firm is focused.
  btnSelect = AddFooterButton(QStringLiteral("Wybierz"), aiOk, [this] { ConfirmSelection(); }, mrNone);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnSelect->setDefault(true);
  btnCancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* button : {btnSelect, btnCancel}) button->setMinimumWidth(TAppFont::Px(this, 110));
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmCompanySelect::Execute(TCompanyRepository& ARepository, TCompany& ACompany,
                                const TCompanyRegistryLookupFunc& ARegistryLookup, const TCompanyFilterFunc& AFilter) {
  TAppSetup::Initialize();
  TfrmCompanySelect form(nullptr);
  form.SetRegistryLookup(ARegistryLookup);
  form.SetFilter(AFilter);
  form.Initialize(ARepository, ACompany.Id);
  // Cancel or closing the window leaves ACompany as it was.
  if (TAppModal::Execute(form) != mrOk) return false;
  TCompany chosen;
  if (!form.SelectedCompany(chosen)) return false;
  ACompany = chosen;
  return true;
}

void TfrmCompanySelect::Initialize(TCompanyRepository& ARepository, int AFocusId) {
  FRepository = &ARepository;
  LoadCompanies(AFocusId);
}

// With an empty list the first focus goes to "Nowa firma", since there is nothing to choose yet.
QWidget* TfrmCompanySelect::InitialControl() { return FCompanies.isEmpty() ? static_cast<QWidget*>(btnAdd) : tvCompanies; }

bool TfrmCompanySelect::eventFilter(QObject* AObject, QEvent* AEvent) {
  // The double click is consumed here and handed to ConfirmSelection, so a click beside the rows
  // closes the window only if a row is already focused.
  if (AObject == tvCompanies->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
    ConfirmSelection();
    return true;
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// List

QString TfrmCompanySelect::IdentityText(const TCompany& ACompany) {
  if (ACompany.Kind == ckRevenueRecords) return ACompany.Email;
  return QStringLiteral("NIP ") + CompanyNipText(ACompany);
}

void TfrmCompanySelect::LoadCompanies(int AFocusId) {
  FCompanies.clear();
  FHiddenCount = 0;
  // A firm is listed when there is no filter, when it was added in this window, or when the filter
  // accepts it. Any other firm only counts in FHiddenCount, which lets UpdateInfo tell an empty
  // database from one whose firms are all hidden. Example: 5 firms, filter accepts 2, nothing
  // added gives 2 rows and FHiddenCount 3.
  for (const TCompany& company : FRepository->GetCompanies()) {
    if (!FFilter || FAddedIds.contains(company.Id) || FFilter(company))
      AppendCompany(FCompanies, company);
    else
      ++FHiddenCount;
  }
  FColumns->Fill(tvCompanies, FCompanies);
  // Focus goes to AFocusId when it is listed, otherwise to the first row. Id 0 (no firm chosen
  // yet) always lands on the first row, because SelectById refuses ids below 1.
  if (!FCompanies.isEmpty() && !SelectById(AFocusId)) tvCompanies->FocusRecord(0);
  UpdateInfo();
}

bool TfrmCompanySelect::SelectById(int AId) {
  // The listed check runs before the grid search, so an id hidden by the filter is not searched
  // for in the grid.
  return AId > 0 && IndexOfCompany(FCompanies, AId) >= 0 && LocateGridKey(tvCompanies, AId, colId);
}

bool TfrmCompanySelect::SelectedCompany(TCompany& ACompany) const {
  const qint64 id = FocusedGridKey(tvCompanies, colId);
  // A key of 0 or below counts as no firm. The record is then reset to a new business firm, so
  // callers never read a stale one.
  const int index = id > 0 ? IndexOfCompany(FCompanies, static_cast<int>(id)) : -1;
  if (index < 0) {
    InitCompany(ACompany, ckBusiness);
    return false;
  }
  ACompany = FCompanies[index];
  return true;
}

QString TfrmCompanySelect::InfoText() const { return lblInfo->text(); }

void TfrmCompanySelect::ShowInfo(const QString& AText, bool AWarning) {
  FInfoIsWarning = AWarning;
  lblInfo->SetText(AText);
  QPalette palette = lblInfo->palette();
  palette.setColor(QPalette::WindowText, AWarning ? TAppTheme::WarningColor() : TAppTheme::TextColor());
  lblInfo->setPalette(palette);
}

void TfrmCompanySelect::UpdateInfo() {
  TCompany company;
  const bool focused = SelectedCompany(company);
  SetControlEnabled(btnEdit, focused);
  SetControlEnabled(btnSelect, focused);
  if (focused) {
    QString text = CompanyKindCaption(company.Kind);
    // The NIP and e-mail lines appear only when filled, each on its own CRLF-separated line under
    // the kind caption.
    if (!company.Nip.isEmpty()) text += KCrLf + QStringLiteral("NIP: ") + CompanyNipText(company);
    if (!company.Email.isEmpty()) text += KCrLf + QStringLiteral("E-mail: ") + company.Email;
    ShowInfo(text, false);
  } else if (!FCompanies.isEmpty()) {
    ShowInfo(KChooseFromList, false);
  } else if (FHiddenCount == 0) {
    ShowInfo(QStringLiteral("Brak firm w bazie danych - dodaj pierwszą firmę przyciskiem „Nowa firma”."), false);
  } else {
    ShowInfo(QStringLiteral("Nie masz dostępu do żadnej firmy z bazy danych - firmy przydziela administrator w oknie "
                            "użytkownika (zakładka „Firmy”)."),
             true);
  }
}

void TfrmCompanySelect::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // ShowInfo stores a palette colour from the old theme, so the label is shown again to take the
  // new theme's colours.
  UpdateInfo();
}

// ---------------------------------------------------------------------------------------------------------
// Actions

bool TfrmCompanySelect::AddCompany() {
  TCompany company;
  InitCompany(company, ckBusiness);
  // A new firm starts as a business firm; AAdded marks it so it stays listed after saving.
  return RunEditor(company, true);
}

bool TfrmCompanySelect::EditSelected() {
  TCompany company;
  if (!SelectedCompany(company)) {
    SetStatus(KChooseFromList, true);
    return false;
  }
  return RunEditor(company, false);
}

// The editor over the record; a saved firm is listed again, focused, with its status line.
bool TfrmCompanySelect::RunEditor(TCompany& ACompany, bool AAdded) {
  // With no editor, or an editor that did not save, nothing is reloaded and the status line is
  // left alone.
  if (!FEditCompany || !FEditCompany(ACompany)) return false;
  // A firm added here stays listed whatever the filter says.
  if (AAdded) FAddedIds.append(ACompany.Id);
  // Reloading shows the changed name or kind and focuses the saved firm.
  LoadCompanies(ACompany.Id);
  SetStatus(Format(AAdded ? QStringLiteral("Dodano firmę %s.") : QStringLiteral("Zapisano firmę %s."), ACompany.ShortName),
            false);
  return true;
}

bool TfrmCompanySelect::ConfirmSelection() {
  TCompany company;
  if (!SelectedCompany(company)) {
    // An empty list asks the user to add a firm; otherwise the user is asked to pick one from the
    // list.
    SetStatus(FCompanies.isEmpty() ? QStringLiteral("Dodaj firmę, aby rozpocząć pracę.") : KChooseFromList, true);
    return false;
  }
  done(mrOk);
  return true;
}

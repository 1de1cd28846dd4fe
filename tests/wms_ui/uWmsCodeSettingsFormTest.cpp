// The product marking window over the WMS world: its lists and their fallbacks, rights, the commands
// with their editors and questions, the check tab, and a sheet of product labels read back from its PDF.
#include "uWmsCodeWindowTest.h"
#include "uWmsLabelTestSupport.h"

#include "stock/uStockQueries.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppGridRoutines.h"
#include "wms_ui/uWmsCodeSettingsForm.h"

#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

namespace {

// Returns the grid value at the given row and column as text, so the checks below compare what the
// list displays; a null value yields an empty string.
QString Cell(TAppGridView* AView, int ARow, int AColumn) { return GridValue(AView, ARow, AColumn).toString(); }

// The symbols of the labels of the PDF's first page (3 x 8 on A4, 7 mm margins), each label decoded on
// its own: the decoder reports identical symbols of one image once.
QList<TDecodedSymbol> DecodeLabelCells(const QString& AFile) {
  // With -singlefile, pdftoppm renders only the first page and names it base plus ".png" without a
  // page number, which is the name loaded below.
  const QString base = AFile + QStringLiteral("-page");
  // The page is rendered at 600 dpi in grayscale, so an A4 page comes out at about 4961 x 7016
  // pixels, large enough for the decoder to read each small label on its own.
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), AFile, base});
  // Raises the image reader's allocation limit to 512 MB so a page rendered this large is not
  // refused on loading.
  QImageReader::setAllocationLimit(512);
  const QImage page(base + QStringLiteral(".png"));
  // If the tool failed or wrote nothing, the image is null and an empty list comes back, so the
  // callers' count of 24 fails instead of slicing a missing image.
  if (page.isNull()) return {};
  // Margins scale from 7 mm on a 210 x 297 mm page: at a width of 4961 px, marginX = 4961 * 7 /
  // 210 ≈ 165.4 px, and cellW = (4961 - 330.7) / 3 ≈ 1543.4 px.
  const double marginX = page.width() * 7.0 / 210.0, marginY = page.height() * 7.0 / 297.0;
  const double cellW = (page.width() - 2 * marginX) / 3, cellH = (page.height() - 2 * marginY) / 8;
  QStringList cells;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 3; ++column) {
      // Cells go row by row, left to right, and the rectangle is truncated to whole pixels, which
      // cuts at most a pixel off any label edge.
      const QRect rect(int(marginX + column * cellW), int(marginY + row * cellH), int(cellW), int(cellH));
      // Each cell is numbered by the cells already saved, so the files run from -0 to -23 in
      // reading order.
      const QString cell = base + QStringLiteral("-%1.png").arg(cells.size());
      // Each label is saved as a separate image because the decoder reports identical symbols only
      // once per image; decoding the whole page would yield one symbol instead of 24.
      page.copy(rect).save(cell);
      cells << cell;
    }
  QList<TDecodedSymbol> symbols;
  // Symbols are appended in cell order; a cell whose symbol cannot be read adds nothing, so the
  // total drops below 24.
  for (const QString& cell : cells) symbols += DecodeImage(cell);
  return symbols;
}

}  // namespace

// Fixture for the marking window: it builds the window over the shared test repository and focuses
// grid records by key.
class WmsCodeSettingsForm : public TWmsCodeWindowTest {
protected:
  // Opens the window with no parent, the repository and firm from W, the given rights (full rights
  // by default) and an empty parties function; the caller owns the window.
  std::unique_ptr<TfrmWmsCodeSettings> Open(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    return std::make_unique<TfrmWmsCodeSettings>(nullptr, W->Codes.get(), W->Firm, AAccess, TWmsPartiesFunc());
  }
  // Commands such as edit, delete and move act on the focused record, so callers assert this
  // result before calling them.
  static bool Focus(TAppGridView* AView, int32_t AId) { return LocateGridKey(AView, AId, 0); }
};

// The settings window and each of the three editors must throw EArgumentNilException with its own
// message when no repository is given.
TEST_F(WmsCodeSettingsForm, EveryWindowRefusesAMissingRepository) {
  // Default values only give the editor constructors something to take; the repository check has
  // to fire before any of them is used.
  const TWmsCodeScheme scheme;
  const TWmsSupplierCode code;
  const TWmsLabelScheme label;
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { TfrmWmsCodeSettings(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), {}); },
       "Oznaczanie towaru wymaga repozytorium kodów WMS."},
      {[&] { TfrmWmsCodeScheme(nullptr, nullptr, W->Firm, scheme, QString(), true, {}); },
       "Okno schematu kodów wymaga repozytorium kodów WMS."},
      {[&] { TfrmWmsSupplierCode(nullptr, nullptr, W->Firm, code, QString(), true, {}); },
       "Okno kodu dostawcy wymaga repozytorium kodów WMS."},
      {[&] { TfrmWmsLabelScheme(nullptr, nullptr, W->Firm, label, QString(), true); },
       "Okno schematu etykiety wymaga repozytorium kodów WMS."},
  };
  // A constructor that returns normally is reported through ADD_FAILURE with the case's message,
  // so the failure names the window; any other exception type escapes and fails the test.
  for (const auto& [build, message] : cases) {
    try {
      build();
      ADD_FAILURE() << message;
    } catch (const EArgumentNilException& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(message));
    }
  }
  // CreateTab keeps the same rule as the constructor.
  EXPECT_THROW(TfrmWmsCodeSettings::CreateTab(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), {}),
               EArgumentNilException);
  // The tab is built from W->Wms rather than W->Codes, and its Codes() differs from the fixture's
  // repository, so CreateTab sets up a repository object of its own.
  std::unique_ptr<TfrmWmsCodeSettings> owned(
      TfrmWmsCodeSettings::CreateTab(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), {}));
  EXPECT_NE(owned->Codes(), W->Codes.get());
  EXPECT_EQ(owned->windowTitle(), QStringLiteral("Oznaczanie towaru"));
}

// Rows follow the order in which the schemes were stored, so row 0 is m2, row 1 is the inactive
// one and row 2 the one with the broken warehouse.
TEST_F(WmsCodeSettingsForm, TheListsShowTheirFallbacksAndTheSummaryCounts) {
  TWmsCodeScheme m2 = NewScheme(wcsGtin, QStringLiteral("W M2"));
  m2.WarehouseId = W->Second;
  m2.Supplier = Party(W->SupplierId, "Dostawca", "1112223344");
  StoreScheme(m2);
  TWmsCodeScheme all = NewScheme(wcsInternal);
  all.Active = false;
  StoreScheme(all);
  const TWmsCodeScheme gone = StoreScheme(NewScheme(wcsGtin, QStringLiteral("Znikający")));
  // Points a stored scheme at warehouse 999, which has no record, so the list must fall back to
  // showing the bare number as "magazyn 999".
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_schemat_kodu SET id_magazyn = 999 WHERE id = :id"),
             {{"id", gone.Id}});
  // A code without a supplier is listed as "(kod firmy)" and, when given no unit, as "szt."; the
  // second code carries a supplier and the unit "karton".
  StoreCode(QStringLiteral("F-1"), W->Milk);
  StoreCode(QStringLiteral("D-1"), W->Milk, Party(0, "Dostawca", "1112223344"), QStringLiteral("karton"));
  StoreLabel(QStringLiteral("Domyślna"), wlbGs1_128, true);

  auto form = Open();
  // The counts are 3 schemes, of which 2 are active because one was stored with Active = false,
  // then 2 supplier codes and 1 label scheme.
  EXPECT_EQ(form->SummaryLabel()->text(),
            QStringLiteral("Schematów kodów: 3 (aktywnych: 2), kodów dostawców: 2, schematów etykiet: 1."));
  EXPECT_EQ(form->SummaryLabel()->toolTip(), form->SummaryLabel()->text());
  TAppGridView* schemes = form->SchemesView();
  ASSERT_EQ(schemes->RecordCount(), 3);
  QStringList warehouses, suppliers, active;
  for (int row = 0; row < 3; ++row) {
    warehouses << Cell(schemes, row, TfrmWmsCodeSettings::colSchemeWarehouse);
    suppliers << Cell(schemes, row, TfrmWmsCodeSettings::colSchemeSupplier);
    active << Cell(schemes, row, TfrmWmsCodeSettings::colSchemeActive);
  }
  // Only the start is checked for the named warehouse; the rest of its text is not fixed here.
  EXPECT_TRUE(warehouses[0].startsWith(QStringLiteral("M2"))) << warehouses[0].toStdString();
  EXPECT_EQ(warehouses.mid(1), (QStringList{QStringLiteral("wszystkie"), QStringLiteral("magazyn 999")}));
  // A supplier shows with its NIP in brackets, and a scheme without a supplier shows "wszyscy".
  EXPECT_EQ(suppliers, (QStringList{QStringLiteral("Dostawca (NIP 1112223344)"), QStringLiteral("wszyscy"),
                                    QStringLiteral("wszyscy")}));
  EXPECT_EQ(active, (QStringList{QStringLiteral("tak"), QStringLiteral("nie"), QStringLiteral("tak")}));
  // The modification time comes from the test world's fixed clock, so an exact comparison holds.
  EXPECT_EQ(GridValue(schemes, 0, TfrmWmsCodeSettings::colSchemeModified).toDateTime(), TTestWmsWorld::Now());
  EXPECT_EQ(GridValue(schemes, 1, TfrmWmsCodeSettings::colSchemePosition).toInt(), 2);

  TAppGridView* codes = form->SupplierCodesView();
  ASSERT_EQ(codes->RecordCount(), 2);
  QStringList codeSuppliers, units;
  for (int row = 0; row < 2; ++row) {
    codeSuppliers << Cell(codes, row, TfrmWmsCodeSettings::colCodeSupplier);
    units << Cell(codes, row, TfrmWmsCodeSettings::colCodeUnit);
  }
  // Both lists are sorted before comparing, since the order of the code rows is not under test.
  codeSuppliers.sort();
  units.sort();
  EXPECT_EQ(codeSuppliers, (QStringList{QStringLiteral("(kod firmy)"), QStringLiteral("Dostawca")}));
  EXPECT_EQ(units, (QStringList{QStringLiteral("karton"), QStringLiteral("szt.")}));
  EXPECT_EQ(Cell(form->LabelsView(), 0, TfrmWmsCodeSettings::colLabelDefault), QStringLiteral("tak"));
  EXPECT_EQ(Cell(form->LabelsView(), 0, TfrmWmsCodeSettings::colLabelContent), QString::fromUtf8("kod, partia, data ważności"));
  EXPECT_EQ(form->StatusText(), QString());
}

// A view-only user keeps the editors, opened read-only, while every changing command is disabled,
// and the status explains which right is missing without marking it an error.
TEST_F(WmsCodeSettingsForm, ViewRightsOnlyReadOnlyEditorsAndDisabledCommands) {
  const TWmsCodeScheme scheme = StoreScheme(NewScheme(wcsGtin));
  StoreScheme(NewScheme(wcsInternal));
  StoreCode(QStringLiteral("F-1"), W->Milk);
  StoreLabel(QStringLiteral("L"), wlbCode128);
  auto form = Open(TTestWmsWorld::ViewOnlyAccess());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Tylko podgląd - zmiany oznaczania towaru wymagają prawa „Magazyn "
                                                  "WMS - struktura magazynu, ustawienia”."));
  EXPECT_FALSE(form->StatusIsError());
  for (QPushButton* button : {form->AddSchemeButton(), form->DeleteSchemeButton(), form->UpButton(), form->DownButton(),
                              form->AddCodeButton(), form->DeleteCodeButton(), form->AddLabelButton(),
                              form->DeleteLabelButton()})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  for (QPushButton* button : {form->EditSchemeButton(), form->EditCodeButton(), form->EditLabelButton()})
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  // The commands refuse on their own too, not just through disabled buttons, and report false.
  EXPECT_FALSE(form->AddScheme());
  EXPECT_FALSE(form->DeleteScheme());
  EXPECT_FALSE(form->MoveScheme(1));

  QStringList opened;
  // OnWindow intercepts each modal editor, records its object name, checks that it shows no save
  // button and closes it, so every edit reports false because nothing was saved.
  OnWindow = [&](QDialog& ADialog) {
    opened << ADialog.objectName();
    if (auto* editor = dynamic_cast<TfrmWmsCodeScheme*>(&ADialog)) {
      EXPECT_EQ(editor->SaveButton(), nullptr);
    }
    if (auto* editor = dynamic_cast<TfrmWmsSupplierCode*>(&ADialog)) {
      EXPECT_EQ(editor->SaveButton(), nullptr);
    }
    if (auto* editor = dynamic_cast<TfrmWmsLabelScheme*>(&ADialog)) {
      EXPECT_EQ(editor->SaveButton(), nullptr);
    }
    return int(TfrmWmsCodeScheme::mrClose);
  };
  // A scheme is focused so EditScheme has a record; the three editors must open in the order the
  // commands are called.
  ASSERT_TRUE(Focus(form->SchemesView(), scheme.Id));
  EXPECT_FALSE(form->EditScheme());
  EXPECT_FALSE(form->EditSupplierCode());
  EXPECT_FALSE(form->EditLabelScheme());
  EXPECT_EQ(opened, (QStringList{QStringLiteral("frmWmsCodeScheme"), QStringLiteral("frmWmsSupplierCode"),
                                 QStringLiteral("frmWmsLabelScheme")}));
}

TEST_F(WmsCodeSettingsForm, AddEditAndDeleteReportWhatTheyDid) {
  auto form = Open();
  QList<TWmsCodeScheme> passed;
  // The scheme editor is replaced by a lambda that records what it was given, renames and saves
  // the scheme, and returns true to report a save.
  form->SetSchemeEditor([&](TWmsCodeScheme& AScheme) {
    passed << AScheme;
    AScheme.Name = QStringLiteral("Nowy");
    W->Codes->SaveScheme(AScheme, QStringLiteral("Jan"));
    return true;
  });
  ASSERT_TRUE(form->AddScheme());
  // A new scheme starts as an active internal-code scheme with the default name and WarehouseId
  // -1.
  EXPECT_EQ(passed[0].Kind, wcsInternal);
  EXPECT_EQ(passed[0].Name, QStringLiteral("Kod wewnętrzny (kod towaru)"));
  EXPECT_TRUE(passed[0].Active);
  EXPECT_EQ(passed[0].WarehouseId, -1);
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Zapisano schemat kodów Nowy."));
  // After saving, the new scheme is the selected row.
  EXPECT_EQ(form->SelectedScheme(), 0);

  QList<bool> defaults;
  int labelCalls = 0;
  // The first label scheme added is offered as the default, because none exists yet; the second is
  // not.
  form->SetLabelEditor([&](TWmsLabelScheme& AScheme) {
    defaults << AScheme.IsDefault;
    AScheme.Name = QStringLiteral("Etykieta %1").arg(++labelCalls);
    W->Codes->SaveLabelScheme(AScheme, QStringLiteral("Jan"));
    return true;
  });
  ASSERT_TRUE(form->AddLabelScheme());
  ASSERT_TRUE(form->AddLabelScheme());
  EXPECT_EQ(defaults, (QList<bool>{true, false}));
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano schemat etykiety Etykieta 2."));

  // An editor that returns false makes Add report false; Edit with no code in the list reports an
  // error asking for a selection.
  form->SetSupplierCodeEditor([](TWmsSupplierCode&) { return false; });
  EXPECT_FALSE(form->AddSupplierCode());
  EXPECT_FALSE(form->EditSupplierCode());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zaznacz kod dostawcy na liście."));
  EXPECT_TRUE(form->StatusIsError());
  StoreCode(QStringLiteral("D-7"), W->Bread);
  // The list is reloaded so the newly stored code becomes a record that EditSupplierCode can act
  // on.
  form->LoadData();
  form->SetSupplierCodeEditor([&](TWmsSupplierCode& ACode) {
    ACode.Code = QStringLiteral("D-8");
    W->Codes->SaveSupplierCode(ACode, QStringLiteral("Jan"));
    return true;
  });
  ASSERT_TRUE(form->EditSupplierCode());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano kod dostawcy D-8."));

  // The confirm lambda answers No to the first question and Yes to every later one: the first
  // delete is refused and the code stays, the second goes through.
  form->SetConfirm([this](const QString& AQuestion) {
    Questions << AQuestion;
    return Questions.size() > 1;
  });
  EXPECT_FALSE(form->DeleteSupplierCode());
  EXPECT_EQ(form->SupplierCodes().size(), 1);
  ASSERT_TRUE(form->DeleteSupplierCode());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Usunięto kod dostawcy D-8."));
  EXPECT_TRUE(form->SupplierCodes().isEmpty());
  ASSERT_TRUE(form->DeleteScheme());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Usunięto schemat kodów Nowy."));
  ASSERT_TRUE(form->DeleteLabelScheme());
  EXPECT_TRUE(form->StatusText().startsWith(QString::fromUtf8("Usunięto schemat etykiety Etykieta ")));
  // Which of the two label schemes gets deleted depends on the focused row, so the fourth question
  // is taken as asked and only its prefix is checked.
  EXPECT_EQ(Questions, (QStringList{QString::fromUtf8("Usunąć kod D-8 towaru Chleb razowy?"),
                                    QString::fromUtf8("Usunąć kod D-8 towaru Chleb razowy?"),
                                    QString::fromUtf8("Usunąć schemat kodów Nowy?"),
                                    Questions.value(3)}));
  EXPECT_TRUE(Questions.value(3).startsWith(QString::fromUtf8("Usunąć schemat etykiety Etykieta ")));

  // The real question: the window's title, No by default, Yes captioned "Usuń".
  const TWmsCodeScheme kept = StoreScheme(NewScheme(wcsGtin));
  // A fresh window goes through the real question dialog: OnWindow is cleared so TAppModal's
  // responder sees the dialog instead.
  auto real = Open();
  ASSERT_TRUE(Focus(real->SchemesView(), kept.Id));
  Questions.clear();
  OnWindow = nullptr;
  QString yesCaption;
  // The responder records the dialog's message, title, default button and Yes caption, then
  // answers No so nothing is deleted.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog)) {
      Questions << dialog->Options().Message;
      QuestionTitles << dialog->Options().Title;
      DefaultButtons << dialog->Options().EffectiveDefault();
      yesCaption = dialog->Options().ButtonCaption(dbYes);
    }
    return int(mrNo);
  });
  EXPECT_FALSE(real->DeleteScheme());
  EXPECT_EQ(Questions, QStringList{QString::fromUtf8("Usunąć schemat kodów GTIN / EAN?")});
  EXPECT_EQ(QuestionTitles, QStringList{QStringLiteral("Oznaczanie towaru")});
  EXPECT_EQ(DefaultButtons, QList<TAppDialogButton>{dbNo});
  EXPECT_EQ(yesCaption, QString::fromUtf8("Usuń"));
  EXPECT_EQ(real->Schemes().size(), 1);
}

// Schemes A, B and C are stored in that order, so A is first and C is last.
TEST_F(WmsCodeSettingsForm, MovesKeepTheSchemeFocusedAndTheEndsDisableTheirButton) {
  const TWmsCodeScheme a = StoreScheme(NewScheme(wcsGtin, QStringLiteral("A")));
  const TWmsCodeScheme b = StoreScheme(NewScheme(wcsInternal, QStringLiteral("B")));
  const TWmsCodeScheme c = StoreScheme(NewScheme(wcsGs1, QStringLiteral("C")));
  auto form = Open();
  ASSERT_TRUE(Focus(form->SchemesView(), a.Id));
  EXPECT_FALSE(form->UpButton()->isEnabled());
  EXPECT_TRUE(form->DownButton()->isEnabled());
  // Moving the first scheme up is refused, matching its disabled Up button.
  EXPECT_FALSE(form->MoveScheme(-1));
  ASSERT_TRUE(Focus(form->SchemesView(), c.Id));
  EXPECT_TRUE(form->UpButton()->isEnabled());
  EXPECT_FALSE(form->DownButton()->isEnabled());
  // The status is cleared first to show that a successful move writes no message.
  form->SetStatus(QString(), false);
  form->UpButton()->click();
  // After C moves above B, focus follows C to index 1, and the stored order becomes A, C, B.
  EXPECT_EQ(FocusedGridKey(form->SchemesView(), 0), c.Id);
  EXPECT_EQ(form->SelectedScheme(), 1);
  EXPECT_TRUE(form->StatusText().isEmpty());
  QStringList order;
  for (const TWmsCodeScheme& scheme : W->Codes->GetSchemes(W->FirmId, true)) order << scheme.Name;
  EXPECT_EQ(order, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
  // A second move up brings C to the top, which disables Up again.
  ASSERT_TRUE(form->MoveScheme(-1));
  EXPECT_EQ(form->SelectedScheme(), 0);
  EXPECT_FALSE(form->UpButton()->isEnabled());
  // Only confirms that B was stored, since the order above depends on it.
  EXPECT_NE(b.Id, 0);
}

// Three schemes name the same supplier by id, by NIP under another name, and by the name in other
// letter case without a NIP, and the check tab offers it only once, alongside the one other
// supplier taken from the codes.
TEST_F(WmsCodeSettingsForm, TheCheckTabOffersEachSupplierOnceAndKeepsTheChoice) {
  TWmsCodeScheme first = NewScheme(wcsGtin, QStringLiteral("S1"));
  first.Supplier = Party(W->SupplierId, "Dostawca", "1112223344");
  StoreScheme(first);
  TWmsCodeScheme sameNip = NewScheme(wcsGtin, QStringLiteral("S2"));
  sameNip.Supplier = Party(0, "Dostawca Inaczej", "1112223344");
  StoreScheme(sameNip);
  TWmsCodeScheme sameName = NewScheme(wcsGtin, QStringLiteral("S3"));
  sameName.Supplier = Party(0, "DOSTAWCA", "");
  StoreScheme(sameName);
  StoreCode(QStringLiteral("K-1"), W->Milk, Party(W->SupplierId, "Dostawca", "1112223344"));
  StoreCode(QStringLiteral("K-2"), W->Milk, Party(0, "Hurt Nowak", "5555555555"));
  StoreCode(QStringLiteral("K-3"), W->Milk);

  auto form = Open();
  // K-3 has no supplier and adds nothing; K-2 adds Hurt Nowak, giving two suppliers with the
  // stored id first.
  ASSERT_EQ(form->CheckSuppliers().size(), 2);
  EXPECT_EQ(form->CheckSuppliers()[0].Id, W->SupplierId);
  EXPECT_EQ(form->CheckSuppliers()[1].Name, QStringLiteral("Hurt Nowak"));
  QStringList items;
  // The combo puts "(bez dostawcy)" before the suppliers, so index 2 is Hurt Nowak.
  for (int i = 0; i < form->CheckSupplierCombo()->count(); ++i) items << form->CheckSupplierCombo()->itemText(i);
  EXPECT_EQ(items, (QStringList{QStringLiteral("(bez dostawcy)"), QStringLiteral("Dostawca (NIP 1112223344)"),
                                QStringLiteral("Hurt Nowak (NIP 5555555555)")}));
  // A reload that adds a fourth entry must keep the same supplier selected, which is checked by
  // its text rather than its index.
  form->CheckSupplierCombo()->setCurrentIndex(2);
  StoreCode(QStringLiteral("K-4"), W->Bread, Party(0, "Aaa", ""));
  form->LoadData();
  EXPECT_EQ(form->CheckSupplierCombo()->currentText(), QStringLiteral("Hurt Nowak (NIP 5555555555)"));
  EXPECT_EQ(form->CheckSupplierCombo()->count(), 4);

  // The main warehouse preselected among several; a firm with one warehouse has no combo and checks in 0.
  EXPECT_GT(form->CheckWarehouseCombo()->count(), 1);
  EXPECT_EQ(form->CheckWarehouseCombo()->currentIndex(), 0);
  EXPECT_TRUE(TAppLayoutItem::Of(form->CheckWarehouseCombo())->LayoutVisible());
  // The other firm has one warehouse, so its warehouse combo is hidden, stays at index 0, and a
  // check there still runs and returns wskUnknown for an unknown code.
  TCompany other = W->Firm;
  other.Id = W->OtherFirmId;
  TfrmWmsCodeSettings single(nullptr, W->Codes.get(), other, TTestWmsWorld::FullAccess(), {});
  EXPECT_EQ(single.Warehouses().size(), 1);
  EXPECT_FALSE(TAppLayoutItem::Of(single.CheckWarehouseCombo())->LayoutVisible());
  EXPECT_EQ(single.CheckWarehouseCombo()->currentIndex(), 0);
  EXPECT_EQ(single.CheckCode(QStringLiteral("NIC")).Scan.Kind, wskUnknown);
}

TEST_F(WmsCodeSettingsForm, CheckingShowsTheResultCandidatesAndGs1Elements) {
  StoreCode(QStringLiteral("Chleb"), W->Milk);
  auto form = Open();
  form->show();
  // The normal text colour is captured so the error colour can be told apart later.
  const QColor normal = form->CheckResultLabel()->palette().color(QPalette::WindowText);
  EXPECT_EQ(form->CheckResultLabel()->text(), QStringLiteral("Zeskanuj albo wpisz kod."));
  EXPECT_TRUE(form->CheckResultLabel()->toolTip().startsWith(QString::fromUtf8("Program pokaże, jak rozpozna kod")));

  // A blank code counts as empty: the result label and the status both say so, as an error in a
  // different colour.
  EXPECT_TRUE(form->CheckCode(QStringLiteral("  ")).Scan.IsUnknownScan());
  EXPECT_EQ(form->CheckResultLabel()->text(), QStringLiteral("Pusty kod."));
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pusty kod."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_NE(form->CheckResultLabel()->palette().color(QPalette::WindowText), normal);

  // "Chleb" matches both the supplier code stored for Milk and the Bread product, giving two
  // candidates; the status names the first and counts the one other match.
  const TWmsCodeRecognition both = form->CheckCode(QStringLiteral("Chleb"));
  ASSERT_EQ(both.Candidates.size(), 2);
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->CheckResultLabel()->palette().color(QPalette::WindowText), normal);
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Towar Mleko Mleko 3,2% 1 l")))
      << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("kod pasuje też do 1 innych")));
  ASSERT_EQ(form->CandidatesView()->RecordCount(), 2);
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateKind), QStringLiteral("Towar"));
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateObject), QStringLiteral("Mleko Mleko 3,2% 1 l"));
  EXPECT_EQ(Cell(form->CandidatesView(), 1, TfrmWmsCodeSettings::colCandidateObject), QStringLiteral("Chleb Chleb razowy"));
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateScheme), QStringLiteral("Kod dostawcy"));

  // The GS1 elements read as AI 17 = 270331, the expiry 2027-03-31, and AI 10 = L7, the batch; the
  // status ends by echoing the elements.
  form->CheckCode(QStringLiteral("(01)15901234123454(17)270331(10)L7"));
  EXPECT_TRUE(form->StatusText().endsWith(QStringLiteral(" GS1: (01)15901234123454(17)270331(10)L7.")))
      << form->StatusText().toStdString();
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateUnit), QStringLiteral("karton"));
  EXPECT_FALSE(GridValue(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateFactor).isNull());
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateBatch), QStringLiteral("L7"));
  EXPECT_EQ(GridValue(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateExpiry).toDate(), QDate(2027, 3, 31));

  // A location code yields a location candidate that has no conversion factor.
  form->CheckCode(QStringLiteral("A-01-01"));
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateKind), QStringLiteral("Lokalizacja"));
  EXPECT_EQ(Cell(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateObject), QStringLiteral("A-01-01"));
  EXPECT_TRUE(GridValue(form->CandidatesView(), 0, TfrmWmsCodeSettings::colCandidateFactor).isNull());

  // Pressing Return in the edit runs the check, selects the text so the next scan replaces it, and
  // leaves the window open.
  form->CheckCodeEdit()->setText(QStringLiteral("5900000000017"));
  KeyClick(form->CheckCodeEdit(), Qt::Key_Return);
  EXPECT_EQ(form->Recognition().Scan.ProductId, W->Bread);
  EXPECT_EQ(form->CheckCodeEdit()->selectedText(), QStringLiteral("5900000000017"));
  EXPECT_TRUE(form->isVisible());
}

// Both Enter and double-click on the label list open the editor for the focused record; the editor
// returns false, so nothing is saved and the window stays open.
TEST_F(WmsCodeSettingsForm, EnterInAListEditsItsRecord) {
  const TWmsLabelScheme label = StoreLabel(QStringLiteral("L"), wlbCode128);
  auto form = Open();
  form->show();
  int edits = 0;
  form->SetLabelEditor([&](TWmsLabelScheme& AScheme) {
    EXPECT_EQ(AScheme.Id, label.Id);
    ++edits;
    return false;
  });
  ASSERT_TRUE(Focus(form->LabelsView(), label.Id));
  KeyClick(form->LabelsView(), Qt::Key_Return);
  EXPECT_EQ(edits, 1);
  DoubleClickCurrent(form->LabelsView());
  EXPECT_EQ(edits, 2);
  EXPECT_TRUE(form->isVisible());
}

// Fixture for printing labels: it captures what the window passes to the print procedure and
// counts product picks.
class WmsCodeSettingsLabels : public WmsCodeSettingsForm {
protected:
  // The labels exported to a PDF as the printer would print them; the file and what the sheet left out.
  TWmsProductLabelsProc PdfProc() {
    // The procedure keeps the labels and scheme it receives, prints them through the report into
    // the PDF named by Pdf, and returns the report's warnings and labels left without a barcode.
    return [this](const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme) {
      Labels = ALabels;
      Scheme = AScheme;
      TWmsProductLabelReport report;
      report.Prepare(ALabels, AScheme);
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(Pdf);
      EXPECT_TRUE(report.Print(printer, false));
      return TWmsProductLabelOutcome{report.Warnings(), report.WithoutBarcode()};
    };
  }
  // Each pick is counted and loads the given product; its result is whether the product was found.
  TWmsCodeProductPickFunc Pick(int32_t AProductId) {
    return [this, AProductId](TProduct& AProduct) {
      ++Picks;
      return W->Products->FindProduct(AProductId, AProduct);
    };
  }

  QString Pdf;
  TWmsProductLabels Labels;
  TWmsLabelScheme Scheme;
  int Picks = 0;
};

TEST_F(WmsCodeSettingsLabels, OneSheetOfTheProductInTheSelectedOrDefaultScheme) {
  Pdf = W->Folder.File(QStringLiteral("labels.pdf"));
  const TWmsLabelScheme code128 = StoreLabel(QStringLiteral("Kody"), wlbCode128);
  const TWmsLabelScheme ean = StoreLabel(QStringLiteral("EAN"), wlbEan13, true);
  auto form = Open();
  form->SetLabelsProc(PdfProc());
  form->SetProductPicker([](TProduct&) { return false; });
  // A picker that returns false cancels printing and reports false.
  EXPECT_FALSE(form->PrintLabels());

  form->SetProductPicker(Pick(W->Milk));
  ASSERT_TRUE(Focus(form->LabelsView(), code128.Id));
  ASSERT_TRUE(form->PrintLabels());
  ASSERT_EQ(Labels.size(), 1);
  // One product fills a sheet: 24 copies, matching the 3 x 8 grid the decoder slices, with no
  // batch, expiry or quantity.
  EXPECT_EQ(Labels[0].Copies, 24);
  EXPECT_TRUE(Labels[0].Batch.isEmpty());
  EXPECT_FALSE(Labels[0].Expiry.isValid());
  EXPECT_TRUE(Labels[0].Quantity.IsZero());
  EXPECT_EQ(Scheme.Id, code128.Id);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Etykiety towaru Mleko Mleko 3,2% 1 l - schemat Kody."));
  EXPECT_FALSE(form->StatusIsError());
  const QList<TDecodedSymbol> symbols = DecodeLabelCells(Pdf);
  ASSERT_EQ(symbols.size(), 24);
  for (const TDecodedSymbol& symbol : symbols) {
    EXPECT_EQ(symbol.Type, QStringLiteral("CODE-128"));
    // Each decoded symbol must carry exactly the data the report computes for the label in this
    // scheme.
    EXPECT_EQ(symbol.Data, TWmsProductLabelReport::Content(Labels[0], Scheme).Data.toUtf8());
  }

  // No selection: the default scheme; EAN-13 of a product without GTIN falls back to Code 128.
  form->SetProductPicker(Pick(W->Water));
  // Both the focused record and the current index are cleared so that no label scheme counts as
  // selected.
  form->LabelsView()->FocusRecord(-1);
  form->LabelsView()->setCurrentIndex(QModelIndex());
  ASSERT_EQ(form->SelectedLabel(), -1);
  ASSERT_TRUE(form->PrintLabels());
  // With no selection, the default scheme EAN is used.
  EXPECT_EQ(Scheme.Id, ean.Id);
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Etykiety towaru Woda Woda - schemat EAN. ")))
      << form->StatusText().toStdString();
  EXPECT_FALSE(form->StatusIsError());
  const TWmsLabelContent content = TWmsProductLabelReport::Content(Labels[0], Scheme);
  // Water has no GTIN, so the EAN-13 scheme yields Code 128 content, and the status carries extra
  // text after the scheme name.
  EXPECT_EQ(content.Barcode, wlbCode128);
  const QList<TDecodedSymbol> fallback = DecodeLabelCells(Pdf);
  ASSERT_EQ(fallback.size(), 24);
  EXPECT_EQ(fallback[0].Type, QStringLiteral("CODE-128"));
  EXPECT_EQ(fallback[0].Data, content.Data.toUtf8());
}

// A scheme with IncludeCode = false prints labels without a symbol, which the window reports as an
// error while still printing.
TEST_F(WmsCodeSettingsLabels, LabelsWithoutASymbolAreReportedAsAnError) {
  Pdf = W->Folder.File(QStringLiteral("batch.pdf"));
  TWmsLabelScheme batchOnly;
  InitWmsLabelScheme(batchOnly, W->FirmId);
  batchOnly.Name = QStringLiteral("Partia");
  batchOnly.IncludeCode = false;
  W->Codes->SaveLabelScheme(batchOnly, QStringLiteral("Test"));
  auto form = Open();
  form->SetLabelsProc(PdfProc());
  form->SetProductPicker(Pick(W->Water));
  ASSERT_TRUE(form->PrintLabels());
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Etykiety towaru Woda Woda - schemat Partia. ")))
      << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusIsError());

  // Without the print right the button is disabled and PrintLabels refuses before picking, so
  // Picks stays at 1 from the first window.
  auto noPrint = Open(TTestWmsWorld::AddTasksOnlyAccess());
  noPrint->SetProductPicker(Pick(W->Water));
  EXPECT_FALSE(noPrint->PrintButton()->isEnabled());
  EXPECT_FALSE(noPrint->PrintLabels());
  EXPECT_EQ(Picks, 1);
}

TEST_F(WmsCodeSettingsForm, DrawnForALook) {
  // Drawing runs only when a PNG folder is configured; otherwise the test is skipped.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_WMSUI_PNG not set";
  TWmsCodeScheme weight = NewScheme(wcsWeight);
  weight.Supplier = Party(W->SupplierId, "Dostawca", "1112223344");
  const TWmsCodeScheme stored = StoreScheme(weight);
  StoreScheme(NewScheme(wcsGs1));
  StoreCode(QStringLiteral("D-100"), W->Milk, Party(0, "Dostawca", "1112223344"), QStringLiteral("karton"));
  const TWmsLabelScheme label = StoreLabel(QStringLiteral("GS1-128 z partią"), wlbGs1_128, true);
  WeightProduct();
  auto form = Open();
  // A code is checked before drawing so the check tab shows a result and candidates.
  form->CheckCode(QStringLiteral("(01)05901234123457(17)270331(10)P1"));
  // Each tab is drawn at a wide and a narrow size to show how the layout adapts.
  for (const QSize size : {QSize(1100, 620), QSize(800, 480)}) {
    for (int tab : {int(TfrmWmsCodeSettings::tabSchemes), int(TfrmWmsCodeSettings::tabCheck)}) {
      form->Tabs()->SetTabIndex(tab);
      form->show();
      form->resize(size);
      Draw(*form, QStringLiteral("code-settings-%1-%2").arg(tab).arg(size.width()));
    }
  }
  EXPECT_TRUE(form->isVisible());

  auto scheme = std::make_unique<TfrmWmsCodeScheme>(nullptr, W->Codes.get(), W->Firm, stored, QStringLiteral("Jan"),
                                                    true, [] { return QList<TStockParty>{Party(5, "Dostawca")}; });
  scheme->SampleEdit()->setText(QStringLiteral("2012345001503"));
  scheme->show();
  Draw(*scheme, QStringLiteral("code-scheme"));
  TWmsSupplierCode code = W->Codes->GetSupplierCodes(W->FirmId, 0).value(0);
  auto supplier = std::make_unique<TfrmWmsSupplierCode>(nullptr, W->Codes.get(), W->Firm, code, QStringLiteral("Jan"),
                                                        false, TWmsPartiesFunc());
  supplier->show();
  Draw(*supplier, QStringLiteral("supplier-code"));
  auto labels = std::make_unique<TfrmWmsLabelScheme>(nullptr, W->Codes.get(), W->Firm, label, QStringLiteral("Jan"), true);
  labels->show();
  Draw(*labels, QStringLiteral("label-scheme"));
  EXPECT_GT(scheme->width(), 0);
}

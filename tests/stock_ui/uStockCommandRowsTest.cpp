// The command rows of the list windows as the user meets them: docked as a tab of a main window of the
// program's client size (and of its minimum size) on a desktop screen, every command button lies
// wholly inside the window and takes a click.
#include "stock_ui/uProductsForm.h"
#include "stock_ui/uStockDocumentsForm.h"

#include "../ui/uUiFormTestSupport.h"
#include "ui/uAppMdi.h"
#include "ui/uAppStatusBar.h"
#include "uStockDocumentTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// Where a widget lies in the window that shows it.
QRect InWindow(const QWidget* AWidget) {
  return QRect(AWidget->mapTo(AWidget->window(), QPoint(0, 0)), AWidget->size());
}

// The buttons of a command row that the user is offered.
QList<QPushButton*> Commands(const QWidget* AForm, const char* ARow) {
  QList<QPushButton*> result;
  const QWidget* row = AForm->findChild<QWidget*>(QString::fromLatin1(ARow));
  if (!row) return result;
  for (QPushButton* button : row->findChildren<QPushButton*>())
    if (button->isVisibleTo(AForm->window())) result << button;
  return result;
}

} // namespace

class StockCommandRows : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    RawSettings()->clear();
    TAppTheme::Finalize();
    TAppTheme::SetSystemDarkQuery([] { return false; });
    TAppTheme::Initialize();
    TAppScale::SetScale(100, false);
    TAppFormFit::Initialize();
    FRepository->Companies().FindById(FAlfa, Alfa);
    TAppModal::SetResponder([this](QDialog& ADialog) {
      Dialogs << ADialog.objectName();
      return int(mrCancel);
    });
    Main = new QMainWindow;
    // In place of the ribbon and the status bar of the program's main window.
    auto* ribbon = new QWidget;
    ribbon->setFixedHeight(140);
    Main->setMenuWidget(ribbon);
    Bar = new TStatusBarControl(Main);
    TAppStatusBar::Initialize(Bar);
    TAppMainForm::Set(Main);
    TAppMdi::Initialize(Main);
    Main->show();
  }

  void TearDown() override {
    TAppMdi::FreeAll();
    TAppMdi::Finalize();
    delete Main;
    TAppFormFit::Finalize();
    TAppModal::SetResponder({});
    TAppMainForm::Set(nullptr);
    TAppScale::Finalize();
    TAppTheme::Finalize();
    TAppTheme::SetSystemDarkQuery({});
    RawSettings()->clear();
  }

  // The main window at the given client size, the window in its tab.
  void ShowAt(const QSize& AClient) {
    Main->resize(AClient);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // A window of its own first (fitted to its content there) and docked again: what it keeps from that
  // must not make it wider than its tab.
  void UndockAndDock(QWidget* AForm) {
    ASSERT_TRUE(TAppMdi::Undock(AForm));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    TAppMdi::Dock(AForm);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // Every command lies in the part of the main window that shows the window's content, is the widget
  // under its own centre there and takes a click.
  void CheckCommands(QWidget* AForm, const char* ARow, const QString& AName, int AMinimum) {
    const std::string name = AName.toStdString();
    const QList<QPushButton*> buttons = Commands(AForm, ARow);
    ASSERT_GE(buttons.size(), AMinimum) << name;
    const auto* layout = AForm->findChild<TAppLayoutControl*>(QStringLiteral("lcMain"));
    ASSERT_NE(layout, nullptr);
    const QRect shown = InWindow(layout->viewport()) & InWindow(Main->centralWidget()) & Main->rect();
    for (QPushButton* button : buttons) {
      const std::string caption = name + ": " + button->text().toStdString();
      ASSERT_TRUE(shown.contains(InWindow(button))) << caption;
      const QPoint centre = button->mapTo(Main, button->rect().center());
      QWidget* hit = Main->childAt(centre);
      EXPECT_TRUE(hit == button || button->isAncestorOf(hit)) << caption;
      if (!button->isEnabled()) continue;
      QSignalSpy clicks(button, &QPushButton::clicked);
      QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(Main, centre));
      EXPECT_EQ(clicks.count(), 1) << caption;
    }
  }

  void Look(const QString& AName) {
    if (const QString folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG"); !folder.isEmpty()) {
      QDir().mkpath(folder);
      Main->grab().save(folder + u'/' + AName + QStringLiteral(".png"));
    }
  }

  TCompany Alfa;
  QMainWindow* Main = nullptr;
  TStatusBarControl* Bar = nullptr;
  QStringList Dialogs;
};

TEST_F(StockCommandRows, DocumentsWindow) {
  const int32_t T1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, D("2025-03-10")), T1, C("10"), C("2.5"));
  Main->resize(1100, 680);
  auto* form = static_cast<TfrmStockDocuments*>(TAppMdi::Open(QStringLiteral("STOCK"), [this] {
    return new TfrmStockDocuments(nullptr, FRepository.get(), Alfa, FullStockAccess, D("2025-06-15"), false);
  }));
  ASSERT_NE(form, nullptr);
  // Every slot filled: the longest row the window has.
  int printed = 0;
  form->SetPrintProc([&printed](const TPrintDocument&) { ++printed; });
  form->SetConfirm([](const QString&) { return false; });
  form->SetEditor([](TStockDocument&) { return false; });
  form->SetAssemblyEditor([](bool, TStockDocument&) { return false; });
  form->SetPurchaseImport([](TStockDocument&) { return false; });
  form->SetInvoicing([](const TStockDocuments&, QString&) { return false; });
  form->SetWarehousesEditor([] {});
  form->SetTurnoverReport([] {});
  form->SetJpkMagProc([] {});
  form->SetInventoryProc([] {});
  form->SetBatchesProc([] {});
  for (const bool undocked : {false, true}) {
    if (undocked) UndockAndDock(form);
    for (const QSize& size : {QSize(1100, 680), QSize(800, 480)}) {
      ShowAt(size);
      const QString name = QStringLiteral("rows-documents-%1%2").arg(size.width()).arg(undocked ? "-redocked" : "");
      Look(name);
      CheckCommands(form, "grpCommands", name, 17);
    }
  }
  EXPECT_EQ(printed, 8); // "Drukuj" and "Stan magazynu" at each of the four sizes
}

TEST_F(StockCommandRows, CatalogueWindow) {
  TProductAccess access = FullStockAccess;
  access.Products = {upView, upAdd, upEdit, upDelete, upPrint};
  Main->resize(1100, 680);
  auto* form = static_cast<TfrmProducts*>(TAppMdi::Open(QStringLiteral("PRODUCTS"), [this, access] {
    return new TfrmProducts(nullptr, FRepository.get(), Alfa, access, pcmGoods);
  }));
  ASSERT_NE(form, nullptr);
  for (const bool undocked : {false, true}) {
    if (undocked) UndockAndDock(form);
    for (const QSize& size : {QSize(1100, 680), QSize(800, 480)}) {
      ShowAt(size);
      const QString name = QStringLiteral("rows-catalogue-%1%2").arg(size.width()).arg(undocked ? "-redocked" : "");
      Look(name);
      CheckCommands(form, "grpButtons", name, 4);
    }
  }
}

// The print preview of a warehouse document as the user sees it: drawn on the preview's printer at its
// own resolution, the text keeps its printed size.
#include "stock_ui/uStockPrints.h"

#include "ui/uAppModal.h"
#include "ui/uPrintReport.h"
#include "uStockUiTestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScrollBar>

namespace {

TCompany Firm() {
  TCompany Company;
  InitCompany(Company, ckBusiness);
  Company.ShortName = QStringLiteral("Alfa");
  Company.Name = QStringLiteral("Alfa Sp. z o.o.");
  Company.Nip = QStringLiteral("1234563218");
  return Company;
}

bool IsDark(QRgb APixel) { return qGray(APixel) < 160; }
bool IsWhite(QRgb APixel) { return qRed(APixel) > 250 && qGreen(APixel) > 250 && qBlue(APixel) > 250; }

// The page's rectangle in the shot: the white area around the shot's middle column.
QRect PageIn(const QImage& AShot) {
  const int middle = AShot.width() / 2;
  int top = 0;
  while (top < AShot.height() && !IsWhite(AShot.pixel(middle, top))) ++top;
  const int row = qMin(AShot.height() - 1, top + 2);
  int left = middle, right = middle;
  while (left > 0 && IsWhite(AShot.pixel(left - 1, row))) --left;
  while (right + 1 < AShot.width() && IsWhite(AShot.pixel(right + 1, row))) ++right;
  return QRect(left, top, right - left + 1, AShot.height() - top);
}

// Height in pixels of the first line of text on the page, the document title at the left of the page
// header: from its first inked row down to the rule that underlines the header.
int FirstLineHeight(const QImage& AShot, const QRect& APage) {
  const double scale = APage.width() / 595.276; // pixels per point
  const int left = APage.left() + qRound(28.35 * scale), right = APage.left() + qRound((28.35 + 0.4 * 538.6) * scale);
  int first = -1;
  for (int y = APage.top(); y < qMin(AShot.height(), APage.top() + qRound(80 * scale)); ++y) {
    int dark = 0;
    for (int x = left; x < right; ++x) dark += IsDark(AShot.pixel(x, y)) ? 1 : 0;
    if (dark > (right - left) * 8 / 10) return first < 0 ? 0 : y - first;
    if (dark > 0 && first < 0) first = y;
  }
  return 0;
}

} // namespace

class StockPrintPreview : public TStockDatabaseTest {
protected:
  void TearDown() override { TAppModal::SetResponder({}); }
};

TEST_F(StockPrintPreview, FirstLineAtItsPrintedSize) {
  const int32_t T1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
  const int32_t Pw = FRows->AddDocument(FAlfa, 1, D("2025-03-10"));
  for (int i = 0; i < 30; ++i) FRows->AddLine(Pw, T1, C("10"), C("2.5"));
  TStockDocument Document;
  ASSERT_TRUE(FRepository->FindDocument(Pw, Document));
  const TPrintDocument Printout = TStockPrints::Document(Firm(), Document);

  constexpr double Zoom = 1.5;
  QImage Shot;
  int Pages = 0;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* Preview = ADialog.findChild<QPrintPreviewWidget*>();
    if (!Preview) return int(mrCancel);
    ADialog.resize(1400, 900);
    ADialog.show();
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(Zoom);
    Preview->updatePreview();
    Pages = Preview->pageCount();
    if (auto* View = Preview->findChild<QGraphicsView*>()) {
      View->verticalScrollBar()->setValue(View->verticalScrollBar()->minimum());
      View->horizontalScrollBar()->setValue(View->horizontalScrollBar()->minimum());
    }
    QApplication::processEvents();
    Shot = Preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return int(mrCancel);
  });
  TPrintReport::ShowDocument(Printout);
  ASSERT_EQ(Pages, 1);
  ASSERT_FALSE(Shot.isNull());
  if (const QString Folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG"); !Folder.isEmpty()) {
    QDir().mkpath(Folder);
    Shot.save(Folder + QStringLiteral("/print-preview.png"));
  }
  const QRect Page = PageIn(Shot);
  ASSERT_GT(Page.width(), 400) << Page.width();
  const double Height = FirstLineHeight(Shot, Page) / Zoom;
  EXPECT_GE(Height, 8.0) << "first line " << Height << " px at 100 %";
  EXPECT_LE(Height, 14.0);
}

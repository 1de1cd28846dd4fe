/*
 * Reads each icon's SVG from the program's resources by its name in KIconNames and renders it on
 * demand. Render fits the picture's view box, centred, into a square pixmap at physical pixels,
 * and throws EAppImageError on empty or invalid data or a non-positive size. TSvgIconEngine calls
 * Render for every size a QIcon needs. TAppSvgImage keeps its own renderer and paints at its
 * widget size.
 */
#include "ui/uAppIcons.h"

#include "ui/uAppFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {

// Entry N names the file of the Nth TAppIcon, so the two lists must keep the same order.
const char* const KIconNames[AppIconCount] = {
    "Database", "Add", "Delete", "Default", "TestConnection", "Save", "Cancel", "Folder", "Search", "Verify",
    "Download", "Contractor", "Server", "User", "Users", "Password", "Login", "Logout", "Info", "Exit", "Ok",
    "No", "Question", "Warning", "Error", "Success", "ExchangeRate", "Settings", "Edit", "OkAll", "Vehicle",
    "Print", "Undock", "Dock", "Refresh", "Prior", "Next", "Project", "Board", "Mail", "Billing", "Product",
    "Warehouse", "Assembly", "Waste", "Minus", "Copy", "Percent", "CashDesk", "Pin", "Pinned", "Barcode",
    "Terminal", "Calendar", "Family", "School", "Medical", "PiggyBank", "PriceTag", "Batch", "WasteMunicipal",
    "RecordCard", "RecordCardMunicipal"};

}  // namespace

// Resources of a static library register only when something calls their initialiser.
static void EnsureResources() {
  // A function-local static runs the lambda only on the first call, so the resources are
  // registered once.
  static const bool registered = [] {
    Q_INIT_RESOURCE(varenta_ui);
    return true;
  }();
  (void)registered;
}

namespace {

// A file that cannot be opened gives empty data, which Render turns into EAppImageError.
QByteArray ReadResource(const QString& APath) {
  EnsureResources();
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// For example, aiSearch (8) reads Search.svg from the icons folder. Values outside the name table
// give empty data.
QByteArray IconData(TAppIcon AIcon) {
  if (AIcon < 0 || AIcon >= AppIconCount) return {};
  return ReadResource(QStringLiteral(":/varenta/icons/%1.svg").arg(QLatin1String(KIconNames[AIcon])));
}

// The largest rectangle of the picture's proportions centred in ATarget.
QRectF FitRect(const QSvgRenderer& ARenderer, const QRectF& ATarget) {
  // With no view box size the picture fills the target. Otherwise, for example, a 32 x 16 view box
  // in a 64 x 64 target scales to 64 x 32 and is placed at (0, 16).
  QSizeF size = ARenderer.viewBoxF().size();
  if (size.isEmpty()) return ATarget;
  size.scale(ATarget.size(), Qt::KeepAspectRatio);
  return QRectF(ATarget.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QPixmap Render(const QByteArray& ASvg, int ASize, qreal ADpr) {
  QSvgRenderer renderer(ASvg);
  if (ASvg.isEmpty() || !renderer.isValid() || ASize <= 0)
    throw EAppImageError(QStringLiteral("Nie można odczytać obrazu programu."));
  const qreal dpr = ADpr > 0 ? ADpr : 1.0;
  // A ratio of zero or less counts as 1. A 16 px icon at ratio 1.5 becomes a 24 x 24 bitmap, which
  // still lays out as 16 logical pixels once it is tagged with the ratio.
  const int pixels = qRound(ASize * dpr);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, FitRect(renderer, QRectF(0, 0, pixels, pixels)));
  painter.end();
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}

class TSvgIconEngine : public QIconEngine {
public:
  explicit TSvgIconEngine(QByteArray ASvg) : FSvg(std::move(ASvg)) {}
  QIconEngine* clone() const override { return new TSvgIconEngine(FSvg); }
  QString key() const override { return QStringLiteral("TSvgIconEngine"); }

  void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State AState) override {
    // Matches the pixmap to the pixel ratio of the device being painted on.
    const qreal dpr = APainter->device() ? APainter->device()->devicePixelRatioF() : 1.0;
    APainter->drawPixmap(ARect, scaledPixmap(ARect.size(), AMode, AState, dpr));
  }

  QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override {
    return scaledPixmap(ASize, AMode, AState, 1.0);
  }

  QPixmap scaledPixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State, qreal AScale) override {
    // A 32 x 20 request draws 20 x 20. A zero side returns a null pixmap instead of reaching
    // Render, which would throw.
    const int side = qMin(ASize.width(), ASize.height());
    if (side <= 0) return {};
    QPixmap pm = Render(FSvg, side, AScale);
    // Disabled and selected looks come from the style's generatedIconPixmap. The on/off state is
    // ignored.
    if (AMode == QIcon::Disabled || AMode == QIcon::Selected) {
      QStyleOption option;
      option.palette = QApplication::palette();
      const QPixmap generated = QApplication::style()->generatedIconPixmap(AMode, pm, &option);
      if (!generated.isNull()) pm = generated;
    }
    return pm;
  }

  QSize actualSize(const QSize& ASize, QIcon::Mode, QIcon::State) override {
    const int side = qMin(ASize.width(), ASize.height());
    return QSize(side, side);
  }

private:
  QByteArray FSvg;
};

}  // namespace

QString TAppIcons::SvgText(TAppIcon AIcon) { return QString::fromUtf8(IconData(AIcon)); }

QIcon TAppIcons::Icon(TAppIcon AIcon) { return QIcon(new TSvgIconEngine(IconData(AIcon))); }

void TAppIcons::LoadGlyph(QAbstractButton* AButton, TAppIcon AIcon, int ASize) {
  if (!AButton) return;
  const int side = TAppFont::Px(AButton, ASize);
  AButton->setIcon(Icon(AIcon));
  AButton->setIconSize(QSize(side, side));
}

QPixmap TAppIcons::CreateImage(TAppIcon AIcon, int ASize, qreal ADevicePixelRatio) {
  return Render(IconData(AIcon), ASize, ADevicePixelRatio);
}

QByteArray TAppLogo::SvgData() { return ReadResource(QStringLiteral(":/varenta/logo.svg")); }

QPixmap TAppLogo::CreateImage(int ASize, qreal ADevicePixelRatio) {
  return Render(SvgData(), ASize, ADevicePixelRatio);
}

TAppSvgImage::TAppSvgImage(QWidget* AParent) : QWidget(AParent), FRenderer(std::make_unique<QSvgRenderer>()) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
}

TAppSvgImage::~TAppSvgImage() = default;

void TAppSvgImage::SetIcon(TAppIcon AIcon) { SetSvg(IconData(AIcon)); }

// Invalid data leaves the renderer invalid, and paintEvent then draws nothing.
void TAppSvgImage::SetSvg(const QByteArray& ASvg) {
  FSvg = ASvg;
  FRenderer->load(FSvg);
  update();
}

void TAppSvgImage::paintEvent(QPaintEvent*) {
  if (!FRenderer->isValid()) return;
  QPainter painter(this);
  FRenderer->render(&painter, FitRect(*FRenderer, QRectF(rect())));
}

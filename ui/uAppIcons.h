#pragma once
// The program's own vector icons and its logo, kept as SVG documents in the program's resources. One
// icon serves every size: 16 px on buttons, 32 px on large ribbon buttons, 48 px in the message dialog.
#include "common/uException.h"

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QSvgRenderer;

enum TAppIcon {
  aiDatabase, aiAdd, aiDelete, aiDefault, aiTestConnection, aiSave, aiCancel, aiFolder, aiSearch, aiVerify,
  aiDownload, aiContractor, aiServer, aiUser, aiUsers, aiPassword, aiLogin, aiLogout, aiInfo, aiExit, aiOk,
  aiNo, aiQuestion, aiWarning, aiError, aiSuccess, aiExchangeRate, aiSettings, aiEdit, aiOkAll, aiVehicle,
  aiPrint, aiUndock, aiDock, aiRefresh, aiPrior, aiNext, aiProject, aiBoard, aiMail, aiBilling, aiProduct,
  aiWarehouse, aiAssembly, aiWaste, aiMinus, aiCopy, aiPercent, aiCashDesk, aiPin, aiPinned, aiBarcode,
  aiTerminal, aiCalendar, aiFamily, aiSchool, aiMedical, aiPiggyBank, aiPriceTag, aiBatch, aiWasteMunicipal,
  aiRecordCard, aiRecordCardMunicipal
};
constexpr int AppIconCount = aiRecordCardMunicipal + 1;

// A picture of the program that cannot be read.
VARENTA_DECLARE_EXCEPTION(EAppImageError, Exception);

class TAppIcons {
public:
  // The complete SVG document of the icon (32 x 32 view box, five fill classes).
  static QString SvgText(TAppIcon AIcon);
  // A vector icon: every size it is asked for is drawn anew from the SVG, never scaled from a bitmap.
  static QIcon Icon(TAppIcon AIcon);
  // Puts the icon on a button at ASize design pixels (16 on buttons, 32 on large ribbon buttons).
  static void LoadGlyph(QAbstractButton* AButton, TAppIcon AIcon, int ASize);
  // The icon drawn at ASize x ASize logical pixels; raises EAppImageError when it cannot be drawn.
  static QPixmap CreateImage(TAppIcon AIcon, int ASize, qreal ADevicePixelRatio = 1.0);
};

class TAppLogo {
public:
  static QByteArray SvgData();
  // The logo drawn at ASize x ASize logical pixels (128 by design); raises EAppImageError when the
  // picture is missing or unreadable.
  static QPixmap CreateImage(int ASize = 128, qreal ADevicePixelRatio = 1.0);
};

// A control that shows an SVG picture at its own size, keeping its proportions, centred.
class TAppSvgImage : public QWidget {
  Q_OBJECT
public:
  explicit TAppSvgImage(QWidget* AParent = nullptr);
  ~TAppSvgImage() override;
  void SetIcon(TAppIcon AIcon);
  void SetSvg(const QByteArray& ASvg);
  QByteArray Svg() const { return FSvg; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QByteArray FSvg;
  std::unique_ptr<QSvgRenderer> FRenderer;
};

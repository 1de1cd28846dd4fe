#pragma once
// A QR code of a text, encoded by libqrencode (byte mode for UTF-8, the text as given), kept as its
// square of modules and drawn by us: black modules on white with a quiet zone of four modules.
#include "common/uException.h"

#include <QImage>
#include <QString>
#include <QVector>

VARENTA_DECLARE_EXCEPTION(EQrCode, Exception);

// Error correction: about 7, 15, 25 or 30 % of the symbol may be lost.
enum TQrErrorLevel { qelLow, qelMedium, qelQuartile, qelHigh };

class TQrCode {
public:
  static constexpr int QuietModules = 4;

  TQrCode() = default;
  // Raises EQrCode when the text is empty or too long for a QR code.
  static TQrCode Encode(const QString& AText, TQrErrorLevel ALevel = qelMedium);

  bool IsEmpty() const { return FSize == 0; }
  // Modules per side, without the quiet zone.
  int Size() const { return FSize; }
  bool Dark(int AX, int AY) const;

  // A square image of ASide pixels (at least the code with its quiet zone, one pixel a module): whole
  // pixels per module, the code centred, the spare edge white. A null image for an empty code.
  QImage ToImage(int ASide) const;

private:
  int FSize = 0;
  QVector<bool> FModules; // row by row
};

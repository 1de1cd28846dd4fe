/*
 * Encodes text into a QR symbol with libqrencode and keeps only a square grid of dark or light
 * modules, which Dark reads and ToImage paints. Encode raises EQrCode instead of returning an
 * empty code, so only a default-constructed TQrCode is empty.
 */
#include "platform/uQrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace {

struct TQrFree {
  void operator()(QRcode* ACode) const { QRcode_free(ACode); }
};

QRecLevel LevelOf(TQrErrorLevel ALevel) {
  switch (ALevel) {
  case qelLow: return QR_ECLEVEL_L;
  case qelMedium: return QR_ECLEVEL_M;
  case qelQuartile: return QR_ECLEVEL_Q;
  case qelHigh: return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

} // namespace

TQrCode TQrCode::Encode(const QString& AText, TQrErrorLevel ALevel) {
  const QByteArray bytes = AText.toUtf8();
  // QRcode_encodeString8bit reads a NUL-terminated string, and an embedded NUL would cut the text
  // short.
  if (bytes.isEmpty() || bytes.contains('\0')) throw EQrCode(QStringLiteral("Brak tekstu do zapisania w kodzie QR."));
  // libqrencode reports input too large for any version with ERANGE. Clearing errno first ensures
  // the check only sees this call's value.
  errno = 0;
  // Version 0 lets the library pick the smallest version that fits.
  std::unique_ptr<QRcode, TQrFree> code(QRcode_encodeString8bit(bytes.constData(), 0, LevelOf(ALevel)));
  if (!code) {
    if (errno == ERANGE) throw EQrCode(QStringLiteral("Tekst jest zbyt długi, aby zapisać go w kodzie QR."));
    throw EQrCode(QStringLiteral("Nie można utworzyć kodu QR."));
  }
  TQrCode result;
  result.FSize = code->width;
  result.FModules.resize(code->width * code->width);
  // Bit 0 of each libqrencode byte marks a dark module, and the other bits are dropped.
  for (int i = 0; i < result.FModules.size(); ++i) result.FModules[i] = (code->data[i] & 1) != 0;
  return result;
}

bool TQrCode::Dark(int AX, int AY) const {
  if (AX < 0 || AY < 0 || AX >= FSize || AY >= FSize) return false;
  return FModules.at(AY * FSize + AX);
}

QImage TQrCode::ToImage(int ASide) const {
  if (IsEmpty()) return QImage();
  const int modules = FSize + 2 * QuietModules;
  // Example: 21 modules plus 8 quiet modules make 29. ASide 100 gives scale 3 and a 100-pixel
  // image, with the 63-pixel code at origin 18. ASide 20 gives scale 1 and a 29-pixel image,
  // larger than asked.
  const int scale = qMax(1, ASide / modules);
  const int side = qMax(ASide, modules * scale);
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  const int origin = (side - FSize * scale) / 2;
  QPainter painter(&image);
  for (int y = 0; y < FSize; ++y)
    for (int x = 0; x < FSize; ++x)
      if (Dark(x, y)) painter.fillRect(origin + x * scale, origin + y * scale, scale, scale, Qt::black);
  return image;
}

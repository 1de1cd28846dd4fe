/*
 * Turns product labels into printable sheets. Content decides from the label scheme what each
 * label's bar code carries, and falls back to Code 128 when an EAN-13 scheme meets a product
 * without a 13-digit GTIN. SymbolOf turns that content into either a module string (Code 128,
 * EAN-13, GS1-128) or a QR image. Prepare then lays name, information line, symbol and human text
 * into grid cells, page after page. The GS1-128 and EAN-13 encoders build strings of '1' (bar) and
 * '0' (space) modules that ModulesBitmap or the print sheet draw. A symbol that cannot be encoded
 * becomes a warning and a label without a bar code, not a failed build.
 */
#include "wms_ui/uWmsCodeLabels.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uQrCode.h"
#include "wms/uWms.h"
#include "wms_ui/uWmsLabels.h"

#include <QPainter>

#include <new>

namespace {

// Code 128 symbol values used by the GS1-128 encoder: start in set C, switches to sets B and C,
// FNC1 and stop.
constexpr int StartC = 105;
constexpr int CodeB = 100;
constexpr int CodeC = 99;
constexpr int Fnc1 = 102;
constexpr int Stop = 106;
constexpr double LabelMargin = 2; // m

bool IsDigit(QChar AChar) { return AChar >= u'0' && AChar <= u'9'; }

// Takes the whole surrogate pair when AIndex starts one, so an error message quotes a complete
// character instead of half of it.
QString CharacterAt(const QString& AText, qsizetype AIndex) {
  if (AText[AIndex].isHighSurrogate() && AIndex + 1 < AText.size() && AText[AIndex + 1].isLowSurrogate())
    return AText.mid(AIndex, 2);
  return AText.mid(AIndex, 1);
}

// Each pattern digit is the width of a bar or space, alternating and starting with a bar, so
// widths 2,1,3 give "110111". The reserve covers 11 modules a value plus the two extra modules of
// the 13-module stop.
QString ModulesOfValues(const QList<int>& AValues) {
  QString modules;
  modules.reserve(AValues.size() * 11 + 2);
  for (const int value : AValues) {
    const QString pattern = Code128Pattern(value);
    for (qsizetype p = 0; p < pattern.size(); ++p)
      modules += QString(pattern[p].unicode() - u'0', p % 2 == 0 ? u'1' : u'0');
  }
  return modules;
}

// Number sets A and C of EAN-13 (set B is set C reversed) and the parity of digits 2 to 7 by the leading
// digit.
constexpr const char* SetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* SetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                  "1001110", "1010000", "1000100", "1001000", "1110100"};
constexpr const char* Parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// A symbol as the sheet keeps it: the modules of a linear symbol, or the image of a QR code.
struct TSymbol {
  QString Modules;
  QImage Image;
};

// Only one field is filled: Modules for the linear symbologies, Image for QR and GS1 DataMatrix,
// which both print as QR. Encoder errors propagate to the caller.
TSymbol SymbolOf(const TWmsLabelContent& AContent) {
  TSymbol symbol;
  switch (AContent.Barcode) {
  case wlbCode128: symbol.Modules = Code128Modules(AContent.Data); break;
  case wlbEan13: symbol.Modules = Ean13Modules(AContent.Data); break;
  case wlbGs1_128: symbol.Modules = Gs1128Modules(AContent.Data); break;
  case wlbGs1DataMatrix:
  case wlbQr: symbol.Image = QrCodeBitmap(AContent.Data, 4); break;
  }
  return symbol;
}

// Joins the code with whichever of batch, expiry and positive quantity the label has, three spaces
// apart; a label with none of them shows only its code.
QString InformationLine(const TWmsProductLabel& ALabel) {
  QString line = ALabel.Code;
  const QString batch = TrimControl(ALabel.Batch);
  if (!batch.isEmpty())
    line += QStringLiteral("   partia ") + batch;
  if (ALabel.Expiry.isValid())
    line += QStringLiteral("   do ") + TAppDateText::DateText(ALabel.Expiry);
  if (ALabel.Quantity.Sign() > 0)
    line += QStringLiteral("   ") + WmsQuantityText(ALabel.Quantity) + u' ' + ALabel.UnitName;
  return line;
}

} // namespace

TWmsProductLabel MakeProductLabel(const TProduct& AProduct, const QString& ABatch, const QDate& AExpiry,
                                  Currency AQuantity, int ACopies) {
  TWmsProductLabel label;
  label.ProductId = AProduct.Id;
  label.Code = AProduct.Code;
  label.Name = AProduct.Name;
  label.Gtin = AProduct.Gtin;
  label.UnitName = AProduct.UnitName;
  label.Batch = ABatch;
  label.Expiry = AExpiry;
  label.Quantity = AQuantity;
  label.Copies = ACopies;
  return label;
}

QString Gs1128Modules(const QString& AData) {
  if (AData.isEmpty())
    throw EWmsProductLabelError(QStringLiteral("Pusta treść kodu GS1-128."));
  // Encoding always starts in set C followed by FNC1, so the data "0112" packs into the values
  // 105, 102, 1, 12.
  QList<int> values{StartC, Fnc1};
  bool setC = true;
  qsizetype i = 0;
  while (i < AData.size()) {
    const QChar c = AData[i];
    // A GS separator becomes FNC1 in either set and leaves the current set unchanged.
    if (c == Gs1Separator) {
      values << Fnc1;
      ++i;
    } else if (setC) {
      // Set C takes digit pairs only; a lone digit or any other character switches to set B, which
      // stays until a long enough even digit run appears.
      if (IsDigit(c) && i + 1 < AData.size() && IsDigit(AData[i + 1])) {
        values << (c.unicode() - u'0') * 10 + (AData[i + 1].unicode() - u'0');
        i += 2;
      } else {
        values << CodeB;
        setC = false;
      }
    } else {
      qsizetype run = 0;
      while (i + run < AData.size() && IsDigit(AData[i + run])) ++run;
      // Switching back to C needs a run of at least four digits, and an even run keeps the pairs
      // aligned. In "AB1234", after A and B the run of 4 switches to C and emits 12 and 34, while
      // "AB123" stays in B.
      if (run >= 4 && run % 2 == 0) {
        values << CodeC;
        setC = true;
      } else {
        if (c.unicode() < 32 || c.unicode() > 126)
          throw EWmsProductLabelError(
              Format(QStringLiteral("Znak „%s” nie ma zapisu w kodzie GS1-128."), CharacterAt(AData, i)));
        // In set B a printable ASCII character's value is its code minus 32, e.g. 'A' (65) gives
        // 33.
        values << c.unicode() - 32;
        ++i;
      }
    }
  }
  // Mod 103 check: the start value plus each later value times its position. For 105, 102, 1, 12:
  // (105+102)%103=1, (1+1×2)%103=3, (3+12×3)%103=39.
  int check = values.first();
  for (qsizetype p = 1; p < values.size(); ++p)
    check = (check + values[p] * static_cast<int>(p)) % 103;
  values << check << Stop;
  return ModulesOfValues(values);
}

QString Ean13Modules(const QString& AText) {
  QString t = TrimControl(AText);
  // Twelve digits without spaces get their check digit appended; a negative result leaves the text
  // as is, and the length test below then rejects it.
  if (t.size() == 12 && !t.contains(u' ')) {
    const int check = GtinCheckDigit(t);
    if (check >= 0)
      t += QString::number(check);
  }
  if (t.size() != 13 || !IsGtinCode(t))
    throw EWmsProductLabelError(Format(QStringLiteral("%s nie jest poprawnym kodem EAN-13."), AText));
  // The leading digit is not drawn. Through Parity it only chooses which of digits 2 to 7 use set
  // A (L) and which use reversed set C (G).
  const char* parity = Parity[t[0].unicode() - u'0'];
  // Start guard 101, six left digits of 7 modules, centre guard 01010, six right digits, end guard
  // 101: 3+42+5+42+3 = 95 modules.
  QString modules = QStringLiteral("101");
  for (int i = 1; i <= 6; ++i) {
    const QString a = QString::fromLatin1(SetA[t[i].unicode() - u'0']);
    if (parity[i - 1] == 'L') {
      modules += a;
    } else {
      QString b = QString::fromLatin1(SetC[t[i].unicode() - u'0']);
      std::reverse(b.begin(), b.end());
      modules += b;
    }
  }
  modules += QStringLiteral("01010");
  for (int i = 7; i <= 12; ++i) modules += QString::fromLatin1(SetC[t[i].unicode() - u'0']);
  modules += QStringLiteral("101");
  return modules;
}

QImage ModulesBitmap(const QString& AModules, int AModule, int AHeight) {
  const int module = qMax(1, AModule);
  const int height = qMax(10, AHeight);
  // Ten quiet modules lie on each side. 95 EAN-13 modules at 3 px give 3 × 115 = 345 px, and
  // module p (counted from 1) starts at x = 3 × (p + 9), so the first one is at 30.
  QImage image(module * (static_cast<int>(AModules.size()) + 20), height, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (qsizetype p = 1; p <= AModules.size(); ++p)
    if (AModules[p - 1] == u'1')
      painter.fillRect(QRect(module * static_cast<int>(p + 9), 0, module, height), Qt::black);
  return image;
}

QImage QrCodeBitmap(const QString& AText, int AModule) {
  if (AText.isEmpty())
    throw EWmsProductLabelError(QStringLiteral("Pusta treść kodu QR."));
  TQrCode code;
  try {
    code = TQrCode::Encode(AText, qelMedium);
  } catch (const EQrCode&) {
    throw EWmsProductLabelError(Format(QStringLiteral("Nie można zapisać „%s” w kodzie QR."), AText));
  }
  const int module = qMax(1, AModule);
  // The image spans the symbol plus its quiet zone on both sides, in pixels; the conversion
  // matches the RGB888 format of the linear bitmaps.
  const QImage image = code.ToImage((code.Size() + 2 * TQrCode::QuietModules) * module).convertToFormat(QImage::Format_RGB888);
  if (image.isNull())
    throw EWmsProductLabelError(Format(QStringLiteral("Nie można narysować kodu QR „%s”."), AText));
  return image;
}

QImage ContentBitmap(const TWmsLabelContent& AContent) {
  switch (AContent.Barcode) {
  case wlbCode128: return Code128Bitmap(AContent.Data, 3, 90);
  case wlbEan13: return ModulesBitmap(Ean13Modules(AContent.Data), 3, 90);
  case wlbGs1_128: return ModulesBitmap(Gs1128Modules(AContent.Data), 2, 90);
  case wlbGs1DataMatrix:
  // QR and GS1 DataMatrix leave the switch and share the QR path below.
  case wlbQr: break;
  }
  return QrCodeBitmap(AContent.Data, 4);
}

TWmsLabelContent TWmsProductLabelReport::Content(const TWmsProductLabel& ALabel, const TWmsLabelScheme& AScheme) {
  TWmsLabelContent content;
  content.Barcode = AScheme.Barcode;
  const QString code = TrimControl(ALabel.Code);
  QString gtin = TrimControl(ALabel.Gtin);
  // An invalid GTIN counts as none, so EAN-13 falls back to Code 128 and GS1 content can only
  // carry the code under AI 240.
  if (!IsGtinCode(gtin))
    gtin.clear();
  switch (AScheme.Barcode) {
  case wlbCode128:
    content.Data = content.HumanText = code;
    break;
  case wlbEan13: {
    // A 14-digit GTIN with a leading zero is cut to its 13-digit form; anything else that is not
    // 13 digits falls back to Code 128 with a warning.
    const QString ean = gtin.size() == 14 && gtin.startsWith(u'0') ? gtin.mid(1) : gtin;
    if (ean.size() == 13) {
      content.Data = content.HumanText = ean;
    } else {
      content.Barcode = wlbCode128;
      content.Data = content.HumanText = code;
      content.Warning = Format(QStringLiteral("%s: towar bez GTIN EAN-13 - etykieta z kodem Code128."), ALabel.Code);
    }
    break;
  }
  case wlbGs1_128:
  case wlbGs1DataMatrix:
  case wlbQr: {
    TWmsGs1Elements elements;
    // AI 01 with the GTIN padded to 14 digits wins whenever there is a valid GTIN; IncludeCode
    // only matters when there is none.
    if (!gtin.isEmpty())
      elements << TWmsGs1Element::Make(QStringLiteral("01"), gtin.rightJustified(14, u'0'));
    else if (AScheme.IncludeCode)
      elements << TWmsGs1Element::Make(QStringLiteral("240"), code);
    if (AScheme.IncludeExpiry && ALabel.Expiry.isValid())
      elements << TWmsGs1Element::Make(QStringLiteral("17"), Gs1DateText(ALabel.Expiry));
    if (AScheme.IncludeQuantity && ALabel.Quantity.Sign() > 0) {
      // AI 30 holds a whole count, so a fractional quantity such as 12.5 (Raw % Scale != 0) is
      // left out and reported instead.
      if (ALabel.Quantity.Raw() % Currency::Scale != 0)
        content.Warning = Format(QStringLiteral("%s: ilość %s nie jest liczbą całkowitą - etykieta bez ilości."),
                                 ALabel.Code, WmsQuantityText(ALabel.Quantity));
      else
        elements << TWmsGs1Element::Make(QStringLiteral("30"), QString::number(ALabel.Quantity.Raw() / Currency::Scale));
    }
    const QString batch = TrimControl(ALabel.Batch);
    if (AScheme.IncludeBatch && !batch.isEmpty())
      elements << TWmsGs1Element::Make(QStringLiteral("10"), batch);
    content.HumanText = Gs1HumanText(elements);
    // GS1-128 encodes the element string with separators; QR and DataMatrix encode the
    // human-readable text instead.
    if (AScheme.Barcode == wlbGs1_128) {
      content.Data = Gs1DataString(elements);
    } else {
      content.Data = content.HumanText;
      if (AScheme.Barcode == wlbGs1DataMatrix)
        content.Warning = QStringLiteral("GS1 DataMatrix drukowany jako GS1 QR (biblioteka nie rysuje DataMatrix) - "
                                         "skaner 2D czyta oba.");
    }
    break;
  }
  }
  return content;
}

void TWmsProductLabelReport::Prepare(const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme) {
  // Both checks run before the previous build is cleared, so a rejected call keeps the last
  // report, warnings and count.
  if (ALabels.isEmpty())
    throw EWmsProductLabelError(QStringLiteral("Wybierz towary do wydruku etykiet."));
  const QString problem = ValidateWmsLabelScheme(AScheme);
  if (!problem.isEmpty())
    throw EWmsProductLabelError(problem);
  FReport.Clear();
  FWarnings.clear();
  FWithoutBarcode = 0;
  try {
    const TWmsLabelGrid grid = TWmsLabelGrid::Of(TPrintReport::DefaultPaper());
    const double cw = grid.CellWidth, ch = grid.CellHeight, m = LabelMargin;
    QVector<TPrintPage> pages;
    // k is the cell index on the current page and carries across labels, so copies of consecutive
    // labels share pages; a new page starts each time k wraps to 0.
    int k = 0;
    for (const TWmsProductLabel& label : ALabels) {
      // The content and the symbol are the same for every copy.
      const TWmsLabelContent content = Content(label, AScheme);
      TSymbol symbol;
      QString failure;
      // Only symbol errors are caught here; they become a warning and a label without a bar code
      // instead of ending the build.
      try {
        symbol = SymbolOf(content);
      } catch (const Exception& AError) {
        failure = AError.Message();
      }
      const bool square = content.Barcode == wlbQr || content.Barcode == wlbGs1DataMatrix;
      TPrintSheetPicture picture;
      // The QR picture is built once per label; each copy below only moves its Rect.
      if (failure.isEmpty() && !symbol.Image.isNull())
        picture = TPrintSheetPicture::FromImage(QRectF(), symbol.Image, true);
      const QString information = InformationLine(label);
      for (int copy = 0; copy < qMax(1, label.Copies); ++copy) {
        if (k == 0) {
          pages.push_back(TPrintPage());
          pages.last().Texts.reserve(3 * TWmsLabelGrid::PerPage);
          pages.last().Pictures.reserve(TWmsLabelGrid::PerPage);
        }
        TPrintPage& page = pages.last();
        const QPointF origin = grid.CellOrigin(k);
        const double x0 = origin.x(), y0 = origin.y();
        // Cell layout from the top: name in 16% of the cell height, information line in 12%,
        // symbol from 30% for 48%, human text right under the symbol in 12%.
        page.Texts.push_back({QRectF(x0 + m, y0 + m, cw - 2 * m, 0.16 * ch), label.Name, 8, true});
        page.Texts.push_back({QRectF(x0 + m, y0 + m + 0.16 * ch, cw - 2 * m, 0.12 * ch), information, 6, false, 4});
        // Content warnings are listed once each, while every failed copy adds its own message and
        // counts in FWithoutBarcode.
        if (!content.Warning.isEmpty() && !FWarnings.contains(content.Warning))
          FWarnings << content.Warning;
        const double y1 = y0 + m + 0.30 * ch, s = 0.48 * ch;
        if (!failure.isEmpty()) {
          FWarnings << Format(QStringLiteral("%s: %s - etykieta bez kodu kreskowego."), label.Code, failure);
          ++FWithoutBarcode;
        } else {
          // QR symbols get a square as wide as the symbol height; linear ones span the cell less
          // two margins on each side.
          const double width = square ? s : cw - 4 * m;
          const QRectF box(x0 + (cw - width) / 2, y1, width, s);
          if (symbol.Modules.isEmpty()) {
            picture.Rect = box;
            page.Pictures.push_back(picture);
          } else {
            page.Pictures.push_back(TPrintSheetPicture::FromModules(box, symbol.Modules, 10));
          }
        }
        page.Texts.push_back({QRectF(x0 + m, y1 + s, cw - 2 * m, 0.12 * ch), content.HumanText, 6, false, 4});
        k = (k + 1) % TWmsLabelGrid::PerPage;
      }
    }
    FReport.PrepareSheets(QStringLiteral("Etykiety towarów - ") + AScheme.Name, std::move(pages), grid.Paper);
  } catch (const Exception&) {
    FReport.Clear();
    throw EWmsProductLabelError(QStringLiteral("Nie udało się przygotować wydruku etykiet towarów."));
  } catch (const std::bad_alloc&) {
    FReport.Clear();
    throw EWmsProductLabelError(QStringLiteral("Nie udało się przygotować wydruku etykiet towarów."));
  }
}

// The report lives only for the preview; its warnings and failure count are copied out before it
// is destroyed.
TWmsProductLabelOutcome TWmsProductLabelReport::ShowLabels(const TWmsProductLabels& ALabels,
                                                          const TWmsLabelScheme& AScheme) {
  TWmsProductLabelReport report;
  report.Prepare(ALabels, AScheme);
  report.ShowPreview();
  return {report.Warnings(), report.WithoutBarcode()};
}

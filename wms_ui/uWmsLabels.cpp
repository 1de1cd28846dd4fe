/*
 * Turns text into Code 128 symbol values, then into a string of module flags, and from there into
 * either a bitmap or vector pictures on label sheets. EncodeCode128 is the single encoder:
 * Code128Modules, CanEncodeCode128 and the label report all call it, and ModulesOf expands its
 * values through the pattern table. TWmsLabelGrid divides the report's default paper into cells.
 * TWmsLabelReport::Prepare starts a page for every 24 locations and gives each label three texts,
 * plus a symbol picture when the scan code encodes, or a warning when it does not.
 */
#include "wms_ui/uWmsLabels.h"

#include "common/uFormat.h"

#include <QPainter>

#include <new>

namespace {

// The symbol character table of Code 128 in value order.
constexpr const char* Patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Symbol values of the set B and set C start characters and of the stop; they index Patterns like
// any data value.
constexpr int StartB = 104;
constexpr int StartC = 105;
constexpr int Stop = 106;

// The whole character at AIndex (both halves of a surrogate pair).
QString CharacterAt(const QString& AText, qsizetype AIndex) {
  // A high surrogate at the end of the text, or one not followed by a low surrogate, is returned
  // alone.
  if (AText[AIndex].isHighSurrogate() && AIndex + 1 < AText.size() && AText[AIndex + 1].isLowSurrogate())
    return AText.mid(AIndex, 2);
  return AText.mid(AIndex, 1);
}

// Inner padding of each label cell on every side of its texts; the symbol box is inset by twice
// this.
constexpr double LabelMargin = 2; // m

// Expands each value's widths into runs of module flags, so a value with widths 2,1,3 would give
// "110111".
QString ModulesOf(const QList<int>& AValues) {
  QString modules;
  // 11 modules per value, plus 2 because the stop pattern is 13 modules long.
  modules.reserve(AValues.size() * 11 + 2);
  for (const int value : AValues) {
    const char* pattern = Patterns[value];
    for (int p = 0; pattern[p]; ++p)
      modules += QString(pattern[p] - '0', p % 2 == 0 ? u'1' : u'0');
  }
  return modules;
}

} // namespace

QString Code128Pattern(int AValue) {
  if (AValue < 0 || AValue > Stop)
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Znak Code128 %d poza zakresem (0..106)."), AValue));
  return QString::fromLatin1(Patterns[AValue]);
}

bool AllDigits(const QString& AText) {
  if (AText.isEmpty())
    return false;
  // Only the ASCII digits 0 to 9 count; other Unicode digits make the text fail.
  for (const QChar c : AText)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

bool EncodeCode128(const QString& AText, QList<int>& AValues, QString& AError) {
  AValues.clear();
  AError.clear();
  if (AText.isEmpty()) {
    AError = QStringLiteral("Pusty tekst kodu kreskowego.");
    return false;
  }
  // Digit pairs are packed two per value only in this case: "1234" gives 105, 12, 34. "123", "12"
  // or "12a" fall to set B, one value per character.
  if (AllDigits(AText) && AText.size() % 2 == 0 && AText.size() >= 4) {
    AValues << StartC;
    for (qsizetype i = 0; i < AText.size(); i += 2)
      AValues << (AText[i].unicode() - u'0') * 10 + (AText[i + 1].unicode() - u'0');
  } else {
    AValues << StartB;
    for (qsizetype i = 0; i < AText.size(); ++i) {
      const char16_t code = AText[i].unicode();
      // Anything outside printable ASCII fails the whole encode, and the values are cleared so
      // callers never get a partial list.
      if (code < 32 || code > 126) {
        AValues.clear();
        AError = Format(QStringLiteral("Znak „%s” nie ma zapisu w kodzie kreskowym Code128 (tylko litery bez "
                                       "polskich znaków, cyfry i znaki ASCII)."),
                        CharacterAt(AText, i));
        return false;
      }
      // A set B value is the character code minus 32, so 'A' (65) gives 33.
      AValues << code - 32;
    }
  }
  // Modulo-103 check: the start value has weight 1 and each later value is weighted by its
  // position. For "1234": 105 + 12·1 + 34·2 = 185, and 185 % 103 = 82, giving the values 105, 12,
  // 34, 82, 106.
  int check = AValues.first();
  for (qsizetype i = 1; i < AValues.size(); ++i)
    check = (check + AValues[i] * static_cast<int>(i)) % 103;
  AValues << check << Stop;
  return true;
}

// Runs the full encoding and discards the values and the message.
bool CanEncodeCode128(const QString& AText) {
  QList<int> values;
  QString error;
  return EncodeCode128(AText, values, error);
}

QString Code128Modules(const QString& AText) {
  QList<int> values;
  QString error;
  if (!EncodeCode128(AText, values, error))
    throw EWmsLabelError(error);
  return ModulesOf(values);
}

QImage Code128Bitmap(const QString& AText, int AModule, int AHeight) {
  const QString modules = Code128Modules(AText);
  const int module = qMax(1, AModule);
  const int height = qMax(10, AHeight);
  // Adds 20 modules of width for the ten light modules on each side.
  QImage image(module * (static_cast<int>(modules.size()) + 20), height, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  // p counts from 1, so module p-1 is drawn at x = module·(p+9), which is 10 modules in from the
  // left edge.
  for (qsizetype p = 1; p <= modules.size(); ++p)
    if (modules[p - 1] == u'1')
      painter.fillRect(QRect(module * static_cast<int>(p + 9), 0, module, height), Qt::black);
  return image;
}

TWmsLabelGrid TWmsLabelGrid::Of(const QPageSize& APaper) {
  TWmsLabelGrid grid;
  // An invalid paper falls back to A4. On A4 (210 x 297 mm) the cells come out about 65.33 mm
  // wide, (210−14)/3, and 35.31 mm high, (297−14−0.53)/8.
  grid.Paper = APaper.isValid() ? APaper : QPageSize(QPageSize::A4);
  const QSizeF paper = grid.Paper.size(QPageSize::Millimeter);
  const double width = paper.width() - 2 * Margin;
  const double height = paper.height() - 2 * Margin - 2 / PixelsPerMm;
  grid.CellWidth = width / Columns;
  grid.CellHeight = height / Rows;
  return grid;
}

QPointF TWmsLabelGrid::CellOrigin(int AIndex) const {
  // Cells are filled row by row: index 4 is column 1, row 1.
  return QPointF(Margin + (AIndex % Columns) * CellWidth, Margin + (AIndex / Columns) * CellHeight);
}

void TWmsLabelReport::Prepare(const TWmsLocations& ALocations, const QString& ATitle) {
  if (ALocations.isEmpty())
    throw EWmsLabelError(QStringLiteral("Zaznacz lokalizacje do wydruku etykiet."));
  // Clears the report and the warnings first, so no trace of an earlier build survives; every
  // Exception or bad_alloc below clears the report again and is turned into one EWmsLabelError.
  FReport.Clear();
  FWarnings.clear();
  try {
    const QString name = ATitle.isEmpty() ? QStringLiteral("Etykiety lokalizacji")
                                          : QStringLiteral("Etykiety lokalizacji - ") + ATitle;
    const TWmsLabelGrid grid = TWmsLabelGrid::Of(TPrintReport::DefaultPaper());
    const double cw = grid.CellWidth, ch = grid.CellHeight, m = LabelMargin;
    QVector<TPrintPage> pages;
    // Rounds the page count up, so 25 locations need 2 pages.
    pages.reserve((ALocations.size() + TWmsLabelGrid::PerPage - 1) / TWmsLabelGrid::PerPage);
    for (qsizetype index = 0; index < ALocations.size(); ++index) {
      const int k = static_cast<int>(index % TWmsLabelGrid::PerPage);
      // Each 24th location starts a new page, with room reserved for three texts and one picture
      // per label.
      if (k == 0) {
        pages.push_back(TPrintPage());
        pages.last().Texts.reserve(3 * TWmsLabelGrid::PerPage);
        pages.last().Pictures.reserve(TWmsLabelGrid::PerPage);
      }
      TPrintPage& page = pages.last();
      const TWmsLocation& location = ALocations[index];
      const QPointF origin = grid.CellOrigin(k);
      const double x0 = origin.x(), y0 = origin.y();
      // The label height is split into bands: the address takes 26%, the zone 12%, the symbol
      // starts at 40% and takes 38%, and the scan code fills the last 14%.
      page.Texts.push_back({QRectF(x0 + m, y0 + m, cw - 2 * m, 0.26 * ch), location.Code, 16, true, 8});
      // Falls back to the zone code when the zone has no name.
      const QString zone = location.ZoneName.isEmpty() ? location.ZoneCode : location.ZoneName;
      page.Texts.push_back({QRectF(x0 + m, y0 + m + 0.26 * ch, cw - 2 * m, 0.12 * ch), zone, 7, false});
      const QString scanCode = WmsLocationScanCode(location);
      const double y1 = y0 + m + 0.40 * ch;
      // The symbol is kept as its modules: the same picture as the bitmap at 3 pixels a module,
      // stretched to the box, at a fraction of its memory.
      QList<int> values;
      QString error;
      // A code that cannot be encoded does not stop the build; the label keeps its texts and a
      // warning is recorded.
      if (EncodeCode128(scanCode, values, error))
        page.Pictures.push_back(
            TPrintSheetPicture::FromModules(QRectF(x0 + 2 * m, y1, cw - 4 * m, 0.38 * ch), ModulesOf(values), 10));
      else
        FWarnings << Format(QStringLiteral("%s: kod „%s” bez zapisu Code128 - etykieta z samym tekstem."),
                            location.Code, scanCode);
      page.Texts.push_back({QRectF(x0 + m, y1 + 0.38 * ch, cw - 2 * m, 0.14 * ch), scanCode, 8, false, 5});
    }
    FReport.PrepareSheets(name, std::move(pages), grid.Paper);
  } catch (const Exception&) {
    FReport.Clear();
    throw EWmsLabelError(QStringLiteral("Nie udało się przygotować wydruku etykiet lokalizacji."));
  } catch (const std::bad_alloc&) {
    FReport.Clear();
    throw EWmsLabelError(QStringLiteral("Nie udało się przygotować wydruku etykiet lokalizacji."));
  }
}

void TWmsLabelReport::ShowLocations(const TWmsLocations& ALocations, const QString& ATitle) {
  TWmsLabelReport report;
  report.Prepare(ALocations, ATitle);
  report.ShowPreview();
}

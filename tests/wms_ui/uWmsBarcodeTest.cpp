// The Code 128, GS1-128, EAN-13 and QR encoders of the labels, against the worked values and against
// zint as the reference encoder.
#include "wms_ui/uWmsCodeLabels.h"
#include "wms_ui/uWmsLabels.h"

#include "uWmsLabelTestSupport.h"

#include <QList>
#include <gtest/gtest.h>

#include <random>

namespace {

QString Utf8(const char* AText) { return QString::fromUtf8(AText); }

// The module string of ready symbol values, for the worked examples.
QString ModulesOf(const QList<int>& AValues) {
  QString modules;
  for (const int value : AValues) {
    const QString pattern = Code128Pattern(value);
    for (qsizetype p = 0; p < pattern.size(); ++p) modules += QString(pattern[p].digitValue(), p % 2 ? u'0' : u'1');
  }
  return modules;
}

// Expected Set B values: start 104, each character's code minus 32, the checksum (104 plus each
// value times its 1-based position) modulo 103, then stop 106. For "12": 17 and 18, checksum (104
// + 17 + 36) % 103 = 54, giving {104, 17, 18, 54, 106}.
QList<int> SetB(const QString& AText) {
  QList<int> values{104};
  int check = 104;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    values << AText[i].unicode() - 32;
    check += values.last() * static_cast<int>(i + 1);
  }
  return values << check % 103 << 106;
}

// The length is drawn from [AMin, AMax], then characters are picked uniformly from AAlphabet,
// which must not be empty.
QString RandomText(std::mt19937& ARandom, const QString& AAlphabet, int AMin, int AMax) {
  std::uniform_int_distribution<int> length(AMin, AMax), pick(0, static_cast<int>(AAlphabet.size()) - 1);
  QString text;
  for (int n = length(ARandom); text.size() < n;) text += AAlphabet[pick(ARandom)];
  return text;
}

bool HasRunOfFourDigits(const QString& AText) {
  static const QRegularExpression run(QStringLiteral("[0-9]{4}"));
  return run.match(AText).hasMatch();
}

} // namespace

TEST(WmsCode128, EncodesTheTable) {
  struct TCase {
    QString Text;
    QList<int> Values;
    QString Error;
  };
  const QString badCharacter = Utf8("Znak „%1” nie ma zapisu w kodzie kreskowym Code128 (tylko litery bez polskich "
                                    "znaków, cyfry i znaki ASCII).");
  // Four digits go to Set C: start 105, pairs 12 and 34, checksum (105 + 12*1 + 34*2) % 103 = 82.
  // Shorter or odd-length digit texts are expected in Set B. Refusals name the first bad
  // character, and the emoji case names the whole surrogate pair.
  const QList<TCase> cases = {
      {QStringLiteral("1234"), {105, 12, 34, 82, 106}, QString()},
      {QStringLiteral("123"), SetB(QStringLiteral("123")), QString()},
      {QStringLiteral("12345"), SetB(QStringLiteral("12345")), QString()},
      {QStringLiteral("12"), SetB(QStringLiteral("12")), QString()},
      {QStringLiteral("A-01-02"), SetB(QStringLiteral("A-01-02")), QString()},
      {QStringLiteral("~"), SetB(QStringLiteral("~")), QString()},
      {QStringLiteral(" a"), SetB(QStringLiteral(" a")), QString()},
      {Utf8("ł"), {}, badCharacter.arg(Utf8("ł"))},
      {Utf8("A-ą1"), {}, badCharacter.arg(Utf8("ą"))},
      {QStringLiteral("A\tB"), {}, badCharacter.arg(QStringLiteral("\t"))},
      {QStringLiteral("A") + QChar(127), {}, badCharacter.arg(QChar(127))},
      {QStringLiteral("x") + QString::fromUcs4(U"\U0001F600"), {}, badCharacter.arg(QString::fromUcs4(U"\U0001F600"))},
      {QString(), {}, QStringLiteral("Pusty tekst kodu kreskowego.")},
  };
  for (const TCase& c : cases) {
    // Both outputs start out filled with other content, so the checks prove EncodeCode128 replaces
    // the values (empty on refusal) and sets or clears the error.
    QList<int> values{1, 2, 3};
    QString error = QStringLiteral("old");
    const bool ok = EncodeCode128(c.Text, values, error);
    EXPECT_EQ(ok, c.Error.isEmpty()) << c.Text.toStdString();
    EXPECT_EQ(values, c.Values) << c.Text.toStdString();
    EXPECT_EQ(error, c.Error) << c.Text.toStdString();
    EXPECT_EQ(CanEncodeCode128(c.Text), ok);
    if (ok) {
      // Every value but the stop spans 11 modules and the stop spans 13: for "1234" that is 11*4 +
      // 13 = 57.
      EXPECT_EQ(Code128Modules(c.Text).size(), 11 * (values.size() - 1) + 13) << c.Text.toStdString();
      EXPECT_EQ(Code128Modules(c.Text), ModulesOf(values));
    } else {
      try {
        Code128Modules(c.Text);
        ADD_FAILURE() << c.Text.toStdString();
      } catch (const EWmsLabelError& AError) {
        EXPECT_EQ(AError.Message(), c.Error);
      }
    }
  }
  EXPECT_TRUE(AllDigits(QStringLiteral("0123456789")));
  EXPECT_FALSE(AllDigits(QString()));
  EXPECT_FALSE(AllDigits(QStringLiteral("12 3")));
}

TEST(WmsCode128, PatternTable) {
  EXPECT_EQ(Code128Pattern(106), QStringLiteral("2331112"));
  EXPECT_EQ(Code128Pattern(0), QStringLiteral("212222"));
  // Values 0..105 each span 11 modules; only the stop, 106, spans 13.
  for (int value = 0; value <= 105; ++value) {
    int sum = 0;
    for (const QChar c : Code128Pattern(value)) sum += c.digitValue();
    EXPECT_EQ(sum, 11) << value;
  }
  for (const int value : {-1, 107}) {
    try {
      Code128Pattern(value);
      ADD_FAILURE() << value;
    } catch (const EArgumentOutOfRangeException& AError) {
      EXPECT_EQ(AError.Message(), QStringLiteral("Znak Code128 %1 poza zakresem (0..106).").arg(value));
    }
  }
}

TEST(WmsCode128, BitmapHasTenLightModulesEachSide) {
  const QString modules = Code128Modules(QStringLiteral("A-01-02"));
  const QImage image = Code128Bitmap(QStringLiteral("A-01-02"), 3, 90);
  EXPECT_EQ(image.depth(), 24);
  // The width is the scale times the modules plus 10 light modules on each side.
  EXPECT_EQ(image.width(), 3 * (modules.size() + 20));
  EXPECT_EQ(image.height(), 90);
  for (int x = 0; x < image.width(); ++x) {
    const int module = x / 3 - 10; // 0-based module of the symbol
    const bool dark = module >= 0 && module < modules.size() && modules[module] == u'1';
    // Row 45 is sampled for colour, and the first and last rows are compared, so the bars run the
    // full height.
    ASSERT_EQ(qGray(image.pixel(x, 45)) < 128, dark) << x;
    ASSERT_EQ(image.pixel(x, 0), image.pixel(x, 89)) << x;
  }
  // A scale of 0 still gives one pixel per module (57 + 20), and a height of 5 comes out as 10.
  const QImage small = Code128Bitmap(QStringLiteral("1234"), 0, 5);
  EXPECT_EQ(small.width(), 57 + 20);
  EXPECT_EQ(small.height(), 10);
  EXPECT_THROW(Code128Bitmap(Utf8("ł"), 3, 90), EWmsLabelError);
}

TEST(WmsCode128, SameModulesAsZint) {
  std::mt19937 random(4011);
  QStringList texts;
  QString printable;
  for (char16_t c = 32; c <= 126; ++c) printable += QChar(c);
  while (texts.size() < 60) {
    const QString digits = RandomText(random, QStringLiteral("0123456789"), 2, 25);
    // Odd-length digit texts get a trailing 7, so each digit text has even length.
    texts << (digits.size() % 2 ? digits + u'7' : digits);
  }
  texts << QStringLiteral("1234");
  while (texts.size() < 180) {
    const QString text = RandomText(random, printable, 1, 40);
    // Printable texts with four digits in a row are dropped, so this batch never holds such a run.
    if (!HasRunOfFourDigits(text)) texts << text;
  }
  for (const QString& text : texts) {
    // All-digit texts shorter than four are not compared with zint.
    if (text.size() < 4 && AllDigits(text)) continue;
    ASSERT_EQ(PaddedModules(Code128Modules(text)), ZintModules(QStringLiteral("CODE128"), text)) << text.toStdString();
  }
}

TEST(WmsGs1128, EncodesTheExamples) {
  struct TCase {
    QString Data;
    QList<int> Values;
  };
  const QString gs(Gs1Separator);
  // GS1-128 starts in Set C with FNC1 (102). For 10AB, AI 10 is a Set C pair, 100 switches to Set
  // B for A (33) and B (34), and the checksum is (105 + 102 + 10*2 + 100*3 + 33*4 + 34*5) % 103 =
  // 829 % 103 = 5. In the last case a lone 1 stays in Set B (17) before 99 switches back to Set C
  // for 23 and 45.
  const QList<TCase> cases = {
      {QStringLiteral("0105901234123457"), {105, 102, 1, 5, 90, 12, 34, 12, 34, 57, 69, 106}},
      {QStringLiteral("10AB"), {105, 102, 10, 100, 33, 34, 5, 106}},
      {QStringLiteral("10A12345"), {105, 102, 10, 100, 33, 17, 99, 23, 45, 5, 106}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Gs1128Modules(c.Data), ModulesOf(c.Values)) << c.Data.toStdString();
  // Twelve values give 11*11 + 13 = 134 modules.
  EXPECT_EQ(Gs1128Modules(QStringLiteral("0105901234123457")).size(), 134);
  // A group separator is FNC1 in either set.
  EXPECT_EQ(Gs1128Modules(QStringLiteral("3012") + gs + QStringLiteral("10A")),
            ModulesOf({105, 102, 30, 12, 102, 10, 100, 33, 47, 106}));

  struct TRefusal {
    QString Data;
    QString Error;
  };
  const QList<TRefusal> refusals = {
      {QString(), Utf8("Pusta treść kodu GS1-128.")},
      {QStringLiteral("10") + Utf8("Ł1"), Utf8("Znak „Ł” nie ma zapisu w kodzie GS1-128.")},
      {QStringLiteral("10A\tB"), Utf8("Znak „\t” nie ma zapisu w kodzie GS1-128.")},
  };
  for (const TRefusal& r : refusals) {
    try {
      Gs1128Modules(r.Data);
      ADD_FAILURE() << r.Data.toStdString();
    } catch (const EWmsProductLabelError& AError) {
      EXPECT_EQ(AError.Message(), r.Error);
    }
  }
}

TEST(WmsGs1128, SameModulesAsZint) {
  const QString gs(Gs1Separator);
  struct TCase {
    QString Bracketed;
    QString Data;
  };
  const QList<TCase> cases = {
      {QStringLiteral("(01)05901234123457"), QStringLiteral("0105901234123457")},
      {QStringLiteral("(01)05901234123457(17)270331(10)L2026-10"), QStringLiteral("010590123412345717270331") +
                                                                        QStringLiteral("10L2026-10")},
      {QStringLiteral("(01)05901234123457(17)270331(30)12(10)L2026-10"),
       QStringLiteral("0105901234123457172703313012") + gs + QStringLiteral("10L2026-10")},
  };
  // zint gets the bracketed form with --gs1parens, while the encoder gets the raw data; only the
  // third case carries Gs1Separator, after the AI 30 value that another AI follows.
  for (const TCase& c : cases)
    EXPECT_EQ(PaddedModules(Gs1128Modules(c.Data)),
              ZintModules(QStringLiteral("GS1_128"), c.Bracketed, {QStringLiteral("--gs1parens")}))
        << c.Bracketed.toStdString();
  // 321 modules are 28 values of 11 modules plus the 13-module stop.
  EXPECT_EQ(Gs1128Modules(cases[2].Data).size(), 321);
}

TEST(WmsEan13, EncodesAndRefuses) {
  // Twelve digits get their check digit appended, matching the full 13-digit code. Surrounding
  // spaces are ignored, and the symbol is 95 modules wide.
  EXPECT_EQ(Ean13Modules(QStringLiteral("590123412345")), Ean13Modules(QStringLiteral("5901234123457")));
  EXPECT_EQ(Ean13Modules(QStringLiteral(" 5901234123457 ")).size(), 95);
  // The refused inputs are a wrong check digit, too few digits, a letter, fourteen digits and
  // empty text; the message repeats the text exactly as given, spaces included.
  for (const QString& text : {QStringLiteral("5901234123458"), QStringLiteral("12345"), QStringLiteral(" 12345 "),
                              QStringLiteral("59012341234A"), QStringLiteral("05901234123457"), QString()}) {
    try {
      Ean13Modules(text);
      ADD_FAILURE() << text.toStdString();
    } catch (const EWmsProductLabelError& AError) {
      EXPECT_EQ(AError.Message(), text + QStringLiteral(" nie jest poprawnym kodem EAN-13."));
    }
  }
  std::mt19937 random(13);
  for (int i = 0; i < 60; ++i) {
    const QString digits = RandomText(random, QStringLiteral("0123456789"), 12, 12);
    ASSERT_EQ(PaddedModules(Ean13Modules(digits)), ZintModules(QStringLiteral("EANX"), digits)) << digits.toStdString();
  }
}

TEST(WmsBitmaps, ModulesAndQrCodes) {
  const QImage linear = ModulesBitmap(QStringLiteral("101"), 2, 90);
  EXPECT_EQ(linear.depth(), 24);
  // The width is 2 * (3 + 20). Pixels 0..19 are the left quiet zone, 20..21 the first bar, 22..23
  // the space and 24..25 the last bar.
  EXPECT_EQ(linear.size(), QSize(2 * 23, 90));
  EXPECT_EQ(qGray(linear.pixel(19, 0)), 255);
  EXPECT_EQ(qGray(linear.pixel(20, 0)), 0);
  EXPECT_EQ(qGray(linear.pixel(22, 89)), 255);
  EXPECT_EQ(qGray(linear.pixel(24, 89)), 0);
  // Scale 0 and height 0 come out as one pixel per module and a height of 10: 1 + 20 wide by 10.
  EXPECT_EQ(ModulesBitmap(QStringLiteral("1"), 0, 0).size(), QSize(21, 10));

  const QImage qr = QrCodeBitmap(QStringLiteral("TOW-0001"), 4);
  EXPECT_EQ(qr.depth(), 24);
  EXPECT_EQ(qr.width(), qr.height());
  EXPECT_EQ(qr.width(), 4 * (21 + 8)); // version 1 with its quiet zone
  // Pixel 15 still falls in the 4-module quiet zone, which is 16 pixels at scale 4.
  EXPECT_EQ(qGray(qr.pixel(15, 15)), 255);
  EXPECT_EQ(qGray(qr.pixel(16, 16)), 0); // the finder pattern's corner
  try {
    QrCodeBitmap(QString(), 4);
    ADD_FAILURE();
  } catch (const EWmsProductLabelError& AError) {
    EXPECT_EQ(AError.Message(), Utf8("Pusta treść kodu QR."));
  }
  // 4000 lowercase letters exceed what any QR version can hold, so encoding fails with the text
  // quoted in the message.
  const QString tooLong(4000, u'x');
  try {
    QrCodeBitmap(tooLong, 4);
    ADD_FAILURE();
  } catch (const EWmsProductLabelError& AError) {
    EXPECT_EQ(AError.Message(), Utf8("Nie można zapisać „") + tooLong + Utf8("” w kodzie QR."));
  }
}

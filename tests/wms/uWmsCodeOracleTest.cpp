// The code routines against independent judges (python-stdnum, zint), and over bounded random input:
// nothing raises, and element strings built by Gs1DataString parse back.
#include "wms/uWmsCode.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The program's standard output for the input, its standard error in AError.
QByteArray RunTool(const QString& AProgram, const QStringList& AArguments, const QByteArray& AInput, QByteArray& AError) {
  // The tool reads the whole input from standard input, so closing the write channel is what lets
  // it see end of input; without it a reader such as sys.stdin.read() would block until the
  // two-minute wait below runs out.
  QProcess process;
  process.start(AProgram, AArguments);
  // When the program cannot start, AError carries the reason and the empty output makes the
  // callers' size or count assertions fail, with that reason printed.
  if (!process.waitForStarted()) {
    AError = "cannot start " + AProgram.toUtf8();
    return {};
  }
  process.write(AInput);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  AError = process.readAllStandardError();
  return process.readAllStandardOutput();
}

// Numbers of the input lines zint refused ("On line N: Error ...").
QSet<int> RefusedLines(const QByteArray& AError) {
  QSet<int> lines;
  // zint reports each refused batch line as "On line N: Error ..."; the callers compare N with
  // index + 1, so they read N as counting from 1.
  static const QRegularExpression refused(QStringLiteral("On line (\\d+): Error"));
  for (auto match = refused.globalMatch(QString::fromUtf8(AError)); match.hasNext();)
    lines.insert(match.next().captured(1).toInt());
  return lines;
}

QString Digits(QRandomGenerator& ARandom, int ACount) {
  QString digits;
  // bounded(10) gives 0..9, so each character is one of '0'..'9'.
  for (int i = 0; i < ACount; ++i) digits += QChar(u'0' + ARandom.bounded(10));
  return digits;
}

// Digits followed by their check digit.
QString WithCheckDigit(const QString& ADigits) { return ADigits + QChar(u'0' + GtinCheckDigit(ADigits)); }

// Two thirds of the numbers (i % 3 != 0) get a correct check digit, and the rest keep a random
// last digit that is right about one time in ten. That gives roughly 1333 + 667 / 10, about 1400
// valid numbers, which is why the floor below is 1200.
TEST(WmsCodeOracle, GtinCheckDigitsAgreeWithStdnum) {
  QRandomGenerator random(4104);
  QStringList numbers;
  for (int i = 0; i < 2000; ++i) {
    const int lengths[] = {8, 12, 13, 14};
    QString number = Digits(random, lengths[i % 4]);
    // Dropping the random last digit before appending the computed one keeps the length at 8, 12,
    // 13 or 14.
    if (i % 3 != 0) number = WithCheckDigit(number.left(number.size() - 1));
    numbers << number;
  }
  QByteArray error;
  // The script prints one line per input number, in input order: the check digit stdnum computes
  // from all but the last digit, then 1 or 0 for validity. So output line i judges numbers[i].
  const QByteArray output = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QStringLiteral("import sys\nfrom stdnum import ean\n"
                                                                          "for n in sys.stdin.read().split():\n"
                                                                          "    print(ean.calc_check_digit(n[:-1]),"
                                                                          " 1 if ean.is_valid(n) else 0)\n")},
                                    numbers.join(u'\n').toLatin1(), error);
  const QStringList lines = QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
  // A different line count means python3 or stdnum failed; its standard error is printed.
  ASSERT_EQ(lines.size(), numbers.size()) << error.toStdString();
  int valid = 0;
  for (qsizetype i = 0; i < numbers.size(); ++i) {
    const QStringList verdict = lines[i].split(u' ');
    EXPECT_EQ(GtinCheckDigit(numbers[i].left(numbers[i].size() - 1)), verdict[0].toInt()) << numbers[i].toStdString();
    EXPECT_EQ(IsGtinCode(numbers[i]), verdict[1] == u"1") << numbers[i].toStdString();
    valid += verdict[1] == u"1";
  }
  // Guards against a generator that produces mostly invalid numbers, which would leave the valid
  // branch barely tested.
  EXPECT_GT(valid, 1200);
}

// zint builds one symbol per input line (--batch) and dumps it to standard output, which is
// ignored. With --werror, a wrong check digit is refused on standard error, so the set of refused
// lines is the judge's verdict.
TEST(WmsCodeOracle, Ean13CheckDigitsAgreeWithZint) {
  QRandomGenerator random(1313);
  QStringList codes;
  for (int i = 0; i < 400; ++i) {
    QString code = WithCheckDigit(Digits(random, 12));
    // Adding 1 + bounded(9), that is 1..9, modulo 10 always changes the digit. For example 7 with
    // a draw of 4 gives (7 + 5) % 10 = 2. So exactly the 200 odd-indexed codes are invalid.
    if (i % 2 == 1) code[12] = QChar(u'0' + (code[12].unicode() - u'0' + 1 + random.bounded(9)) % 10);
    codes << code;
  }
  QByteArray error;
  RunTool(QStringLiteral("zint"), {U("-b"), U("13"), U("--werror"), U("--batch"), U("--dump"), U("-i"), U("-")},
          codes.join(u'\n').toLatin1() + '\n', error);
  const QSet<int> refused = RefusedLines(error);
  // Exactly 200 refusals confirms zint ran and judged every line as expected before codes are
  // compared one by one.
  ASSERT_EQ(refused.size(), 200) << error.toStdString();
  for (qsizetype i = 0; i < codes.size(); ++i)
    EXPECT_EQ(IsGtinCode(codes[i]), !refused.contains(static_cast<int>(i) + 1)) << codes[i].toStdString();
}

// A random element of an AI where the program's table and the published one agree, valid by the
// published rules (real dates, lengths and character sets, check digits of 00 and 410-414) unless
// AFault asks for a wrong GTIN check digit or a wrong fixed length.
TWmsGs1Element RandomElement(QRandomGenerator& ARandom, bool AFault) {
  static const char* const ais[] = {"00", "01", "02", "10", "11", "13", "15", "17", "20", "21", "30", "37",
                                    "3100", "3101", "3102", "3103", "3104", "3105", "400", "410", "411", "412",
                                    "413", "414"};
  const QString ai = U(ais[ARandom.bounded(static_cast<int>(std::size(ais)))]);
  const auto text = [&](int AMax) {
    static const QString chars = U("ABCXYZabcxyz0123456789-./");
    QString value;
    const int length = 1 + ARandom.bounded(AMax);
    for (int i = 0; i < length; ++i) value += chars[ARandom.bounded(static_cast<int>(chars.size()))];
    return value;
  };
  QString value;
  // Each AI gets a value of its published shape. 00 gets 17 digits plus a check digit, 01 and 02
  // get 13 plus one, and 410-414 get 12 plus one. 10 and 21 get 1..8 characters, 20 gets two
  // digits, and 30 and 37 get 1..8 digits. 400 gets up to 10 characters, 3100-3105 get six digits,
  // and the remaining date AIs get a day from 2000-01-01 up to 36499 days later.
  if (ai == u"00") value = WithCheckDigit(Digits(ARandom, 17));
  else if (ai == u"01" || ai == u"02") value = WithCheckDigit(Digits(ARandom, 13));
  else if (ai.size() == 3 && ai.startsWith(u"41")) value = WithCheckDigit(Digits(ARandom, 12));
  else if (ai == u"10" || ai == u"21") value = text(8);
  else if (ai == u"20") value = Digits(ARandom, 2);
  else if (ai == u"30" || ai == u"37") value = Digits(ARandom, 1 + ARandom.bounded(8));
  else if (ai == u"400") value = text(10);
  else if (ai.startsWith(u"310")) value = Digits(ARandom, 6);
  else value = Gs1DateText(QDate(2000, 1, 1).addDays(ARandom.bounded(36500)));
  // A fault changes the check digit of 01/02 half the time; otherwise, for a fixed-length AI, it
  // cuts one character or adds a digit. Variable-length AIs such as 10 stay valid even when AFault
  // is set.
  if (AFault) {
    const int fixed = Gs1FixedDataLength(ai);
    if ((ai == u"01" || ai == u"02") && ARandom.bounded(2) == 0) {
      const int last = value.back().unicode() - u'0';
      value.back() = QChar(u'0' + (last + 1 + ARandom.bounded(9)) % 10);
    } else if (fixed > 0) {
      value = ARandom.bounded(2) == 0 ? value.left(fixed - 1) : value + QChar(u'0' + ARandom.bounded(10));
    }
  }
  return TWmsGs1Element::Make(ai, value);
}

// About a quarter of the elements are faulty, so texts with one to three elements split between
// accepted and refused. Only texts whose data string fits in 36 characters are kept.
TEST(WmsCodeOracle, Gs1VerdictsAgreeWithZint) {
  QRandomGenerator random(1616);
  QStringList texts;
  while (texts.size() < 1500) {
    TWmsGs1Elements elements;
    const int count = 1 + random.bounded(3);
    for (int i = 0; i < count; ++i) elements.append(RandomElement(random, random.bounded(4) == 0));
    const QString text = Gs1HumanText(elements);
    if (Gs1DataString(elements).size() <= 36) texts << text; // within a GS1-128 symbol
  }
  QByteArray error;
  RunTool(QStringLiteral("zint"),
          {U("-b"), U("16"), U("--gs1"), U("--gs1parens"), U("--werror"), U("--batch"), U("--dump"), U("-i"), U("-")},
          texts.join(u'\n').toLatin1() + '\n', error);
  // With no length refusals, every refused line is a verdict on content, which ParseGs1 must
  // match.
  ASSERT_FALSE(error.contains("too long")) << error.toStdString();
  const QSet<int> refused = RefusedLines(error);
  int accepted = 0;
  for (qsizetype i = 0; i < texts.size(); ++i) {
    TWmsGs1Elements elements;
    QString message;
    const bool parsed = ParseGs1(texts[i], elements, message);
    EXPECT_EQ(parsed, !refused.contains(static_cast<int>(i) + 1)) << texts[i].toStdString() << " " << message.toStdString();
    accepted += parsed;
  }
  // Both floors make sure the sample exercises acceptance and refusal, not just one of them.
  EXPECT_GT(accepted, 300);
  EXPECT_GT(refused.size(), 300);
}

// Elements go in in random order. The parse must give back the fixed-length elements first, then
// the variable-length ones, each group in its original order; expected is built that way.
TEST(WmsCodeOracle, DataStringsParseBackFixedLengthFirst) {
  QRandomGenerator random(2121);
  for (int round = 0; round < 2000; ++round) {
    TWmsGs1Elements elements;
    const int count = 1 + random.bounded(5);
    for (int i = 0; i < count; ++i) elements.append(RandomElement(random, false));
    TWmsGs1Elements expected;
    for (const TWmsGs1Element& element : elements)
      if (Gs1FixedDataLength(element.Ai) > 0) expected.append(element);
    for (const TWmsGs1Element& element : elements)
      if (Gs1FixedDataLength(element.Ai) == 0) expected.append(element);
    TWmsGs1Elements parsed;
    QString message;
    const QString data = Gs1DataString(elements);
    // The data string gets a leading Gs1Separator before parsing.
    ASSERT_TRUE(ParseGs1(Gs1Separator + data, parsed, message)) << data.toStdString() << " " << message.toStdString();
    ASSERT_EQ(Gs1HumanText(parsed), Gs1HumanText(expected)) << data.toStdString();
    EXPECT_TRUE(LooksLikeGs1(Gs1Separator + data));
  }
}

// The inputs mix single characters (including a tab, Polish letters and Gs1Separator) with
// fragments of pattern syntax, so malformed fields, braces and date formats occur often.
TEST(WmsCodeOracle, BoundedRandomInputNeverRaises) {
  QRandomGenerator random(777);
  const QString alphabet = U("0123456789()[]{}:.,*/-_ ]CdQ1KODILSCPARTIAWZNGTkoddost\tłżź") + Gs1Separator;
  const QStringList fieldBits = {U("{KOD"), U("{GTIN:"), U("{KODDOST}"), U("{PARTIA:"), U("{WAZNOSC:"), U("{ILOSC:"),
                                 U("{*:"), U("}"), U(":"), U("."), U("RRMMDD"), U("DDMMRRRR"), U("99"), U("3")};
  const auto randomText = [&](int AMax) {
    QString text;
    // bounded(AMax + 1) allows length 0, so empty codes and patterns are included.
    const int length = random.bounded(AMax + 1);
    for (int i = 0; i < length; ++i)
      text += random.bounded(4) == 0 ? fieldBits[random.bounded(static_cast<int>(fieldBits.size()))]
                                     : QString(alphabet[random.bounded(static_cast<int>(alphabet.size()))]);
    return text;
  };
  int patterns = 0;
  for (int round = 0; round < 20000; ++round) {
    const QString code = randomText(40);
    const QString pattern = randomText(16);
    TWmsGs1Elements elements;
    TWmsPatternParts parts;
    TWmsPatternValues values;
    QString message, productCode;
    Currency quantity;
    bool hasQuantity = false;
    // The decimals argument bounded(-2, 12) ranges over -2..11, deliberately outside the 0..4 that
    // validation allows. The second ParseWeightCode always feeds 13 digits to the default weight
    // pattern.
    EXPECT_NO_THROW({
      ParseGs1(code, elements, message);
      LooksLikeGs1(code);
      LooksLikeUnmarkedGs1(code);
      Gs1NetWeight(elements, quantity);
      ParseWeightCode(code, pattern, random.bounded(-2, 12), productCode, quantity, hasQuantity, message);
      ParseWeightCode(Digits(random, 13), U("PP KKKKK WWWWW C"), random.bounded(-2, 12), productCode, quantity,
                      hasQuantity, message);
      if (ParseCodePattern(pattern, parts, message)) {
        ++patterns;
        MatchCodePattern(parts, code, values, message);
      }
    }) << code.toStdString() << " / " << pattern.toStdString();
  }
  // Ensures that enough random patterns compile for MatchCodePattern to actually run.
  EXPECT_GT(patterns, 100);
}

} // namespace

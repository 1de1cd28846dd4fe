/*
 * Checks TFormVersions, which finds the form schema in force for a structure on a date and
 * compares it with the forms the program supports. The result is current, newer form, expired or
 * no form, each with a message. The first test must run before any other use of the register,
 * because it checks that eight threads asking at once build the cached catalogue exactly once.
 * Check works on that built-in catalogue, while CheckForms and SupportStatus take small lists
 * built by Form, so single rules can be shown. LatestPerFile, ApplicableIndex and PeriodText are
 * tested on their own.
 */
#include "jpk/uFormVersions.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "uXmlSchemaTestSupport.h"

#include <latch>
#include <thread>
#include <vector>

namespace {

// Formats a date through TAppDateText, the same formatter the messages use, so expected texts
// match its format.
QString D(int AYear, int AMonth, int ADay) { return TAppDateText::DateText(QDate(AYear, AMonth, ADay)); }

// Builds one catalogue entry. Structure defaults to "X" so a hand-made list forms one structure;
// an empty Structure gives an entry that LatestPerFile drops.
TXmlSchemaFile Form(int AId, const char* AFile, const char* ACode, QDate AFrom, QDate ATo,
                    const char* AStructure = "X") {
  TXmlSchemaFile file;
  file.Id = AId;
  file.FileName = QString::fromUtf8(AFile);
  file.Code = QString::fromUtf8(ACode);
  file.Structure = QString::fromUtf8(AStructure);
  file.ValidFrom = AFrom;
  file.ValidTo = ATo;
  return file;
}

} // namespace

// First in the program: nothing else has built the register yet.
TEST(TFormVersionsTest, EightThreadsAtOnceBuildTheRegisterOnce) {
  // Fails if any earlier code in the process has built the register.
  ASSERT_EQ(TFormVersions::BuildCount(), 0);
  // The latch releases only when all eight threads have arrived, so their CachedMainSchemas calls
  // run at the same time.
  std::latch start(8);
  // Each thread writes only its own slot, and join comes before any read, so no lock is needed.
  std::vector<qsizetype> sizes(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      sizes[i] = TFormVersions::CachedMainSchemas().size();
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(TFormVersions::BuildCount(), 1);
  for (qsizetype size : sizes) EXPECT_EQ(size, 39);
  EXPECT_EQ(TFormVersions::CachedMainSchemas()[0].FileName, QStringLiteral("JPK_V7M_3.xsd"));
  // A later read after the build reuses the cache and does not build again.
  EXPECT_EQ(TFormVersions::BuildCount(), 1);
}

// Rows cover several rules. The code switches at a boundary between two forms. A form missing from
// the supported list gives newer form, with the message worded by period kind. Supporting only a
// newer form gives no form. Structures and supported names match trimmed and regardless of case, a
// supported entry may be a file name, and blank entries are ignored. A date before the first form
// names where the forms begin, and an unknown structure gives no range.
TEST(TFormVersionsTest, ChecksOverTheCatalogue) {
  const QStringList both{QStringLiteral("JPK_MAG (1)"), QStringLiteral("JPK_MAG (2)")};
  const struct {
    const char* Structure;
    QDate Date;
    QStringList Supported;
    TFormPeriodKind Kind;
    TFormVersionStatus Status;
    const char* Code;
    QString Message;
  } cases[] = {
      {"JPK_MAG", QDate(2026, 12, 31), both, fpkDay, fvsCurrent, "JPK_MAG (1)", QString()},
      {"JPK_MAG", QDate(2027, 1, 1), both, fpkDay, fvsCurrent, "JPK_MAG (2)", QString()},
      {"JPK_MAG", QDate(2027, 3, 5), {QStringLiteral("JPK_MAG (1)")}, fpkDay, fvsNewerForm, "JPK_MAG (2)",
       Format(QString::fromUtf8("Dla dnia %s obowiązuje nowy wzór JPK_MAG (2) (od %s), którego ta wersja programu "
                                "nie obsługuje - zaktualizuj program."),
              D(2027, 3, 5), D(2027, 1, 1))},
      {"JPK_MAG", QDate(2027, 3, 5), {QStringLiteral("JPK_MAG (1)")}, fpkMonth, fvsNewerForm, "JPK_MAG (2)",
       Format(QString::fromUtf8("Dla okresu %s obowiązuje nowy wzór JPK_MAG (2) (od okresu %s), którego ta wersja "
                                "programu nie obsługuje - zaktualizuj program."),
              TAppDateText::MonthText(2027, 3), TAppDateText::MonthText(2027, 1))},
      {"JPK_MAG", QDate(2026, 6, 30), {QStringLiteral("JPK_MAG (2)")}, fpkYear, fvsNoForm, "JPK_MAG (1)",
       QString::fromUtf8("Dla roku 2026 obowiązuje wzór JPK_MAG (1), którego program nie obsługuje.")},
      {" jpk_mag ", QDate(2026, 6, 30), {QStringLiteral("  schemat_JPK_MAG(1)_v1-0.XSD "), QStringLiteral(" ")},
       fpkDay, fvsCurrent, "JPK_MAG (1)", QString()},
      {"PIT-36", QDate(2026, 2, 1), {QStringLiteral("PIT-36 (32) 3-1E")}, fpkDay, fvsCurrent, "PIT-36 (32) 3-1E", QString()},
      {"KEDU", QDate(2026, 4, 24), {QStringLiteral("KEDU 5.6")}, fpkDay, fvsCurrent, "KEDU 5.6", QString()},
      {"KEDU", QDate(2026, 4, 25), {QStringLiteral("KEDU 5.7")}, fpkDay, fvsCurrent, "KEDU 5.7", QString()},
      {"JPK_V7M", QDate(2021, 12, 31), {QStringLiteral("JPK_V7M (2)")}, fpkMonth, fvsNoForm, "",
       Format(QString::fromUtf8("Program nie ma wzoru JPK_V7M dla okresu %s (wzory od okresu %s)."),
              TAppDateText::MonthText(2021, 12), TAppDateText::MonthText(2022, 1))},
      {"JPK_V7M", QDate(2021, 12, 31), {QStringLiteral("JPK_V7M (2)")}, fpkDay, fvsNoForm, "",
       Format(QString::fromUtf8("Program nie ma wzoru JPK_V7M dla dnia %s (wzory od %s)."), D(2021, 12, 31),
              D(2022, 1, 1))},
      {" JPK_XYZ ", QDate(2026, 1, 1), {QStringLiteral("A")}, fpkDay, fvsNoForm, "",
       Format(QString::fromUtf8("Program nie ma wzoru JPK_XYZ dla dnia %s."), D(2026, 1, 1))},
  };
  // Every row also checks that IsCurrent agrees with Status and that Structure comes back trimmed.
  for (const auto& c : cases) {
    const TFormVersionCheck check = TFormVersions::Check(QString::fromUtf8(c.Structure), c.Date, c.Supported, c.Kind);
    const std::string what = std::string(c.Structure) + " " + c.Date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(check.Status, c.Status) << what;
    EXPECT_EQ(check.Code, QString::fromUtf8(c.Code)) << what;
    EXPECT_EQ(check.Message(), c.Message) << what;
    EXPECT_EQ(check.IsCurrent(), c.Status == fvsCurrent) << what;
    EXPECT_EQ(check.Structure, QString::fromUtf8(c.Structure).trimmed()) << what;
  }
  // A current check also carries the file and its end date. FirstValidFrom stays empty for this
  // JPK_MAG check, but holds the first form's start for a JPK_V7M check with no supported match.
  const TFormVersionCheck mag = TFormVersions::Check(QStringLiteral("JPK_MAG"), QDate(2026, 5, 1), both, fpkDay);
  EXPECT_EQ(mag.FileName, QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd"));
  EXPECT_EQ(mag.ValidTo, QDate(2026, 12, 31));
  EXPECT_EQ(mag.FirstValidFrom, QDate());
  EXPECT_EQ(TFormVersions::Check(QStringLiteral("JPK_V7M"), QDate(2026, 5, 1), {QStringLiteral("x")}, fpkDay).FirstValidFrom,
            QDate(2022, 1, 1));
}

// The date falls after every form ends. The ended form named is X (3), one of the two ending last,
// and FirstValidFrom is the earliest start of the three.
TEST(TFormVersionsTest, AFormThatEndedIsNamed) {
  const TXmlSchemaFiles forms{Form(0, "a.xsd", "X (1)", QDate(2020, 1, 1), QDate(2021, 6, 30)),
                              Form(0, "b.xsd", "X (2)", QDate(2021, 1, 1), QDate(2022, 3, 31)),
                              Form(0, "c.xsd", "X (3)", QDate(2019, 1, 1), QDate(2022, 3, 31))};
  const TFormVersionCheck check =
      TFormVersions::CheckForms(forms, QStringLiteral("X"), QDate(2022, 4, 1), {QStringLiteral("X (1)")}, fpkDay);
  EXPECT_EQ(check.Status, fvsExpired);
  EXPECT_EQ(check.ExpiredCode, QStringLiteral("X (3)"));
  EXPECT_EQ(check.ExpiredTo, QDate(2022, 3, 31));
  EXPECT_EQ(check.FirstValidFrom, QDate(2019, 1, 1));
  EXPECT_EQ(check.Message(), Format(QString::fromUtf8("Wzór X (3) obowiązuje do %s. Dla dnia %s obowiązuje nowy wzór, "
                                                      "którego ta wersja programu nie obsługuje - zaktualizuj program."),
                                    D(2022, 3, 31), D(2022, 4, 1)));
}

// SupportStatus takes the index of the form in force. If only a later form is supported, the
// result is no form. If only an earlier or unknown one is supported, it is a newer form. A
// supported file name, trimmed and in any case, makes it current.
TEST(TFormVersionsTest, OnlyNewerFormsSupportedIsNoFormAndNoneSupportedIsNewer) {
  const TXmlSchemaFiles forms{Form(0, "a.xsd", "X (1)", QDate(), QDate(2021, 12, 31)),
                              Form(0, "b.xsd", "X (2)", QDate(2022, 1, 1), QDate())};
  EXPECT_EQ(TFormVersions::SupportStatus(forms, 0, {QStringLiteral("X (2)")}), fvsNoForm);
  EXPECT_EQ(TFormVersions::SupportStatus(forms, 1, {QStringLiteral("X (1)")}), fvsNewerForm);
  EXPECT_EQ(TFormVersions::SupportStatus(forms, 1, {QStringLiteral("Y")}), fvsNewerForm);
  EXPECT_EQ(TFormVersions::SupportStatus(forms, 1, {QStringLiteral(" b.XSD ")}), fvsCurrent);
  const TFormVersionCheck check =
      TFormVersions::CheckForms(forms, QStringLiteral("X"), QDate(2020, 5, 5), {QStringLiteral("X (2)")}, fpkDay);
  EXPECT_EQ(check.FirstValidFrom, QDate());
  EXPECT_EQ(check.ValidFrom, QDate());
  const TFormVersionCheck newer =
      TFormVersions::CheckForms(forms, QStringLiteral("X"), QDate(2020, 5, 5), {QStringLiteral("Y")}, fpkDay);
  // With no start date the newer-form message leaves out the "(od ...)" part.
  EXPECT_EQ(newer.Message(),
            Format(QString::fromUtf8("Dla dnia %s obowiązuje nowy wzór X (1), którego ta wersja programu nie obsługuje - "
                                     "zaktualizuj program."),
                   D(2020, 5, 5)));
}

// Entries whose file names differ only in case count as one file, and the one with the higher Id
// is kept; the entry with an empty structure is dropped.
TEST(TFormVersionsTest, LatestPerFileAndApplicableIndex) {
  const TXmlSchemaFiles list{Form(5, "A.xsd", "A new", QDate(2024, 1, 1), QDate()),
                             Form(1, "a.XSD", "A old", QDate(2020, 1, 1), QDate()),
                             Form(0, "L.xsd", "lib", QDate(), QDate(), ""),
                             Form(1, "B.xsd", "B", QDate(2024, 1, 1), QDate()),
                             Form(1, "C.xsd", "C", QDate(2024, 1, 1), QDate())};
  const TXmlSchemaFiles latest = TFormVersions::LatestPerFile(list);
  ASSERT_EQ(latest.size(), 3);
  EXPECT_EQ(latest[0].Code, QStringLiteral("B"));
  EXPECT_EQ(latest[1].Code, QStringLiteral("C"));
  EXPECT_EQ(latest[2].Code, QStringLiteral("A new"));
  // All three start on the same day. After that day the index is 2, the last of them; before it,
  // -1.
  EXPECT_EQ(TFormVersions::ApplicableIndex(latest, QDate(2025, 1, 1)), 2);
  EXPECT_EQ(TFormVersions::ApplicableIndex(latest, QDate(2023, 12, 31)), -1);
  EXPECT_EQ(TFormVersions::PeriodText(fpkYear, QDate(2026, 3, 1)), QStringLiteral("roku 2026"));
  EXPECT_EQ(TFormVersions::PeriodText(fpkDay, QDate(2026, 3, 1)), D(2026, 3, 1));
}

// An empty list, or one holding only blanks, throws EArgumentException. The message keeps the
// structure untrimmed, so its leading blank shows as a double space.
TEST(TFormVersionsTest, ABlankSupportedListIsAnError) {
  for (const QStringList& blank : {QStringList(), QStringList({QStringLiteral("  "), QString()})})
    EXPECT_EQ(MessageOf<EArgumentException>(
                  [&] { TFormVersions::Check(QStringLiteral(" JPK_MAG"), QDate(2026, 1, 1), blank, fpkDay); }),
              QString::fromUtf8("Sprawdzenie wzoru  JPK_MAG wymaga listy wzorów obsługiwanych przez program."));
}

/*
 * Tests the checks made before a JPK_MAG file is written. SubjectOf derives the subject from the
 * company record. CheckSubject reports the first problem of a subject for a structure version.
 * Check lists every issue of a whole TStockJpkMagData in a fixed order, each with its kind.
 * ValidSubject and ValidData pass every check; each case changes one or a few fields and compares
 * the exact message text, where an empty text means no problem.
 */
#include "jpk/uStockJpkMagBuilder.h"

#include "uStockJpkMagTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

class StockJpkMagCheck : public TJpkMagTest {};

// Polish subject accepted in both versions; each case below starts from a fresh copy and changes
// only what it tests.
TStockJpkMagSubject ValidSubject() {
  TStockJpkMagSubject S;
  // These digits pass the NIP check, while the same digits ending in 9 fail it.
  S.Nip = QStringLiteral("1234563218");
  S.FullName = QStringLiteral("Alfa Sp. z o.o.");
  S.TaxOfficeCode = QStringLiteral("1471");
  S.CountryCode = QStringLiteral("PL");
  S.Province = QStringLiteral("mazowieckie");
  S.District = QStringLiteral("Warszawa");
  S.Commune = QStringLiteral("Warszawa");
  S.Street = U("Długa");
  S.HouseNumber = QStringLiteral("5");
  S.FlatNumber = QStringLiteral("3");
  S.City = QStringLiteral("Warszawa");
  S.PostCode = QStringLiteral("00-950");
  S.PostOffice = QStringLiteral("Warszawa");
  return S;
}

// Structure (1) data created on 2.04.2026 for March 2026 with one document, so Check returns no
// issue at all.
TStockJpkMagData ValidData() {
  TStockJpkMagData Data;
  Data.Version = jmv1;
  Data.CreatedAt = QDateTime(QDate(2026, 4, 2), QTime(10, 30));
  Data.DateFrom = QDate(2026, 3, 1);
  Data.DateTo = QDate(2026, 3, 31);
  Data.Subject = ValidSubject();
  Data.Warehouse = U("Magazyn główny");
  TStockJpkMagDocument Document;
  Document.Lines = {TStockJpkMagLine{"T", "T", "szt.", C("1"), C("1"), C("1")}};
  Data.Documents = {Document};
  return Data;
}

// A string of ACount letters x, used to probe each length limit at the maximum and one past it.
QString X(int ACount) { return QString(ACount, u'x'); }

} // namespace

TEST_F(StockJpkMagCheck, SubjectOfTheFirm) {
  TCompany Firm;
  InitCompany(Firm, ckBusiness);
  Firm.Name = QStringLiteral("  Alfa Sp. z o.o. ");
  // SubjectOf removes the dashes in the NIP and the spaces around every text field.
  Firm.Nip = QStringLiteral("123-456-32-18");
  Firm.Regon = QStringLiteral(" 123456785 ");
  Firm.Voivodeship = QStringLiteral(" mazowieckie");
  Firm.County = QStringLiteral("Warszawa ");
  Firm.Commune = QStringLiteral(" Warszawa ");
  Firm.AddressLine1 = U(" ul. Długa 5/3 ");
  Firm.AddressLine2 = QStringLiteral(" 00-950 Warszawa ");
  // The company record has no tax office code, so the subject's stays empty for the user to
  // choose; the country is set to PL.
  const TStockJpkMagSubject Subject = TStockJpkMagBuilder::SubjectOf(Firm);
  EXPECT_EQ(Subject.Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(Subject.FullName, QStringLiteral("Alfa Sp. z o.o."));
  EXPECT_EQ(Subject.Regon, QStringLiteral("123456785"));
  EXPECT_TRUE(Subject.TaxOfficeCode.isEmpty());
  EXPECT_EQ(Subject.CountryCode, QStringLiteral("PL"));
  EXPECT_EQ(Subject.Province, QStringLiteral("mazowieckie"));
  EXPECT_EQ(Subject.District, QStringLiteral("Warszawa"));
  EXPECT_EQ(Subject.Commune, QStringLiteral("Warszawa"));
  EXPECT_EQ(Subject.PostCode, QStringLiteral("00-950"));
  EXPECT_EQ(Subject.City, QStringLiteral("Warszawa"));
  EXPECT_EQ(Subject.PostOffice, QStringLiteral("Warszawa"));

  struct TStreetCase {
    const char* Line;
    const char* Street, *House, *Flat;
  };
  // The first address line is split into street, house and flat. The prefixes ul. and ULICA are
  // dropped, while Al. stays part of the name. The flat follows /, m. or lok., a comma also ends
  // the street, and a line without a number gives only a street.
  const TStreetCase Streets[] = {
      {"ul. Długa 5/3", "Długa", "5", "3"},
      {"Rynek 10 m. 4", "Rynek", "10", "4"},
      {"Kwiatowa", "Kwiatowa", "", ""},
      {"ULICA Polna 12a lok. 7", "Polna", "12a", "7"},
      {"Al. Jana Pawła II, 15", "Al. Jana Pawła II", "15", ""},
      {"Kwiatowa 5 / 12B", "Kwiatowa", "5", "12B"},
  };
  for (const TStreetCase& Case : Streets) {
    SCOPED_TRACE(Case.Line);
    Firm.AddressLine1 = U(Case.Line);
    const TStockJpkMagSubject S = TStockJpkMagBuilder::SubjectOf(Firm);
    EXPECT_EQ(S.Street, U(Case.Street));
    EXPECT_EQ(S.HouseNumber, U(Case.House));
    EXPECT_EQ(S.FlatNumber, U(Case.Flat));
  }
  // A post code is taken only in the form 00-000 followed by the city; otherwise the whole line is
  // the city. In each case the post office is set to the city.
  const std::tuple<const char*, const char*, const char*> Cities[] = {
      {"00-950 Warszawa", "00-950", "Warszawa"},
      {"Warszawa", "", "Warszawa"},
      {"00950 Warszawa", "", "00950 Warszawa"},
  };
  for (const auto& [Line, PostCode, City] : Cities) {
    Firm.AddressLine2 = U(Line);
    const TStockJpkMagSubject S = TStockJpkMagBuilder::SubjectOf(Firm);
    EXPECT_EQ(S.PostCode, U(PostCode)) << Line;
    EXPECT_EQ(S.City, U(City)) << Line;
    EXPECT_EQ(S.PostOffice, U(City)) << Line;
  }
}

TEST_F(StockJpkMagCheck, SubjectStepByStep) {
  using TChange = std::function<void(TStockJpkMagSubject&)>;
  struct TCase {
    const char* Name;
    TStockJpkMagVersion Version;
    TChange Change;
    const char* Expected;
  };
  // Only the first problem is returned, so cases that break several fields reveal the order of the
  // checks. NIP comes before name and province, province before city, city before post code, and
  // street before flat.
  const char* const Nip = "NIP podmiotu jest pusty albo niepoprawny - JPK_MAG wymaga NIP firmy (dane firmy).";
  const char* const Office = "Wybierz urząd skarbowy z listy (kod - 4 cyfry; zakładka „Podmiot”).";
  const char* const PostCode = "Kod pocztowy podmiotu w postaci 00-000 (zakładka „Podmiot”).";
  const char* const Country = "Kod kraju podmiotu - dwie wielkie litery (np. DE).";
  // Structure (2) accepts this German address without province, district and commune, and with a
  // post code not in the form 00-000.
  const auto Foreign = [](TStockJpkMagSubject& S) {
    S.CountryCode = QStringLiteral("DE");
    S.Province.clear();
    S.District.clear();
    S.Commune.clear();
    S.PostCode = QStringLiteral("10115");
    S.City = QStringLiteral("Berlin");
  };
  // Limits shown: full name 240, district 36, house number 9, street 65, flat 10, foreign post
  // code 8, and post office 56 in structure (1) only. The tax office code must be four digits
  // after trimming, and the country code two capital letters.
  const TCase Cases[] = {
      {"valid (1)", jmv1, [](TStockJpkMagSubject&) {}, ""},
      {"valid (2)", jmv2, [](TStockJpkMagSubject&) {}, ""},
      {"empty NIP", jmv1, [](TStockJpkMagSubject& S) { S.Nip.clear(); }, Nip},
      {"NIP check digit", jmv1, [](TStockJpkMagSubject& S) { S.Nip = QStringLiteral("1234563219"); }, Nip},
      {"NIP before all else", jmv1, [](TStockJpkMagSubject& S) { S.Nip.clear(); S.FullName.clear(); S.Province.clear(); }, Nip},
      {"no name", jmv1, [](TStockJpkMagSubject& S) { S.FullName = QStringLiteral("  "); }, "Podaj pełną nazwę podmiotu (zakładka „Podmiot”)."},
      {"name of 240", jmv1, [](TStockJpkMagSubject& S) { S.FullName = X(240); }, ""},
      {"name of 241", jmv1, [](TStockJpkMagSubject& S) { S.FullName = X(241); }, "Pole „pełną nazwę” podmiotu może mieć najwyżej 240 znaków."},
      {"office of 3", jmv1, [](TStockJpkMagSubject& S) { S.TaxOfficeCode = QStringLiteral("147"); }, Office},
      {"office with a letter", jmv1, [](TStockJpkMagSubject& S) { S.TaxOfficeCode = QStringLiteral("14a1"); }, Office},
      {"office trimmed", jmv1, [](TStockJpkMagSubject& S) { S.TaxOfficeCode = QStringLiteral(" 1471 "); }, ""},
      {"no province", jmv1, [](TStockJpkMagSubject& S) { S.Province.clear(); S.City.clear(); }, "Podaj województwo podmiotu (zakładka „Podmiot”)."},
      {"district of 37", jmv1, [](TStockJpkMagSubject& S) { S.District = X(37); }, "Pole „powiat” podmiotu może mieć najwyżej 36 znaków."},
      {"no commune", jmv1, [](TStockJpkMagSubject& S) { S.Commune.clear(); }, "Podaj gminę podmiotu (zakładka „Podmiot”)."},
      {"no house", jmv1, [](TStockJpkMagSubject& S) { S.HouseNumber.clear(); }, "Podaj numer domu podmiotu (zakładka „Podmiot”)."},
      {"house of 10", jmv1, [](TStockJpkMagSubject& S) { S.HouseNumber = X(10); }, "Pole „numer domu” podmiotu może mieć najwyżej 9 znaków."},
      {"no city", jmv1, [](TStockJpkMagSubject& S) { S.City.clear(); S.PostCode.clear(); }, "Podaj miejscowość podmiotu (zakładka „Podmiot”)."},
      {"post code", jmv1, [](TStockJpkMagSubject& S) { S.PostCode = QStringLiteral("00950"); }, PostCode},
      {"post office of 57 in (1)", jmv1, [](TStockJpkMagSubject& S) { S.PostOffice = X(57); }, "Pole „poczta” podmiotu może mieć najwyżej 56 znaków."},
      {"post office of 57 in (2)", jmv2, [](TStockJpkMagSubject& S) { S.PostOffice = X(57); }, ""},
      {"street of 66", jmv2, [](TStockJpkMagSubject& S) { S.Street = X(66); S.FlatNumber = X(11); }, "Pole „ulica” podmiotu może mieć najwyżej 65 znaków."},
      {"flat of 11", jmv2, [](TStockJpkMagSubject& S) { S.FlatNumber = X(11); }, "Pole „numer lokalu” podmiotu może mieć najwyżej 10 znaków."},
      {"no street, no flat", jmv1, [](TStockJpkMagSubject& S) { S.Street.clear(); S.FlatNumber.clear(); }, ""},
      {"foreign in (1)", jmv1, Foreign, "JPK_MAG (1) przyjmuje tylko adres polski podmiotu - wpisz kraj PL albo wybierz JPK_MAG (2)."},
      {"foreign in (2)", jmv2, Foreign, ""},
      {"de", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.CountryCode = QStringLiteral("de"); }, Country},
      {"DEU", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.CountryCode = QStringLiteral("DEU"); }, Country},
      {"foreign without city", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.City.clear(); }, "Podaj miejscowość podmiotu (zakładka „Podmiot”)."},
      {"foreign post code of 9", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.PostCode = X(9); }, "Pole „kod pocztowy” podmiotu może mieć najwyżej 8 znaków."},
      {"foreign without house", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.HouseNumber.clear(); S.PostCode.clear(); }, ""},
      {"foreign house of 10", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.HouseNumber = X(10); }, "Pole „numer domu” podmiotu może mieć najwyżej 9 znaków."},
      {"foreign flat of 11", jmv2, [&](TStockJpkMagSubject& S) { Foreign(S); S.FlatNumber = X(11); }, "Pole „numer lokalu” podmiotu może mieć najwyżej 10 znaków."},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TStockJpkMagSubject Subject = ValidSubject();
    Case.Change(Subject);
    // A Polish address needs a house number but may leave street and flat empty; a foreign one may
    // also leave house number and post code empty.
    EXPECT_EQ(TStockJpkMagBuilder::CheckSubject(Subject, Case.Version), U(Case.Expected));
  }
}

TEST_F(StockJpkMagCheck, IssuesOfTheDataInOrder) {
  // Valid data yields an empty list, not merely a list without errors.
  EXPECT_TRUE(TStockJpkMagBuilder::Check(ValidData()).isEmpty());

  TStockJpkMagData Data = ValidData();
  TStockJpkMagCount Count;
  Count.Number = QStringLiteral("INW 1/2026");
  Count.Date = QDate(2026, 3, 31);
  TStockJpkMagCount Host = Count;
  Host.Number = QStringLiteral("SPIS 7");
  // SPIS 7 ends before it starts and is listed as lacking times, while INW 2/2026 with equal start
  // and end passes.
  Host.CountStart = QDateTime(QDate(2026, 3, 31), QTime(12, 0));
  Host.CountEnd = QDateTime(QDate(2026, 3, 31), QTime(11, 0));
  TStockJpkMagCount Timed = Count;
  Timed.Number = QStringLiteral("INW 2/2026");
  Timed.CountStart = Timed.CountEnd = QDateTime(QDate(2026, 3, 31), QTime(11, 0));
  Data.Inventories = {Count, Timed, Host};
  Data.Documents.clear();
  Data.Subject.Nip.clear();
  Data.DateFrom = QDate();
  Data.Warehouse = QStringLiteral(" \t ");
  // Created in March 2027 with structure (1), which brings a version warning.
  Data.CreatedAt = QDateTime(QDate(2027, 3, 1), QTime(0, 5));
  const QString NoTimes = U("Spisy bez początku albo końca spisu (2): INW 1/2026 z dnia 31.03.2026; SPIS 7 z dnia "
                            "31.03.2026. Sekcja INW wymaga daty i godziny spisu - uzupełnij je na zakładce „Inwentaryzacje” "
                            "(pola „Początek spisu” i „Koniec spisu”, „Zapisz godziny spisu”); plik nie powstaje.");
  const QString Subject = U("NIP podmiotu jest pusty albo niepoprawny - JPK_MAG wymaga NIP firmy (dane firmy).");
  const QString Period = U("Podaj okres pliku (Od i Do) - JPK_MAG obejmuje okres wskazany w żądaniu organu.");
  const QString Warehouse = U("Wybierz magazyn - JPK_MAG dotyczy jednego magazynu.");
  const QString Version = U("Plik w strukturze JPK_MAG (1), a w dniu wytworzenia (01.03.2027) obowiązuje JPK_MAG (2) - "
                            "przekaż strukturę wskazaną w żądaniu organu.");
  const QString Empty = U("Brak dokumentów magazynu w okresie - plik bez dokumentów (tylko nagłówek i podmiot).");
  TStockJpkMagIssues Issues = TStockJpkMagBuilder::Check(Data);
  // Issues come in a fixed order: counts without times, subject, period, warehouse, version. The
  // empty-documents warning is absent while counts are present.
  EXPECT_EQ(JpkMagIssueTexts(Issues), QStringList({NoTimes, Subject, Period, Warehouse, Version}));
  // The first four are errors and the version mismatch is only a warning.
  EXPECT_EQ(JpkMagIssueKinds(Issues), QStringList({U("Błąd"), U("Błąd"), U("Błąd"), U("Błąd"), "Uwaga"}));

  Data.Inventories.clear();
  Issues = TStockJpkMagBuilder::Check(Data);
  // Without counts the empty-documents warning appears last and three errors remain.
  EXPECT_EQ(JpkMagIssueTexts(Issues), QStringList({Subject, Period, Warehouse, Version, Empty}));
  EXPECT_EQ(JpkMagErrorCount(Issues), 3);

  // The other way round: structure (2) made in 2026.
  Data = ValidData();
  Data.Version = jmv2;
  EXPECT_EQ(JpkMagIssueTexts(TStockJpkMagBuilder::Check(Data)),
            QStringList({U("Plik w strukturze JPK_MAG (2), a w dniu wytworzenia (02.04.2026) obowiązuje JPK_MAG (1) - "
                           "przekaż strukturę wskazaną w żądaniu organu.")}));
}

TEST_F(StockJpkMagCheck, PeriodOfTheFile) {
  struct TCase {
    TStockJpkMagVersion Version;
    QDate From, To;
    const char* Expected;
  };
  const char* const Missing = "Podaj okres pliku (Od i Do) - JPK_MAG obejmuje okres wskazany w żądaniu organu.";
  // Structure (1) allows dates up to 31.12.2030 and (2) up to 31.12.2050, and 31.12.1899 fails in
  // (1) while 1.1.1900 passes. From after To is an error, equal dates are fine, and a missing date
  // on either side gives the same message.
  const TCase Cases[] = {
      {jmv1, QDate(2026, 1, 1), QDate(2031, 1, 31), "Okres pliku poza zakresem dat struktury JPK_MAG (1) (do 31.12.2030)."},
      {jmv2, QDate(2026, 1, 1), QDate(2031, 1, 31), ""},
      {jmv1, QDate(2026, 1, 1), QDate(2030, 12, 31), ""},
      {jmv2, QDate(2026, 1, 1), QDate(2051, 1, 1), "Okres pliku poza zakresem dat struktury JPK_MAG (2) (do 31.12.2050)."},
      {jmv1, QDate(1899, 12, 31), QDate(2026, 1, 31), "Okres pliku poza zakresem dat struktury JPK_MAG (1) (do 31.12.2030)."},
      {jmv1, QDate(1900, 1, 1), QDate(2026, 1, 31), ""},
      {jmv1, QDate(2026, 2, 1), QDate(2026, 1, 31), "Data „Od” okresu pliku jest późniejsza niż data „Do”."},
      {jmv1, QDate(2026, 1, 31), QDate(2026, 1, 31), ""},
      {jmv1, QDate(), QDate(2026, 1, 31), Missing},
      {jmv1, QDate(2026, 1, 1), QDate(), Missing},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.From.toString().toStdString() << " - " << Case.To.toString().toStdString());
    TStockJpkMagData Data = ValidData();
    Data.Version = Case.Version;
    // The creation date matches the version so no version warning mixes into the expected list.
    Data.CreatedAt = QDateTime(Case.Version == jmv1 ? QDate(2026, 4, 2) : QDate(2027, 4, 2), QTime(9, 0));
    Data.DateFrom = Case.From;
    Data.DateTo = Case.To;
    // An empty expected text stands for no issue.
    const QStringList Expected = *Case.Expected ? QStringList{U(Case.Expected)} : QStringList();
    EXPECT_EQ(JpkMagIssueTexts(TStockJpkMagBuilder::Check(Data)), Expected);
  }
}

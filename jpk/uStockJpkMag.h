#pragma once
// The JPK_MAG warehouse control file as data: its two structure versions and what differs between them,
// the documents and stock counts it holds, the firm as its subject, the list of problems found while it
// is made, and the two hooks through which a host program sharing the database adds invoice data and
// stock counts of its own. Pure functions only: no database.
#include "common/uCurrency.h"
#include "common/uException.h"
#include "stock/uStockDocument.h"
#include "stock/uStockInventory.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

VARENTA_DECLARE_EXCEPTION(EStockJpkMagError, Exception);

enum TStockJpkMagVersion { jmv1, jmv2 };
enum TStockJpkMagSection { jmsPZ, jmsPW, jmsWZ, jmsRW, jmsMM, jmsMMWE, jmsMMWY };
using TStockJpkMagSections = QList<TStockJpkMagSection>;
// The stock-keeping method; its number is the ordinal + 1.
enum TStockJpkMagMethod { jmmQuantityValue, jmmQuantity, jmmValue, jmmCostAtPurchase };
// jcsInventory: a stocktaking of this program; jcsProgram: a count supplied by the host.
enum TStockJpkMagCountSource { jcsInventory, jcsProgram };
enum TStockJpkMagCountState { jcstInFile, jcstNoTimes, jcstOpen, jcstDuplicate, jcstNoLines };

// The firm as the file's subject.
struct TStockJpkMagSubject {
  QString Nip;           // digits only
  QString FullName;
  QString Regon;
  QString TaxOfficeCode; // four digits
  QString CountryCode;   // two letters; empty: Poland
  QString Province;
  QString District;
  QString Commune;
  QString Street;
  QString HouseNumber;
  QString FlatNumber;
  QString City;
  QString PostCode;
  QString PostOffice;

  // The trimmed country code is empty or "PL" in any case.
  bool IsPolish() const;
};

// What the invoice hook returns.
struct TStockJpkMagInvoice {
  QString Number;
  QDate Date;
  QString KsefNumber;
  QString PartyName;
};

// One row of a document in the file; quantity and value positive in the section's own direction.
struct TStockJpkMagLine {
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency Quantity;
  Currency Price;
  Currency Value;
};
using TStockJpkMagLines = QList<TStockJpkMagLine>;

// One stock document as it goes into one section; a transfer or an assembly gives two of them.
struct TStockJpkMagDocument {
  TStockJpkMagSection Section = jmsPZ;
  int32_t DocumentId = 0;
  TStockDocumentKind Kind = sdkReceipt;
  QString Number;
  QDate Date;
  QString Party;
  QString InvoiceNumber;
  QDate InvoiceDate; // invalid: none
  QString KsefNumber;
  QString FromPlace;
  QString ToPlace;
  TStockJpkMagLines Lines;

  bool IsReceipt() const;
  // Exact sums over the lines.
  Currency Value() const;
  Currency Quantity() const;
};
using TStockJpkMagDocuments = QList<TStockJpkMagDocument>;

// One problem found; an error stops the file, a warning does not.
struct TStockJpkMagIssue {
  bool IsError = false;
  QString Text;
};
using TStockJpkMagIssues = QList<TStockJpkMagIssue>;

struct TStockJpkMagCountLine {
  int32_t ProductId = 0; // 0 or less: not an item of the catalogue
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency Quantity;     // counted
  Currency Price;

  // Quantity * Price to 2 decimals: the only rounding of these records.
  Currency Value() const;
};
using TStockJpkMagCountLines = QList<TStockJpkMagCountLine>;

struct TStockJpkMagCount;
using TStockJpkMagCounts = QList<TStockJpkMagCount>;

// One stocktaking or host count of the period.
struct TStockJpkMagCount {
  TStockJpkMagCountSource Source = jcsInventory;
  int32_t Id = 0;
  QString Number;
  QDate Date;
  QDateTime CountStart; // invalid: not set
  QDateTime CountEnd;
  bool Closed = false;
  QString Description;
  int32_t Version = 0;  // the stored row version of a stocktaking
  TStockJpkMagCountLines Lines;
  int32_t SkippedLines = 0; // host count lines without an item of the catalogue
  TStockJpkMagCountState State = jcstInFile;
  QString DuplicateOf;  // the number of the stocktaking of the same day

  // Both times set and the start not after the end.
  bool HasTimes() const;
  Currency Value() const;
  // Id for a stocktaking, -Id for a host count: one key space for both.
  int32_t Key() const;
  // "INW 3/2026 z dnia 31.03.2026".
  QString Caption() const;
  QString StateText() const;

  static TStockJpkMagCount FromInventory(const TStockInventory& AInventory);
};

// Everything a file is written from.
struct TStockJpkMagData {
  TStockJpkMagVersion Version = jmv1;
  QDateTime CreatedAt;
  QDate DateFrom;
  QDate DateTo;
  TStockJpkMagSubject Subject;
  QString Warehouse;     // display text
  QString WarehouseCode; // empty for the main warehouse
  TStockJpkMagMethod Method = jmmQuantityValue;
  TStockJpkMagDocuments Documents; // in file order
  TStockJpkMagCounts Inventories;  // the counts of the INW section
};

// Invoice data from the host: asked for ssSalesInvoice and ssPurchaseInvoice only, with the record
// cleared; true when the invoice was found.
using TStockJpkMagInvoiceFunc =
    std::function<bool(TStockSource ASource, int32_t AInvoiceId, TStockJpkMagInvoice& AInvoice)>;

// Stock counts kept by the host. A failure is an exception.
class IStockJpkMagCounts {
public:
  static constexpr const char* InterfaceId = "{5C1F8E2A-7B3D-4E61-9A0C-2D84F6B1E3A7}";
  virtual ~IStockJpkMagCounts() = default;
  // The counts of the warehouse in the period, with Source jcsProgram.
  virtual TStockJpkMagCounts Counts(int32_t AWarehouseId, const QDate& AFrom, const QDate& ATo) = 0;
  virtual bool CanSaveCountTimes(const TStockJpkMagCount& ACount) = 0;
  // Stores the count's CountStart and CountEnd, or raises.
  virtual void SaveCountTimes(const TStockJpkMagCount& ACount, const QString& AUserName) = 0;
};
using TStockJpkMagCountsPtr = std::shared_ptr<IStockJpkMagCounts>;

// Structure versions.
int JpkMagVersionNumber(TStockJpkMagVersion AVersion);
QString JpkMagVersionText(TStockJpkMagVersion AVersion); // "JPK_MAG (1)"
QString JpkMagSchemaVersion(TStockJpkMagVersion AVersion);
QString JpkMagSchemaFileName(TStockJpkMagVersion AVersion);
// Target namespaces the official files declare: the structure, and the common types (prefix "etd").
QString JpkMagNamespace(TStockJpkMagVersion AVersion);
QString JpkMagTypesNamespace(TStockJpkMagVersion AVersion);
QDate JpkMagLastPeriodDay(TStockJpkMagVersion AVersion);
// "JPK_MAG (1) - do 31.12.2026", "JPK_MAG (2) - od 01.01.2027".
QString JpkMagVersionCaption(TStockJpkMagVersion AVersion);
// The version's sections in file order.
TStockJpkMagSections JpkMagSections(TStockJpkMagVersion AVersion);
// One INW element per stock count: structure (2) only.
bool JpkMagHasInventorySection(TStockJpkMagVersion AVersion);
// The main schema, then the files it needs in the order they are found (breadth first).
QStringList JpkMagSchemaFiles(TStockJpkMagVersion AVersion);
// The first day of structure (2).
QDate JpkMagSwitchDate();
// By whole days: any time of the switch day already gives jmv2; an invalid value gives jmv1.
TStockJpkMagVersion JpkMagVersionForDate(const QDateTime& AValue);
TStockJpkMagVersion JpkMagVersionForDate(const QDate& ADay);
// The form codes this program can produce.
QStringList JpkMagVersionCodes();

// Sections, methods and count states. Texts are empty for a value outside the enumeration.
QString JpkMagSectionCode(TStockJpkMagSection ASection);
QString JpkMagSectionText(TStockJpkMagSection ASection);
// PZ, PW and MMWE: goods come in.
bool JpkMagIsReceiptSection(TStockJpkMagSection ASection);
int JpkMagMethodNumber(TStockJpkMagMethod AMethod);
QString JpkMagMethodText(TStockJpkMagMethod AMethod);
// Raises EStockJpkMagError "Nieznana metoda ewidencji magazynu: %d." outside 1..4.
TStockJpkMagMethod JpkMagMethodOf(int ANumber);

// Issue lists: appended to in order, never sorted.
void AddJpkMagError(TStockJpkMagIssues& AIssues, const QString& AText);
void AddJpkMagWarning(TStockJpkMagIssues& AIssues, const QString& AText);
int JpkMagErrorCount(const TStockJpkMagIssues& AIssues);
bool JpkMagHasErrors(const TStockJpkMagIssues& AIssues);
// "Błąd" or "Uwaga" per issue; and the texts: the two columns of the window's list.
QStringList JpkMagIssueKinds(const TStockJpkMagIssues& AIssues);
QStringList JpkMagIssueTexts(const TStockJpkMagIssues& AIssues);

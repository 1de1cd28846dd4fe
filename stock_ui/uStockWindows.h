#pragma once
// The table of the eight catalogue and stock windows the main window offers: their keys, ribbon
// captions, hints, titles, icons and the right that guards each. The main window creates one table,
// lets it put a ribbon button per window on a ribbon group, hands it the session after every login or
// firm change and opens the windows through it by key. Before a window opens the table checks the
// connection, the firm, the product repository and the user's right and shows the first problem in an
// error dialog titled with the window's title. Windows open through TAppMdi under the entry's key, so a
// second open brings the open window to the front.
//
// Each window's factory is registered with SetCreateForm by the unit that builds the window; an entry
// without a factory gets no ribbon button and does not open. The hooks (parties, purchase invoices,
// invoicing, the prepare veto, ...) are for a host program that shares the database; this program sets
// only the connected test, and every window works without the others.
#include "firms/uCompany.h"
#include "jpk/uStockJpkMag.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock/uStockOrder.h"
#include "stock/uStockPurchase.h"
#include "ui/uAppIcons.h"
#include "users/uUser.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class TAppBar;
class TAppBarButton;
class TAppBarManager;
class TProductRepository;
class TStockWindows;

// The area of a window, handed to the prepare hook.
enum TStockWindowLevel { swlCatalog, swlStock, swlTrade };

// Builds the window of an entry (without owner, not yet shown); may return none.
using TStockWindowCreateFunc = std::function<QWidget*(TStockWindows& AWindows)>;

struct TStockWindowEntry {
  QString Key;            // unique without regard to case; also the window manager's key
  QString Caption;        // of the ribbon button
  QString Hint;           // of the ribbon button when the host provides invoices
  QString StandaloneHint; // when it does not; empty: Hint
  QString Title;          // of the error dialogs of the checks
  TAppIcon Icon = aiDefault;
  QString FunctionCode;   // the program function whose right guards the window
  TUserPermission Permission = upView;
  TStockWindowLevel Level = swlCatalog;
  const QMetaObject* FormClass = nullptr; // the class of the window built; none until registered
  TStockWindowCreateFunc CreateForm;      // none until registered
};
using TStockWindowEntries = QList<TStockWindowEntry>;

// Hooks of a host program.
using TStockConnectedFunc = std::function<bool()>;
using TStockTodayFunc = std::function<QDate()>;
using TStockPartiesFunc = std::function<QList<TStockParty>()>;
// The host's purchase invoices, or none.
using TStockPurchaseSourceFunc = std::function<TStockPurchaseSourcePtr()>;
// Invoices external issues; true when an invoice (final or draft) was saved, its number empty for a draft.
using TStockInvoicingFunc = std::function<bool(const TStockDocuments& AIssues, QString& AInvoiceNumber)>;
// Invoices an order; true when an invoice (final or draft) was saved.
using TStockOrderInvoicingFunc =
    std::function<bool(const TStockOrder& AOrder, const TStockSourceItems& AItems, QString& AInvoiceNumber)>;
using TStockTaxOfficeFunc = std::function<QString()>;
// A veto before a window is built: false refuses, with AMessage filled or left empty.
using TStockPrepareFunc = std::function<bool(TStockWindowLevel ALevel, QString& AMessage)>;
// Shows the message of a refused check in place of the error dialog.
using TStockErrorDisplayFunc = std::function<void(const QString& AMessage, const QString& ATitle)>;

class TStockWindows : public QObject {
  Q_OBJECT
public:
  explicit TStockWindows(QObject* AOwner = nullptr);
  ~TStockWindows() override;

  // A new copy of the table, in the order of the ribbon buttons; without factories.
  static TStockWindowEntries Entries();
  // The entry of the key (letter case ignored) from a new copy of the table; a cleared entry and false
  // when there is none.
  static bool Find(const QString& AKey, TStockWindowEntry& AEntry);

  // This table's entries, with the factories registered so far.
  const TStockWindowEntries& Items() const { return FEntries; }
  // Registers (an empty function removes) the factory of a key and the class of the window it builds.
  // Raises EProductError "Nieznane okno magazynu: %s." for a key not in the table.
  void SetCreateForm(const QString& AKey, TStockWindowCreateFunc ACreateForm, const QMetaObject* AFormClass = nullptr);
  bool HasCreateForm(const QString& AKey) const;

  // Stores the repository (not owned; may be none) and copies of the firm and the user.
  void SetSession(TProductRepository* AProducts, const TCompany& ACompany, const TUser& AUser);
  TProductRepository* Products() const { return FProducts; }
  const TCompany& Company() const { return FCompany; }
  const TUser& User() const { return FUser; }
  bool HasCompany() const;
  bool IsConnected() const;
  QDate Today() const;
  // The user's rights on the goods functions.
  TProductAccess Access() const;
  QString HintOf(const TStockWindowEntry& AEntry) const;
  // The first problem that keeps the entry's window closed; empty when none.
  QString CheckEntry(const TStockWindowEntry& AEntry) const;

  // Opens the window of the key, or brings the open one to the front. False, after showing why, when a
  // check refuses or the window does not exist yet. Raises EProductError "Nieznane okno magazynu: %s."
  // for a key not in the table; what the factory raises passes on.
  bool Open(const QString& AKey);
  // The checks with the prepare hook, then the factory; the new window (not registered with TAppMdi) or
  // none after showing why.
  QWidget* CreateWindow(const QString& AKey);

  // One large button per entry with a factory, in table order, linked into ABar. Raises
  // EArgumentNilException without a bar manager or a bar.
  std::vector<TAppBarButton*> AddButtons(TAppBarManager* AManager, TAppBar* ABar);
  // The button of the key; none for a key not in the table, an entry without a button or a freed button.
  TAppBarButton* ButtonOf(const QString& AKey) const;
  // A click of a ribbon button: opens the entry of the button's tag; anything else is ignored.
  void ButtonClick(QObject* ASender);

  // Hooks; this program sets only SetConnected.
  void SetConnected(TStockConnectedFunc AConnected) { FConnected = std::move(AConnected); }
  void SetToday(TStockTodayFunc AToday) { FToday = std::move(AToday); }
  const TStockPartiesFunc& Parties() const { return FParties; }
  void SetParties(TStockPartiesFunc AParties) { FParties = std::move(AParties); }
  const TStockPurchaseSourceFunc& PurchaseSource() const { return FPurchaseSource; }
  void SetPurchaseSource(TStockPurchaseSourceFunc ASource) { FPurchaseSource = std::move(ASource); }
  const TStockInvoicingFunc& Invoicing() const { return FInvoicing; }
  void SetInvoicing(TStockInvoicingFunc AInvoicing) { FInvoicing = std::move(AInvoicing); }
  const TStockOrderInvoicingFunc& OrderInvoicing() const { return FOrderInvoicing; }
  void SetOrderInvoicing(TStockOrderInvoicingFunc AInvoicing) { FOrderInvoicing = std::move(AInvoicing); }
  const TStockTaxOfficeFunc& JpkMagTaxOffice() const { return FJpkMagTaxOffice; }
  void SetJpkMagTaxOffice(TStockTaxOfficeFunc ATaxOffice) { FJpkMagTaxOffice = std::move(ATaxOffice); }
  const TStockJpkMagInvoiceFunc& JpkMagInvoices() const { return FJpkMagInvoices; }
  void SetJpkMagInvoices(TStockJpkMagInvoiceFunc AInvoices) { FJpkMagInvoices = std::move(AInvoices); }
  const TStockJpkMagCountsPtr& JpkMagCounts() const { return FJpkMagCounts; }
  void SetJpkMagCounts(TStockJpkMagCountsPtr ACounts) { FJpkMagCounts = std::move(ACounts); }
  void SetPrepare(TStockPrepareFunc APrepare) { FPrepare = std::move(APrepare); }
  bool HasInvoices() const { return FHasInvoices; }
  void SetHasInvoices(bool AHasInvoices) { FHasInvoices = AHasInvoices; }

  // Replaces the error dialog of the checks for every table (none: the error dialog).
  static inline TStockErrorDisplayFunc ErrorDisplay;

private:
  int IndexOf(const QString& AKey) const;
  // The index of the key's entry; raises EProductError for a key not in the table.
  int RequireIndex(const QString& AKey) const;
  bool CheckAndReport(const TStockWindowEntry& AEntry, bool APrepare) const;
  static void ShowError(const QString& AMessage, const QString& ATitle);

  TStockWindowEntries FEntries;
  std::vector<QPointer<TAppBarButton>> FButtons;
  TProductRepository* FProducts = nullptr;
  TCompany FCompany;
  TUser FUser;
  TStockConnectedFunc FConnected;
  TStockTodayFunc FToday;
  TStockPartiesFunc FParties;
  TStockPurchaseSourceFunc FPurchaseSource;
  TStockInvoicingFunc FInvoicing;
  TStockOrderInvoicingFunc FOrderInvoicing;
  TStockTaxOfficeFunc FJpkMagTaxOffice;
  TStockJpkMagInvoiceFunc FJpkMagInvoices;
  TStockJpkMagCountsPtr FJpkMagCounts;
  TStockPrepareFunc FPrepare;
  bool FHasInvoices = false;
};

/*
 * Keeps a per-object table of the eight catalogue and stock windows, copied from Entries, with
 * ribbon buttons held in a vector indexed the same way. SetCreateForm fills in each entry's
 * factory. Open and CreateWindow resolve a key to an index, raising for an unknown key, and run
 * CheckEntry and the optional prepare hook through CheckAndReport before they use the factory.
 * Until SetSession supplies a repository, CheckEntry refuses every window. A button stores its
 * entry's index as its tag, and its click comes back through Open.
 */
#include "stock_ui/uStockWindows.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductError.h"
#include "ui/uAppDialog.h"
#include "ui/uAppMdi.h"
#include "ui/uAppRibbon.h"

namespace {

// RequireIndex fills the %s with the key that was not found, through Format.
const QString UnknownWindowText = QString::fromUtf8("Nieznane okno magazynu: %s.");
const QString NotConnectedText = QString::fromUtf8("Brak połączenia z bazą danych programu.");
const QString NoCompanyText = QString::fromUtf8("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy.");
const QString NoRepositoryText =
    QString::fromUtf8("Kartoteka towarów i magazyn są obsługiwane w bazach SQL Server i SQLite.");
const QString UnavailableText = QString::fromUtf8("Okno jest niedostępne.");
const QString NoRibbonText = QString::fromUtf8("Przyciski magazynu wymagają menedżera pasków i paska wstążki.");

// Every entry gets upView as its guarding right; FormClass and CreateForm stay empty until
// SetCreateForm. An empty AStandaloneHint makes HintOf fall back to Hint.
TStockWindowEntry MakeEntry(const char* AKey, const char* ACaption, const char* ATitle, TAppIcon AIcon,
                            const QString& AFunctionCode, TStockWindowLevel ALevel, const char* AHint,
                            const char* AStandaloneHint = "") {
  TStockWindowEntry Entry;
  Entry.Key = QString::fromUtf8(AKey);
  Entry.Caption = QString::fromUtf8(ACaption);
  Entry.Hint = QString::fromUtf8(AHint);
  Entry.StandaloneHint = QString::fromUtf8(AStandaloneHint);
  Entry.Title = QString::fromUtf8(ATitle);
  Entry.Icon = AIcon;
  Entry.FunctionCode = AFunctionCode;
  Entry.Permission = upView;
  Entry.Level = ALevel;
  return Entry;
}

}  // namespace

// FButtons gets one slot per entry, so an entry's index also finds its button; each slot stays
// null until AddButtons fills it.
TStockWindows::TStockWindows(QObject* AOwner) : QObject(AOwner), FEntries(Entries()) {
  FButtons.resize(static_cast<size_t>(FEntries.size()));
}

TStockWindows::~TStockWindows() = default;

// The list is built anew on each call, so it never carries registered factories. Its order is the
// ribbon order, and the position of each entry becomes its button's tag.
TStockWindowEntries TStockWindows::Entries() {
  return {
      MakeEntry("PRODUCTS", "Towary", "Kartoteka towarów", aiProduct, ProductsFunctionCode, swlCatalog,
                "Kartoteka towarów i zestawów: ceny, stawki VAT, GTU, receptury kompletacji, skład zestawów "
                "sprzedawanych jako całość, stany"),
      MakeEntry("PRODUCTS_SERVICES", "Usługi", "Kartoteka usług", aiBilling, ProductsFunctionCode, swlCatalog,
                "Kartoteka usług: nazwa, jednostka, cena i stawka VAT do faktur",
                "Kartoteka usług: nazwa, jednostka, cena i stawka VAT"),
      MakeEntry("STOCK", "Magazyn", "Magazyn", aiWarehouse, StockFunctionCode, swlStock,
                "Dokumenty magazynowe: przyjęcia (PW, PZ), rozchody (RW), wydania ze sprzedaży (WZ z faktur), "
                "kompletacja i dekompletacja",
                "Dokumenty magazynowe: przyjęcia (PW), rozchody (RW), wydania (WZ bez faktury), przesunięcia, "
                "kompletacja"),
      MakeEntry("STOCK_ORDERS", "Zamówienia", "Zamówienia", aiBoard, StockFunctionCode, swlTrade,
                "Zamówienia od klientów (ZK - rezerwacja towaru, realizacja fakturą albo WZ) i do dostawców "
                "(ZD - wydruk, realizacja przy PZ z faktury zakupu), zamówienia z braków",
                "Zamówienia od klientów (ZK - rezerwacja towaru, realizacja WZ) i do dostawców (ZD - wydruk), "
                "zamówienia z braków"),
      MakeEntry("STOCK_PRICELISTS", "Cenniki", "Cenniki", aiPriceTag, StockFunctionCode, swlTrade,
                "Cenniki sprzedaży (np. Hurt, Detal): ceny albo rabaty dla towarów i grup; kontrahent z "
                "cennikiem dostaje te ceny na fakturze i w zamówieniu",
                "Cenniki sprzedaży: ceny albo rabaty dla towarów i grup"),
      MakeEntry("STOCK_INVENTORY", "Inwentaryzacja", "Inwentaryzacja magazynowa", aiVerify, StockFunctionCode,
                swlTrade,
                "Inwentaryzacja magazynowa: arkusze spisu w dowolnym dniu, spis także czytnikiem kodów, różnice "
                "jako PW i RW"),
      MakeEntry("STOCK_BATCHES", "Partie", "Partie towarów", aiBatch, StockFunctionCode, swlTrade,
                "Partie towarów w magazynie (wycena FIFO): numer partii, data ważności, pozostała ilość i "
                "wartość; partie po terminie i kończące się"),
      MakeEntry("STOCK_ASSEMBLY", "Kompletacja", "Kompletacja towarów", aiAssembly, StockFunctionCode, swlStock,
                "Kompletacja towarów z receptury: zużycie składników i przyjęcie wyrobu po koszcie składników; "
                "dekompletacja"),
  };
}

// Searches a fresh copy of the table, so the entry found never has a factory even after
// SetCreateForm on some table.
bool TStockWindows::Find(const QString& AKey, TStockWindowEntry& AEntry) {
  for (const TStockWindowEntry& Entry : Entries())
    if (Entry.Key.compare(AKey, Qt::CaseInsensitive) == 0) {
      AEntry = Entry;
      return true;
    }
  AEntry = TStockWindowEntry();
  return false;
}

// Compares keys without regard to case and returns the first match, or -1.
int TStockWindows::IndexOf(const QString& AKey) const {
  for (int i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Key.compare(AKey, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TStockWindows::RequireIndex(const QString& AKey) const {
  const int Index = IndexOf(AKey);
  if (Index < 0) throw EProductError(Format(UnknownWindowText, AKey));
  return Index;
}

void TStockWindows::SetCreateForm(const QString& AKey, TStockWindowCreateFunc ACreateForm,
                                  const QMetaObject* AFormClass) {
  // FormClass is set before ACreateForm is moved, because the test reads ACreateForm. An empty
  // factory also clears FormClass, so a class is never kept without a factory.
  TStockWindowEntry& Entry = FEntries[RequireIndex(AKey)];
  Entry.FormClass = ACreateForm ? AFormClass : nullptr;
  Entry.CreateForm = std::move(ACreateForm);
}

// Returns false for an unknown key instead of raising.
bool TStockWindows::HasCreateForm(const QString& AKey) const {
  const int Index = IndexOf(AKey);
  return Index >= 0 && static_cast<bool>(FEntries[Index].CreateForm);
}

void TStockWindows::SetSession(TProductRepository* AProducts, const TCompany& ACompany, const TUser& AUser) {
  FProducts = AProducts;
  FCompany = ACompany;
  FUser = AUser;
}

bool TStockWindows::HasCompany() const { return CompanyAssigned(FCompany); }

// Without a hook the session counts as connected.
bool TStockWindows::IsConnected() const { return FConnected ? FConnected() : true; }

// Without a hook the date is the system date.
QDate TStockWindows::Today() const { return FToday ? FToday() : QDate::currentDate(); }

TProductAccess TStockWindows::Access() const { return MakeProductAccess(FUser); }

// PRODUCTS has no standalone hint, so it always shows Hint. SERVICES shows its standalone hint
// only while FHasInvoices is false.
QString TStockWindows::HintOf(const TStockWindowEntry& AEntry) const {
  if (FHasInvoices || AEntry.StandaloneHint.isEmpty()) return AEntry.Hint;
  return AEntry.StandaloneHint;
}

// Checks the connection, then the firm, then the repository, then the right, and returns the first
// failure. A disconnected session with no firm reports only the connection.
QString TStockWindows::CheckEntry(const TStockWindowEntry& AEntry) const {
  if (!IsConnected()) return NotConnectedText;
  if (!HasCompany()) return NoCompanyText;
  if (!FProducts) return NoRepositoryText;
  if (!FUser.HasPermission(AEntry.FunctionCode, AEntry.Permission)) return PermissionDeniedMessage(AEntry.Permission);
  return QString();
}

// The static ErrorDisplay, when set, takes the place of the dialog for every table.
void TStockWindows::ShowError(const QString& AMessage, const QString& ATitle) {
  if (ErrorDisplay)
    ErrorDisplay(AMessage, ATitle);
  else
    TAppDialog::Error(AMessage, ATitle);
}

// The prepare hook runs only when asked for and after all checks pass. A veto that leaves no
// message becomes UnavailableText. Any message the hook leaves is shown and refuses the window,
// even if the hook returns true.
bool TStockWindows::CheckAndReport(const TStockWindowEntry& AEntry, bool APrepare) const {
  QString Message = CheckEntry(AEntry);
  if (APrepare && Message.isEmpty() && FPrepare) {
    if (!FPrepare(AEntry.Level, Message) && Message.isEmpty()) Message = UnavailableText;
  }
  if (Message.isEmpty()) return true;
  ShowError(Message, AEntry.Title);
  return false;
}

bool TStockWindows::Open(const QString& AKey) {
  // The entry is a copy, so a SetCreateForm made during the checks does not affect this open.
  const TStockWindowEntry Entry = FEntries[RequireIndex(AKey)];
  QWidget* OpenWindow = TAppMdi::Find(Entry.Key);
  // With a window already open the prepare hook is skipped, but CheckEntry still runs, so losing
  // the right also blocks bringing the window forward.
  if (!CheckAndReport(Entry, OpenWindow == nullptr)) return false;
  // A missing factory matters only when no window is open yet.
  if (!OpenWindow && !Entry.CreateForm) {
    ShowError(UnavailableText, Entry.Title);
    return false;
  }
  // The lambda holds its own copy of the factory and this table.
  TAppMdi::Open(Entry.Key, [this, CreateForm = Entry.CreateForm]() -> QWidget* { return CreateForm(*this); });
  return true;
}

// Unlike Open, this always runs the prepare hook and ignores windows already open.
QWidget* TStockWindows::CreateWindow(const QString& AKey) {
  const TStockWindowEntry Entry = FEntries[RequireIndex(AKey)];
  if (!CheckAndReport(Entry, true)) return nullptr;
  if (!Entry.CreateForm) {
    ShowError(UnavailableText, Entry.Title);
    return nullptr;
  }
  return Entry.CreateForm(*this);
}

std::vector<TAppBarButton*> TStockWindows::AddButtons(TAppBarManager* AManager, TAppBar* ABar) {
  // Raises before any button exists, so nothing is half added.
  if (!AManager || !ABar) throw EArgumentNilException(NoRibbonText);
  std::vector<TAppBarButton*> Result;
  for (int i = 0; i < FEntries.size(); ++i) {
    const TStockWindowEntry& Entry = FEntries[i];
    // Skipped entries leave their FButtons slot null. Tags keep the table index rather than the
    // button's position: with only STOCK registered, its button has tag 2 and Result holds one
    // button.
    if (!Entry.CreateForm) continue;
    TAppBarButton* Button = AManager->AddButton(Entry.Caption);
    Button->SetHint(HintOf(Entry));
    Button->SetTag(i);
    Button->SetIcon(Entry.Icon);
    // Passes the button itself rather than relying on the sender.
    connect(Button, &TAppBarItem::Clicked, this, [this, Button] { ButtonClick(Button); });
    // A large button first; the ribbon shrinks it only when the group does not fit.
    ABar->ItemLinks()->Add(Button);
    // Kept as a QPointer so ButtonOf returns null once the ribbon frees the button.
    FButtons[static_cast<size_t>(i)] = Button;
    Result.push_back(Button);
  }
  return Result;
}

TAppBarButton* TStockWindows::ButtonOf(const QString& AKey) const {
  const int Index = IndexOf(AKey);
  return Index < 0 ? nullptr : FButtons[static_cast<size_t>(Index)].data();
}

void TStockWindows::ButtonClick(QObject* ASender) {
  const auto* Button = qobject_cast<TAppBarButton*>(ASender);
  // qobject_cast yields null for anything that is not a button, and the tag range check drops tags
  // outside the table.
  if (!Button || Button->Tag() < 0 || Button->Tag() >= FEntries.size()) return;
  Open(FEntries[Button->Tag()].Key);
}

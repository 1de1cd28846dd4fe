#pragma once
// What every WMS window shares: the refusal of a missing repository, the firm subtitle, commands that
// report the WMS, goods and firm errors in the status line, the read-only notice, the grid key kept over
// a reload, the quantity format and Enter in scanner fields.
#include "common/uCurrency.h"
#include "common/uException.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TAppGridView;
class TAppNumberEdit;
struct TCompany;

// Grid display format of quantities.
inline constexpr const char* WmsQuantityFormat = ",0.####";
// Start of every status text of a window that may not change its data.
inline constexpr const char* WmsReadOnlyPrefix = "Tylko podgląd - ";

// Raises EArgumentNilException with AMessage when APointer is missing.
template <typename T>
T* WmsRequire(T* APointer, const QString& AMessage) {
  if (!APointer) throw EArgumentNilException(AMessage);
  return APointer;
}

// "%s (NIP %s)": the firm's short name and NIP, the subtitle of every WMS window.
QString WmsFirmLine(const TCompany& ACompany);

// "Tylko podgląd - " + AReason.
QString WmsReadOnlyText(const QString& AReason);

using TWmsStatusProc = std::function<void(const QString& AText, bool AIsError)>;

// Runs ACommand; EWmsError (EWmsConflictError too), EProductError and ECompanyError go to AStatus as
// errors and give false; any other exception goes on. True when the command ran through.
bool WmsRunCommand(const TWmsStatusProc& AStatus, const std::function<void()>& ACommand);

// The record key of the focused row before AReload, focused again after it, else the first row.
void WmsReloadKeepingKey(TAppGridView* AView, int AKeyColumn, const std::function<void()>& AReload);

// The typed quantity: the editor's text committed, then its fixed-point value rounded to 0.0001.
Currency WmsTypedQuantity(TAppNumberEdit* AEdit);

// Sees Enter (and the keypad Enter) in a scanner field before the dialog's default button does, runs
// the handler with the field and consumes the key.
class TWmsEnterFilter : public QObject {
public:
  using THandler = std::function<void(QWidget* AField)>;
  TWmsEnterFilter(QObject* AParent, THandler AHandler);
  // Watches AField; the filter is its parent object's child, so it lives as long as the window.
  void Watch(QWidget* AField);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  THandler FHandler;
};

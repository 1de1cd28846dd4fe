/*
 * Shared helpers for the WMS windows: read-only text, a command wrapper that routes known business
 * errors to a status callback, reloading a grid while keeping its focused key, reading a typed
 * quantity, and an event filter that turns Enter in a field into a handler call.
 */
#include "wms_ui/uWmsUi.h"

#include "firms/uCompany.h"
#include "stock/uProductError.h"
#include "ui/uAppEditors.h"
#include "ui/uAppGridRoutines.h"
#include "wms/uWms.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

QString WmsFirmLine(const TCompany& ACompany) { return CompanyLine(ACompany); }

QString WmsReadOnlyText(const QString& AReason) { return QString::fromUtf8(WmsReadOnlyPrefix) + AReason; }

// Only the three listed error types are caught; anything else propagates.
bool WmsRunCommand(const TWmsStatusProc& AStatus, const std::function<void()>& ACommand) {
  try {
    ACommand();
    return true;
  } catch (const EWmsError& e) {
    AStatus(e.Message(), true);
  } catch (const EProductError& e) {
    AStatus(e.Message(), true);
  } catch (const ECompanyError& e) {
    AStatus(e.Message(), true);
  }
  return false;
}

void WmsReloadKeepingKey(TAppGridView* AView, int AKeyColumn, const std::function<void()>& AReload) {
  const qint64 key = FocusedGridKey(AView, AKeyColumn);
  AReload();
  // A key of 0 means nothing was focused before, so the first row is taken when there is one.
  if (key != 0 && LocateGridKey(AView, key, AKeyColumn)) return;
  if (AView->RecordCount() > 0) AView->FocusRecord(0);
}

Currency WmsTypedQuantity(TAppNumberEdit* AEdit) {
  AEdit->Commit();
  return AEdit->Value();
}

TWmsEnterFilter::TWmsEnterFilter(QObject* AParent, THandler AHandler) : QObject(AParent), FHandler(std::move(AHandler)) {}

void TWmsEnterFilter::Watch(QWidget* AField) { AField->installEventFilter(this); }

bool TWmsEnterFilter::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // The keypad modifier is masked off, so keypad Enter counts, while Shift or Ctrl with Enter
    // does not.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // ShortcutOverride is accepted without calling the handler, so the key arrives as a KeyPress
      // instead of triggering a default button; the handler runs once, on the KeyPress.
      if (AEvent->type() == QEvent::KeyPress) FHandler(static_cast<QWidget*>(AWatched));
      AEvent->accept();
      return true;
    }
  }
  return QObject::eventFilter(AWatched, AEvent);
}

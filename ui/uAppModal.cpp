/*
 * Runs every modal window inside a scope that raises the shared modal level and notifies the begin
 * listeners, then lowers it and notifies the end listeners on every way out. An installed
 * responder answers the shown window in place of a modal loop.
 */
#include "ui/uAppModal.h"

#include <QtGlobal>

namespace {
struct TModalState {
  TAppModal::TResponder Responder;
  int Level = 0;
  TAppListeners Begin;
  TAppListeners End;
};

TModalState& State() {
  static TModalState state;
  return state;
}

TAppModal::TResponder& Responder() { return State().Responder; }

// One modal window from its beginning to its end, however Execute leaves.
class TModalScope {
public:
  TModalScope() {
    ++State().Level;
    State().Begin.Notify();
  }
  ~TModalScope() {
    --State().Level;
    State().End.Notify();
  }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;
};
}  // namespace

int TAppModal::Execute(QDialog& ADialog) {
  // Built before anything else, so the begin listeners already see the level raised, and its
  // destructor runs even when the responder throws.
  const TModalScope scope;
  if (TResponder responder = Responder()) {
    // Cleared so that a result left from an earlier run of the same dialog does not linger.
    ADialog.setResult(mrNone);
    ADialog.show();
    const int result = responder(ADialog);
    ADialog.hide();
    return result;
  }
  if (qEnvironmentVariableIsSet("VARENTA_TEST")) {
    qWarning("Modal window %s shown in a test without a responder: rejected.",
             qUtf8Printable(ADialog.metaObject()->className()));
    return QDialog::Rejected;
  }
  return ADialog.exec();
}

TAppModal::TResponder TAppModal::SetResponder(TResponder AResponder) {
  return std::exchange(Responder(), std::move(AResponder));
}

int TAppModal::ModalLevel() { return State().Level; }

TAppListeners& TAppModal::ModalBeginListeners() { return State().Begin; }

TAppListeners& TAppModal::ModalEndListeners() { return State().End; }

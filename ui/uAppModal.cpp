#include "ui/uAppModal.h"

#include <QtGlobal>

namespace {
TAppModal::TResponder& Responder() {
  static TAppModal::TResponder responder;
  return responder;
}
}  // namespace

int TAppModal::Execute(QDialog& ADialog) {
  if (TResponder responder = Responder()) {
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

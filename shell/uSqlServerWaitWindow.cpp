/*
 * Builds in code a small modeless dialog that says the program is waiting for a local SQL Server
 * service and how many seconds are left, and records a cancel request instead of closing. The
 * wrapper owns the dialog: the constructor lays it out, centres it, shows 60 seconds and displays
 * it; the caller then polls Cancelled() and calls ShowSecondsLeft as time passes. The button,
 * Escape and the close box only set FCancelled, so the window stays until the wrapper is
 * destroyed.
 */
#include "shell/uSqlServerWaitWindow.h"

#include "common/uFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>

namespace {

// Closing the window or pressing Escape gives up the wait; the window itself stays until the wait ends.
class TSqlServerWaitForm : public QDialog {
public:
  // Both cancel paths call this only when it is set, so a cleared handler turns them into no-ops.
  std::function<void()> OnCancel;

  TSqlServerWaitForm() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {}

  // Replaces QDialog::reject rather than extending it, so Escape never hides the dialog and only
  // reports the cancel.
  void reject() override {
    if (OnCancel) OnCancel();
  }

protected:
  void closeEvent(QCloseEvent* AEvent) override {
    if (OnCancel) OnCancel();
    AEvent->ignore();
  }
};

} // namespace

TSqlServerWaitWindow::TSqlServerWaitWindow(const QString& AServiceCaption) : FServiceCaption(AServiceCaption) {
  auto* form = new TSqlServerWaitForm();
  // The lambda holds the wrapper's this, which is why the destructor clears the handler before the
  // form is freed.
  form->OnCancel = [this] { FCancelled = true; };
  FForm = form;
  FForm->setObjectName(QStringLiteral("frmSqlServerWait"));
  FForm->setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Varenta")
                                                                         : QApplication::applicationDisplayName());
  auto* layout = new QVBoxLayout(FForm);
  layout->setContentsMargins(16, 12, 16, 12);

  auto* caption = new QLabel(QStringLiteral("Czekam na uruchomienie SQL Server…"), FForm);
  caption->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = caption->font();
  bold.setBold(true);
  bold.setPointSize(12);
  caption->setFont(bold);
  layout->addWidget(caption);

  FInfo = new QLabel(FForm);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  FInfo->setWordWrap(true);
  FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Stretch factor 1 gives the info label all extra height on resize, while the caption and the
  // button row keep theirs.
  layout->addWidget(FInfo, 1);

  auto* bottom = new QWidget(FForm);
  bottom->setFixedHeight(32);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  FCancelButton = new QPushButton(QStringLiteral("Nie czekaj"), bottom);
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));
  FCancelButton->setFixedWidth(130);
  FCancelButton->setAutoDefault(false);
  // The form is the context object, so this connection ends when the form is deleted.
  QObject::connect(FCancelButton, &QPushButton::clicked, FForm, [this] { FCancelled = true; });
  row->addWidget(FCancelButton);
  layout->addWidget(bottom);

  FForm->resize(480, 150);
  FForm->setMinimumSize(480, 150);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres on the available area: for a 1920x1040 area at the origin, the centre (960,520)
    // minus (240,75) puts the top-left at (720,445).
    FForm->move(area.center() - QPoint(FForm->width() / 2, FForm->height() / 2));
  }
  ShowSecondsLeft(60);
  FForm->show();
  FForm->raise();
  // repaint paints immediately instead of scheduling, so the window has content even before any
  // event loop turn.
  FForm->repaint();
}

TSqlServerWaitWindow::~TSqlServerWaitWindow() {
  // Cleared first, so a close event raised while hiding or deleting cannot write into the wrapper
  // being destroyed.
  static_cast<TSqlServerWaitForm*>(FForm)->OnCancel = nullptr;
  FForm->hide();
  delete FForm;
}

QString TSqlServerWaitWindow::InfoText(const QString& AServiceCaption, int ASeconds) {
  return Format(QStringLiteral("Usługa Windows „%s” uruchamia się po starcie komputera. Program połączy się z bazą "
                               "danych, gdy usługa będzie gotowa (czekam jeszcze najwyżej %d s)."),
                AServiceCaption, ASeconds);
}

void TSqlServerWaitWindow::ShowSecondsLeft(int ASeconds) {
  FInfo->setText(InfoText(FServiceCaption, ASeconds));
  FInfo->repaint();
}

// The folder and file pick button: its place in the layout, the start folder and preset name the dialog
// gets, the filter's file types, what a choice or a cancel does, and the field's state.
#include "tests/support/uTestFolders.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppFolderPick.h"
#include "uUiFormTestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

class AppFolderPickTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    TPickAction::SetDialog([this](const TAppPickRequest& ARequest) {
      Requests.push_back(ARequest);
      return Answer;
    });
    Form = std::make_unique<TAppCodeForm>(nullptr, QStringLiteral("Okno"), QString());
    Group = Form->AddGroup(Form->Body(), QString(), ldVertical);
    Before = Form->AddText(Group, QStringLiteral("Bardzo długi podpis pola:"), 20, 100);
    Edit = Form->AddText(Group, QStringLiteral("Plik:"), 260, 300);
    After = Form->AddText(Group, QStringLiteral("Nazwa:"), 20, 100);
  }
  void TearDown() override {
    Form.reset();
    TPickAction::SetDialog({});
    TUiFormTest::TearDown();
  }
  // The pick action lives as a child object of its button.
  TPickAction* ActionOf(QPushButton* AButton) const { return AButton->findChild<TPickAction*>(); }

  std::vector<TAppPickRequest> Requests;
  QString Answer;
  TTestFolder Files;
  std::unique_ptr<TAppCodeForm> Form;
  TAppLayoutGroup* Group = nullptr;
  QLineEdit* Before = nullptr;
  QLineEdit* Edit = nullptr;
  QLineEdit* After = nullptr;
};

TEST_F(AppFolderPickTest, TheButtonStandsBesideTheFieldInItsPlace) {
  TAppLayoutItem* item = TAppLayoutItem::Of(Edit);
  QPushButton* button = TAppFolderPick::AddButton(item, Edit, QStringLiteral("Katalog kopii"), QString());
  // The field's item is moved into a new horizontal row at the same position, so the group still
  // counts three elements.
  ASSERT_EQ(Group->Count(), 3);
  auto* row = qobject_cast<TAppLayoutGroup*>(Group->Element(1));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Hidden());
  EXPECT_EQ(row->Direction(), ldHorizontal);
  EXPECT_EQ(row->AlignHorz(), ahLeft);
  ASSERT_EQ(row->Count(), 2);
  EXPECT_EQ(row->Element(0), item);
  EXPECT_EQ(item->ParentGroup(), row);
  EXPECT_EQ(item->AlignHorz(), ahClient);
  EXPECT_EQ(item->AlignVert(), avCenter);
  EXPECT_EQ(TAppLayoutItem::Of(button), row->Element(1));
  EXPECT_EQ(button->text(), QStringLiteral("Wybierz..."));
  EXPECT_EQ(button->toolTip(), QStringLiteral("Katalog kopii"));
  EXPECT_EQ(button->size(), QSize(105, 25));
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_EQ(Edit->nextInFocusChain(), button);
  ASSERT_NE(ActionOf(button), nullptr);
  EXPECT_EQ(ActionOf(button)->Title(), QStringLiteral("Katalog kopii"));

  // The moved field's caption still lines up with the captions above and below it.
  Form->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(item->CaptionLabel()->width(), TAppLayoutItem::Of(Before)->CaptionLabel()->width());
  EXPECT_EQ(Edit->mapTo(Form.get(), QPoint()).x(), Before->mapTo(Form.get(), QPoint()).x());
  EXPECT_EQ(Edit->mapTo(Form.get(), QPoint()).x(), After->mapTo(Form.get(), QPoint()).x());
}

TEST_F(AppFolderPickTest, TheDialogStartsAtWhatTheFieldHolds) {
  const QString file = Files.Write(QStringLiteral("kopie/baza_20240506.zip"), "PK");
  const QString folder = Files.File(QStringLiteral("kopie"));
  struct TCase {
    QString Text, Filter;
    bool Folder;
    QString Start, Name;
  };
  const QString zip = QStringLiteral("Kopie ZIP|*.zip");
  // Traced: a file path is trimmed, and with a filter it opens file mode in its folder with its
  // name preset. Without a filter the dialog is a folder pick. A folder, or a missing file inside
  // an existing folder, starts in that folder with no name. A path whose folders are missing, a
  // bare name or an empty text gives no start folder.
  const TCase cases[] = {
      {QStringLiteral("  ") + file + QStringLiteral(" "), zip, false, folder, QStringLiteral("baza_20240506.zip")},
      {file, QString(), true, folder, QString()},
      {folder, zip, false, folder, QString()},
      {folder + QStringLiteral("/brak.zip"), zip, false, folder, QString()},
      {Files.File(QStringLiteral("brak/brak2")), QString(), true, QString(), QString()},
      {Files.File(QStringLiteral("brak/brak2/plik.zip")), zip, false, QString(), QString()},
      {QStringLiteral("plik.zip"), zip, false, QString(), QString()},
      {QString(), QString(), true, QString(), QString()},
  };
  for (const TCase& c : cases) {
    const TAppPickRequest request = TPickAction::Request(c.Text, QStringLiteral("Tytuł"), c.Filter);
    EXPECT_EQ(request.Folder, c.Folder) << c.Text.toStdString();
    EXPECT_EQ(request.StartFolder, c.Start) << c.Text.toStdString();
    EXPECT_EQ(request.FileName, c.Name) << c.Text.toStdString();
    EXPECT_EQ(request.Title, QStringLiteral("Tytuł"));
  }
  // A root folder part keeps its separator.
  EXPECT_EQ(TPickAction::StartFolder(QStringLiteral("/brak-w-katalogu-glownym")), QStringLiteral("/"));
}

TEST_F(AppFolderPickTest, FilterPairsDropAnUnpairedLastPart) {
  using TTypes = QList<QPair<QString, QString>>;
  EXPECT_EQ(TPickAction::FileTypes(QString()), TTypes());
  // Parts are taken in description and pattern pairs, so a trailing description with no pattern,
  // or a lone description, adds nothing.
  EXPECT_EQ(TPickAction::FileTypes(QStringLiteral("Kopie ZIP|*.zip|Wszystkie pliki|*.*|Nieparzysty")),
            (TTypes{{QStringLiteral("Kopie ZIP"), QStringLiteral("*.zip")},
                    {QStringLiteral("Wszystkie pliki"), QStringLiteral("*.*")}}));
  EXPECT_EQ(TPickAction::FileTypes(QStringLiteral("Sam opis")), TTypes());
}

TEST_F(AppFolderPickTest, AChoiceFillsTheFieldAndACancelKeepsIt) {
  const QString file = Files.Write(QStringLiteral("a.xml"), "<a/>");
  QPushButton* button =
      TAppFolderPick::AddButton(TAppLayoutItem::Of(Edit), Edit, QStringLiteral("Plik JPK"), QStringLiteral("Pliki XML|*.xml"));
  Edit->setText(file);
  // The request comes from the field's text, and the chosen path replaces that text.
  Answer = QStringLiteral("/srv/wybrany.xml");
  button->click();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_FALSE(Requests[0].Folder);
  EXPECT_EQ(Requests[0].FileName, QStringLiteral("a.xml"));
  EXPECT_EQ(Requests[0].FileTypes.size(), 1);
  EXPECT_EQ(Edit->text(), QStringLiteral("/srv/wybrany.xml"));

  // An empty answer means cancelled: Execute still returns true, and the field keeps its text.
  Answer.clear();
  EXPECT_TRUE(ActionOf(button)->Execute());
  EXPECT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Edit->text(), QStringLiteral("/srv/wybrany.xml"));
}

TEST_F(AppFolderPickTest, TheButtonFollowsTheFieldAndAGoneFieldDoesNothing) {
  QPushButton* button = TAppFolderPick::AddButton(TAppLayoutItem::Of(Edit), Edit, QStringLiteral("Katalog"), QString());
  TPickAction* action = ActionOf(button);
  EXPECT_TRUE(button->isEnabled());
  Edit->setEnabled(false);
  // Update copies the field's enabled state to the button and the action.
  EXPECT_TRUE(action->Update());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(action->isEnabled());
  Answer = QStringLiteral("/srv");
  // A disabled action returns true without opening the dialog.
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(Requests.empty());
  // Enabling or disabling the field through the form updates the button at once.
  Form->SetControlEnabled(Edit, true);
  EXPECT_TRUE(button->isEnabled());
  Form->SetControlEnabled(Edit, false);
  EXPECT_FALSE(button->isEnabled());
  Form->SetControlEnabled(Edit, true);

  delete Edit;
  Edit = nullptr;
  // Once the field is deleted, the action's Edit() is null, Execute asks nothing and Update
  // disables the button.
  EXPECT_EQ(action->Edit(), nullptr);
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(Requests.empty());
  action->Update();
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(AppFolderPickTest, AFieldOutsideALayoutGroupIsRefused) {
  const QString message = QStringLiteral("Przycisk wyboru wymaga pola w grupie układu okna.");
  auto loose = std::make_unique<TAppLayoutItem>(nullptr, new QLineEdit, QStringLiteral("Luźne:"));
  auto* looseEdit = qobject_cast<QLineEdit*>(loose->Control());
  struct TCase {
    TAppLayoutItem* Item;
    QLineEdit* Edit;
  };
  // Cases: no item, no field, and an item that belongs to no layout group. All three raise the
  // same error.
  for (const TCase& c : {TCase{nullptr, Edit}, TCase{TAppLayoutItem::Of(Edit), nullptr}, TCase{loose.get(), looseEdit}}) {
    try {
      TAppFolderPick::AddButton(c.Item, c.Edit, QStringLiteral("Tytuł"), QString());
      ADD_FAILURE() << "no error";
    } catch (const EArgumentException& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
  // A refused call leaves the group as it was, with no extra row.
  EXPECT_EQ(Group->Count(), 3);
}

} // namespace

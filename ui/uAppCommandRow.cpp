/*
 * Builds command rows as wrapping, narrow-hinted panels from the form's builders, and fills them
 * with caption-width buttons appended in on-screen order.
 */
#include "ui/uAppCommandRow.h"

#include "ui/uAppCodeForm.h"

#include <QPushButton>

TAppLayoutGroup* TAppCommandRow::Add(TAppCodeForm* AForm, TAppLayoutGroup* AParent, const QString& AName) {
  TAppLayoutGroup* row = AForm->AddPanel(AParent, ldHorizontal);
  row->setObjectName(AName);
  row->SetWrapItems(true);
  row->SetNarrowHint(true);
  return row;
}

QPushButton* TAppCommandRow::AddCommand(TAppCodeForm* AForm, TAppLayoutGroup* ARow, const QString& AName,
                                        const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                                        std::function<void()> AOnClick) {
  // Width 0 asks AddButton for the caption's width plus its padding.
  QPushButton* button = AForm->AddButton(ARow, ACaption, AIcon, std::move(AOnClick), 0);
  button->setObjectName(AName);
  if (!AHint.isEmpty()) button->setToolTip(AHint);
  return button;
}

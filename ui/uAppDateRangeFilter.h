#pragma once
// The period filter of a list window: an optional choice of the date to filter by, a period choice and
// "Od:" / "Do:" date edits in a layout group; every user action gives exactly one Changed signal.
#include "ui/uAppDateRange.h"

#include <QObject>
#include <QStringList>

class QComboBox;
class TAppDateEdit;
class TAppLayoutGroup;

class TAppDateRangeFilter : public QObject {
  Q_OBJECT
public:
  // Raises EArgumentNilException without AParent; an invalid AToday means today's date. The kind
  // choice is shown only for two or more date kinds. No Changed signal during construction.
  TAppDateRangeFilter(QObject* AOwner, TAppLayoutGroup* AParent, const QString& ACaption, TAppDateRangePreset APreset,
                      const QStringList& ADateKinds, const QDate& AToday = QDate());

  // A borderless horizontal row for a filter in AParent, full width at the top; at position AIndex among
  // the parent's children when AIndex is 0 or more, else at the end. Raises EArgumentNilException
  // without AParent.
  static TAppLayoutGroup* AddPanel(TAppLayoutGroup* AParent, int AIndex = -1);

  TAppDateRange Range() const;
  // All dates select "Wszystkie daty", any other range "Inny zakres".
  void SetRange(const TAppDateRange& ARange);
  TAppDateRangePreset Preset() const;
  // Fills the edits unless APreset is drpCustom.
  void SetPreset(TAppDateRangePreset APreset);
  int DateKind() const;
  // Ignored without a kind choice, for the current index and for an index outside the list.
  void SetDateKind(int AIndex);
  QDate Today() const { return FToday; }
  void SetToday(const QDate& AToday) { FToday = AToday; }
  // As if the user had typed the date (an invalid one empties the edit).
  void SetDateFrom(const QDate& ADate);
  void SetDateTo(const QDate& ADate);

  QComboBox* KindCombo() const { return FKind; }
  QComboBox* PresetCombo() const { return FPreset; }
  TAppDateEdit* FromEdit() const { return FFrom; }
  TAppDateEdit* ToEdit() const { return FTo; }

signals:
  void Changed(TAppDateRangeFilter* ASender);

private:
  void PresetPicked(int AIndex);
  void FromEdited();
  void ToEdited();
  void SelectPreset(TAppDateRangePreset APreset);
  void Notify();

  QComboBox* FKind = nullptr;
  QComboBox* FPreset = nullptr;
  TAppDateEdit* FFrom = nullptr;
  TAppDateEdit* FTo = nullptr;
  QDate FToday;
  int FUpdating = 0;
};

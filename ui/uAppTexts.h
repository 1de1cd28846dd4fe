#pragma once
// Texts of the program's own controls that stand in for the built-in texts of a control pack.
#include <QString>

class TAppTexts {
public:
  // Date editor.
  static QString DateClear() { return QStringLiteral("Wyczyść"); }
  static QString DateNow() { return QStringLiteral("Teraz"); }
  static QString DateToday() { return QStringLiteral("Dziś"); }
  static QString DateCancel() { return QStringLiteral("Anuluj"); }
  static QString InvalidDate() { return QStringLiteral("Niepoprawna data"); }
  // A list without rows.
  static QString NoData() { return QStringLiteral("<Brak danych>"); }
  // Tabs.
  static QString CloseTab() { return QStringLiteral("Zamknij zakładkę"); }
  static QString CloseActiveTab() { return QStringLiteral("Zamknij aktywną zakładkę"); }
  static QString PriorTab() { return QStringLiteral("Poprzednia zakładka"); }
  static QString NextTab() { return QStringLiteral("Następna zakładka"); }
  static QString TabList() { return QStringLiteral("Lista zakładek"); }
  static QString NewTab() { return QStringLiteral("Nowa zakładka"); }

  // A caption as it shows: accelerator marks taken out ("&&" stays one "&").
  static QString WithoutAccelerators(const QString& ACaption) {
    QString out;
    out.reserve(ACaption.size());
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
      if (ACaption[i] == QLatin1Char('&') && i + 1 < ACaption.size()) ++i;
      out += ACaption[i];
    }
    return out;
  }
};

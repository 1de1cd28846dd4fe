#pragma once
// The VAT white-list data folder shared by the workstations and its automatic daily download, kept in
// the program parameters ("biala_lista_katalog", "biala_lista_pobieranie_automatyczne").
#include <QString>

class TProgramParameters;

struct TWhiteListSettings {
  QString DataDirectory;     // empty: each computer keeps its own local folder
  bool AutoDownload = true;
};

inline const QString WhiteListDirectoryParameter = QStringLiteral("biala_lista_katalog");
inline const QString WhiteListAutoDownloadParameter = QStringLiteral("biala_lista_pobieranie_automatyczne");
constexpr int WhiteListDirectoryMaxLength = 240;

void DefaultWhiteListSettings(TWhiteListSettings& ASettings);
// The first problem of the (trimmed) folder text; true when there is none. An empty folder is valid.
bool ValidateWhiteListSettings(const TWhiteListSettings& ASettings, QString& AMessage);
// The defaults without parameters; never raises for missing values.
TWhiteListSettings LoadWhiteListSettings(const TProgramParameters* AParameters);
// Raises EProgramParameterError without parameters or for invalid settings; writes the trimmed folder.
void SaveWhiteListSettings(TProgramParameters* AParameters, const TWhiteListSettings& ASettings);
// Validates the folder, creates it when missing and proves that a file can be written into it; false
// with the reason otherwise. An empty text needs no check.
bool CheckWhiteListFolder(const QString& AFolder, QString& AMessage);

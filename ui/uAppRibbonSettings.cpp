/*
 * Adds appearance settings to a ribbon tab: Attach makes two groups of checked buttons, one button
 * per theme mode and one per window scale, and keeps their pressed state matching the current
 * theme and scale. A button's Clicked signal leads to SelectTheme or SelectScale, which apply the
 * choice, report it through OnChanged and call Sync; Sync also runs whenever the theme or scale
 * listeners fire. FUpdating, true for the length of Sync, makes clicks arriving then do nothing.
 * The file also holds the ribbon's Polish texts, read by position or through TAppRibbonText.
 */
#include "ui/uAppRibbonSettings.h"

#include "common/uException.h"
#include "ui/uAppScale.h"

#include <iterator>

namespace {

// The ribbon's Polish texts, grouped by where a ribbon shows them; an ampersand marks the access key.
struct TPackText {
  // Text() finds entries by comparing keys by content with qstrcmp, so a key must be unique.
  const char* Key;
  // UTF-8, converted with QString::fromUtf8; some texts carry a %s for the caller to fill.
  const char* Text;
};

// PackText reads this table by position, so reordering entries changes what an index returns;
// Text() reaches only the keys named in ShownTexts.
constexpr TPackText PackTexts[] = {
    // Quick-access toolbar and ribbon menus
    {"QuickAccessCustomize", "Dostosuj pasek szybkiego dostępu"},
    {"QuickAccessCustomizeMenu", "&Dostosuj pasek szybkiego dostępu..."},
    {"QuickAccessShowBelow", "&Pokaż pasek szybkiego dostępu pod wstążką"},
    {"QuickAccessShowAbove", "&Pokaż pasek szybkiego dostępu nad wstążką"},
    {"RibbonCustomize", "Dostosuj &wstążkę..."},
    {"RibbonMinimize", "&Minimalizuj wstążkę"},
    {"QuickAccessAdd", "&Dodaj do paska szybkiego dostępu"},
    {"QuickAccessAddItem", "&Dodaj %s do paska szybkiego dostępu"},
    {"QuickAccessRemove", "&Usuń z paska szybkiego dostępu"},
    {"MoreCommands", "&Więcej poleceń..."},
    {"Customize", "&Dostosuj..."},
    {"AddRemoveButtons", "&Dodaj lub usuń przyciski"},
    {"MoreButtons", "Więcej przycisków"},
    {"ResetToolBar", "&Przywróć pasek narzędzi"},
    {"ExpandHint", "Rozwiń (Ctrl+Strzałka w dół)"},
    {"QuickAccessToolBar", "Pasek szybkiego dostępu"},
    {"Search", "Szukaj"},
    // Ribbon display options
    {"DisplayLayout", "Układ wstążki"},
    {"DisplayClassic", "Klasyczny"},
    {"DisplaySimplified", "Uproszczony"},
    {"DisplayShowRibbon", "Pokaż wstążkę"},
    {"DisplayAutoHide", "Automatycznie ukrywaj wstążkę"},
    {"DisplayAutoHideHint", "Ukrywa wstążkę. Kliknij u góry okna programu, aby ją pokazać."},
    {"DisplayTabsOnly", "Pokaż tylko karty"},
    {"DisplayTabs", "Pokaż karty"},
    {"DisplayTabsHint", "Pokazuje tylko karty wstążki. Kliknij kartę, aby pokazać polecenia."},
    {"DisplayTabsAndCommands", "Pokaż karty i polecenia"},
    {"DisplayTabsAndCommandsHint", "Karty i polecenia wstążki widoczne przez cały czas."},
    {"DisplayQuickAccessVisible", "Pasek szybkiego dostępu widoczny"},
    {"DisplayCollapse", "Zwiń wstążkę"},
    {"DisplayPin", "Przypnij wstążkę"},
    {"DisplayExpand", "Rozwiń wstążkę"},
    {"DisplayOptions", "Opcje wyświetlania wstążki"},
    // Window caption buttons
    {"CaptionClose", "Zamknij"},
    {"CaptionHelp", "Pomoc"},
    {"CaptionMaximize", "Maksymalizuj"},
    {"CaptionMinimize", "Minimalizuj"},
    {"CaptionRestoreDown", "Przywróć w dół"},
    {"CaptionRestoreUp", "Przywróć w górę"},
    {"CaptionMinimizeWindow", "Minimalizuj okno"},
    {"CaptionRestoreWindow", "Przywróć okno"},
    {"CaptionCloseWindow", "Zamknij okno"},
    // Toolbar button context menu
    {"ButtonReset", "&Przywróć"},
    {"ButtonDelete", "&Usuń"},
    {"ButtonName", "&Nazwa:"},
    {"ButtonCaption", "&Podpis:"},
    {"ButtonStyle", "&Styl przycisku"},
    {"ButtonStyleDefault", "Styl &domyślny"},
    {"ButtonTextOnlyAlways", "Tylko &tekst (zawsze)"},
    {"ButtonTextOnlyInMenus", "Tylko tekst (w &menu)"},
    {"ButtonImageAndText", "&Obraz i tekst"},
    {"ButtonBeginGroup", "Rozpocznij &grupę"},
    {"ButtonVisible", "&Widoczny"},
    {"ButtonMostRecentlyUsed", "&Ostatnio używane"},
    // Toolbar customisation
    {"CustomizeOk", "OK"},
    {"CustomizeCancel", "Anuluj"},
    {"CustomizeClose", "Zamknij"},
    {"CustomizeCaption", "Dostosuj"},
    {"CustomizeAdd", "Dodaj..."},
    {"CustomizeRename", "Zmień nazwę..."},
    {"CustomizeDelete", "Usuń"},
    {"CustomizeClear", "Wyczyść"},
    {"CustomizeVisible", "Widoczny"},
    {"CustomizeMoveUp", "Przenieś w górę"},
    {"CustomizeMoveDown", "Przenieś w dół"},
    {"CustomizeResetToolBar",
     "Czy na pewno przywrócić pasek narzędzi „%s” do stanu początkowego (zmiany zostaną utracone)?"},
    // Ribbon and quick-access toolbar customisation
    {"RibbonCustomOnly",
     "Polecenia można dodawać tylko do grup własnych. Aby utworzyć grupę, wybierz kartę na liście i kliknij „Nowa "
     "grupa”."},
    {"RibbonAllCommands", "Wszystkie polecenia"},
    {"RibbonAllTabs", "Wszystkie karty"},
    {"RibbonSeparator", "<Separator>"},
    {"RibbonCommandsNotInRibbon", "Polecenia spoza wstążki"},
    {"RibbonCustomSuffix", " (własna)"},
    {"RibbonCustomGroups", "Grupy własne"},
    {"RibbonCustomTabsAndGroups", "Karty i grupy własne"},
    {"RibbonDisplayName", "Wyświetlana nazwa"},
    {"RibbonMainTabs", "Karty główne"},
    {"RibbonNewContext", "Nowy kontekst"},
    {"RibbonNewGroup", "Nowa grupa"},
    {"RibbonNewTab", "Nowa karta"},
    {"RibbonRename", "Zmień nazwę"},
    {"RibbonTabSuffix", " (karta)"},
    {"RibbonToolTabs", "Karty narzędzi"},
    {"RibbonAdd", "&Dodaj"},
    {"RibbonAddNewContext", "Dodaj nowy &kontekst"},
    {"RibbonAddNewGroup", "Dodaj nową &grupę"},
    {"RibbonAddNewTab", "Dodaj nową &kartę"},
    {"RibbonCancel", "&Anuluj"},
    {"RibbonChooseCommandsFrom", "&Wybierz polecenia z:"},
    {"RibbonMoveDown", "Przenieś w &dół"},
    {"RibbonMoveUp", "Przenieś w &górę"},
    {"RibbonOk", "&OK"},
    {"RibbonCustomizeQuickAccess", "Dostosuj &pasek szybkiego dostępu:"},
    {"RibbonShowQuickAccessBelow", "Pokaż pasek szybkiego dostępu pod wstążką"},
    {"RibbonQuickAccessCustomization", "Dostosowanie paska szybkiego dostępu"},
    {"RibbonRenameMenu", "Zmień &nazwę..."},
    {"RibbonResetAll", "Przywróć &wszystkie zmiany"},
    {"RibbonResetSelectedTab", "Przywróć tylko &wybraną kartę"},
    {"RibbonResetTab", "Przywróć &kartę"},
    {"RibbonCustomization", "Dostosowanie wstążki"},
    {"RibbonCustomizeRibbon", "Dostosuj &wstążkę:"},
    {"RibbonShowTab", "&Pokaż kartę"},
};

// The keys of the texts the ribbon shows, in the order of TAppRibbonText.
constexpr const char* ShownTexts[] = {"QuickAccessCustomize", "QuickAccessShowBelow", "QuickAccessShowAbove",
                                      "RibbonMinimize",       "MoreButtons",          "QuickAccessToolBar",
                                      "DisplayExpand"};

const QString ThemeHint =
    QStringLiteral("Wygląd programu: jak w Windows, jasny lub ciemny - od razu we wszystkich oknach");
const QString ScaleHint =
    QStringLiteral("Wielkość wszystkich okien programu: 100%, 125% lub 150% - od razu we wszystkich oknach");
// Each percent becomes one scale button whose Tag is the percent itself, which Sync compares with
// TAppScale::Current().
constexpr int Scales[] = {100, 125, 150};

}  // namespace

int TAppRibbonSettings::PackTextCount() { return static_cast<int>(std::size(PackTexts)); }

QString TAppRibbonSettings::PackText(int AIndex) {
  // An index out of range gives an empty string rather than an error.
  if (AIndex < 0 || AIndex >= PackTextCount()) return QString();
  return QString::fromUtf8(PackTexts[AIndex].Text);
}

// Maps the enum to a key by its position in ShownTexts, then searches PackTexts linearly, e.g. the
// value that casts to 3 names RibbonMinimize and returns that entry's text. A value outside
// ShownTexts, or a key missing from the table, gives an empty string.
QString TAppRibbonSettings::Text(TAppRibbonText AText) {
  const int i = static_cast<int>(AText);
  if (i < 0 || i >= static_cast<int>(std::size(ShownTexts))) return QString();
  for (const TPackText& text : PackTexts)
    if (qstrcmp(text.Key, ShownTexts[i]) == 0) return QString::fromUtf8(text.Text);
  return QString();
}

// Parented to the bar manager, which therefore deletes the settings object along with itself.
TAppRibbonSettings::TAppRibbonSettings(TAppBarManager* ABarManager)
    : QObject(ABarManager), FBarManager(ABarManager) {}

// Unregistering here stops later theme or scale changes from calling Sync on a destroyed object.
TAppRibbonSettings::~TAppRibbonSettings() {
  TAppTheme::RemoveListener(this, &TAppRibbonSettings::Sync);
  TAppScale::RemoveListener(this, &TAppRibbonSettings::Sync);
}

TAppRibbonSettings* TAppRibbonSettings::Attach(TAppBarManager* ABarManager, TAppRibbonTab* ATab) {
  if (!ABarManager || !ATab)
    throw EArgumentNilException(
        QStringLiteral("Ustawienia wyglądu wymagają menedżera pasków i zakładki wstążki."));
  // Everything is built and synced once before the listeners are added, so no notification reaches
  // buttons that do not exist yet.
  auto* settings = new TAppRibbonSettings(ABarManager);
  // FThemeBar must be set before the theme buttons are made, because NewButton compares the bar
  // against it.
  settings->FThemeBar = settings->NewBar(ATab, QStringLiteral("Wygląd"));
  // FThemeButtons is indexed by the mode's integer value and each button's Tag holds the same
  // value, which SelectTheme reads back.
  for (TAppThemeMode mode : {tmSystem, tmLight, tmDark})
    settings->FThemeButtons[static_cast<size_t>(mode)] =
        settings->NewButton(settings->FThemeBar, TAppTheme::ModeName(mode), ThemeHint, static_cast<int>(mode));
  settings->FScaleBar = settings->NewBar(ATab, QStringLiteral("Wielkość okien"));
  for (int percent : Scales)
    settings->FScaleButtons.emplace_back(
        settings->NewButton(settings->FScaleBar, TAppScale::ScaleText(percent), ScaleHint, percent));
  settings->Sync();
  TAppTheme::AddListener(settings, &TAppRibbonSettings::Sync);
  TAppScale::AddListener(settings, &TAppRibbonSettings::Sync);
  return settings;
}

TAppBar* TAppRibbonSettings::NewBar(TAppRibbonTab* ATab, const QString& ACaption) {
  TAppBar* bar = FBarManager->AddBar(ACaption);
  bar->SetVisible(true);
  // Appended as a new group, so the theme group comes before the scale group on the tab.
  ATab->AddGroup(bar);
  return bar;
}

TAppBarButton* TAppRibbonSettings::NewButton(TAppBar* ABar, const QString& ACaption, const QString& AHint, int ATag) {
  TAppBarButton* button = FBarManager->AddButton(ACaption);
  button->SetHint(AHint);
  button->SetTag(ATag);
  button->SetButtonStyle(TAppBarButton::bsChecked);
  ABar->ItemLinks()->Add(button);
  // Decided once at creation; any bar other than FThemeBar yields a scale button.
  const bool theme = ABar == FThemeBar;
  connect(button, &TAppBarItem::Clicked, this, [this, button, theme] {
    // A click arriving while Sync updates the buttons is ignored, so it cannot start another
    // selection.
    if (FUpdating) return;
    if (theme)
      SelectTheme(button->Tag());
    else
      SelectScale(button->Tag());
  });
  return button;
}

TAppBarButton* TAppRibbonSettings::ThemeButton(TAppThemeMode AMode) const {
  const int i = static_cast<int>(AMode);
  // data() gives the raw button pointer; a mode outside the array gives null.
  return i >= 0 && i < static_cast<int>(FThemeButtons.size()) ? FThemeButtons[static_cast<size_t>(i)].data() : nullptr;
}

TAppBarButton* TAppRibbonSettings::ScaleButton(int AIndex) const {
  // AIndex counts positions in Scales, not percents: 0 is the 100% button.
  return AIndex >= 0 && AIndex < ScaleButtonCount() ? FScaleButtons[static_cast<size_t>(AIndex)].data() : nullptr;
}

void TAppRibbonSettings::Sync() {
  // TGuard clears FUpdating however Sync leaves, by return or exception.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FUpdating};
  FUpdating = true;
  // BeginUpdate here and EndUpdate in TUpdate's destructor bracket every SetDown call, so the
  // ribbon is laid out once for all of them.
  if (FBarManager) FBarManager->BeginUpdate();
  struct TUpdate {
    // A QPointer copy, so EndUpdate is skipped if the bar manager is gone by then. Declared after
    // guard, it is destroyed first, so EndUpdate and the change it reports still run with
    // FUpdating true.
    QPointer<TAppBarManager> Manager;
    ~TUpdate() {
      if (Manager) Manager->EndUpdate();
    }
  } update{FBarManager};
  const int mode = static_cast<int>(TAppTheme::Mode());
  for (size_t i = 0; i < FThemeButtons.size(); ++i)
    if (FThemeButtons[i]) FThemeButtons[i]->SetDown(static_cast<int>(i) == mode);
  const int scale = TAppScale::Current();
  for (const auto& button : FScaleButtons)
    if (button) button->SetDown(button->Tag() == scale);
}

void TAppRibbonSettings::SelectTheme(int AIndex) {
  // An out-of-range or already current mode changes nothing, but Sync below still runs, e.g.
  // clicking the current mode's button leaves the theme as is and Sync presses that button again.
  if (AIndex >= tmSystem && AIndex <= tmDark && AIndex != static_cast<int>(TAppTheme::Mode())) {
    const auto mode = static_cast<TAppThemeMode>(AIndex);
    TAppTheme::SetMode(mode, true);
    // OnChanged is optional; it receives the caption prefix followed by the mode's name.
    if (OnChanged) OnChanged(QStringLiteral("Wygląd: ") + TAppTheme::ModeName(mode));
  }
  Sync();
}

// Returns whether the percent is valid even when nothing changes, e.g. 125 while 125 is current
// returns true without calling SetScale.
bool TAppRibbonSettings::SelectScale(int APercent) {
  const bool valid = TAppScale::IsValidScale(APercent);
  if (valid && APercent != TAppScale::Current()) {
    TAppScale::SetScale(APercent, true);
    if (OnChanged) OnChanged(QStringLiteral("Wielkość okien: ") + TAppScale::ScaleText(APercent));
  }
  Sync();
  return valid;
}

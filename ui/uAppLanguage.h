#pragma once
// Qt's own texts (context menus, calendar, print preview, standard buttons) in Polish, and Polish as the
// default locale for dates and numbers shown by Qt's controls. The start-up calls it once.
class TAppLanguage {
public:
  // True when the Polish Qt texts were found and installed (on a second call: already installed).
  static bool InstallQtTranslations();
};

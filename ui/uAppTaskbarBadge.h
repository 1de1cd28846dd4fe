#pragma once
// What is new from the maker's service, counted by named sources (the message and question notifiers),
// with the actions that open each source and the listeners that show the total (the notices on the main
// window). The total also shows as a small red badge over the program's taskbar button.
//
// Keys are trimmed and compared without regard to case. User-interface thread only.
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

class TAppTaskbarBadge {
public:
  struct TSource {
    QString Key;
    int32_t Count = 0;
    QString Hint;
  };
  struct TSourceAction {
    QString Key;
    std::function<void()> Action;
  };
  struct TListener {
    int32_t Id = 0;
    std::function<void()> Proc;
  };
  // Puts the badge picture (a null one: none) over the window's taskbar button.
  using TOverlayFunc = std::function<void(QWidget* AWindow, const QImage& AIcon, const QString& ADescription)>;

  // A negative count counts as 0; an unknown key with count 0 creates nothing. A change of count or
  // hint re-applies the badge and tells the listeners; the same values again change nothing. A listener
  // raising Exception is logged as a warning and the next one is called.
  static void SetCount(const QString& AKey, int32_t ACount, const QString& AHint);
  // An empty action removes the key's action.
  static void SetAction(const QString& AKey, std::function<void()> AAction);
  static int32_t Count();
  // The trimmed, non-empty hints of the sources with a count, joined by a space.
  static QString Hint();
  // A source with a count has an action.
  static bool CanOpen();
  // Runs the action of the first source with a count and an action; false when there is none.
  static bool Open();
  // The id is used up also for an empty procedure, which is not stored.
  static int32_t Subscribe(std::function<void()> AProc);
  static void Unsubscribe(int32_t AId);

  // The badge: "" for 0, the digit for 1 to 9, "9+" above.
  static QString BadgeText(int32_t ACount);
  // The character height of the text on a badge of ASize pixels: 0.75 of it for one character, 0.55 for
  // more, halves rounded to even.
  static int BadgeFontHeight(const QString& AText, int ASize);
  // A red disc with the text in white, straight alpha; null for an empty text or a size of 7 or less.
  static QImage BadgeImage(const QString& AText, int ASize);

  // Puts the badge for the present total over the main window's taskbar button (also when Explorer has
  // recreated the button); nothing before the main window has its native window.
  static void ApplyOverlay();
  // Replaces the call that sets the badge (by default the platform's); returns the previous one.
  static TOverlayFunc SetOverlayFunc(TOverlayFunc AFunc);
  // Forgets the sources, actions and listeners (the program's end; tests).
  static void Finalize();
};

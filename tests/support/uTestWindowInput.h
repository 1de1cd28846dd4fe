#pragma once
// Input sent to widgets as the keyboard and mouse would send it, and the looks of a window drawn light
// and dark into a folder. Header only: the tests that use it link the ui library already.
#include "ui/uAppTheme.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// A key pressed and released on the widget as the keyboard would send it.
inline void KeyClick(QWidget* AWidget, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier,
                     const QString& AText = QString()) {
  QKeyEvent Press(QEvent::KeyPress, AKey, AModifiers, AText);
  QCoreApplication::sendEvent(AWidget, &Press);
  QKeyEvent Release(QEvent::KeyRelease, AKey, AModifiers, AText);
  QCoreApplication::sendEvent(AWidget, &Release);
}

// The text typed character by character.
inline void KeyClicks(QWidget* AWidget, const QString& AText) {
  for (const QChar Char : AText) KeyClick(AWidget, Char.toUpper().unicode(), Qt::NoModifier, QString(Char));
}

// A double click of the left button on the view's current row.
inline void DoubleClickCurrent(QAbstractItemView* AView) {
  const QPointF Point = AView->visualRect(AView->currentIndex()).center();
  const QPointF Global = AView->viewport()->mapToGlobal(Point);
  for (const QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
    QMouseEvent Event(Type, Point, Global, Qt::LeftButton, Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(AView->viewport(), &Event);
  }
}

// The window drawn light and dark into AFolder as AName.png and AName-dark.png; nothing without a folder.
inline void DrawWindow(QWidget& AWindow, const QString& AFolder, const QString& AName) {
  if (AFolder.isEmpty()) return;
  for (const TAppThemeMode Mode : {tmLight, tmDark}) {
    TAppTheme::SetMode(Mode, false);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    AWindow.grab().save(QDir(AFolder).filePath(AName + (Mode == tmDark ? QStringLiteral("-dark.png")
                                                                     : QStringLiteral(".png"))));
  }
  TAppTheme::SetMode(tmLight, false);
}

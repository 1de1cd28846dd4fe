#pragma once
// File writes that reach the disk: a whole file written and flushed, and a one-step replace.
#include <QByteArray>
#include <QString>

// Writes AData to APath, creating or truncating it, and flushes it to the disk before closing.
// On failure returns false with the system's text for the error in AError.
bool PlatformWriteFileDurable(const QString& APath, const QByteArray& AData, QString& AError);

// Moves ASource over ATarget in one step (an existing target is replaced), then flushes the folder
// entry to the disk. On failure returns false with the system's text in AError; ATarget is untouched.
bool PlatformReplaceFile(const QString& ASource, const QString& ATarget, QString& AError);

#pragma once
// File writes that reach the disk: a whole file written and flushed, and a one-step replace; and the
// opening of files that only their owner may read.
#include <QByteArray>
#include <QString>

// Opens APath for writing with AFlags (O_WRONLY and e.g. O_TRUNC, O_EXCL; O_CREAT is added). A file it
// creates is readable and writable by its owner only (0600); an existing file keeps its mode. Returns
// the descriptor, or -1 with errno set. On Windows a new file gets the folder's default rights, and
// other processes may read it but not write it while it is open.
int PlatformOpenOwnerOnly(const QString& APath, int AFlags);

// Writes AData to APath, creating it (owner-only, as PlatformOpenOwnerOnly) or truncating it (its mode
// kept), and flushes it to the disk before closing.
// On failure returns false with the system's text for the error in AError.
bool PlatformWriteFileDurable(const QString& APath, const QByteArray& AData, QString& AError);

// Moves ASource over ATarget in one step (an existing target is replaced and its mode passes to the
// file that replaces it), then flushes the folder entry to the disk. On failure returns false with the
// system's text in AError; ATarget is untouched.
bool PlatformReplaceFile(const QString& ASource, const QString& ATarget, QString& AError);

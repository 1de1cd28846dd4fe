#pragma once
// ZIP archives over libzip: deflate entries (ZIP64 where a size or offset needs it), entries read back in
// 1 MiB blocks, zlib's CRC-32. Every failure raises EInOutError with the library's or the system's text.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

constexpr int64_t ZipBlockSize = 1048576;

// zlib's CRC-32 of ASize bytes continued from ACrc (0 to start).
uint32_t PlatformCrc32(uint32_t ACrc, const char* AData, int64_t ASize);

struct TZipEntryInfo {
  QString Name;       // as stored, "/" or "\" between folders
  int64_t Size = 0;   // uncompressed size as recorded
  uint32_t Crc = 0;   // CRC-32 as recorded
  bool IsFolder = false;
};

// Writes a new archive. Nothing appears under the archive's name before Close: libzip writes a
// temporary file beside it and renames it over the path (an existing file is replaced) at the end.
class TZipWriter {
public:
  explicit TZipWriter(const QString& APath);
  ~TZipWriter(); // not closed: nothing is written
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // One deflate entry (zlib's fastest level) holding the file as it is when Close reads it.
  void AddFile(const QString& AEntryName, const QString& AFilePath);
  // Called while Close compresses, with the part done (0 to 1).
  void SetProgress(std::function<void(double APart)> AProgress);
  void Close();

private:
  struct TState;
  std::unique_ptr<TState> FState;
  QString FPath;
};

class TZipReader {
public:
  explicit TZipReader(const QString& APath);
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  int Count() const;
  TZipEntryInfo Entry(int AIndex) const;
  int IndexOf(const QString& AName) const; // exact name; -1 when absent
  // Hands the entry's uncompressed content to ABlock in blocks of at most 1 MiB until the recorded size
  // is read. zrShort: a read gave no bytes before that (an archive cut short); zrCrc: the library found
  // the content unlike the recorded CRC-32. Other failures raise.
  enum TReadResult { zrOk, zrShort, zrCrc };
  TReadResult Read(int AIndex, const std::function<void(const char* AData, int64_t ASize)>& ABlock) const;
  // Writes the entry's content to ATarget, created anew; raises when the content is incomplete.
  void ExtractTo(int AIndex, const QString& ATarget) const;

private:
  void* FArchive = nullptr;
  QString FPath;
};

/*
 * Writes and reads ZIP archives through libzip and computes CRC-32 through zlib. TZipWriter opens
 * the archive when constructed, AddFile queues files, and only Close writes anything. The
 * destructor discards an archive that was not closed successfully. TZipReader opens an archive
 * read-only. Read streams one entry through a callback in blocks of at most ZipBlockSize, and
 * ExtractTo uses it to write a file. Failures raise EInOutError, mostly prefixed with the
 * archive's or file's path.
 */
#include "platform/uPlatformZip.h"

#include "common/uException.h"
#include "common/uFormat.h"

#include <QFile>

#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

QString ErrorText(zip_error_t* AError) { return QString::fromUtf8(zip_error_strerror(AError)); }

QString ArchiveError(zip_t* AArchive) { return ErrorText(zip_get_error(AArchive)); }

[[noreturn]] void Raise(const QString& APath, const QString& AReason) {
  throw EInOutError(Format(QStringLiteral("%s: %s"), APath, AReason));
}

zip_t* Archive(void* AArchive) { return static_cast<zip_t*>(AArchive); }

} // namespace

// zlib's crc32 takes a uInt length, so the data is fed in blocks of at most ZipBlockSize. A 3 MiB
// buffer takes three calls, each continuing from the previous CRC. A size of zero or less returns
// ACrc unchanged.
uint32_t PlatformCrc32(uint32_t ACrc, const char* AData, int64_t ASize) {
  uLong crc = ACrc;
  while (ASize > 0) {
    const uInt part = static_cast<uInt>(std::min<int64_t>(ASize, ZipBlockSize));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(AData), part);
    AData += part;
    ASize -= part;
  }
  return static_cast<uint32_t>(crc);
}

// Progress lives here because libzip's callback gets only a void pointer. The state is heap-held,
// so its address stays fixed for the writer's life.
struct TZipWriter::TState {
  zip_t* Archive = nullptr;
  std::function<void(double)> Progress;
};

TZipWriter::TZipWriter(const QString& APath) : FState(std::make_unique<TState>()), FPath(APath) {
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive even when a file already exists at the path, instead
  // of adding to it.
  FState->Archive = zip_open(QFile::encodeName(APath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!FState->Archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = ErrorText(&error);
    zip_error_fini(&error);
    Raise(APath, text);
  }
}

TZipWriter::~TZipWriter() {
  if (FState->Archive)
    zip_discard(FState->Archive);
}

void TZipWriter::AddFile(const QString& AEntryName, const QString& AFilePath) {
  zip_t* archive = FState->Archive;
  zip_error_t error;
  zip_error_init(&error);
  // Start 0 and length -1 take the whole file. Its content is read only when Close runs.
  zip_source_t* source = zip_source_file_create(QFile::encodeName(AFilePath).constData(), 0, -1, &error);
  if (!source) {
    const QString text = ErrorText(&error);
    zip_error_fini(&error);
    Raise(AFilePath, text);
  }
  zip_error_fini(&error);
  // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing. When the add fails the
  // source is still ours, so it is freed. After a successful add the archive owns it.
  const zip_int64_t index = zip_file_add(archive, AEntryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    Raise(FPath, ArchiveError(archive));
  }
  // zlib's fastest level: a backup of a large database is written in a fraction of the time of the
  // library's default (the best compression), for archives a little larger.
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) != 0)
    Raise(FPath, ArchiveError(archive));
}

void TZipWriter::SetProgress(std::function<void(double APart)> AProgress) {
  FState->Progress = std::move(AProgress);
  auto report = [](zip_t*, double APart, void* AState) {
    auto* state = static_cast<TState*>(AState);
    if (state->Progress)
      state->Progress(APart);
  };
  // The 0.001 asks libzip to report changes of at least a thousandth. The callback reads Progress
  // through the state, so a later SetProgress takes effect for the same registration.
  zip_register_progress_callback_with_state(FState->Archive, 0.001, report, nullptr, FState.get());
}

void TZipWriter::Close() {
  if (zip_close(FState->Archive) != 0)
    Raise(FPath, ArchiveError(FState->Archive)); // the destructor discards it
  // zip_close has freed the archive on success, so the pointer is cleared to keep the destructor
  // from discarding it.
  FState->Archive = nullptr;
}

TZipReader::TZipReader(const QString& APath) : FPath(APath) {
  int code = 0;
  FArchive = zip_open(QFile::encodeName(APath).constData(), ZIP_RDONLY, &code);
  if (!FArchive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = ErrorText(&error);
    zip_error_fini(&error);
    // Unlike the other failures, this text carries no path.
    throw EInOutError(text);
  }
}

TZipReader::~TZipReader() {
  if (FArchive)
    zip_discard(Archive(FArchive));
}

int TZipReader::Count() const { return static_cast<int>(zip_get_num_entries(Archive(FArchive), 0)); }

TZipEntryInfo TZipReader::Entry(int AIndex) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(Archive(FArchive), static_cast<zip_uint64_t>(AIndex), 0, &stat) != 0)
    Raise(FPath, ArchiveError(Archive(FArchive)));
  TZipEntryInfo info;
  info.Name = QString::fromUtf8(stat.name ? stat.name : "");
  // A field libzip did not fill in counts as 0.
  info.Size = (stat.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(stat.size) : 0;
  info.Crc = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
  info.IsFolder = info.Name.endsWith(QLatin1Char('/'));
  return info;
}

int TZipReader::IndexOf(const QString& AName) const {
  const zip_int64_t index = zip_name_locate(Archive(FArchive), AName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
  return index < 0 ? -1 : static_cast<int>(index);
}

TZipReader::TReadResult TZipReader::Read(int AIndex, const std::function<void(const char*, int64_t)>& ABlock) const {
  const int64_t size = Entry(AIndex).Size;
  zip_file_t* file = zip_fopen_index(Archive(FArchive), static_cast<zip_uint64_t>(AIndex), 0);
  if (!file)
    Raise(FPath, ArchiveError(Archive(FArchive)));
  // The buffer is the entry's size capped at one block, with at least one byte. An empty entry
  // skips the loop and returns zrOk without calling ABlock.
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), ZipBlockSize)));
  TReadResult result = zrOk;
  for (int64_t left = size; left > 0;) {
    // Each read asks for at most what remains of the recorded size, so no bytes beyond that size
    // are handed on.
    const zip_int64_t got = zip_fread(file, buffer.data(), static_cast<zip_uint64_t>(std::min<int64_t>(left, ZipBlockSize)));
    if (got < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(file));
      if (code == ZIP_ER_CRC) {
        // The library checks the CRC where the content ends: before the last block, it ended early.
        result = left > ZipBlockSize ? zrShort : zrCrc;
        break;
      }
      // These codes are reported as truncated or damaged data instead of being raised. Any other
      // code closes the file and raises.
      if (code == ZIP_ER_EOF || code == ZIP_ER_INCONS || code == ZIP_ER_READ || code == ZIP_ER_ZLIB) {
        result = zrShort;
        break;
      }
      const QString text = ErrorText(zip_file_get_error(file));
      zip_fclose(file);
      Raise(FPath, text);
    }
    // A read that returns no bytes before the recorded size is reached also counts as an archive
    // cut short.
    if (got == 0) {
      result = zrShort;
      break;
    }
    ABlock(buffer.data(), got);
    left -= got;
  }
  zip_fclose(file);
  return result;
}

void TZipReader::ExtractTo(int AIndex, const QString& ATarget) const {
  QFile target(ATarget);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
    Raise(ATarget, target.errorString());
  const TReadResult result = Read(AIndex, [&](const char* AData, int64_t ASize) {
    if (target.write(AData, ASize) != ASize)
      Raise(ATarget, target.errorString());
  });
  if (!target.flush())
    Raise(ATarget, target.errorString());
  target.close();
  // The target has been flushed and closed by now. It holds whatever was read before the result is
  // checked.
  if (result == zrShort)
    Raise(FPath, QStringLiteral("archiwum jest niepełne"));
  if (result == zrCrc)
    Raise(FPath, QStringLiteral("suma kontrolna pliku w archiwum się nie zgadza"));
}

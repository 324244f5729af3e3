/*
 * Opens files as buffered C streams over descriptors and turns failures to read, write or close
 * into results with a site and a kind. A constructor that cannot open its file leaves a null
 * stream, which the operations check before they touch it. Written bytes go from the stream's
 * buffer to the system with Flush, and from there to the disk with Sync. The stream's own error
 * flag carries a lost write on to Close, unless Truncate clears it first.
 */
#include "foundation/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "foundation/platform/file_system.h"

namespace qTarnel {
namespace {

constexpr result_t kNotOpenToFlush = Result(0x104, Kind::kNotOpen);

// The host's child processes must not inherit a recording's files.
stream_t OpenStream(const std::string& path, int flags, const char* mode) {
  const int descriptor = OpenWithoutWaiting(path, flags);
  if (descriptor < 0) return nullptr;
  stream_t stream(fdopen(descriptor, mode));
  // Once fdopen succeeds, the stream owns the descriptor and closes it; when it fails, the
  // descriptor must be closed here or it leaks.
  if (stream == nullptr) close(descriptor);
  return stream;
}

stream_t OpenForWriting(const std::string& path, WriteMode mode) {
  if (mode == WriteMode::kReplace) return OpenStream(path, O_WRONLY | O_CREAT | O_TRUNC, "wb");

  // Created without emptying, and not opened for appending, which would pin every write to the end.
  stream_t stream = OpenStream(path, O_RDWR | O_CREAT, "r+b");
  if (stream == nullptr) return nullptr;
  // Must come before the first operation on the stream, the seek below included.
  if (mode == WriteMode::kAppendUnbuffered) std::setbuf(stream.get(), nullptr);
  return fseeko(stream.get(), 0, SEEK_END) == 0 ? std::move(stream) : nullptr;
}

}  // namespace

io64_com_t::io64_com_t(std::string path, stream_t stream, const sites_t& sites)
    : path_(std::move(path)), sites_(sites), stream_(std::move(stream)) {}

bool io64_com_t::IsEof() const { return !IsOpen() || std::feof(stream_.get()) != 0; }

int64_t io64_com_t::Tell() const { return IsOpen() ? ftello(stream_.get()) : -1; }

bool io64_com_t::Seek(int64_t offset, SeekOrigin origin) {
  return IsOpen() && fseeko(stream_.get(), offset, static_cast<int>(origin)) == 0;
}

int64_t io64_com_t::Size() {
  const int64_t position = Tell();
  // The size is found by going to the end and back. On a file being written, the seek first hands
  // on the buffered bytes, so they count too. Seeking also clears the end-of-file mark, so IsEof
  // is false afterwards.
  if (position < 0 || !Seek(0, SeekOrigin::kEnd)) return 0;
  const int64_t size = Tell();
  return SeekTo(position) && size > 0 ? size : 0;
}

io64_read_t::io64_read_t(const std::string& path)
    : io64_read_t(path, {.not_open = 0xAE,
                         .no_bytes = 0xB1,
                         .io_error = 0xB9,
                         .end_of_data = 0xBF,
                         .short_transfer = 0xC1}) {}

// A small file's read knows one failure short of the end, whatever its cause.
io_read_t::io_read_t(const std::string& path)
    : io64_read_t(path, {.not_open = 0x14F,
                         .no_bytes = 0x152,
                         .io_error = 0x15B,
                         .end_of_data = 0x159,
                         .short_transfer = 0x15B}) {}

io64_read_t::io64_read_t(const std::string& path, const sites_t& sites)
    : io64_com_t(path, OpenStream(path, O_RDONLY, "rb"), sites) {}

result_t io64_read_t::Read(writable_bytes_t buffer) {
  if (!IsOpen()) return Result(sites_.not_open, Kind::kNotOpen);
  if (buffer.empty()) return Result(sites_.no_bytes, Kind::kBadArgument);
  if (std::fread(buffer.data(), 1, buffer.size(), stream_.get()) == buffer.size()) return kOk;
  if (std::ferror(stream_.get()) != 0) {
    // Cleared so that a later short read is not blamed on this error.
    std::clearerr(stream_.get());
    return Result(sites_.io_error, Kind::kIoError);
  }
  if (std::feof(stream_.get()) != 0) return Result(sites_.end_of_data, Kind::kEndOfData);
  return Result(sites_.short_transfer, Kind::kIoError);
}

bool io64_read_t::ReadLine(std::string& line) {
  line.clear();
  if (!IsOpen()) return false;
  // The text "a\n\nb" gives "a", an empty line and "b", then false: a last line needs no '\n', and
  // an empty line is still a line. A read error ends the loop just as the end of the file does.
  for (int c = std::getc(stream_.get()); c != EOF; c = std::getc(stream_.get())) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

io64_write_t::io64_write_t(const std::string& path, WriteMode mode)
    : io64_write_t(path, mode,
                   {.not_open = 0xDF,
                    .no_bytes = 0xE2,
                    .io_error = 0xEA,
                    .short_transfer = 0xF4,
                    .unflushed = 0xFC}) {}

io_write_t::io_write_t(const std::string& path, WriteMode mode)
    : io64_write_t(path, mode,
                   {.not_open = 0x18A,
                    .no_bytes = 0x18D,
                    .io_error = 0x190,
                    .short_transfer = 0x191,
                    .unflushed = 0x192}) {}

io64_write_t::io64_write_t(const std::string& path, WriteMode mode, const sites_t& sites)
    : io64_com_t(path, OpenForWriting(path, mode), sites) {}

result_t io64_write_t::Write(bytes_t bytes, Flushing flushing) {
  if (!IsOpen()) return Result(sites_.not_open, Kind::kNotOpen);
  if (bytes.empty()) return Result(sites_.no_bytes, Kind::kBadArgument);
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_.get()) != bytes.size()) {
    // The flag is read but left set, so Close will still report the loss.
    const bool stream_error = std::ferror(stream_.get()) != 0;
    return Result(stream_error ? sites_.io_error : sites_.short_transfer, Kind::kIoError);
  }
  if (flushing == Flushing::kNow && std::fflush(stream_.get()) != 0) {
    return Result(sites_.unflushed, Kind::kIoError);
  }
  return kOk;
}

result_t io64_write_t::Flush() {
  if (!IsOpen()) return kNotOpenToFlush;
  return std::fflush(stream_.get()) == 0 ? kOk : Result(0x106, Kind::kIoError);
}

result_t io64_write_t::Sync() {
  // fsync covers what the system already has, so the buffer must go first. Flush also refuses a
  // file that is not open, before fileno needs the stream.
  QTN_RETURN_IF_FAILED(Flush());
  return fsync(fileno(stream_.get())) == 0 ? kOk : Result(0x108, Kind::kIoError);
}

result_t io64_write_t::Truncate(int64_t size) {
  if (!IsOpen()) return kNotOpenToFlush;
  // The seek comes first because it writes out the buffered bytes; left until after the cut, they
  // would land in the file again. With 1000 good bytes and 300 of a failed write, Truncate(1000)
  // drops the 300, and the next write starts at 1000.
  if (!SeekTo(size) || ftruncate(fileno(stream_.get()), size) != 0) {
    return Result(0x10A, Kind::kIoError);
  }
  std::clearerr(stream_.get());
  return kOk;
}

result_t io64_write_t::Close() {
  if (!IsOpen()) return kNotOpenToFlush;
  // The flag must be read before fclose, which ends the stream even when it fails. Releasing the
  // pointer keeps the destructor from closing it again, and a second Close finds the file not
  // open.
  const bool lost_bytes = std::ferror(stream_.get()) != 0;
  const bool closed = std::fclose(stream_.release()) == 0;
  return closed && !lost_bytes ? kOk : Result(0x10C, Kind::kIoError);
}

result_t io64_write_t::WriteToDiskAndClose(bytes_t bytes) {
  // Each step returns at its first failure and leaves the stream to the destructor, which closes
  // it without a report. Empty bytes are refused by Write and end it here.
  QTN_RETURN_IF_FAILED(Write(bytes, Flushing::kNow));
  QTN_RETURN_IF_FAILED(Sync());
  return Close();
}

}  // namespace qTarnel

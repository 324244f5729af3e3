// Files with 64-bit offsets. A file is open from its constructor to its destructor; when opening
// failed, every operation refuses. An object is used by one thread at a time.
//
// The `io64` classes serve the media files and the `io` classes the small ones. They share one
// body and differ only in the sites of their results, which tell a log's reader which file it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/bytes.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"

namespace qTarnel {

struct stream_closer_t {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using stream_t = std::unique_ptr<std::FILE, stream_closer_t>;

enum class SeekOrigin { kStart = SEEK_SET, kCurrent = SEEK_CUR, kEnd = SEEK_END };

enum class WriteMode {
  kReplace,  // create or empty the file
  kAppend,   // create the file when missing, and start at its end; seeks still move the position
  kAppendUnbuffered,  // the same, and each `Write` is one write to the system
};

// Bytes that stay in the buffer may fail later, in any call that flushes: `Write`, `Flush`,
// `Seek` or `Size`. `Close` reports such a loss again, so a writer must check its result.
enum class Flushing { kLater, kNow };

class io64_com_t : no_copy {
 public:
  virtual ~io64_com_t() = default;

  bool IsOpen() const { return stream_ != nullptr; }
  const std::string& Path() const { return path_; }
  // True once a read has met the end, and when not open.
  bool IsEof() const;
  // -1 when not open.
  int64_t Tell() const;
  bool Seek(int64_t offset, SeekOrigin origin);
  bool SeekTo(int64_t position) { return Seek(position, SeekOrigin::kStart); }
  // 0 when it cannot be told.
  int64_t Size();

 protected:
  struct sites_t {
    uint16_t not_open;
    uint16_t no_bytes;
    uint16_t io_error;        // the stream reported an error
    uint16_t end_of_data;     // a read ran into the end of the file
    uint16_t short_transfer;  // fewer bytes went through than asked, yet with no error and no end
    uint16_t unflushed;       // the bytes went into the buffer, but handing them on failed
  };

  io64_com_t(std::string path, stream_t stream, const sites_t& sites);

  const std::string path_;
  const sites_t sites_;
  stream_t stream_;
};
using io_com_t = io64_com_t;

class io64_read_t : public io64_com_t {
 public:
  explicit io64_read_t(const std::string& path);

  // Fills all of `buffer`, or fails: with kind 149 when the file ends first.
  result_t Read(writable_bytes_t buffer);
  // Reads up to the next '\n' and drops that. False when nothing is left.
  bool ReadLine(std::string& line);

 protected:
  io64_read_t(const std::string& path, const sites_t& sites);
};

class io64_write_t : public io64_com_t {
 public:
  io64_write_t(const std::string& path, WriteMode mode);

  result_t Write(bytes_t bytes, Flushing flushing);
  // Hands the buffered bytes to the system, where they outlive this process.
  result_t Flush();
  // Waits until the file is on the disk, where it outlives a power cut.
  result_t Sync();
  // Cuts the file and goes on at its new end. It takes back a write that failed half-way, so that
  // failure no longer counts against `Close`.
  result_t Truncate(int64_t size);
  // Fails when any byte written since opening was lost.
  result_t Close();
  // Writes the bytes, waits until the file is on the disk, and closes it: for a file that must be
  // whole before anything goes on.
  result_t WriteToDiskAndClose(bytes_t bytes);

 protected:
  io64_write_t(const std::string& path, WriteMode mode, const sites_t& sites);
};

class io_read_t : public io64_read_t {
 public:
  explicit io_read_t(const std::string& path);
};

class io_write_t : public io64_write_t {
 public:
  io_write_t(const std::string& path, WriteMode mode);
};

}  // namespace qTarnel

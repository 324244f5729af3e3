/*
 * Reads and writes regular files through one raw descriptor. The constructor settles whether the
 * object is usable: OpenPlain yields the descriptor of a regular file or -1, and the methods test
 * for that before they touch the file. Reads carry their own offset and leave the file position
 * alone, while each write goes on from where the last one stopped.
 */
#include "foundation/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/platform/file_system.h"

namespace qTarnel {
namespace {

int OpenPlain(const std::string& path, plain_file_t::Access access) {
  const int flags = access == plain_file_t::Access::kRead ? O_RDONLY : O_WRONLY | O_CREAT | O_EXCL;
  const int descriptor = OpenWithoutWaiting(path, flags | O_NOFOLLOW);
  struct stat status;
  // OpenWithoutWaiting lets folders through, so the type is checked again, on the descriptor, as
  // the name could lead elsewhere by now.
  if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

plain_file_t::plain_file_t(const std::string& path, Access access)
    : descriptor_(OpenPlain(path, access)) {}

plain_file_t::~plain_file_t() {
  if (IsOpen()) close(descriptor_);
}

int64_t plain_file_t::Size() const {
  struct stat status;
  return IsOpen() && fstat(descriptor_, &status) == 0 ? status.st_size : 0;
}

result_t plain_file_t::ReadAt(int64_t offset, writable_bytes_t buffer) const {
  if (!IsOpen()) return Result(0x1E0, Kind::kNotOpen);
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = pread(descriptor_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Result(0x1E1, Kind::kIoError);
    // pread may give less than asked, so only 0 means the end: 10 bytes wanted from a 6-byte file
    // at offset 0 bring 6, then kEndOfData.
    if (count == 0) return Result(0x1E2, Kind::kEndOfData);
    done += static_cast<size_t>(count);
  }
  return kOk;
}

result_t plain_file_t::WriteAndSync(bytes_t bytes) const {
  if (!IsOpen()) return Result(0x1E3, Kind::kNotOpen);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return Result(0x1E4, Kind::kIoError);
    done += static_cast<size_t>(count);
  }
  return fsync(descriptor_) == 0 ? kOk : Result(0x1E5, Kind::kIoError);
}

bool IsPlainFile(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace qTarnel

/*
 * Writes the payloads arriving at two input ports, one for audio and one for video, to a file
 * each. Connecting a port opens its file, replacing an earlier one, Receive appends to it, and
 * disconnecting closes it. A lock in each port keeps these steps apart when they run on different
 * threads.
 */
#include "mp4/dump.h"

#include <mutex>

#include "foundation/file.h"
#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

// Its file is open for as long as it is connected. A dump must not disturb the conversion, so
// trouble with the file is not reported.
class qtnCDumpPort final : public qtnCNodePortBase {
 public:
  qtnCDumpPort(qtnCDump& node, media_type_t type)
      : qtnCNodePortBase(node, QTN_PORT_INPUT, type), node_(node) {}

  result_t AcceptConnection(qtnINodePort& from) override {
    QTN_RETURN_IF_FAILED(qtnCNodePortBase::AcceptConnection(from));
    const std::lock_guard guard(lock_);
    // The path follows the producer's media type, not the port's own.
    file_.emplace(node_.DumpPath(from.GetMediaType()), WriteMode::kReplace);
    return kOk;
  }

  void DisconnectAll() override {
    const std::lock_guard guard(lock_);
    file_.reset();
    qtnCNodePortBase::DisconnectAll();
  }

  result_t Receive(sample_if* sample) override {
    QTN_RETURN_IF_FAILED(qtnCNodePortBase::Receive(sample));
    if (sample->GetBuffer().empty()) return Result(Kind::kNoBuffer);
    const std::lock_guard guard(lock_);
    // The file may already be gone after a disconnect; the sample is then dropped and still counts
    // as received.
    if (file_) file_->Write(sample->Payload(), Flushing::kLater);
    return kOk;
  }

 private:
  const qtnCDump& node_;
  std::mutex lock_;  // guards the file
  std::optional<io_write_t> file_;
};

}  // namespace

qtnCDump::qtnCDump() : qtnCNodeBase(kDumpModule) {}

result_t qtnCDump::SetParam(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  if (TakeInitState(id, value)) {
    AddPort<qtnCDumpPort>(*this, media_type_t{QTN_MEDIA_AUDIO});
    AddPort<qtnCDumpPort>(*this, media_type_t{QTN_MEDIA_VIDEO});
  }
  return kOk;
}

std::string qtnCDump::DumpPath(media_type_t type) const {
  // The folder is joined to the name as it is, so it must end in a separator. Without settings the
  // path is relative to the working directory.
  const std::string folder = folder_settings_ != nullptr ? folder_settings_->output_folder : "";
  return folder + (type.IsAudio() ? "quex_dump.aac" : "quex_dump.264");
}

}  // namespace qTarnel

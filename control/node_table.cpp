/*
 * Builds a pipeline node from its module name by a linear search through a constant table that
 * pairs each name with a factory function. Most entries use a template that default-constructs the
 * class, while the separate audio source is handed MakeNode itself and so can build further nodes
 * from the same table. The caller owns the node it gets.
 */
#include "control/node_table.h"

#include "audio/audio_transcode.h"
#include "mp4/dump.h"
#include "mp4/mp4_mux.h"
#include "pipeline/module_names.h"
#include "recording/source/multi_channel_source.h"
#include "recording/source/separate_audio_source.h"
#include "recording/source/single_stream_source.h"
#include "recording/writer/stream_render.h"
#include "video/video_transcode.h"
#include "video/video_transcode_mc.h"

namespace qTarnel {
namespace {

template <typename Node>
std::unique_ptr<qtnINode> Make() {
  return std::make_unique<Node>();
}

// It makes nodes of its own.
std::unique_ptr<qtnINode> MakeSeparateAudioSource() {
  return std::make_unique<qtnCFileSourceAudio>(MakeNode);
}

// The factory is a plain function pointer, which lets the table be constexpr and need no set-up at
// run time.
struct node_class_t {
  std::string_view module_name;
  std::unique_ptr<qtnINode> (*make)();
};

constexpr node_class_t kNodeClasses[] = {
    {kStreamRenderModule, Make<qtnCStreamRender>},
    {kFileSourceModule, Make<qtnCFileSource2>},
    {kDumpModule, Make<qtnCDump>},
    {kAudioTranscodeModule, Make<qtnCAudioTranscode>},
    {kVideoTranscodeModule, Make<qtnCVideoTranscode>},
    {kMp4MuxModule, Make<qtnCMp4Mux>},
    {kFileSourceMcModule, Make<qtnCFileSource2Mc>},
    {kVideoTranscodeMcModule, Make<qtnCVideoTranscodeMc>},
    {kFileSourceAudioModule, MakeSeparateAudioSource},
};

}  // namespace

std::unique_ptr<qtnINode> MakeNode(std::string_view module_name) {
  for (const node_class_t& node_class : kNodeClasses) {
    // The comparison is exact, including case.
    if (node_class.module_name == module_name) return node_class.make();
  }
  return nullptr;
}

}  // namespace qTarnel

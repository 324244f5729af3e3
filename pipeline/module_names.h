// The names by which a graph creates its nodes.
#pragma once

#include <string_view>

namespace qTarnel {

// A graph hands such a name to its factory, and `FindNode` compares it exactly with `GetName`. A
// changed spelling must reach both the factory's table and the node's own name, or creation or
// look-up fails.
inline constexpr std::string_view kStreamRenderModule = "qtn.render.es";
inline constexpr std::string_view kFileSourceModule = "qtn.source.file";
inline constexpr std::string_view kDumpModule = "qtn.render.264";
inline constexpr std::string_view kAudioTranscodeModule = "qtn.transcode.audio";
inline constexpr std::string_view kVideoTranscodeModule = "qtn.transcode.video";
inline constexpr std::string_view kMp4MuxModule = "qtn.muxer.mp4";
inline constexpr std::string_view kFileSourceMcModule = "qtn.source_mc.file";
inline constexpr std::string_view kVideoTranscodeMcModule = "qtn.transcode_mc.video";
inline constexpr std::string_view kFileSourceAudioModule = "qtn.source_audio.file";

}  // namespace qTarnel

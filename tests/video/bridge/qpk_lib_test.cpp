/*
 * Checks how the wrapper loads a codec module and what it does when part or all of the module is
 * absent. The first test loads spy modules that note their calls, uses each group of entry points
 * once and compares the notes. The second loads nothing and expects a distinct failure code from
 * each wrapper built on the library.
 */
#include "video/bridge/qpk_lib.h"

#include <gtest/gtest.h>

#include "foundation/native_trace.h"
#include "video/bridge/video_decoder.h"
#include "video/bridge/video_encoders.h"
#include "video/bridge/vpp.h"

namespace qTarnel {
namespace {

struct silent_sink_t : qtnITraceCallBack {
  uint32_t Trace(uint8_t, uint32_t, const char*, int32_t) override { return 0; }
};

TEST(QpkLib, UsesTheGroupsOfEntryPointsBeforeTheFirstBrokenOne) {
  silent_sink_t host_sink;
  // In `calls`, a name with a number is a special feature, with an asterisk if its argument was
  // not null; plus is a creation and minus a destruction. Feature 1 appears only where a callback
  // is installed and the sink is handed on.
  const struct {
    const char* bundle;
    TraceSink sink;
    qtnITraceCallBack* installed;
    bool loaded;
    const char* calls;
  } cases[] = {
      {"spy_without_nothing.bundle", TraceSink::kHandOn, &host_sink, true,
       "dec7 vpp1* dec1* enc1* +vpp -vpp +dec -dec +enc -enc dec8 "},
      {"spy_without_nothing.bundle", TraceSink::kWithhold, &host_sink, true,
       "dec7 +vpp -vpp +dec -dec +enc -enc dec8 "},
      {"spy_without_nothing.bundle", TraceSink::kHandOn, nullptr, true,
       "dec7 +vpp -vpp +dec -dec +enc -enc dec8 "},
      {"spy_without_encoder.bundle", TraceSink::kHandOn, &host_sink, false, "+vpp -vpp +dec -dec "},
      {"spy_without_decoder.bundle", TraceSink::kHandOn, &host_sink, false, "+vpp -vpp "},
  };
  for (const auto& c : cases) {
    SetTraceCallBack(c.installed);
    {
      // The library is destroyed before the notes are read, so they include what it calls on its
      // way out.
      qpk_lib_t lib;
      lib.Load(c.sink, c.bundle);
      EXPECT_EQ(lib.IsLoaded(), c.loaded) << c.bundle;
      lib.CreateVpp();
      lib.CreateDecoder(QPK_DECODER_VIDEO);
      lib.CreateEncoder(QPK_ENCODER_VIDEO);
    }
    const auto calls =
        reinterpret_cast<std::string* (*)()>(module_t(c.bundle).GetSymbol("SpiedCalls"));
    ASSERT_NE(calls, nullptr);
    // Several rows use the same bundle, so the notes are emptied here; a module still in memory
    // would otherwise carry them into the next row.
    EXPECT_EQ(std::exchange(*calls(), {}), c.calls);
  }
  // `host_sink` ends with this test, so the global callback must not go on pointing to it.
  SetTraceCallBack(nullptr);
}

TEST(QpkLib, WithoutTheModuleEveryWrapperFailsWithItsOwnCode) {
  qpk_lib_t lib;
  lib.Load(TraceSink::kHandOn, "absent.bundle");
  EXPECT_FALSE(lib.IsLoaded());
  // The first number passed in returns as the upper half of the code: 0x3AC in 0x03AC016A.
  EXPECT_EQ(vpp_t().Open(lib, {0x3AC, 0x3B3}), 0x03AC016Au);

  media_packet_t packet;
  overlay_slot_t slot;
  qtnCVideoDec decoder(lib);
  EXPECT_EQ(decoder.Init({}), 0x00720168u);
  EXPECT_EQ(decoder.Init({.two_layer = true}), 0x005C0168u);
  EXPECT_EQ(decoder.Decode(packet, slot), 0x012200A5u);

  qtnCVideoEncMc video(lib);
  EXPECT_EQ(video.Init(), 0x013D0169u);
  EXPECT_EQ(video.Encode({}, {}, packet), 0x016300A5u);
  qtnCAsEncMc screen(lib);
  EXPECT_EQ(screen.Init(), 0x029F0169u);
  EXPECT_EQ(screen.Encode({}, {}, packet), 0x02C600A5u);
}

}  // namespace
}  // namespace qTarnel

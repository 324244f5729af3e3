// The live-recording node on its own, as the recorder drives it.
#include "recording/writer/stream_render.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "recording/format/verification.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

TEST(StreamRender, IgnoresCommandsAndRefusesSamplesUntilAnEngineIsOpen) {
  qtnCStreamRender node;
  open_block_t block = {.time = 1};
  EXPECT_EQ(node.SetParam(QTN_PARAM_REC_OPEN, &block), 0x8C00A5u) << "it has no stores yet";
  EXPECT_EQ(node.SetState(QTN_STATE_INIT), kOk);
  EXPECT_EQ(node.SetState(QTN_STATE_INIT), 0x147006Du);
  EXPECT_EQ(node.GetPortCount(), 2);

  qtnChannelInfo channel = {.channel = 1024};
  EXPECT_EQ(node.SetParam(QTN_PARAM_ADD_CHANNEL, &channel), kOk);
  qtnChannelQuery query = {.answer = 7};
  EXPECT_EQ(node.SetParam(QTN_PARAM_FLAG_QUERY, &query), kOk);
  EXPECT_EQ(query.answer, 7u);
  const sample_ptr_t sample = MakeSample();
  sample->SetMediaType({QTN_MEDIA_PCM});
  EXPECT_EQ(node.GetPort(0)->Receive(sample.get()), 0x15D00A5u);
  EXPECT_EQ(node.SetState(QTN_STATE_STOP), kOk);
}

// Files without their lines would get the recording refused for ever.
TEST(StreamRender, TagsTheFilesOfAnEngineThatNeverRan) {
  const temp_folder_t folder;
  folder_settings_t settings = {.output_folder = folder.Path()};
  channel_info_mgr_t names;
  caption_store_t captions;
  qtnCStreamRender node;
  node.SetParam(QTN_PARAM_FOLDER_SETTINGS, &settings);
  node.SetParam(QTN_PARAM_CHANNEL_STORE, &names);
  node.SetParam(QTN_PARAM_CAPTION_STORE, &captions);
  EXPECT_EQ(node.SetState(QTN_STATE_INIT), kOk);
  open_block_t block = {.time = 1};
  EXPECT_EQ(node.SetParam(QTN_PARAM_REC_OPEN, &block), kOk);
  EXPECT_EQ(node.SetState(QTN_STATE_STOP), kOk);

  EXPECT_EQ(std::ranges::count(ReadFile(folder / kTagFileName), '\n'), 2);
  verify_check_t check;
  EXPECT_EQ(check.Load(folder / kTagFileName), kOk);
  EXPECT_EQ(check.Verify(folder / kMediaFileName), kOk);
  EXPECT_EQ(check.Verify(folder / kEventFileName), kOk);
}

}  // namespace
}  // namespace qTarnel

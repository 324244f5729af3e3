/*
 * Checks that the node table makes a node for exact module names, which the node then gives back
 * as its own name, and null for other texts.
 */
#include "control/node_table.h"

#include <gtest/gtest.h>

namespace qTarnel {
namespace {

TEST(NodeTable, MakesANodeForEachModuleNameAndNoOther) {
  for (const char* name :
       {"qtn.render.es", "qtn.source.file", "qtn.render.264", "qtn.transcode.video",
        "qtn.transcode.audio", "qtn.muxer.mp4", "qtn.source_mc.file", "qtn.transcode_mc.video",
        "qtn.source_audio.file"}) {
    const std::unique_ptr<qtnINode> node = MakeNode(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(node->GetName(), name);
  }
  // Near misses: other case, cut short, a trailing blank, and empty.
  for (const char* name : {"QTN.MUXER.MP4", "qtn.muxer.mp", "qtn.muxer.mp4 ", ""}) {
    EXPECT_EQ(MakeNode(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace qTarnel

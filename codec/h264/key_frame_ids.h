// The idr_pic_id of every key frame that the module makes.
//
// Two key frames in a row must differ in it, or a decoder may take them for one picture. A file's
// track mixes the frames of several encoders and transcoders, whose libraries would each number
// their key frames from the same start. So the numbers come from one count for the whole module,
// which starts again when its last user has gone: conversions one after another, while nothing
// else holds the module, give the same bytes. The count wraps after 65536 key frames.
#pragma once

#include <cstdint>

namespace qpk {

// Any thread may call these.
uint16_t NextKeyFrameId();
void RestartKeyFrameIds();

}  // namespace qpk

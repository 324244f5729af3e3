/*
 * Writes small MP4 movies through IMp4File and checks the bytes that come out. writing_t owns the
 * stream and the file object, adds each track on first use and hands over one sample per call; its
 * Finish closes the file and reads it back. Bytes and Nal turn readable words into input and
 * expected bytes, while Table decodes one box of a finished file. Later tests abandon a file,
 * resume it with the help of its side file, and parse damaged movie boxes. Comparing whole files
 * works because the fixture fixes the timestamps.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>

#include "mp4/box/mp4_root.h"
#include "tests/support/files.h"
#include "tests/support/full_disk.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Words of hex digits, 'text' in which '_' is a space, and z12 for twelve zeros.
std::string Bytes(const std::string& words) {
  std::string bytes;
  std::istringstream stream(words);
  for (std::string word; stream >> word;) {
    if (word[0] == '\'') {
      std::ranges::replace(word, '_', ' ');
      // Drops the quote at each end, so 'url_' adds four bytes, the last one a space. A real space
      // would have split the word in the stream.
      bytes += word.substr(1, word.size() - 2);
    } else if (word[0] == 'z') {
      bytes.append(std::stoi(word.substr(1)), '\0');
    } else {
      // Two digits make one byte, so 0100 gives 01 00. A lone digit at the end would become a byte
      // of its own.
      for (size_t at = 0; at < word.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(word.substr(at, 2), nullptr, 16));
      }
    }
  }
  return bytes;
}

// Puts a four-byte big-endian length before the unit: "68 CE" becomes 00 00 00 02 68 CE. Just the
// lowest length byte is filled in, so a unit has to stay under 256 bytes.
std::string Nal(const std::string& words) {
  const std::string unit = Bytes(words);
  return Bytes("000000") + static_cast<char>(unit.size()) + unit;
}

// The 32-bit words after the version of the first box of a type.
std::vector<uint32_t> Table(const std::string& file, const std::string& type) {
  // The box starts with its size, four bytes before its type. The first match counts, so for a box
  // that both tracks have, the track that comes first in the file is read.
  byte_reader_t box(TextBytes(file).subspan(file.find(type) - 4));
  // The size includes its own four bytes, and the 8 skipped ones are the type and the version with
  // its flags. An stsc of 28 bytes thus leaves 16: a count and one entry of three words.
  byte_reader_t fields(box.Take(box.ReadBigEndian<uint32_t>() - 4).subspan(8));
  std::vector<uint32_t> words;
  while (fields.Remaining() > 0) words.push_back(fields.ReadBigEndian<uint32_t>());
  return words;
}

// The bits after profile, flags and level are the set's id in Exp-Golomb code; 80 begins with a
// one, which is id 0. Likewise 68 CE is picture set 0, and the 68 4E used further down is set 1.
const std::string kSps = Nal("67 42 C0 1E 80");
const std::string kPps = Nal("68 CE");
const std::string kIdr = Nal("65 88");
const std::string kSlice = Nal("41 9A");

// A file with the forms of its tracks, which are made on first use.
struct writing_t {
  // A resume point with a data_end appends to the file, any other starts it anew. The result of
  // Create is kept rather than checked, so that tests can expect a refusal.
  explicit writing_t(const std::string& path, const resume_info_t& resume = {},
                     MoviePlace place = MoviePlace::kFirst)
      : stream(path, resume.point.data_end != 0 ? WriteMode::kAppend : WriteMode::kReplace) {
    created = CMp4Root::Create(file, stream, 30000, resume, place);
  }

  IMp4VideoSample& Video() {
    if (video == nullptr) {
      file->AddVideoTrack(video, {320, 180});
      // At 30000 units a second this is 40 ms, so 25 frames last exactly one second.
      video->SetDuration(1200);
    }
    return *video;
  }

  IMp4AudioSample& Audio() {
    if (audio == nullptr) {
      file->AddAudioTrack(audio, 48000);
      audio->SetSampleRate(48000);
      audio->SetSamplingFrequencyIndex(3);
    }
    return *audio;
  }

  // The sample object is reused, so both flags are set on each call; otherwise a slice would keep
  // those of the key frame before it.
  result_t Frame(const std::string& data, bool key = false) {
    Video().SetData(TextBytes(data));
    Video().SetSync(key);
    Video().SetConfig(key);
    return file->WriteVideoSample(Video());
  }

  result_t Sound(const std::string& data) {
    Audio().SetData(TextBytes(data));
    return file->WriteAudioSample(Audio());
  }

  std::string Finish() {
    EXPECT_EQ(file->Close(), kOk);
    return ReadFile(stream.Path());
  }

  // Declared before file, so it is destroyed after the object that was created on it.
  io64_write_t stream;
  std::unique_ptr<IMp4File> file;
  result_t created;
  IMp4VideoSample* video = nullptr;
  IMp4AudioSample* audio = nullptr;
};

class Mp4Writer : public testing::Test {
 protected:
  // Must be set before a test body creates its first writer, or the header times would differ from
  // the expected ones and from file to file.
  Mp4Writer() { setenv("QTN_USE_FIXED_TIMESTAMP", "1", 1); }
  ~Mp4Writer() override { unsetenv("QTN_USE_FIXED_TIMESTAMP"); }

  const temp_folder_t folder_;
  const std::string path_ = folder_ / "movie.mp4";
  const std::string side_path_ = folder_ / "movie.side";
};

TEST_F(Mp4Writer, WritesEveryByteOfASmallMovie) {
  writing_t mp4(path_);
  mp4.Frame(kSps + kPps + kIdr, true);
  mp4.Sound("abc");
  mp4.Frame(kSlice);
  mp4.Frame(Nal("01 9B"));
  mp4.Sound("d");

  const std::string times = " 9BA7E910 9BA7E910 ";
  const std::string matrix = " 00010000 z12 00010000 z12 40000000 ";
  const std::string dinf = " 00000024 'dinf' 0000001C 'dref' z4 00000001 0000000C 'url_' 00000001 ";
  // The moov box starts at 24 + 136 = 160, and its size 0x44A is 8 + 0x6C + 0x213 + 0x1C3 = 1098.
  // After the 16-byte mdat header the media start at 160 + 1098 + 16 = 1274, the 0x4FA in the
  // video's co64.
  const std::string head =
      "00000018 'ftypmp42' z4 'isommp42' 00000088 'free' z128 0000044A 'moov' "
      "0000006C 'mvhd' z4" +
      times + "00007530 00007530 00010000 0100 z10" + matrix + "z24 00000003 ";
  // The sdtp box has one byte per frame. The third unit starts with 01, whose nal_ref_idc is zero,
  // so it gets 1A, a picture no other depends on, where the 41 slice gets 06.
  const std::string video = "00000213 'trak' 0000005C 'tkhd' 00000007" + times +
                            "00000001 z4 00000E10 z16" + matrix +
                            "01400000 00B40000 "
                            "000001AF 'mdia' 00000020 'mdhd' z4" +
                            times +
                            "00007530 00000E10 55C4 z2 "
                            "00000030 'hdlr' z8 'vide' z12 'H.264/AVC_video' 00 "
                            "00000157 'minf' 00000014 'vmhd' 00000001 z8" +
                            dinf +
                            "00000117 'stbl' 00000080 'stsd' z4 00000001 "
                            "00000070 'avc1' z6 0001 z16 0140 00B4 00480000 00480000 z4 0001 0A "
                            "'AVC_Coding' z21 0018 FFFF "
                            "0000001A 'avcC' 01 42 C0 1E FF E1 0005 6742C01E80 01 0002 68CE "
                            "00000018 'stts' z4 00000001 00000003 000004B0 "
                            "00000014 'stss' z4 00000001 00000001 "
                            "0000000F 'sdtp' z4 26 06 1A "
                            "0000001C 'stsc' z4 00000001 00000001 00000003 00000001 "
                            "00000020 'stsz' z8 00000003 00000015 00000006 00000006 "
                            "00000018 'co64' z4 00000001 z4 000004FA ";
  // The esds rates follow from the samples: 3 bytes in 1024 ticks of 48000 are 1125 bits a second,
  // the maximum 0x465, and 4 bytes in 2048 ticks average 750, or 0x2EE. In movie time the 2048
  // ticks are 2048 * 30000 / 48000 = 1280, or 0x500.
  const std::string sound =
      "000001C3 'trak' 0000005C 'tkhd' 00000007" + times + "00000002 z4 00000500 z12 0100 z2" +
      matrix +
      "z8 "
      "0000015F 'mdia' 00000020 'mdhd' z4" +
      times +
      "0000BB80 00000800 55C4 z2 "
      "0000002A 'hdlr' z8 'soun' z12 'AAC_audio' 00 "
      "0000010D 'minf' 00000010 'smhd' z8" +
      dinf +
      "000000D1 'stbl' 00000061 'stsd' z4 00000001 "
      "00000051 'mp4a' z6 0001 z8 0002 0010 z2 0000BB80 z2 "
      "0000002D 'esds' z4 03 8080801C 0001 00 04 80808011 40 15 000003 00000465 000002EE "
      "05 02 1190 06 01 02 "
      "00000018 'stts' z4 00000001 00000002 00000400 "
      "0000001C 'stsc' z4 00000001 00000001 00000002 00000001 "
      "0000001C 'stsz' z8 00000002 00000003 00000001 "
      "00000018 'co64' z4 00000001 z4 0000051B ";
  // Media lie in the file by chunk, not in the order of the calls. The 33 video bytes come first,
  // so the sound starts at 0x4FA + 33 = 0x51B, and the mdat size is 16 + 33 + 4 = 0x35.
  EXPECT_EQ(mp4.Finish(), Bytes(head + video + sound + "00000001 'mdat' z4 00000035") + kSps +
                              kPps + kIdr + kSlice + Nal("01 9B") + "abcd");
}

TEST_F(Mp4Writer, ClosesAChunkAfterASecondAndWhenTheSoundChanges) {
  writing_t mp4(path_);
  for (int frame = 0; frame < 100; ++frame) mp4.Sound("a");
  mp4.Audio().SetChannelConfig(1);
  mp4.Sound("b");
  mp4.Audio().SetChannelConfig(2);
  mp4.Sound("c");
  const std::string file = mp4.Finish();
  // After the entry count come first chunk, samples per chunk and description. The hundred sounds
  // fill chunks of 48, 48 and 4, and the first entry covers two of them. Going back to two
  // channels reuses description 1 instead of adding a third.
  EXPECT_THAT(Table(file, "stsc"), ElementsAre(4, 1, 48, 1, 3, 4, 1, 4, 1, 2, 5, 1, 1));
  EXPECT_EQ(Table(file, "stsd")[0], 2u);
}

TEST_F(Mp4Writer, OpensADescriptionOnlyWhenAParameterSetChanges) {
  writing_t mp4(path_);
  mp4.Frame(kSps + kPps + kIdr, true);
  for (int frame = 0; frame < 26; ++frame) mp4.Frame(kSlice);
  // Picture set 1 is new but contradicts nothing, so description 1 just grows, though a new chunk
  // starts. The next frame changes sequence set 0 itself, which needs description 2.
  mp4.Frame(kSps + Nal("68 4E") + kIdr, true);
  mp4.Frame(Nal("67 4D 40 1F 80") + kPps + kIdr, true);
  const std::string file = mp4.Finish();
  EXPECT_THAT(Table(file, "stsc"), ElementsAre(4, 1, 25, 1, 2, 2, 1, 3, 1, 1, 4, 1, 2));
  EXPECT_THAT(Table(file, "stss"), ElementsAre(3, 1, 28, 29));
  EXPECT_THAT(file, HasSubstr(Bytes("01 42C01E FF E1 0005 6742C01E80 02 0002 68CE 0002 684E")));
  // The second description keeps picture set 684E, although the frame that opened it did not carry
  // that set.
  EXPECT_THAT(file, HasSubstr(Bytes("01 4D401F FF E1 0005 674D401F80 02 0002 68CE 0002 684E")));
}

TEST_F(Mp4Writer, OpensADescriptionForTheSpsIdThatTheCountHasNoRoomFor) {
  writing_t mp4(path_);
  for (unsigned code = 1; code <= 32; ++code) {
    // Aligns the code to the left of 16 bits; its length is twice the bit width less one. Code 32
    // has 11 bits, so 32 << 5 gives 0400, which stands for id 31. The last digit is always 0
    // because no code here is longer.
    const unsigned golomb = code << (17 - 2 * std::bit_width(code));
    std::ostringstream sps;
    sps << "67 42 C0 1E " << std::hex << (golomb >> 12) << (golomb >> 8 & 15) << (golomb >> 4 & 15)
        << 0;
    ASSERT_EQ(mp4.Frame(Nal(sps.str()) + kPps + kIdr, true), kOk);
  }
  const std::string file = mp4.Finish();
  EXPECT_THAT(Table(file, "stsc"), ElementsAre(2, 1, 1, 1, 32, 1, 2));
  // The count has five bits, so FF means 31 sets. The set with id 31 stands first in the new
  // description, and the count stays at 31.
  EXPECT_THAT(file, HasSubstr(Bytes("FF FF 0006 6742C01E0400")));
}

TEST_F(Mp4Writer, ARefusedSampleLeavesNoTrace) {
  writing_t clean(folder_ / "clean.mp4");
  clean.Frame(kSps + kPps + kIdr, true);
  clean.Sound("a");

  writing_t mp4(path_);
  EXPECT_EQ(mp4.Frame(kSlice), 0x3400A8u);
  mp4.Frame(kSps + kPps + kIdr, true);
  EXPECT_EQ(mp4.Frame(""), 0x6700A8u);
  EXPECT_EQ(mp4.Frame("tiny"), 0x1700A8u);
  // The picture set before the broken length is well formed. If it stayed behind, the avcC box
  // would list it and the file would differ from the clean one.
  EXPECT_EQ(mp4.Frame(Nal("68 4E") + Bytes("FFFFFFFF 65"), true), 0x7B00A8u);
  EXPECT_EQ(mp4.Frame(kIdr + Bytes("0000"), true), 0x7B00A8u);
  // This sequence set ends before its id, and the picture set after it has nothing but its type
  // byte.
  EXPECT_EQ(mp4.Frame(Nal("67 42 C0 1E"), true), 0x1A200A8u);
  EXPECT_EQ(mp4.Frame(Nal("68"), true), 0x1C000A8u);
  mp4.Video().SetDuration(0);
  EXPECT_EQ(mp4.Frame(kSlice), 0x3400A8u);

  IMp4AudioSample* none = nullptr;
  EXPECT_EQ(KindOf(mp4.file->AddAudioTrack(none, 0)), Kind::kBadArgument);
  mp4.Sound("a");
  mp4.Audio().SetObjectType(0x6B);
  EXPECT_EQ(mp4.Sound("b"), 0x160075u);
  mp4.Audio().SetSampleRate(0);
  EXPECT_EQ(KindOf(mp4.Sound("b")), Kind::kBadArgument);
  // Both files got one frame and one sound that were accepted, so any state left by a refusal
  // shows up as a differing byte.
  EXPECT_EQ(mp4.Finish(), clean.Finish());
}

TEST_F(Mp4Writer, MovesMediaOfSeveralBlocksIntact) {
  std::string media(9'000'000, '\0');
  for (size_t at = 0; at < media.size(); at += 997) media[at] = static_cast<char>(at % 251);
  for (const MoviePlace place : {MoviePlace::kFirst, MoviePlace::kLast}) {
    writing_t mp4(path_, {}, place);
    mp4.Audio().SetNoCopy();
    mp4.Sound(media);
    const std::string file = mp4.Finish();
    // Media start at 176, after 160 bytes of leading boxes and a 16-byte mdat header. With the
    // movie box first, its 563 bytes push them back.
    const size_t offset = place == MoviePlace::kFirst ? 176 + 563 : 176;
    EXPECT_THAT(Table(file, "co64"), ElementsAre(1, 0, offset));
    EXPECT_EQ(file.size(), 176 + 563 + media.size());
    EXPECT_TRUE(file.substr(offset - 16, 16 + media.size()) ==
                Bytes("00000001 'mdat' z4 00895450") + media);
  }
}

TEST_F(Mp4Writer, CloseFailsWhenTheMediaCannotBeMoved) {
  writing_t mp4(path_);
  mp4.Sound(std::string(50'000, 'a'));
  // Leaves room for the media where they start out, but not for the movie box that has to go in
  // front of them.
  const file_size_limit_t limit(176 + 50'000);
  EXPECT_EQ(KindOf(mp4.file->Close()), Kind::kMp4IoError);
}

TEST_F(Mp4Writer, StoresUserDataInTheFreeBoxWithoutDisturbingTheMedia) {
  writing_t mp4(path_);
  const std::string block(60, 'u');
  for (int frame = 0; frame < 48; ++frame) mp4.Sound("a");
  // Each entry takes a four-byte length as well, so 125 bytes need 129 of the 128 in the free box.
  // The two blocks of 60 further down fill it exactly.
  EXPECT_EQ(mp4.file->WriteUserData(TextBytes(std::string(125, 'x'))), 0x18500A8u);
  EXPECT_EQ(mp4.file->WriteUserData({}), 0x195009Du);
  EXPECT_EQ(mp4.file->WriteUserData(TextBytes(block)), kOk);
  EXPECT_EQ(mp4.file->WriteUserData(TextBytes(block)), kOk);
  // Even an empty entry needs its length field, so a full box reports lack of room here, not the
  // error for empty data seen above.
  EXPECT_EQ(mp4.file->WriteUserData({}), 0x18500A8u);
  mp4.Sound("b");
  const std::string file = mp4.Finish();
  EXPECT_EQ(file.substr(32, 128), Bytes("0000003C") + block + Bytes("0000003C") + block);
  // The sound written after the user data must still land behind the first 48, not after the free
  // box.
  EXPECT_TRUE(file.ends_with(std::string(48, 'a') + "b"));
}

// Both tracks, with a new description at frame 20 and a checkpoint every 30 frames.
void WriteFrames(writing_t& mp4, int from, int to) {
  for (int frame = from; frame < to; ++frame) {
    const std::string sps = frame < 20 ? kSps : Nal("67 4D 40 1F 80");
    const bool key = frame % 20 == 0;
    mp4.Video().SetCheckpoint(frame % 30 == 0);
    // The number makes each slice different. It is not a unit with a length, and such a tail is
    // refused on a key frame, as with kIdr in the test of refused samples.
    ASSERT_EQ(mp4.Frame(key ? sps + kPps + kIdr : kSlice + std::to_string(frame), key), kOk);
    ASSERT_EQ(mp4.Sound("sound" + std::to_string(frame)), kOk);
  }
}

TEST_F(Mp4Writer, AResumedFileIsLikeAnUninterruptedOne) {
  writing_t whole(folder_ / "whole.mp4");
  WriteFrames(whole, 0, 90);
  std::string expected = whole.Finish();

  for (const int checkpoint : {0, 60}) {
    resume_info_t resume = {.side_path = side_path_};
    {
      writing_t interrupted(path_, resume);
      WriteFrames(interrupted, 0, checkpoint + 1);
      resume.point = interrupted.file->GetResumeInfo();
      // These sounds fill a chunk after the resume point was taken, and the block then ends
      // without Close. None of them may show in the resumed file.
      for (int lost = 0; lost < 48; ++lost) interrupted.Sound(std::string(1000, 'x'));
    }
    writing_t resumed(path_, resume);
    ASSERT_EQ(resumed.created, kOk);
    // The checkpoint frame is written again, because the resume point lies before it even though
    // it was fetched afterwards.
    WriteFrames(resumed, checkpoint, 90);
    EXPECT_EQ(resumed.file->GetMediaDataSize(), whole.file->GetMediaDataSize());

    // Only the average bit rate starts afresh.
    const size_t average = expected.find("esds") + 30;
    EXPECT_EQ(resumed.Finish().replace(average, 4, expected, average, 4), expected);
  }
}

TEST_F(Mp4Writer, RefusesToResumeFromWhatIsNotThere) {
  // Each temporary writer is destroyed at the end of its statement, before the next one opens the
  // same path.
  EXPECT_EQ(writing_t(path_, {{176, 0}, side_path_}).created, 0x1540097u);
  WriteFile(side_path_, Bytes("00000008 'moov'"));
  EXPECT_EQ(writing_t(path_, {{176, 5}, side_path_}).created, 0x155009Au);
  EXPECT_EQ(KindOf(writing_t(path_, {{5000, 0}, side_path_}).created), Kind::kMp4IoError);
  EXPECT_EQ(writing_t(path_, {{}, folder_ / "none/side"}).created, 0x4B0097u);
}

TEST_F(Mp4Writer, ReadsBackADamagedMovieWithinBounds) {
  writing_t mp4(path_);
  WriteFrames(mp4, 0, 22);
  const std::string file = mp4.Finish();
  // Just the moov box: from 160 up to the size field of mdat.
  const std::string saved = file.substr(160, file.find("mdat") - 4 - 160);

  const auto parse = [&](const std::string& type, int offset, const std::string& words) {
    const std::string bytes = Bytes(words);
    // Offsets count from the size field of the first box of that type, so 0 damages the size and 4
    // the type. In mdhd, 20 skips size, type, version and two times to reach the time scale.
    const size_t at = saved.find(type) - 4 + offset;
    return CMp4MovieBox(30000).Parse(
        TextBytes(std::string(saved).replace(at, bytes.size(), bytes)));
  };
  EXPECT_EQ(parse("moov", 0, "01"), 0x7D009Eu);
  EXPECT_EQ(parse("mvhd", 0, "z4"), 0x82009Eu);
  EXPECT_EQ(parse("hdlr", 16, "'hint'"), 0xB0009Eu);
  EXPECT_EQ(parse("mdhd", 20, "z4"), 0x55009Eu);
  EXPECT_EQ(parse("stss", 0, "FF"), 0xAD00E5u);
  EXPECT_EQ(parse("stts", 12, "20000001"), 0x50009Eu);  // times 8, it wraps to the right size
  EXPECT_EQ(parse("stts", 16, "FFFFFFFF"), kOk);        // four billion samples, in one step
  EXPECT_EQ(parse("co64", 4, "'stco'"), 0x47009Eu);
  EXPECT_EQ(parse("avcC", 14, "FFFF"), 0x11D009Eu);
  EXPECT_EQ(parse("esds", 4, "'none'"), 0x15E009Eu);

  for (size_t at = 0; at < saved.size(); ++at) {
    for (const uint8_t byte : {0x00, 0x09, 0xFF}) {
      std::vector<uint8_t> damaged(saved.begin(), saved.end());
      damaged[at] = byte;
      CMp4MovieBox movie(30000);
      if (Failed(movie.Parse(damaged))) continue;
      // Damage may be refused or may happen to give another readable movie, but an accepted one
      // must not claim more bytes than it was read from.
      EXPECT_LE(movie.Size(), saved.size()) << at;
    }
  }
}

}  // namespace
}  // namespace qTarnel

/*
 * Pins down, byte by byte, the layout of record files, chunk files and tag files, and what their
 * readers and writers do with damage. Words, HeaderBlock, Record and Chunk build file images by
 * hand, so a mistake shared by writer and reader still shows. The RawFormat tests write such an
 * image or append through the writers, then compare raw bytes or the lists from ReadRecords and
 * ReadChunks. The Tags tests append digest lines for a file and verify the file against them.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <filesystem>
#include <fstream>

#include "foundation/platform/system_info.h"
#include "foundation/text.h"
#include "recording/format/chunk_reader.h"
#include "recording/format/chunk_writer.h"
#include "recording/format/record_reader.h"
#include "recording/format/record_writer.h"
#include "recording/format/torn_tail.h"
#include "recording/format/verification.h"
#include "tests/support/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kBegin = 0x2C05F158;
constexpr uint32_t kEnd = 0x84AD52E2;

std::string Words(std::initializer_list<uint32_t> words) {
  return {reinterpret_cast<const char*>(words.begin()), words.size() * sizeof(uint32_t)};
}

std::string Zeros(size_t count) { return std::string(count, '\0'); }

// Eleven words make 44 bytes, and zeros fill the rest. A header_size below 44 would wrap the
// subtraction.
std::string HeaderBlock(uint32_t version = 0x000DC601, uint32_t end_marker = kEnd,
                        uint32_t data_length = 0, uint32_t header_size = 1024) {
  const std::string head =
      Words({kBegin, end_marker, 0, 0, data_length, 0, 0, 0, version, header_size, 2});
  return head + Zeros(header_size - head.size());
}

// A header of 13 words, 52 bytes, then the body and the end marker. The length is written as given
// and never taken from the body, so a test can claim a wrong one; padding to a multiple of four is
// up to the caller.
std::string Record(int32_t type, uint32_t time, uint32_t length = 0, std::string_view body = {}) {
  return Words({kBegin, static_cast<uint32_t>(type), 0, time, 0, 0, 0, 0, 0, length, 0, 0, 0})
             .append(body) +
         Words({kEnd});
}

// The header takes 4 + 56 + 8 = 68 bytes. Unlike in records, the end marker follows the last body
// byte without padding.
std::string Chunk(uint32_t length, uint32_t payload_kind, std::string_view body) {
  return (Words({kBegin}) + Zeros(56) + Words({length, payload_kind})).append(body) + Words({kEnd});
}

class RawFormat : public testing::Test {
 protected:
  result_t AppendRecord(io_write_mgr_t& file, std::string payload) {
    sample_t sample(WritableBytesAt(payload.data(), std::ssize(payload)));
    sample.SetMediaType({QTN_MEDIA_H264});
    sample.SetTimes({1, 0});
    return record_writer_t(file).WriteRecord(sample);
  }

  // "time:payload" for each sample and the result for all else, up to the end of the records.
  std::vector<std::string> ReadRecords() {
    record_file_t file(path_, result_);
    EXPECT_EQ(result_, kOk);
    record_reader_t reader(file);
    std::vector<std::string> records;
    // The loop goes by position and not by result, so a failure is listed and reading carries on
    // behind it. A pointer that is still null after the call means a control record, a skipped
    // record or damage.
    while (file.Percent() < 100) {
      sample_t* sample = nullptr;
      const result_t result = reader.ReadRecord(sample);
      records.push_back(
          sample == nullptr
              ? Format("%X", result)
              : (std::to_string(sample->GetTimes().time1) + ":").append(AsText(sample->Payload())));
    }
    return records;
  }

  // Each chunk's payload, or the result of its failure, up to the end of the file.
  std::vector<std::string> ReadChunks() {
    io_read_t file(path_);
    chunk_reader_t reader(file, VersionLevel(kFormatVersion));
    std::vector<std::string> chunks;
    for (event_record_t header; !file.IsEof();) {
      const result_t result = reader.ReadChunk(header);
      chunks.emplace_back(result == kOk ? AsText(reader.FirstSubBlock()) : Format("%X", result));
    }
    return chunks;
  }

  // Must stay ahead of path_, which is built from it: members are initialized in the order of
  // their declaration.
  const temp_folder_t folder_;
  const std::string path_ = folder_ / "file";
  result_t result_ = kOk;
};

TEST_F(RawFormat, RecordsAreExactToTheByteAndFollowOneHeaderBlock) {
  std::string payload = "hello";
  sample_t sample(WritableBytesAt(payload.data(), 5));
  sample.SetSideData(kSideData, TextBytes("abc"));
  sample.SetMediaType({QTN_MEDIA_SHARE});
  // In the image -2 becomes the words ~1u and ~0u, low half first. Side data comes before the
  // payload, and zeros fill each up to a multiple of four: 3 bytes to 4, and 5 bytes to 8.
  sample.SetTimes({1000, -2});
  sample.SetInfo({.channel = 2048, .meeting = 7});
  sample.SetFlags(1);
  {
    io_write_mgr_t file(path_, result_);
    EXPECT_TRUE(file.IsNew());
    EXPECT_EQ(record_writer_t(file).WriteRecord(sample), kOk);
  }
  io_write_mgr_t file(path_, result_);
  EXPECT_FALSE(file.IsNew());
  // Type ~3u is -4, and 256 goes into the word that holds a sample's flags. With no payload, the
  // end marker follows the 52 header bytes at once.
  EXPECT_EQ(record_writer_t(file).WriteMarkerRecord(kResumeMarker, 2000, 256), kOk);

  // Read while the file is still open: nothing waits in a buffer.
  EXPECT_EQ(ReadFile(path_),
            HeaderBlock() + Words({kBegin, 32, 7, 1000, 0, ~1u, ~0u, 2048, 1, 5, 3, 0, 0}) + "abc" +
                Zeros(1) + "hello" + Zeros(3) + Words({kEnd}) +
                Words({kBegin, ~3u, 0, 2000, 0, 0, 0, ~0u, 256, 0, 0, 0, 0, kEnd}));
}

TEST_F(RawFormat, ReaderTellsControlRecordsAndDamageApart) {
  const std::string cut = Record(16, 9, 8, "12345678").substr(0, 56);
  std::string bad_end = Record(16, 9, 4, "1234");
  bad_end.back() = 0;
  // After 4294967000 a time of 200 means that the 32-bit clock has wrapped: 200 + 4294967296 =
  // 4294967496. Type 0x1000 keeps its plain 200. Type 64 yields kOk without a sample, listed as 0.
  // The length 0xE100000 is refused, and the end marker left behind it gives the second 370099.
  WriteFile(path_, HeaderBlock() + Record(-1, 4294967000) + Record(-2, 0) + Record(-4, 0) +
                       Record(-7, 0) + Record(-65536, 0) + Record(16, 200, 1, "a" + Zeros(3)) +
                       Record(0x1000, 200, 4, "mice") + Record(64, 300) + "junk" + bad_end +
                       Record(16, 9, 0xE100000) + cut);
  EXPECT_THAT(ReadRecords(),
              ElementsAre("4A0004", "4C0006", "4C0006", "4E009A", "480096", "4294967496:a",
                          "200:mice", "0", "370099", "8D0099", "540099", "370099", "35B0095"));
}

TEST_F(RawFormat, HeaderDecidesWhereAndHowRecordsAreRead) {
  const std::string padded = Record(16, 5, 1, "a" + Zeros(3));
  const std::string unpadded = Record(16, 5, 1, "a");
  // The versions 46583 and 46584 lie on either side of the step from level 2 to level 3. A header
  // with a zero end marker is logged as an error, yet its records are read. The last header claims
  // 1084 bytes, 1024 for itself and 60 for one padded record, so the second record is not
  // returned.
  const struct {
    std::string file;
    int32_t level;
    bool is_error;
  } cases[] = {
      {HeaderBlock(0x000DC602) + padded, 5, false},
      {HeaderBlock(0x000D0000 + 20000, kEnd, 0, 96) + unpadded, 0, false},
      {HeaderBlock(0x000D0000 + 22684) + unpadded, 1, false},
      {HeaderBlock(0x000D0000 + 46584) + unpadded, 3, false},
      {HeaderBlock(0x000D0000 + 46583, 0) + unpadded, 2, true},
      {HeaderBlock(0x000D0000 + 40000, 0) + unpadded, 4, true},
      {HeaderBlock(0x000EC601) + unpadded, 4, true},
      {HeaderBlock(kFormatVersion, kEnd, 1024 + 60) + padded + padded, 4, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    const logged_run_t run;
    WriteFile(path_, test.file);
    EXPECT_THAT(ReadRecords(), ElementsAre("5:a"));
    EXPECT_EQ(record_file_t(path_, result_).Version().level, test.level);
    EXPECT_EQ(run.HasError(), test.is_error);
  }

  // The file still holds the last case, whose header claims 1084 bytes. With 100 MiB behind that,
  // the end is the file's real size and no longer the claim.
  constexpr int64_t kFarBeyondDataLength = 1084 + (100 << 20);
  std::filesystem::resize_file(path_, kFarBeyondDataLength);
  EXPECT_EQ(record_file_t(path_, result_).End(), kFarBeyondDataLength);
  record_file_t(folder_ / "missing", result_);
  EXPECT_EQ(result_, 0x3190075u);
}

TEST_F(RawFormat, ARecordThatDoesNotFitIsTakenBackAndLaterOnesStayReadable) {
  io_write_mgr_t file(path_, result_);
  EXPECT_EQ(AppendRecord(file, "first"), kOk);
  {
    // By now the file has 1088 bytes, 1024 of header block and 64 for the padded first record, so
    // a payload of 10000 passes the limit of 5000 partway.
    const file_size_limit_t full_disk(5000);
    EXPECT_EQ(KindOf(AppendRecord(file, std::string(10000, 'x'))), Kind::kIoError);
  }
  EXPECT_EQ(AppendRecord(file, "second"), kOk);
  EXPECT_EQ(file.Close(), kOk);
  EXPECT_THAT(ReadRecords(), ElementsAre("1:first", "1:second"));
}

TEST_F(RawFormat, AppendingCutsOffWhatACrashLeftHalfWrittenAndNothingElse) {
  // The junk lies in front of a whole record, so it is no tail and must stay; it is the 370099 in
  // each list below.
  const std::string whole = HeaderBlock() + "junk" + Record(16, 1, 4, "kept");
  const std::string torn = Record(16, 1, 200000, std::string(200000, 'x'));
  for (const std::string& tail : {torn.substr(0, 2), torn.substr(0, 30), torn.substr(0, 65500),
                                  torn.substr(0, torn.size() - 1), Zeros(4096)}) {
    WriteFile(path_, whole + tail);
    io_write_mgr_t file(path_, result_);
    EXPECT_EQ(AppendRecord(file, "new"), kOk);
    EXPECT_THAT(ReadRecords(), ElementsAre("370099", "1:kept", "1:new")) << tail.size();
  }
  // Neither file holds a whole record, so it starts over with a fresh header block and counts as
  // new.
  for (const std::string& contents : {whole.substr(0, 500), HeaderBlock() + torn.substr(0, 99)}) {
    WriteFile(path_, contents);
    EXPECT_TRUE(io_write_mgr_t(path_, result_).IsNew());
    EXPECT_EQ(ReadFile(path_), HeaderBlock());
  }

  // Of the second chunk 70 bytes remain: the 68 of its header and two of its three payload bytes.
  WriteFile(path_, Chunk(3, 1, "Ann") + Chunk(3, 1, "Bob").substr(0, 70));
  EXPECT_EQ(chunk_writer_t(path_, result_)
                .WriteChunk({.payload_kind = PayloadKind::kCaption}, TextBytes("Hello")),
            kOk);
  EXPECT_EQ(ReadFile(path_), Chunk(3, 1, "Ann") + Chunk(5, 2, "Hello"));
}

TEST_F(RawFormat, TheCutAfterACrashGoesByTheFramingWhateverThePayloadsHold) {
  // Coded video can hold a run of bytes shaped like a record.
  const std::string inner = Record(16, 2, 4, "fake");
  const std::string last = "[[" + inner + "]]";
  const std::string whole = HeaderBlock() + Record(16, 1, last.size(), last);
  const std::string torn_payload = std::string(100, 'x') + inner + std::string(19840, 'y');
  const std::string torn = Record(16, 3, torn_payload.size(), torn_payload);
  // This is 52 + 100 + 60 = 212, where the torn file ends exactly in the inner record's end
  // marker. Were that taken for a real ending, the torn header would stay in front of the new
  // record.
  const size_t after_inner = 52 + 100 + inner.size();
  // Only a header; cut just after what looks like a record, and so ending in an end marker; and
  // some bytes after that.
  for (const size_t torn_size : {size_t{30}, after_inner, after_inner + 8}) {
    WriteFile(path_, whole + torn.substr(0, torn_size));
    io_write_mgr_t file(path_, result_);
    EXPECT_EQ(AppendRecord(file, "new"), kOk);
    EXPECT_THAT(ReadRecords(), ElementsAre("1:" + last, "1:new")) << torn_size;
  }
}

TEST_F(RawFormat, AppendingKeepsEveryWholeFrame) {
  // A damaged length that readers still take, but that reaches far beyond the end of the file.
  constexpr uint32_t kBeyondTheEnd = 0x08000000;
  const std::string damaged_record = Record(16, 2, kBeyondTheEnd, "lost");
  const std::string framing = "[[" + Words({kEnd}) + Record(16, 2, 4, "fake") + "]]";
  // Longer than the stretch that the cut reads first.
  const std::string long_payload = std::string(3 << 20, 'x') + framing;
  // All of kept has to stay and all of torn has to go. The earlier layout has no padding, so its
  // payloads of 1 and 3 bytes are followed at once by the end marker.
  const struct {
    const char* what;
    std::string kept;
    std::string torn;
    bool is_record_file;
  } cases[] = {
      {"records",
       HeaderBlock() + Record(16, 1, 4, "one ") + damaged_record + Record(16, 3, 4, "two "), "",
       true},
      {"records, damage last but one", HeaderBlock() + damaged_record + Record(16, 3, 4, "two "),
       "torn", true},
      {"chunks", Chunk(3, 1, "Ann") + Chunk(kBeyondTheEnd, 1, "Bob") + Chunk(3, 1, "Cid"), "",
       false},
      {"framing in the last payload",
       HeaderBlock() + Record(16, 1, 4, "one ") + Record(16, 1, framing.size(), framing), "", true},
      {"framing in a long last payload",
       HeaderBlock() + Record(16, 1, long_payload.size(), long_payload),
       Record(16, 1, 9, "torn").substr(0, 60), true},
      {"earlier layout",
       HeaderBlock(0x000D0000 + 48070) + Record(16, 1, 1, "a") + Record(16, 2, 3, "abc"), "", true},
  };
  for (const auto& [what, kept, torn, is_record_file] : cases) {
    SCOPED_TRACE(what);
    WriteFile(path_, kept + torn);
    if (is_record_file) {
      io_write_mgr_t file(path_, result_);
      EXPECT_EQ(AppendRecord(file, "new!"), kOk);
    } else {
      EXPECT_EQ(chunk_writer_t(path_, result_).WriteChunk({}, TextBytes("new!")), kOk);
    }
    // The new frame has to begin right where kept ends, hence 4 more bytes for its begin marker.
    EXPECT_TRUE(ReadFile(path_).substr(0, kept.size() + 4) == kept + Words({kBegin}));
  }
}

TEST_F(RawFormat, AStartReadsOnlyTheEndOfALargeFile) {
  // Never written, so it costs neither the disk nor the time to write it.
  constexpr int64_t kHole = int64_t{4} << 30;
  WriteFile(path_, HeaderBlock());
  std::filesystem::resize_file(path_, kHole);
  // Two whole records of 60 bytes each follow the hole, then one that claims 200 bytes and has 4.
  // The unnamed stream closes at the end of its statement, so all bytes are in the file before it
  // is opened below.
  const std::string last = Record(16, 1, 4, "last");
  std::ofstream(path_, std::ios::app)
      << Record(16, 1, 4, "more") << last << Record(16, 1, 200, "torn");

  const uint64_t read_before = SystemReadsSoFar().bytes;
  io_write_mgr_t file(path_, result_);
  EXPECT_EQ(result_, kOk);
  // The last MiB, and twice as much to make sure of the cut.
  EXPECT_LT(SystemReadsSoFar().bytes - read_before, uint64_t{4} << 20);
  EXPECT_EQ(file.Size(), kHole + 2 * std::ssize(last));
}

// A frame of this layout is its body's length in 32 bits, then the body.
std::optional<frame_body_t> LengthThenBody(bytes_t header) {
  const uint32_t length = LoadPrefix<uint32_t>(header);
  return frame_body_t{length, length};
}

TEST_F(RawFormat, PastTheLookBackATornTailIsLeftAsItIs) {
  const std::string whole = Words({kBegin, 4}) + "kept" + Words({kEnd});
  // The torn frame has 8 + 6000 = 6008 bytes. Looking back 4096 does not reach its begin marker,
  // so all 6024 bytes stay and the call still returns kOk; 16384 reaches it and leaves the 16
  // bytes of the whole frame.
  const std::string torn = (Words({kBegin, 10000}) + std::string(6000, 'x'));
  const struct {
    int64_t look_back;
    size_t size;
  } cases[] = {{4096, whole.size() + torn.size()}, {16384, whole.size()}};
  for (const auto& [look_back, size] : cases) {
    WriteFile(path_, whole + torn);
    appender_t file(std::make_unique<io_write_t>(path_, WriteMode::kAppendUnbuffered));
    EXPECT_EQ(CutTornTail(file, path_, {0, 4, LengthThenBody, look_back}), kOk);
    EXPECT_EQ(std::filesystem::file_size(path_), size) << look_back;
  }
}

TEST_F(RawFormat, DamageCostsNoMoreThanReadingItAndDamageAtTheEndIsToldApart) {
  constexpr size_t kMebibyte = 1 << 20;
  // A record across the boundary of the first block searched, and one after a long run of zeros.
  for (const size_t damage : {kMebibyte - 1, 16 * kMebibyte}) {
    // A run of zeros gives a single result, however long it is: 370099 when a record follows,
    // 3800B0 when the file ends in it. With 1 MiB - 1 zeros the second record starts at an odd
    // offset, so the search cannot go by aligned words only.
    WriteFile(path_, HeaderBlock() + Record(16, 1, 4, "one ") + Zeros(damage) +
                         Record(16, 2, 4, "two ") + Zeros(damage));
    const uint64_t reads_before = SystemReadsSoFar().calls;
    EXPECT_THAT(ReadRecords(), ElementsAre("1:one ", "370099", "2:two ", "3800B0")) << damage;
    // A word at a time, through a buffer of some KiB, would make thousands.
    EXPECT_LT(SystemReadsSoFar().calls - reads_before, 200u) << damage;
  }
}

TEST_F(RawFormat, ChunkReaderFollowsChainsAndDistrustsLengths) {
  // The top bit of the payload kind says that another length, kind and body follow; the last one
  // has it clear. ReadChunks lists only the first body.
  const std::string chain = "one" + Words({2, 0x80000001}) + "22" + Words({4, 1}) + "last";
  // The length 0x40000001 is refused as too long, and the end marker left over gives the second
  // 2750099. 0x40000000 is just allowed, so that chunk fails only because the file ends.
  WriteFile(path_, Chunk(3, 0x80000001, chain) + Chunk(0, 0, "") + "junk" +
                       Chunk(0x40000001, 1, "") + Chunk(2, 1, "ok") + Chunk(0x40000000, 1, "x"));
  // ru_maxrss is a peak, so the difference is what reading added. It stays below 100 MiB although
  // the last chunk claims 1 GiB, which rules out filling a buffer of the claimed size up front.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_THAT(ReadChunks(),
              ElementsAre("one", "", "2750099", "29500A6", "2750099", "ok", "1590095"));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "KiB";
}

TEST_F(RawFormat, AChunkThatReadersWouldStopAtIsNotWritten) {
  // Pages that are never touched cost no memory.
  constexpr size_t kTooLong = 0x40000001;
  void* const pages = mmap(nullptr, kTooLong, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  chunk_writer_t writer(path_, result_);
  // The call has to fail before it writes a byte, since the file must hold nothing but the small
  // chunk at the end.
  EXPECT_EQ(writer.WriteChunk({}, BytesAt(pages, kTooLong)), 0x18B00A6u);
  munmap(pages, kTooLong);
  EXPECT_EQ(writer.WriteChunk({}, TextBytes("ok")), kOk);
  EXPECT_EQ(ReadFile(path_), Chunk(2, 0, "ok"));
}

TEST_F(RawFormat, EarlyBuildsHaveShorterChunkHeaders) {
  // Ten words between the markers make 48 bytes. The reader moves them to their places among the
  // 16 words of event_record_t: 16 and 1024 go ahead of 640, 360 and 0x30002, and what the short
  // form lacks becomes 0.
  WriteFile(path_, Words({kBegin, 1, 2, 640, 360, 0x30002, 0, 16, 1024, 5000, 0, kEnd}));
  io_read_t file(path_);
  chunk_reader_t reader(file, {.level = 1});
  event_record_t header;
  EXPECT_EQ(reader.ReadChunk(header), kOk);
  EXPECT_EQ(reader.Consumed(), 48u);
  EXPECT_EQ(AsText(BytesOf(header)),
            Words({0, 1, 2, 16, 1024, 0, 5000, 0, 0, 0, 640, 360, 0x30002, 0, 0, 0}));
}

// Tag and Verify each load the tag file anew, so nothing passes between them but the lines on
// disk.
class Tags : public testing::Test {
 protected:
  static std::string Contents(size_t size) {
    std::string contents(size, '\0');
    // The pattern repeats after 251 bytes, which divides no power of two, so a sample taken one
    // block too early or too late has another digest.
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>(i % 251);
    return contents;
  }

  // The digest covers 2048 bytes: 16 for the version and zeros, 240 for the machine and 1792 of
  // the file. resize fills short input with zeros and cuts long input.
  static std::string TagOf(uint32_t version, std::string sample) {
    std::string machine = *GetPlatformUUID();
    machine.resize(240);
    sample.resize(1792);
    return ComputeTag(TextBytes(Words({version, 0, 0, 0}) + machine + sample));
  }

  result_t Tag(const std::string& path) {
    verify_record_t tags;
    EXPECT_EQ(tags.Open(tag_path_), kOk);
    return tags.Append(path);
  }

  result_t Verify(const std::string& path) {
    verify_check_t check;
    QTN_RETURN_IF_FAILED(check.Load(tag_path_));
    return check.Verify(path);
  }

  const temp_folder_t folder_;
  const std::string tag_path_ = folder_ / "quexver.tag";
  const std::string path_ = folder_ / "kelvoro_01.quex";
};

TEST_F(Tags, LinesHoldTheDigestOfTheMachineAndTheFilesMiddle) {
  // The SHA-256 digest of these three letters in lower-case hex.
  EXPECT_EQ(ComputeTag(TextBytes("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The file does not exist yet, which counts as success and adds no line. An empty file does get
  // a line, with a failure as its status, and Tag returns a failure for it.
  EXPECT_EQ(Tag(path_), kOk);
  for (const size_t size : {0, 1000, 10000}) {
    WriteFile(path_, Contents(size));
    EXPECT_EQ(Succeeded(Tag(path_)), size > 0);
  }
  // The 10000-byte file is sampled from 4096, just before 4104, where 1792 bytes would sit exactly
  // in the middle.
  EXPECT_EQ(ReadFile(tag_path_),
            "kelvoro_01.quex: ver=2, len=1792, status=22610069, tag=" + TagOf(2, "") +
                "\nkelvoro_01.quex: ver=2, len=1000, status=0, tag=" + TagOf(2, Contents(1000)) +
                "\nkelvoro_01.quex: ver=2, len=10000, status=0, tag=" +
                TagOf(2, Contents(10000).substr(4096)) + "\n");
}

TEST_F(Tags, CheckerTakesTheLongestLineOfAFile) {
  EXPECT_EQ(Verify(path_), 0x9D0097u);
  WriteFile(path_, Contents(10000));
  const std::string start = "kelvoro_01.quex: ver=2, len=10000, status=0";
  const std::string good = start + ", tag=" + TagOf(2, Contents(10000).substr(4096)) + "\n";
  const std::string shorter = "kelvoro_01.quex: ver=2, len=3000, status=0, tag=00\n";
  // The line of length 10000 wins over that of 3000 in either order, and foreign text and leading
  // blanks are passed over. Version 1 samples from 4112 instead of 4096, and its line may lack the
  // status. In the last case a good line does not outweigh a later one of equal length with
  // another tag.
  const std::pair<std::string, result_t> cases[] = {
      {good + shorter, kOk},
      {shorter + "other text\n  " + good, kOk},
      {"kelvoro_01.quex: ver=1,len=10000,tag=" + TagOf(1, Contents(10000).substr(4112)), kOk},
      {"", 0xE800A8},
      {start, 0xEC00A8},
      {shorter, 0xF100AE},
      {good + start + ", tag=" + TagOf(2, "elsewhere"), 0x10700AE},
  };
  for (const auto& [lines, result] : cases) {
    WriteFile(tag_path_, lines);
    EXPECT_EQ(Verify(path_), result) << lines;
  }
  // A file that neither exists nor has a line passes; one that has a line but is gone fails.
  EXPECT_EQ(Verify(folder_ / "kelvoro_03.quex"), kOk);
  std::filesystem::remove(path_);
  EXPECT_EQ(Verify(path_), 0xE6009Cu);
}

TEST_F(Tags, ATagFileThatEndsInDamageIsDamagedAndCostsNoMoreThanReadingIt) {
  constexpr size_t kMebibyte = 1 << 20;
  WriteFile(path_, Contents(10000));
  const std::string good =
      "kelvoro_01.quex: ver=2, len=10000, status=0, tag=" + TagOf(2, Contents(10000).substr(4096)) +
      "\n";
  // Zeros or letters with no line break after them fail the check despite the good line in front.
  // In the third case a whole line comes last, so the damage in the middle is passed over.
  const std::pair<std::string, result_t> cases[] = {
      {good + std::string(16 * kMebibyte, '\0'), 0x9E00B0},
      {good + std::string(100000, 'x'), 0x9E00B0},
      // A crash left zeros, and a later Stop its lines.
      {good + std::string(16 * kMebibyte, '\0') + "\n" + good, kOk},
  };
  for (const auto& [lines, result] : cases) {
    WriteFile(tag_path_, lines);
    const uint64_t reads_before = SystemReadsSoFar().calls;
    EXPECT_EQ(Verify(path_), result) << lines.size();
    EXPECT_LT(SystemReadsSoFar().calls - reads_before, 200u) << lines.size();
  }
}

TEST_F(Tags, AnyNameVerifiesAlsoAfterALineThatWasCutShort) {
  for (const std::string name : {"Standup 10:30", "  blank", "a: ver=1, len=5", "two\nlines"}) {
    // This text has no line break, so Append has to add one first or its own line would run into
    // it. The names hold what could mislead a parser: colons, leading blanks, a second length, a
    // line break.
    WriteFile(tag_path_, "kelvoro_02.que");
    const std::string path = folder_ / (name + "_kelvoro_01.quex");
    WriteFile(path, Contents(10000));
    EXPECT_EQ(Tag(path), kOk);
    EXPECT_THAT(ReadFile(tag_path_), HasSubstr("\n" + name + "_kelvoro_01.quex: ver=2, "));
    EXPECT_EQ(Verify(path), kOk) << name;
  }
}

}  // namespace
}  // namespace qTarnel

// The texts that the sources make: subtitles, and participants' names for their files.
#include <gmock/gmock.h>

#include "recording/source/participant_names.h"
#include "recording/source/webvtt.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

// The map comes by value, as formatting moves from it, so a test can pass the same constant map
// again. Every part is marked before the text is made.
std::string WebVtt(caption_map_t captions, const std::vector<recorded_part_t>& parts) {
  for (const recorded_part_t& part : parts) MarkRecordedPart(captions, part);
  return FormatWebVtt(std::move(captions));
}

// What was said just before a pause or the end keeps its caption, which ends with the part. What
// is left out is logged.
TEST(WebVtt, CutsOutPausesAndEndsEachCaptionWithItsPart) {
  const logged_run_t run;
  const caption_map_t captions = {
      {9000, {"too early", 500}},      {12500, {"first", 3000}},        {13000, {"no duration", 0}},
      {19500, {"cut by pause", 1000}}, {30000, {"in pause", 500}},      {52000, {"second", 1000}},
      {59000, {"to the end", 1000}},   {59800, {"past the end", 3000}}, {61000, {"too late", 500}}};
  // Times count recorded time only. The first part gives 10 s, so the caption of 52000, 2 s into
  // the second part, appears at 12 s. The one of 19500 lasts 1000 but is cut at 10 s, where its
  // part ends, and the one of 59800 keeps 200 ms of its 3000.
  EXPECT_EQ(WebVtt(captions, {{10000, 20000}, {50000, 60000}}),
            "WEBVTT\n\n\n"
            "00:00:02.500 --> 00:00:05.500\nfirst\n\n"
            "00:00:09.500 --> 00:00:10.000\ncut by pause\n\n"
            "00:00:12.000 --> 00:00:13.000\nsecond\n\n"
            "00:00:19.000 --> 00:00:20.000\nto the end\n\n"
            "00:00:19.800 --> 00:00:20.000\npast the end\n\n");
  // With no caption left the result is empty, without even the header.
  EXPECT_EQ(WebVtt({{30000, {"in pause", 500}}}, {{10000, 20000}, {50000, 60000}}), "");
  // Each is the time and the duration of a caption that lies outside both parts or lasts no time.
  for (const char* left_out : {"9000,500", "13000,0", "30000,500", "61000,500"}) {
    EXPECT_THAT(ReadLogs(), testing::HasSubstr(std::string("[S613]:") + left_out));
  }
  EXPECT_FALSE(run.HasError());
}

TEST(WebVtt, KeepsCaptionsAtTheStartOfAPartAndAfterAPauseOfNoLength) {
  constexpr int64_t kHundredHours = 360'000'000;
  // The second caption of a time comes a millisecond later.
  const caption_map_t captions = {{1000, {"at once", 10}},
                                  {2000, {"at the seam", 10}},
                                  {2001, {"beside it", 10}},
                                  {1000 + kHundredHours, {"late", 10}}};
  // Here each caption appears 1 ms later than its place in the recorded time: 2001 is 1001 ms in
  // and is shown at 1.002. The caption of 2000 lies where one part ends and the next begins, and
  // it is kept once, with its full 10 ms. Hours run past two digits instead of wrapping.
  EXPECT_EQ(WebVtt(captions, {{1000, 2000}, {2000, 2 * kHundredHours}}),
            "WEBVTT\n\n\n"
            "00:00:00.001 --> 00:00:00.011\nat once\n\n"
            "00:00:01.001 --> 00:00:01.011\nat the seam\n\n"
            "00:00:01.002 --> 00:00:01.012\nbeside it\n\n"
            "100:00:00.001 --> 100:00:00.011\nlate\n\n");
}

// A blank line would end the cue, so runs of line breaks shrink to their first one, be it LF, CR
// or CR LF, and breaks at either end go. Escaping the ampersand as well keeps text that already
// looks escaped as it was typed, and an escaped arrow can no longer pass for a line of times.
TEST(WebVtt, NoCaptionBreaksItsCueForgesAnotherOrReadsAsMarkup) {
  const std::pair<std::string, std::string> cases[] = {
      {"1 < 2 & 3\n<b>bold</b> -> d", "1 &lt; 2 &amp; 3\n&lt;b&gt;bold&lt;/b&gt; -&gt; d"},
      {"&gt; is &amp;gt;", "&amp;gt; is &amp;amp;gt;"},
      {"\n\none\n\n\ntwo\n", "one\ntwo"},
      {"one\r\n\r\ntwo\r\rthree\n\r\nfour", "one\r\ntwo\rthree\nfour"},
      {"x\n\n00:00:09.000 --> 00:00:10.000\ny", "x\n00:00:09.000 --&gt; 00:00:10.000\ny"},
      {"stop:4163C6C5-9CBB-4bef-8BB4-C791E6ED558E", "stop:4163C6C5-9CBB-4bef-8BB4-C791E6ED558E"},
  };
  for (const auto& [caption, cue] : cases) {
    EXPECT_EQ(WebVtt({{2000, {caption, 500}}}, {{1000, 5000}}),
              "WEBVTT\n\n\n00:00:01.000 --> 00:00:01.500\n" + cue + "\n\n");
  }
}

// Each stretch that a reader of UTF-8 takes for one broken character becomes one U+FFFD.
TEST(WebVtt, ReplacesWhatIsNotUtf8SoThatReadersKeepTheCue) {
  const std::string r = "\xEF\xBF\xBD";
  // The literals are split after a hex escape because a following b or c would be read as one of
  // its digits. A sequence cut short gives one mark for all its bytes. Where the second byte can't
  // follow the first, as in surrogates, overlong forms and values above U+10FFFF, each byte gives
  // its own.
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x89 \xF4\x8F\xBF\xBF",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x89 \xF4\x8F\xBF\xBF"},
      {"a\xFF"
       "b\x80"
       "c",
       "a" + r + "b" + r + "c"},
      {"lone \xED\xA0\x80 surrogate", "lone " + r + r + r + " surrogate"},
      {"overlong \xC0\xAF and \xE0\x80\xAF", "overlong " + r + r + " and " + r + r + r},
      {"above \xF4\x90\x80\x80", "above " + r + r + r + r},
      {"cut \xE2\x82 short \xF0\x9F\x8E", "cut " + r + " short " + r},
  };
  for (const auto& [caption, cue] : cases) {
    EXPECT_EQ(WebVtt({{2000, {caption, 500}}}, {{1000, 5000}}),
              "WEBVTT\n\n\n00:00:01.000 --> 00:00:01.500\n" + cue + "\n\n");
  }
}

TEST(ParticipantNames, AreFitForAFileName) {
  // Spaces vanish, while control characters and those with a meaning in paths become underscores.
  // The length of 7 is given because the name holds a zero byte. The limit is 16 characters, not
  // bytes, as the Cyrillic name keeps 16 letters of two bytes. A broken byte ends the name, but
  // when it comes first the name is kept and cut at 16 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {" Ann Lee: a/b ", "AnnLee_a_b"},
      {std::string("a\tb\n\0c\x7F", 7), "a_b__c_"},
      {"\"*<>?\\|", "_______"},
      {"абвгдежзийклмнопрст", "абвгдежзийклмноп"},
      {"ab\x80z", "ab"},
      {"\x80ghijklmnopqrstuvwxyz", "\x80ghijklmnopqrstu"},
  };
  for (const auto& [name, fit] : cases) EXPECT_EQ(NameForFile(name), fit);
}

}  // namespace
}  // namespace qTarnel

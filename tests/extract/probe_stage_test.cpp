// The probe stage and the cover from picture streams, with the stand-in playing ffprobe and
// ffmpeg from the plugin folder: the exact argument lists, what of the probe document is taken
// and how, when each tool runs, and what a failed cover copy leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "platform/path_rules.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::install_stand_in;
using testing::path_text;
using testing::stand_in_calls;
using testing::TempDir;

// One picture stream, as ffprobe shows an attached cover.
const char kPictureStreams[] =
    R"([{"codec_type":"audio","codec_name":"wmav2","disposition":{"attached_pic":0}},)"
    R"({"codec_type":"video","codec_name":"mjpeg","disposition":{"attached_pic":1}}])";

// Both arguments are pasted in as raw JSON, not quoted, so a case can put a value of any type
// there; document("{}") gives {"format":{},"streams":[]}.
std::string document(const std::string& format, const std::string& streams = "[]") {
  return R"({"format":)" + format + R"(,"streams":)" + streams + "}";
}

// Each test gets a new temporary root holding a plugin folder for the tools and a books folder for
// the audio. The plugin's settings are not part of the fixture object, so they are reset on both
// sides of a test.
class ProbeStage : public ::testing::Test {
 protected:
  ProbeStage() {
    testing::reset_settings();
    std::filesystem::create_directories(books());
    call_plugin("initialize", Json{{"plugin_path", path_text(root_.path() / "plugin")}});
  }
  // The body runs before root_ is destroyed, so the settings stop naming the folder while it still
  // exists.
  ~ProbeStage() override { testing::reset_settings(); }

  std::filesystem::path books() const { return root_.path() / "books"; }

  std::string install_ffprobe(const std::string& output, int exit_code = 0) {
    ffprobe_ = install_stand_in(root_.path() / "plugin", "ffprobe",
                                Json{{"stdout", output}, {"exit", exit_code}});
    return ffprobe_;
  }

  // ffmpeg writing "picture bytes" where it is told to, unless the script says otherwise.
  std::string install_ffmpeg(Json script = {{"output", "picture bytes"}}) {
    ffmpeg_ = install_stand_in(root_.path() / "plugin", "ffmpeg", script);
    return ffmpeg_;
  }

  std::vector<Json> ffprobe_calls() const { return stand_in_calls(ffprobe_); }
  std::vector<Json> ffmpeg_calls() const { return stand_in_calls(ffmpeg_); }

  // A file the tag reader gets nothing from, so that everything but the format is ffprobe's.
  std::string untagged(const std::string& name = "book.wma") const {
    const auto path = books() / testing::utf8_path(name);
    testing::write_file_bytes(path, "not audio");
    return path_text(path);
  }

  std::string fixture(const std::string& name) const {
    return path_text(testing::copy_fixture(name, books()));
  }

  static testing::CallResult extract(const std::string& path, bool extract_cover = true) {
    return call_plugin("extract_metadata",
                       Json{{"file_path", path}, {"extract_cover", extract_cover}});
  }

 private:
  TempDir root_;
  std::string ffprobe_;
  std::string ffmpeg_;
};

TEST_F(ProbeStage, GivesBothToolsTheirExactArgumentsAndPathsByteForByte) {
  install_ffprobe(document(R"({"duration":"2.5"})", kPictureStreams));
  install_ffmpeg();
  // Chinese characters, spaces, brackets and quotes could be split or changed if the path went
  // through a shell or a narrower code page; the argument lists below must hold it unchanged.
  const std::string path = untagged("有声 书 (1) 'a'.wma");
  const auto result = extract(path);
  const std::string cover = path_text(books() / "cover.jpg");
  EXPECT_EQ(result.json(), Json({{"format", "wma"}, {"duration", 2.5}, {"cover_url", cover}}));

  const std::vector<Json> probes = ffprobe_calls();
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], Json::array({"-v", "quiet", "-print_format", "json", "-show_format",
                                    "-show_streams", path}));
  const std::vector<Json> copies = ffmpeg_calls();
  ASSERT_EQ(copies.size(), 1u);
  const std::vector<std::string> arguments = copies[0];
  // Eleven arguments known in advance and then the output path. That last one is left out of the
  // comparison below, because only its folder is fixed by this test.
  ASSERT_EQ(arguments.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.end() - 1),
            std::vector<std::string>({"-loglevel", "error", "-y", "-i", path, "-map", "0:v:0", "-c",
                                      "copy", "-f", "mjpeg"}));
  // ffmpeg writes beside the audio file; what it wrote becomes the cover.
  EXPECT_EQ(parent_folder(arguments.back()), path_text(books()));
  EXPECT_EQ(testing::read_file_bytes(books() / "cover.jpg"), "picture bytes");
  EXPECT_EQ(testing::file_names_in(books()),
            (std::set<std::string>{"有声 书 (1) 'a'.wma", "cover.jpg"}));
}

// Whatever is wrong with the run or its output, nothing of it is taken, and ffmpeg never runs.
TEST_F(ProbeStage, TakesNothingFromAFailedRunOrOutputThatIsNotOneObject) {
  // Would give a title, a duration and a cover if it were taken, so a case that wrongly accepts it
  // shows in the result text.
  const std::string good = document(R"({"duration":"95.5","tags":{"title":"T"}})", kPictureStreams);
  const struct {
    const char* what;
    std::string output;
    int exit_code;
  } cases[] = {
      {"exit code 1", good, 1},
      {"exit code 255", good, 255},
      {"a warning line first", "[mp3 @ 0x55] Estimating duration from bitrate\n" + good, 0},
      {"text after the document", good + "\nWarning", 0},
      {"two documents", good + good, 0},
      {"a byte-order mark first", "\xEF\xBB\xBF" + good, 0},
      {"no output", "", 0},
      {"white space only", " \n", 0},
      {"an array", "[" + good + "]", 0},
      {"a string", R"("format")", 0},
      {"a number", "5", 0},
      {"null", "null", 0},
      {"nesting too deep", std::string(200, '[') + std::string(200, ']'), 0},
  };
  // A working ffmpeg, so that the empty call list below means the picture was not asked for, and
  // not that the tool was absent.
  install_ffmpeg();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    install_ffprobe(c.output, c.exit_code);
    const std::string path = untagged();
    const auto result = extract(path);
    EXPECT_EQ(result.text, R"({"duration":0.0,"format":"wma"})");
    // The one call shows that ffprobe did run and was refused for its output or exit code, and
    // that a failed run is not repeated.
    EXPECT_EQ(ffprobe_calls().size(), 1u);
    EXPECT_TRUE(ffmpeg_calls().empty());
  }
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"book.wma"});
}

TEST_F(ProbeStage, FillsAZeroDurationFromTheDurationText) {
  // The whole text must be a decimal number: " 12.5" with its leading space, "12,5" and "0x10" are
  // refused rather than read up to the odd character, and the JSON number 95.5 is no text at all.
  // The forms of infinity and NaN are accepted as numbers, and 1e999 overflows to infinity; JSON
  // has no such values, so the result text shows null.
  const struct {
    std::string format;
    const char* duration;  // as the result text writes it
  } cases[] = {
      {R"({"duration":"1801.234000"})", "1801.234"},
      {R"({"duration":"1e3"})", "1000.0"},
      {R"({"duration":"-2.5"})", "-2.5"},
      {R"({"duration":"N/A"})", "0.0"},
      {R"({"duration":" 12.5"})", "0.0"},
      {R"({"duration":"12,5"})", "0.0"},
      {R"({"duration":"0x10"})", "0.0"},
      {R"({"duration":""})", "0.0"},
      {R"({"duration":95.5})", "0.0"},
      {R"({"duration":null})", "0.0"},
      {R"({"size":"100"})", "0.0"},
      {R"("not an object")", "0.0"},
      {R"({"duration":"inf"})", "null"},
      {R"({"duration":"-Infinity"})", "null"},
      {R"({"duration":"NaN"})", "null"},
      {R"({"duration":"1e999"})", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    install_ffprobe(document(c.format));
    const auto result = extract(untagged());
    EXPECT_EQ(result.text, std::string(R"({"duration":)") + c.duration + R"(,"format":"wma"})");
  }
  // Without "format" the duration is not even looked at.
  install_ffprobe(R"({"streams":[]})");
  EXPECT_EQ(extract(untagged()).text, R"({"duration":0.0,"format":"wma"})");
}

// Keys are lower-cased and visited in ascending byte order; the first match of a result key wins.
TEST_F(ProbeStage, TakesTheFirstTagOfEachFieldInKeyOrder) {
  // The order is that of the keys as written, and in bytes capitals come before small letters.
  // "TITLE" therefore beats "title", and "ARTIST" beats "art", while "art" beats "artist" and
  // "desc" beats "description", being shorter with the same start. "name" beats "title" only
  // because n sorts before t; both lead to the title.
  const struct {
    const char* tags;
    // A tag value that is no string still claims its field, with empty text. A key repeated
    // exactly is settled earlier, by the JSON parser, which keeps the last. Keys must match whole,
    // so "title " and "titles" give nothing. Values are repaired too: the bytes C3 B6 read as
    // Latin-1 become ö, while a text with 中 in it stays as it is.
    Json taken;
  } cases[] = {
      {R"({"title":"Y","TITLE":"X"})", {{"title", "X"}}},
      {R"({"title":"T","name":"N"})", {{"title", "N"}}},
      {R"({"name":"N","nam":"M"})", {{"title", "M"}}},
      {R"({"Title":"C","title":"L"})", {{"title", "C"}}},
      {R"({"artist":"A","art":"a"})", {{"artist", "a"}}},
      {R"({"art":"a","ARTIST":"A"})", {{"artist", "A"}}},
      {R"({"album":"B","alb":"b"})", {{"album", "b"}}},
      {R"({"synopsis":"s","description":"D","desc":"d"})", {{"description", "d"}}},
      {R"({"synopsis":"s","description":"D"})", {{"description", "D"}}},
      {R"({"description":"D","Synopsis":"S"})", {{"description", "S"}}},
      {R"({"title":"first","title":"last"})", {{"title", "last"}}},
      {R"({"TITLE":"t","ARTIST":"a","ALBUM":"b","DESCRIPTION":"d"})",
       {{"title", "t"}, {"artist", "a"}, {"album", "b"}, {"description", "d"}}},
      {R"({"genre":"G","comment":"C","album_artist":"AA","composer":"c","date":"2000"})",
       Json::object()},
      {R"({" title":"x","title ":"x","title:":"x","itunes_title":"x","titles":"x"})",
       Json::object()},
      {R"({"title":5,"artist":null,"album":{"x":"y"},"description":["d"]})",
       {{"title", ""}, {"artist", ""}, {"album", ""}, {"description", ""}}},
      {R"({"title":"\u00c4\u00e3\u00ba\u00c3","artist":"Caf\u00e9"})",
       {{"title", "你好"}, {"artist", "Café"}}},
      {R"({"title":"\u00c4\u00e3\u4e2d"})", {{"title", "\u00c4\u00e3\u4e2d"}}},
      {R"({"title":"Mötley Crüe","artist":"Sigur Rós","album":"Coração"})",
       {{"title", "Mötley Crüe"}, {"artist", "Sigur Rós"}, {"album", "Coração"}}},
      {R"({"title":"Bj\u00c3\u00b6rk"})", {{"title", "Björk"}}},
      {R"([{"title":"in an array"}])", Json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    install_ffprobe(document(std::string(R"({"tags":)") + c.tags + "}"));
    Json expected = c.taken;
    expected["format"] = "wma";
    expected["duration"] = 0.0;
    EXPECT_EQ(extract(untagged()).json(), expected);
  }
}

// The probe only adds: tag values stay, also an empty title; a duration stays unless it is 0.
TEST_F(ProbeStage, NeverReplacesWhatTheTagsGave) {
  // Offers a value for each field the probe can fill, each different from the fixtures' own, so a
  // replaced value is recognised.
  install_ffprobe(document(
      R"({"duration":"95.5","tags":{"title":"B","artist":"P","album":"Q","description":"R"}})"));
  // The second fixture has a title but a zero duration, so 95.5 is taken and "B" is not. In the
  // third the title is empty but present, which is enough to keep the probe's title out.
  const struct {
    const char* fixture;
    Json expected;
  } cases[] = {
      {"tone.mp3",
       {{"title", "A Tone"},
        {"artist", "Quillmoor Tests"},
        {"album", "Fixtures"},
        {"genre", "Audiobook"},
        {"comment", "Made at test time"},
        {"description", "Made at test time"}}},
      {"probe/wav_inside.mp3",
       {{"title", "Tag Title"},
        {"artist", "P"},
        {"album", "Q"},
        {"description", "R"},
        {"duration", 95.5}}},
      {"rules/empty_title.mp3",
       {{"title", ""}, {"artist", "P"}, {"album", "Q"}, {"description", "R"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Covers must be off: with them on, tone.mp3 would have both a title and a cover, ffprobe
    // would not run, and the case would prove nothing.
    Json metadata = extract(fixture(c.fixture), false).json();
    if (!c.expected.contains("duration")) {
      // A case without a duration of its own must keep the one measured from the audio, about 1
      // second, and not the probe's 95.5.
      EXPECT_NEAR(metadata.at("duration").get<double>(), 1.0, 0.1);
      metadata.erase("duration");
    }
    Json expected = c.expected;
    expected["format"] = "mp3";
    EXPECT_EQ(metadata, expected);
  }
}

// ffprobe is skipped only when the tags gave a title and the tag picture became the cover; the
// probe cover step runs only when no cover was found.
TEST_F(ProbeStage, RunsUnlessTheTagsGaveATitleAndACover) {
  // The same tone.mp3 needs ffprobe once covers are off, as then no tag picture became a cover. A
  // picture without a title leads to a probe for the title, but ffmpeg stays idle because
  // cover.png is already there.
  const struct {
    const char* fixture;
    bool extract_cover;
    std::size_t ffprobe_runs;
    std::size_t ffmpeg_runs;
    const char* cover;  // null for none
  } cases[] = {
      {"tone.mp3", true, 0, 0, "cover.png"},
      {"tone.mp3", false, 1, 0, nullptr},
      {"pictures/picture_only.mp3", true, 1, 0, "cover.png"},
      {"pictures/no_picture.mp3", true, 1, 1, "cover.jpg"},
      {"pictures/no_picture.mp3", false, 1, 0, nullptr},
      {"rules/empty_title.mp3", true, 1, 1, "cover.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.extract_cover ? "" : " without cover"));
    install_ffprobe(document(R"({"tags":{"title":"Probe"}})", kPictureStreams));
    install_ffmpeg();
    // A new folder for each case, as a cover from an earlier one would be found and change the
    // count of ffmpeg runs.
    const TempDir folder;
    const auto path = testing::copy_fixture(c.fixture, folder.path());
    const Json metadata = extract(path_text(path), c.extract_cover).json();
    EXPECT_EQ(ffprobe_calls().size(), c.ffprobe_runs);
    EXPECT_EQ(ffmpeg_calls().size(), c.ffmpeg_runs);
    if (c.cover) {
      EXPECT_EQ(metadata.value("cover_url", ""), path_text(folder.path() / c.cover));
    } else {
      EXPECT_FALSE(metadata.contains("cover_url"));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
  }
}

TEST_F(ProbeStage, WithoutFfprobeNothingRuns) {
  // ffmpeg is there, but without a probe document there are no streams that could call for it.
  install_ffmpeg();
  EXPECT_EQ(extract(untagged()).text, R"({"duration":0.0,"format":"wma"})");
  EXPECT_TRUE(ffmpeg_calls().empty());
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"book.wma"});
}

// Which stream counts as a picture, and what its codec makes of the cover file.
TEST_F(ProbeStage, CopiesTheFirstPictureStreamUnderItsCodecsName) {
  // A stream passes by an attached_pic of the number 1 or the text "1", even with no codec name,
  // or by being of type video with a picture codec such as png or mjpeg. The values 1.0, true and
  // "01" do not count, nor does an attached_pic outside disposition. Names are compared with their
  // case, so "PNG" fails. Entries that are no objects are passed over.
  const struct {
    const char* streams;
    // The codec picks the name: png and webp keep their own, and the others here, including bmp
    // and a missing codec name, become cover.jpg written as mjpeg.
    const char* cover;   // null when no stream passes
    const char* format;  // ffmpeg's output format
  } cases[] = {
      {kPictureStreams, "cover.jpg", "mjpeg"},
      {R"([{"codec_type":"video","codec_name":"png","disposition":{"attached_pic":0}}])",
       "cover.png", "image2"},
      {R"([{"codec_type":"video","codec_name":"mjpeg"}])", "cover.jpg", "mjpeg"},
      {R"([{"codec_type":"video","codec_name":"webp","disposition":{"attached_pic":"1"}}])",
       "cover.webp", "image2"},
      {R"([{"codec_type":"video","codec_name":"bmp","disposition":{"attached_pic":1}}])",
       "cover.jpg", "mjpeg"},
      {R"([{"disposition":{"attached_pic":1}}])", "cover.jpg", "mjpeg"},
      {R"([{"codec_name":7,"disposition":{"attached_pic":1}}])", "cover.jpg", "mjpeg"},
      {R"([5,"video",null,[],{"codec_type":"video","codec_name":"png"}])", "cover.png", "image2"},
      {R"([{"codec_type":"video","codec_name":"png"},{"codec_type":"video","codec_name":"mjpeg"}])",
       "cover.png", "image2"},
      {R"([{"codec_type":"video","codec_name":"h264"}])", nullptr, nullptr},
      {R"([{"codec_type":"Video","codec_name":"mjpeg"}])", nullptr, nullptr},
      {R"([{"codec_type":"video","codec_name":"PNG"}])", nullptr, nullptr},
      {R"([{"codec_type":"video","codec_name":"h264","disposition":{"attached_pic":1.0}}])",
       nullptr, nullptr},
      {R"([{"codec_type":"video","codec_name":"h264","disposition":{"attached_pic":true}}])",
       nullptr, nullptr},
      {R"([{"codec_type":"video","codec_name":"h264","disposition":{"attached_pic":"01"}}])",
       nullptr, nullptr},
      {R"([{"codec_type":"audio","codec_name":"png","attached_pic":1}])", nullptr, nullptr},
      {R"([{"codec_type":"audio","codec_name":"mp3","disposition":[1]}])", nullptr, nullptr},
      {R"({"0":{"codec_type":"video","codec_name":"png"}})", nullptr, nullptr},
      {"[]", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streams);
    install_ffprobe(document("{}", c.streams));
    install_ffmpeg();
    const TempDir folder;
    const std::string path = path_text(folder.path() / "book.wma");
    testing::write_file_bytes(folder.path() / "book.wma", "not audio");
    const Json metadata = extract(path).json();
    const std::vector<Json> copies = ffmpeg_calls();
    if (!c.cover) {
      EXPECT_FALSE(metadata.contains("cover_url"));
      EXPECT_TRUE(copies.empty());
      continue;
    }
    EXPECT_EQ(metadata.value("cover_url", ""), path_text(folder.path() / c.cover));
    EXPECT_EQ(testing::read_file_bytes(folder.path() / c.cover), "picture bytes");
    ASSERT_EQ(copies.size(), 1u);
    // Index 10 is the value after -f: the list begins with -loglevel, error, -y, -i, the path,
    // -map, 0:v:0, -c, copy, -f.
    EXPECT_EQ(copies[0].at(10), c.format);
  }
  // A document without streams, or whose "streams" is no array, has no picture.
  for (const char* output :
       {R"({"format":{}})", R"({"format":{},"streams":{"codec_type":"video"}})"}) {
    install_ffprobe(output);
    EXPECT_EQ(extract(untagged()).text, R"({"duration":0.0,"format":"wma"})");
    EXPECT_TRUE(ffmpeg_calls().empty());
  }
}

// Only a run that ends with exit code 0 and leaves a non-empty file gives a cover; otherwise
// nothing it wrote is left behind.
TEST_F(ProbeStage, KeepsACoverOnlyFromASuccessfulCopy) {
  // Each half of the rule is broken alone: "partial" is a non-empty file from a run that ended
  // with 1, and the empty or absent file comes from a run that ended with 0.
  const struct {
    const char* what;
    Json script;
    bool cover;
  } cases[] = {
      {"success", {{"output", "picture bytes"}}, true},
      {"exit code 1 after writing", {{"output", "partial"}, {"exit", 1}}, false},
      {"an empty file", {{"output", ""}}, false},
      {"no file written", Json::object(), false},
      {"exit code 1 without a file", {{"exit", 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    install_ffprobe(document("{}", kPictureStreams));
    install_ffmpeg(c.script);
    const std::string path = untagged();
    const Json metadata = extract(path).json();
    EXPECT_EQ(ffmpeg_calls().size(), 1u);
    if (c.cover) {
      EXPECT_EQ(metadata.value("cover_url", ""), path_text(books() / "cover.jpg"));
      EXPECT_EQ(testing::file_names_in(books()), (std::set<std::string>{"book.wma", "cover.jpg"}));
      // The folder is shared by the cases. A cover left here would be named in the next one, and
      // ffmpeg would not run.
      std::filesystem::remove(books() / "cover.jpg");
    } else {
      EXPECT_FALSE(metadata.contains("cover_url"));
      EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"book.wma"});
    }
  }
}

TEST_F(ProbeStage, ACoverThatIsThereIsNamedAndNoCopyIsMade) {
  install_ffprobe(document("{}", kPictureStreams));
  install_ffmpeg();
  // Two covers show the order of preference: webp is named before bmp. Neither has the name the
  // mjpeg stream would give, so it is not only cover.jpg that stops the copy.
  testing::write_file_bytes(books() / "cover.bmp", "bmp");
  testing::write_file_bytes(books() / "cover.webp", "webp");
  const Json metadata = extract(untagged()).json();
  EXPECT_EQ(metadata.value("cover_url", ""), path_text(books() / "cover.webp"));
  EXPECT_TRUE(ffmpeg_calls().empty());
  EXPECT_EQ(testing::read_file_bytes(books() / "cover.webp"), "webp");
}

// No ffmpeg to be found, or an empty configured path: the copy cannot start, and leaves nothing.
TEST_F(ProbeStage, WithoutFfmpegThereIsNoCopy) {
  install_ffprobe(document(R"({"tags":{"title":"T"}})", kPictureStreams));
  const std::string path = untagged();
  // The title still arrives: a copy that cannot start costs only the cover, not the request.
  EXPECT_EQ(extract(path).json(), Json({{"format", "wma"}, {"duration", 0.0}, {"title", "T"}}));

  install_ffmpeg();
  call_plugin("configure", Json{{"ffmpeg_path", ""}});
  EXPECT_EQ(extract(path).json(), Json({{"format", "wma"}, {"duration", 0.0}, {"title", "T"}}));
  EXPECT_TRUE(ffmpeg_calls().empty());
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"book.wma"});
}

TEST_F(ProbeStage, WithoutExtractCoverNoCopyIsMade) {
  install_ffprobe(document(R"({"tags":{"title":"T"}})", kPictureStreams));
  install_ffmpeg();
  // Only the cover is given up; ffprobe still runs, as the title T shows.
  EXPECT_EQ(extract(untagged(), false).json(),
            Json({{"format", "wma"}, {"duration", 0.0}, {"title", "T"}}));
  EXPECT_TRUE(ffmpeg_calls().empty());
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"book.wma"});
}

// Requests on several threads each run their own ffprobe (the title is its), and every one names
// the same whole cover, however many of them ran ffmpeg; no temporary file is left over.
TEST_F(ProbeStage, ConcurrentRequestsEachProbeAndShareOneWholeCover) {
  install_ffprobe(document(R"({"tags":{"title":"T"}})", kPictureStreams));
  install_ffmpeg();
  constexpr int kRequests = 6;
  std::vector<std::string> paths;
  for (int i = 0; i < kRequests; ++i)
    paths.push_back(untagged("part " + std::to_string(i) + ".wma"));
  std::vector<Json> results(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] { results[i] = extract(paths[i]).json(); });
  }
  for (auto& thread : threads) thread.join();
  for (const Json& metadata : results) {
    // T can come only from ffprobe, so it shows a probe for each request, and the equal cover_url
    // shows that a thread that lost the race still names the cover.
    EXPECT_EQ(metadata, Json({{"format", "wma"},
                              {"duration", 0.0},
                              {"title", "T"},
                              {"cover_url", path_text(books() / "cover.jpg")}}));
  }
  EXPECT_EQ(testing::read_file_bytes(books() / "cover.jpg"), "picture bytes");
  EXPECT_EQ(testing::file_names_in(books()).size(), static_cast<std::size_t>(kRequests) + 1);
}

}  // namespace
}  // namespace quillmoor

// Paths that name something other than a regular file: a pipe must never stall a request, nor
// a device feed it forever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "stderr_capture.h"
#include "test_support.h"
#include "write/cover_image.h"
#include "write/write_metadata.h"

namespace quillmoor {
namespace {

TEST(SpecialFiles, AreRefusedAsCoversAndAsAudio) {
  testing::TempDir dir;
  const std::string fifo = testing::path_text(dir.path() / "pipe.png");
  const std::string audio = testing::path_text(dir.path() / "pipe.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(audio.c_str(), 0600), 0);
  testing::StderrCapture log;
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    const auto prepared = prepare_cover(path, "a.mp3");
    ASSERT_FALSE(prepared.ok()) << path;
    EXPECT_EQ(prepared.error(), "Failed to open cover file: not a regular file");
  }
  const MethodResult written = handle_write_metadata(Json{{"file_path", audio}, {"title", "x"}});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Failed to open file: not a regular file");
}

}  // namespace
}  // namespace quillmoor

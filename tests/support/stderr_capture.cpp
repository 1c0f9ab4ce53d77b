/*
 * Splits the captured text at line feeds, ending the capture; a final line feed adds no empty
 * line.
 */
#include "stderr_capture.h"

#include <sstream>

namespace quillmoor::testing {

std::vector<std::string> StderrCapture::lines() {
  std::vector<std::string> result;
  std::istringstream stream(text());
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

}  // namespace quillmoor::testing

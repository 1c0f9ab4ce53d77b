/*
 * Turns a scan's running totals into text for standard error. ScanCounts::add folds one file's
 * outcome into the totals, progress_text and summary_text build strings from what the caller
 * passes in, and ProgressLine writes through write_now. ProgressLine keeps the width of its last
 * line, so clear() belongs before other output on that terminal line. Nothing here locks; callers
 * sharing an object must take turns.
 */
#include "scan_report.h"

#include <cstdio>

namespace quillmoor_host {
namespace {

std::string fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Without elapsed time the rate is 0, which progress_text turns into an ETA of "--" instead of
// dividing by it.
double rate(std::size_t files, double seconds) { return seconds > 0 ? files / seconds : 0.0; }

std::string clock_text(double seconds) {
  // Rounds to whole seconds before splitting, so 59.6 prints as 1:00; 3725 prints as 1:02:05.
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

void write_now(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ScanCounts::add(const FileOutcome& outcome) {
  ++done;
  // A failed file still counts in done, but its format and flags stay out of the totals.
  if (outcome.failed) {
    ++failures;
    return;
  }
  ++formats[outcome.format];
  titled += outcome.has_title;
  with_cover += outcome.has_cover;
  zero_duration += outcome.zero_duration;
}

std::string progress_text(std::size_t done, std::size_t found, bool walked, double seconds) {
  const double per_second = rate(done, seconds);
  std::string text = std::to_string(done) + "/" + std::to_string(found) + (walked ? "" : "+") +
                     " files  " + fixed(per_second) + " files/s";
  // Both counts are unsigned, so done must not exceed found. With 523 of 10000 done at 412.3
  // files/s, 9477 / 412.3 is about 23 s, shown as 0:23.
  if (walked) text += "  ETA " + (per_second > 0 ? clock_text((found - done) / per_second) : "--");
  return text;
}

std::string summary_text(const ScanCounts& counts, std::size_t not_reached, double seconds,
                         bool interrupted) {
  std::string text = std::string(interrupted ? "Interrupted: scanned " : "Scanned ") +
                     std::to_string(counts.done) + " files in " + fixed(seconds) + " s (" +
                     fixed(rate(counts.done, seconds)) + " files/s)";
  if (interrupted) text += "; " + std::to_string(not_reached) + " files found were not reached";
  text += "\n";
  text += "  formats:";
  if (counts.formats.empty()) text += " none";
  const char* separator = " ";
  for (const auto& [format, files] : counts.formats) {
    text += separator + format + " " + std::to_string(files);
    separator = ", ";
  }
  text += "\n  with a title: " + std::to_string(counts.titled) + "\n";
  text += "  with a cover_url: " + std::to_string(counts.with_cover) + "\n";
  text += "  with a zero duration: " + std::to_string(counts.zero_duration) + "\n";
  text += "  failures: " + std::to_string(counts.failures) + "\n";
  text += "  not supported (skipped): " + std::to_string(counts.unsupported) + "\n";
  return text;
}

void ProgressLine::show(const std::string& text) {
  if (!enabled_) return;
  // Spaces over the rest of a longer previous line: no terminal escape codes needed.
  write_now('\r' + text + std::string(width_ > text.size() ? width_ - text.size() : 0, ' '));
  // Keeps the length without the padding: after 30 characters, a text of 24 gets 6 spaces and the
  // next one is measured against 24.
  width_ = text.size();
}

void ProgressLine::clear() {
  if (!enabled_ || width_ == 0) return;
  write_now('\r' + std::string(width_, ' ') + '\r');
  width_ = 0;
}

}  // namespace quillmoor_host

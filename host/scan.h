// The scan command: every file under the given folders goes through detect and, when the plugin
// supports it, extract_metadata, on a pool of threads calling the loaded library as a host that
// scans a library does. It writes one JSON line per file, in walk order whatever the number of
// threads, shows a progress line on a terminal, and ends with a summary on standard error. The
// first Ctrl-C lets the calls under way finish (the progress line says it waits for them) and
// then ends with the summary of what was done.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin_library.h"

namespace quillmoor_host {

struct ScanOptions {
  std::vector<std::string> roots;
  unsigned jobs = 1;
  bool cover = true;               // false sends "extract_cover": false
  std::optional<std::string> out;  // a file for the result lines, in place of standard output
};

// The arguments after "scan"; none with `error` filled when they are not usable.
std::optional<ScanOptions> parse_scan_options(const std::vector<std::string>& args,
                                              std::string& error);

// Exit status: 0 when every call succeeded, 1 when one failed or a folder could not be read (or
// the output could not be written), 2 when the output file cannot be created, 130 when
// interrupted.
int run_scan(const PluginLibrary& plugin, const std::string& library_path,
             const ScanOptions& options);

}  // namespace quillmoor_host

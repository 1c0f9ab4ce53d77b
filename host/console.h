// What the scan command needs of the console: whether people watch its standard error, and a
// Ctrl-C that asks the work to stop instead of killing the process.
#pragma once

namespace quillmoor_host {

// True when standard error is a terminal (a console window on Windows).
bool stderr_is_terminal();

// From now on the first Ctrl-C only sets the flag that interrupted() reads; a second one ends
// the process as usual. Call once, before the threads that poll the flag start.
void watch_interrupts();

// Whether Ctrl-C was pressed since watch_interrupts(). Safe from any thread.
bool interrupted();

}  // namespace quillmoor_host

// The standard descriptors 0, 1 and 2 held open from the start, so that no
// file the program opens later takes one of their numbers.
#pragma once

namespace kelmorite {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (as
// some launchers start a program), so that a file opened later cannot get
// that number and receive what was meant for standard input, output or
// error. Each is opened the other way round (0 for writing, 1 and 2 for
// reading), so that using it still fails as it would closed: a report
// written to a closed standard output is still a write error. Where
// /dev/null cannot be opened, the root directory holds the number instead
// (opened only as a path, it can be neither read nor written). Call it first
// thing in main, before any file is opened. False when a number could not be
// held: then the program must not open files.
bool holdStandardDescriptors();

}  // namespace kelmorite

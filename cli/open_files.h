// The open files the batch tool may use: the limit raised as far as it goes,
// the files already open counted, the table grown once.
#pragma once

#include <cstddef>

namespace kelmorite::cli {

struct OpenFiles {
    std::size_t open = 0;   // open when counted
    std::size_t limit = 0;  // the process's limit (soft), as raised

    std::size_t left() const { return limit > open ? limit - open : 0; }
};

// Raises the process's soft limit of open files to its hard limit, then
// counts the files open now (/proc/self/fd, else by trying each number).
OpenFiles openFilesAtStart();

// Makes the process's table of open files large enough for count of them
// (within the limit). The table grows as files open; grown while threads
// share it, each growth waits until every processor has passed a quiescent
// point, milliseconds on a busy machine, so it is grown once before the jobs
// start.
void reserveOpenFiles(std::size_t count, const OpenFiles& files);

}  // namespace kelmorite::cli

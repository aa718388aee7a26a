#pragma once

#include "DirectoryWalker.h"

#include <any>
#include <functional>
#include <memory>

// A walk of a folder tree by several threads at once whose kept files come out
// in the order of DirectoryWalker's serial walk: names in byte order within each
// folder, each folder before what it holds.
//
// A pool of threads lists the folders, judges their entries and works on the
// kept files, always taking the earliest task in walk order, so the start of
// the order settles first and little beyond a stop is done. The kept files are
// then handed on in walk order, each once its work is done, while the walk
// goes on behind them. Links, hidden names and unreadable folders are treated
// as DirectoryWalker treats them.
class ParallelDirectoryWalker {
public:
    ParallelDirectoryWalker() = delete;

    using Entry = DirectoryWalker::Entry;
    // What a folder hands down to the folders and files below it (for example
    // the ignore rules that hold there); the visitor's own.
    using Scope = std::shared_ptr<const void>;

    struct File {
        Entry entry;
        std::any result;  // what `work` made of it
    };

    // Every call but `inOrder` and `settledRun` comes on any walking thread,
    // several at once.
    struct Visitor {
        // Whether to enter a folder. `scope` comes in as its parent's and is
        // what the folder hands down once entered.
        std::function<bool(const Entry& folder, Scope& scope)> enterFolder;
        // Whether an entry that is not a real folder is kept.
        std::function<bool(const Entry& file, const Scope& scope)> keepFile;
        // Works on a kept file, once; `thread` counts from 0 to threads - 1
        // and no two calls at once share one.
        std::function<void(File& file, std::size_t thread)> work;
        // The kept files in walk order, one call at a time; false ends the walk.
        std::function<bool(File& file)> inOrder;
        // After a run of `inOrder` calls that handed on what was ready (optional).
        std::function<void()> settledRun;
        // Asked before every task (optional); true ends the walk.
        std::function<bool()> isCancelled;
    };

    enum class Ending { finished, stopped, cancelled, rootUnreadable };

    // Blocks until the walk ends; the caller is one of `threads` threads.
    static Ending walk(const QString& rootPath, DirectoryWalker::Options options, Scope rootScope,
                       const Visitor& visitor, std::size_t threads);
};

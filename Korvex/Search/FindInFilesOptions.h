#pragma once

#include "FindOptions.h"

#include <QString>

// The request of a search or replace across files.
struct FindInFilesOptions {
    QString query;
    bool caseSensitive = false;
    bool regex = false;
    bool wholeWord = false;
    bool multiLine = false;
    bool hiddenFiles = false;     // walk hidden files and folders too
    bool useGitIgnore = false;    // honour ".gitignore" files under the root
    QString includePatterns;      // globs as typed (GlobMatcher::list)
    QString excludePatterns;
    bool openTabsOnly = false;    // search only the open documents' texts

    // What every search of one text uses: the four flags, no scope.
    FindOptions findOptions() const { return FindOptions{caseSensitive, regex, wholeWord, multiLine, std::nullopt}; }
};

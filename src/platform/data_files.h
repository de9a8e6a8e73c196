// Where the game's data files are looked for, one rule for every program
// and tool of the game and both hosts: the current folder first, as the
// game always did; then the folder the program itself lies in (a build
// folder, or a copy unpacked anywhere); then the folder the game was
// installed with, a fixed way from the program's own folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running program, from /proc/self/exe; empty when it
// cannot be told.
std::string RunningProgramFolder();
// The installed data folder of a program that lies in `programFolder`
// (games/ to share/games/zelko/ under the same prefix, so that an
// installation under any prefix, or one moved as a whole, finds it); empty
// when the program's folder is unknown.
std::string InstalledDataFolderOf(const std::string& programFolder);

// The rule itself, for the places a host answers with: the path of `name`
// in the first of the current folder, `programFolder` and `installed` (each
// of the last two may be empty: not looked in) that has an entry of that
// name, whatever its kind, so that opening it tells what is wrong with it.
// In the current folder that is the bare name. Empty when none has one;
// then `missing`, when given, is one line naming the places looked in.
std::string FindDataFileIn(std::string_view name, const std::string& programFolder, const std::string& installed,
                           std::string* missing);
// The path of `name` in every one of those places that has an entry, in
// the rule's order: for a tool that looks past the first (the replay tool,
// for the ZELKO.PIC a recording names).
std::vector<std::string> FindDataFilesIn(std::string_view name, const std::string& programFolder,
                                         const std::string& installed);

}  // namespace platform

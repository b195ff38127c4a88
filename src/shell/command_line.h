#pragma once
// The program's command line: `tunova-desktop [OPTION] [FILE|FOLDER|PLAYLIST|URL …]`.
//
// Read before the application object exists, so `--help`, `--version` and a
// mistake are answered without a display. Qt's own options (-platform,
// -style, …) and everything after `--webEngineArgs` are left to Qt and the
// web engine; they are skipped here, not refused.
//
// Every path is checked here, so a missing or unplayable file is reported
// by the process that was given it, before anything is handed to a running
// player. One bad path does not cancel the others: they are opened and the
// bad ones named; only a line with nothing left to open fails. Paths come out
// absolute and cleaned; `file:` addresses are taken as the paths they name.
// Arguments, the working folder and the paths that come out are path texts
// (local_paths.h), so names that are not UTF-8 keep their bytes.
// An http or https address is a live stream: it is passed on as an address
// (addresses.h, streamAddress), never looked up on disk.

#include <QString>
#include <QStringList>

namespace tunova::shell {

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    // For Run: the files, folders, playlists and stream addresses to open, in
    // the given order.
    QStringList paths;
    // What went wrong, one problem per line (without the program's name), and
    // the exit code (2: a usage mistake, 1: a file problem). For Fail nothing
    // is opened; for Run the paths named here were left out and the others
    // are opened, and a start that hands its paths to a running player ends
    // with this code.
    QString error;
    int exitCode = 0;
};

// `arguments` excludes the program name; relative paths are taken against
// `workingDir`.
CommandLine parseCommandLine(const QStringList& arguments, const QString& workingDir);

// The kinds of file the command line opens, by name as the scanner decides:
// audio files, and playlists (M3U, M3U8, the player's JSON playlists).
bool isPlaylistFileName(const QString& fileName);
bool isOpenableFileName(const QString& fileName);

// What a command line with problems prints on standard error: each problem
// after the program's name, and for a usage mistake a pointer to --help.
QString failureText(const CommandLine& commandLine);

QString helpText();
// "Tunova Desktop 0.1.0".
QString versionText();
// "0.1.0".
QString programVersion();

}  // namespace tunova::shell

/*
 * Turns the argument list into one CommandLine: what to do, what to open, what went wrong and the
 * exit code. parseCommandLine walks the arguments once, collecting flags, paths and problems
 * without stopping at a mistake, and weighs them after the loop: help outranks version, version
 * outranks an unknown option, and that outranks file problems. qtOption tells it which options
 * belong to Qt, and isOpenableFileName decides by name which regular files count. failureText
 * turns the resulting error and exit code into printable lines.
 */
#include "command_line.h"

#include "local_paths.h"
#include "stream_address.h"
#include "commands/audio_files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace tunova::shell {

namespace {

// Qt's own options (QGuiApplication and QApplication), with whether each
// takes a value as the next argument. Qt reads them in both the "-name" and
// the "--name" form, and "-name=value" too.
struct QtOption {
    const char* name;
    bool takesValue;
};
// Names stand here without dashes and are compared exactly, case included. A wrong takesValue
// shifts the parse: the option's value would be taken for a file, or a file swallowed as a value.
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"display", true},         {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

// Expects an argument that starts with a dash. One or two dashes and anything from the first '='
// are cut before the lookup: "--style=fusion" is looked up as "style". The pointer returned is to
// static data, or null for an option Qt does not own.
const QtOption* qtOption(const QString& argument) {
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.section(u'=', 0, 0);
    // Matched by prefix, and marked as taking no value so that the argument after it is still read
    // as a file.
    if (name.startsWith(QLatin1String("qmljsdebugger"))) {
        static constexpr QtOption debugger{"qmljsdebugger", false};
        return &debugger;
    }
    const auto* found = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                     [&](const QtOption& o) { return name == QLatin1String(o.name); });
    return found == std::end(kQtOptions) ? nullptr : found;
}

}  // namespace

bool isPlaylistFileName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8") || suffix == QLatin1String("json");
}

bool isOpenableFileName(const QString& fileName) {
    return isPlaylistFileName(fileName) || commands::isAudioFileName(fileName.toStdString());
}

CommandLine parseCommandLine(const QStringList& arguments, const QString& workingDir) {
    CommandLine result;
    QStringList problems;
    const QDir base(workingDir);
    bool optionsEnded = false;

    // Only the first unknown option is kept. The loop goes on after it, so a later --help is still
    // seen.
    QString unknownOption;
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is too short to be an option and is looked up as a file name, as is
        // everything after "--".
        if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                help = true;
            } else if (argument == QLatin1String("--version")) {
                version = true;
            } else if (argument == QLatin1String("--webEngineArgs")) {
                // Flags and paths read before this point still count; a --help after it does not.
                break;  // the rest is the web engine's
            } else if (const QtOption* option = qtOption(argument)) {
                // Steps over the value: in "-style fusion a.mp3" i goes from 0 to 1 here and the
                // loop moves it on to 2. With "-style=fusion" nothing is skipped, and a value
                // missing at the end just ends the loop.
                if (option->takesValue && !argument.contains(u'=')) ++i;
            } else if (unknownOption.isEmpty()) {
                unknownOption = argument;
            }
            continue;
        }

        QString path = argument;
        // Addresses are recognised after "--" too, since that only ends the options.
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const auto local = pathTextFromFileUrl(argument, QUrl::TolerantMode);
            if (!local) {
                problems << QStringLiteral("not a local file address: %1").arg(argument);
                continue;
            }
            path = *local;
        } else if (argument.contains(QLatin1String("://"))) {
            // A stream's address goes to the page as it is; nothing on disk is looked up for it.
            if (const auto stream = streamAddress(argument)) {
                result.paths << *stream;
            } else {
                problems
                    << QStringLiteral("only local files and http or https streams can be opened: %1").arg(argument);
            }
            continue;
        }
        if (path.isEmpty()) {
            problems << QStringLiteral("an empty file name was given");
            continue;
        }
        // Paths are path texts (local_paths.h): the file is looked up by its
        // system bytes, so a name that is not UTF-8 is found as it is.
        const QString absolute = QDir::cleanPath(base.absoluteFilePath(path));
        const auto status = statusOfPathText(absolute);
        using commands::platform::FileKind;
        // Kind is tested before name, so a folder is accepted whatever it is called, and the name
        // test before the read test, so an unsuitable file is reported as such even when it is
        // unreadable.
        if (!status) {
            problems << QStringLiteral("no such file or folder: %1").arg(argument);
        } else if (status->kind == FileKind::Directory) {
            result.paths << absolute;
        } else if (status->kind != FileKind::Regular) {
            problems << QStringLiteral("not a regular file: %1").arg(argument);
        } else if (!isOpenableFileName(QFileInfo(absolute).fileName())) {
            problems << QStringLiteral("not an audio file or playlist: %1").arg(argument);
        } else if (!canReadPathText(absolute)) {
            problems << QStringLiteral("cannot read %1").arg(argument);
        } else {
            result.paths << absolute;
        }
    }

    // Asking for help or the version is answered whatever else the line holds.
    if (help) return CommandLine{CommandLine::Action::Help, {}, {}, 0};
    if (version) return CommandLine{CommandLine::Action::Version, {}, {}, 0};
    // A usage mistake drops the paths and file problems gathered so far.
    if (!unknownOption.isEmpty())
        return CommandLine{CommandLine::Action::Fail, {}, QStringLiteral("unknown option '%1'").arg(unknownOption), 2};
    if (!problems.isEmpty()) {
        // The paths that were fine are still opened; the others are named.
        result.error = problems.join(u'\n');
        // The action stays Run while one path is left: a good "a.mp3" beside a missing "b.mp3"
        // gives one path, one problem and exit code 1.
        result.exitCode = 1;
        if (result.paths.isEmpty()) result.action = CommandLine::Action::Fail;
    }
    return result;
}

// An empty error splits into nothing, so a line without problems gives an empty text.
QString failureText(const CommandLine& commandLine) {
    QString text;
    for (const QString& problem : commandLine.error.split(u'\n', Qt::SkipEmptyParts))
        text += QStringLiteral("tunova-desktop: %1\n").arg(problem);
    if (commandLine.exitCode == 2) text += QStringLiteral("Try 'tunova-desktop --help' for more information.\n");
    return text;
}

// TUNOVA_VERSION has to expand to a string literal, because QStringLiteral builds its data at
// compile time.
QString programVersion() { return QStringLiteral(TUNOVA_VERSION); }

QString versionText() { return QStringLiteral("Tunova Desktop %1").arg(programVersion()); }

// The formats named here are plain text, not drawn from isOpenableFileName, so a change to the
// accepted kinds has to be made here as well.
QString helpText() {
    return QStringLiteral(
        "Usage: tunova-desktop [OPTION] [FILE|FOLDER|PLAYLIST|URL...]\n"
        "Play the music files on your computer.\n"
        "\n"
        "The files are added to the active queue and the first of them plays.\n"
        "Folders are searched for audio files (MP3, WAV, Ogg, M4A, AAC, FLAC);\n"
        "playlists (M3U, M3U8 or the player's JSON playlists) add their tracks;\n"
        "http and https addresses play as live streams.\n"
        "While the player runs, starting it again hands the files to it and\n"
        "shows its window.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "      --         take every later argument as a file name\n");
}

}  // namespace tunova::shell

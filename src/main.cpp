// Tunova Desktop: the process entry. The command line is read before the
// application object exists, so --help, --version and mistakes need no
// display; Qt's and the web engine's own options are passed on to them.

#include "app/application.h"
#include "shell/command_line.h"
#include "shell/local_paths.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Arguments and the working folder as path texts: a file name that is not
    // UTF-8 keeps its bytes (escaped), so the file it names can be found.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << tunova::shell::pathTextFromNative(QByteArray(argv[i]));
    using tunova::shell::CommandLine;
    const CommandLine commandLine = tunova::shell::parseCommandLine(arguments, tunova::shell::workingFolderText());
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(tunova::shell::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s\n", tunova::shell::versionText().toLocal8Bit().constData());
        return 0;
    case CommandLine::Action::Fail:
        std::fputs(tunova::shell::failureText(commandLine).toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    case CommandLine::Action::Run:
        // The paths left out are named; the others are opened.
        if (!commandLine.error.isEmpty())
            std::fputs(tunova::shell::failureText(commandLine).toLocal8Bit().constData(), stderr);
        break;
    }

    tunova::app::prepareProcess();
    QApplication application(argc, argv);
    return tunova::app::run(commandLine.paths, commandLine.exitCode);
}

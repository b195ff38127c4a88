// Tunova Desktop: the process entry. Everything is fixed at build time; the
// program takes no arguments of its own (Qt's and the engine's are passed on).

#include "app/application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    tunova::app::prepareProcess();
    QApplication application(argc, argv);
    return tunova::app::run();
}

// shd: the desktop program.
#include "data/database.h"
#include "data/home.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}

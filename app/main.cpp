/*
 * Hands the command line to QVMain::run and returns its result as the exit status.
 */
#include "app/QVMain.h"

int main(int argc, char **argv)
{
    return QVMain::run(argc, argv);
}

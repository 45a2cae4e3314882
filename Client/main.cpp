/*
 * Hands the command line to RunClient, whose result becomes the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return veyra::RunClient(argc, argv);
}

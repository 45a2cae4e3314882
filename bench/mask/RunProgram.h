#pragma once

// Running the programs the mask benchmarks compare: ours and ImageMagick's, as child processes.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace veyra::bench {

// Runs the program with its standard output thrown away; true when it ends with status 0.
inline bool RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The packaged ImageMagick program itself, not a wrapper that some PATH puts first.
inline std::string ImageMagick(const char* program)
{
    const std::string packaged = std::string("/usr/bin/") + program;
    return QFile::exists(QString::fromStdString(packaged)) ? packaged : program;
}

} // namespace veyra::bench

/*
 * Runs the real updater as a child process on small shell scripts that stand for the installed and
 * the waiting program. Each script writes its version word and its arguments to ran.txt, so the
 * tests can tell which program was started and with what. The files left in the scratch folder
 * then show whether the swap took place.
 */
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

void writeScript(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement. The text is then complete, and the
    // script is no longer open for writing when something tries to execute it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), 0755);
}

// Runs the updater with these arguments and waits for it (and the program it starts).
int runUpdater(std::vector<std::string> arguments) {
    // The pointers refer to the strings in the by-value arguments, which must stay unchanged until
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(KORVA_UPDATER)};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, KORVA_UPDATER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 also covers a child ended by a signal, and no exit code can equal it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program records the arguments it was started with, one a line.
std::string recorder(const std::string& folder, const char* version) {
    // The shell's printf repeats its format for each argument, so an argument with a blank still
    // takes one line.
    return "#!/bin/sh\nprintf '%s\\n' " + std::string(version) + " \"$@\" > '" + folder +
           "ran.txt'\n";
}

TEST(Updater, SwapsTheWaitingProgramInAndRestartsItWithItsArguments) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    writeScript(folder + "prog", recorder(folder, "old"));
    writeScript(folder + "tempExe.exe", recorder(folder, "new"));
    EXPECT_EQ(runUpdater({folder + "prog", "plan one.K4e", "/X"}), 0);
    EXPECT_EQ(testenv::readBytes(folder + "ran.txt"), "new\nplan one.K4e\n/X\n");
    EXPECT_EQ(testenv::readBytes(folder + "prog.old"), recorder(folder, "old"));
    EXPECT_EQ(testenv::readBytes(folder + "tempExe.exe"), "<missing>");
}

TEST(Updater, RefusesAWaitingFileThatIsNoProgram) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    const std::string old = recorder(folder, "old");
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"plain text", [&] { writeScript(folder + "tempExe.exe", "just text"); }},
        {"a link", [&] { symlink((folder + "prog").c_str(), (folder + "tempExe.exe").c_str()); }},
        {"empty", [&] { writeScript(folder + "tempExe.exe", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeScript(folder + "prog", old);
        // Without this, writing the empty file would follow the link left by the row before and
        // truncate prog itself.
        unlink((folder + "tempExe.exe").c_str());
        c.make();
        EXPECT_NE(runUpdater({folder + "prog"}), 0);
        EXPECT_EQ(testenv::readBytes(folder + "prog"), old);
        // After a refusal the old program is not started either.
        EXPECT_EQ(testenv::readBytes(folder + "ran.txt"), "<missing>");
    }
    EXPECT_NE(runUpdater({"relative/prog"}), 0);
}

TEST(Updater, WithoutAWaitingFileRestartsTheProgramAsItIs) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    writeScript(folder + "prog", recorder(folder, "old"));
    EXPECT_EQ(runUpdater({folder + "prog", "noSplash"}), 0);
    EXPECT_EQ(testenv::readBytes(folder + "ran.txt"), "old\nnoSplash\n");
    EXPECT_EQ(testenv::readBytes(folder + "prog.old"), "<missing>");
}

} // namespace

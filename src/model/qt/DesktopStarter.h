#pragma once
// The desktop side of opening references and starting the handbook reader: the browser and
// associated programs through QDesktopServices and the desktop's own launcher, programs through
// QProcess with an argument list. Nothing passes through a shell.
#include "model/References.h"

#include <string>
#include <vector>

namespace korva {

class TQtDesktopStarter : public TDesktopStarter {
public:
    bool openAddress(const std::string& url) override;
    std::string associatedProgram(const std::string& path) override;
    bool openWith(const std::string& program, const std::string& path, int32_t& errorCode) override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int32_t& errorCode) override;
};

// The program-start error code for a program file that could not be started: 2 when the file
// is missing, 3 when its folder is missing, 11 (not a program this system runs) otherwise.
int32_t startErrorCode(const std::string& program);

// Makes the reference and help routines use the desktop. The program calls this once at start.
void installDesktopStarter();

} // namespace korva

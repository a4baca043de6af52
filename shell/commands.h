// The internal commands that work on files, each in its own file.
#pragma once
#include <string>

void cmd_dir(const std::string& tail);     // dir.cpp
void cmd_copy(const std::string& tail);    // copy.cpp
void cmd_del(const std::string& tail);     // files.cpp
void cmd_ren(const std::string& tail);     // files.cpp
void cmd_type(const std::string& tail);    // files.cpp
void cmd_attrib(const std::string& tail);  // files.cpp

// The name of a program's saver form, as the build names it (the rule is in CMakeLists.txt):
// effet_r1's is effets-r1, pointeur's effets-pointeur. Empty for a name the build does not make.
#pragma once

#include <string>

#include "saver_names.h"  // written by CMake

inline std::string SaverName(const std::string& program) {
  for (const SaverNameRow& row : kSaverNames) {
    if (program == row.program) return row.saver;
  }
  return "";
}

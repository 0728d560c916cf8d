// The name of a program's saver form: effet_r1 is effets-r1, pointeur effets-pointeur.
#pragma once

#include <string>

inline std::string SaverName(const std::string& program) {
  const std::string numbered_prefix = "effet_";
  const bool numbered = program.rfind(numbered_prefix, 0) == 0;
  return "effets-" + (numbered ? program.substr(numbered_prefix.size()) : program);
}

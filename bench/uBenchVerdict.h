#pragma once
// Figures the benchmarks of one program collect, and the line that prints each against its target.
#include <cstdio>
#include <map>
#include <string>

inline std::map<std::string, double>& Results() {
  static std::map<std::string, double> figures;
  return figures;
}

inline void Verdict(const char* AWhat, double AFigure, double ALimit) {
  std::printf("%s: %.2f ms (target <= %.2f ms): %s\n", AWhat, AFigure, ALimit, AFigure <= ALimit ? "met" : "missed");
}

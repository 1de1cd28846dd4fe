#pragma once
// The figures a benchmark program collects by name, printed at its end against their targets.
#include "uBenchStockDatabase.h"

#include <QString>

#include <cstdio>
#include <map>
#include <string>

struct TBenchFigure {
  double Ms = 0;
  double Limit = 0; // 0: printed without a target
  QString Detail;   // printed below the figure when not empty
};

inline std::map<std::string, TBenchFigure> GFigures;

// Every figure in name order: against its target (a name holding " / " is a ratio, "x"), or alone.
inline void PrintFigures() {
  for (const auto& [name, figure] : GFigures) {
    if (figure.Limit > 0)
      PrintVerdict(name.c_str(), figure.Ms, figure.Limit, name.find(" / ") != std::string::npos ? "x" : "ms");
    else
      std::printf("%s: %.2f ms\n", name.c_str(), figure.Ms);
    if (!figure.Detail.isEmpty()) std::printf("  (%s)\n", figure.Detail.toUtf8().constData());
  }
}

#pragma once
#include <QString>

// The program version from the build: four numbers.
QString VarentaVersion();

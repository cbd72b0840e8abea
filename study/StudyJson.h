#pragma once

#include "study/Study.h"

#include <string>

// The study as one JSON object on one line: times ISO 8601 with their UTC
// offset, null for a figure without a value.
std::string StudyToJson(const Study& study);

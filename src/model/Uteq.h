#pragma once
// The utility module: texts and text forms, day-number dates, bit sets and assign-if-changed
// setters, files, folders and system queries. Include this header for all of it; the parts
// that need Qt (the trash, the keyboard state) are in model/qt/UteqQt.h.
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "model/UteqText.h"

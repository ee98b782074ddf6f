// The memory status page's line about the service's last automatic
// optimisation or RAM relief ("Last automatic optimisation: 14:02, freed
// 640 MB"): the time of its end in the user's local time, and what it did to
// the available memory, a loss said as one ("freed nothing (120 MB less)", as
// the optimise page says it). Sizes read as the page's own.
#pragma once
#include <string>

#include "service/last_optimisation.h"

// A clock time as the line shows it: 24 hours, two digits each ("00:05").
std::wstring ClockText(unsigned hour, unsigned minute);

// The line for a stored record that ended at `when` (ClockText, or a date and
// a clock time for an earlier day).
std::wstring LastOptimisationLine(const StoredOptimisation& record, const std::wstring& when);

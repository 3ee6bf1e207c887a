#pragma once
#include "reglas/boleta.h"
#include "report/report.h"

namespace boleta {

// The report's data: alias "BB" with the slip's one record.
report::Data reportData(const Boleta& b);

}  // namespace boleta

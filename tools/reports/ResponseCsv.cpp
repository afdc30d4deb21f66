/*
 * Prints one line per entry of frequencyHz, so midDb and sideDb must each hold at least as many
 * values.
 */
#include "tools/reports/ResponseCsv.h"

#include <cstdio>

namespace quorbel::tool {

std::string responseCsv(const ResponseCurves& curves)
{
    std::string csv = "frequency_hz,mid_db,side_db\n";
    char row[128];
    for (std::size_t i = 0; i < curves.frequencyHz.size(); ++i) {
        std::snprintf(row, sizeof row, "%.6f,%.9g,%.9g\n", curves.frequencyHz[i], curves.midDb[i], curves.sideDb[i]);
        csv += row;
    }
    return csv;
}

}  // namespace quorbel::tool

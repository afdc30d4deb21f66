#pragma once
// What a registration list holds, record by record, to compare before and
// after a library comes and goes.

#include <vector>

#include "host/PluginRegistration.h"

namespace quorbel::test {

// The records from `head` on, in list order; stops after 64, which no list
// here reaches, so that a list that loops still ends.
inline std::vector<const AK::PluginRegistration*> recordsOf(const AK::PluginRegistration* head)
{
    std::vector<const AK::PluginRegistration*> records;
    for (const AK::PluginRegistration* r = head; r != nullptr && records.size() < 64; r = r->pNext) {
        records.push_back(r);
    }
    return records;
}

inline bool isQuorbel(const AK::PluginRegistration& record)
{
    return record.eType == AkPluginTypeEffect && record.uCompanyID == 64 && record.uPluginID == 25568;
}

}  // namespace quorbel::test

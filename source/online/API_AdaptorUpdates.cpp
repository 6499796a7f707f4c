// The request of the updater window: the current version of every product of the maker.

#include "online/API_Adaptor.h"

void API_Adaptor::getCurrentVersions()
{
    const auto base = makeRequest ("updates/get_all_current_versions/");

    if (! base.isEmpty())
        enqueue (base.withParameter ("OS", "Windows"), postJob, {});
}

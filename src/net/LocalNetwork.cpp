/*
 * Builds the machine's network from its providers: Samba's only when it reports ok, mDNS when
 * Connect returns one. It also names the local workgroup.
 */
#include "MdnsProvider.h"
#include "NetResources.h"
#include "SmbProvider.h"

namespace quillo {

std::unique_ptr<TNetEnumerator> LocalNetwork() {
    auto network = std::make_unique<TNetProviders>();
    auto smb = std::make_unique<TSmbProvider>();
    if (smb->ok()) network->add(std::move(smb));
    network->add(TMdnsProvider::Connect());
    return network;
}

QString LocalWorkgroup() {
    const TSmbProvider smb;
    return smb.ok() ? smb.workgroup() : QStringLiteral("WORKGROUP");
}

}  // namespace quillo
